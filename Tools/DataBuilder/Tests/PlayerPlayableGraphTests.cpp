// Playable graphs in the booted player: the start-up registry made the graph
// manager and put its hooks in the loop table; a graph made after start-up is
// evaluated by the real loop (list 2 once a frame, list 6 only while the
// device is valid, a graph flagged for one evaluation once by the
// not-playing step), starts pushed from another thread wait for the next
// hook, script playables hear their callbacks through the scripting bridge,
// and shutdown runs what is still queued before the hooks go. Also the
// platform layer's registrations of the same start: the VR device registry
// and the "_MainTex" property id.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/CoreServices/Modules/PluginInterfaces.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/ObjectModel/Playables/PlayableGraph.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Platform/PlatformServicesStartup.h"
#include "Runtime/Player/Platform/VRDeviceRegistry.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "Tools/DataBuilder/Tests/PlayerTestData.h"

QUARN_IMAGE("PlayerPlayableGraphTests.dll", "PlayerPlayableGraphTests");

namespace PlayerPlayableGraphTests
{
namespace Director = OmbraEngine::Experimental::Director;

inline std::vector<std::string> g_Heard;

class ProbePlayable final : public Director::ScriptPlayable
{
public:
    void OnGraphStart() { g_Heard.push_back("OnGraphStart"); }
    void OnPlayStateChanged(Director::FrameData frame, Director::PlayState state)
    {
        g_Heard.push_back("OnPlayStateChanged " + std::to_string(int(state)) + " frame " +
                          std::to_string(frame.m_FrameID));
    }
    void OnGraphStop() { g_Heard.push_back("OnGraphStop"); }

    QUARN_CLASS("PlayerPlayableGraphTests", ProbePlayable, Director::ScriptPlayable)
    {
        QUARN_METHOD(OnGraphStart);
        QUARN_METHOD(OnPlayStateChanged);
        QUARN_METHOD(OnGraphStop);
    }
};

// Implements none of the callbacks.
class SilentPlayable final : public Director::ScriptPlayable
{
public:
    void Idle() {}
    QUARN_CLASS("PlayerPlayableGraphTests", SilentPlayable, Director::ScriptPlayable) { QUARN_METHOD(Idle); }
};
}  // namespace PlayerPlayableGraphTests

namespace player_playable_graph_tests
{
using namespace player_test_data;
using PlayerPlayableGraphTests::g_Heard;

// Counts its evaluations and the state changes it is told of.
class CountingPlayable final : public Playable
{
public:
    explicit CountingPlayable(std::vector<std::string>* states = nullptr) : m_States(states) {}
    void ProcessFrame(const PlayableFrameData&) override { ++processed; }
    void OnPlayStateChanged(int32_t state) override
    {
        if (m_States != nullptr)
            m_States->push_back("state " + std::to_string(state));
    }
    int processed = 0;

private:
    std::vector<std::string>* m_States;
};

class PlainOutput final : public PlayableOutput
{
};

// The null device, made invalid on demand (a lost device).
class SwitchableDevice final : public NullGfxDevice
{
public:
    bool IsValidState() override { return valid; }
    bool valid = true;
};

// Forwards to the bridge and counts the method lookups.
class CountingScriptRuntime final : public PlayableScriptRuntime
{
public:
    explicit CountingScriptRuntime(PlayableScriptRuntime* bridge) : m_Bridge(bridge) {}
    void* GetClassOf(void* object) override { return m_Bridge->GetClassOf(object); }
    void* GetParentClass(void* klass) override { return m_Bridge->GetParentClass(klass); }
    void* GetPlayableBaseClass() override { return m_Bridge->GetPlayableBaseClass(); }
    void* FindMethod(void* klass, const char* name) override
    {
        ++lookups;
        return m_Bridge->FindMethod(klass, name);
    }
    void Invoke(void* method, void* object, const PlayableScriptFrame* frame, int32_t state) override
    {
        m_Bridge->Invoke(method, object, frame, state);
    }
    int lookups = 0;

private:
    PlayableScriptRuntime* m_Bridge;
};

class PlayerPlayableGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Heard.clear();
        m_Folder = fs::temp_directory_path() / ("ombra-playables-" + std::to_string(::getpid()));
        const std::string managers = ReadText(fs::path(OMBRA_ASSETS_FOLDER) / "Project/GlobalGameManagers.json");
        ASSERT_TRUE(BuildTestPlayerData(m_Folder, managers, R"({"objects": []})"));
        m_Player.Boot(m_Folder, &m_Device);
        m_Manager = GetPlayableGraphManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        ShutDown();
        fs::remove_all(m_Folder);
    }
    void ShutDown() { m_Player.ShutDown(); }

    // A started-on-command graph of one playable and one output in `list`.
    PlayableGraph& MakeGraph(Playable* playable, int list, uint32_t flags = 0)
    {
        PlayableGraph* graph = m_Manager->CreateGraph();
        graph->updateList = list;
        graph->flags = flags;
        m_Manager->AddPlayable(*graph, playable);
        auto* output = new PlainOutput();
        output->SetSource(playable);
        m_Manager->AddOutput(*graph, output);
        return *graph;
    }
    static void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            PlayerLoop();
    }

    fs::path m_Folder;
    SwitchableDevice m_Device;
    InProcessPlayer m_Player;
    PlayableGraphManager* m_Manager = nullptr;
};

