// The bodies of the recording script classes that do more than record.
#include <limits>
#include <string>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace ScriptingTests
{
// Destroys a script component at once, in the order the log shows: disabling (OnDisable), the
// destroy notice (OnDestroy), removal from the game object, then the object itself. The argument
// must be a QuarnBehaviour, since the cast does not check it.
void DestroyScriptComponentNow(::Object& object)
{
    auto& component = static_cast<::QuarnBehaviour&>(object);
    component.Deactivate(kDeactivateComponentDestroyed);
    component.WillDestroyComponent();
    // Removal comes before the destruction so that the game object keeps no entry for a dead
    // component. A script without a game object skips this step.
    if (GameObject* gameObject = component.GetGameObjectPtr())
        gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(&component));
    DestroySingleObject(&component);
}

void LifeCycleProbe::Awake()
{
    // Logged ahead of both switches, so Awake is recorded even when it disables the component or
    // throws.
    g_ScriptCalls.push_back("Awake");
    if (LifeCycleSwitches::disableInAwake)
        static_cast<::QuarnBehaviour*>(m_NativeObjectAddress)->SetEnabled(false);
    if (LifeCycleSwitches::throwInAwake)
        quarn::Throw<quarn::InvalidOperationException>("awake failed");
}

void LifeCycleProbe::Update()
{
    g_ScriptCalls.push_back("Update");
    if (LifeCycleSwitches::destroyInUpdate)
    {
        // The engine object goes away in the middle of the script's own call.
        auto* native = static_cast<::Object*>(m_NativeObjectAddress);
        if (native != nullptr)
            DestroyScriptComponentNow(*native);
        // Reads a field of the managed instance, which outlives the engine object. A null address
        // shows that the destruction cut the link.
        g_ScriptCalls.push_back(m_NativeObjectAddress == nullptr ? "unlinked" : "still linked");
    }
}
// Four steps in all: three that log and yield, and a last one that leaves the loop.
quarn::Ref<quarn::Enumerator> CoroutineProbe::Count()
{
    for (int i = 1; i <= 3; ++i)
    {
        g_ScriptCalls.push_back("Count " + std::to_string(i));
        co_yield nullptr;
    }
}

quarn::Ref<quarn::Enumerator> CoroutineProbe::Immediate()
{
    g_ScriptCalls.push_back("Immediate");
    // With no co_yield in the body, this statement is what makes the function a coroutine.
    co_return;
}

quarn::Ref<quarn::Enumerator> CoroutineProbe::Forever()
{
    g_ScriptCalls.push_back("Forever");
    co_yield quarn::New<OmbraEngine::WaitForSeconds>(std::numeric_limits<float>::quiet_NaN());
    g_ScriptCalls.push_back("Forever resumed");
}

quarn::Ref<quarn::Enumerator> CoroutineProbe::Fixed()
{
    // Nothing is logged before the yield, so the first entry comes from the resume.
    co_yield quarn::New<OmbraEngine::WaitForFixedUpdate>();
    g_ScriptCalls.push_back("Fixed resumed");
}

quarn::Ref<quarn::Enumerator> CoroutineProbe::Child()
{
    g_ScriptCalls.push_back("Child");
    co_yield nullptr;
    g_ScriptCalls.push_back("Child end");
}

quarn::Ref<quarn::Enumerator> CoroutineProbe::Parent()
{
    g_ScriptCalls.push_back("Parent");
    // Yields the enumerator itself; the engine runs it to its end before this body goes on.
    co_yield Child();
    g_ScriptCalls.push_back("Parent resumed");
}

quarn::Ref<quarn::Enumerator> CoroutineProbe::WaitForAwaited()
{
    // The test has to set this field before the start, as it does with download below.
    co_yield awaited;
    g_ScriptCalls.push_back("Waiter resumed");
}

quarn::Ref<quarn::Enumerator> CoroutineProbe::Once()
{
    co_yield nullptr;
}

quarn::Ref<quarn::Enumerator> CoroutineProbe::Download()
{
    g_ScriptCalls.push_back("Download");
    co_yield download;
    g_ScriptCalls.push_back("Download resumed");
}

void CoroutineProbe::Ping()
{
    g_ScriptCalls.push_back("Ping");
    // The entry above is written first, so a Ping that destroys its own object still shows up.
    if (destroyOnPing)
    {
        auto* native = static_cast<::QuarnBehaviour*>(m_NativeObjectAddress);
        if (GameObject* gameObject = native->GetGameObjectPtr())
            DestroyObjectHighLevel(gameObject);
    }
}
}  // namespace ScriptingTests
