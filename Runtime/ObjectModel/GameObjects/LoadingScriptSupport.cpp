#include "Runtime/ObjectModel/GameObjects/LoadingScriptSupport.h"

#include <atomic>

namespace
{
// Atomic: installed on the main thread, read by the loading thread.
std::atomic<LoadingScriptSupport*> g_Support{nullptr};
}  // namespace

LoadingScriptSupport* SetLoadingScriptSupport(LoadingScriptSupport* support)
{
    return g_Support.exchange(support);
}

LoadingScriptSupport* GetLoadingScriptSupport()
{
    return g_Support.load();
}

int GetClassLoadBucket(const TypeRecord& type)
{
    LoadingScriptSupport* support = GetLoadingScriptSupport();
    return support != nullptr ? support->GetClassLoadBucket(type) : kNoClassLoadBucket;
}

int GetScriptExecutionOrder(int32_t instanceID)
{
    LoadingScriptSupport* support = GetLoadingScriptSupport();
    return support != nullptr ? support->GetScriptExecutionOrder(instanceID) : 0;
}

void PrepareScriptComponent(Object& component, int32_t scriptInstanceID, Object* script)
{
    if (LoadingScriptSupport* support = GetLoadingScriptSupport())
        support->PrepareScriptComponent(component, scriptInstanceID, script);
}

ScriptConstructionContextClearScope::ScriptConstructionContextClearScope()
    : m_Support(GetLoadingScriptSupport()),
      m_Previous(m_Support != nullptr ? m_Support->ExchangeConstructionContext(nullptr) : nullptr)
{
}

ScriptConstructionContextClearScope::~ScriptConstructionContextClearScope()
{
    if (m_Support != nullptr)
        m_Support->ExchangeConstructionContext(m_Previous);
}
