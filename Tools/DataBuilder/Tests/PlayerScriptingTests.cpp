// Scripts in the real player reach the engine: the player boots from the data
// builder's output the way the shell boots it (every start-up row, the global
// managers, the first scene) and its scene's scripts call the managed API's
// internal calls of every family, start coroutines, invoke, send messages and
// log; the player loop drives their per-frame calls in its order. Unit tests
// of the bridge set these services up by hand; here only the player's own
// start-up does.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Scripting/PlayerManagedCalls.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scripting/Coroutines/ScriptCoroutines.h"
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"
#include "ScriptingApi/Core/Attributes.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Core/YieldInstructions.h"
#include "ScriptingApi/Loading/Resources.h"
#include "ScriptingApi/Loading/SceneManagement.h"
#include "ScriptingApi/Player/Input.h"
#include "ScriptingApi/Player/PlayerPrefs.h"
#include "ScriptingApi/Player/Screen.h"
#include "ScriptingApi/Player/Time.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/Tests/PlayerTestData.h"

QUARN_IMAGE("PlayerScriptingTests.dll", "PlayerScriptingTests");

namespace PlayerScriptingTests
{
// What the scripts saw, each entry prefixed with the test's frame number.
inline std::vector<std::string> g_Events;
inline int g_Frame = 0;
// The outcome of each probe of the engine's services: "name: result".
inline std::vector<std::string> g_Probes;
// Set by the test: in that frame's Update the inspector raises an exception,
// loads the first scene again, or asks the player to quit.
inline int g_RaiseInFrame = 0;
inline int g_LoadSceneInFrame = 0;
inline int g_QuitInFrame = 0;
// In that frame's Update the inspector drops kLitterCount managed objects
// whose finalisers count themselves in g_Finalised, and a few whose
// finalisers raise.
inline int g_LitterInFrame = 0;
inline constexpr int kLitterCount = 20;
inline int g_Finalised = 0;
// In that frame's Update the inspector adds a sentinel (twice) to a new game
// object, and starts a coroutine that waits for an unloading operation.
inline int g_SpawnSentinelInFrame = 0;
inline int g_AwaitUnloadInFrame = 0;
// From that frame on, the inspector's Update starts a short coroutine and
// drops its handle, and drops 1 MiB of managed arrays (collections start by
// themselves).
inline int g_ChurnFrom = 0;
// Time.deltaTime as the inspector's FixedUpdate and Update saw it in frame 2,
// in milliseconds.
inline std::vector<int> g_DeltaTimes;
// The serialized fields each inspector saw in Start.
inline std::vector<std::string> g_FieldsInStart;
// The scene's first inspector; others (a copy, a reloaded scene's) record
// their life cycle as "other".
inline std::int32_t g_InspectorID = 0;

inline void Record(const std::string& event)
{
    g_Events.push_back(std::to_string(g_Frame) + " " + event);
}

// The name and message of a managed exception, or the probe's own result.
class Inspector;
using Probe = std::string (*)(Inspector& self);
inline std::string Outcome(Probe probe, Inspector& self)
{
    try
    {
        return probe(self);
    }
    catch (const quarn::ManagedException& e)
    {
        quarn::Ref<quarn::Exception> exception = e.GetException();
        quarn::Ref<quarn::String> message = exception->get_Message();
        return std::string(quarn::ScriptingClassGetName(quarn::ScriptingObjectGetClass(exception.Get()))) + ": " +
               (message ? message->ToUtf8() : std::string("(null)"));
    }
}

// Managed garbage with a finaliser.
class Litter final : public quarn::Object
{
public:
    ~Litter() { ++g_Finalised; }

    QUARN_CLASS("PlayerScriptingTests", Litter, quarn::Object) {}
};

// Managed garbage whose finaliser raises: the exception nothing catches goes
// to the engine library's unhandled-exception handler.
class Cinder final : public quarn::Object
{
public:
    ~Cinder() noexcept(false) { quarn::Throw<quarn::InvalidOperationException>("a cinder burns"); }

    QUARN_CLASS("PlayerScriptingTests", Cinder, quarn::Object) {}
};

// The rect transforms the engine asked to reapply their driven properties.
inline int g_Reapplied = 0;

// The transform messages the scripts received.
inline std::string g_TransformCalls;

// Added by the inspector at run time; its script asset gives it the
// execution order -5.
class Helper final : public OmbraEngine::QuarnBehaviour
{
public:
    void Awake() { Record("Helper Awake"); }
    void Update() { Record("Helper Update"); }
    void OnTransformParentChanged() { g_TransformCalls += "parent changed "; }
    void OnDestroy() { Record("Helper OnDestroy"); }

