// Object locks (System.Threading.Monitor) and the scope guard over them.

#include <atomic>
#include <thread>

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace monitor_tests
{

using quarn::Monitor;
using quarn::MonitorLock;
using quarn::testing::Raises;

// Ownership is counted: two Enter calls need two Exit calls, so the lock is still held after the
// first Exit and free only after the second.
TEST(QuarnMonitor, IsRecursiveForItsOwnerAndExitedAsOftenAsEntered)
{
    Ref<quarn::Object> gate = New<quarn::Object>();
    EXPECT_FALSE(Monitor::IsEntered(gate));
    Monitor::Enter(gate);
    Monitor::Enter(gate);
    EXPECT_TRUE(Monitor::IsEntered(gate));
    Monitor::Exit(gate);
    EXPECT_TRUE(Monitor::IsEntered(gate));
    Monitor::Exit(gate);
    EXPECT_FALSE(Monitor::IsEntered(gate));
}

TEST(QuarnMonitor, MisuseRaisesTheRuntimesExceptions)
{
    Ref<quarn::Object> gate = New<quarn::Object>();
    // Nothing has entered the lock yet, so there is no hold to give back and Exit has to raise.
    EXPECT_TRUE(Raises<quarn::SynchronizationLockException>([&] { Monitor::Exit(gate); }));
    EXPECT_TRUE(Raises<quarn::ArgumentNullException>([] { Monitor::Enter(nullptr); }));
    EXPECT_TRUE(Raises<quarn::ArgumentNullException>([] { Monitor::Exit(nullptr); }));

    Monitor::Enter(gate);
    std::thread other([&] {
        // Declared first so that the thread is attached before its first managed call and stays
        // attached until the body has ended.
        quarn::ThreadAttachment attached;
        EXPECT_FALSE(Monitor::IsEntered(gate));
        // Ownership belongs to a thread, not to the process: the main thread holds the lock here,
        // so this thread can neither see it as entered nor exit it.
        EXPECT_TRUE(Raises<quarn::SynchronizationLockException>([&] { Monitor::Exit(gate); }));
    });
    // Joining before the final Exit keeps the lock held during all checks on the other thread, and
    // keeps the captured locals alive while it runs.
    other.join();
    EXPECT_TRUE(Monitor::IsEntered(gate));
    Monitor::Exit(gate);
}

TEST(QuarnMonitor, TheGuardReleasesTheLockWhenItsScopeIsLeftByAnException)
{
    Ref<quarn::Object> gate = New<quarn::Object>();
    auto list = New<quarn::List<std::int32_t>>();
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] {
        MonitorLock hold(gate);
        // Index 5 in an empty list raises while hold is in scope. Unwinding runs the guard's
        // destructor before the exception is caught, so the lock is free by the check below.
        list->Insert(5, 1);
    }));
    EXPECT_FALSE(Monitor::IsEntered(gate));
}

// Two attached threads increment one managed counter under its lock, with a
// pause between the read and the write: without the lock, updates get lost.
TEST(QuarnMonitor, KeepsTwoThreadsOutOfEachOthersWay)
{
    Ref<quarn::Object> gate = New<quarn::Object>();
    auto counter = New<quarn::List<std::int32_t>>();
    counter->Add(0);
    constexpr int kRounds = 5000;
    std::atomic<int> started{0};
    auto work = [&] {
        // A start gate: each thread counts itself in and spins until the count is 2, so neither
        // can finish its rounds before the other has begun.
        ++started;
        while (started.load() < 2)
            std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i)
        {
            MonitorLock hold(gate);
            std::int32_t value = (*counter)[0];
            // Giving up the processor between read and write invites the other thread into the
            // gap; only the lock then keeps it from reading the same old value.
            std::this_thread::yield();
            (*counter)[0] = value + 1;
        }
    };
    std::thread other([&] {
        quarn::ThreadAttachment attached;
        work();
    });
    work();
    other.join();
    // Two threads of 5000 rounds must give exactly 10000; one lost update would leave less.
    EXPECT_EQ((*counter)[0], 2 * kRounds);
    EXPECT_FALSE(Monitor::IsEntered(gate));
}

}  // namespace monitor_tests
}  // namespace QuarnTests
