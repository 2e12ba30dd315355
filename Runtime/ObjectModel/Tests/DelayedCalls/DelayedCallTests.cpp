// Delayed calls: due times on the clocks of the modes, the passes records run
// in, repeats (and the cap after a hitch), cancelling from inside a pass,
// clean-ups, delayed destruction and clearing.

#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"

#include <gmock/gmock.h>

#include <cmath>
#include <deque>
#include <functional>

#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Tests/Behaviours/BehaviourTestFixture.h"
#include "Runtime/ObjectModel/Tests/DelayedCalls/FakeTime.h"

using namespace behaviour_test;
using ::testing::ElementsAre;

namespace delayed_call_tests
{
using delayed_call_test_support::FakeTime;

// The user data of a test record: its name for the log, what its callback
// returns and what it does.
struct Job
{
    std::string name;
    int result = 0;
    std::function<void()> action;
};

int RunJob(Object*, void* userData)
{
    Job& job = *static_cast<Job*>(userData);
    g_Calls.push_back("call " + job.name);
    if (job.action)
        job.action();
    return job.result;
}

int OtherJob(Object*, void* userData)
{
    g_Calls.push_back("other " + static_cast<Job*>(userData)->name);
    return 0;
}

void CleanJob(void* userData)
{
    g_Calls.push_back("cleanup " + static_cast<Job*>(userData)->name);
}

bool SameName(void* userData, void* matchData)
{
    return static_cast<Job*>(userData)->name == *static_cast<std::string*>(matchData);
}

std::vector<std::string> g_Destroyed;

void RecordingDestroy(Object* object)
{
    g_Destroyed.push_back(object->GetName());
    DestroySingleObject(object);
}

class DelayedCallTest : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        m_PreviousServices = SetPlayerServices(&time);
        manager = Make<DelayedCallManager>();
        SetGameManager(ManagerIndex::DelayedCallManager, manager);
        SetHighLevelDestroyFunction(&RecordingDestroy);
        g_Destroyed.clear();
        target = Make<GameObject>();
        target->SetName("Target");
    }

    void TearDown() override
    {
        if (manager != nullptr)
            DestroySingleObject(manager);
        SetHighLevelDestroyFunction(nullptr);
        SetPlayerServices(m_PreviousServices);
        BehaviourTest::TearDown();
    }

    // A record of `job` for the target object.
    void Add(Job& job, int32_t mode, float delay, float repeatRate = 0.0f)
    {
        manager->CallDelayed(&RunJob, target->GetInstanceID(), &job, &CleanJob, mode, delay, repeatRate);
    }

    std::vector<double> DueTimes() const
    {
        std::vector<double> times;
        manager->ForEachCall([&](const DelayedCall& call) { times.push_back(call.time); });
        return times;
    }

    // Jobs outlive the case: records still pending are cleaned up when the
    // manager goes in TearDown.
    Job& MakeJob(const char* name, int result = 0, std::function<void()> action = {})
    {
        m_Jobs.push_back(Job{name, result, std::move(action)});
        return m_Jobs.back();
    }

    FakeTime time;
    DelayedCallManager* manager = nullptr;
    GameObject* target = nullptr;

private:
    PlayerServices* m_PreviousServices = nullptr;
    std::deque<Job> m_Jobs;
};
}  // namespace delayed_call_tests
using namespace delayed_call_tests;

// --- due times and passes ---------------------------------------------------------------------

TEST_F(DelayedCallTest, DelayCountsFromTheClockTheModeChooses)
{
    time.fixedTime = 5.0;
    time.frameTime = 7.0;
    time.currentTime = 6.0;
    struct Row
    {
        int32_t mode;
        double due;
    };
    const Row rows[] = {
        {kDelayedCallFixedStep, 6.0},     // fixed-step clock
        {kDelayedCallFrame, 8.0},         // frame clock
        {kDelayedCallModeInvoke, 6.0},    // the earlier of the two
        {kDelayedCallStartOfFrame, 7.0},  // neither: the current clock
        {kDelayedCallAfterSceneLoad | kDelayedCallNextFrame, 7.0},
    };
    for (const Row& row : rows)
    {
        Job& job = MakeJob("job");
        Add(job, row.mode, 1.0f);
        ASSERT_EQ(DueTimes().size(), 1u);
        EXPECT_DOUBLE_EQ(DueTimes()[0], row.due) << "mode " << row.mode;
        manager->ClearAll();
    }
    TakeCalls();
}

