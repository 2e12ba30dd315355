/*
 * Tests the Thread wrapper from start to join, then its priorities and its sleep interval. Entries
 * are plain functions that get a void pointer, so results travel back through that pointer or
 * through statics, and are read after the join or once an atomic flag is set. Entries that must
 * stay alive poll the quit flag of their own Thread. The priority tests swap in a fake scheduling
 * backend, which records what would be applied instead of changing the system.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Threads/Thread.h"

namespace thread_tests
{
TEST(Thread, RunsTheEntryAndReturnsItsResult)
{
    // Static because a lambda passed as a plain function pointer cannot capture locals. The count
    // is reset below since a static keeps its value when the test is repeated in one process.
    static std::atomic<int> calls{0};
    static std::atomic<bool> wasMainThread{true};
    calls = 0;
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    int value = 41;
    thread.Run(
        [](void* data) -> void* {
            ++calls;
            wasMainThread = CurrentThread::IsMainThread();
            ++*static_cast<int*>(data);
            return nullptr;
        },
        &value);
    // The join orders the entry's write to value before the reads below, so value needs no atomic.
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(wasMainThread.load());
    thread.WaitForExit();  // a second join does nothing
}

TEST(Thread, StackSizeIsApplied)
{
    static std::atomic<size_t> stackSize{0};
    Thread thread;
    thread.Run(
        [](void*) -> void* {
            pthread_attr_t attributes;
            // Reads the attributes of the running thread itself, so the check sees the size in
            // effect and not just the one asked for. The call fills an attribute object that has
            // to be destroyed afterwards.
            pthread_getattr_np(pthread_self(), &attributes);
            size_t size = 0;
            pthread_attr_getstacksize(&attributes, &size);
            pthread_attr_destroy(&attributes);
            stackSize = size;
            return nullptr;
        },
        nullptr, 1024 * 1024);
    thread.WaitForExit();
    // At least, not exactly: the system may give a larger stack than requested.
    EXPECT_GE(stackSize.load(), 1024u * 1024u);
}

TEST(Thread, LongNamesAreCutForTheSystemAndKeptWhole)
{
    static char platformName[64];
    const char* fullName = "Asynchronous Reader Thread";
    Thread thread;
    thread.SetName(fullName);
    thread.Run(
        [](void*) -> void* {
            pthread_getname_np(pthread_self(), platformName, sizeof(platformName));
            return nullptr;
        },
        nullptr);
    thread.WaitForExit();
    // Linux limits a thread name to 16 bytes with its terminator, so 15 of the 26 characters
    // remain.
    EXPECT_STREQ(platformName, "Asynchronous Re");
    EXPECT_EQ(std::strlen(platformName), kMaxPlatformThreadNameLength);
    EXPECT_STREQ(thread.GetName(), fullName);
}

// An entry that runs until its own Thread is told to quit; the caller passes that Thread as data.
// Whoever starts it must see that a signal is sent, or the join blocks forever.
void* WaitForQuit(void* data)
{
    Thread& self = *static_cast<Thread*>(data);
    while (!self.IsQuitSignaled())
        std::this_thread::yield();
    return nullptr;
}

TEST(Thread, WaitForExitWithSignalEndsAPollingEntry)
{
    Thread thread;
    thread.Run(WaitForQuit, &thread);
    EXPECT_FALSE(thread.IsQuitSignaled());
    thread.WaitForExit(true);
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, WaitForExitWithoutSignalWaitsForSomeoneElseToSignal)
{
    Thread thread;
    thread.Run(WaitForQuit, &thread);
    // The signal may come before or after WaitForExit starts waiting, and the join has to end in
    // both orders.
    std::thread signaller([&thread] { thread.SignalQuit(); });
    thread.WaitForExit(false);
    signaller.join();
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, WaitForExitWithoutSignalLeavesTheQuitFlagAlone)
{
    Thread thread;
    thread.Run([](void*) -> void* { return nullptr; }, nullptr);
    // Waits until the entry has ended by itself. If it were still running, WaitForExit(true) would
    // set the quit flag and the check below would fail.
    while (thread.IsRunning())
        std::this_thread::yield();
    thread.WaitForExit(true);  // no longer running: nothing to signal
    EXPECT_FALSE(thread.IsQuitSignaled());

    thread.Run(WaitForQuit, &thread);  // Run clears the flag again
    EXPECT_FALSE(thread.IsQuitSignaled());
    thread.WaitForExit(true);
}

TEST(Thread, JoiningItselfIsReportedAndDoesNotHang)
{
    static Thread thread;  // outlives the detached platform thread
    static std::atomic<bool> done{false};
    ReportCapture capture;
    thread.SetName("Selfish");
    thread.Run(
        [](void*) -> void* {
            thread.WaitForExit();
            done = true;
            return nullptr;
        },
        nullptr);
    // done is set after the self-join has returned, so both reports are already in the capture
    // when this loop ends.
    while (!done)
        std::this_thread::yield();
    std::vector<std::string> messages = capture.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "***Thread 'Selfish' tried to join itself!***");
    EXPECT_EQ(messages[1], "Error joining threads: " + std::to_string(EDEADLK));
    thread.WaitForExit();  // the handle was cleared: nothing to join
}

// --- priorities ------------------------------------------------------------

struct PriorityCase
{
    ThreadPriority priority;
    int expected;
};

// Normal keeps the created priority, highest takes the maximum and lowest the minimum. Below
// normal lies halfway between minimum and created: 10 + (50 - 10) / 2 = 30. The value 3, which is
// none of the named ones here, ends at the minimum.
TEST(ThreadPriority, MapsOntoThePolicyRange)
{
    // Range 10..90, created at 50.
    const PriorityCase cases[] = {
        {kHighestPriority, 90},
        {kNormalPriority, 50},
        {kBelowNormalPriority, 30},
        {kLowestPriority, 10},
        {static_cast<ThreadPriority>(3), 10},
    };
    for (const PriorityCase& c : cases)
        EXPECT_EQ(ComputeSchedulerPriority(c.priority, 50, 10, 90), c.expected) << int(c.priority);
    // -5 + (0 + 5) / 2 is -5 + 2 = -3, whereas averaging the two ends as (-5 + 0) / 2 would give
    // -2.
    EXPECT_EQ(ComputeSchedulerPriority(kBelowNormalPriority, 0, -5, 5), -3);  // truncates towards zero
}

// A scheduler with a real range: Linux's default policy has none.
class FakeScheduling final : public ThreadSchedulingBackend
{
public:
    static constexpr int kPolicy = 7;
    static constexpr int kCreatedPriority = 50;

    // Returns the last priority set, as a real scheduler would, so a test that starts several
    // threads has to reset current between them.
    bool GetScheduling(pthread_t, int& policy, int& priority) override
    {
        policy = kPolicy;
        priority = current.load();
        return true;
    }
    // Takes the mutex because Set() may read the list from another thread while this one appends.
    bool SetScheduling(pthread_t, int policy, int priority) override
    {
        EXPECT_EQ(policy, kPolicy);
        std::lock_guard<std::mutex> lock(mutex);
        set.push_back(priority);
        current = priority;
        return true;
    }
    int GetMinimumPriority(int) override { return 1; }
    int GetMaximumPriority(int) override { return 99; }

    std::vector<int> Set()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return set;
    }

    std::atomic<int> current{kCreatedPriority};
    std::mutex mutex;
    std::vector<int> set;
};

class ThreadPriorityTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Previous = SetThreadSchedulingBackend(&m_Scheduling); }
    // The backend is a member of the fixture, so the previous one must be back before the fixture
    // is destroyed, or the global pointer would dangle.
    void TearDown() override { SetThreadSchedulingBackend(m_Previous); }

    FakeScheduling m_Scheduling;
    ThreadSchedulingBackend* m_Previous = nullptr;
};

TEST_F(ThreadPriorityTest, PrioritiesAreAppliedWhenTheThreadStarts)
{
    struct Case
    {
        ThreadPriority priority;
        std::vector<int> set;
    };
    const Case cases[] = {
        {kLowestPriority, {1}},       {static_cast<ThreadPriority>(3), {1}},
        {kBelowNormalPriority, {25}},                         // 1 + (50 - 1) / 2
        {kHighestPriority, {99}},     {kNormalPriority, {}},  // the created priority is left alone
    };
    for (const Case& c : cases)
    {
        m_Scheduling.set.clear();
        m_Scheduling.current = FakeScheduling::kCreatedPriority;
        Thread thread;
        thread.SetPriority(c.priority);
        EXPECT_TRUE(m_Scheduling.Set().empty()) << "not running yet: nothing applied";
        thread.Run(WaitForQuit, &thread);
        // Read straight after Run with no waiting, so Run has to have recorded and applied the
        // priority by the time it returns.
        EXPECT_EQ(thread.GetStartPriority(), FakeScheduling::kCreatedPriority);
        EXPECT_EQ(m_Scheduling.Set(), c.set) << int(c.priority);
        thread.WaitForExit(true);
    }
}

TEST_F(ThreadPriorityTest, SetPriorityOnARunningThreadAppliesOnlyChanges)
{
    Thread thread;
    thread.Run(WaitForQuit, &thread);
    thread.SetPriority(kNormalPriority);  // the stored value: nothing happens
    EXPECT_TRUE(m_Scheduling.Set().empty());
    thread.SetPriority(kHighestPriority);
    EXPECT_EQ(m_Scheduling.Set(), std::vector<int>{99});
    // The scheduler now stands at 99, yet normal gives 50: the mapping starts from the priority
    // the thread was created with, not from the current one.
    thread.SetPriority(kNormalPriority);
    EXPECT_EQ(m_Scheduling.Set(), (std::vector<int>{99, 50}));
    thread.WaitForExit(true);
}

// --- sleeping ----------------------------------------------------------------

struct SleepCase
{
    double seconds;
    time_t wholeSeconds;
    long nanoseconds;
};

// 1.5 splits into 1 second and 500000000 nanoseconds. 0.0000015 is 1.5 microseconds, cut to 1,
// hence 1000 nanoseconds. Negative, NaN and infinite input all give a zero interval.
TEST(ThreadSleep, AsksForWholeSecondsAndMicrosecondPrecision)
{
    const SleepCase cases[] = {
        {1.5, 1, 500000000},  {0.0, 0, 0},
        {0.25, 0, 250000000}, {0.0000015, 0, 1000},  // truncated to whole microseconds
        {2.0, 2, 0},          {-1.0, 0, 0},          // no time
        {std::nan(""), 0, 0}, {HUGE_VAL, 0, 0},
    };
    for (const SleepCase& c : cases)
    {
        timespec interval = ThreadSleepInterval(c.seconds);
        EXPECT_EQ(interval.tv_sec, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(interval.tv_nsec, c.nanoseconds) << c.seconds;
    }
}

TEST(ThreadSleep, IntervalsStayValidWhenTheFloatRoundsUp)
{
    // 0.99999999 rounds to 1.0f: the rest is negative and must not reach the platform.
    timespec interval = ThreadSleepInterval(0.99999999);
    // A timespec is valid only with nanoseconds from 0 to 999999999; nanosleep rejects others with
    // EINVAL.
    EXPECT_GE(interval.tv_nsec, 0);
    EXPECT_LT(interval.tv_nsec, 1000000000L);
    EXPECT_LE(interval.tv_sec, 1);
}

TEST(ThreadSleep, ZeroReturns)
{
    ThreadSleep(0.0);
    EXPECT_FALSE(AlwaysFalse());
}
}  // namespace thread_tests
