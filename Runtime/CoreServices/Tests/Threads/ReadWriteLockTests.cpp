/*
 * Drives ReadWriteLock with real threads and checks it through GetState, a single 64-bit word that
 * packs the counts of active readers, waiting readers and writers. The staged tests bring threads
 * to a known point by polling those counts, then assert, release the lock and join. The last test
 * runs readers and writers freely and looks for overlap. Several tests end by expecting a state of
 * 0, which shows that no count leaked.
 */
#include "Runtime/CoreServices/Threads/ReadWriteLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace read_write_lock_tests
{
using Lock = ReadWriteLock;

void SpinUntil(const std::atomic<bool>& flag)
{
    while (!flag.load())
        std::this_thread::yield();
}

// Polls the lock's own counters because a thread blocked inside ReadLock or WriteLock cannot set a
// flag to say it has arrived. There is no timeout, so a count that never appears hangs the test.
template <class Predicate>
void SpinUntilState(const Lock& lock, Predicate predicate)
{
    while (!predicate(lock.GetState()))
        std::this_thread::yield();
}

TEST(ReadWriteLock, CountsLiveInTheirBitFields)
{
    Lock lock;
    lock.ReadLock();
    lock.ReadLock();
    EXPECT_EQ(Lock::ActiveReaders(lock.GetState()), 2u);
    EXPECT_EQ(Lock::Writers(lock.GetState()), 0u);
    lock.ReadUnlock();
    lock.ReadUnlock();
    EXPECT_EQ(lock.GetState(), 0u);

    lock.WriteLock();
    // One writer adds 1 to the field that starts at bit 42, and both reader fields below it stay
    // 0.
    EXPECT_EQ(lock.GetState(), uint64_t(1) << 42);
    lock.WriteUnlock();
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLock, WriterWaitsForReadersAndQueuesLaterReaders)
{
    Lock lock;
    lock.ReadLock();

    std::atomic<bool> writerInside{false};
    std::atomic<bool> readerInside{false};
    std::thread writer([&] {
        lock.WriteLock();
        writerInside = true;
        // The late reader must still be queued while this writer holds the lock.
        EXPECT_FALSE(readerInside.load());
        lock.WriteUnlock();
    });
    // The writer must be counted before the late reader starts. Otherwise that reader could enter
    // at once, and the wait for one waiting reader below would never end.
    SpinUntilState(lock, [](uint64_t s) { return Lock::Writers(s) == 1; });

    // A writer is counted: a new reader queues behind it instead of entering.
    std::thread reader([&] {
        Lock::AutoReadLock scoped(lock);
        readerInside = true;
    });
    SpinUntilState(lock, [](uint64_t s) { return Lock::WaitingReaders(s) == 1; });
    EXPECT_FALSE(writerInside.load());
    EXPECT_EQ(Lock::ActiveReaders(lock.GetState()), 1u);

    lock.ReadUnlock();
    writer.join();
    reader.join();
    EXPECT_TRUE(writerInside.load());
    EXPECT_TRUE(readerInside.load());
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLock, WriteUnlockReleasesAllWaitingReadersTogether)
{
    Lock lock;
    lock.WriteLock();

    constexpr int kReaders = 4;
    std::atomic<int> inside{0};
    std::atomic<bool> allowLeave{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.emplace_back([&] {
            Lock::AutoReadLock scoped(lock);
            ++inside;
            // Keeps the readers inside, so that the active count can be read as exactly 4 before
            // any of them leaves.
            SpinUntil(allowLeave);
        });
    SpinUntilState(lock, [](uint64_t s) { return Lock::WaitingReaders(s) == kReaders; });

    lock.WriteUnlock();
    // Every queued reader became active in one step and they share the lock.
    while (inside.load() != kReaders)
        std::this_thread::yield();
    EXPECT_EQ(Lock::ActiveReaders(lock.GetState()), uint64_t(kReaders));
    allowLeave = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLock, WritersExcludeEveryoneUnderContention)
{
    Lock lock;
    // A plain int: if two writers overlapped, increments could be lost and the final total would
    // fall short.
    int shared = 0;  // written only under the write lock
    std::atomic<int> writersInside{0};
    std::atomic<int> readersInside{0};
    std::atomic<bool> violation{false};

    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
            {
                // 2000 consecutive values of i hit each remainder 500 times, so each thread writes
                // 500 times and shared ends at 8 * 500 = 4000. Adding t staggers the threads,
                // which mixes reads with writes.
                if ((i + t) % 4 == 0)
                {
                    Lock::AutoWriteLock scoped(lock);
                    // fetch_add returns the count before this writer, so anything but 0 means
                    // another writer is inside.
                    if (writersInside.fetch_add(1) != 0 || readersInside.load() != 0)
                        violation = true;
                    ++shared;
                    writersInside.fetch_sub(1);
                }
                else
                {
                    Lock::AutoReadLock scoped(lock);
                    readersInside.fetch_add(1);
                    if (writersInside.load() != 0)
                        violation = true;
                    readersInside.fetch_sub(1);
                }
            }
        });
    for (std::thread& t : threads)
        t.join();

    EXPECT_FALSE(violation.load());
    EXPECT_EQ(shared, kThreads * kRounds / 4);
    EXPECT_EQ(lock.GetState(), 0u);
}
}  // namespace read_write_lock_tests