    QUARN_CLASS("PlayerScriptingTests", Helper, OmbraEngine::QuarnBehaviour)
    {
        QUARN_METHOD(Awake);
        QUARN_METHOD(Update);
        QUARN_METHOD(OnTransformParentChanged);
        QUARN_METHOD(OnDestroy);
    }
};

// A scriptable object a script makes and destroys; it notes its life cycle.
inline std::string g_NotebookCalls;
class Notebook final : public OmbraEngine::ScriptableObject
{
public:
    void Awake() { g_NotebookCalls += "Awake "; }
    void OnEnable() { g_NotebookCalls += "OnEnable "; }
    void OnDisable() { g_NotebookCalls += "OnDisable "; }
    void OnDestroy() { g_NotebookCalls += "OnDestroy"; }

    QUARN_CLASS("PlayerScriptingTests", Notebook, OmbraEngine::ScriptableObject)
    {
        QUARN_METHOD(Awake);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(OnDisable);
        QUARN_METHOD(OnDestroy);
    }
};

// A script class no script asset names.
class Drifter final : public OmbraEngine::QuarnBehaviour
{
public:
    std::int32_t knots = 0;

    QUARN_CLASS("PlayerScriptingTests", Drifter, OmbraEngine::QuarnBehaviour) { QUARN_FIELD(knots); }
};

// Needs a helper, allows one of itself on a game object, and runs before the
// other scripts (their order is 0).
class Sentinel final : public OmbraEngine::QuarnBehaviour
{
public:
    void Update() { Record("Sentinel Update"); }

    QUARN_CLASS("PlayerScriptingTests", Sentinel, OmbraEngine::QuarnBehaviour)
    {
        QUARN_CLASS_ATTRIBUTE(OmbraEngine::DisallowMultipleInclusionAttribute);
        QUARN_CLASS_ATTRIBUTE(OmbraEngine::RequiredComponentsAttribute, quarn::ClassOf<Helper>(), nullptr, nullptr);
        QUARN_CLASS_ATTRIBUTE(OmbraEngine::DefaultExecutionOrder, -10);
        QUARN_METHOD(Update);
    }
};

// The scene's script: probes the engine's services in Start and records its
// per-frame calls, a coroutine's resumptions and its invoked methods.
class Inspector final : public OmbraEngine::QuarnBehaviour
{
public:
    std::int32_t stops = 0;
    quarn::Ref<quarn::String> line;

    void Start()
    {
        g_FieldsInStart.push_back(std::to_string(stops) + " " + (line ? line->ToUtf8() : std::string("-")));
        if (g_InspectorID != 0)
        {
            Record("other Start");
            return;
        }
        g_InspectorID = GetInstanceID();
        Record("Start");
        RunProbes();
        StartCoroutine(Sequence());
        Invoke(quarn::Str("Ping"), 0.0f);
    }
    std::string Who() { return GetInstanceID() == g_InspectorID ? "" : "other "; }
    void FixedUpdate()
    {
        Record(Who() + "FixedUpdate");
        NoteDeltaTime();
    }
    static void NoteDeltaTime()
    {
        if (g_Frame == 2)
            g_DeltaTimes.push_back(int(std::lround(OmbraEngine::Time::get_deltaTime() * 1000.0f)));
    }
    void Update();
    void LateUpdate() { Record(Who() + "LateUpdate"); }
    void OnGUI() { Record("OnGUI"); }
    void Ping() { Record("Ping"); }
    void OnDisable() { Record(Who() + "OnDisable"); }
    void OnDestroy() { Record(Who() + "OnDestroy"); }
    void OnApplicationQuit() { Record(Who() + "OnApplicationQuit"); }
    void OnApplicationFocus(bool focused) { Record(Who() + (focused ? "focused" : "unfocused")); }
    void OnTransformChildrenChanged() { g_TransformCalls += "children changed "; }
    void Message(quarn::Ref<quarn::String> text) { Record("Message " + (text ? text->ToUtf8() : std::string("-"))); }

    quarn::Ref<quarn::Enumerator> Sequence()
    {
        Record("Sequence");
        co_yield nullptr;
        Record("after null");
        co_yield quarn::New<OmbraEngine::WaitForFixedUpdate>();
        Record("after fixed step");
        co_yield quarn::New<OmbraEngine::WaitForEndOfFrame>();
        Record("after end of frame");
    }

