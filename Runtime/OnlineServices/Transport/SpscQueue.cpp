/*
 * Passes pointers from one producer to one consumer over a single linked list. It runs from
 * m_CacheStart through m_Head to m_Tail: nodes before the head are free for reuse, the head is a
 * dummy, and the nodes after it carry the queued payloads.
 */
#include "Runtime/OnlineServices/Transport/SpscQueue.h"

#include <new>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

SpscQueue::SpscQueue(std::atomic<int32_t>* counter) : m_Counter(counter != nullptr ? counter : &m_OwnCounter)
{
    // The dummy head must exist: a queue that cannot allocate it stays
    // empty and refuses every push (TakeNode allocates again).
    Node* dummy = AllocateNode();
    m_CacheStart = m_CachedHead = m_Tail = dummy;
    m_Head.store(dummy);
}

SpscQueue::~SpscQueue()
{
    Node* node = m_CacheStart;
    while (node != nullptr)
    {
        Node* next = node->next.load(std::memory_order_relaxed);
        node->~Node();
        FreeMemory(node, kMemOmbraNet);
        node = next;
    }
}

SpscQueue::Node* SpscQueue::AllocateNode()
{
    void* memory = AllocateMemory(sizeof(Node), 16, kMemOmbraNet, kAllocateOptionsCanFail, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    ++m_AllocatedNodes;
    return new (memory) Node();
}

SpscQueue::Node* SpscQueue::TakeNode()
{
    // The consumer's head is read again only when the cached copy has no nodes left to offer,
    // which keeps most pushes off the shared variable while reuse lasts.
    if (m_CacheStart == m_CachedHead)
        m_CachedHead = m_Head.load(std::memory_order_acquire);
    if (m_CacheStart != m_CachedHead)
    {
        Node* node = m_CacheStart;
        m_CacheStart = node->next.load(std::memory_order_relaxed);
        return node;
    }
    return AllocateNode();
}

bool SpscQueue::Push(void* payload)
{
    if (m_Tail == nullptr)
        return false;
    Node* node = TakeNode();
    if (node == nullptr)
        return false;
    node->next.store(nullptr, std::memory_order_relaxed);
    node->payload = payload;
    // Counted before the node is linked, so the consumer cannot subtract an element that was not
    // yet added.
    m_Counter->fetch_add(1, std::memory_order_seq_cst);
    m_Tail->next.store(node, std::memory_order_release);
    m_Tail = node;
    return true;
}

void* SpscQueue::Pop()
{
    Node* head = m_Head.load(std::memory_order_relaxed);
    if (head == nullptr)
        return nullptr;
    Node* next = head->next.load(std::memory_order_acquire);
    if (next == nullptr)
        return nullptr;
    void* payload = next->payload;
    // The popped node becomes the new dummy, and this store hands the old one to the producer.
    m_Head.store(next, std::memory_order_release);
    m_Counter->fetch_sub(1, std::memory_order_seq_cst);
    return payload;
}
