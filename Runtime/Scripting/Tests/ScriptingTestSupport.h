/*
 * Managed script classes append a line to one shared call record, and the fixtures create the
 * objects and run the frames that make those calls happen. A component test attaches a script with
 * AddScript, which wakes it, advances with RunFrame, and then reads and empties the record with
 * TakeCalls. ScriptingTest needs just the type registry, while ScriptComponentTest adds the
 * managed runtime, the time and delayed-call managers and a clock that moves only when a frame is
 * run. The record, the switches and the clock are static, so their state outlives a single fixture
 * object.
 */
#pragma once
// What the bridge's tests share: the object unit started as the engine starts
// it, a script manager opened on chosen assemblies, and the managed classes of
// the test image "ScriptingTests.dll".

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/Behaviours/BehaviourManager.h"
#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/Scripting/Tests/ScriptManagerTestSupport.h"
#include "ScriptingApi/Core/Attributes.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/WWW.h"
#include "ScriptingApi/Core/YieldInstructions.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace ScriptingTests
{

// Offers one instance method, one static method and one with a parameter for lookups to tell
// apart. It is not final because LoudGreeter derives from it.
class Greeter : public quarn::Object
{
public:
    void Greet() {}
    static void Make() {}
    void Take(std::int32_t value) {}

    // A nested class is registered through its outer class instead of a namespace string.
    class Inner final : public quarn::Object
    {
    public:
        QUARN_NESTED_CLASS(Greeter, Inner, quarn::Object) {}
    };

    QUARN_CLASS("ScriptingTests", Greeter, quarn::Object)
    {
        QUARN_METHOD(Greet);
        QUARN_METHOD(Make);
        QUARN_METHOD(Take);
    }
};

// Registers just its own method, so finding Greet, Make or Take from here means going through the
// base class.
class LoudGreeter final : public Greeter
{
public:
    void Shout() {}

    QUARN_CLASS("ScriptingTests", LoudGreeter, Greeter) { QUARN_METHOD(Shout); }
};

// Calls the bridge makes in the tests: every kind of argument, results,
// exceptions.
class Probe final : public quarn::Object
{
public:
    // Lives in the instance, so successive calls of Add show whether they reached the same object.
    // The exception tests also look this field up by name.
    std::int32_t total = 0;

    // Gives each argument its own decimal places, so a lost or swapped one changes the result
    // visibly: Combine(2, 1.5f, true) is 200 + 15 + 1 = 216.
    static std::int32_t Combine(std::int32_t a, float b, bool c) { return a * 100 + std::int32_t(b * 10.0f) + c; }
    // Hands back the very reference it was given, which exercises a managed object as both
    // argument and result.
    static quarn::Ref<quarn::String> Echo(quarn::Ref<quarn::String> text) { return text; }
    static std::int32_t Length(quarn::Ref<quarn::Array<std::int32_t>> values) { return values->Length(); }
    // Leaves by a managed exception in every case, so its caller has to deal with a failed
    // invocation.
    static void Fail() { quarn::Throw<quarn::InvalidOperationException>("the probe failed"); }
    static std::int32_t One(std::int32_t value) { return value; }
    // Returns the new sum, not the argument: starting from 0, Add(3) gives 3 and a following
    // Add(4) gives 7.
    std::int32_t Add(std::int32_t value) { return total += value; }

    QUARN_CLASS("ScriptingTests", Probe, quarn::Object)
    {
        QUARN_FIELD(total);
        QUARN_METHOD(Combine);
        QUARN_METHOD(Echo);
        QUARN_METHOD(Length);
        QUARN_METHOD(Fail);
        QUARN_METHOD(One);
        QUARN_METHOD(Add);
    }
};

// Asks the log pipeline's stack-trace extractor from inside a managed call.
class TraceProbe final : public quarn::Object
{
public:
    using Extractor = void (*)(std::int32_t mode);
    // Must be set before Extract is invoked, since Extract calls it without a check. The exception
    // tests set it anew for each managed call.
    static inline Extractor extractor = nullptr;
    static void Extract(std::int32_t mode) { extractor(mode); }

    QUARN_CLASS("ScriptingTests", TraceProbe, quarn::Object) { QUARN_METHOD(Extract); }
};

// An exception whose message cannot be read.
class UnreadableException final : public quarn::Exception
{
public:
    // The text given to the base does not come out through get_Message, because the override below
    // throws instead.
    UnreadableException() : quarn::Exception("unreadable") {}
    // No return statement is needed, since the throw never comes back. The class thrown here is
    // the one the logger names in its own error.
    quarn::Ref<quarn::String> get_Message() override { quarn::Throw<quarn::NotSupportedException>("no message"); }

    QUARN_CLASS("ScriptingTests", UnreadableException, quarn::Exception) {}
};

// Destroys a script component the way the player's high-level destroy does:
// deactivated, told, detached, then destroyed.
void DestroyScriptComponentNow(::Object& component);

// Script components and objects whose calls the tests record.
inline std::vector<std::string> g_ScriptCalls;

// Static, so a test can set a switch before the component it concerns exists; Awake may run as
// early as the attaching.
struct LifeCycleSwitches
{
    static inline bool disableInAwake = false;
    static inline bool throwInAwake = false;
    static inline bool destroyInUpdate = false;
    static inline int disableInUpdateOf = 0;  // instance id whose component Update disables
};

class LifeCycleProbe : public OmbraEngine::QuarnBehaviour
{
public:
    // Bound as the managed constructor, so the "ctor" entry marks the creation of the managed
    // object, separate from the Awake entry of the engine's life cycle.
    void Construct() { g_ScriptCalls.push_back("ctor"); }
    void Awake();
    void OnEnable() { g_ScriptCalls.push_back("OnEnable"); }
    void Start() { g_ScriptCalls.push_back("Start"); }
    void Update();
    void FixedUpdate() { g_ScriptCalls.push_back("FixedUpdate"); }
    void LateUpdate() { g_ScriptCalls.push_back("LateUpdate"); }
    void OnDisable() { g_ScriptCalls.push_back("OnDisable"); }
    void OnDestroy() { g_ScriptCalls.push_back("OnDestroy"); }

    QUARN_CLASS("ScriptingTests", LifeCycleProbe, OmbraEngine::QuarnBehaviour)
    {
        QUARN_CONSTRUCTOR(Construct);
        QUARN_METHOD(Awake);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(Start);
        QUARN_METHOD(Update);
        QUARN_METHOD(FixedUpdate);
        QUARN_METHOD(LateUpdate);
        QUARN_METHOD(OnDisable);
        QUARN_METHOD(OnDestroy);
    }
};

// Runs after LifeCycleProbe: a higher default execution order.
class LateProbe final : public OmbraEngine::QuarnBehaviour
{
public:
    // The class name in the entry keeps it apart from the calls of LifeCycleProbe when both are
    // recorded in one frame.
    void Update() { g_ScriptCalls.push_back("LateProbe.Update"); }

    QUARN_CLASS("ScriptingTests", LateProbe, OmbraEngine::QuarnBehaviour)
    {
        QUARN_CLASS_ATTRIBUTE(OmbraEngine::DefaultExecutionOrder, 5);
        QUARN_METHOD(Update);
    }
};

// Has Start and no Update, so a frame must cope with a script that registers nothing for the
// update passes.
class StartOnly final : public OmbraEngine::QuarnBehaviour
{
public:
    void Start() { g_ScriptCalls.push_back("StartOnly.Start"); }
    QUARN_CLASS("ScriptingTests", StartOnly, OmbraEngine::QuarnBehaviour) { QUARN_METHOD(Start); }
};

// Its Start returns an enumerator instead of void, so whoever calls it gets a coroutine to run
// rather than a finished call.
class CoroutineStart final : public OmbraEngine::QuarnBehaviour
{
public:
    quarn::Ref<quarn::Enumerator> Start()
    {
        g_ScriptCalls.push_back("CoroutineStart.Start");
        // The yield is what makes this body a C++ coroutine; without it the function would end
        // without returning its enumerator.
        co_yield nullptr;
    }
    QUARN_CLASS("ScriptingTests", CoroutineStart, OmbraEngine::QuarnBehaviour) { QUARN_METHOD(Start); }
};

// An Update with the return type of a coroutine. It records nothing; what matters is the signature
// that the bridge finds.
class CoroutineUpdate final : public OmbraEngine::QuarnBehaviour
{
public:
    quarn::Ref<quarn::Enumerator> Update() { co_yield nullptr; }
    QUARN_CLASS("ScriptingTests", CoroutineUpdate, OmbraEngine::QuarnBehaviour) { QUARN_METHOD(Update); }
};

// An Update that takes an argument, although the update pass has none to give. The name alone
// therefore does not make a method fit.
class UpdateWithParameter final : public OmbraEngine::QuarnBehaviour
{
public:
    void Update(std::int32_t) {}
    QUARN_CLASS("ScriptingTests", UpdateWithParameter, OmbraEngine::QuarnBehaviour) { QUARN_METHOD(Update); }
};

// The first of three OnRenderImage shapes: one parameter instead of two.
class RenderImageOne final : public OmbraEngine::QuarnBehaviour
{
public:
    void OnRenderImage(quarn::Ref<OmbraEngine::RenderTexture>) {}
    QUARN_CLASS("ScriptingTests", RenderImageOne, OmbraEngine::QuarnBehaviour) { QUARN_METHOD(OnRenderImage); }
};

// Takes two textures, declared as Texture and not RenderTexture. It is the only one of the three
// that records its call.
class RenderImageTextures final : public OmbraEngine::QuarnBehaviour
{
public:
    void OnRenderImage(quarn::Ref<OmbraEngine::Texture>, quarn::Ref<OmbraEngine::Texture>)
    {
        g_ScriptCalls.push_back("OnRenderImage");
    }
    QUARN_CLASS("ScriptingTests", RenderImageTextures, OmbraEngine::QuarnBehaviour) { QUARN_METHOD(OnRenderImage); }
};

// Has the right number of parameters but integers for types, so a check that merely counts them
// would not tell it from the texture version.
class RenderImageInts final : public OmbraEngine::QuarnBehaviour
{
public:
    void OnRenderImage(std::int32_t, std::int32_t) {}
    QUARN_CLASS("ScriptingTests", RenderImageInts, OmbraEngine::QuarnBehaviour) { QUARN_METHOD(OnRenderImage); }
};

// Base of a pair that tests how Awake is found in a class hierarchy. The entry names the class
// whose method ran.
class BaseAwake : public OmbraEngine::QuarnBehaviour
{
public:
    void Awake() { g_ScriptCalls.push_back("BaseAwake.Awake"); }
    QUARN_CLASS("ScriptingTests", BaseAwake, OmbraEngine::QuarnBehaviour) { QUARN_METHOD(Awake); }
};

// Registers no method itself, so Awake has to be found in the base and the record then reads
// "BaseAwake.Awake".
class InheritsAwake final : public BaseAwake
{
public:
    QUARN_CLASS("ScriptingTests", InheritsAwake, BaseAwake) {}
};

class OwnAwake final : public BaseAwake
{
public:
    // Not virtual, so this hides the base method in C++ instead of overriding it. The lookup must
    // pick the one of the most derived class, and the record then holds "OwnAwake.Awake" alone.
    void Awake() { g_ScriptCalls.push_back("OwnAwake.Awake"); }
    QUARN_CLASS("ScriptingTests", OwnAwake, BaseAwake) { QUARN_METHOD(Awake); }
};

// The pure virtual method means that no instance can be created, so code that makes script objects
// must cope with a class it can describe but not construct.
class AbstractScript : public OmbraEngine::QuarnBehaviour
{
public:
    virtual void Act() = 0;
    QUARN_CLASS("ScriptingTests", AbstractScript, OmbraEngine::QuarnBehaviour) {}
};

// OnGUI is its one registered method and does nothing; the class is useful for having the method,
// not for calling it.
class GuiScript final : public OmbraEngine::QuarnBehaviour
{
public:
    void OnGUI() {}
    QUARN_CLASS("ScriptingTests", GuiScript, OmbraEngine::QuarnBehaviour) { QUARN_METHOD(OnGUI); }
};

// Receives life-cycle calls without being a component, so it needs no game object. The prefixed
// entries keep it apart from the script components.
class ScriptableProbe final : public OmbraEngine::ScriptableObject
{
public:
    void Awake() { g_ScriptCalls.push_back("ScriptableProbe.Awake"); }
    void OnEnable() { g_ScriptCalls.push_back("ScriptableProbe.OnEnable"); }
    void OnDisable() { g_ScriptCalls.push_back("ScriptableProbe.OnDisable"); }
    QUARN_CLASS("ScriptingTests", ScriptableProbe, OmbraEngine::ScriptableObject)
    {
        QUARN_METHOD(Awake);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(OnDisable);
    }
};

// A scriptable object with an earlier execution order than ScriptableProbe.
class EarlyScriptableProbe final : public OmbraEngine::ScriptableObject
{
public:
    // Records the same event as ScriptableProbe under its own name, so the two entries in the
    // record show which object was disabled first.
    void OnDisable() { g_ScriptCalls.push_back("EarlyScriptableProbe.OnDisable"); }
    QUARN_CLASS("ScriptingTests", EarlyScriptableProbe, OmbraEngine::ScriptableObject)
    {
        QUARN_CLASS_ATTRIBUTE(OmbraEngine::DefaultExecutionOrder, -1);
        QUARN_METHOD(OnDisable);
    }
};

// An interface script components and native classes may implement.
class ITagged
{
public:
    virtual std::int32_t Tag() = 0;
    QUARN_INTERFACE("ScriptingTests", ITagged) { QUARN_METHOD(Tag); }

protected:
    // Protected and not virtual: nobody can delete an object through the interface, whose lifetime
    // belongs to the implementing managed object.
    ~ITagged() = default;
};

class TaggedScript final : public OmbraEngine::QuarnBehaviour, public ITagged
{
public:
    // A fixed value that a caller can recognise when the call goes through the interface.
    std::int32_t Tag() override { return 7; }
    QUARN_CLASS("ScriptingTests", TaggedScript, OmbraEngine::QuarnBehaviour)
    {
        // The class line names just the one base class, so the interface has to be stated to the
        // runtime separately, besides the C++ inheritance.
        QUARN_IMPLEMENTS(ITagged);
        QUARN_METHOD(Tag);
    }
};

// Receives engine messages.
class MessageListener final : public OmbraEngine::QuarnBehaviour
{
public:
    void OnPinged() { g_ScriptCalls.push_back("OnPinged"); }
    // The value goes into the entry, so a test sees the payload as well as the call: sending 12
    // records "OnCount 12".
    void OnCount(std::int32_t value) { g_ScriptCalls.push_back("OnCount " + std::to_string(value)); }
    // The declared type is what delivery checks against: a LoudGreeter passes, while a Probe is
    // reported and this body never runs.
    void OnObject(quarn::Ref<Greeter>) { g_ScriptCalls.push_back("OnObject"); }

    QUARN_CLASS("ScriptingTests", MessageListener, OmbraEngine::QuarnBehaviour)
    {
        QUARN_METHOD(OnPinged);
        QUARN_METHOD(OnCount);
        QUARN_METHOD(OnObject);
    }
};

// Coroutines and calls by name.
class CoroutineProbe final : public OmbraEngine::QuarnBehaviour
{
public:
    // References to what the coroutines wait for. They are registered as managed fields below,
    // which makes them part of the class the runtime knows.
    quarn::Ref<OmbraEngine::Coroutine> awaited;
    quarn::Ref<OmbraEngine::WWW> download;
    static inline bool destroyOnPing = false;

    quarn::Ref<quarn::Enumerator> Count();
    quarn::Ref<quarn::Enumerator> Immediate();
    quarn::Ref<quarn::Enumerator> Forever();
    quarn::Ref<quarn::Enumerator> Fixed();
    quarn::Ref<quarn::Enumerator> Parent();
    quarn::Ref<quarn::Enumerator> Child();
    quarn::Ref<quarn::Enumerator> WaitForAwaited();
    quarn::Ref<quarn::Enumerator> Once();
    quarn::Ref<quarn::Enumerator> Download();
    void Ping();
    // Records its argument, so a call by name shows whether the value arrived: 5 gives "Take 5".
    void Take(std::int32_t value) { g_ScriptCalls.push_back("Take " + std::to_string(value)); }
    // Two parameters where a call by name might supply fewer; the entry appears only if the method
    // was really entered.
    void Pair(std::int32_t, std::int32_t) { g_ScriptCalls.push_back("Pair"); }

    QUARN_CLASS("ScriptingTests", CoroutineProbe, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(awaited);
        QUARN_FIELD(download);
        QUARN_METHOD(Count);
        QUARN_METHOD(Immediate);
        QUARN_METHOD(Forever);
        QUARN_METHOD(Fixed);
        QUARN_METHOD(Parent);
        QUARN_METHOD(Child);
        QUARN_METHOD(WaitForAwaited);
        QUARN_METHOD(Once);
        QUARN_METHOD(Download);
        QUARN_METHOD(Ping);
        QUARN_METHOD(Take);
        QUARN_METHOD(Pair);
    }
};

}  // namespace ScriptingTests

