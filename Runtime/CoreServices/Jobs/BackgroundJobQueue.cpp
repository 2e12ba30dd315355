/*
 * Runs long tasks on a JobQueue of its own and carries callbacks from other threads to the main
 * thread. A post pops a node from the free stack, or allocates one with its record, fills the
 * record and appends the node to the FIFO. The drain on the main thread dequeues each node, copies
 * the callback out, returns the node to the free stack and then calls the function. Nodes and
 * records are thus reused while the queue lives and freed in its destructor, once the workers have
 * ended. The start-up node pool is separate and is created and destroyed through the static-init
 * registry.
 */
#include "Runtime/CoreServices/Jobs/BackgroundJobQueue.h"

#include <new>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Lockfree/AtomicContainers.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

namespace
{
const char kBackgroundWorkerName[] = "BackgroundWorker";

BackgroundJobQueue* s_BackgroundQueue = nullptr;

// A posted callback. Each queue node on the free stack keeps one record in
// its first payload word; the record travels with the payload through the
// FIFO.
struct MainThreadCallback
{
    BackgroundJobQueue::MainThreadFunc function;
    void* userData;
};
// Two 8-byte pointers; a target with 4-byte pointers fails to build here.
static_assert(sizeof(MainThreadCallback) == 16);

MainThreadCallback* CallbackOf(AtomicQueueNode* node)
{
    return static_cast<MainThreadCallback*>(node->Data(0));
}

AtomicQueueNode* AllocateCallbackNode()
{
    AtomicQueueNode* node = AllocateAtomicQueueNode();
    node->SetData(0, OMBRA_MALLOC_ALIGNED(kMemThread, sizeof(MainThreadCallback), 16));
    return node;
}

// A pool of 256 queue nodes kept from start-up to shutdown.
constexpr int kStartupPoolNodes = 256;
AtomicStack* s_StartupNodePool = nullptr;

void CreateStartupNodePool(void*)
{
    s_StartupNodePool = CreateAtomicStack();
    for (int i = 0; i < kStartupPoolNodes; ++i)
    {
        // Written as readers read them (atomically): see AllocateAtomicQueueNode.
        auto* node = static_cast<AtomicQueueNode*>(OMBRA_MALLOC_ALIGNED(kMemPoolAlloc, sizeof(AtomicQueueNode), 16));
        node->SetNext(nullptr);
        for (int word = 0; word < AtomicQueueNode::kPayloadWords; ++word)
            node->SetData(word, nullptr);
        s_StartupNodePool->Push(node);
    }
}

void DestroyStartupNodePool(void*)
{
    if (s_StartupNodePool == nullptr)
        return;
    for (AtomicNode* node = s_StartupNodePool->PopAll(); node != nullptr;)
    {
        // The link lies inside the node, so it is read before the node is freed.
        AtomicNode* next = node->Next();
        OMBRA_FREE(kMemPoolAlloc, node);
        node = next;
    }
    DestroyAtomicStack(s_StartupNodePool);
    s_StartupNodePool = nullptr;
}

StaticInitCleanupRegistration s_StartupNodePoolRegistration(&CreateStartupNodePool, &DestroyStartupNodePool, 0);
}  // namespace

BackgroundJobQueue::BackgroundJobQueue()
{
    // With -1 as the first processor, the JobQueue constructor gives each worker the mask -1
    // instead of a single processor's bit.
    m_Queue = OMBRA_NEW(JobQueue, kMemJobScheduler)(kWorkerCount, kWorkerTempAllocatorSize, -1, 0,
                                                    kBackgroundWorkerName, kBackgroundWorkerName);
    m_Queue->SetThreadPriority(kLowestPriority);
    m_MainThreadJobs = CreateAtomicQueue();
    m_FreeNodes = CreateAtomicStack();
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    // The workers go first: a job still running may post a callback, which needs the FIFO and the
    // free stack. kQuitWhenIdle lets queued jobs run before the threads end.
    m_Queue->Shutdown(JobQueue::kQuitWhenIdle);
    OMBRA_DELETE(m_Queue, kMemJobScheduler);

    // Undelivered callbacks join the free nodes uncalled, so the loop below frees every record in
    // one place.
    while (AtomicQueueNode* node = m_MainThreadJobs->Dequeue())
        m_FreeNodes->Push(node);
    for (AtomicNode* node = m_FreeNodes->PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
        auto* queueNode = static_cast<AtomicQueueNode*>(node);
        OMBRA_FREE(kMemThread, CallbackOf(queueNode));
        FreeAtomicQueueNode(queueNode);
        node = next;
    }
    // The FIFO's dummy carries a stale copy of a record pointer, owned by
    // the node that left with it: only the node is freed.
    DestroyAtomicQueue(m_MainThreadJobs);
    DestroyAtomicStack(m_FreeNodes);
}

void BackgroundJobQueue::ScheduleMainThreadJob(MainThreadFunc function, void* userData)
{
    auto* node = static_cast<AtomicQueueNode*>(m_FreeNodes->Pop());
    if (node == nullptr)
        node = AllocateCallbackNode();
    MainThreadCallback* callback = CallbackOf(node);
    // Plain writes are enough: a popped or new node belongs to this thread until Enqueue publishes
    // it.
    callback->function = function;
    callback->userData = userData;
    m_MainThreadJobs->Enqueue(node);
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    ASSERT_MAIN_THREAD();
    AssertMsg(CurrentThread::IsMainThread(), "ExecuteMainThreadJobs must be called on the main thread");
    while (AtomicQueueNode* node = m_MainThreadJobs->Dequeue())
    {
        // Copied before the push: once the node is on the free stack, another thread may pop it
        // and overwrite the record. Pushing before the call also lets a callback that posts again
        // reuse this node.
        const MainThreadCallback callback = *CallbackOf(node);
        m_FreeNodes->Push(node);
        callback.function(callback.userData);
    }
}

BackgroundJobQueue* GetBackgroundJobQueue()
{
    return s_BackgroundQueue;
}

void CreateBackgroundJobQueue()
{
    // A second call keeps the existing instance.
    if (s_BackgroundQueue == nullptr)
        s_BackgroundQueue = OMBRA_NEW(BackgroundJobQueue, kMemThread)();
}

void DestroyBackgroundJobQueue()
{
    OMBRA_DELETE(s_BackgroundQueue, kMemThread);
    s_BackgroundQueue = nullptr;
}
