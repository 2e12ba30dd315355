#pragma once
// A counting semaphore with a maximum count: the frames-in-flight limit of the
// Metal device. Signal raises the count by n but never above the maximum and
// wakes a waiter for each step; Wait lowers it by one and blocks while it is
// zero. Any thread.

#include <condition_variable>
#include <mutex>

class MetalBoundedSemaphore
{
public:
    explicit MetalBoundedSemaphore(int maximum) : m_Maximum(maximum) {}
    MetalBoundedSemaphore(const MetalBoundedSemaphore&) = delete;
    MetalBoundedSemaphore& operator=(const MetalBoundedSemaphore&) = delete;

    void Signal(int count = 1)
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Count = m_Count + count > m_Maximum ? m_Maximum : m_Count + count;
        }
        m_Changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Changed.wait(lock, [this] { return m_Count > 0; });
        --m_Count;
    }
    int GetCount() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Count;
    }

private:
    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    int m_Count = 0;
    int m_Maximum;
};
