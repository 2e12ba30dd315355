#include "Runtime/CoreServices/Lockfree/AtomicContainers.h"

#include <new>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    AtomicTaggedPointer::Value seen = m_Head.LoadAcquire();
    do
    {
        last->SetNext(static_cast<AtomicNode*>(seen.pointer));
    } while (!m_Head.CompareExchange(seen, first, seen.tag + 1));
}

AtomicNode* AtomicStack::Pop()
{
    AtomicTaggedPointer::Value seen = m_Head.LoadAcquire();
    while (seen.pointer != nullptr)
    {
        // The top may have been taken (and even pushed back) by another thread
        // since the load: its link can be stale, but then the tag differs and
        // the exchange fails.
        AtomicNode* top = static_cast<AtomicNode*>(seen.pointer);
        if (m_Head.CompareExchange(seen, top->Next(), seen.tag + 1))
            return top;
    }
    return nullptr;
}

AtomicNode* AtomicStack::PopAll()
{
    AtomicTaggedPointer::Value seen = m_Head.LoadAcquire();
    while (seen.pointer != nullptr)
    {
        if (m_Head.CompareExchange(seen, nullptr, seen.tag + 1))
            return static_cast<AtomicNode*>(seen.pointer);
    }
    return nullptr;
}

void AtomicQueue::Initialize(AtomicQueueNode* dummy)
{
    dummy->SetNext(nullptr);
    m_Head.Store(dummy, 0);
    m_Tail.store(dummy, std::memory_order_release);
}

void AtomicQueue::EnqueueAll(AtomicQueueNode* first, AtomicQueueNode* last)
{
    last->SetNext(nullptr);
    AtomicQueueNode* predecessor = m_Tail.exchange(last, std::memory_order_acq_rel);
    // Until this store consumers see the queue ending at the predecessor.
    __atomic_store_n(&predecessor->m_Next, static_cast<AtomicNode*>(first), __ATOMIC_RELEASE);
}

AtomicQueueNode* AtomicQueue::Dequeue()
{
    AtomicTaggedPointer::Value seen = m_Head.LoadAcquire();
    for (;;)
    {
        AtomicQueueNode* dummy = static_cast<AtomicQueueNode*>(seen.pointer);
        auto* next = static_cast<AtomicQueueNode*>(__atomic_load_n(&dummy->m_Next, __ATOMIC_ACQUIRE));
        if (next == nullptr)
            return nullptr;
        void* payload[AtomicQueueNode::kPayloadWords];
        for (int i = 0; i < AtomicQueueNode::kPayloadWords; ++i)
            payload[i] = next->Data(i);
        if (m_Head.CompareExchange(seen, next, seen.tag + 1))
        {
            // `next` is the new dummy; the old one leaves with the payload.
            for (int i = 0; i < AtomicQueueNode::kPayloadWords; ++i)
                dummy->SetData(i, payload[i]);
            return dummy;
        }
    }
}

bool AtomicQueue::IsEmpty() const
{
    auto* dummy = static_cast<AtomicQueueNode*>(m_Head.LoadPointer());
    return __atomic_load_n(&dummy->m_Next, __ATOMIC_ACQUIRE) == nullptr;
}

void* AtomicQueue::PeekOldest() const
{
    auto* dummy = static_cast<AtomicQueueNode*>(m_Head.LoadPointer());
    auto* next = static_cast<AtomicQueueNode*>(__atomic_load_n(&dummy->m_Next, __ATOMIC_ACQUIRE));
    return next != nullptr ? next->Data(0) : nullptr;
}

AtomicStack* CreateAtomicStack()
{
    return OMBRA_NEW(AtomicStack, kMemThread)();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    OMBRA_DELETE(stack, kMemThread);
}

AtomicQueueNode* AllocateAtomicQueueNode()
{
    // The fields are written the way every reader reads them (atomically): a
    // block of memory that held a node before may still be read by a thread
    // with a stale view of some queue, and a plain write would race with it.
    auto* node = static_cast<AtomicQueueNode*>(OMBRA_MALLOC_ALIGNED(kMemThread, sizeof(AtomicQueueNode), 16));
    node->SetNext(nullptr);
    for (int i = 0; i < AtomicQueueNode::kPayloadWords; ++i)
        node->SetData(i, nullptr);
    return node;
}

void FreeAtomicQueueNode(AtomicQueueNode* node)
{
    OMBRA_FREE(kMemThread, node);
}

AtomicQueue* CreateAtomicQueue()
{
    AtomicQueue* queue = OMBRA_NEW(AtomicQueue, kMemThread)();
    queue->Initialize(AllocateAtomicQueueNode());
    return queue;
}

void DestroyAtomicQueue(AtomicQueue* queue)
{
    if (queue == nullptr)
        return;
    FreeAtomicQueueNode(queue->GetTailNode());
    OMBRA_DELETE(queue, kMemThread);
}