TEST_F(PlayerPlayableGraphTest, TheLoopEvaluatesPlayingGraphsAtTheirSteps)
{
    for (int slot : PlayableGraphManager::kHookSlots)
        EXPECT_NE(GetPlayerLoopCallbacks().steps[slot], nullptr) << slot;
    auto* everyFrame = new CountingPlayable();
    auto* rendering = new CountingPlayable();
    auto* notPlaying = new CountingPlayable();
    m_Manager->PushCommand(MakeGraph(everyFrame, 2), PlayableGraphManager::kCommandStart);
    m_Manager->PushCommand(MakeGraph(rendering, 6), PlayableGraphManager::kCommandStart);
    PlayableGraph& once = MakeGraph(notPlaying, 4, PlayableGraph::kEvaluateOnceNotPlaying);
    m_Manager->PushCommand(once, PlayableGraphManager::kCommandStart);

    RunFrames(4);
    EXPECT_EQ(everyFrame->processed, 4);
    EXPECT_EQ(rendering->processed, 4);
    // The world plays: the flagged graph is evaluated with its list only.
    EXPECT_EQ(notPlaying->processed, 4);

    {
        ReportCapture lost;  // each frame says it skipped rendering
        m_Device.valid = false;
        RunFrames(3);
        EXPECT_EQ(everyFrame->processed, 7);
        EXPECT_EQ(rendering->processed, 4);
        m_Device.valid = true;
    }
    RunFrames(1);
    EXPECT_EQ(rendering->processed, 5);

    // The step the loop runs while the world does not play: the flagged graph
    // once, then no more; the others not at all.
    const int before = everyFrame->processed;
    CallPlayerLoopHook(76);
    CallPlayerLoopHook(76);
    EXPECT_EQ(notPlaying->processed, 9);
    EXPECT_EQ(everyFrame->processed, before);
    EXPECT_EQ(once.flags & PlayableGraph::kEvaluateOnceNotPlaying, 0u);
}

TEST_F(PlayerPlayableGraphTest, AStartFromAWorkerTakesEffectAtTheNextHook)
{
    auto* playable = new CountingPlayable();
    PlayableGraph& graph = MakeGraph(playable, 2);
    std::thread worker([&] { m_Manager->PushCommand(graph, PlayableGraphManager::kCommandStart); });
    worker.join();
    EXPECT_FALSE(graph.IsPlaying());
    EXPECT_EQ(m_Manager->GetPlayingGraphCount(), 0);
    RunFrames(1);
    EXPECT_TRUE(graph.IsPlaying());
    EXPECT_EQ(playable->processed, 1);
}

