/*
 * Tests three layers built on the job queue: a dispatcher that holds jobs back until a batch is
 * kicked, a combined fence that stands for several loops, and a background queue that runs
 * callbacks on the main thread and long tasks on workers of its own. Jobs count their runs in
 * atomics of a Tally, and a test reads these after a fence or a poll shows that the work is over.
 * The fixtures create the main queue with two workers before each test, and the background queue
 * on top of it where needed, and destroy them in reverse order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Jobs/BackgroundJobQueue.h"
#include "Runtime/CoreServices/Jobs/CombinedJobFence.h"
#include "Runtime/CoreServices/Jobs/JobBatchDispatcher.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace job_batch_tests
{
using testsupport::DeadlockGuard;
using testsupport::WaitUntil;

using testsupport::CountCall;
using testsupport::CountCompletion;
using testsupport::CountIndex;
using testsupport::Tally;

// Gives each test a fresh main queue with two workers, a number the default kick threshold is
// compared with. The guard is a member, so it is constructed before SetUp and destroyed after
// TearDown, and a hang while the queue is created or destroyed falls within its lifetime.
class JobBatchTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateMainJobQueue("Batch Jobs", "Batch Worker", 2); }
    void TearDown() override { DestroyMainJobQueue(); }
    DeadlockGuard m_Guard{"job batch test"};
};

// --- the dispatcher ------------------------------------------------------------

TEST_F(JobBatchTest, DispatcherWithoutThresholdKicksOnlyWhenTold)
{
    Tally tally;
    JobBatchDispatcher dispatcher(0, JobBatchDispatcher::kKickNever);
    JobFence fences[3];
    for (JobFence& fence : fences)
        dispatcher.ScheduleJob(fence, &CountCall, &tally);
    EXPECT_EQ(dispatcher.GetJobsAdded(), 3);
    // Not in any queue yet: no worker can have started them.
    for (const JobFence& fence : fences)
        EXPECT_FALSE(IsFenceDone(fence));
    EXPECT_EQ(tally.calls.load(), 0);

    dispatcher.KickJobs();
    EXPECT_EQ(dispatcher.GetJobsAdded(), 0);
    // Polling instead of calling SyncFence keeps this thread from running the jobs itself, so the
    // count reaches 3 only if the workers got them.
    EXPECT_TRUE(WaitUntil([&] { return tally.calls.load() == 3; }));
    // A job raises the count from inside its body, before its group is finished, so the fences can
    // turn done slightly later and are polled as well.
    for (const JobFence& fence : fences)
        EXPECT_TRUE(WaitUntil([&] { return IsFenceDone(fence); }));
}

TEST_F(JobBatchTest, DispatcherKicksAtItsThreshold)
{
    Tally tally;
    JobBatchDispatcher dispatcher(0, 4);
    JobFence fences[4];
    for (int i = 0; i < 3; ++i)
        dispatcher.ScheduleJob(fences[i], &CountCall, &tally);
    // Three jobs are one short of the threshold of 4, so they are still held. The next call
    // reaches it and kicks from within ScheduleJob.
    EXPECT_EQ(dispatcher.GetJobsAdded(), 3);
    dispatcher.ScheduleJob(fences[3], &CountCall, &tally);
    EXPECT_EQ(dispatcher.GetJobsAdded(), 0) << "the fourth job kicked the batch";
    EXPECT_TRUE(WaitUntil([&] { return tally.calls.load() == 4; }));
}

TEST_F(JobBatchTest, DefaultThresholdIsTheWorkerCount)
{
    JobBatchDispatcher dispatcher;
    EXPECT_EQ(dispatcher.GetKickThreshold(), 2);
}

TEST_F(JobBatchTest, DestroyingTheDispatcherKicks)
{
    Tally tally;
    // The fences are declared outside the block because they are read after the dispatcher is
    // gone.
    JobFence single, loop;
    {
        JobBatchDispatcher dispatcher(0, JobBatchDispatcher::kKickNever);
        dispatcher.ScheduleJob(single, &CountCall, &tally);
        dispatcher.ScheduleJobForEach(loop, &CountIndex, &tally, 5, &CountCompletion);
    }
    EXPECT_TRUE(WaitUntil([&] { return IsFenceDone(single) && IsFenceDone(loop); }));
    // One single job plus five loop iterations make 6 calls; the completion is counted separately.
    EXPECT_EQ(tally.calls.load(), 6);
    EXPECT_EQ(tally.completions.load(), 1);
}

// A thread that waits on a fence of a batch that was not kicked yet runs the
// group itself; the later kick must neither run it again nor leave the
// pending count off.
TEST_F(JobBatchTest, WaitingOnAnUnkickedGroupRunsItOnce)
{
    Tally tally;
    JobBatchDispatcher dispatcher(0, JobBatchDispatcher::kKickNever);
    JobFence first, second;
    dispatcher.ScheduleJobForEach(first, &CountIndex, &tally, 4, &CountCompletion);
    dispatcher.ScheduleJob(second, &CountCall, &tally);
    // Only the first group is run by this wait. The second job stays in the batch until the kick,
    // so the count is 4 here and 5 at the end.
    SyncFence(first);
    EXPECT_EQ(tally.calls.load(), 4);
    EXPECT_EQ(tally.completions.load(), 1);

    dispatcher.KickJobs();
    SyncFence(second);
    EXPECT_EQ(tally.calls.load(), 5);
    EXPECT_EQ(tally.completions.load(), 1);
    // A group counted twice, or never taken off, would keep this from settling at 0. It is polled
    // because the count may reach 0 a little after the fence is done.
    EXPECT_TRUE(WaitUntil([] { return GetJobQueue()->GetPendingJobCount() == 0; }));
}

TEST_F(JobBatchTest, DispatcherGroupsHonourTheirDependencies)
{
    struct Order
    {
        std::atomic<int> firstDone{0};
        std::atomic<int> violations{0};
    } order;
    auto first = [](void* data, std::uint32_t) { static_cast<Order*>(data)->firstDone.fetch_add(1); };
    auto second = [](void* data) {
        auto* o = static_cast<Order*>(data);
        // All 8 iterations of the first group must be visible when the dependent job starts; a
        // smaller number means that it overtook its dependency.
        if (o->firstDone.load() != 8)
            o->violations.fetch_add(1);
    };
    JobBatchDispatcher dispatcher(0, JobBatchDispatcher::kKickNever);
    JobFence a, b;
    dispatcher.ScheduleJobForEach(a, first, &order, 8, nullptr);
    dispatcher.ScheduleJob(b, second, &order, a);
    dispatcher.KickJobs();
    SyncFence(b);
    EXPECT_EQ(order.violations.load(), 0);
    // Nobody waited on a directly. It must be done all the same, since b could not run before it.
    EXPECT_TRUE(IsFenceDone(a));
}

// A loop without iterations is dropped at the schedule call: the fence stays empty, the batch does
// not grow and the completion is not called.
TEST_F(JobBatchTest, DispatcherLoopOfZeroIsAnEmptyFence)
{
    Tally tally;
    JobBatchDispatcher dispatcher(0, JobBatchDispatcher::kKickNever);
    JobFence fence;
    dispatcher.ScheduleJobForEach(fence, &CountIndex, &tally, 0, &CountCompletion);
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_EQ(dispatcher.GetJobsAdded(), 0);
    EXPECT_EQ(tally.completions.load(), 0);
}

// --- combined fences ---------------------------------------------------------------

TEST_F(JobBatchTest, CombinedFenceStandsForEveryLoop)
{
    Tally a, b, c;
    JobFence fence;
    CombinedJobFence::Begin(fence, 3);
    EXPECT_TRUE(CombinedJobFence::IsOpen(fence));
    // The three loops cover the plain form, one with a completion and one scheduled immediately.
    // The capacity given to Begin is exactly 3, so none of them is turned away.
    CombinedJobFence::AddJobForEach(fence, &CountIndex, &a, 10);
    CombinedJobFence::AddJobForEach(fence, &CountIndex, &b, 7, JobFence(), &CountCompletion);
    CombinedJobFence::AddJobForEach(fence, &CountIndex, &c, 3, JobFence(), nullptr, kJobScheduleImmediate);
    CombinedJobFence::End(fence);
    EXPECT_FALSE(CombinedJobFence::IsOpen(fence));
    // Waiting on an empty fence returns at once, so the counts below would prove nothing if End
    // had left the fence empty.
    ASSERT_FALSE(fence.IsEmpty());
    SyncFence(fence);
    EXPECT_EQ(a.calls.load(), 10);
    EXPECT_EQ(b.calls.load(), 7);
    EXPECT_EQ(b.completions.load(), 1);
    EXPECT_EQ(c.calls.load(), 3);
}

TEST_F(JobBatchTest, CombinedFenceBeyondItsCapacityCompletesTheExtraLoopAtOnce)
{
    // The capture has to exist before the second loop is added, as that call makes the report.
    ReportCapture reports;
    Tally a, b;
    JobFence fence;
    CombinedJobFence::Begin(fence, 1);
    CombinedJobFence::AddJobForEach(fence, &CountIndex, &a, 4);
    CombinedJobFence::AddJobForEach(fence, &CountIndex, &b, 5);
    EXPECT_TRUE(reports.Contains("no room for another loop (capacity 1)"));
    EXPECT_EQ(b.calls.load(), 5) << "the extra loop is done before AddJobForEach returns";
    // The rejected loop is not part of the fence, which still covers the first loop and is waited
    // on as usual.
    CombinedJobFence::End(fence);
    SyncFence(fence);
    EXPECT_EQ(a.calls.load(), 4);
}

TEST_F(JobBatchTest, CombinedFenceWithoutLoopsEndsEmpty)
{
    // Covers both a fence with no room at all and one whose four places stay unused.
    for (int capacity : {0, 4})
    {
        JobFence fence;
        CombinedJobFence::Begin(fence, capacity);
        CombinedJobFence::End(fence);
        EXPECT_TRUE(fence.IsEmpty()) << "capacity " << capacity;
        EXPECT_TRUE(IsFenceDone(fence));
    }
}

TEST_F(JobBatchTest, BeginWaitsForThePreviousFence)
{
    Tally tally;
    JobFence fence;
    ScheduleJobForEach(fence, &CountIndex, &tally, 6, nullptr);
    // Reusing the fence must not lose track of the loop it stands for, so all 6 iterations are
    // done when Begin returns, before End or any other wait.
    CombinedJobFence::Begin(fence, 2);
    EXPECT_EQ(tally.calls.load(), 6);
    CombinedJobFence::End(fence);
}

// --- the background queue ------------------------------------------------------------

struct PostLog
{
    std::vector<int> order;  // written on the main thread only
    // Atomic because a callback that ran on a wrong thread would be the one to write it.
    std::atomic<int> offMainThread{0};
};

// Argument of one callback. The queue is handed its address, so a Post must stay alive and in
// place until the callback ran or the queue was destroyed.
struct Post
{
    PostLog* log;
    int value;
};

void RecordPost(void* data)
{
    auto* post = static_cast<Post*>(data);
    if (!CurrentThread::IsMainThread())
        post->log->offMainThread.fetch_add(1);
    post->log->order.push_back(post->value);
}

class BackgroundJobQueueTest : public JobBatchTest
{
protected:
    void SetUp() override
    {
        JobBatchTest::SetUp();
        CreateBackgroundJobQueue();
    }
    void TearDown() override
    {
        // The background queue goes first, so that the main queue outlives it, mirroring the order
        // in SetUp.
        DestroyBackgroundJobQueue();
        JobBatchTest::TearDown();
    }
};

TEST_F(BackgroundJobQueueTest, CallbacksRunOnTheMainThreadInPostingOrder)
{
    BackgroundJobQueue& queue = *GetBackgroundJobQueue();
    PostLog log;
    std::vector<Post> posts;
    for (int i = 0; i < 10; ++i)
        posts.push_back({&log, i});
    // Addresses are taken only once the vector is complete; a push_back in between could
    // reallocate it and leave queued pointers dangling.
    for (Post& post : posts)
        queue.ScheduleMainThreadJob(&RecordPost, &post);
    EXPECT_TRUE(log.order.empty()) << "nothing runs before the player loop drains the queue";
    queue.ExecuteMainThreadJobs();
    EXPECT_EQ(log.order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(log.offMainThread.load(), 0);

    log.order.clear();
    queue.ExecuteMainThreadJobs();
    EXPECT_TRUE(log.order.empty()) << "each callback runs once";
}

TEST_F(BackgroundJobQueueTest, CallbacksPostedFromOtherThreadsAllRunInTheirThreadsOrder)
{
    BackgroundJobQueue& queue = *GetBackgroundJobQueue();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    PostLog log;
    // Sized up front so that the elements never move. Each thread writes only its own 500 of them,
    // so the vector needs no lock.
    std::vector<Post> posts(kThreads * kPerThread);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                Post& post = posts[t * kPerThread + i];
                // The value encodes thread and position: 1203 is post 203 of thread 2. It is
                // filled in before the post is scheduled, since the main thread may run the
                // callback right away.
                post = {&log, t * kPerThread + i};
                queue.ScheduleMainThreadJob(&RecordPost, &post);
            }
        });
    }
    // Drain while they post, as the player loop would, frame after frame.
    while (log.order.size() < posts.size())
    {
        queue.ExecuteMainThreadJobs();
        std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    // The loop above ended once 2000 callbacks had run. One more drain brings out a callback that
    // was queued twice, which would make the size check fail.
    queue.ExecuteMainThreadJobs();

    ASSERT_EQ(log.order.size(), posts.size());
    std::vector<int> last(kThreads, -1);
    for (int value : log.order)
    {
        const int thread = value / kPerThread;
        // Posts of different threads may interleave freely, but the values of one thread must rise
        // strictly. Starting from -1 lets the value 0 of thread 0 pass.
        EXPECT_GT(value, last[thread]);
        last[thread] = value;
    }
    EXPECT_EQ(log.offMainThread.load(), 0);
}

void PostAnother(void* data)
{
    auto* post = static_cast<Post*>(data);
    post->log->order.push_back(post->value);
    if (post->value == 0)
    {
        // Static because the new callback runs after this function has returned, when a local Post
        // would be gone.
        static Post next;
        next = {post->log, 1};
        GetBackgroundJobQueue()->ScheduleMainThreadJob(&RecordPost, &next);
    }
}

TEST_F(BackgroundJobQueueTest, CallbacksPostedWhileDrainingRunInTheSameCall)
{
    PostLog log;
    Post first{&log, 0};
    GetBackgroundJobQueue()->ScheduleMainThreadJob(&PostAnother, &first);
    // A single call must run both: the callback posted by the first one is picked up before the
    // drain ends.
    GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    EXPECT_EQ(log.order, (std::vector<int>{0, 1}));
}

TEST_F(BackgroundJobQueueTest, QueuedCallbacksAreDroppedWithTheQueue)
{
    PostLog log;
    Post post{&log, 7};
    GetBackgroundJobQueue()->ScheduleMainThreadJob(&RecordPost, &post);
    DestroyBackgroundJobQueue();
    EXPECT_TRUE(log.order.empty());
    CreateBackgroundJobQueue();  // for TearDown
}

TEST_F(BackgroundJobQueueTest, WorkersRunLongTasks)
{
    JobQueue& workers = GetBackgroundJobQueue()->GetWorkerQueue();
    EXPECT_EQ(workers.GetWorkerCount(), BackgroundJobQueue::kWorkerCount);
    Tally tally;
    JobFence fence;
    workers.ScheduleJobForEachDepends(fence, &CountIndex, &tally, 32, JobFence(), &CountCompletion,
                                      kJobScheduleImmediate);
    // The wait goes through the worker queue itself, because the fence was scheduled there and not
    // on the main queue.
    workers.WaitForFence(fence);
    EXPECT_EQ(tally.calls.load(), 32);
    EXPECT_EQ(tally.completions.load(), 1);
}
}  // namespace job_batch_tests