    quarn::Ref<quarn::Enumerator> AwaitUnload()
    {
        Record("unloading");
        co_yield OmbraEngine::Resources::UnloadUnusedAssets();
        Record("after unload");
        using OmbraEngine::SceneManagement::SceneManager;
        co_yield quarn::Cast<OmbraEngine::AsyncOperation>(
            SceneManager::LoadSceneAsyncNameIndexInternal(nullptr, 0, true, false));
        Record("after scene load");
    }

    quarn::Ref<quarn::Enumerator> Short() { co_yield nullptr; }
    void RunProbes();

    QUARN_CLASS("PlayerScriptingTests", Inspector, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(stops);
        QUARN_FIELD(line);
        QUARN_METHOD(Start);
        QUARN_METHOD(FixedUpdate);
        QUARN_METHOD(Update);
        QUARN_METHOD(LateUpdate);
        QUARN_METHOD(OnGUI);
        QUARN_METHOD(Ping);
        QUARN_METHOD(OnDisable);
        QUARN_METHOD(OnDestroy);
        QUARN_METHOD(OnApplicationQuit);
        QUARN_METHOD(OnApplicationFocus);
        QUARN_METHOD(OnTransformChildrenChanged);
        QUARN_METHOD(Message);
        QUARN_METHOD(Sequence);
        QUARN_METHOD(AwaitUnload);
    }
};

inline void Inspector::Update()
{
    Record(Who() + "Update");
    NoteDeltaTime();
    if (g_Frame == g_LitterInFrame)
    {
        for (int i = 0; i < kLitterCount; ++i)
            quarn::New<Litter>();
        for (int i = 0; i < kLitterCount / 4; ++i)
            quarn::New<Cinder>();
    }
    if (g_ChurnFrom != 0 && g_Frame >= g_ChurnFrom)
    {
        StartCoroutine(Short());
        for (int i = 0; i < 64; ++i)
            quarn::Array<std::int32_t>::New(4096);  // 16 KiB each
    }
    if (g_Frame == g_SpawnSentinelInFrame)
    {
        auto guarded = quarn::New<OmbraEngine::GameObject>(quarn::Str("Guarded"));
        const bool first = bool(guarded->AddComponent<Sentinel>());
        const bool second = bool(guarded->AddComponent<Sentinel>());
        Record("Sentinel added " + std::to_string(first) + std::to_string(second) +
               std::to_string(bool(guarded->GetComponent<Helper>())));
    }
    if (g_Frame == g_AwaitUnloadInFrame)
        StartCoroutine(AwaitUnload());
    if (g_Frame == g_RaiseInFrame)
        quarn::Throw<quarn::InvalidOperationException>("the inspector fails");
    if (g_Frame == g_LoadSceneInFrame)
        OmbraEngine::SceneManagement::SceneManager::LoadScene(0, OmbraEngine::SceneManagement::LoadSceneMode::Single);
    if (g_Frame == g_QuitInFrame)
        OmbraEngine::Application::Quit();
}

// The engine's events that reach managed handlers, recorded.
inline void SubscribeToEngineEvents()
{
    using namespace OmbraEngine;
    Application::add_logCallback(
        quarn::MakeDelegate<void(quarn::Ref<quarn::String>, quarn::Ref<quarn::String>, std::int32_t)>(
            [](quarn::Ref<quarn::String> text, quarn::Ref<quarn::String> trace, std::int32_t type) {
                if (text && text->ToUtf8().starts_with("the inspector"))
                    Record("log " + std::to_string(type) + " " + text->ToUtf8() +
                           (trace && trace->Length() > 0 ? " with trace" : ""));
            }));
    Application::lowMemory =
        quarn::Combine(Application::lowMemory, quarn::MakeDelegate<void()>([] { Record("lowMemory"); }));
    SceneManagement::SceneManager::add_sceneLoaded(SceneManagement::SceneManager::SceneLoadedAction::FromCallable(
        [](SceneManagement::Scene scene, SceneManagement::LoadSceneMode mode) {
            Record("sceneLoaded " + std::to_string(scene.get_handle() != 0) + " " + std::to_string(int(mode)));
        }));
}

// A driver of rect transform properties (native code may set it).
inline void DriveRectTransforms()
{
    using namespace OmbraEngine;
    static quarn::Ref<RectTransform::DrivenPropertiesHandler> handler;
    handler = RectTransform::DrivenPropertiesHandler::FromCallable([](quarn::Ref<RectTransform>) { ++g_Reapplied; });
    RectTransform::drivenPropertiesHandler = handler.Get();
}

inline void UnsubscribeFromEngineEvents()
{
    using namespace OmbraEngine;
    Application::s_LogCallbackHandler = nullptr;
    RectTransform::drivenPropertiesHandler = nullptr;
    Application::lowMemory = nullptr;
    SceneManagement::SceneManager::sceneLoaded = nullptr;
}

inline void Inspector::RunProbes()
{
    using namespace OmbraEngine;
    using OmbraEngine::GameObject;
    using OmbraEngine::Object;
    const std::pair<const char*, Probe> probes[] = {
        {"Time",
         [](Inspector&) {
             // 10 frames a second from now on: every frame has fixed steps.
             Time::set_captureFramerate(10);
             return std::to_string(Time::get_frameCount() >= 0) + std::to_string(Time::get_time() >= 0.0f) +
                    std::to_string(Time::get_realtimeSinceStartup() > 0.0f);
         }},
        {"Screen",
         [](Inspector&) {
             Screen::get_width();
             Screen::get_height();
             Screen::get_orientation();
             return std::string("ok");
         }},
        {"Input",
         [](Inspector&) {
             Input::GetKey(32);
             Input::get_mousePosition();
             return std::to_string(Input::get_touchCount());
         }},
        {"Application",
         [](Inspector&) {
             return std::to_string(Application::get_isPlaying()) + " " + std::to_string(Application::get_platform());
         }},
        {"Paths",
         [](Inspector&) {
             // The application's data folder (beside the program) and its raw folder.
             const std::string data = Application::get_dataPath()->ToUtf8();
             const std::string raw = Application::get_streamingAssetsPath()->ToUtf8();
             return std::to_string(data.ends_with("/Data")) + std::to_string(raw == data + "/Raw");
         }},
        {"Debug",
         [](Inspector&) {
             Debug::Log(quarn::Str("the inspector logs"));
             return std::string("ok");
         }},
        {"PlayerPrefs",
         [](Inspector&) {
             PlayerPrefs::SetInt(quarn::Str("PlayerScriptingTests.stops"), 7);
             return std::to_string(PlayerPrefs::GetInt(quarn::Str("PlayerScriptingTests.stops")));
         }},
        {"Component",
         [](Inspector& self) {
             quarn::Ref<GameObject> owner = self.get_gameObject();
             return owner->get_name()->ToUtf8() + " " + std::to_string(self.get_transform() == owner->get_transform());
         }},
        {"GameObject",
         [](Inspector&) {
             auto spawned = quarn::New<GameObject>(quarn::Str("Spawned"));
             spawned->get_transform()->set_position(Vector3(1.0f, 2.0f, 3.0f));
             quarn::Ref<Helper> helper = spawned->AddComponent<Helper>();
             const Vector3 at = spawned->get_transform()->get_position();
             return std::to_string(int(at.x)) + std::to_string(int(at.y)) + std::to_string(int(at.z)) + " " +
                    std::to_string(spawned->GetComponent<Helper>() == helper);
         }},
        {"Transform messages",
         [](Inspector& self) {
             // A child gets a helper and a parent, then goes again.
             g_TransformCalls.clear();
             auto child = quarn::New<GameObject>(quarn::Str("Child"));
             child->AddComponent<Helper>();
             child->get_transform()->set_parent(self.get_transform());
             g_TransformCalls += std::to_string(self.get_transform()->get_childCount()) + " | ";
             Object::DestroyImmediate(child);
             return g_TransformCalls + std::to_string(self.get_transform()->get_childCount());
         }},
        {"Instantiate",
         [](Inspector& self) {
             quarn::Ref<GameObject> copy = Object::Instantiate<GameObject>(self.get_gameObject());
             quarn::Ref<Inspector> script = copy->GetComponent<Inspector>();
             const std::string seen =
                 copy->get_name()->ToUtf8() + " " + std::to_string(script->stops) + " " + script->line->ToUtf8();
             // The copy's script must not probe again: it is destroyed at once.
             Object::DestroyImmediate(copy);
             return seen;
         }},
        {"FindObjectsOfType", [](Inspector&) { return std::to_string(Object::FindObjectsOfType<Helper>()->Length()); }},
        {"Destroy",
         [](Inspector&) {
             Object::Destroy(Object::FindObjectOfType<Helper>()->get_gameObject());
             return std::string("ok");
         }},
        {"ScriptableObject",
         [](Inspector&) {
             g_NotebookCalls.clear();
             quarn::Ref<Notebook> notebook = ScriptableObject::CreateInstance<Notebook>();
             const bool made = notebook->GetInstanceID() != 0;
             Object::DestroyImmediate(notebook);
             return std::to_string(made) + " " + g_NotebookCalls;
         }},
        {"Copies of classes without a script asset",
         [](Inspector&) {
             auto host = quarn::New<GameObject>(quarn::Str("Host"));
             quarn::Ref<Drifter> drifter = host->AddComponent<Drifter>();
             if (!drifter)
                 return std::string("not added");
             drifter->knots = 9;
             quarn::Ref<GameObject> copy = Object::Instantiate<GameObject>(host);
             quarn::Ref<Drifter> copied = copy->GetComponent<Drifter>();
             std::string seen = copied ? std::to_string(copied->knots) : std::string("no script");
             Object::DestroyImmediate(copy);
             Object::DestroyImmediate(host);
             quarn::Ref<Notebook> notebook = ScriptableObject::CreateInstance<Notebook>();
             quarn::Ref<Notebook> notebookCopy = Object::Instantiate<Notebook>(notebook);
             seen += std::string(" ") + (notebookCopy ? "notebook copied" : "no notebook copy");
             Object::DestroyImmediate(notebook);
             if (notebookCopy)
                 Object::DestroyImmediate(notebookCopy);
             return seen;
         }},
        {"RectTransform",
         [](Inspector&) {
             auto panel = quarn::New<GameObject>(quarn::Str("Panel"));
             const int before = g_Reapplied;
             quarn::Ref<RectTransform> rect = panel->AddComponent<RectTransform>();
             const std::string seen = std::to_string(bool(rect)) + " " + std::to_string(g_Reapplied > before);
             Object::DestroyImmediate(panel);
             return seen;
         }},
        {"SendMessage",
         [](Inspector& self) {
             self.SendMessage(quarn::Str("Message"), quarn::Str("sent"));
             return std::string("ok");
         }},
    };
    for (const auto& [name, probe] : probes)
        g_Probes.push_back(std::string(name) + ": " + Outcome(probe, *this));
}
}  // namespace PlayerScriptingTests

