/*
 * Connects the player to managed code through two static bridge objects and two free functions,
 * which one function hands to the global seams and another takes back. Questions about script
 * components are answered from the script manager's list of scripts and from the runtime's class
 * metadata, while player events become invocations of methods taken from the core class table. The
 * bridge objects have no fields, so what they answer depends on the manager, the table and the
 * components at the time of the call. Calls into scripts may destroy objects, so components are
 * found again by instance ID afterwards.
 */
#include "Runtime/Scripting/Startup/PlayerScriptingSupport.h"

#include <algorithm>
#include <cstring>

#include "Platform/Quarn/Collector/Collector.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/ObjectModel/Cloning/CloneObjects.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/Player/Objects/ScriptComponentSupport.h"
#include "Runtime/Player/Scripting/PlayerManagedCalls.h"
#include "Runtime/Scripting/Assets/QuarnScript.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Invocation/ManagedAttributeManager.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"

namespace
{
// The build status the component utilities expect for a script type.
int StatusOfScriptType(int32_t type)
{
    // A type not listed here, such as kScriptTypeNoClass, gives -1. Abstract, interface and
    // generic types pass their enumerator through as the status, so changing those values changes
    // what callers receive.
    switch (type)
    {
    case kScriptTypeBehaviour:
    case kScriptTypeScriptableObject: return 0;
    case kScriptTypeAbstract:
    case kScriptTypeInterface:
    case kScriptTypeGeneric: return type;
    case kScriptTypeNotDerived: return 1;
    default: return -1;
    }
}

class BridgeScriptComponentSupport final : public ScriptComponentSupport
{
public:
    bool GetScriptStatus(quarn::Class* klass, int& status, bool& isEditorScript) override
    {
        QuarnManager* manager = GetQuarnManagerPtr();
        QuarnScript* script = manager != nullptr ? FindScriptForClass(manager->GetScripts(), klass) : nullptr;
        // On false, status and isEditorScript keep whatever the caller put in them. A missing
        // manager gives the same answer as a class that no script names.
        if (script == nullptr)
            return false;
        // A script without a cache counts as having no class and gets status -1. The method still
        // returns true, because the script itself was found.
        status = StatusOfScriptType(script->GetScriptCache() != nullptr ? script->GetScriptCache()->scriptType
                                                                        : kScriptTypeNoClass);
        isEditorScript = script->IsEditorScript();
        return true;
    }

    core::string GetClassName(quarn::Class* klass) override
    {
        // A null class gives an empty name, so GetFullClassName needs no null check of its own.
        return core::string(klass != nullptr ? quarn::ScriptingClassGetName(klass) : "");
    }

    core::string GetFullClassName(quarn::Class* klass) override
    {
        core::string name = GetNamespace(klass);
        // The dot is added only after a namespace: "Game" and "Enemy" give "Game.Enemy", while an
        // empty namespace and "Enemy" give just "Enemy".
        if (!name.empty())
            name += ".";
        name += GetClassName(klass);
        return name;
    }

    core::string GetNamespace(quarn::Class* klass) override
    {
        return core::string(klass != nullptr ? quarn::ScriptingClassGetNamespace(klass) : "");
    }

    bool IsSubclassOf(quarn::Class* klass, quarn::Class* base) override
    {
        return klass != nullptr && base != nullptr && quarn::ScriptingClassIsSubclassOf(klass, base);
    }

    quarn::Class* GetScriptClass(const Ombra::Component& behaviour) override
    {
        // The type test must come before the cast; a component that is not a QuarnBehaviour has no
        // script class and gives null.
        return behaviour.Is<QuarnBehaviour>() ? static_cast<const QuarnBehaviour&>(behaviour).GetClass() : nullptr;
    }

    quarn::Class* GetManagedClassOfNative(const TypeRecord& type) override
    {
        // The match is by name alone: the managed class must have the native type's class name and
        // lie in the OmbraEngine namespace of the engine assembly.
        return FindClassInAssembly(kEngineAssemblyName, "OmbraEngine", type.className);
    }

    quarn::Class* FindScriptClassByName(const char* name) override
    {
        QuarnManager* manager = GetQuarnManagerPtr();
        if (manager == nullptr || name == nullptr)
            return nullptr;
        // A script found by name settles the answer even if it has no cache and the result is
        // null. The assemblies are searched only when no script has the name.
        if (QuarnScript* script = FindScriptByFullName(manager->GetScripts(), name))
            return script->GetScriptCache() != nullptr ? script->GetScriptCache()->klass : nullptr;
        // A class of an opened assembly that no script asset names yet.
        const char* dot = std::strrchr(name, '.');
        // The split is at the last dot: "Game.Units.Enemy" gives the namespace "Game.Units" and
        // the class "Enemy". A name without a dot is looked up in the empty namespace.
        const core::string namespaze = dot != nullptr ? core::string(name, size_t(dot - name)) : core::string();
        const char* className = dot != nullptr ? dot + 1 : name;
        // The first match wins, so if two assemblies hold a class of the same full name, the one
        // earlier in the manager's list is returned.
        for (ScriptingImagePtr image : manager->GetAssemblyImages())
        {
            if (image == nullptr)
                continue;
            quarn::Class* klass = quarn::ScriptingClassFromName(image, namespaze.c_str(), className);
            if (klass != nullptr)
                return klass;
        }
        return nullptr;
    }

