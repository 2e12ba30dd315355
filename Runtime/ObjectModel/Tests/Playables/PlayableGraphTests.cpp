#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Playables/PlayableGraph.h"

namespace playable_graph_tests
{
// Global so that the static output callback can write to it as well as the playables. SetUp clears
// it, which keeps one test's entries out of the next.
std::vector<std::string> g_Log;

class LoggingPlayable : public Playable
{
public:
    // Input slots must exist before Connect can fill them. With the default of 0, the playable can
    // be a leaf and nothing else.
    explicit LoggingPlayable(std::string name, int inputs = 0) : m_Name(std::move(name)) { SetInputCount(inputs); }
    void ProcessFrame(const PlayableFrameData& frame) override
    {
        // Keeps a copy, so a test can read the weight and speed after the frame has ended.
        lastFrame = frame;
        g_Log.push_back("process " + m_Name);
    }
    void OnPlayStateChanged(int32_t state) override { g_Log.push_back(m_Name + " state " + std::to_string(state)); }
    void BeforeDestroy() override { g_Log.push_back("destroy " + m_Name); }
    PlayableFrameData lastFrame;

private:
    std::string m_Name;
};

class CountingOutput : public PlayableOutput
{
public:
    void Apply() override { ++applied; }
    void GetCallbackRequests(std::vector<CallbackRequest>& requests) override { requests.push_back({&Callback, 2}); }
    // Static, because a request carries a plain function pointer. The logged count is the number
    // of outputs handed over in one call.
    static void Callback(PlayableOutput* const*, int count) { g_Log.push_back("callback " + std::to_string(count)); }
    int applied = 0;
};

// The three deltas differ on purpose of telling them apart: a playable's time shows which one was
// used, 0.5 scaled, 0.25 unscaled or 0.02 fixed.
struct FixedTime final : TimeManagerInterface
{
    double GetFixedTime() const override { return 0.0; }
    double GetFrameTime() const override { return 0.0; }
    double GetCurTime() const override { return 0.0; }
    int32_t GetFrameCount() const override { return 0; }
    float GetTimeScale() const override { return 1.0f; }
    float GetDeltaTime() const override { return 0.5f; }
    float GetUnscaledDeltaTime() const override { return 0.25f; }
    float GetFixedDeltaTime() const override { return 0.02f; }
};

struct TimeServices final : PlayerServices
{
    TimeManagerInterface* GetTimeManager() override { return &time; }
    PlayerSettingsInterface* GetPlayerSettings() override { return nullptr; }
    uint64_t MachTicksToNanoseconds(uint64_t ticks) override { return ticks; }
    bool UTF8ToUTF16(const char*, size_t, uint16_t*, size_t& count) override
    {
        count = 0;
        return true;
    }
    FixedTime time;
};

class PlayableGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Log.clear();
        m_Previous = SetPlayerServices(&services);
        CreatePlayableGraphManager();
        manager = GetPlayableGraphManager();
    }
    void TearDown() override
    {
        DestroyPlayableGraphManager();
        SetPlayerServices(m_Previous);
    }
    // Runs the hooks of one frame that touch list 2.
    void Frame()
    {
        // The three slots are empty unless a manager exists, so this can be called only between
        // SetUp and TearDown.
        PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
        loop.steps[31]();
        loop.steps[57]();
        loop.steps[74]();
    }

    TimeServices services;
    PlayableGraphManager* manager = nullptr;

private:
    PlayerServices* m_Previous = nullptr;
};

TEST_F(PlayableGraphTest, TheManagerFillsItsLoopSlots)
{
    const PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    for (int slot : {31, 35, 38, 43, 57, 60, 62, 74, 76, 87})
        EXPECT_NE(loop.steps[slot], nullptr) << slot;
    DestroyPlayableGraphManager();
    for (int slot : {31, 35, 38, 43, 57, 60, 62, 74, 76, 87})
        EXPECT_EQ(loop.steps[slot], nullptr) << slot;
    // TearDown destroys a manager once more, and the old pointer is stale after the destroy above,
    // so a new manager is made and fetched.
    CreatePlayableGraphManager();
    manager = GetPlayableGraphManager();
}

TEST_F(PlayableGraphTest, WeightsAndSpeedsMultiplyAndASharedInputIsVisitedOnce)
{
    PlayableGraph* graph = manager->CreateGraph();
    auto* root = new LoggingPlayable("root", 2);
    auto* mixer = new LoggingPlayable("mixer", 1);
    auto* leaf = new LoggingPlayable("leaf");
    mixer->SetSpeed(2.0);
    leaf->SetSpeed(3.0);
    for (Playable* playable :
         {static_cast<Playable*>(root), static_cast<Playable*>(mixer), static_cast<Playable*>(leaf)})
        manager->AddPlayable(*graph, playable);
    ASSERT_TRUE(manager->Connect(*mixer, *root, 0, 0.5f));
    ASSERT_TRUE(manager->Connect(*leaf, *mixer, 0, 0.5f));
    // The second route to the leaf has weight 1.0, so the expected 0.25 shows that the first route
    // reached decides the values.
    ASSERT_TRUE(manager->Connect(*leaf, *root, 1, 1.0f));  // the leaf is reached twice
    EXPECT_FALSE(manager->Connect(*root, *leaf, 0, 1.0f)) << "no input slot (and a cycle)";
    auto* output = new CountingOutput();
    output->SetSource(root);
    manager->AddOutput(*graph, output);
    // This merely queues the start; the graph begins to play when a hook in Frame() runs the
    // command.
    manager->PushCommand(*graph, PlayableGraphManager::kCommandStart);

    Frame();

    EXPECT_EQ(manager->GetPlayingGraphCount(), 1);
    // Along root, mixer, leaf the weights give 0.5 * 0.5 = 0.25 and the speeds 2 * 3 = 6. The
    // scaled delta of 0.5 then moves the leaf's time to 3.0.
    EXPECT_FLOAT_EQ(leaf->lastFrame.effectiveWeight, 0.25f);
    EXPECT_DOUBLE_EQ(leaf->lastFrame.effectiveSpeed, 6.0);
    EXPECT_DOUBLE_EQ(leaf->GetTime(), 0.5 * 6.0);
    EXPECT_EQ(std::count(g_Log.begin(), g_Log.end(), "process leaf"), 1);
    EXPECT_EQ(std::count(g_Log.begin(), g_Log.end(), "callback 1"), 1);
}

