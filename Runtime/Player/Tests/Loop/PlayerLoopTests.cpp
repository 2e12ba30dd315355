// The loop's mechanics and the player's own steps: re-entry refused with its
// message, a throwing step, the hooks inside their steps, the present logic
// for both present modes and a resolution change, the input steps, the
// main-thread jobs, the managed finalisers, the installation, the target
// frame rate.

#include <stdexcept>
#include <vector>

#include "Runtime/CoreServices/Jobs/BackgroundJobQueue.h"
#include "Runtime/CoreServices/Jobs/JobSystem.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Player/Input/InputEvent.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoopSteps.h"
#include "Runtime/Player/Scripting/PlayerManagedCalls.h"
#include "Runtime/Player/Tests/Loop/PlayerLoopTestSupport.h"

using namespace loop_test;

namespace player_loop_tests
{
// Passing nullptr empties the slot again. The fixture puts the saved table back in TearDown, so a
// step set here does not outlive its test.
void SetStep(int slot, PlayerLoopStep step)
{
    GetPlayerLoopCallbacks().steps[slot] = step;
}

// --- re-entry and exceptions ------------------------------------------------------------------

void RecordAndReenter()
{
    // -1 is no slot number, so the attempts to re-enter can be counted apart from the visits of
    // the recorders.
    g_Visits.push_back(-1);
    PlayerLoop();
}

TEST_F(PlayerLoopTest, ReentryIsRefusedWithItsMessageAndTheOuterFrameGoesOn)
{
    ReportCapture capture;
    // The fill stops at the first hook slot. The two steps set next replace recorders, so their
    // slots leave -1 in the list instead of their own numbers.
    FillWithRecorders(0, PlayerLoopCallbacks::kFirstHookSlot);
    SetStep(PlayerLoopSlot::ProcessInput, &RecordAndReenter);
    SetStep(PlayerLoopSlot::LateBehaviourUpdate, &RecordAndReenter);
    PlayerLoop();

    ASSERT_EQ(capture.Reports().size(), 2u);
    for (const ReportCapture::Report& entry : capture.Reports())
    {
        EXPECT_EQ(entry.message, kPlayerLoopRecursionMessage);
        EXPECT_EQ(entry.type, kLogTypeError);
    }
    // The nested calls ran nothing; the outer frame reached its last slot.
    EXPECT_EQ(std::count(g_Visits.begin(), g_Visits.end(), -1), 2);
    // A nested call that ran a frame would visit TimeUpdate again; a single visit shows that both
    // nested calls returned before the first steps.
    EXPECT_EQ(std::count(g_Visits.begin(), g_Visits.end(), int(PlayerLoopSlot::TimeUpdate)), 1);
    EXPECT_EQ(g_Visits.back(), PlayerLoopSlot::ResetStatsAfterPresent);
    EXPECT_FALSE(IsInsidePlayerLoop());
}

// Leaves the loop through an exception, so the code after the step call in PlayerLoop is reached
// only by unwinding.
void Throw()
{
    throw std::runtime_error("step failed");
}

void ExpectInsideLoop()
{
    // Notes the re-entry flag as 1 or 0, not a slot number, so the list shows what the flag was
    // while a step ran.
    g_Visits.push_back(IsInsidePlayerLoop() ? 1 : 0);
}

TEST_F(PlayerLoopTest, AThrowingStepEndsTheFrameAndClearsTheReentryFlag)
{
    ReportCapture capture;
    SetStep(PlayerLoopSlot::TimeUpdate, &ExpectInsideLoop);
    SetStep(PlayerLoopSlot::BehaviourUpdate, &Throw);
    SetStep(PlayerLoopSlot::LateBehaviourUpdate, kRecorders[PlayerLoopSlot::LateBehaviourUpdate]);
    EXPECT_THROW(PlayerLoop(), std::runtime_error);
    // Only the 1 from TimeUpdate is there: the exception left the frame before LateBehaviourUpdate
    // could record.
    EXPECT_EQ(g_Visits, std::vector<int>{1});
    // If the flag stayed set after the exception, every later PlayerLoop call would be refused as
    // a re-entry and the player would stand still.
    EXPECT_FALSE(IsInsidePlayerLoop());

    // The next frame runs normally: no recursion report.
    SetStep(PlayerLoopSlot::BehaviourUpdate, nullptr);
    // Without this the 1 of the aborted frame would still head the list, and the comparison below
    // would see three entries.
    g_Visits.clear();
    PlayerLoop();
    EXPECT_EQ(g_Visits, (std::vector<int>{1, PlayerLoopSlot::LateBehaviourUpdate}));
    EXPECT_TRUE(capture.Reports().empty());
}

TEST_F(PlayerLoopTest, TheFramePlayingFlagIsTheEnginesPlayingState)
{
    // The lambda captures nothing, so it converts to the plain function pointer that the table
    // stores.
    SetStep(PlayerLoopSlot::BehaviourUpdate, [] { g_Visits.push_back(IsPlayingThisFrame() ? 1 : 0); });
    PlayerLoop();
    // The expected value is read from the engine instead of being written down, so the test holds
    // whether or not the world is playing.
    EXPECT_EQ(g_Visits, std::vector<int>{IsWorldPlaying() ? 1 : 0});
}

// --- hooks -------------------------------------------------------------------------------------

TEST_F(PlayerLoopTest, HooksRunInsideTheStepsThatCallThem)
{
    // The installed steps are the ones that call the hooks, so they must be in the table. The
    // recorders go in afterwards and occupy the slots listed below.
    InstallPlayerLoopCallbacks();
    FillWithRecorders(PlayerLoopCallbacks::kFirstHookSlot);
    // The fill above begins at the first hook slot, so these three slots are set one by one.
    SetStep(PlayerLoopSlot::AfterRenderHook, kRecorders[PlayerLoopSlot::AfterRenderHook]);
    SetStep(PlayerLoopSlot::RendererSceneClear, kRecorders[PlayerLoopSlot::RendererSceneClear]);
    SetStep(PlayerLoopSlot::ApplyScreenResolution, kRecorders[PlayerLoopSlot::ApplyScreenResolution]);
    PlayerLoop();
    // 110 is called by nobody; 118 follows the end-of-frame delayed calls;
    // 96 runs between 95 and 97.
    EXPECT_EQ(g_Visits, (std::vector<int>{119, 117, 111, 112, 114, 113, 118, 95, 96, 97}));

    // The steps and recorders stay as they are and only rendering is turned off. Compared with the
    // first frame, 118 and 96 drop out and the order of the rest is unchanged.
    SetRenderingEnabled(false);
    g_Visits.clear();
    PlayerLoop();
    EXPECT_EQ(g_Visits, (std::vector<int>{119, 117, 111, 112, 114, 113, 95, 97}));
}

// --- present -----------------------------------------------------------------------------------

LoopRecordingDevice* g_Device = nullptr;

// The render step as the frame renderer behaves: opens a device frame, draws,
// marks the frame rendered.
void RenderFrame()
{
    // OpenFrame sets the inside-frame state without adding to the call list, which is why the
    // expected lists start drawing with "render" and not with an entry for the opening.
    g_Device->OpenFrame();
    g_Device->calls.push_back("render");
    SetFrameRendered(true);
}

// The screen manager applying a new resolution.
void ApplyResolution()
{
    // Clearing the rendered flag gives up the frame just drawn. The request makes the next frame
    // be presented at the end of its own loop, even when the device presents before the update.
    g_Device->calls.push_back("resolution");
    SetFrameRendered(false);
    SetPresentRequested(true);
}

// Runs the installed steps against the recording device. Steps are plain functions without
// parameters, so they reach the device through g_Device, not through the fixture. The inherited
// TearDown puts the previous device back before the member `device` is destroyed.
class PlayerLoopPresentTest : public PlayerLoopTest
{
protected:
    void SetUp() override
    {
        PlayerLoopTest::SetUp();
        g_Device = &device;
        SetGfxDevice(&device);
        InstallPlayerLoopCallbacks();
        // Set after the installation, so that this step is the one in the slot whatever the
        // installation wrote there.
        SetStep(PlayerLoopSlot::RenderFrame, &RenderFrame);
    }