    quarn::Class* GetParentTypeDisallowingMultipleInclusion(quarn::Class* klass) override
    {
        return ManagedAttributeManager::GetParentTypeDisallowingMultipleInclusion(klass);
    }

    void GetRequiredComponents(quarn::Class* klass, std::vector<quarn::Class*>& required) override
    {
        // Results are appended and the list is not cleared first. An element that is null or that
        // yields no class is skipped, so no null is added to the list.
        ScriptingArrayPtr types = ManagedAttributeManager::GetRequiredComponents(klass);
        for (size_t i = 0; i < ScriptingArrayCount(types); ++i)
        {
            ScriptingManagedObject type = ScriptingArrayGetObject(types, i);
            if (quarn::Class* requiredClass = type != nullptr ? quarn::ScriptingClassFromSystemType(type) : nullptr)
                required.push_back(requiredClass);
        }
    }

    bool SetScriptClass(Ombra::Component& behaviour, quarn::Class* klass) override
    {
        if (!behaviour.Is<QuarnBehaviour>() || klass == nullptr)
            return false;
        // A class that no script record names gets one made at run time, so
        // that the component has its script as a component read from data has.
        if (QuarnManager* manager = GetQuarnManagerPtr())
            if (FindScriptForClass(manager->GetScripts(), klass) == nullptr)
                CreateQuarnScriptForClass(klass);
        auto& component = static_cast<QuarnBehaviour&>(behaviour);
        // The script's Awake may destroy the component (its game object with
        // it): it is then gone, and not touched again.
        const int32_t id = component.GetInstanceID();
        // The ID is read before this call because the component may no longer exist after it. The
        // check that follows compares addresses only and so does not read the component.
        component.SetClass(klass);
        if (InstanceIDToObjectThreadSafe(id, kLookupLoadedOnly) != &component)
            return false;
        // The class is read back, so true means that the component is still there and really has
        // the requested class.
        return component.GetClass() == klass;
    }
};

class BridgePlayerManagedCalls final : public PlayerManagedCalls
{
public:
    ManagedStaticCallResult InvokeStaticMethod(const char* assemblyName, const char* namespaceName,
                                               const char* className, const char* methodName) override
    {
        ScriptingClassPtr klass = FindClassInAssembly(assemblyName, namespaceName, className);
        if (klass == nullptr)
            return ManagedStaticCallResult::ClassNotFound;
        // An instance method of the same name does not count, since there is no object to call it
        // on; it gives MethodNotFound.
        ScriptingMethodPtr method = FindMethodByName(klass, methodName, kAnyParameterCount, kMethodFilterStaticOnly);
        if (method == nullptr)
            return ManagedStaticCallResult::MethodNotFound;
        ManagedInvocation invocation(klass, method);
        invocation.Invoke();
        // Invoked says that the call was made. Neither a return value nor an exception of the
        // method is passed on to the caller.
        return ManagedStaticCallResult::Invoked;
    }

    void SceneLoaded(int32_t sceneHandle, int32_t loadMode) override
    {
        // The class table is asked for at each call and no method pointer is kept, so a table
        // rebuilt after the assemblies open is used from then on.
        ManagedInvocation invocation(GetCoreScriptingClasses().sceneManager_Internal_SceneLoaded);
        invocation.AddValue(sceneHandle);
        invocation.AddValue(loadMode);
        invocation.InvokeChecked();
    }

    void SceneUnloaded(int32_t sceneHandle) override
    {
        ManagedInvocation invocation(GetCoreScriptingClasses().sceneManager_Internal_SceneUnloaded);
        invocation.AddValue(sceneHandle);
        invocation.InvokeChecked();
    }

    void ActiveSceneChanged(int32_t previousHandle, int32_t newHandle) override
    {
        // Both handles are plain int32_t values, so swapping these two lines would still compile
        // but would report the change backwards.
        ManagedInvocation invocation(GetCoreScriptingClasses().sceneManager_Internal_ActiveSceneChanged);
        invocation.AddValue(previousHandle);
        invocation.AddValue(newHandle);
        invocation.InvokeChecked();
    }