namespace OmbraEngine::Video
{
// Named like a native type, yet no engine object: never that type's class.
class LowerResBlitTexture final : public quarn::Object
{
public:
    QUARN_CLASS("OmbraEngine.Video", LowerResBlitTexture, quarn::Object) {}
};
}  // namespace OmbraEngine::Video

// A managed class without a namespace.
class GlobalProbe final : public quarn::Object
{
public:
    QUARN_CLASS("", GlobalProbe, quarn::Object) {}
};

namespace scripting_test
{

// Classes registered, numbered and initialised; the class tables released
// and every object destroyed afterwards.
class ScriptingTest : public ::testing::Test
{
protected:
    // The start-up scope is a member and so has already run when this is called; here its outcome
    // is merely checked. A failed start stops the test before its body touches the type registry.
    void SetUp() override { ASSERT_TRUE(m_Startup.Succeeded()); }

    void TearDown() override
    {
        // Objects go first, while the class tables they may still refer to exist; the tables are
        // released after that.
        object_test_support::DestroyEveryLiveObject();
        ReleaseScriptingClassTables();
    }

    // Creates and registers an object but does not reset or awaken it, so callers do that
    // themselves where they need it. The test keeps a plain pointer, and teardown destroys
    // whatever is still alive.
    template <class T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }

public:
    // A script manager listing the assemblies, awoken as after loading.
    static QuarnManager* OpenManager(std::initializer_list<const char*> assemblies)
    {
        QuarnManager* manager = Make<QuarnManager>();
        for (const char* name : assemblies)
            manager->GetAssemblyNames().push_back(core::string(name));
        // The names must be in place before this call, because the images are opened from the list
        // during it; a name added later would have no image.
        manager->AwakeFromLoad(kAwakeFromStoredFile);
        return manager;
    }

private:
    // Built before SetUp and destroyed after TearDown, so the registry is up for the whole of
    // both.
    StartupScope m_Startup{StartupStep::TypeRegistry};
};

