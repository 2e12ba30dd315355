// Stress of the paths where the job queue reuses its nodes while other threads
// may still read them: deferred groups go through the lock-free FIFO (whose
// dequeue hands the previous dummy node back as the group's holder), finish,
// return to the shared pool and are popped again by the next schedule call on
// another thread. Run under the thread sanitizer (many repetitions) this is
// the target for races between a stale reader and a node's re-initialisation.
//
// No timing is involved: every thread runs a fixed number of rounds and the
// results are exact counts; a watchdog turns a lost wake-up into a failure.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Lockfree/AtomicContainers.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"

namespace job_queue_stress_tests
{
struct Tally
{
    std::atomic<int> singles{0};
    std::atomic<int> iterations{0};
    std::atomic<int> completions{0};
    // Set when a dependent job ran before the job it depends on.
    std::atomic<int> orderViolations{0};
};

struct ChainStep
{
    Tally* tally;
    std::atomic<int>* previousDone;  // null for the first step of a round
    std::atomic<int> done{0};
};

void RunChainStep(void* data)
{
    auto* step = static_cast<ChainStep*>(data);
    if (step->previousDone != nullptr && step->previousDone->load() == 0)
        step->tally->orderViolations.fetch_add(1);
    step->done.store(1);
    step->tally->singles.fetch_add(1);
}

void CountIteration(void* data, std::uint32_t)
{
    static_cast<Tally*>(data)->iterations.fetch_add(1);
}

void CountCompletion(void* data)
{
    static_cast<Tally*>(data)->completions.fetch_add(1);
}

// One thread's rounds: a deferred chain of three dependent single jobs, a
// for-each group (alternating deferred and immediate) with a completion, all
// waited on. Every group is recycled at once and reused by whichever thread
// schedules next.
void RunRounds(Tally& tally, int rounds)
{
    for (int round = 0; round < rounds; ++round)
    {
        ChainStep steps[3];
        JobFence fences[3];
        for (int i = 0; i < 3; ++i)
        {
            steps[i].tally = &tally;
            steps[i].previousDone = i > 0 ? &steps[i - 1].done : nullptr;
            ScheduleJobDepends(fences[i], &RunChainStep, &steps[i], i > 0 ? fences[i - 1] : JobFence(),
                               kJobScheduleDeferred);
        }
        JobFence forEach;
        ScheduleJobForEach(forEach, &CountIteration, &tally, 8, &CountCompletion,
                           (round & 1) != 0 ? kJobScheduleImmediate : kJobScheduleDeferred);
        // Wait out of order on purpose: the last step first starts the chain
        // through its dependencies.
        SyncFence(fences[2]);
        SyncFence(forEach);
        SyncFence(fences[0]);
        SyncFence(fences[1]);
    }
}

class JobQueueStressTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { CreateMainJobQueue("Stress Job Queue", "Stress Worker", GetParam()); }
    void TearDown() override { DestroyMainJobQueue(); }
    testsupport::DeadlockGuard m_Guard{"job queue stress", std::chrono::seconds(120)};
};

INSTANTIATE_TEST_SUITE_P(Workers, JobQueueStressTest, ::testing::Values(1, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Workers";
                         });

TEST_P(JobQueueStressTest, GroupsRecycledAcrossThreadsRunEveryJobOnceInOrder)
{
    constexpr int kOtherThreads = 3;
    constexpr int kRounds = 300;
    Tally tally;
    std::vector<std::thread> threads;
    for (int t = 0; t < kOtherThreads; ++t)
        threads.emplace_back([&] { RunRounds(tally, kRounds); });
    RunRounds(tally, kRounds);
    for (std::thread& thread : threads)
        thread.join();

    constexpr int kThreads = kOtherThreads + 1;
    EXPECT_EQ(tally.singles.load(), kThreads * kRounds * 3);
    EXPECT_EQ(tally.iterations.load(), kThreads * kRounds * 8);
    EXPECT_EQ(tally.completions.load(), kThreads * kRounds);
    EXPECT_EQ(tally.orderViolations.load(), 0);
}

// The FIFO alone, as the job queue uses it: the node a dequeue returns is
// recycled through a shared pool and re-initialised by a producer while
// other consumers may still hold a stale view of it. Every payload must come
// out exactly once.
TEST(AtomicQueueStressTest, NodesReinitialisedWhileStaleConsumersReadThemLoseNothing)
{
    testsupport::DeadlockGuard guard("atomic queue reuse stress", std::chrono::seconds(120));
    constexpr int kThreads = 4;
    constexpr std::uintptr_t kPerThread = 20000;
    AtomicQueue* queue = CreateAtomicQueue();
    AtomicStack* pool = CreateAtomicStack();
    std::vector<std::atomic<int>> seen(kThreads * kPerThread);

    // Each thread alternates: enqueue one payload through a pooled node, then
    // dequeue one (any thread's) and put the node back into the pool.
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (std::uintptr_t i = 0; i < kPerThread; ++i)
            {
                auto* node = static_cast<AtomicQueueNode*>(pool->Pop());
                if (node == nullptr)
                    node = AllocateAtomicQueueNode();
                node->SetData(0, reinterpret_cast<void*>(t * kPerThread + i));
                queue->Enqueue(node);
                if (AtomicQueueNode* out = queue->Dequeue())
                {
                    seen[reinterpret_cast<std::uintptr_t>(out->Data(0))].fetch_add(1);
                    pool->Push(out);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    while (AtomicQueueNode* out = queue->Dequeue())
    {
        seen[reinterpret_cast<std::uintptr_t>(out->Data(0))].fetch_add(1);
        pool->Push(out);
    }

    int wrong = 0;
    for (const std::atomic<int>& count : seen)
        wrong += count.load() != 1 ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "payloads lost or delivered twice";
    for (AtomicNode* node = pool->PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
        FreeAtomicQueueNode(static_cast<AtomicQueueNode*>(node));
        node = next;
    }
    DestroyAtomicQueue(queue);
    DestroyAtomicStack(pool);
}
}  // namespace job_queue_stress_tests