TEST_F(DelayedCallTest, RecordRunsOnlyInPassesOfItsMode)
{
    Job& fixed = MakeJob("fixed");
    Job& frame = MakeJob("frame");
    Job& start = MakeJob("start");
    Job& load = MakeJob("load");
    Add(fixed, kDelayedCallFixedStep, 0.0f);
    Add(frame, kDelayedCallFrame, 0.0f);
    Add(start, kDelayedCallStartOfFrame, 0.0f);
    Add(load, kDelayedCallAfterSceneLoad, 0.0f);
    time.NextFrame(0.0);

    PlayerLoopDelayedCallsFrame();
    EXPECT_THAT(TakeCalls(), ElementsAre("call frame"));
    PlayerLoopDelayedCallsStartOfFrame();
    PlayerLoopDelayedCallsFixedStep();
    PlayerLoopDelayedCallsAfterSceneLoad();
    EXPECT_THAT(TakeCalls(), ElementsAre("call start", "call fixed", "call load"));
    EXPECT_EQ(manager->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, RecordIsNotRunBeforeItsDueTime)
{
    Job& job = MakeJob("job");
    Add(job, kDelayedCallFrame, 2.0f);
    time.NextFrame(1.999);
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre());
    time.NextFrame(2.0);
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre("call job"));
}

TEST_F(DelayedCallTest, RecordAddedDuringAPassWaitsForTheNextMatchingPass)
{
    Job& late = MakeJob("late");
    Job& first = MakeJob("first", 0, [&] { Add(late, kDelayedCallFrame, 0.0f); });
    Add(first, kDelayedCallFrame, 0.0f);
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre("call first"));
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre("call late"));
}

TEST_F(DelayedCallTest, RecordsDueAtTheSameTimeRunInTheOrderAdded)
{
    Job& a = MakeJob("a");
    Job& b = MakeJob("b");
    Job& c = MakeJob("c");
    Add(a, kDelayedCallFrame, 1.0f);
    Add(b, kDelayedCallFrame, 1.0f);
    Add(c, kDelayedCallFrame, 0.5f);
    time.NextFrame(1.0);
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre("call c", "call a", "call b"));
}

TEST_F(DelayedCallTest, NextFrameRecordAddedInFrameNRunsInFrameNPlusOne)
{
    time.NextFrame(1.0);
    Job& job = MakeJob("job");
    Add(job, kDelayedCallModeCoroutine, 0.0f);
    manager->Update(kDelayedCallFrame);
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre()) << "frame n";
    time.NextFrame(1.02);
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre("call job"));
}

TEST_F(DelayedCallTest, PassedOverRecordsOfOtherPassesStayInPlace)
{
    Job& fixed = MakeJob("fixed");
    Job& frame = MakeJob("frame");
    Add(fixed, kDelayedCallFixedStep, 0.0f);
    Add(frame, kDelayedCallFrame, 0.0f);
    time.NextFrame(1.0);
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre("call frame"));
    EXPECT_EQ(manager->GetCallCount(), 1u);
    manager->Update(kDelayedCallFixedStep);
    EXPECT_THAT(TakeCalls(), ElementsAre("call fixed"));
}

// --- repeats -------------------------------------------------------------------------------------------

TEST_F(DelayedCallTest, RepeatThatIsLateRunsOncePerMissedRepeatInOnePass)
{
    Job& job = MakeJob("job");
    Add(job, kDelayedCallModeInvoke, 0.1f, 0.1f);
    time.NextFrame(0.35);
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre("call job", "call job", "call job"));
    ASSERT_EQ(DueTimes().size(), 1u);
    EXPECT_NEAR(DueTimes()[0], 0.4, 1e-6);
}

TEST_F(DelayedCallTest, RepeatingRecordsInterleaveByDueTime)
{
    Job& fast = MakeJob("fast");
    Job& slow = MakeJob("slow");
    Add(fast, kDelayedCallModeInvoke, 0.1f, 0.1f);
    Add(slow, kDelayedCallModeInvoke, 0.15f, 0.15f);
    time.NextFrame(0.31);
    manager->Update(kDelayedCallFrame);
    // Due at 0.1 fast, 0.15 slow, 0.2 fast, then fast and slow at about 0.3
    // (0.1f tripled lies just below 0.15f doubled).
    EXPECT_THAT(TakeCalls(), ElementsAre("call fast", "call slow", "call fast", "call fast", "call slow"));
}

