#pragma once
// Lock-free containers of caller-owned nodes: AtomicStack (last in, first
// out) and AtomicQueue (first in, first out). Any number of threads may push,
// pop, enqueue and dequeue at once.
//
// Contract:
// - Nodes belong to the caller; the containers never allocate or free them
//   (except the queue's first dummy node, see below).
// - A node must stay readable after it leaves a container: another thread may
//   still read its link for a moment. Recycle nodes through pools (an
//   AtomicStack of free nodes) and free them only when no thread can reach
//   them any more.
// - AtomicQueue::Dequeue hands back a *different* node than the one that was
//   enqueued, carrying that node's three payload words. Never keep node
//   identities across the queue. The queue always owns one dummy node; all
//   nodes that go through a queue must be AtomicNode-sized blocks allocated
//   like the dummy (16-byte aligned, label Thread), because the dummy ends up
//   with the caller and a caller's node ends up as the dummy, which
//   DestroyAtomicQueue frees.
// - Publication: pushes and enqueues release, pops and dequeues acquire; what
//   a thread wrote into a node before pushing it is visible to the thread
//   that pops it.
//
// Create and destroy the containers with the functions below (16-byte
// aligned memory under the label Thread).

#include <atomic>

#include "Runtime/CoreServices/Lockfree/AtomicTaggedPointer.h"

// A link in a lock-free list. Records that travel through an AtomicStack
// derive from it (the link must be their first field); queue nodes use the
// three payload words. The fields are read while other threads may rewrite
// them (a stale popper reads a link, its compare-and-swap then fails), so they
// are accessed atomically.
//
// Links are stored with release order. One node may sit in a stack (a pool)
// and be the stale dummy of a queue at the same time: a dequeuer holding the
// old dummy reads its link (acquire) and then the payload of whatever node the
// link names -- possibly one a pool push linked there, freshly allocated by
// another thread. The release store makes that node's set-up (its allocation
// included) visible to the stale reader, whose compare-and-swap then fails.
struct AtomicNode
{
    AtomicNode* Next() const { return __atomic_load_n(&m_Next, __ATOMIC_RELAXED); }
    void SetNext(AtomicNode* next) { __atomic_store_n(&m_Next, next, __ATOMIC_RELEASE); }

    AtomicNode* m_Next;
};

// A queue node: the link and three pointer-sized payload words.
struct AtomicQueueNode : AtomicNode
{
    static constexpr int kPayloadWords = 3;

    void* Data(int index) const { return __atomic_load_n(&m_Data[index], __ATOMIC_RELAXED); }
    void SetData(int index, void* value) { __atomic_store_n(&m_Data[index], value, __ATOMIC_RELAXED); }

    void* m_Data[kPayloadWords];
};
static_assert(sizeof(AtomicQueueNode) == 32);

class AtomicStack
{
public:
    AtomicStack() = default;
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicNode* node) { PushAll(node, node); }
    // Links a chain already linked from first to last on top, in one step.
    void PushAll(AtomicNode* first, AtomicNode* last);
    // The top node, or null when empty.
    AtomicNode* Pop();
    // The whole chain (its first node), or null when empty.
    AtomicNode* PopAll();
    bool IsEmpty() const { return m_Head.LoadPointer() == nullptr; }

    // The head's tag: grows by one with every change (for tests).
    std::uint64_t GetTag() const { return m_Head.LoadTag(); }

private:
    AtomicTaggedPointer m_Head;
};

class AtomicQueue
{
public:
    AtomicQueue() = default;
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    // Installs the dummy node (done by CreateAtomicQueue).
    void Initialize(AtomicQueueNode* dummy);
    // The node the tail points to: the dummy once the queue is empty.
    AtomicQueueNode* GetTailNode() const { return m_Tail.load(std::memory_order_acquire); }

    void Enqueue(AtomicQueueNode* node) { EnqueueAll(node, node); }
    // Appends a chain already linked from first to last.
    void EnqueueAll(AtomicQueueNode* first, AtomicQueueNode* last);
    // A node carrying the oldest payload (not the node that was enqueued), or
    // null when empty.
    AtomicQueueNode* Dequeue();
    bool IsEmpty() const;
    // Payload word 0 of the oldest entry, or null when empty: a hint that may
    // be out of date as soon as it is read (the entry may be dequeued
    // meanwhile and its node reused).
    void* PeekOldest() const;

private:
    AtomicTaggedPointer m_Head;  // the current dummy node and the tag
    // Producers and consumers work on different ends: keep them off one line.
    alignas(64) std::atomic<AtomicQueueNode*> m_Tail{nullptr};
};

AtomicStack* CreateAtomicStack();
// Frees the stack; nodes still on it are not touched.
void DestroyAtomicStack(AtomicStack* stack);

// A new queue with its own dummy node.
AtomicQueue* CreateAtomicQueue();
// Frees the node the tail points to and the queue: empty the queue first.
void DestroyAtomicQueue(AtomicQueue* queue);

// An AtomicQueueNode-sized block as queue nodes must be (16-byte aligned,
// label Thread), with cleared fields; and its release.
AtomicQueueNode* AllocateAtomicQueueNode();
void FreeAtomicQueueNode(AtomicQueueNode* node);
