/*
 * Exercises the platform layer's basics with real threads, the real clock and real folders: the
 * semaphore, time, processor count, memory barrier, thread identity and application folders. The
 * processor override and the folders root persist between calls, so their tests restore them
 * before ending.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "Platform/System/PlatformSystem.h"

namespace platform_system_tests
{
// stat follows links, so a link to a folder counts; a missing path gives false.
bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST(Semaphore, CountsSignalsAndWakesAWaiter)
{
    Semaphore semaphore;
    semaphore.Signal();
    semaphore.Signal();
    semaphore.WaitForSignal();  // both return at once: the count was 2
    semaphore.WaitForSignal();

    std::atomic<int> woken{0};
    Semaphore done;
    std::thread waiter([&] {
        semaphore.WaitForSignal();
        ++woken;
        done.Signal();
    });
    // The two waits above used up the count, so the waiter can't have passed yet, whether or not
    // its thread has started.
    EXPECT_EQ(woken.load(), 0);
    semaphore.Signal();
    // The waiter increments before it signals, so once this returns the new value is visible.
    done.WaitForSignal();
    EXPECT_EQ(woken.load(), 1);
    waiter.join();
}

TEST(Clock, TimeSinceStartupNeverGoesBack)
{
    double previous = GetTimeSinceStartup();
    EXPECT_GE(previous, 0.0);
    for (int i = 0; i < 1000; ++i)
    {
        const double now = GetTimeSinceStartup();
        // Two quick readings may be equal, so only a step back fails.
        EXPECT_GE(now, previous);
        previous = now;
    }
}

TEST(ProcessorCount, IsPositiveAndOverridable)
{
    const int real = GetProcessorCount();
    EXPECT_GE(real, 1);
    SetProcessorCountOverride(3);
    EXPECT_EQ(GetProcessorCount(), 3);
    // Zero lifts the override and brings the real count back.
    SetProcessorCountOverride(0);
    EXPECT_EQ(GetProcessorCount(), real);
}

// Linux offers the barrier since 4.14; a sandbox may refuse it, and then
// the answers stay consistent. The process registered while it was loaded,
// so the barrier works before anybody asks to enable it.
TEST(ProcessMemoryBarrier, WorksOnceEnabledOrIsRefusedConsistently)
{
    const bool atLoad = ProcessMemoryBarrier();
    const bool enabled = EnableProcessMemoryBarrier();
    EXPECT_EQ(atLoad, enabled);
    EXPECT_EQ(EnableProcessMemoryBarrier(), enabled);
    EXPECT_EQ(ProcessMemoryBarrier(), enabled);
    // The answer has to be the same on a thread that never asked to enable the barrier.
    std::thread other([&] { EXPECT_EQ(ProcessMemoryBarrier(), enabled); });
    other.join();
}

TEST(ThreadIdentity, MainThreadIsRecognised)
{
    EXPECT_TRUE(IsProcessMainThread());
    PlatformThreadId other = 0;
    // Starts as true so that the check below fails unless the thread really stores false. The join
    // makes both results readable here.
    bool otherIsMain = true;
    std::thread([&] {
        other = GetCurrentPlatformThreadId();
        otherIsMain = IsProcessMainThread();
    }).join();
    EXPECT_NE(other, GetCurrentPlatformThreadId());
    EXPECT_FALSE(otherIsMain);
}

TEST(ApplicationFolders, LiveUnderTheRootAndAreCreated)
{
    char pattern[] = "/tmp/ombra-folders-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const std::string previous = GetApplicationFoldersRoot();

    // The trailing slash is dropped: "/tmp/x/" is kept as "/tmp/x", so the joined paths have no
    // double slash.
    SetApplicationFoldersRoot(root + "/");
    EXPECT_EQ(GetApplicationFoldersRoot(), root);
    EXPECT_EQ(GetDocumentsFolder(), root + "/Documents");
    EXPECT_EQ(GetCachesFolder(), root + "/Library/Caches");
    EXPECT_TRUE(IsFolder(root + "/Documents"));
    EXPECT_TRUE(IsFolder(root + "/Library/Caches"));

    SetApplicationFoldersRoot("");
    EXPECT_EQ(GetDocumentsFolder(), "");
    EXPECT_EQ(GetCachesFolder(), "");

    SetApplicationFoldersRoot(previous);
    // rmdir takes only empty folders, so the innermost goes first.
    rmdir((root + "/Library/Caches").c_str());
    rmdir((root + "/Library").c_str());
    rmdir((root + "/Documents").c_str());
    rmdir(root.c_str());
}
}  // namespace platform_system_tests