TEST_F(DelayedCallTest, RepeatOfMinusOneOnNextFrameRunsOncePerFrame)
{
    Job& job = MakeJob("job");
    Add(job, kDelayedCallModeCoroutine, 0.0f, -1.0f);
    for (int frame = 1; frame <= 3; ++frame)
    {
        time.NextFrame(frame * 0.02);
        manager->Update(kDelayedCallFrame);
        manager->Update(kDelayedCallFrame);
    }
    EXPECT_THAT(TakeCalls(), ElementsAre("call job", "call job", "call job"));
    EXPECT_EQ(manager->GetCallCount(), 1u);
}

TEST_F(DelayedCallTest, NegativeRepeatWithoutNextFrameRunsOncePerFrameInsteadOfForEver)
{
    Job& job = MakeJob("job");
    Add(job, kDelayedCallModeInvoke, 0.0f, -0.5f);
    for (int frame = 1; frame <= 2; ++frame)
    {
        time.NextFrame(frame * 0.02);
        manager->Update(kDelayedCallFixedStep);
        manager->Update(kDelayedCallFrame);
    }
    EXPECT_THAT(TakeCalls(), ElementsAre("call job", "call job"));
}

TEST_F(DelayedCallTest, RepeatFarBehindRunsAtMostTheCapThenDropsWhatItMissed)
{
    int runs = 0;
    Job& job = MakeJob("job", 0, [&] { ++runs; });
    Add(job, kDelayedCallModeInvoke, 0.001f, 0.001f);
    time.NextFrame(10.0);
    manager->Update(kDelayedCallFrame);
    EXPECT_EQ(runs, DelayedCallManager::kMaxRunsPerPass);
    ASSERT_EQ(DueTimes().size(), 1u);
    EXPECT_GT(DueTimes()[0], 10.0);
    EXPECT_LE(DueTimes()[0], 10.0 + 0.001 + 1e-9);

    runs = 0;
    manager->Update(kDelayedCallFrame);
    EXPECT_EQ(runs, 0) << "the missed repeats are gone";
    time.NextFrame(10.0105);
    manager->Update(kDelayedCallFrame);
    EXPECT_GE(runs, 10);
    EXPECT_LE(runs, 11);
    TakeCalls();
}

TEST_F(DelayedCallTest, RepeatTooSmallToMoveTheClockStopsAtTheCap)
{
    int runs = 0;
    Job& job = MakeJob("job", 0, [&] { ++runs; });
    Add(job, kDelayedCallModeInvoke, 0.0f, 1e-30f);
    time.NextFrame(1e6);
    manager->Update(kDelayedCallFrame);
    EXPECT_EQ(runs, DelayedCallManager::kMaxRunsPerPass);
    manager->Update(kDelayedCallFrame);
    EXPECT_EQ(runs, DelayedCallManager::kMaxRunsPerPass) << "waits for the next frame";
    TakeCalls();
}

TEST_F(DelayedCallTest, RepeatingCallbackThatCancelsItselfStops)
{
    Job& job = MakeJob("job");
    job.action = [&] { manager->CancelCallDelayed(target->GetInstanceID(), &RunJob, nullptr, nullptr); };
    Add(job, kDelayedCallModeInvoke, 0.1f, 0.1f);
    time.NextFrame(1.0);
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre("call job", "cleanup job"));
    EXPECT_EQ(manager->GetCallCount(), 0u);
}

// --- results, clean-ups, dead objects ----------------------------------------------------------------

TEST_F(DelayedCallTest, CleanupFollowsANonRepeatingCallbackOnlyWhenItReturnsOne)
{
    Job& keeps = MakeJob("keeps", 0);
    Job& frees = MakeJob("frees", 1);
    Add(keeps, kDelayedCallFrame, 0.0f);
    Add(frees, kDelayedCallFrame, 0.0f);
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre("call keeps", "call frees", "cleanup frees"));
}

TEST_F(DelayedCallTest, RepeatingCallbackNeverTriggersItsCleanup)
{
    Job& job = MakeJob("job", 1);
    Add(job, kDelayedCallFrame, 0.0f, 1.0f);
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre("call job"));
}

