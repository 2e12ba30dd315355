#pragma once
// OperationQueue: runs operations on threads of its own, at most a given
// number at once, starting them in the order they were added.
//
// Contract:
// - AddOperation may be called from any thread (operations of the queue
//   included); the operation runs later on one of the queue's threads.
//   Threads are started as operations need them, up to the maximum number of
//   concurrent operations, and wait for more work when idle; each is named
//   after the last component of the queue's name (at most 15 characters).
// - SetMaxConcurrentOperationCount (at least 1) may be called at any time: a
//   lower count lets the running operations finish, and operations start
//   again only while fewer than the new count run.
// - WaitUntilAllOperationsAreFinished blocks until no operation is queued or
//   running; an operation must not call it on its own queue.
// - Current is the queue whose operation runs on the calling thread (null on
//   any other thread).
// - The destructor waits for every queued and running operation, then joins
//   the threads. Queues that live for the whole process are never destroyed.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host
{

class OperationQueue
{
public:
    explicit OperationQueue(std::string name, int maxConcurrentOperationCount = 1);
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    const std::string& GetName() const { return m_Name; }
    int GetMaxConcurrentOperationCount() const;
    void SetMaxConcurrentOperationCount(int count);

    void AddOperation(std::function<void()> operation);
    void WaitUntilAllOperationsAreFinished();
    // Queued and running operations.
    int GetOperationCount() const;
    // Threads started so far (they stay until the queue is destroyed).
    int GetThreadCount() const;

    static OperationQueue* Current();

private:
    void WorkerLoop();
    bool CanStartLocked() const { return !m_Operations.empty() && m_Running < m_MaxConcurrent; }

    const std::string m_Name;
    mutable std::mutex m_Mutex;
    std::condition_variable m_WorkAvailable;
    std::condition_variable m_AllFinished;
    std::deque<std::function<void()>> m_Operations;
    std::vector<std::thread> m_Threads;
    int m_MaxConcurrent;
    int m_Running = 0;
    int m_Waiting = 0;  // threads waiting for work
    bool m_Stopping = false;
};

}  // namespace host
