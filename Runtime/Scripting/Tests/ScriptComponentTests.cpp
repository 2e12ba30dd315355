// Script components: binding, the managed instance, the life cycle through
// the behaviour managers and the delayed start, execution order, disabling
// and destruction, and a script destroying its own object mid-call.

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Scripting/PlayerManagedCalls.h"
#include "Runtime/Scripting/Assets/QuarnScript.h"
#include "Runtime/Scripting/Components/ScriptImageFilterHooks.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"

using namespace scripting_test;
using Calls = std::vector<std::string>;

namespace script_component_tests
{
using ScriptComponents = ScriptComponentTest;

TEST_F(ScriptComponents, ConstructorAwakeOnEnableThenStartAndTheFrameInOrder)
{
    GameObject& gameObject = MakeGameObject("Train");
    QuarnBehaviour& component = AddScript<ScriptingTests::LifeCycleProbe>(gameObject);
    // All three run inside AddScript, because the game object is active and the component enabled.
    EXPECT_EQ(TakeCalls(), (Calls{"ctor", "Awake", "OnEnable"}));
    EXPECT_TRUE(component.DidAwake());
    // Awake and Start are tracked apart: Start waits for the first frame.
    EXPECT_FALSE(component.DidStart());
    EXPECT_EQ(quarn::ScriptingObjectGetClass(component.GetInstance()),
              quarn::ClassOf<ScriptingTests::LifeCycleProbe>());

    RunFrame();
    // Start comes ahead of even the first FixedUpdate, and the second frame shows that it runs
    // once.
    EXPECT_EQ(TakeCalls(), (Calls{"Start", "FixedUpdate", "Update", "LateUpdate"}));
    RunFrame();
    EXPECT_EQ(TakeCalls(), (Calls{"FixedUpdate", "Update", "LateUpdate"}));
}

TEST_F(ScriptComponents, UpdatesFollowTheExecutionOrder)
{
    GameObject& first = MakeGameObject("First");
    // Added first on purpose: going by creation, LateProbe would update first. Its class has
    // execution order 5 against 0 for LifeCycleProbe, so it comes second.
    AddScript<ScriptingTests::LateProbe>(first);
    GameObject& second = MakeGameObject("Second");
    QuarnBehaviour& early = AddScript<ScriptingTests::LifeCycleProbe>(second);
    TakeCalls();
    EXPECT_EQ(GetExecutionOrder(early.GetInstanceID()), 0);
    // Runs the Update pass alone, which is why no FixedUpdate or LateUpdate is logged. A pending
    // Start is still made just before the component's first Update.
    PlayerLoopBehaviourUpdate();
    EXPECT_EQ(TakeCalls(), (Calls{"Start", "Update", "LateProbe.Update"}));
}

TEST_F(ScriptComponents, AClassWithOnlyStartGetsItFromTheDelayedCall)
{
    GameObject& gameObject = MakeGameObject("Starter");
    AddScript<ScriptingTests::StartOnly>(gameObject);
    // Adding the script does not call Start, although the object is active.
    EXPECT_EQ(TakeCalls(), Calls{});
    // The class has no per-frame method whose first call could bring Start along, so the delayed
    // call at the start of the frame has to make it.
    PlayerLoopDelayedCallsStartOfFrame();
    EXPECT_EQ(TakeCalls(), Calls{"StartOnly.Start"});
    RunFrame();
    EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(ScriptComponents, DisablingInsideAwakeSuppressesOnEnable)
{
    // The switch is static and read inside Awake, so it has to be set before the script is added.
    ScriptingTests::LifeCycleSwitches::disableInAwake = true;
    GameObject& gameObject = MakeGameObject("Shy");
    QuarnBehaviour& component = AddScript<ScriptingTests::LifeCycleProbe>(gameObject);
    // OnDisable is logged without an OnEnable before it: the disabling happens in the middle of
    // Awake, and OnEnable is then left out.
    EXPECT_EQ(TakeCalls(), (Calls{"ctor", "Awake", "OnDisable"}));
    EXPECT_FALSE(component.GetEnabled());
    RunFrame();
    // No Start either, since the component is still disabled when the frame runs.
    EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(ScriptComponents, AnExceptionInAwakeDisablesTheComponentAndTheGameGoesOn)
{
    ScriptingTests::LifeCycleSwitches::throwInAwake = true;
    // Set up before the script is added, because the exception is logged from within AddScript.
    ReportCapture capture;
    GameObject& gameObject = MakeGameObject("Broken");
    QuarnBehaviour& component = AddScript<ScriptingTests::LifeCycleProbe>(gameObject);
    // AddScript returned normally, so the exception did not get past the engine's call into the
    // script.
    EXPECT_FALSE(component.GetEnabled());
    const ReportCapture::Report* logged = capture.Find("awake failed");
    ASSERT_NE(logged, nullptr);
    EXPECT_EQ(logged->mode, 0x20100);
    EXPECT_EQ(logged->instanceID, component.GetInstanceID());

    GameObject& other = MakeGameObject("Fine");
    // Switched off so that the second probe wakes normally. The first one stays disabled.
    ScriptingTests::LifeCycleSwitches::throwInAwake = false;
    AddScript<ScriptingTests::LifeCycleProbe>(other);
    TakeCalls();
    RunFrame();
    // One set of calls for two probes: they are those of "Fine", as the disabled component gets
    // none.
    EXPECT_EQ(TakeCalls(), (Calls{"Start", "FixedUpdate", "Update", "LateUpdate"}));
}

TEST_F(ScriptComponents, OnDestroyOnlyAfterAwake)
{
    // The object is made inactive, so the script is constructed but Awake is held back.
    GameObject& inactive = MakeGameObject("Asleep", false);
    QuarnBehaviour& sleeper = AddScript<ScriptingTests::LifeCycleProbe>(inactive);
    EXPECT_EQ(TakeCalls(), Calls{"ctor"});
    ScriptingTests::DestroyScriptComponentNow(sleeper);
    // Neither OnDisable nor OnDestroy: a script that was not awakened hears nothing of its end.
    EXPECT_EQ(TakeCalls(), Calls{});

    // Disabled on an active game object: Awake at attach, so OnDestroy later.
    GameObject& active = MakeGameObject("Awake");
    // The false adds the component disabled. It gets Awake but no OnEnable, and so no OnDisable
    // when it is destroyed.
    QuarnBehaviour& disabled = AddScript<ScriptingTests::LifeCycleProbe>(active, false);
    EXPECT_EQ(TakeCalls(), (Calls{"ctor", "Awake"}));
    ScriptingTests::DestroyScriptComponentNow(disabled);
    EXPECT_EQ(TakeCalls(), Calls{"OnDestroy"});
}

TEST_F(ScriptComponents, DisableAndReenable)
{
    GameObject& gameObject = MakeGameObject("Toggle");
    QuarnBehaviour& component = AddScript<ScriptingTests::LifeCycleProbe>(gameObject);
    TakeCalls();
    // Disabled before its first frame, so Start is still owed at this point.
    component.SetEnabled(false);
    RunFrame();
    EXPECT_EQ(TakeCalls(), Calls{"OnDisable"});
    component.SetEnabled(true);
    // OnEnable comes at once with SetEnabled. The owed Start follows in the next frame, ahead of
    // the other calls.
    EXPECT_EQ(TakeCalls(), Calls{"OnEnable"});
    RunFrame();
    EXPECT_EQ(TakeCalls(), (Calls{"Start", "FixedUpdate", "Update", "LateUpdate"}));
}

// The cameras' side of image filters, as a log of "add"/"remove" with the
// component's name and the flags; the last call is kept to be run.
class FilterLog final : public ScriptImageFilterHooks
{
public:
    // Builds one text per call, such as "add Effect", with " ldr" and " opaque" added when the
    // flags are set. A change in either flag would therefore show up in the compared log.
    void AddImageFilter(Behaviour& component, ScriptRenderImageCall call, bool toLDR, bool opaque) override
    {
        log.push_back(std::string("add ") + component.GetName() + (toLDR ? " ldr" : "") + (opaque ? " opaque" : ""));
        // Kept so that the test can call the filter itself, as a camera would.
        lastCall = call;
    }
    void RemoveImageFilter(Behaviour& component, ScriptRenderImageCall) override
    {
        log.push_back(std::string("remove ") + component.GetName());
    }
    Calls log;
    ScriptRenderImageCall lastCall = nullptr;
};

TEST_F(ScriptComponents, AComponentWithOnRenderImageIsAFilterWhileEnabled)
{
    FilterLog filters;
    // Set returns the hooks that were there before. They are put back at the end, because filters
    // lives on this function's stack.
    ScriptImageFilterHooks* previous = g_ScriptImageFilterHooks.Set(&filters);
    GameObject& gameObject = MakeGameObject("Effect");
    QuarnBehaviour& component = AddScript<ScriptingTests::RenderImageTextures>(gameObject);
    // A script without OnRenderImage on the same object; it must add no entry to the filter log.
    AddScript<ScriptingTests::LifeCycleProbe>(gameObject);
    component.SetEnabled(false);
    component.SetEnabled(true);
    // The first entry comes from AddScript, the other two from disabling and enabling.
    EXPECT_EQ(filters.log, (Calls{"add Effect", "remove Effect", "add Effect"}));

    TakeCalls();
    ASSERT_NE(nullptr, filters.lastCall);
    // Null textures are enough here, as the test checks only that the call arrives at the script's
    // OnRenderImage.
    filters.lastCall(component, nullptr, nullptr);
    EXPECT_EQ(TakeCalls(), Calls{"OnRenderImage"});
    g_ScriptImageFilterHooks.Set(previous);
}

TEST_F(ScriptComponents, OnGUIPrintsTheStrippedLineOnEveryAdd)
{
    ReportCapture capture;
    GameObject& gameObject = MakeGameObject("Gui");
    QuarnBehaviour& component = AddScript<ScriptingTests::GuiScript>(gameObject);
    component.SetEnabled(false);
    // Enabling adds the behaviour a second time, so the line is expected twice: once from
    // AddScript and once from here.
    component.SetEnabled(true);
    int lines = 0;
    // Counts exact matches and passes over other console lines.
    for (const std::string& line : capture.ConsoleLines())
        lines += line == QuarnBehaviour::kOnGUIStrippedLine ? 1 : 0;
    EXPECT_EQ(lines, 2);
}

TEST_F(ScriptComponents, AScriptThatDestroysItsObjectDuringItsCallFinishesSafely)
{
    GameObject& gameObject = MakeGameObject("Doomed");
    AddScript<ScriptingTests::LifeCycleProbe>(gameObject);
    // A full frame first, so that Start is done and the log below begins with Update.
    RunFrame();
    TakeCalls();
    ScriptingTests::LifeCycleSwitches::destroyInUpdate = true;
    PlayerLoopBehaviourUpdate();
    // OnDisable and OnDestroy run nested inside Update, before it returns. The last entry is
    // written by the same Update call after its engine object is gone.
    EXPECT_EQ(TakeCalls(), (Calls{"Update", "OnDisable", "OnDestroy", "unlinked"}));
    ScriptingTests::LifeCycleSwitches::destroyInUpdate = false;
    RunFrame();
    // No manager may still hold the destroyed component, or this frame would call into it.
    EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(ScriptComponents, ScriptableObjectsAwakeAndEnableWithoutAGameObject)
{
    // The managed Type object is used twice: to create the first instance here and to search for
    // both at the end.
    quarn::Object* type =
        quarn::ScriptingTypeGetObject(quarn::ScriptingClassGetType(quarn::ClassOf<ScriptingTests::ScriptableProbe>()));
    ScriptingManagedObject instance = CreateScriptableObjectFromType(type, true);
    ASSERT_NE(instance, nullptr);
    // Both calls are made during creation; no frame is needed.
    EXPECT_EQ(TakeCalls(), (Calls{"ScriptableProbe.Awake", "ScriptableProbe.OnEnable"}));
    auto* native = static_cast<QuarnBehaviour*>(NativeObjectFromScriptingObject(instance));
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->IsScriptableObjectComponent());

    // Made with `new`: warned, then made to work.
    ReportCapture capture;
    // Plain construction makes the managed half alone. The next call creates the engine object and
    // stores its address in the instance.
    auto made = quarn::New<ScriptingTests::ScriptableProbe>();
    InitializeScriptableObjectFromManaged(made.Get());
    EXPECT_NE(made->m_NativeObjectAddress, nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "ScriptingTests.ScriptableProbe must be instantiated using the "
                                            "ScriptableObject.CreateInstance method instead of new ScriptableProbe.");
    EXPECT_EQ(capture.Reports()[0].mode, kModeWarning);

    // Found by FindObjectsOfType although they have no game object.
    ScriptingArrayPtr found = FindAllObjectsOfType(type, kFindSceneObjects);
    // One from CreateScriptableObjectFromType and one made with new: the second kind is found like
    // the first.
    EXPECT_EQ(ScriptingArrayCount(found), 2u);
}

// A scriptable object read from a stored file names its script before it
// has a type: its awake binds it and runs Awake and OnEnable.
TEST_F(ScriptComponents, AStoredScriptableObjectBindsItsScriptOnItsAwake)
{
    auto* script = static_cast<QuarnScript*>(
        Object::Produce(TypeOf<QuarnScript>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    // The script record names its class by assembly, namespace and class name, in that order.
    script->SetScriptClass(core::string("ScriptingTests.dll"), core::string("ScriptingTests"),
                           core::string("ScriptableProbe"));
    // The script is awakened before the object that refers to it, so that its class can be found
    // when the object binds.
    script->AwakeFromLoad(kAwakeFromStoredFile);
    auto* stored = static_cast<QuarnBehaviour*>(
        Object::Produce(TypeOf<QuarnBehaviour>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    // Stored as an instance ID, as in a file; it is resolved to the script when the object awakes.
    stored->SetScriptForLoading(script->GetInstanceID());
    TakeCalls();
    ReportCapture capture;
    stored->AwakeFromLoad(kAwakeFromStoredFile);
    EXPECT_TRUE(stored->IsScriptableObjectComponent());
    EXPECT_NE(stored->GetInstance(), nullptr);
    EXPECT_EQ(stored->GetScript(), script);
    EXPECT_EQ(TakeCalls(), (Calls{"ScriptableProbe.Awake", "ScriptableProbe.OnEnable"}));
    // Unlike an instance made with new, a loaded one must not cause a warning.
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{});
}

// A script component added by class gets the script record of its class,
// made at run time when no asset names the class and shared by later ones.
TEST_F(ScriptComponents, AddingByClassGivesTheComponentTheScriptRecordOfItsClass)
{
    GameObject& gameObject = MakeGameObject("Holder");
    // Checked first, so that the single record counted further down must come from the two adds.
    ASSERT_TRUE(m_Manager->GetScripts().empty());
    core::string error;
    auto* first = static_cast<QuarnBehaviour*>(
        AddComponent(gameObject, TypeOf<QuarnBehaviour>(), quarn::ClassOf<ScriptingTests::LateProbe>(), &error));
    auto* second = static_cast<QuarnBehaviour*>(
        AddComponent(gameObject, TypeOf<QuarnBehaviour>(), quarn::ClassOf<ScriptingTests::LateProbe>(), &error));
    ASSERT_NE(first, nullptr) << error.c_str();
    ASSERT_NE(second, nullptr) << error.c_str();
    QuarnScript* script = first->GetScript();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetScriptFullClassName(), "ScriptingTests.LateProbe");
    // The second add finds the record made by the first, so both components point to the same
    // object and the manager lists one script.
    EXPECT_EQ(second->GetScript(), script);
    ASSERT_EQ(m_Manager->GetScripts().size(), 1u);
    EXPECT_EQ(m_Manager->GetScripts()[0].GetInstanceID(), script->GetInstanceID());
    // The class attribute's execution order still holds.
    EXPECT_EQ(first->GetExecutionOrder(), 5);
}

// The player's shutdown disables the scripts no behaviour manager holds
// (scriptable objects) in execution order before it destroys them; scripts
// in the managers are left to their own disable.
TEST_F(ScriptComponents, ShutdownDisablesScriptsOutsideTheManagersInExecutionOrder)
{
    GameObject& gameObject = MakeGameObject("Managed");
    // This script sits in a behaviour manager, so its OnDisable must be missing from the log
    // below.
    AddScript<ScriptingTests::LifeCycleProbe>(gameObject);
    // The early one made between two others: first only when sorted.
    for (ScriptingClassPtr klass :
         {quarn::ClassOf<ScriptingTests::ScriptableProbe>(), quarn::ClassOf<ScriptingTests::EarlyScriptableProbe>(),
          quarn::ClassOf<ScriptingTests::ScriptableProbe>()})
        ASSERT_NE(
            CreateScriptableObjectFromType(quarn::ScriptingTypeGetObject(quarn::ScriptingClassGetType(klass)), true),
            nullptr);
    // Removes the entries of creation, leaving the disable calls alone to be compared.
    TakeCalls();
    ASSERT_NE(g_PlayerManagedCalls.Get(), nullptr);
    // Called through the hook the player uses, so the test also depends on it being set, as
    // checked just above.
    g_PlayerManagedCalls.Get()->DisableScriptsBeforeUnload();
    EXPECT_EQ(TakeCalls(),
              (Calls{"EarlyScriptableProbe.OnDisable", "ScriptableProbe.OnDisable", "ScriptableProbe.OnDisable"}));
}

TEST_F(ScriptComponents, DestroyWithoutDelayDisablesBehavioursOneLevelDown)
{
    GameObject& parent = MakeGameObject("Parent");
    QuarnBehaviour& onParent = AddScript<ScriptingTests::LifeCycleProbe>(parent);
    GameObject& child = MakeGameObject("Child");
    // Builds a chain of three levels with one script on each, to show how deep the disabling
    // reaches.
    child.GetTransform().SetParent(&parent.GetTransform(), true);
    QuarnBehaviour& onChild = AddScript<ScriptingTests::LifeCycleProbe>(child);
    GameObject& grandchild = MakeGameObject("Grandchild");
    grandchild.GetTransform().SetParent(&child.GetTransform(), true);
    QuarnBehaviour& onGrandchild = AddScript<ScriptingTests::LifeCycleProbe>(grandchild);

    // With a delay of 0, the scripts on the object and on its direct children are disabled within
    // the call. The grandchild's script is still enabled afterwards.
    DestroyObjectFromScripting(parent.GetInstanceID(), 0.0f);
    // The components are still read here, so the call must not have freed them yet.
    EXPECT_FALSE(onParent.GetEnabled());
    EXPECT_FALSE(onChild.GetEnabled());
    EXPECT_TRUE(onGrandchild.GetEnabled());
}
}  // namespace script_component_tests
