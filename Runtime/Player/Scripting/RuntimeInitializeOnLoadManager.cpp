#include "Runtime/Player/Scripting/RuntimeInitializeOnLoadManager.h"

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Scripting/PlayerManagedCalls.h"

OMBRA_BIND_OBJECT_CLASS(RuntimeInitializeOnLoadManager, &RuntimeInitializeOnLoadManager::InitializeClass, nullptr,
                        &RuntimeInitializeOnLoadManager::CleanupClass);
OMBRA_INSTANTIATE_TRANSFER(RuntimeInitializeOnLoadManager);

namespace
{
void BeforeSceneAwake(OmbraScene*, AwakeFromLoadQueue&, int loadMode)
{
    if (!RuntimeInitializeOnLoadManager::RunsForLoadMode(loadMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::Phase::BeforeSceneLoad);
}

template <class Table>
bool InTable(int32_t index, const Table& table)
{
    return index >= 0 && size_t(index) < table.size();
}
}  // namespace

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_BeforeOmbraMethodExecutionOrders(label),
      m_AfterOmbraMethodExecutionOrders(label), m_BeforeMethodExecutionOrders(label),
      m_AfterMethodExecutionOrders(label)
{
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    GetGlobalCallbacks().beforeSceneAwake.Register(&BeforeSceneAwake);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    GetGlobalCallbacks().beforeSceneAwake.Unregister(&BeforeSceneAwake);
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(Phase phase)
{
    ASSERT_MAIN_THREAD();
    if (phase == Phase::BeforeSceneLoad)
    {
        ExecuteList(m_BeforeOmbraMethodExecutionOrders);
        ExecuteList(m_BeforeMethodExecutionOrders);
    }
    else
    {
        ExecuteList(m_AfterOmbraMethodExecutionOrders);
        ExecuteList(m_AfterMethodExecutionOrders);
    }
}

void RuntimeInitializeOnLoadManager::ExecuteList(const dynamic_array<int32_t>& order)
{
    // A copy: a method may load managers or scenes while the walk goes on.
    const dynamic_array<int32_t> walk(order);
    for (int32_t methodIndex : walk)
        ExecuteMethod(methodIndex);
}

void RuntimeInitializeOnLoadManager::ExecuteMethod(int32_t methodIndex)
{
    // The tables come from data: an index outside its table names nothing.
    if (!InTable(methodIndex, m_ClassMethodInfos))
    {
        ErrorStringFormat("Initialize-on-load method index %d is out of range (%d methods)", methodIndex,
                          int(m_ClassMethodInfos.size()));
        return;
    }
    const InitializeOnLoadMethodInfo& method = m_ClassMethodInfos[size_t(methodIndex)];
    if (!InTable(method.m_ClassIndex, m_ClassInfos))
    {
        ErrorStringFormat("Initialize-on-load class index %d is out of range (%d classes)", method.m_ClassIndex,
                          int(m_ClassInfos.size()));
        return;
    }
    const InitializeOnLoadClassInfo& klass = m_ClassInfos[size_t(method.m_ClassIndex)];
    if (!InTable(klass.m_AssemblyNameIndex, m_AssemblyNames) || !InTable(klass.m_NamespaceIndex, m_NamespaceNames))
    {
        ErrorStringFormat("Initialize-on-load class %s names an assembly or namespace out of range",
                          klass.m_ClassName.c_str());
        return;
    }
    PlayerManagedCalls* calls = g_PlayerManagedCalls.Get();
    if (calls == nullptr)
        return;
    calls->InvokeStaticMethod(m_AssemblyNames[size_t(klass.m_AssemblyNameIndex)].c_str(),
                              m_NamespaceNames[size_t(klass.m_NamespaceIndex)].c_str(), klass.m_ClassName.c_str(),
                              method.m_MethodName.c_str());
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr()
{
    return static_cast<RuntimeInitializeOnLoadManager*>(
        GetGameManagerPtr(ManagerIndex::RuntimeInitializeOnLoadManager));
}

void ExecuteAfterSceneLoadInitializeOnLoad(int loadMode)
{
    if (!RuntimeInitializeOnLoadManager::RunsForLoadMode(loadMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::Phase::AfterSceneLoad);
}