    // Runs one loop and returns only the device calls of that loop. The flags for rendered and
    // requested frames are not reset, so consecutive calls show how one frame affects the next.
    std::vector<std::string> Frame()
    {
        device.calls.clear();
        PlayerLoop();
        return device.calls;
    }

    LoopRecordingDevice device;
};

// No present mode is set here, so this covers the mode the device starts with.
TEST_F(PlayerLoopPresentTest, PresentAfterDrawPresentsAtTheEndOfEachFrame)
{
    using Calls = std::vector<std::string>;
    EXPECT_EQ(Frame(), (Calls{"render", "EndFrame", "PresentFrame", "ResetFrameStats"}));
    // Presenting consumes the rendered flag. That is why the second loop does not begin with a
    // present and gives the same list as the first.
    EXPECT_FALSE(GetFrameRendered());
    EXPECT_EQ(Frame(), (Calls{"render", "EndFrame", "PresentFrame", "ResetFrameStats"}));
}

TEST_F(PlayerLoopPresentTest, PresentBeforeUpdatePresentsThePreviousFrameInTheNextLoop)
{
    using Calls = std::vector<std::string>;
    device.SetPresentMode(kGfxPresentBeforeUpdate);
    // Nothing has been rendered before the first loop, so there is nothing to present at its
    // start. The frame it draws stays pending, with the rendered flag set, until the next loop
    // presents it ahead of its own drawing.
    EXPECT_EQ(Frame(), (Calls{"ResetFrameStats", "render", "EndFrame"}));
    EXPECT_TRUE(GetFrameRendered());
    EXPECT_EQ(Frame(), (Calls{"PresentFrame", "ResetFrameStats", "render", "EndFrame"}));
}

TEST_F(PlayerLoopPresentTest, AfterAResolutionChangeTheStaleFrameIsNotPresented)
{
    using Calls = std::vector<std::string>;
    device.SetPresentMode(kGfxPresentBeforeUpdate);
    SetStep(PlayerLoopSlot::ApplyScreenResolution, &ApplyResolution);
    // The resolution step comes after the drawing and clears the rendered flag, so the next loop
    // finds no pending frame and starts without a present.
    EXPECT_EQ(Frame(), (Calls{"ResetFrameStats", "render", "EndFrame", "resolution"}));
    SetStep(PlayerLoopSlot::ApplyScreenResolution, nullptr);
    // The new frame is presented at the end of its own loop.
    EXPECT_EQ(Frame(), (Calls{"ResetFrameStats", "render", "EndFrame", "PresentFrame"}));
    // The present at the end of the loop lowers both flags. The third loop therefore has nothing
    // to present early and leaves its frame pending, and the fourth presents that frame first.
    EXPECT_FALSE(GetPresentRequested());
    EXPECT_FALSE(GetFrameRendered());
    // Back to presenting early in the next loop.
    EXPECT_EQ(Frame(), (Calls{"ResetFrameStats", "render", "EndFrame"}));
    EXPECT_EQ(Frame(), (Calls{"PresentFrame", "ResetFrameStats", "render", "EndFrame"}));
}

TEST_F(PlayerLoopPresentTest, NothingIsPresentedWithoutRenderingOrInBatchMode)
{
    using Calls = std::vector<std::string>;
    SetRenderingEnabled(false);
    EXPECT_EQ(Frame(), Calls{"ResetFrameStats"});
    // Rendering goes back on so that batch mode alone accounts for the second result. In both
    // cases the render step is skipped too, and only the statistics reset reaches the device.
    SetRenderingEnabled(true);
    SetBatchMode(true);
    EXPECT_EQ(Frame(), Calls{"ResetFrameStats"});
}

TEST_F(PlayerLoopPresentTest, WithoutADeviceTheLoopRunsAsOnAValidOne)
{
    SetGfxDevice(nullptr);
    EXPECT_FALSE(IsGfxDevice());
    // This replacement touches no device; it only raises the flag that the present logic reads.
    SetStep(PlayerLoopSlot::RenderFrame, [] { SetFrameRendered(true); });
    // The end is exclusive, so this fills exactly one slot.
    FillWithRecorders(PlayerLoopSlot::DrawingUtilities, PlayerLoopSlot::DrawingUtilities + 1);
    PlayerLoop();
    // Presented (to nowhere) at the end of the frame; device-valid steps run.
    EXPECT_FALSE(GetFrameRendered());
    EXPECT_EQ(g_Visits, std::vector<int>{PlayerLoopSlot::DrawingUtilities});
}

// --- the player's other steps --------------------------------------------------------------------

class PlayerLoopInputTest : public PlayerLoopTest
{
protected:
    void SetUp() override
    {
        PlayerLoopTest::SetUp();
        input = Install<InputManager>(ManagerIndex::InputManager);
        InstallPlayerLoopCallbacks();
    }