    void CollectGarbage() override { quarn::ScriptingGCCollect(); }

    void RunPendingFinalizers() override { quarn::RunPendingFinalizers(); }

    void SendMouseEvents(int32_t skipRenderTextureCameras) override
    {
        ManagedInvocation invocation(GetCoreScriptingClasses().sendMouseEvents_DoSendMouseEvents);
        invocation.AddValue(skipRenderTextureCameras);
        invocation.InvokeChecked();
    }

    void CallLowMemory() override
    {
        ManagedInvocation invocation(GetCoreScriptingClasses().application_CallLowMemory);
        invocation.InvokeChecked();
    }

    void FireDisplaysUpdated() override
    {
        ManagedInvocation invocation(GetCoreScriptingClasses().display_FireDisplaysUpdated);
        invocation.InvokeChecked();
    }

    void DisableScriptsBeforeUnload() override
    {
        struct Script
        {
            // The sort key is copied beside the ID, so sorting does not touch the components and
            // the sequence is fixed before the first script is called.
            int32_t executionOrder;
            int32_t instanceID;
        };
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(*TypeOf<QuarnBehaviour>(), found, true);
        dynamic_array<Script> scripts(kMemTempAlloc);
        scripts.reserve(found.size());
        for (Object* object : found)
        {
            // The search asked for QuarnBehaviour, so this cast needs no test, unlike the one
            // after the later lookup by ID.
            const auto& script = static_cast<const QuarnBehaviour&>(*object);
            scripts.push_back({script.GetExecutionOrder(), script.GetInstanceID()});
        }
        // Lower execution orders come first, and equal ones keep the order of the search: 10, -5,
        // 10 becomes -5, then the first 10, then the second.
        std::stable_sort(scripts.begin(), scripts.end(),
                         [](const Script& a, const Script& b) { return a.executionOrder < b.executionOrder; });
        // A disable call may destroy other scripts: each is looked up again
        // (never loaded) before it is called.
        for (const Script& entry : scripts)
        {
            auto* script =
                static_cast<QuarnBehaviour*>(InstanceIDToObjectThreadSafe(entry.instanceID, kLookupLoadedOnly));
            // Only scripts that are not added to the manager get the call here; the others are
            // passed over.
            if (script != nullptr && script->Is<QuarnBehaviour>() && !script->IsAddedToManager())
                script->CallDisableBeforeUnload();
        }
    }
};

// A cloned script component takes its source's script, or its class when the
// source has no script asset (the copy of its fields needs the class).
void CopyScriptClass(const Object& source, Object& clone)
{
    // Both objects are tested because both are cast; any other pair is left as it is.
    if (source.Is<QuarnBehaviour>() && clone.Is<QuarnBehaviour>())
        static_cast<QuarnBehaviour&>(clone).CopyScriptFrom(static_cast<const QuarnBehaviour&>(source));
}

// "SendReapplyDrivenProperties" of the managed RectTransform with the
// transform's twin; an exception it raises is ignored.
void ReapplyDrivenProperties(UI::RectTransform& transform)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().rectTransform_SendReapplyDrivenProperties;
    // Without the managed method there is nothing to call, and the transform's wrapper is not
    // asked for either.
    if (method == nullptr)
        return;
    ManagedInvocation invocation(method);
    invocation.AddObject(GetScriptingWrapper(&transform));
    // Two steps keep a failure quiet: logging is turned off, and the exception goes into a local
    // variable that is not read afterwards.
    invocation.SetLogExceptions(false);
    ScriptingManagedObject exception = nullptr;
    invocation.Invoke(&exception);
}

// These have static storage, so the pointers given to the seams stay valid from installation to
// removal.
BridgeScriptComponentSupport s_ComponentSupport;
BridgePlayerManagedCalls s_ManagedCalls;
}  // namespace

void InstallPlayerScriptingSupport()
{
    // StartScriptingRuntime calls this after the runtime is initialised, so a call that arrives
    // through a seam finds a running runtime.
    g_ScriptComponentSupport.Set(&s_ComponentSupport);
    g_PlayerManagedCalls.Set(&s_ManagedCalls);
    SetCopyScriptClassFunction(&CopyScriptClass);
    UI::SetReapplyDrivenPropertiesFunction(&ReapplyDrivenProperties);
}

void RemovePlayerScriptingSupport()
{
    // The seams are cleared in the reverse order of their installation, while the runtime still
    // exists, so that none leads into it after the shutdown.
    UI::SetReapplyDrivenPropertiesFunction(nullptr);
    SetCopyScriptClassFunction(nullptr);
    g_PlayerManagedCalls.Set(nullptr);
    g_ScriptComponentSupport.Set(nullptr);
}
