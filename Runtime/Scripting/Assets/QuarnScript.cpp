#include "Runtime/Scripting/Assets/QuarnScript.h"

#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_BIND_OBJECT_CLASS(QuarnScript, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(QuarnScript);

QuarnScript::QuarnScript(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

core::string QuarnScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    core::string name(m_Namespace);
    name += ".";
    name += m_ClassName;
    return name;
}

void QuarnScript::SetScriptClass(const core::string& assembly, const core::string& namespaze,
                                 const core::string& className)
{
    m_AssemblyName = assembly;
    m_Namespace = namespaze;
    m_ClassName = className;
}

void QuarnScript::ConvertAssemblyIdentifier(const core::string& identifier, core::string& assemblyName,
                                            core::string& namespaze)
{
    if (identifier == "Ombra Engine Special")
    {
        assemblyName = "OmbraEngine.dll";
        namespaze = "OmbraEngine";
    }
    else if (identifier == "Ombra Editor Special")
    {
        assemblyName = "OmbraEditor.dll";
        namespaze = "OmbraEditor";
    }
    else
    {
        assemblyName = "Assembly - ";
        assemblyName += identifier;
        assemblyName += ".dll";
    }
}