// The same with the managed runtime started through its start-up row (its GC
// handles back the twins) and a script manager on the engine and test images.
class ScriptingRuntimeTest : public script_manager_test::ScriptManagerTest
{
protected:
    ScriptingRuntimeTest() : ScriptManagerTest({"OmbraEngine.dll", "ScriptingTests.dll"}) {}
};

// Script components on game objects, with the delayed-call manager and one
// frame of the player loop's behaviour and delayed-call passes.
class ScriptComponentTest : public ScriptingRuntimeTest
{
protected:
    void SetUp() override
    {
        // The base comes first: the managers made below are objects and need the type registry and
        // the runtime in place.
        ScriptingRuntimeTest::SetUp();
        ScriptingTests::g_ScriptCalls.clear();
        ScriptingTests::LifeCycleSwitches::disableInAwake = false;
        ScriptingTests::LifeCycleSwitches::throwInAwake = false;
        ScriptingTests::LifeCycleSwitches::destroyInUpdate = false;
        SetGameManager(ManagerIndex::DelayedCallManager, Make<DelayedCallManager>());
        // The time is set and the clock replaced before the time manager is created, so the
        // manager does not start from the real clock.
        s_Now = 100.0;
        m_PreviousClock = TimeManager::SetClockSource(&ReadClock);
        SetGameManager(ManagerIndex::TimeManager, Make<TimeManager>());
    }

