#pragma once
// SpscQueue: a lock-free queue of pointers between exactly one producer
// thread and one consumer thread.
//
// Contract:
// - Push only from the producer, Pop only from the consumer; construction and
//   destruction while neither runs.
// - Nodes are two words (next, payload) allocated 16 bytes at a time under
//   the transport's label, failure allowed: Push returns false and queues
//   nothing when a node cannot be had.
// - The producer reuses the nodes the consumer has already passed before it
//   allocates a new one, so a queue that is drained as fast as it is filled
//   stops allocating after its first few nodes.
// - The element counter (the queue's own, or one shared by several queues)
//   changes only through atomic adds, so another thread may read it.
// - Destruction frees every node; payloads still queued are not released
//   (their owner drains the queue first).

#include <atomic>
#include <cstddef>
#include <cstdint>

class SpscQueue
{
public:
    // `counter` null: the queue counts its elements itself.
    explicit SpscQueue(std::atomic<int32_t>* counter = nullptr);
    ~SpscQueue();
    SpscQueue(const SpscQueue&) = delete;
    SpscQueue& operator=(const SpscQueue&) = delete;

    bool Push(void* payload);
    // The oldest payload, or null when the queue is empty.
    void* Pop();

    int32_t Count() const { return m_Counter->load(); }
    // Nodes allocated so far (the dummy head included).
    size_t AllocatedNodes() const { return m_AllocatedNodes; }

private:
    struct Node
    {
        std::atomic<Node*> next{nullptr};
        void* payload = nullptr;
    };
    static_assert(sizeof(Node) == 16);

    Node* AllocateNode();
    Node* TakeNode();

    // Producer side: the oldest reusable node, a copy of the consumer's head
    // as last seen, and the tail.
    Node* m_CacheStart = nullptr;
    Node* m_CachedHead = nullptr;
    Node* m_Tail = nullptr;
    // Consumer side: the dummy node before the oldest payload.
    std::atomic<Node*> m_Head{nullptr};
    std::atomic<int32_t> m_OwnCounter{0};
    std::atomic<int32_t>* m_Counter;
    size_t m_AllocatedNodes = 0;
};
