#include "Runtime/ShadersMaterials/Shader/Shader.h"

#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_BIND_OBJECT_CLASS(Shader, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(Shader);

Shader::Shader(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Dependencies(label)
{
    m_ParsedForm = OMBRA_NEW(SerializedShader, kMemShader)();
}

Shader::~Shader()
{
    OMBRA_DELETE(m_ParsedForm, kMemShader);
}