    void TearDown() override
    {
        // The base teardown runs while both managers and the test clock are still in place, so
        // scripts it disables or destroys still find them. The slots are emptied and the old clock
        // is put back afterwards.
        ScriptingRuntimeTest::TearDown();
        SetGameManager(ManagerIndex::DelayedCallManager, nullptr);
        SetGameManager(ManagerIndex::TimeManager, nullptr);
        TimeManager::SetClockSource(m_PreviousClock);
        // Cleared last, so calls recorded during teardown do not reach the next test.
        ScriptingTests::g_ScriptCalls.clear();
    }

    static GameObject& MakeGameObject(const char* name, bool active = true)
    {
        GameObject* gameObject = Make<GameObject>();
        gameObject->Reset();
        gameObject->SetName(name);
        gameObject->AwakeFromLoad(kAwakeCreatedFromCode);
        // An inactive object skips just this step; it still gets its transform and is otherwise
        // complete.
        if (active)
            gameObject->Activate();
        Transform* transform = Make<Transform>();
        transform->Reset();
        // Goes in front, so the transform is the first component and the scripts added later come
        // after it.
        gameObject->InsertComponentAtFront(transform);
        transform->AwakeFromLoad(kAwakeCreatedFromCode);
        return *gameObject;
    }

    // A script component of the class, attached (which wakes it).
    template <class Script>
    static QuarnBehaviour& AddScript(GameObject& gameObject, bool enabled = true)
    {
        QuarnBehaviour* component = Make<QuarnBehaviour>();
        component->Reset();
        // Disabled before it is attached, as attaching wakes the component; doing it afterwards
        // would let OnEnable run first.
        if (!enabled)
            component->SetEnabled(false);
        // The class has to be known before the component is attached, since waking it calls
        // methods of that class.
        component->SetClass(quarn::ClassOf<Script>());
        gameObject.AddComponentInternal(component);
        return *component;
    }