    static constexpr int32_t kKey = 97;  // "a"
    InputManager* input = nullptr;
};

// Run from BehaviourUpdate, which comes after the loop has taken its snapshot of the request.
void RequestInputReset()
{
    GetInputManager().SetInputResetRequested(true);
}

// The end of the frame clears only what became requested after the snapshot.
TEST_F(PlayerLoopInputTest, AResetRequestedDuringTheFrameClearsTheInputAtItsEnd)
{
    // The rows differ in when the request is raised. Raised before the frame, it is already in the
    // snapshot, so it is not new at the end and the key stays held; raised by the step, it was
    // absent from the snapshot and the key is cleared.
    struct Case
    {
        const char* name;
        bool requestBeforeFrame;
        bool requestDuringFrame;
        bool keyHeldAfter;
    };
    const Case cases[] = {
        {"no request", false, false, true},
        {"requested before the snapshot", true, false, true},
        {"requested after the snapshot", false, true, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // One input manager serves all rows, so the state is reset first; the key must be set
        // after the reset or it would be lost before the frame.
        input->ResetInputState();
        input->SetInputResetRequested(test.requestBeforeFrame);
        input->SetKeyState(kKey, true);
        SetStep(PlayerLoopSlot::BehaviourUpdate, test.requestDuringFrame ? &RequestInputReset : nullptr);
        PlayerLoop();
        EXPECT_EQ(input->GetKey(kKey), test.keyHeldAfter);
        // The frame state is cleared at the end of every frame.
        EXPECT_FALSE(input->GetKeyDown(kKey));
    }
}

TEST_F(PlayerLoopInputTest, TheEventQueueIsEmptiedAtTheEndOfTheFrame)
{
    CreateGUIEventManager();
    GetGUIEventManager()->QueueEvent(InputEvent{});
    PlayerLoop();
    EXPECT_TRUE(GetGUIEventManager()->GetEvents().empty());
}

TEST_F(PlayerLoopInputTest, TheTimeStepAdvancesTheClockEveryFrame)
{
    // Compared as a difference, so the test does not depend on where the count stands after the
    // fixture's reset.
    const int32_t frames = time->GetFrameCount();
    PlayerLoop();
    PlayerLoop();
    EXPECT_EQ(time->GetFrameCount(), frames + 2);
}

// The pointer is the address of the test's own counter, so the jobs have to run before that local
// goes out of scope.
void CountMainThreadJob(void* counter)
{
    ++*static_cast<int*>(counter);
}

// The job system comes before the object unit in the start-up order.
class PlayerLoopWithJobsTest : public PlayerLoopTest
{
protected:
    // The constructor runs before SetUp, so the rows are in place when the base fixture reads
    // them.
    PlayerLoopWithJobsTest() { m_Rows = {StartupStep::MainThread, StartupStep::JobSystem, StartupStep::TypeRegistry}; }
};

TEST_F(PlayerLoopWithJobsTest, MainThreadJobsRunInTheFrame)
{
    InstallPlayerLoopCallbacks();
    int runs = 0;
    GetBackgroundJobQueue()->ScheduleMainThreadJob(&CountMainThreadJob, &runs);
    GetBackgroundJobQueue()->ScheduleMainThreadJob(&CountMainThreadJob, &runs);
    PlayerLoop();
    // Both jobs were queued before the loop, and a single frame runs them both.
    EXPECT_EQ(runs, 2);
}

TEST_F(PlayerLoopTest, TheMainThreadJobStepDoesNothingWithoutTheJobSystem)
{
    // Checks the precondition: with the default rows there is no queue, so the step meets a null
    // pointer. The test passes if the frame simply completes.
    ASSERT_EQ(GetBackgroundJobQueue(), nullptr);
    InstallPlayerLoopCallbacks();
    PlayerLoop();
}

// The managed runtime's queued finalisers run once a frame, after the
// scripts' updates.
class FinaliserRecorder final : public PlayerManagedCalls
{
public:
    // -2 is neither a slot number nor the -1 of the re-entry step.
    void RunPendingFinalizers() override { g_Visits.push_back(-2); }
};

TEST_F(PlayerLoopTest, QueuedManagedFinalisersRunOnceAFrameAfterTheUpdates)
{
    FinaliserRecorder recorder;
    PlayerManagedCalls* previous = g_PlayerManagedCalls.Set(&recorder);
    InstallPlayerLoopCallbacks();
    const int update = PlayerLoopSlot::BehaviourUpdate;
    SetStep(update, kRecorders[update]);
    for (int frame = 0; frame < 2; ++frame)
        PlayerLoop();
    // The recorder is a local, so the previous receiver goes back before it is destroyed.
    g_PlayerManagedCalls.Set(previous);
    EXPECT_EQ(g_Visits, (std::vector<int>{update, -2, update, -2}));
}

// --- installation ------------------------------------------------------------------------------

TEST_F(PlayerLoopTest, ThePlayerFillsOnlyItsOwnSlotsAndClearsThemAgain)
{
    // Filled before the installation, with a step the player does not own, to show that neither
    // installing nor removing touches it.
    SetStep(PlayerLoopSlot::AudioUpdate, kRecorders[PlayerLoopSlot::AudioUpdate]);
    InstallPlayerLoopCallbacks();
    for (const PlayerLoopInstallation& installation : GetPlayerLoopInstalledSteps())
    {
        const PlayerLoopEntry* entry = FindPlayerLoopEntry(installation.slot);
        // The lines below read through the entry, so a slot missing from the table has to end the
        // test here.
        ASSERT_NE(entry, nullptr) << installation.slot;
        EXPECT_EQ(entry->owner, PlayerLoopOwner::Player) << entry->name;
        EXPECT_EQ(GetPlayerLoopCallbacks().steps[installation.slot], installation.step) << entry->name;
    }

    // The fixture emptied the table, so after the removal every slot except AudioUpdate must be
    // null again.
    RemovePlayerLoopCallbacks();
    for (int slot = 0; slot < PlayerLoopCallbacks::kSlotCount; ++slot)
        EXPECT_EQ(GetPlayerLoopCallbacks().steps[slot],
                  slot == PlayerLoopSlot::AudioUpdate ? kRecorders[slot] : nullptr)
            << slot;
}

// A partly started engine: no input manager, no job system, no device.
TEST_F(PlayerLoopTest, APlayerFrameRunsWithoutTheOptionalServices)
{
    ReportCapture capture;
    InstallPlayerLoopCallbacks();
    for (int frame = 0; frame < 3; ++frame)
        PlayerLoop();
    EXPECT_TRUE(capture.Reports().empty());
}

// --- frame rate and pause state ------------------------------------------------------------------

TEST(PlayerLoopFrameRate, TheDisplayLinkRateIsTheTargetWithin30And60)
{
    struct Row
    {
        int32_t target;
        int32_t displayRate;
    };
    // Zero and negative targets give 30, 1 to 60 pass unchanged, and anything larger gives 60. The
    // low end is not raised to 30: a target of 1 stays 1.
    const Row rows[] = {{INT32_MIN, 30}, {-1, 30}, {0, 30}, {1, 1}, {30, 30}, {59, 59}, {60, 60}, {61, 60}, {1000, 60}};
    for (const Row& row : rows)
        EXPECT_EQ(GetDisplayLinkFrameRate(row.target), row.displayRate) << row.target;
}

TEST(PlayerLoopFrameRate, TheStoredValuesAreKeptAsGiven)
{
    // These tests have no fixture to restore the globals, so the old values are kept here and
    // written back at the end.
    const int32_t rate = GetTargetFrameRate();
    const int32_t pause = GetPlayerPauseState();
    // The setter does not clamp: -7 comes back as -7, and only GetDisplayLinkFrameRate maps such a
    // value to 30.
    SetTargetFrameRate(-7);
    EXPECT_EQ(GetTargetFrameRate(), -7);
    SetPlayerPauseState(kPlayerPaused);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPaused);
    SetTargetFrameRate(rate);
    SetPlayerPauseState(pause);
}
}  // namespace player_loop_tests
