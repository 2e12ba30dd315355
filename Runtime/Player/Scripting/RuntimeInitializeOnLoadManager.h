#pragma once
// RuntimeInitializeOnLoadManager: entry 19 of the manager table -- the static
// managed methods the build recorded to run when the game starts, in four
// ordered lists: engine methods and game methods, each before or after the
// scene is loaded. The player only runs them, looking each class and method
// up by name through the scripting bridge (PlayerManagedCalls.h).
//
// Contract:
// - Runs only for scene loads in mode 2 (the first scene) or 4: the before
//   phase from the scene-awake callback (just before the loaded objects are
//   awoken), the after phase when the scene-load integration ends.
// - A class or method the runtime does not know is skipped silently; an
//   index from data that lies outside its table is skipped with an error
//   report; a method that raises does not stop the ones after it.
// - Stored form (version 1): m_AssemblyNames, m_NamespaceNames,
//   m_ClassInfos, m_ClassMethodInfos and the four order lists.
// - Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

struct InitializeOnLoadClassInfo
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("ClassInfo")
    int32_t m_AssemblyNameIndex = 0;
    int32_t m_NamespaceIndex = 0;
    core::string m_ClassName;
    int32_t m_NumOfMethods = 0;
    int32_t m_MethodIndex = 0;
    bool m_IsOmbraClass = false;
};

template <class TransferFunction>
void InitializeOnLoadClassInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_AssemblyNameIndex);
    TRANSFER(m_NamespaceIndex);
    transfer.Align();
    TRANSFER(m_ClassName);
    transfer.Align();
    TRANSFER(m_NumOfMethods);
    TRANSFER(m_MethodIndex);
    transfer.Align();
    TRANSFER(m_IsOmbraClass);
    transfer.Align();
}

struct InitializeOnLoadMethodInfo
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("ClassMethodInfo")
    int32_t m_ClassIndex = 0;
    core::string m_MethodName;
    int32_t m_OrderNumber = 0;
};

template <class TransferFunction>
void InitializeOnLoadMethodInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_ClassIndex);
    TRANSFER(m_MethodName);
    transfer.Align();
    TRANSFER(m_OrderNumber);
    transfer.Align();
}

class RuntimeInitializeOnLoadManager final : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)

    enum class Phase
    {
        BeforeSceneLoad,
        AfterSceneLoad,
    };
    static constexpr int kStoredVersion = 1;

    RuntimeInitializeOnLoadManager(MemoryLabel label, ObjectCreationMode mode);

    OMBRA_DECLARE_TRANSFER_SLOTS(RuntimeInitializeOnLoadManager)

    void AwakeFromLoad(int) override {}

    // Before: the engine list, then the game list; the same after.
    void ExecuteInitializeOnLoad(Phase phase);
    // Whether a scene load in this mode runs the methods (modes 2 and 4).
    static bool RunsForLoadMode(int loadMode) { return loadMode == 2 || loadMode == 4; }

    // The class callbacks: the before-load hook on the scene-awake list.
    static void InitializeClass();
    static void CleanupClass();

    std::vector<core::string> m_AssemblyNames;
    std::vector<core::string> m_NamespaceNames;
    std::vector<InitializeOnLoadClassInfo> m_ClassInfos;
    std::vector<InitializeOnLoadMethodInfo> m_ClassMethodInfos;
    dynamic_array<int32_t> m_BeforeOmbraMethodExecutionOrders;
    dynamic_array<int32_t> m_AfterOmbraMethodExecutionOrders;
    dynamic_array<int32_t> m_BeforeMethodExecutionOrders;
    dynamic_array<int32_t> m_AfterMethodExecutionOrders;

private:
    void ExecuteList(const dynamic_array<int32_t>& order);
    void ExecuteMethod(int32_t methodIndex);
};

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    // The manager bases store nothing of their own; no references.
    transfer.SetVersion(kStoredVersion);
    TRANSFER(m_AssemblyNames);
    TRANSFER(m_NamespaceNames);
    transfer.Align();
    TRANSFER(m_ClassInfos);
    transfer.Align();
    TRANSFER(m_ClassMethodInfos);
    transfer.Align();
    TRANSFER(m_BeforeOmbraMethodExecutionOrders);
    TRANSFER(m_AfterOmbraMethodExecutionOrders);
    TRANSFER(m_BeforeMethodExecutionOrders);
    TRANSFER(m_AfterMethodExecutionOrders);
    transfer.Align();
}

// Entry 19 of the manager table, or null while it is not loaded.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr();
// The after-load call of the scene-load integration: runs the after phase of
// entry 19 for modes 2 and 4.
void ExecuteAfterSceneLoadInitializeOnLoad(int loadMode);