TEST_F(PlayableGraphTest, AGraphWithoutOutputsWarnsEachEvaluation)
{
    PlayableGraph* graph = manager->CreateGraph();
    manager->AddPlayable(*graph, new LoggingPlayable("alone"));
    ReportCapture reports;
    manager->PushCommand(*graph, PlayableGraphManager::kCommandStart);
    Frame();
    Frame();
    // Two frames give three warnings, so the warning follows evaluations and not frames.
    EXPECT_EQ(reports.Count("PlayableGraph being evaluated with no outputs. Playables will not be updated"), 3);
    EXPECT_EQ(reports.Reports()[0].mode, kModeWarning);
}

TEST_F(PlayableGraphTest, DisconnectingABadInputIsReportedAndChangesNothing)
{
    // Lives on the stack and is never added to a graph, so no manager takes ownership of it.
    LoggingPlayable playable("p", 2);
    ReportCapture reports;
    // With two inputs the valid indexes are 0 and 1, so 2 is the first one past the end and -1
    // lies below the range.
    playable.DisconnectInput(2);
    playable.DisconnectInput(-1);
    ASSERT_EQ(reports.Reports().size(), 2u);
    EXPECT_EQ(reports.Reports()[0].message, "Attempt to disconnect invalid input (2)");
    EXPECT_EQ(reports.Reports()[0].mode, kModeError);
    // A refused disconnect must not mark the outputs as needing an update.
    EXPECT_EQ(playable.GetFlags() & Playable::kOutputsNeedUpdate, 0);
}

TEST_F(PlayableGraphTest, CommandsArrivingDuringAHookRunAtMostTenPasses)
{
    // A playable that restarts its graph every time the graph starts keeps
    // pushing commands: one hook stops after ten passes.
    struct Restarter : LoggingPlayable
    {
        Restarter(PlayableGraphManager& m, PlayableGraph& g) : LoggingPlayable("restarter"), manager(m), graph(g) {}
        void OnPlayStateChanged(int32_t state) override
        {
            // Counts every state change, stops as well as starts, so it goes up once for each pass
            // that runs a command.
            ++starts;
            manager.PushCommand(graph,
                                state == 1 ? PlayableGraphManager::kCommandStop : PlayableGraphManager::kCommandStart);
        }
        PlayableGraphManager& manager;
        PlayableGraph& graph;
        int starts = 0;
    };
    PlayableGraph* graph = manager->CreateGraph();
    auto* restarter = new Restarter(*manager, *graph);
    restarter->SetPlayState(1);
    manager->AddPlayable(*graph, restarter);
    auto* output = new CountingOutput();
    output->SetSource(restarter);
    manager->AddOutput(*graph, output);
    // A playable has not played before its graph's first start.
    manager->PushCommand(*graph, PlayableGraphManager::kCommandStart);
    // Each pass runs one command, whose state change queues the opposite one: start, stop, start
    // and so on. After ten passes the counter is 10 and one command is still queued.
    EXPECT_TRUE(manager->ProcessCommands());
    EXPECT_EQ(restarter->starts, 10);
    EXPECT_TRUE(manager->ProcessCommands()) << "the commands left run at the next hook";
}

TEST_F(PlayableGraphTest, DestroyingAGraphInvalidatesItsHandlesAndFreesItsPlayables)
{
    PlayableGraph* graph = manager->CreateGraph();
    auto* playable = new LoggingPlayable("p");
    manager->AddPlayable(*graph, playable);
    // Handles are taken while both objects exist. After the destroy the raw pointers dangle, and
    // the handles are what can still be asked.
    const PlayableHandle playableHandle = playable->GetHandle();
    const PlayableHandle graphHandle = graph->GetHandle();
    EXPECT_TRUE(playableHandle.IsValid());
    manager->PushCommand(*graph, PlayableGraphManager::kCommandDestroy);
    manager->PushCommand(*graph, PlayableGraphManager::kCommandStart);  // names a graph that is gone by then
    manager->ProcessCommands();
    EXPECT_FALSE(playableHandle.IsValid());
    EXPECT_FALSE(graphHandle.IsValid());
    EXPECT_EQ(std::count(g_Log.begin(), g_Log.end(), "destroy p"), 1);
    // The start queued behind the destroy was dropped, since otherwise a playing graph would be
    // counted.
    EXPECT_EQ(manager->GetPlayingGraphCount(), 0);
}
}  // namespace playable_graph_tests
