// Work stealing: each worker and the main thread keep their own deque of ready
// jobs and idle threads steal from the others. These tests make the stealing,
// waking and helping paths carry the work: threads that do not help, jobs
// that schedule and wait, dependency chains released by workers. Results are
// exact counts; a watchdog turns a lost job or wake-up into a failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Jobs/JobQueueInternal.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"

namespace job_stealing_tests
{
using testsupport::DeadlockGuard;
using testsupport::WaitUntil;

// --- the deque alone ---------------------------------------------------------------

// Records linked first..last, as groups hand them to a deque.
std::vector<JobRecord> MakeRecords(std::size_t count)
{
    std::vector<JobRecord> records(count);
    for (std::size_t i = 0; i < count; ++i)
        records[i].SetNext(i + 1 < count ? &records[i + 1] : nullptr);
    return records;
}

TEST(JobWorkDequeTest, OwnerTakesNewestThievesOldestAndAFullDequeHandsBackTheRest)
{
    auto deque = std::make_unique<JobWorkDeque>();
    EXPECT_EQ(deque->Pop(), nullptr);
    EXPECT_EQ(deque->Steal(), nullptr);
    EXPECT_TRUE(deque->LooksEmpty());

    std::vector<JobRecord> records = MakeRecords(4);
    std::int64_t pushed = 0;
    EXPECT_EQ(deque->PushChain(&records[0], &records[3], pushed), nullptr);
    EXPECT_EQ(pushed, 4);
    EXPECT_EQ(deque->Pop(), &records[3]);
    EXPECT_EQ(deque->Steal(), &records[0]);
    EXPECT_EQ(deque->Steal(), &records[1]);
    EXPECT_EQ(deque->Pop(), &records[2]);
    EXPECT_EQ(deque->Pop(), nullptr);
    EXPECT_TRUE(deque->LooksEmpty());

    // A chain may stop at `last` although its link goes on.
    pushed = 0;
    EXPECT_EQ(deque->PushChain(&records[1], &records[2], pushed), nullptr);
    EXPECT_EQ(pushed, 2);
    EXPECT_EQ(deque->Pop(), &records[2]);
    EXPECT_EQ(deque->Pop(), &records[1]);

    std::vector<JobRecord> many = MakeRecords(JobWorkDeque::kCapacity + 3);
    pushed = 0;
    EXPECT_EQ(deque->PushChain(&many.front(), &many.back(), pushed), &many[JobWorkDeque::kCapacity]);
    EXPECT_EQ(pushed, JobWorkDeque::kCapacity);
    EXPECT_EQ(deque->Steal(), &many[0]);
    pushed = 0;
    EXPECT_EQ(deque->PushChain(&many[JobWorkDeque::kCapacity], &many.back(), pushed),
              &many[JobWorkDeque::kCapacity + 1])
        << "one slot was free again";
    EXPECT_EQ(pushed, 1);
}

// The owner pushes chains and pops while three thieves steal: every record is
// taken exactly once, including the last-job races between the owner's pop
// and a steal.
TEST(JobWorkDequeTest, OwnerAndThievesTakeEveryRecordOnce)
{
    DeadlockGuard guard("deque stealing");
    constexpr std::size_t kRecords = 60000;
    constexpr int kThieves = 3;
    auto deque = std::make_unique<JobWorkDeque>();
    std::vector<JobRecord> records = MakeRecords(kRecords);
    std::vector<std::atomic<int>> taken(kRecords);
    std::atomic<bool> ownerDone{false};
    auto take = [&](JobRecord* record) { taken[static_cast<std::size_t>(record - records.data())].fetch_add(1); };

    std::vector<std::thread> thieves;
    for (int t = 0; t < kThieves; ++t)
    {
        thieves.emplace_back([&] {
            while (!ownerDone.load() || !deque->LooksEmpty())
            {
                if (JobRecord* record = deque->Steal())
                    take(record);
            }
        });
    }
    // Chains of 1..7 records, each followed by as many pops or one more: the
    // deque runs empty often, so the owner and the thieves meet on the last
    // record.
    std::size_t next = 0;
    int refused = 0;
    for (int round = 0; next < kRecords; ++round)
    {
        const std::size_t length = std::min<std::size_t>(1 + round % 7, kRecords - next);
        JobRecord* first = &records[next];
        JobRecord* last = &records[next + length - 1];
        next += length;
        std::int64_t pushed = 0;
        refused += deque->PushChain(first, last, pushed) != nullptr ? 1 : 0;
        for (std::size_t pop = 0; pop < length + (round & 1); ++pop)
        {
            if (JobRecord* record = deque->Pop())
                take(record);
        }
    }
    EXPECT_EQ(refused, 0);
    while (JobRecord* record = deque->Pop())
        take(record);
    ownerDone.store(true);
    for (std::thread& thief : thieves)
        thief.join();

    int wrong = 0;
    for (const std::atomic<int>& count : taken)
        wrong += count.load() != 1 ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "records lost or taken twice";
}

// --- the queue ------------------------------------------------------------------------

using testsupport::CountCall;
using testsupport::CountCompletion;
using testsupport::CountIndex;
using testsupport::Tally;

class JobStealingTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { CreateMainJobQueue("Stealing Job Queue", "Stealing Worker", GetParam()); }
    void TearDown() override { DestroyMainJobQueue(); }
    DeadlockGuard m_Guard{"job stealing test", std::chrono::seconds(120)};
};

