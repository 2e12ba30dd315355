#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"

#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_BIND_OBJECT_CLASS(ScriptMapper, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(ScriptMapper);

void NameToObjectMap::Add(PPtr<Shader> shader, const core::string& name)
{
    if (m_ObjectToName.emplace(shader, name).second)
        m_NameToObject.emplace(name, shader);
}

void NameToObjectMap::RebuildNameIndex()
{
    m_NameToObject.clear();
    for (const auto& [shader, name] : m_ObjectToName)
        m_NameToObject.emplace(name, shader);
}