    // One frame: the clock moves 20 ms, the time manager counts the frame,
    // then the passes run in the player loop's order.
    static void RunFrame()
    {
        RunFrameThroughUpdate();
        // The delayed calls get a pass after Update and another after LateUpdate, so work that
        // falls due in either can run within the same frame.
        PlayerLoopDelayedCallsFrame();
        PlayerLoopLateBehaviourUpdate();
        PlayerLoopDelayedCallsFrame();
    }
    // The start of a frame, up to and with Update.
    static void RunFrameThroughUpdate()
    {
        // The first frame after SetUp moves the clock from 100.0 to 100.02, so waits can be
        // counted in frames: 0.1 seconds take about five.
        s_Now += 0.02;
        // The time manager is updated before any pass, so scripts and delayed calls in this frame
        // see the new time.
        static_cast<TimeManager*>(GetGameManager(ManagerIndex::TimeManager))->Update();
        PlayerLoopDelayedCallsStartOfFrame();
        PlayerLoopFixedBehaviourUpdate();
        PlayerLoopDelayedCallsFixedStep();
        // Stopping here lets a test look at the state between Update and LateUpdate, which a full
        // RunFrame does not allow.
        PlayerLoopBehaviourUpdate();
    }

    static std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        // Swapping with an empty vector takes the entries and clears the record in one step, so
        // the next call returns just what happened since.
        calls.swap(ScriptingTests::g_ScriptCalls);
        return calls;
    }

