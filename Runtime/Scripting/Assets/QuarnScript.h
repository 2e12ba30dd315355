#pragma once
// QuarnScript: a script asset naming one managed class by assembly,
// namespace and class name (class id 115, a TextAsset whose text is not
// stored).
//
// Contract:
// - Stored form (version 4): the named object's "m_Name", "m_ExecutionOrder"
//   ("int"), "m_PropertiesHash" ("Hash128"), "m_ClassName", "m_Namespace",
//   "m_AssemblyName" ("string" each), "m_IsEditorScript" ("bool").
// - Stored data of version 1 or older names its assembly by
//   "m_AssemblyIdentifier": "Ombra Engine Special" reads as "OmbraEngine.dll"
//   in namespace "OmbraEngine", "Ombra Editor Special" as "OmbraEditor.dll" in
//   "OmbraEditor", any other X as "Assembly - X.dll".
// - The full name is "namespace.class", or the class name alone without a
//   namespace.

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Serialize/Hash128Transfer.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/Scripting/Assets/TextAsset.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class QuarnScriptCache;

class QuarnScript final : public TextAsset
{
public:
    OMBRA_OBJECT_CLASS(QuarnScript, TextAsset)

    QuarnScript(MemoryLabel label, ObjectCreationMode mode);

    const core::string& GetScriptClassText() const override { return m_ClassName; }

    const core::string& GetScriptClassName() const { return m_ClassName; }
    const core::string& GetNamespace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    core::string GetScriptFullClassName() const;
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    void SetScriptClass(const core::string& assembly, const core::string& namespaze, const core::string& className);
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }

    QuarnScriptCache* GetScriptCache() const { return m_Cache; }
    // Releases the cache, resolves the named class and takes the class's
    // shared cache (built when there is none).
    void RebuildScriptCache();
    void ReleaseScriptCache();

    void AwakeFromLoad(int awakeMode) override;
    void CleanupBeforeDestroy() override;

    OMBRA_DECLARE_TRANSFER_SLOTS(QuarnScript)

    // The assembly and namespace an old assembly identifier stands for.
    static void ConvertAssemblyIdentifier(const core::string& identifier, core::string& assemblyName,
                                          core::string& namespaze);

private:
    int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
    bool m_IsEditorScript = false;
    QuarnScriptCache* m_Cache = nullptr;
};

// A run-time script asset for a class that no stored script names: named
// after the class, entered into the script manager's list, awoken.
QuarnScript* CreateQuarnScriptForClass(ScriptingClassPtr klass);
// Without "." the first script whose class name is the name; otherwise split
// at the last "." into namespace and class name. Null when none.
QuarnScript* FindScriptByFullName(const dynamic_array<PPtr<QuarnScript>>& scripts, const char* name);
// The first script whose cache's class is the class.
QuarnScript* FindScriptForClass(const dynamic_array<PPtr<QuarnScript>>& scripts, ScriptingClassPtr klass);

template <class TransferFunction>
void QuarnScript::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash");
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Transfer(m_Namespace, "m_Namespace");
    transfer.Transfer(m_AssemblyName, "m_AssemblyName");
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript");
    if (transfer.IsReading() && transfer.IsStoredVersionAtMost(1))
    {
        core::string identifier;
        transfer.Transfer(identifier, "m_AssemblyIdentifier");
        if (!identifier.empty())
            ConvertAssemblyIdentifier(identifier, m_AssemblyName, m_Namespace);
    }
}