namespace player_scripting_tests
{
using namespace player_test_data;

// The project's global managers with the test assembly and its scripts.
std::string GlobalManagersContent()
{
    const char* const ns = "PlayerScriptingTests";
    return GlobalManagersWithScripts(ns, R"({"ref": "Inspector Script"}, {"ref": "Helper Script"})",
                                     ScriptAsset("Inspector Script", 100, "Inspector", ns) +
                                         ScriptAsset("Helper Script", 101, "Helper", ns, -5) +
                                         ScriptAsset("Sentinel Script", 102, "Sentinel", ns));
}

const char* kScene = R"({"objects": [
  {"name": "Inspector", "class": "GameObject", "fields": {
     "m_Component": [{"component": {"ref": "Inspector Transform"}}, {"component": {"ref": "Inspector Behaviour"}}],
     "m_Layer": 0, "m_Name": "Inspector", "m_Tag": 0, "m_IsActive": true}},
  {"name": "Inspector Transform", "class": "Transform", "fields": {
     "m_GameObject": {"ref": "Inspector"},
     "m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1},
     "m_LocalPosition": {"x": 0, "y": 0, "z": 0},
     "m_LocalScale": {"x": 1, "y": 1, "z": 1},
     "m_Children": [], "m_Father": null}},
  {"name": "Inspector Behaviour", "class": "QuarnBehaviour", "fields": {
     "m_GameObject": {"ref": "Inspector"}, "m_Enabled": 1,
     "m_Script": {"ref": "Inspector Script", "file": "globalgamemanagers"}, "m_Name": "",
     "stops": 12, "line": "circle"}}
]})";