TEST_F(PlayerPlayableGraphTest, AGraphWithoutOutputsWarnsOncePerEvaluation)
{
    PlayableGraph* graph = m_Manager->CreateGraph();
    m_Manager->AddPlayable(*graph, new CountingPlayable());
    ReportCapture capture;
    m_Manager->PushCommand(*graph, PlayableGraphManager::kCommandStart);
    RunFrames(3);
    int warnings = 0;
    for (const ReportCapture::Report& report : capture.Reports())
        warnings += report.message == "PlayableGraph being evaluated with no outputs. Playables will not be updated";
    EXPECT_EQ(warnings, 1 + 3) << "the start's evaluation, then one a frame";
}

TEST_F(PlayerPlayableGraphTest, ScriptPlayablesHearTheirCallbacksThroughTheBridge)
{
    using namespace PlayerPlayableGraphTests;
    ASSERT_NE(g_PlayableScriptRuntime.GetInstalled(), nullptr);
    CountingScriptRuntime counting(g_PlayableScriptRuntime.GetInstalled());
    PlayableScriptRuntime* bridge = g_PlayableScriptRuntime.Set(&counting);

    quarn::Handle<ProbePlayable> probe(quarn::New<ProbePlayable>());
    auto* scripted = new CountingPlayable();
    scripted->SetManagedObject(probe.Get().Get());
    PlayableGraph& graph = MakeGraph(scripted, 2);
    m_Manager->PushCommand(graph, PlayableGraphManager::kCommandStart);
    RunFrames(1);
    m_Manager->PushCommand(graph, PlayableGraphManager::kCommandStop);
    RunFrames(1);
    const uint64_t startFrame = 1;
    EXPECT_EQ(g_Heard, (std::vector<std::string>{
                           "OnGraphStart", "OnPlayStateChanged 1 frame " + std::to_string(startFrame),
                           "OnPlayStateChanged 0 frame " + std::to_string(graph.GetFrameID()), "OnGraphStop"}));

    // A class without any of the six names of its own: looked up once (the
    // lookup finds ScriptPlayable's empty callbacks), cached, looked up again
    // only after the cache was cleared.
    quarn::Handle<SilentPlayable> silent(quarn::New<SilentPlayable>());
    auto* quiet = new CountingPlayable();
    quiet->SetManagedObject(silent.Get().Get());
    PlayableGraph& quietGraph = MakeGraph(quiet, 2);
    m_Manager->PushCommand(quietGraph, PlayableGraphManager::kCommandStart);
    counting.lookups = 0;
    RunFrames(1);
    m_Manager->PushCommand(quietGraph, PlayableGraphManager::kCommandStop);
    RunFrames(1);
    // Each of the six names in the class and in ScriptPlayable, below the base.
    const int perLookup = 2 * PlayableScriptRuntime::kCallbackCount;
    EXPECT_EQ(counting.lookups, perLookup);
    m_Manager->ClearScriptCallbackCache();
    m_Manager->PushCommand(quietGraph, PlayableGraphManager::kCommandStart);
    RunFrames(1);
    EXPECT_EQ(counting.lookups, 2 * perLookup);
    EXPECT_EQ(quiet->processed, 2);

    // The graphs go while their managed objects are still held.
    g_PlayableScriptRuntime.Set(bridge);
    m_Manager->PushCommand(graph, PlayableGraphManager::kCommandDestroy);
    m_Manager->PushCommand(quietGraph, PlayableGraphManager::kCommandDestroy);
    RunFrames(1);
    EXPECT_EQ(m_Manager->GetPlayingGraphCount(), 0);
}

// Gives `playable` a managed object that nothing else refers to, made in a
// frame of its own so that no copy of its address stays on the test's stack;
// returns a weak handle that tells whether the object still lives.
[[gnu::noinline]] uint32_t GiveUnreferencedManagedObject(Playable& playable)
{
    quarn::Ref<PlayerPlayableGraphTests::ProbePlayable> probe = quarn::New<PlayerPlayableGraphTests::ProbePlayable>();
    playable.SetManagedObject(probe.Get());
    return quarn::NewWeakGCHandle(probe.Get());
}

// Whether the weak handle's object lives and is the one `playable` holds; the
// object's address stays in this frame only.
[[gnu::noinline]] bool HeldAndAlive(uint32_t weak, const Playable& playable)
{
    void* object = quarn::GCHandleTarget(weak);
    return object != nullptr && playable.GetManagedObject() == object;
}