INSTANTIATE_TEST_SUITE_P(Workers, JobStealingTest, ::testing::Values(1, 3, 7),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Workers";
                         });

// The scheduling thread never helps (it only polls the fences), so the jobs
// on its deque -- or on the shared stack, for a thread without a deque --
// finish only when the workers steal them. Rounds with a pause between them
// let the workers park, so the schedule must wake them too.
TEST_P(JobStealingTest, WorkersStealWhatAThreadThatDoesNotHelpScheduled)
{
    auto scheduleAndPoll = [](Tally& tally, int round) {
        JobFence loop, single;
        ScheduleJobForEach(loop, &CountIndex, &tally, 1 + (round * 37) % 700, &CountCompletion, kJobScheduleImmediate);
        ScheduleJob(single, &CountCall, &tally, (round & 1) != 0 ? kJobScheduleImmediate : kJobScheduleDeferred);
        ASSERT_TRUE(WaitUntil([&] { return IsFenceDone(loop) && IsFenceDone(single); }));
    };
    int expected = 0;
    Tally mainTally;
    for (int round = 0; round < 40; ++round)
    {
        scheduleAndPoll(mainTally, round);
        expected += 1 + (round * 37) % 700 + 1;
        if (round % 8 == 7)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // workers may park; no ordering rests on it
    }
    EXPECT_EQ(mainTally.calls.load(), expected);
    EXPECT_EQ(mainTally.completions.load(), 40);

    Tally otherTally;
    std::thread other([&] {
        for (int round = 0; round < 40; ++round)
            scheduleAndPoll(otherTally, round);
    });
    other.join();
    EXPECT_EQ(otherTally.calls.load(), expected);
}

// Jobs on the workers schedule loops of their own and wait for them (the
// waiting worker helps); the main thread waits on the outer loop.
struct Nested
{
    static constexpr std::uint32_t kOuter = 48;
    static constexpr std::uint32_t kInner = 24;
    Tally inner;
    std::atomic<int> outerDone{0};
    std::atomic<int> innerNotDone{0};
};

void RunOuterJob(void* data, std::uint32_t index)
{
    auto* nested = static_cast<Nested*>(data);
    Tally local;
    JobFence fence;
    ScheduleJobForEach(fence, &CountIndex, &local, Nested::kInner, &CountCompletion,
                       (index & 1) != 0 ? kJobScheduleImmediate : kJobScheduleDeferred);
    SyncFence(fence);
    if (local.calls.load() != static_cast<int>(Nested::kInner) || local.completions.load() != 1)
        nested->innerNotDone.fetch_add(1);
    nested->inner.calls.fetch_add(local.calls.load());
    nested->outerDone.fetch_add(1);
}

TEST_P(JobStealingTest, JobsThatScheduleAndWaitRunEveryNestedJob)
{
    for (int flags : {kJobScheduleImmediate, kJobScheduleDeferred})
    {
        Nested nested;
        JobFence fence;
        ScheduleJobForEach(fence, &RunOuterJob, &nested, Nested::kOuter, nullptr, flags);
        SyncFence(fence);
        EXPECT_EQ(nested.outerDone.load(), static_cast<int>(Nested::kOuter));
        EXPECT_EQ(nested.inner.calls.load(), static_cast<int>(Nested::kOuter * Nested::kInner));
        EXPECT_EQ(nested.innerNotDone.load(), 0) << "a wait returned before its loop finished";
    }
}

