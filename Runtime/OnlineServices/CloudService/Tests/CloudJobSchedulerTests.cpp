// The cloud job scheduler: its one worker and names, misuse answered by
// false, strict order without overlap (jobs scheduled from the main thread
// and from jobs), and the draining shutdown.

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/OnlineServices/CloudService/Tests/CloudServiceTestSupport.h"

namespace cloud_job_scheduler_tests
{
using namespace cloud_service_test;

struct Trace
{
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::string threadName;
};

struct Step
{
    Trace* trace;
    int index;
    CloudJobScheduler* scheduler = nullptr;  // set: the job schedules index + 1000 behind itself
};

void RunStep(void* userData)
{
    Step& step = *static_cast<Step*>(userData);
    if (step.trace->running.fetch_add(1) != 0)
        step.trace->overlapped.store(true);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    {
        std::lock_guard lock(step.trace->mutex);
        step.trace->order.push_back(step.index);
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        step.trace->threadName = name;
    }
    step.trace->running.fetch_sub(1);
}

class CloudJobSchedulerTest : public CloudServiceTest
{
};

TEST_F(CloudJobSchedulerTest, StartsOneNamedWorkerAndAnswersMisuseWithFalse)
{
    CloudJobScheduler scheduler;
    EXPECT_FALSE(scheduler.Shutdown()) << "a stopped scheduler";
    EXPECT_FALSE(scheduler.ScheduleJob(&RunStep, nullptr)) << "nothing runs before Initialize";
    ASSERT_TRUE(scheduler.Initialize());
    JobQueue* queue = scheduler.GetQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_FALSE(scheduler.Initialize());
    EXPECT_EQ(scheduler.GetQueue(), queue) << "the first queue stays";
    EXPECT_STREQ(queue->GetName(), "CloudJobScheduler");
    EXPECT_STREQ(queue->GetWorkerName(), "Worker Thread");
    EXPECT_EQ(queue->GetWorkerCount(), 1);

    Trace trace;
    Step step{&trace, 1};
    ASSERT_TRUE(scheduler.ScheduleJob(&RunStep, &step));
    EXPECT_TRUE(scheduler.Shutdown());
    EXPECT_EQ(trace.threadName, "Worker Thread");
    EXPECT_EQ(scheduler.GetQueue(), nullptr);
    EXPECT_FALSE(scheduler.Shutdown());
    EXPECT_FALSE(scheduler.ScheduleJob(&RunStep, &step));
}

TEST_F(CloudJobSchedulerTest, RunsJobsInOrderOneAtATimeAndDrainsAtShutdown)
{
    CloudJobScheduler scheduler;
    ASSERT_TRUE(scheduler.Initialize());
    Trace trace;
    // Jobs scheduled from the main thread, interleaved with jobs that other
    // jobs schedule: each of those runs after everything already queued.
    std::vector<Step> steps;
    steps.reserve(400);
    for (int i = 0; i < 200; ++i)
        steps.push_back(Step{&trace, i});
    struct Spawner
    {
        CloudJobScheduler* scheduler;
        Step* child;
    };
    std::vector<Spawner> spawners;
    std::vector<Step> children;
    children.reserve(10);
    spawners.reserve(10);
    for (int i = 0; i < 10; ++i)
    {
        children.push_back(Step{&trace, 1000 + i});
        spawners.push_back(Spawner{&scheduler, &children.back()});
    }
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_TRUE(scheduler.ScheduleJob(&RunStep, &steps[size_t(i)]));
        if (i % 20 == 0)
        {
            ASSERT_TRUE(scheduler.ScheduleJob(
                [](void* userData) {
                    Spawner& spawner = *static_cast<Spawner*>(userData);
                    spawner.scheduler->ScheduleJob(&RunStep, spawner.child);
                },
                &spawners[size_t(i / 20)]));
        }
    }
    // Jobs scheduled by jobs join the end of the list; two drains see them run.
    DrainScheduler(scheduler);
    DrainScheduler(scheduler);
    Step late{&trace, 5000};
    ASSERT_TRUE(scheduler.ScheduleJob(&RunStep, &late));
    ASSERT_TRUE(scheduler.Shutdown()) << "waits for every queued job";
    ASSERT_EQ(trace.order.back(), 5000) << "the last job queued ran before Shutdown returned";
    trace.order.pop_back();
    ASSERT_EQ(trace.order.size(), 210u);
    EXPECT_FALSE(trace.overlapped.load());
    std::vector<int> mainJobs;
    for (int index : trace.order)
        if (index < 1000)
            mainJobs.push_back(index);
    for (size_t i = 0; i < mainJobs.size(); ++i)
        ASSERT_EQ(mainJobs[i], int(i)) << "main-thread jobs keep their order";
    // A spawned job runs after the job that was queued before it was scheduled.
    for (int i = 0; i < 10; ++i)
    {
        const auto spawned = std::find(trace.order.begin(), trace.order.end(), 1000 + i);
        const auto before = std::find(trace.order.begin(), trace.order.end(), i * 20);
        EXPECT_LT(before, spawned) << i;
    }
}
}  // namespace cloud_job_scheduler_tests