// The player's data built in process (the scripts' classes are this
// program's), and the player booted on it with the recording device the way
// the shell boots it.
class PlayerScriptingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = fs::temp_directory_path() / ("ombra-playerscripting-" + std::to_string(::getpid()));
        ASSERT_TRUE(BuildTestPlayerData(m_Folder, GlobalManagersContent(), kScene));
        ResetScriptState();
        Boot();
        // The scripts' log lines carry their stack traces here (the project's
        // settings, which the boot applied, print log lines without one).
        m_LogTraces = GetStackTraceLogType(kLogTypeLog);
        SetStackTraceLogType(kLogTypeLog, kStackTraceScriptOnly);
    }

    void TearDown() override
    {
        SetStackTraceLogType(kLogTypeLog, m_LogTraces);
        ShutDown();
        PlayerScriptingTests::UnsubscribeFromEngineEvents();
        fs::remove_all(m_Folder);
    }

    static void ResetScriptState()
    {
        PlayerScriptingTests::g_Events.clear();
        PlayerScriptingTests::g_Probes.clear();
        PlayerScriptingTests::g_FieldsInStart.clear();
        PlayerScriptingTests::g_DeltaTimes.clear();
        PlayerScriptingTests::g_Frame = 0;
        PlayerScriptingTests::g_InspectorID = 0;
        PlayerScriptingTests::g_RaiseInFrame = PlayerScriptingTests::g_LoadSceneInFrame =
            PlayerScriptingTests::g_QuitInFrame = PlayerScriptingTests::g_LitterInFrame =
                PlayerScriptingTests::g_SpawnSentinelInFrame = PlayerScriptingTests::g_AwaitUnloadInFrame =
                    PlayerScriptingTests::g_ChurnFrom = 0;
        PlayerScriptingTests::g_Finalised = 0;
    }

    StackTraceLogType m_LogTraces = kStackTraceNone;

    void Boot() { m_Player.Boot(m_Folder); }
    void ShutDown() { m_Player.ShutDown(); }

    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ++PlayerScriptingTests::g_Frame;
            PlayerLoop();
        }
    }

    // The events of one frame, without the frame number.
    static std::vector<std::string> EventsOfFrame(int frame)
    {
        const std::string prefix = std::to_string(frame) + " ";
        std::vector<std::string> events;
        for (const std::string& event : PlayerScriptingTests::g_Events)
            if (event.starts_with(prefix))
                events.push_back(event.substr(prefix.size()));
        return events;
    }

    static bool Contains(const std::vector<std::string>& events, const std::string& event)
    {
        return std::find(events.begin(), events.end(), event) != events.end();
    }

    fs::path m_Folder;
    InProcessPlayer m_Player;
};