// Workers wait on a loop that sits on the main thread's deque while the main
// thread does not help: they must steal it while waiting.
struct WaitOnMain
{
    JobFence loop;
    Tally* tally;
    std::atomic<int> sawUnfinished{0};
};

void WaitForTheMainLoop(void* data)
{
    auto* wait = static_cast<WaitOnMain*>(data);
    WaitForFence(wait->loop);
    if (!IsFenceDone(wait->loop) || wait->tally->completions.load() != 1)
        wait->sawUnfinished.fetch_add(1);
}

TEST_P(JobStealingTest, WorkersWaitingOnTheMainThreadsLoopStealIt)
{
    for (int round = 0; round < 20; ++round)
    {
        Tally tally;
        WaitOnMain wait;
        wait.tally = &tally;
        ScheduleJobForEach(wait.loop, &CountIndex, &tally, 500, &CountCompletion, kJobScheduleImmediate);
        JobFence waiters[3];
        for (JobFence& waiter : waiters)
            ScheduleJob(waiter, &WaitForTheMainLoop, &wait, kJobScheduleImmediate);
        ASSERT_TRUE(
            WaitUntil([&] { return IsFenceDone(waiters[0]) && IsFenceDone(waiters[1]) && IsFenceDone(waiters[2]); }));
        EXPECT_EQ(tally.calls.load(), 500);
        EXPECT_EQ(wait.sawUnfinished.load(), 0);
    }
}

// Long dependency chains whose stages are released by whichever worker
// finishes the previous one (onto its own deque), scheduled from the main
// thread and two other threads at once.
struct Chain
{
    static constexpr int kStages = 60;
    static constexpr std::uint32_t kWidth = 12;
    std::atomic<int> done[kStages] = {};
    std::atomic<int> completed[kStages] = {};
    std::atomic<int> violations{0};
};

struct ChainStage
{
    Chain* chain;
    int stage;
};

void RunChainJob(void* data, std::uint32_t)
{
    auto* step = static_cast<ChainStage*>(data);
    Chain& chain = *step->chain;
    if (step->stage > 0 && (chain.done[step->stage - 1].load() != static_cast<int>(Chain::kWidth) ||
                            chain.completed[step->stage - 1].load() != 1))
        chain.violations.fetch_add(1);
    chain.done[step->stage].fetch_add(1);
}

void CompleteChainStage(void* data)
{
    auto* step = static_cast<ChainStage*>(data);
    step->chain->completed[step->stage].fetch_add(1);
}

void RunChain(int seed)
{
    Chain chain;
    ChainStage stages[Chain::kStages];
    JobFence fences[Chain::kStages];
    for (int s = 0; s < Chain::kStages; ++s)
    {
        stages[s] = {&chain, s};
        const int flags = ((s + seed) % 3) != 0 ? kJobScheduleImmediate : kJobScheduleDeferred;
        ScheduleJobForEachDepends(fences[s], &RunChainJob, &stages[s], Chain::kWidth,
                                  s > 0 ? fences[s - 1] : JobFence(), &CompleteChainStage, flags);
    }
    SyncFence(fences[Chain::kStages - 1]);
    int notDone = 0;
    for (int s = 0; s < Chain::kStages; ++s)
        notDone += chain.done[s].load() != static_cast<int>(Chain::kWidth) || chain.completed[s].load() != 1;
    EXPECT_EQ(notDone, 0);
    EXPECT_EQ(chain.violations.load(), 0) << "a stage ran before the one it depends on finished";
    for (JobFence& fence : fences)
        SyncFence(fence);
}

TEST_P(JobStealingTest, DependencyChainsReleasedByWorkersKeepTheirOrder)
{
    std::vector<std::thread> others;
    for (int t = 1; t <= 2; ++t)
        others.emplace_back([t] {
            for (int round = 0; round < 5; ++round)
                RunChain(t + round);
        });
    for (int round = 0; round < 5; ++round)
        RunChain(round);
    for (std::thread& other : others)
        other.join();
}
}  // namespace job_stealing_tests
