/*
 * Tests the job queue through its public calls and, where it matters, through the state of its job
 * groups. Tests on a main queue run with 1, 2 and 4 workers and check results that hold for any
 * interleaving: each index runs once, completions come last, dependencies are kept and groups
 * return to the pools. Tests on a queue without workers run everything inside the waiting call, so
 * exact event orders, generations and marks can be compared. The rest cover shutdown, the
 * semaphore and the creation of the whole job system. Data handed to a job lives in the test, so
 * fences are waited on, or the queue is shut down, before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Jobs/BackgroundJobQueue.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Jobs/JobQueueInternal.h"
#include "Runtime/CoreServices/Jobs/JobSystem.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"

namespace job_queue_tests
{
using testsupport::DeadlockGuard;
using testsupport::WaitUntil;

// --- worker count -------------------------------------------------------------

TEST(JobQueueWorkerCountTest, FollowsTheProcessorsWithinOneTo128)
{
    struct Row
    {
        const char* name;
        int requested;
        int processors;
        int expected;
    };
    // A request of -1 means one worker less than there are processors, and the result is clamped
    // to 1 to 128: 200 processors give 199, cut to 128. Any other request ignores the processors
    // and is only clamped, so -7 on four processors gives 1 and not 3.
    const Row rows[] = {
        {"one processor still gets one worker", -1, 1, 1}, {"four processors give three", -1, 4, 3},
        {"200 processors give 128", -1, 200, 128},         {"an explicit count is kept", 5, 2, 5},
        {"an explicit 0 is raised to 1", 0, 8, 1},         {"too many is clamped", 300, 1, 128},
        {"a negative count is raised to 1", -7, 4, 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ComputeMainJobQueueWorkerCount(row.requested, row.processors), row.expected) << row.name;
}

// --- a main queue per test -----------------------------------------------------

struct Counters
{
    std::atomic<int> calls{0};
    // Indexed directly by the iteration, so a loop using CountIndex must stay below 64 iterations;
    // the largest here has 16.
    std::atomic<int> indexHits[64] = {};
    std::atomic<int> completions{0};
    // Starts at -1 so that a completion that never ran differs from one that saw no calls.
    std::atomic<int> callsSeenByCompletion{-1};
};

void CountCall(void* data)
{
    static_cast<Counters*>(data)->calls.fetch_add(1);
}

void CountIndex(void* data, std::uint32_t index)
{
    auto* counters = static_cast<Counters*>(data);
    counters->indexHits[index].fetch_add(1);
    counters->calls.fetch_add(1);
}

void CountCompletion(void* data)
{
    auto* counters = static_cast<Counters*>(data);
    // The snapshot of calls is taken inside the completion, so an iteration that finishes later
    // shows up as a number below the loop's length.
    counters->callsSeenByCompletion.store(counters->calls.load());
    counters->completions.fetch_add(1);
}

// Creates a main queue with the number of workers given by the test parameter. With one worker the
// waiting main thread is often the only other thread that can run jobs.
class MainJobQueueTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { CreateMainJobQueue("Test Job Queue", "Test Worker", GetParam()); }
    void TearDown() override { DestroyMainJobQueue(); }
    DeadlockGuard m_Guard{"job queue test"};
};

INSTANTIATE_TEST_SUITE_P(Workers, MainJobQueueTest, ::testing::Values(1, 2, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Workers";
                         });

TEST_P(MainJobQueueTest, EmptyFenceIsDoneAndWaitsReturnAtOnce)
{
    JobFence fence;
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_TRUE(IsFenceDone(fence));
    WaitForFence(fence);
    SyncFence(fence);
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_EQ(GetJobQueueWorkerCount(), GetParam());
}

TEST_P(MainJobQueueTest, SingleJobsRunInBothModes)
{
    // The casts to int give all entries one type, which the braced list needs; the combined flags
    // are an int already.
    for (int flags : {int(kJobScheduleDeferred), int(kJobScheduleImmediate),
                      kJobScheduleImmediate | kJobScheduleNoSentinelDependency})
    {
        Counters counters;
        JobFence fence;
        ScheduleJob(fence, &CountCall, &counters, flags);
        // The fence keeps its group even if the job has already run; only the wait in SyncFence
        // empties it.
        EXPECT_FALSE(fence.IsEmpty());
        SyncFence(fence);
        EXPECT_TRUE(fence.IsEmpty());
        EXPECT_EQ(counters.calls.load(), 1) << "flags " << flags;
    }
}

TEST_P(MainJobQueueTest, ForEachRunsEveryIndexOnceThenTheCompletionOnce)
{
    for (int flags : {int(kJobScheduleDeferred), int(kJobScheduleImmediate)})
    {
        Counters counters;
        JobFence fence;
        ScheduleJobForEach(fence, &CountIndex, &counters, 5, &CountCompletion, flags);
        // WaitForFence leaves the fence filled, unlike SyncFence, so IsFenceDone below looks at a
        // real group and not at an empty fence.
        WaitForFence(fence);
        EXPECT_TRUE(IsFenceDone(fence));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(counters.indexHits[i].load(), 1) << "index " << i;
        // Index 5 is one past the end and catches a range that was cut too long.
        EXPECT_EQ(counters.indexHits[5].load(), 0);
        EXPECT_EQ(counters.completions.load(), 1);
        EXPECT_EQ(counters.callsSeenByCompletion.load(), 5) << "the completion runs after all jobs";
    }
}

// A loop is handed out as ranges that idle threads split off a busy thread's
// range. The first iteration holds its thread until an iteration of the
// upper half ran elsewhere: were the rest of the range not split off for the
// other threads, the loop would never end. Every index still runs once, the
// completion once after all, and nothing stays pending.
struct SplitLoop
{
    static constexpr std::uint32_t kIterations = 3000;
    std::atomic<int> hits[kIterations] = {};
    // Raised by any iteration from 1500 on, half of the 3000, and awaited by iteration 0.
    std::atomic<bool> upperHalfRan{false};
    std::atomic<int> completions{0};
    std::atomic<int> hitsSeenByCompletion{-1};
    std::atomic<int> total{0};
};

void RunSplitIteration(void* data, std::uint32_t index)
{
    auto* loop = static_cast<SplitLoop*>(data);
    if (index == 0)
    {
        // Iteration 0 blocks its thread here. If the same thread also had to run the upper half,
        // the flag would never be raised and the wait would fail. With one worker, the second
        // thread is the main thread inside SyncFence.
        EXPECT_TRUE(WaitUntil([loop] { return loop->upperHalfRan.load(); })) << "the rest of the range was not stolen";
    }
    if (index >= SplitLoop::kIterations / 2)
        loop->upperHalfRan.store(true);
    loop->hits[index].fetch_add(1);
    loop->total.fetch_add(1);
}

void CompleteSplitLoop(void* data)
{
    auto* loop = static_cast<SplitLoop*>(data);
    loop->hitsSeenByCompletion.store(loop->total.load());
    loop->completions.fetch_add(1);
}

TEST_P(MainJobQueueTest, BusyThreadsHaveTheirRangesSplitAndStolen)
{
    for (int flags : {int(kJobScheduleDeferred), int(kJobScheduleImmediate)})
    {
        auto loop = std::make_unique<SplitLoop>();
        JobFence fence;
        ScheduleJobForEach(fence, &RunSplitIteration, loop.get(), SplitLoop::kIterations, &CompleteSplitLoop, flags);
        // The main thread helps from here on, so at least two threads work on the loop whatever
        // the parameter is.
        SyncFence(fence);
        int missed = 0;
        // Comparing with exactly 1 catches both an index that was skipped and one that ran twice
        // after a split.
        for (const std::atomic<int>& hit : loop->hits)
            missed += hit.load() != 1;
        EXPECT_EQ(missed, 0) << "flags " << flags;
        EXPECT_EQ(loop->completions.load(), 1);
        EXPECT_EQ(loop->hitsSeenByCompletion.load(), int(SplitLoop::kIterations));
        EXPECT_TRUE(WaitUntil([] { return GetJobQueue()->GetPendingJobCount() == 0; }));
    }
}

TEST_P(MainJobQueueTest, ForEachOfZeroSchedulesNothing)
{
    // Warm the pool so that the count below only moves for a group that is
    // kept in use.
    Counters warmCounters;
    JobFence warm;
    ScheduleJob(warm, &CountCall, &warmCounters, kJobScheduleImmediate);
    SyncFence(warm);
    // Baseline taken after one job has gone through the queue, so that groups allocated on first
    // use do not count against the loops below.
    const std::int64_t groups = GetAllocatedJobGroupCount();

    Counters counters;
    for (int i = 0; i < 100; ++i)
    {
        JobFence fence;
        // Flag values 0 and 1 alternate, giving 50 empty loops for each.
        ScheduleJobForEach(fence, &CountIndex, &counters, 0, &CountCompletion, i & 1);
        EXPECT_TRUE(fence.IsEmpty());
    }
    EXPECT_EQ(counters.completions.load(), 0);
    EXPECT_EQ(counters.calls.load(), 0);
    // If every empty loop kept its group, the count would rise by up to 100 instead of at most 1.
    EXPECT_LE(GetAllocatedJobGroupCount(), groups + 1) << "groups of empty loops go back to the pool";
}

// Rounds of many single jobs in flight at once, as a frame schedules them:
// finished groups come back to the pools, so later rounds reuse them instead
// of allocating more.
TEST_P(MainJobQueueTest, GroupsOfManyRoundsAreRecycled)
{
    constexpr int kJobs = 1024;
    constexpr int kRounds = 20;
    std::vector<JobFence> fences(kJobs);
    for (int flags : {int(kJobScheduleImmediate), int(kJobScheduleDeferred)})
    {
        Counters counters;
        std::int64_t afterFirstRound = 0;
        for (int round = 0; round < kRounds; ++round)
        {
            for (JobFence& fence : fences)
                ScheduleJob(fence, &CountCall, &counters, flags);
            for (JobFence& fence : fences)
                SyncFence(fence);
            // The first round may allocate as many groups as it has jobs in flight; the later 19
            // rounds are measured against it.
            if (round == 0)
                afterFirstRound = GetAllocatedJobGroupCount();
        }
        EXPECT_EQ(counters.calls.load(), kRounds * kJobs);
        // A round may start while groups of the last one are still on their
        // way back, and each thread holds back up to 128 freed groups; a
        // group lost or kept per job would add a round's worth every round.
        const std::int64_t slack = kJobs + (GetParam() + 1) * 128;
        // With 4 workers the slack is 1024 + 5 x 128 = 1664 groups, while one group lost per job
        // would add 19 x 1024 = 19456.
        EXPECT_LE(GetAllocatedJobGroupCount(), afterFirstRound + slack) << "flags " << flags;
    }
}

TEST_P(MainJobQueueTest, MultipleJobsAndACountOfZeroLeavesTheFenceAlone)
{
    Counters a, b, c;
    const JobDescription jobs[] = {{&CountCall, &a}, {&CountCall, &b}, {&CountCall, &c}};
    JobFence fence;
    ScheduleJobMultiple(fence, jobs, 3);
    // A fence is a group and a version. Both are compared, since a recycled group keeps its
    // address and differs only in its version.
    const JobFence before = fence;
    ScheduleJobMultiple(fence, jobs, 0);
    EXPECT_EQ(fence.group, before.group);
    EXPECT_EQ(fence.version, before.version);
    SyncFence(fence);
    EXPECT_EQ(a.calls.load() + b.calls.load() + c.calls.load(), 3);
}

// A job that holds its worker until the test lets it go.
struct Gate
{
    // The handshake runs in one direction: the job raises started, the test raises open, and the
    // job raises finished as its last act.
    std::atomic<bool> started{false};
    std::atomic<bool> open{false};
    std::atomic<bool> finished{false};
};

// Occupies whichever thread runs it until open is set. The Gate must outlive the job, and a test
// that never opens it would hang in its next wait.
void WaitAtGate(void* data)
{
    auto* gate = static_cast<Gate*>(data);
    gate->started.store(true);
    while (!gate->open.load())
        std::this_thread::yield();
    gate->finished.store(true);
}

TEST_P(MainJobQueueTest, SchedulingOntoARunningFenceWaitsForItFirst)
{
    Gate gate;
    JobFence fence;
    ScheduleJob(fence, &WaitAtGate, &gate, kJobScheduleImmediate);
    // Another thread has to open the gate, as this one blocks inside the second ScheduleJob. It
    // works whether a worker or the waiting thread itself picked up the job, since either raises
    // started.
    std::thread opener([&] {
        WaitUntil([&] { return gate.started.load(); });
        gate.open.store(true);
    });
    Counters counters;
    ScheduleJob(fence, &CountCall, &counters);
    // Checked before SyncFence, so only the schedule call itself can have waited for the first
    // job.
    EXPECT_TRUE(gate.finished.load()) << "the previous group finished before the new schedule returned";
    SyncFence(fence);
    EXPECT_EQ(counters.calls.load(), 1);
    opener.join();
}

// The main thread sleeps when it has nothing to run; the finishing worker
// must wake it, whichever side gets there first.
TEST_P(MainJobQueueTest, MainThreadWaitingOnABusyWorkerIsWoken)
{
    ASSERT_TRUE(CurrentThread::IsMainThread());
    // Each round is a new race between the main thread going to sleep and the worker finishing;
    // repeating it gives both orders a chance to occur. A lost wake-up would leave SyncFence
    // hanging until the guard steps in.
    for (int round = 0; round < 50; ++round)
    {
        Gate gate;
        JobFence fence;
        ScheduleJob(fence, &WaitAtGate, &gate, kJobScheduleImmediate);
        std::thread opener([&] {
            WaitUntil([&] { return gate.started.load(); });
            gate.open.store(true);
        });
        SyncFence(fence);
        EXPECT_TRUE(gate.finished.load());
        opener.join();
    }
}

TEST_P(MainJobQueueTest, OtherThreadsScheduleAndWaitToo)
{
    constexpr int kThreads = 3;
    // Sized at construction because Counters holds atomics and cannot be moved by a growing
    // vector. Each thread gets its own element, so the totals can be checked per thread.
    std::vector<Counters> counters(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
            {
                JobFence fence;
                ScheduleJobForEach(fence, &CountIndex, &counters[t], 16, nullptr, round & 1);
                SyncFence(fence);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Each thread runs 20 rounds of 16 iterations, 320 calls in all.
    for (const Counters& c : counters)
        EXPECT_EQ(c.calls.load(), 20 * 16);
}

// Stages depend on each other: every job of stage s must see all of stage
// s - 1 done, whatever the modes and the number of workers.
struct Pipeline
{
    static constexpr int kStages = 12;
    static constexpr int kWidth = 8;
    // One count per stage, raised once by each of its 8 iterations, so 8 means that the stage is
    // complete.
    std::atomic<int> done[kStages] = {};
    std::atomic<int> violations{0};
    std::atomic<int> completionDone[kStages] = {};
};

struct StageData
{
    Pipeline* pipeline;
    int stage;
};

void RunStageJob(void* data, std::uint32_t)
{
    auto* stage = static_cast<StageData*>(data);
    Pipeline& pipeline = *stage->pipeline;
    // Both the 8 iterations and the completion of the previous stage must be visible. Counting the
    // iterations alone would miss a dependent that started between the last iteration and the
    // completion.
    if (stage->stage > 0 && (pipeline.done[stage->stage - 1].load() != Pipeline::kWidth ||
                             pipeline.completionDone[stage->stage - 1].load() != 1))
        pipeline.violations.fetch_add(1);
    pipeline.done[stage->stage].fetch_add(1);
}

void CompleteStage(void* data)
{
    auto* stage = static_cast<StageData*>(data);
    stage->pipeline->completionDone[stage->stage].fetch_add(1);
}

TEST_P(MainJobQueueTest, DependentGroupsRunAfterTheirDependencyAndItsCompletion)
{
    // The two bits of pattern choose the modes: bit 0 for even stages, bit 1 for odd ones. Pattern
    // 0 defers all stages, 1 makes the even ones immediate, 2 the odd ones, and 3 makes all of
    // them immediate.
    for (int pattern = 0; pattern < 4; ++pattern)
    {
        Pipeline pipeline;
        StageData stages[Pipeline::kStages];
        JobFence fences[Pipeline::kStages];
        for (int s = 0; s < Pipeline::kStages; ++s)
        {
            stages[s] = {&pipeline, s};
            const int flags = ((pattern >> (s & 1)) & 1) ? kJobScheduleImmediate : kJobScheduleDeferred;
            ScheduleJobForEachDepends(fences[s], &RunStageJob, &stages[s], Pipeline::kWidth,
                                      s > 0 ? fences[s - 1] : JobFence(), &CompleteStage, flags);
        }
        // Only the last fence is waited on, so the wait has to bring the 11 stages before it to
        // their end through the chain of dependencies.
        SyncFence(fences[Pipeline::kStages - 1]);
        for (int s = 0; s < Pipeline::kStages; ++s)
        {
            EXPECT_TRUE(IsFenceDone(fences[s]));
            EXPECT_EQ(pipeline.done[s].load(), Pipeline::kWidth);
        }
        EXPECT_EQ(pipeline.violations.load(), 0) << "pattern " << pattern;
    }
}

// The same loop gives the same result with any number of workers.
void HashIndex(void* data, std::uint32_t index)
{
    auto* slots = static_cast<std::uint64_t*>(data);
    // Each iteration depends on its index alone and writes only its own slot, so no locking is
    // needed and the order cannot change the result. The unsigned multiplication wraps around by
    // definition.
    std::uint64_t value = index + 1;
    for (int i = 0; i < 32; ++i)
        value = value * 6364136223846793005ull + 1442695040888963407ull;
    slots[index] = value;
}

TEST_P(MainJobQueueTest, ResultsDoNotDependOnTheWorkerCount)
{
    std::vector<std::uint64_t> slots(4096);
    JobFence fence;
    ScheduleJobForEach(fence, &HashIndex, slots.data(), static_cast<std::uint32_t>(slots.size()), nullptr,
                       kJobScheduleImmediate);
    SyncFence(fence);
    // The reference result comes from calling the same function in a plain loop on this thread.
    std::vector<std::uint64_t> serial(slots.size());
    for (std::uint32_t i = 0; i < serial.size(); ++i)
        HashIndex(serial.data(), i);
    EXPECT_EQ(slots, serial);
}

std::string CurrentThreadName()
{
    // Zeroed first, so the result is an empty string if the name cannot be read.
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

void RecordThreadName(void* data)
{
    *static_cast<std::string*>(data) = CurrentThreadName();
}

TEST_P(MainJobQueueTest, WorkersCarryTheWorkerName)
{
    // Keep the main thread out of the way: it only checks the fence.
    std::string name;
    JobFence fence;
    ScheduleJob(fence, &RecordThreadName, &name, kJobScheduleImmediate);
    // Polling keeps the main thread from running the job under its own name. It is an ASSERT
    // because the string may still be written to until the fence is done.
    ASSERT_TRUE(WaitUntil([&] { return IsFenceDone(fence); }));
    EXPECT_EQ(name, "Test Worker");
    EXPECT_STREQ(GetJobQueue()->GetName(), "Test Job Queue");
}

// --- queues without workers: every step is deterministic ---------------------------

struct Trace
{
    // The vector has no lock, so two threads must not add at the same time. On a queue without
    // workers, the waiting thread does all the adding.
    std::vector<std::string> events;
    void Add(const char* event) { events.emplace_back(event); }
};

void TraceA(void* data)
{
    static_cast<Trace*>(data)->Add("A");
}
void TraceB(void* data)
{
    static_cast<Trace*>(data)->Add("B");
}
void TraceForEachA(void* data, std::uint32_t)
{
    static_cast<Trace*>(data)->Add("a");
}
void TraceCompletionA(void* data)
{
    static_cast<Trace*>(data)->Add("A done");
}

// Owns a queue with no workers, separate from the main queue. Nothing runs until a test waits, and
// then it runs on the test's thread, which makes the order of events and the state of groups
// between two calls predictable.
class WorkerlessQueueTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The queue must go before the shared pools are freed, because work it still holds is
        // handed back to them.
        delete m_Queue;
        DestroyMainJobQueue();  // frees the shared pools
    }
    JobQueue* m_Queue = new JobQueue(0, 0, -1, 0, "No Workers", "Nobody");
    DeadlockGuard m_Guard{"workerless queue test"};
};

TEST_F(WorkerlessQueueTest, RecycledGroupsFenceStillReadsDone)
{
    Trace trace;
    JobFence first;
    m_Queue->ScheduleJobDepends(first, &TraceA, &trace, JobFence(), kJobScheduleImmediate);
    m_Queue->WaitForFence(first);
    EXPECT_TRUE(IsFenceDone(first));

    JobFence second;
    m_Queue->ScheduleJobDepends(second, &TraceB, &trace, JobFence(), kJobScheduleImmediate);
    // The same group now serves two fences, and only the version tells them apart. Without this
    // check the test could pass on two different groups and say nothing about recycling.
    ASSERT_EQ(second.group, first.group) << "the finished group is reused first";
    EXPECT_NE(second.version, first.version);
    // Without workers the second job cannot have run yet, so its fence must read as open while the
    // older fence of the same group reads as done.
    EXPECT_FALSE(IsFenceDone(second));
    EXPECT_TRUE(IsFenceDone(first)) << "an old fence of a recycled group reads as done";
    m_Queue->WaitForFence(second);
    EXPECT_TRUE(IsFenceDone(second));
    EXPECT_EQ(trace.events, (std::vector<std::string>{"A", "B"}));
}

TEST_F(WorkerlessQueueTest, ImmediateGroupStartsItsDeferredDependency)
{
    Trace trace;
    JobFence dependency;
    m_Queue->ScheduleJobForEachDepends(dependency, &TraceForEachA, &trace, 2, JobFence(), &TraceCompletionA,
                                       kJobScheduleDeferred);
    // A group's generation is two below the fence's version until the group is started and one
    // below it afterwards. A fence of version 12, for example, would see 10 and then 11.
    const std::uint32_t notStarted = dependency.version - 2;
    EXPECT_EQ(dependency.group->Generation(), notStarted);

    JobFence dependent;
    m_Queue->ScheduleJobDepends(dependent, &TraceB, &trace, dependency, kJobScheduleImmediate);
    EXPECT_EQ(dependency.group->Generation(), dependency.version - 1) << "scheduling the dependent started it";
    // Starting a group only makes its jobs available. They run when somebody waits, as this queue
    // has no worker to take them.
    EXPECT_TRUE(trace.events.empty());

    m_Queue->WaitForFence(dependent);
    // The dependent comes after the dependency's completion, not merely after its two iterations.
    EXPECT_EQ(trace.events, (std::vector<std::string>{"a", "a", "A done", "B"}));
    EXPECT_TRUE(IsFenceDone(dependency));
}

TEST_F(WorkerlessQueueTest, AWaiterStartsADeferredGroup)
{
    Trace trace;
    JobFence fence;
    m_Queue->ScheduleJobDepends(fence, &TraceA, &trace, JobFence(), kJobScheduleDeferred);
    EXPECT_FALSE(IsFenceDone(fence));
    // Remembered so that the group's state can be examined after the wait and compared with the
    // group the next call gets.
    JobGroup* group = fence.group;
    m_Queue->WaitForFence(fence);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"A"}));
    // The waiter took its own entry back: the group is in the pool again.
    EXPECT_EQ(group->remaining.load(), 0u);
    JobFence next;
    m_Queue->ScheduleJobDepends(next, &TraceB, &trace, JobFence(), kJobScheduleDeferred);
    EXPECT_EQ(next.group, group) << "the waiter's thread reuses the group first";
    m_Queue->WaitForFence(next);
}

// An entry under a newer one of a group nobody started keeps its mark (the
// group stays out of the pool) until the entries above it are gone.
TEST_F(WorkerlessQueueTest, AnEntryUnderAnUnstartedOneKeepsItsMark)
{
    Trace trace;
    JobFence older, newer;
    m_Queue->ScheduleJobDepends(older, &TraceA, &trace, JobFence(), kJobScheduleDeferred);
    m_Queue->ScheduleJobDepends(newer, &TraceB, &trace, JobFence(), kJobScheduleDeferred);
    JobGroup* olderGroup = older.group;
    JobGroup* newerGroup = newer.group;
    // Runs A, but the entry of the newer group is still queued and unstarted, so the older entry
    // cannot be taken out. What remains on the older group is the deferred mark alone.
    m_Queue->WaitForFence(older);
    EXPECT_EQ(olderGroup->remaining.load(), kJobDeferredMark);
    // Once the newer group has run, both entries can leave the FIFO, and the older group loses its
    // mark even though nobody waits on it again.
    m_Queue->WaitForFence(newer);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(newerGroup->remaining.load(), 0u);
    EXPECT_EQ(olderGroup->remaining.load(), 0u);
}

// Without workers nobody else takes entries out of the deferred FIFO: the
// waiters that ran the groups themselves must, or the FIFO (and every group
// it holds) grows with each deferred group.
TEST_F(WorkerlessQueueTest, WaitersTakeEntriesOfGroupsTheyRanOutOfTheFifo)
{
    Counters counters;
    std::vector<JobFence> fences(256);
    std::int64_t afterFirstRound = 0;
    for (int round = 0; round < 10; ++round)
    {
        for (JobFence& fence : fences)
            m_Queue->ScheduleJobDepends(fence, &CountCall, &counters, JobFence(), kJobScheduleDeferred);
        // Waiting in the order of scheduling means each group is run while newer, unstarted ones
        // are still queued, so entries pile up before they can be taken out.
        for (JobFence& fence : fences)
            m_Queue->WaitForFence(fence);
        if (round == 0)
            afterFirstRound = GetAllocatedJobGroupCount();
    }
    EXPECT_EQ(counters.calls.load(), 10 * 256);
    // If entries stayed in the FIFO, the nine later rounds would need 9 x 256 = 2304 more groups;
    // the limit allows 64.
    EXPECT_LE(GetAllocatedJobGroupCount(), afterFirstRound + 64);

    // Entries of groups nobody started stay for a worker or their own waiter.
    Trace trace;
    JobFence unstarted;
    m_Queue->ScheduleJobDepends(unstarted, &TraceA, &trace, JobFence(), kJobScheduleDeferred);
    // Each of these 32 waits cleans up after itself and comes across the unstarted group's entry.
    // It must neither run that group nor drop its entry.
    for (int i = 0; i < 32; ++i)
    {
        JobFence fence;
        m_Queue->ScheduleJobDepends(fence, &CountCall, &counters, JobFence(), kJobScheduleDeferred);
        m_Queue->WaitForFence(fence);
    }
    EXPECT_TRUE(trace.events.empty());
    // The job still runs when its own waiter arrives, which shows that the entry, or at least the
    // group, survived the clean-up.
    m_Queue->WaitForFence(unstarted);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"A"}));
}

TEST_F(WorkerlessQueueTest, ShutdownDropsQueuedWork)
{
    Counters counters;
    JobFence deferred, immediate;
    // Loops and single jobs are queued in both modes, so the shutdown has to empty the deferred
    // and the immediate side, each with both kinds of work.
    m_Queue->ScheduleJobForEachDepends(deferred, &CountIndex, &counters, 4, JobFence(), &CountCompletion, 0);
    m_Queue->ScheduleJobForEachDepends(immediate, &CountIndex, &counters, 4, JobFence(), nullptr,
                                       kJobScheduleImmediate);
    // Single jobs live inside their groups: dropping them must not hand them
    // to the record pool (the pools would free them twice).
    JobFence deferredSingle, immediateSingle;
    // CountCompletion serves as a plain job here; its count staying at 0 covers the single jobs as
    // well as the loop's completion.
    m_Queue->ScheduleJobDepends(deferredSingle, &CountCompletion, &counters, JobFence(), kJobScheduleDeferred);
    m_Queue->ScheduleJobDepends(immediateSingle, &CountCompletion, &counters, JobFence(), kJobScheduleImmediate);
    // The queue is shut down here and deleted later in TearDown, so the destructor also meets a
    // queue that has already stopped.
    m_Queue->Shutdown(JobQueue::kQuitImmediately);
    EXPECT_EQ(counters.calls.load(), 0);
    EXPECT_EQ(counters.completions.load(), 0);
    // The pools (freed in TearDown) take back what was dropped.
}

// --- queues with a busy worker ------------------------------------------------------

TEST(JobQueueShutdownTest, WorkerThatDequeuesAGroupAWaiterRanReleasesItsMark)
{
    DeadlockGuard guard("deferred mark");
    auto* queue = new JobQueue(1, 0, -1, 0, "One Worker", "Worker");
    Gate gate;
    JobFence busy;
    queue->ScheduleJobDepends(busy, &WaitAtGate, &gate, JobFence(), kJobScheduleImmediate);
    // The only worker must be inside the gate before anything is deferred. Otherwise it could take
    // the deferred entry itself and the waiter would not be the one to run the group.
    ASSERT_TRUE(WaitUntil([&] { return gate.started.load(); }));

    Trace trace;
    JobFence deferred, later;
    queue->ScheduleJobDepends(deferred, &TraceA, &trace, JobFence(), kJobScheduleDeferred);
    // A newer entry of a group nobody started keeps the first entry queued.
    queue->ScheduleJobDepends(later, &TraceB, &trace, JobFence(), kJobScheduleDeferred);
    JobGroup* group = deferred.group;
    queue->WaitForFence(deferred);  // the worker is busy: this thread runs it
    EXPECT_EQ(trace.events, (std::vector<std::string>{"A"}));
    // The job is done but its entry is still queued, so the mark keeps the group out of the pool
    // until the worker has dequeued that entry.
    EXPECT_EQ(group->remaining.load(), kJobDeferredMark);

    // The gate must open before the shutdown, which waits for the worker to drain the queue and
    // would otherwise never return.
    gate.open.store(true);
    queue->Shutdown(JobQueue::kQuitWhenIdle);  // the worker drains what is queued first
    // A appears once although the worker dequeued its entry too: it finds the group already run
    // and only releases the mark. B had no waiter, so the worker ran it.
    EXPECT_EQ(trace.events, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(group->remaining.load(), 0u) << "the worker released the mark and recycled the group";
    EXPECT_EQ(queue->GetPendingJobCount(), 0);
    delete queue;
    DestroyMainJobQueue();
}

TEST(JobQueueShutdownTest, QuitWhenIdleRunsEverythingQueued)
{
    DeadlockGuard guard("quit when idle");
    auto* queue = new JobQueue(2, 0, -1, 0, "Draining", "Worker");
    Counters counters;
    std::vector<JobFence> fences(50);
    // None of these fences is waited on; the shutdown alone must see that all 50 loops of 3
    // iterations and their completions run.
    for (JobFence& fence : fences)
        queue->ScheduleJobForEachDepends(fence, &CountIndex, &counters, 3, JobFence(), &CountCompletion, 0);
    queue->Shutdown(JobQueue::kQuitWhenIdle);
    EXPECT_EQ(counters.calls.load(), 150);
    EXPECT_EQ(counters.completions.load(), 50);
    delete queue;
    DestroyMainJobQueue();
}

TEST(JobSemaphoreTest, ReleasesAreCappedAtTheMaximum)
{
    DeadlockGuard guard("job semaphore");
    JobSemaphore semaphore(2);
    // Five releases on a maximum of 2 leave two permits, which the two waits below use up without
    // sleeping.
    semaphore.Release(5);
    semaphore.Wait();
    semaphore.Wait();
    // A third wait would sleep: release one sleeper from another thread.
    std::atomic<bool> woke{false};
    // The waiter needs its own thread, as the release comes from this one. Whether the release
    // happens before or after the sleeper starts to wait, the permit is there for it and join
    // returns.
    std::thread sleeper([&] {
        semaphore.Wait();
        woke.store(true);
    });
    semaphore.Release(1);
    sleeper.join();
    EXPECT_TRUE(woke.load());
}

// --- the job system ------------------------------------------------------------------

TEST(JobSystemTest, CreatesTheMainAndBackgroundQueues)
{
    DeadlockGuard guard("job system");
    // Must be set before the job system is created, which derives its worker count from it: 3
    // processors minus one give the 2 workers checked below.
    SetProcessorCountOverride(3);
    CreateJobSystem();
    ASSERT_NE(GetJobQueue(), nullptr);
    EXPECT_STREQ(GetJobQueue()->GetName(), "Ombra Job System");
    EXPECT_STREQ(GetJobQueue()->GetWorkerName(), "Worker Thread");
    EXPECT_EQ(GetJobQueueWorkerCount(), 2);
    ASSERT_NE(GetBackgroundJobQueue(), nullptr);
    JobQueue& background = GetBackgroundJobQueue()->GetWorkerQueue();
    EXPECT_EQ(background.GetWorkerCount(), 16);
    EXPECT_STREQ(background.GetWorkerName(), "BackgroundWorker");

    std::string mainName, backgroundName;
    JobFence mainFence, backgroundFence;
    // One job goes to each queue, so the two recorded names show which set of threads ran them.
    ScheduleJob(mainFence, &RecordThreadName, &mainName, kJobScheduleImmediate);
    background.ScheduleJobDepends(backgroundFence, &RecordThreadName, &backgroundName, JobFence(),
                                  kJobScheduleImmediate);
    // The strings are written by worker threads and may be read only after both fences are done.
    // Polling also leaves the jobs to the workers, whose names are wanted.
    ASSERT_TRUE(WaitUntil([&] { return IsFenceDone(mainFence) && IsFenceDone(backgroundFence); }));
    EXPECT_EQ(mainName, "Worker Thread");
    // The name has 16 characters, and Linux allows 16 bytes including the terminating zero, so the
    // final r is cut off.
    EXPECT_EQ(backgroundName, "BackgroundWorke") << "the system keeps the first 15 characters";

    DestroyJobSystem();
    EXPECT_EQ(GetJobQueue(), nullptr);
    EXPECT_EQ(GetBackgroundJobQueue(), nullptr);
    // The override outlives the job system, so it is put back to 0 to keep the three processors
    // from affecting later tests.
    SetProcessorCountOverride(0);
}
}  // namespace job_queue_tests