using Events = std::vector<std::string>;

// Every probe calls its family's internal calls through the managed wrappers;
// a call that is not registered, or registered with another signature, or a
// service the player never installed, shows as an exception or a wrong value.
TEST_F(PlayerScriptingTest, ScriptsReachEveryFamilyOfEngineCalls)
{
    PlayerScriptingTests::DriveRectTransforms();
    ReportCapture capture;
    RunFrames(1);
    EXPECT_EQ(PlayerScriptingTests::g_Probes,
              (Events{
                  "Time: 111",
                  "Screen: ok",
                  "Input: 0",
                  "Application: 1 8",
                  "Paths: 11",
                  "Debug: ok",
                  "PlayerPrefs: 7",
                  "Component: Inspector 1",
                  "GameObject: 123 1",
                  "Transform messages: parent changed children changed 1 | children changed 0",
                  "Instantiate: Inspector(Clone) 12 circle",
                  "FindObjectsOfType: 1",
                  "Destroy: ok",
                  "ScriptableObject: 1 Awake OnEnable OnDisable OnDestroy",
                  "Copies of classes without a script asset: 9 notebook copied",
                  "RectTransform: 1 1",
                  "SendMessage: ok",
              }));
    const ReportCapture::Report* log = capture.Find("the inspector logs");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->type, kLogTypeLog);
    EXPECT_NE(log->stackTrace.find("PlayerScriptingTests.Inspector:Start()"), std::string::npos) << log->stackTrace;
}

// The frame calls the scripts' per-frame methods and resumes coroutines and
// invoked methods in the loop's order: the delayed start before the fixed
// steps, FixedUpdate per fixed step (10 frames a second: several a frame),
// the delayed-call passes after a fixed step, after Update and after
// LateUpdate, and the end of the frame. Collections between frames free
// nothing that a waiting coroutine or a pending invoke still needs. OnGUI is
// found but never called (the player prints its line instead).
TEST_F(PlayerScriptingTest, TheLoopCallsScriptsInItsOrder)
{
    for (int frame = 0; frame < 4; ++frame)
    {
        RunFrames(1);
        quarn::Collect();
    }
    // The probes' child and copy are destroyed at once; the spawned game
    // object's helper when its destroy call is due.
    EXPECT_EQ(EventsOfFrame(1),
              (Events{"Start", "Helper Awake", "Helper Awake", "Helper OnDestroy", "other OnDisable", "other OnDestroy",
                      "Message sent", "Sequence", "FixedUpdate", "Helper OnDestroy", "Ping", "Update", "LateUpdate"}));
    const Events fixedSteps(5, "FixedUpdate");
    Events second = fixedSteps;
    second.insert(second.end(), {"Update", "after null", "LateUpdate"});
    EXPECT_EQ(EventsOfFrame(2), second);
    EXPECT_EQ(EventsOfFrame(3), (Events{"FixedUpdate", "after fixed step", "FixedUpdate", "FixedUpdate", "FixedUpdate",
                                        "FixedUpdate", "Update", "LateUpdate", "after end of frame"}));
    Events fourth = fixedSteps;
    fourth.insert(fourth.end(), {"Update", "LateUpdate"});
    EXPECT_EQ(EventsOfFrame(4), fourth);
    for (const std::string& event : PlayerScriptingTests::g_Events)
        EXPECT_EQ(event.find("OnGUI"), std::string::npos) << event;
    // Inside a fixed step scripts see the fixed step's time.
    EXPECT_EQ(PlayerScriptingTests::g_DeltaTimes, (std::vector<int>{20, 20, 20, 20, 20, 100}));
}