TEST_F(DelayedCallTest, RecordOfADeadOrMissingObjectIsDroppedWithItsCleanup)
{
    Job& noObject = MakeJob("noObject");
    Job& dead = MakeJob("dead");
    manager->CallDelayed(&RunJob, 0, &noObject, &CleanJob, kDelayedCallFrame, 0.0f, 0.0f);
    GameObject* doomed = Make<GameObject>();
    manager->CallDelayed(&RunJob, doomed->GetInstanceID(), &dead, &CleanJob, kDelayedCallFrame, 0.0f, 0.5f);
    DestroySingleObject(doomed);

    manager->Update(kDelayedCallFixedStep);
    EXPECT_THAT(TakeCalls(), ElementsAre()) << "not a matching pass";
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre("cleanup noObject", "cleanup dead"));
    EXPECT_EQ(manager->GetCallCount(), 0u);
}

// --- cancelling --------------------------------------------------------------------------------------

TEST_F(DelayedCallTest, CancelFromACallbackRemovesTheRecordThePassWouldRunNext)
{
    Job& next = MakeJob("next");
    Job& after = MakeJob("after");
    Job& first = MakeJob("first", 0, [&] {
        std::string name = "next";
        manager->CancelCallDelayed(target->GetInstanceID(), &RunJob, &SameName, &name);
    });
    Add(first, kDelayedCallFrame, 0.0f);
    Add(next, kDelayedCallFrame, 0.0f);
    Add(after, kDelayedCallFrame, 0.0f);
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre("call first", "cleanup next", "call after"));
}

TEST_F(DelayedCallTest, CancelMatchesObjectCallbackAndUserData)
{
    GameObject* other = Make<GameObject>();
    Job& a = MakeJob("a");
    Job& b = MakeJob("b");
    Job& c = MakeJob("c");
    Job& d = MakeJob("d");
    Add(a, kDelayedCallFrame, 1.0f);
    Add(b, kDelayedCallFrame, 1.0f);
    manager->CallDelayed(&RunJob, other->GetInstanceID(), &c, &CleanJob, kDelayedCallFrame, 1.0f, 0.0f);
    manager->CallDelayed(&OtherJob, target->GetInstanceID(), &d, &CleanJob, kDelayedCallFrame, 1.0f, 0.0f);

    std::string name = "b";
    EXPECT_TRUE(manager->HasDelayedCall(target->GetInstanceID(), &RunJob, &SameName, &name));
    manager->CancelCallDelayed(target->GetInstanceID(), &RunJob, &SameName, &name);
    EXPECT_FALSE(manager->HasDelayedCall(target->GetInstanceID(), &RunJob, &SameName, &name));
    EXPECT_THAT(TakeCalls(), ElementsAre("cleanup b"));

    manager->CancelCallDelayed(target->GetInstanceID(), &RunJob, nullptr, nullptr);
    EXPECT_THAT(TakeCalls(), ElementsAre("cleanup a"));
    EXPECT_TRUE(manager->HasDelayedCall(other->GetInstanceID(), &RunJob, nullptr, nullptr));
    EXPECT_TRUE(manager->HasDelayedCall(target->GetInstanceID(), &OtherJob, nullptr, nullptr));

    manager->CancelCallDelayed2(target->GetInstanceID(), &RunJob, &OtherJob);
    manager->CancelCallDelayed2(other->GetInstanceID(), &OtherJob, &RunJob);
    EXPECT_THAT(TakeCalls(), ElementsAre("cleanup d", "cleanup c"));
    EXPECT_EQ(manager->GetCallCount(), 0u);
}

// --- delayed destruction -----------------------------------------------------------------------------

TEST_F(DelayedCallTest, DestroyObjectDelayedDestroysInTheFirstPassTwoSecondsLater)
{
    time.NextFrame(1.0);
    DestroyObjectDelayed(target, 2.0f);
    time.NextFrame(2.99);
    PlayerLoopDelayedCallsFrame();
    EXPECT_TRUE(g_Destroyed.empty());
    time.NextFrame(3.0);
    PlayerLoopDelayedCallsStartOfFrame();
    EXPECT_TRUE(g_Destroyed.empty()) << "the start-of-frame pass is not one of its passes";
    PlayerLoopDelayedCallsFixedStep();
    EXPECT_THAT(g_Destroyed, ElementsAre("Target"));
    target = nullptr;
}