private:
    static double ReadClock() { return s_Now; }
    static inline double s_Now = 100.0;
    // Kept from SetUp to TearDown, so that the clock in use before the test is restored and not
    // merely removed.
    TimeManager::ClockSource m_PreviousClock = nullptr;
};

}  // namespace scripting_test

// Each class declared above with a managed registration has its line here, outside the namespaces
// and with its full name. A class added above needs one too, and the nested class stands ahead of
// its outer class.
QUARN_DEFINE_INLINE(ScriptingTests::Greeter::Inner);
QUARN_DEFINE_INLINE(ScriptingTests::Greeter);
QUARN_DEFINE_INLINE(ScriptingTests::LoudGreeter);
QUARN_DEFINE_INLINE(ScriptingTests::Probe);
QUARN_DEFINE_INLINE(ScriptingTests::TraceProbe);
QUARN_DEFINE_INLINE(ScriptingTests::UnreadableException);
QUARN_DEFINE_INLINE(ScriptingTests::LifeCycleProbe);
QUARN_DEFINE_INLINE(ScriptingTests::LateProbe);
QUARN_DEFINE_INLINE(ScriptingTests::StartOnly);
QUARN_DEFINE_INLINE(ScriptingTests::CoroutineStart);
QUARN_DEFINE_INLINE(ScriptingTests::CoroutineUpdate);
QUARN_DEFINE_INLINE(ScriptingTests::UpdateWithParameter);
QUARN_DEFINE_INLINE(ScriptingTests::RenderImageOne);
QUARN_DEFINE_INLINE(ScriptingTests::RenderImageTextures);
QUARN_DEFINE_INLINE(ScriptingTests::RenderImageInts);
QUARN_DEFINE_INLINE(ScriptingTests::BaseAwake);
QUARN_DEFINE_INLINE(ScriptingTests::InheritsAwake);
QUARN_DEFINE_INLINE(ScriptingTests::OwnAwake);
QUARN_DEFINE_INLINE(ScriptingTests::AbstractScript);
QUARN_DEFINE_INLINE(ScriptingTests::GuiScript);
QUARN_DEFINE_INLINE(ScriptingTests::ScriptableProbe);
QUARN_DEFINE_INLINE(ScriptingTests::EarlyScriptableProbe);
QUARN_DEFINE_INLINE(ScriptingTests::ITagged);
QUARN_DEFINE_INLINE(ScriptingTests::TaggedScript);
QUARN_DEFINE_INLINE(ScriptingTests::MessageListener);
QUARN_DEFINE_INLINE(ScriptingTests::CoroutineProbe);
QUARN_DEFINE_INLINE(OmbraEngine::Video::LowerResBlitTexture);
QUARN_DEFINE_INLINE(GlobalProbe);
