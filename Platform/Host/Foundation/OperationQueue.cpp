#include "Platform/Host/Foundation/OperationQueue.h"

#include <pthread.h>

#include <algorithm>

namespace host
{
namespace
{
thread_local OperationQueue* t_CurrentQueue = nullptr;

// The name's last component, cut to 15 characters: queue names are
// reverse-domain labels whose end says what they are for.
std::string ThreadNameFor(const std::string& name)
{
    constexpr size_t kMaxThreadName = 15;
    const size_t dot = name.rfind('.');
    return name.substr(dot == std::string::npos ? 0 : dot + 1, kMaxThreadName);
}
}  // namespace

OperationQueue::OperationQueue(std::string name, int maxConcurrentOperationCount)
    : m_Name(std::move(name)), m_MaxConcurrent(std::max(1, maxConcurrentOperationCount))
{
}

OperationQueue::~OperationQueue()
{
    {
        std::unique_lock lock(m_Mutex);
        m_AllFinished.wait(lock, [this] { return m_Operations.empty() && m_Running == 0; });
        m_Stopping = true;
    }
    m_WorkAvailable.notify_all();
    for (std::thread& thread : m_Threads)
        thread.join();
}

int OperationQueue::GetMaxConcurrentOperationCount() const
{
    std::lock_guard lock(m_Mutex);
    return m_MaxConcurrent;
}

void OperationQueue::SetMaxConcurrentOperationCount(int count)
{
    {
        std::lock_guard lock(m_Mutex);
        m_MaxConcurrent = std::max(1, count);
    }
    m_WorkAvailable.notify_all();
}

void OperationQueue::AddOperation(std::function<void()> operation)
{
    std::lock_guard lock(m_Mutex);
    m_Operations.push_back(std::move(operation));
    // A waiting thread takes it when it may start; when more operations wait
    // than threads do, a new thread, while the queue has fewer threads than
    // operations may run at once (a stalled operation must not hold back the
    // ones queued after it).
    if (m_Waiting > 0)
        m_WorkAvailable.notify_one();
    if (int(m_Operations.size()) > m_Waiting && int(m_Threads.size()) < m_MaxConcurrent)
        m_Threads.emplace_back([this] { WorkerLoop(); });
}

void OperationQueue::WaitUntilAllOperationsAreFinished()
{
    std::unique_lock lock(m_Mutex);
    m_AllFinished.wait(lock, [this] { return m_Operations.empty() && m_Running == 0; });
}

int OperationQueue::GetOperationCount() const
{
    std::lock_guard lock(m_Mutex);
    return int(m_Operations.size()) + m_Running;
}

int OperationQueue::GetThreadCount() const
{
    std::lock_guard lock(m_Mutex);
    return int(m_Threads.size());
}

OperationQueue* OperationQueue::Current()
{
    return t_CurrentQueue;
}

void OperationQueue::WorkerLoop()
{
    pthread_setname_np(pthread_self(), ThreadNameFor(m_Name).c_str());
    t_CurrentQueue = this;
    std::unique_lock lock(m_Mutex);
    for (;;)
    {
        ++m_Waiting;
        m_WorkAvailable.wait(lock, [this] { return m_Stopping || CanStartLocked(); });
        --m_Waiting;
        if (m_Stopping)
            return;
        std::function<void()> operation = std::move(m_Operations.front());
        m_Operations.pop_front();
        ++m_Running;
        lock.unlock();
        operation();
        operation = nullptr;  // its captures go before the queue counts it finished
        lock.lock();
        --m_Running;
        if (m_Operations.empty() && m_Running == 0)
            m_AllFinished.notify_all();
        else if (CanStartLocked())
            m_WorkAvailable.notify_one();
    }
}

}  // namespace host