TEST_F(PlayerPlayableGraphTest, APlayableKeepsItsManagedObjectAliveUntilItGoes)
{
    auto* scripted = new CountingPlayable();
    const uint32_t weak = GiveUnreferencedManagedObject(*scripted);
    PlayableGraph& graph = MakeGraph(scripted, 2);
    for (int i = 0; i < 3; ++i)
    {
        quarn::testing::ClobberStack();
        quarn::Collect();
    }
    EXPECT_TRUE(HeldAndAlive(weak, *scripted));

    m_Manager->PushCommand(graph, PlayableGraphManager::kCommandDestroy);
    RunFrames(1);
    EXPECT_TRUE(quarn::testing::CollectUntil([&] { return quarn::GCHandleTarget(weak) == nullptr; }));
    quarn::FreeGCHandle(weak);
}

TEST_F(PlayerPlayableGraphTest, ShutdownRunsQueuedCommandsThenRemovesEveryHook)
{
    std::vector<std::string> states;
    auto* playable = new CountingPlayable(&states);
    PlayableGraph& graph = MakeGraph(playable, 2);
    m_Manager->PushCommand(graph, PlayableGraphManager::kCommandStart);
    RunFrames(1);
    m_Manager->PushCommand(graph, PlayableGraphManager::kCommandStop);
    ShutDown();
    EXPECT_EQ(states, (std::vector<std::string>{"state 1", "state 0"}));
    EXPECT_EQ(GetPlayableGraphManager(), nullptr);
    EXPECT_EQ(g_PlayableScriptRuntime.GetInstalled(), nullptr);
    for (int slot : PlayableGraphManager::kHookSlots)
        EXPECT_EQ(GetPlayerLoopCallbacks().steps[slot], nullptr) << slot;
}

// ---- the platform layer's registrations ----------------------------------------------------------

TEST_F(PlayerPlayableGraphTest, ThePlatformLayerRegistersItsVRDeviceRegistryAndMainTexId)
{
    EXPECT_EQ(GetPlatformMainTexPropertyId(), ShaderPropertyId("_MainTex"));
    EXPECT_NE(GetPlatformMainTexPropertyId(), -1);

    const auto* registry = static_cast<const IVRDeviceRegistry*>(GetPluginInterface(kVRDeviceRegistryInterfaceGUID));
    ASSERT_EQ(registry, &GetVRDeviceRegistry());
    BuildSettings* build = GetBuildSettingsPtr();
    ASSERT_NE(build, nullptr);
    build->enabledVRDevices = {"Alpha", "beta"};

    int initialisedWith = 0;
    struct Case
    {
        const char* name;
        bool registered;
        std::vector<core::string> names;
    };
    const Case cases[] = {
        {"Gamma", false, {}},
        {nullptr, false, {}},
        {"Alpha", true, {"Alpha"}},
        {"BETA", true, {"Alpha", "BETA"}},
        {"alpha", true, {"alpha", "BETA"}},  // replaces "Alpha" in its place
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(no name)");
        const VRDeviceDescription device{c.name, &initialisedWith, nullptr, nullptr};
        EXPECT_EQ(registry->registerDevice(&device), c.registered);
        EXPECT_EQ(GetRegisteredVRDeviceNames(), c.names);
    }
    EXPECT_FALSE(registry->registerDevice(nullptr));

    // No VR device interface is active: "none", and the result is not touched.
    int32_t untouched = 77;
    EXPECT_EQ(registry->query(1, &untouched), kVRQueryNone);
    EXPECT_EQ(registry->query(1, nullptr), kVRQueryNone);
    EXPECT_EQ(untouched, 77);

    ShutDown();
    EXPECT_TRUE(GetRegisteredVRDeviceNames().empty());
    EXPECT_EQ(GetPlatformMainTexPropertyId(), -1);
}

}  // namespace player_playable_graph_tests

QUARN_DEFINE(PlayerPlayableGraphTests::ProbePlayable);
QUARN_DEFINE(PlayerPlayableGraphTests::SilentPlayable);
