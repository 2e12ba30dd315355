/*
 * Ties a script asset to a managed class through three stored strings: assembly, namespace and
 * class name. Awakening resolves these names to a runtime class and takes a counted hold on that
 * class's shared cache; cleanup gives it back. The names must therefore be in place before
 * AwakeFromLoad runs. The free functions create an asset for a class met at run time and search
 * script lists by name or by cached class.
 */
#include "Runtime/Scripting/Assets/QuarnScript.h"

#include <algorithm>
#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/Scripting/ScriptCache/QuarnScriptCache.h"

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

// Stores the names and leaves m_Cache alone, so the script keeps its previous class until
// RebuildScriptCache runs.
void QuarnScript::SetScriptClass(const core::string& assembly, const core::string& namespaze,
                                 const core::string& className)
{
    m_AssemblyName = assembly;
    m_Namespace = namespaze;
    m_ClassName = className;
}

// The general case leaves namespaze untouched, so a namespace read earlier from stored data
// survives. For example, "Foo" gives "Assembly - Foo.dll", while the two special identifiers
// overwrite both outputs.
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

void QuarnScript::ReleaseScriptCache()
{
    QuarnScriptCache* cache = m_Cache;
    // Clearing the field first means a second call finds null instead of giving up the same hold
    // twice.
    m_Cache = nullptr;
    ::ReleaseScriptCache(cache);
}

void QuarnScript::RebuildScriptCache()
{
    // The old hold must go before m_Cache is overwritten below, or its pointer would be lost.
    ReleaseScriptCache();
    ScriptingClassPtr klass = FindClassInAssembly(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str());
    m_Cache = GetOrCreateScriptCache(klass, this, m_ExecutionOrder);
    // Pairs with the release in ReleaseScriptCache.
    AcquireScriptCache(m_Cache);
}

void QuarnScript::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    RebuildScriptCache();
}

void QuarnScript::CleanupBeforeDestroy()
{
    ReleaseScriptCache();
    Super::CleanupBeforeDestroy();
}

QuarnScript* CreateQuarnScriptForClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    auto* script = static_cast<QuarnScript*>(
        Object::Produce(TypeOf<QuarnScript>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    script->Reset();
    // The names come from the class itself and must be set before AwakeFromLoad, which looks the
    // class up again by them.
    script->SetScriptClass(core::string(quarn::ScriptingImageGetName(quarn::ScriptingClassGetImage(klass))),
                           core::string(quarn::ScriptingClassGetNamespace(klass)),
                           core::string(quarn::ScriptingClassGetName(klass)));
    if (QuarnManager* manager = GetQuarnManagerPtr())
    {
        dynamic_array<PPtr<QuarnScript>>& scripts = manager->GetScripts();
        const PPtr<QuarnScript> entry(script);
        // The binary search relies on the list being ordered by instance ID; inserting at the
        // found position keeps that order, and an entry already there is not added twice.
        auto position = std::lower_bound(scripts.begin(), scripts.end(), entry,
                                         [](const PPtr<QuarnScript>& a, const PPtr<QuarnScript>& b) {
                                             return a.GetInstanceID() < b.GetInstanceID();
                                         });
        if (position == scripts.end() || *position != entry)
            scripts.insert(position, entry);
    }
    script->AwakeFromLoad(kAwakeCreatedFromCode);
    return script;
}

QuarnScript* FindScriptByFullName(const dynamic_array<PPtr<QuarnScript>>& scripts, const char* name)
{
    // "A.B.C" splits at the last dot into namespace "A.B" and class "C". A name without a dot is
    // matched against class names whatever their namespace.
    const char* dot = std::strrchr(name, '.');
    for (const PPtr<QuarnScript>& entry : scripts)
    {
        QuarnScript* script = entry.Resolve();
        if (script == nullptr)
            continue;
        if (dot == nullptr)
        {
            if (script->GetScriptClassName() == name)
                return script;
        }
        else if (script->GetScriptClassName() == dot + 1 &&
                 script->GetNamespace() == core::string(name, size_t(dot - name)))
        {
            return script;
        }
    }
    return nullptr;
}

// Compares class pointers, so a script that has not built its cache is passed over.
QuarnScript* FindScriptForClass(const dynamic_array<PPtr<QuarnScript>>& scripts, ScriptingClassPtr klass)
{
    for (const PPtr<QuarnScript>& entry : scripts)
    {
        QuarnScript* script = entry.Resolve();
        if (script != nullptr && script->GetScriptCache() != nullptr && script->GetScriptCache()->klass == klass)
            return script;
    }
    return nullptr;
}
