/*
 * Answers the loader's questions about scripts through one static object, which replaces the
 * current support when installed and gives way to the earlier one when removed.
 */
#include "Runtime/Scripting/Startup/ScriptLoadingSupport.h"

#include "Runtime/ObjectModel/GameObjects/LoadingScriptSupport.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"

namespace
{
class BridgeLoadingScriptSupport final : public LoadingScriptSupport
{
public:
    // Every class has the default load-awake priority.
    int GetClassLoadBucket(const TypeRecord&) override { return kNoClassLoadBucket; }

    int GetScriptExecutionOrder(int32_t instanceID) override { return GetExecutionOrder(instanceID); }

    void* ExchangeConstructionContext(void* context) override
    {
        // The old value is returned so that a caller can put it back afterwards, which lets
        // constructions nest on one thread.
        void* previous = t_ConstructionContext;
        t_ConstructionContext = context;
        return previous;
    }

    void PrepareScriptComponent(Object& component, int32_t scriptInstanceID, Object*) override
    {
        if (component.Is<QuarnBehaviour>())
            static_cast<QuarnBehaviour&>(component).SetScriptForLoading(scriptInstanceID);
    }

private:
    static inline thread_local void* t_ConstructionContext = nullptr;
};

BridgeLoadingScriptSupport s_Support;
LoadingScriptSupport* s_Previous = nullptr;
}  // namespace

void InstallScriptLoadingSupport()
{
    s_Previous = SetLoadingScriptSupport(&s_Support);
}

void RemoveScriptLoadingSupport()
{
    // The support saved at installation is restored, so each removal must follow its own
    // installation.
    SetLoadingScriptSupport(s_Previous);
    s_Previous = nullptr;
}
