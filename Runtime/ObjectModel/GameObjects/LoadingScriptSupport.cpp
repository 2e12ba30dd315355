/*
 * Routes the scripting questions of loading through one slot, which starts with a stateless
 * default object, so the forwarding functions need no null test.
 */
#include "Runtime/ObjectModel/GameObjects/LoadingScriptSupport.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace
{
// Objects as in a program without scripts (the header lists the answers).
class NoLoadingScriptSupport final : public LoadingScriptSupport
{
public:
    int GetClassLoadBucket(const TypeRecord&) override { return kNoClassLoadBucket; }
    int GetScriptExecutionOrder(int32_t) override { return 0; }
    void* ExchangeConstructionContext(void*) override { return nullptr; }
    void PrepareScriptComponent(Object&, int32_t, Object*) override {}
};

NoLoadingScriptSupport s_NoSupport;
// Installed on the main thread, read by the loading thread.
InstalledSlot<LoadingScriptSupport> s_Support{&s_NoSupport};
}  // namespace

LoadingScriptSupport* SetLoadingScriptSupport(LoadingScriptSupport* support)
{
    return s_Support.Set(support);
}

LoadingScriptSupport* GetLoadingScriptSupport()
{
    // Null here means that only the default is in place; Get, used by the scope class below, is
    // dereferenced without a test.
    return s_Support.GetInstalled();
}

int GetClassLoadBucket(const TypeRecord& type)
{
    return s_Support->GetClassLoadBucket(type);
}

int GetScriptExecutionOrder(int32_t instanceID)
{
    return s_Support->GetScriptExecutionOrder(instanceID);
}

void PrepareScriptComponent(Object& component, int32_t scriptInstanceID, Object* script)
{
    s_Support->PrepareScriptComponent(component, scriptInstanceID, script);
}

// The support is fetched once and kept, so the destructor restores the context through the same
// implementation that cleared it, even if the slot changes in between. m_Support must stay
// declared before m_Previous, whose initialiser calls through it.
ScriptConstructionContextClearScope::ScriptConstructionContextClearScope()
    : m_Support(s_Support.Get()), m_Previous(m_Support->ExchangeConstructionContext(nullptr))
{
}

ScriptConstructionContextClearScope::~ScriptConstructionContextClearScope()
{
    m_Support->ExchangeConstructionContext(m_Previous);
}