TEST_F(DelayedCallTest, DestroyObjectDelayedOfAnObjectAlreadyGoneDoesNothing)
{
    DestroyObjectDelayed(target, 0.0f);
    DestroySingleObject(target);
    target = nullptr;
    manager->Update(kDelayedCallFrame);
    EXPECT_TRUE(g_Destroyed.empty());
    EXPECT_EQ(manager->GetCallCount(), 0u);
}

// --- clearing ----------------------------------------------------------------------------------------

TEST_F(DelayedCallTest, ClearAllRunsRunOnClearCallbacksOfLiveObjectsAndEveryCleanup)
{
    GameObject* doomed = Make<GameObject>();
    Job& invoke = MakeJob("invoke");
    Job& onClear = MakeJob("onClear");
    Job& deadOnClear = MakeJob("deadOnClear");
    Add(invoke, kDelayedCallModeInvoke, 5.0f);
    Add(onClear, kDelayedCallModeDestroy, 1.0f);
    manager->CallDelayed(&RunJob, doomed->GetInstanceID(), &deadOnClear, &CleanJob, kDelayedCallModeDestroy, 0.5f,
                         0.0f);
    DestroySingleObject(doomed);

    manager->ClearAll();
    EXPECT_THAT(TakeCalls(), ElementsAre("cleanup deadOnClear", "call onClear", "cleanup onClear", "cleanup invoke"));
    EXPECT_EQ(manager->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, RecordsAddedWhileClearingGetTheirCleanupButNoCall)
{
    Job& again = MakeJob("again");
    Job& onClear = MakeJob("onClear", 0, [&] { Add(again, kDelayedCallModeDestroy, 0.0f); });
    Add(onClear, kDelayedCallModeDestroy, 0.0f);
    manager->ClearAll();
    EXPECT_THAT(TakeCalls(), ElementsAre("call onClear", "cleanup onClear", "cleanup again"));
}

TEST_F(DelayedCallTest, ClearAllFromACallbackEndsThePass)
{
    Job& later = MakeJob("later");
    Job& first = MakeJob("first", 0, [&] { manager->ClearAll(); });
    Add(first, kDelayedCallFrame, 0.0f);
    Add(later, kDelayedCallFrame, 0.0f);
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre("call first", "cleanup later"));
}

TEST_F(DelayedCallTest, DestroyingTheManagerCarriesOutPendingDestructions)
{
    DestroyObjectDelayed(target, 100.0f);
    DestroySingleObject(manager);
    manager = nullptr;
    EXPECT_THAT(g_Destroyed, ElementsAre("Target"));
    EXPECT_EQ(GetDelayedCallManagerPtr(), nullptr);
    target = nullptr;
}

// --- the global front and bad input --------------------------------------------------------------------

TEST_F(DelayedCallTest, GlobalCallDelayedWithoutTheManagerRunsTheCleanupAtOnce)
{
    SetGameManager(ManagerIndex::DelayedCallManager, nullptr);
    Job& job = MakeJob("job");
    ReportCapture capture;  // a debug build asserts
    CallDelayed(&RunJob, target->GetInstanceID(), &job, &CleanJob, kDelayedCallFrame, 0.0f);
    EXPECT_THAT(TakeCalls(), ElementsAre("cleanup job"));
    SetGameManager(ManagerIndex::DelayedCallManager, manager);
}

TEST_F(DelayedCallTest, NotANumberDelayIsReportedAndRunsOnceWithoutDelay)
{
    ReportCapture capture;
    Job& job = MakeJob("job");
    Add(job, kDelayedCallFrame, NAN, NAN);
    EXPECT_TRUE(capture.Contains("CallDelayed: the delay and the repeat rate must be numbers"));
    manager->Update(kDelayedCallFrame);
    manager->Update(kDelayedCallFrame);
    EXPECT_THAT(TakeCalls(), ElementsAre("call job"));
}

TEST_F(DelayedCallTest, DelayedCallManagerIsGlobalManagerEightWithClassId98)
{
    const TypeRecord* type = FindTypeByName("DelayedCallManager");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->classId, 98);
    EXPECT_NE(type->factory, nullptr);
    EXPECT_STREQ(GetGameManagerClassName(ManagerIndex::DelayedCallManager), "DelayedCallManager");
    EXPECT_EQ(ManagerIndex::DelayedCallManager, 8);
    EXPECT_EQ(&GetDelayedCallManager(), manager);
    EXPECT_STREQ(manager->GetName(), "DelayedCallManager");
}