// Engine events reach the handlers scripts gave the managed API: log
// messages (with their stack trace), low memory, a scene loaded by a script;
// an exception raised by a script is logged with the script's instance id and
// the next frame calls it again; a script's quit request reaches the shell,
// and the shutdown sends OnApplicationQuit, then disables and destroys it.
TEST_F(PlayerScriptingTest, EngineEventsReachScriptsHandlers)
{
    PlayerScriptingTests::SubscribeToEngineEvents();
    ReportCapture capture;
    RunFrames(1);
    const Events first = EventsOfFrame(1);
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[1], "log 3 the inspector logs with trace");

    PlayerScriptingTests::g_RaiseInFrame = 2;
    RunFrames(1);
    const ReportCapture::Report* failure = capture.Find("the inspector fails");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->message, "InvalidOperationException: the inspector fails");
    EXPECT_EQ(failure->type, kLogTypeException);
    EXPECT_EQ(failure->instanceID, PlayerScriptingTests::g_InspectorID);
    EXPECT_NE(failure->stackTrace.find("PlayerScriptingTests.Inspector:Update()"), std::string::npos)
        << failure->stackTrace;
    static int trims = 0;
    GetMemoryManager().SetSystemHeapTrimFunction([] { ++trims; });
    PlayerHandleLowMemory();
    GetMemoryManager().SetSystemHeapTrimFunction(nullptr);
    EXPECT_EQ(EventsOfFrame(2).back(), "lowMemory");
    EXPECT_EQ(trims, 1);  // the warning hands the system heap's free pages back at once

    // The script loads the first scene again: the old inspector goes, the
    // handler hears of the load, the new inspector starts.
    PlayerScriptingTests::g_LoadSceneInFrame = 3;
    RunFrames(2);
    EXPECT_TRUE(Contains(EventsOfFrame(3), "Update"));  // called again after it raised
    const Events fourth = EventsOfFrame(4);
    ASSERT_GE(fourth.size(), 4u);
    EXPECT_EQ(Events(fourth.begin(), fourth.begin() + 4),
              (Events{"OnDisable", "OnDestroy", "sceneLoaded 1 0", "other Start"}));

    PlayerScriptingTests::g_QuitInFrame = 5;
    RunFrames(1);
    ASSERT_NE(GetInputManagerPtr(), nullptr);
    EXPECT_TRUE(GetInputManagerPtr()->GetShouldQuit());
    PlayerScriptingTests::g_Frame = 6;
    ShutDown();
    EXPECT_EQ(EventsOfFrame(6), (Events{"other OnApplicationQuit", "other OnDisable", "other OnDestroy"}));
}

// A player started again in the same process (after RuntimeCleanup) still
// delivers the engine's messages to scripts, also to the scripts of a scene
// loaded later.
TEST_F(PlayerScriptingTest, APlayerStartedAgainDeliversEngineMessages)
{
    RunFrames(1);
    ShutDown();
    ResetScriptState();
    Boot();
    PlayerScriptingTests::g_LoadSceneInFrame = 1;
    RunFrames(2);
    PlayerScriptingTests::g_Frame = 3;
    SetPlayerFocus(false);
    ShutDown();
    EXPECT_EQ(EventsOfFrame(2)[0], "OnDisable");
    EXPECT_EQ(EventsOfFrame(3),
              (Events{"other unfocused", "other OnApplicationQuit", "other OnDisable", "other OnDestroy"}));
}

