#pragma once
// ReadWriteSpinLock: a reader/writer lock in one 64-bit word for tables that
// are held for a single short operation (the texture id map, the shader
// property names).
//
// Contract:
// - 0 means free; a writer holds it with kWriterMark; any other value counts
//   the readers holding it.
// - Any number of readers share it; a writer waits until every reader left
//   and excludes new ones. No fairness: a steady stream of readers can delay a
//   writer.
// - Waiters spin a little, then yield the processor between attempts, so a
//   waiter never starves the holder on a machine with few cores.
// - Not recursive. Use the scoped helpers.

#include <atomic>
#include <cstdint>

class ReadWriteSpinLock
{
public:
    static constexpr std::uint64_t kWriterMark = 0xFFFFFFF1u;

    constexpr ReadWriteSpinLock() = default;
    ReadWriteSpinLock(const ReadWriteSpinLock&) = delete;
    ReadWriteSpinLock& operator=(const ReadWriteSpinLock&) = delete;

    void ReadLock();
    void ReadUnlock() { m_Word.fetch_sub(1, std::memory_order_release); }
    void WriteLock();
    void WriteUnlock() { m_Word.store(0, std::memory_order_release); }
    // Back to free (start-up only, while no thread holds it).
    void Reset() { m_Word.store(0, std::memory_order_relaxed); }

    std::uint64_t GetState() const { return m_Word.load(std::memory_order_acquire); }

    class AutoReadLock
    {
    public:
        explicit AutoReadLock(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };
    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };

private:
    std::atomic<std::uint64_t> m_Word{0};
};