// A single scene load ends with a managed collection: managed objects that
// nothing refers to any more are finalised (here: litter a script dropped
// just before it asked for the load), and an exception a finaliser raises
// reaches the engine library's unhandled-exception handler, which logs it.
TEST_F(PlayerScriptingTest, ASingleSceneLoadCollectsManagedGarbage)
{
    ReportCapture capture;
    PlayerScriptingTests::g_LitterInFrame = 1;
    PlayerScriptingTests::g_LoadSceneInFrame = 1;
    RunFrames(1);
    EXPECT_EQ(PlayerScriptingTests::g_Finalised, 0);
    RunFrames(1);
    ASSERT_TRUE(Contains(EventsOfFrame(2), "other Start"));
    EXPECT_GE(PlayerScriptingTests::g_Finalised, PlayerScriptingTests::kLitterCount / 2);
    const ReportCapture::Report* unhandled = capture.Find("a cinder burns");
    ASSERT_NE(unhandled, nullptr);
    EXPECT_EQ(unhandled->message, "InvalidOperationException: a cinder burns");
    EXPECT_EQ(unhandled->type, kLogTypeException);
}

// The managed attributes of a script class hold when a script adds it: its
// required component comes with it, a second one is refused, and its default
// execution order puts its Update first (the order a script asset stores
// counts as well). A coroutine waiting for operations
// (an unloading, then an additive scene load) resumes once each is done; the
// scene loaded on the loading thread gives its script the stored field values
// as the first scene did.
TEST_F(PlayerScriptingTest, ScriptClassAttributesAndOperationWaitsHold)
{
    ReportCapture capture;
    PlayerScriptingTests::g_SpawnSentinelInFrame = 1;
    PlayerScriptingTests::g_AwaitUnloadInFrame = 1;
    RunFrames(2);
    EXPECT_TRUE(Contains(EventsOfFrame(1), "Sentinel added 101"));
    EXPECT_TRUE(capture.Contains("Can't add 'Sentinel' to Guarded because a 'Sentinel' is already added to the game "
                                 "object!"));
    // Execution order: the sentinel's class attribute (-10), the helper's
    // script asset (-5), the inspector (0). (The inspector of the scene the
    // coroutine loads may be in already: its calls are left out.)
    Events updates;
    for (const std::string& event : EventsOfFrame(2))
        if ((event == "Update" || event.ends_with(" Update")) && !event.starts_with("other "))
            updates.push_back(event);
    EXPECT_EQ(updates, (Events{"Sentinel Update", "Helper Update", "Update"}));

    // The operations run on the loading thread: frames go on until the
    // coroutine resumes after both (a watchdog ends the wait).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto resumed = [] {
        return std::any_of(PlayerScriptingTests::g_Events.begin(), PlayerScriptingTests::g_Events.end(),
                           [](const std::string& event) { return event.ends_with(" after scene load"); });
    };
    while (!resumed() && std::chrono::steady_clock::now() < deadline)
        RunFrames(1);
    ASSERT_TRUE(resumed());
    // The loaded scene's inspector has started by then.
    const auto started = std::find_if(PlayerScriptingTests::g_Events.begin(), PlayerScriptingTests::g_Events.end(),
                                      [](const std::string& event) { return event.ends_with(" other Start"); });
    EXPECT_NE(started, PlayerScriptingTests::g_Events.end());
    EXPECT_EQ(PlayerScriptingTests::g_FieldsInStart, (Events{"12 circle", "12 circle"}));
}

// Collections that start by themselves (managed memory grows) only queue the
// finalisers of what they found unreachable; the player's loop runs them at
// the end of every frame. Without that, finished coroutines whose handles a
// script dropped kept their native records (and their managed frames): all
// 60 of this test stayed alive.
TEST_F(PlayerScriptingTest, TheLoopRunsTheFinalisersCollectionsQueued)
{
    RunFrames(1);
    const int32_t before = GetLiveCoroutineCount();
    PlayerScriptingTests::g_ChurnFrom = 2;
    RunFrames(60);
    EXPECT_LE(GetLiveCoroutineCount() - before, 30) << "now: " << GetLiveCoroutineCount() << ", before: " << before;
}
}  // namespace player_scripting_tests

QUARN_DEFINE(PlayerScriptingTests::Litter);
QUARN_DEFINE(PlayerScriptingTests::Cinder);
QUARN_DEFINE(PlayerScriptingTests::Helper);
QUARN_DEFINE(PlayerScriptingTests::Notebook);
QUARN_DEFINE(PlayerScriptingTests::Drifter);
QUARN_DEFINE(PlayerScriptingTests::Sentinel);
QUARN_DEFINE(PlayerScriptingTests::Inspector);
