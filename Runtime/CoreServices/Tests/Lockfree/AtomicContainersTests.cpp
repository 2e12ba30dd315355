/*
 * Checks the lock-free stack, queue and tagged pointer, first step by step on one thread for exact
 * pointers and tags, then under contention for lost or duplicated nodes. Stack and queue tests get
 * a fresh container from their fixture, while the nodes stay the test's own to keep alive or free.
 * The queue stress test joins both containers: consumers put emptied nodes on a stack from which
 * producers refill, so the same addresses keep coming back. The contended tests judge their totals
 * only after joining their threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Lockfree/AtomicContainers.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"

namespace atomic_containers_tests
{
// Deriving from AtomicNode lets a popped pointer be cast back to reach the value, which is a plain
// int because only the thread that has popped the node may touch it.
struct TestNode : AtomicNode
{
    int value = 0;
};

// Links nodes[0] -> nodes[1] -> ... and returns the chain's first node.
template <class Node>
Node* LinkChain(std::vector<Node>& nodes)
{
    // Links are raw addresses into the vector, so it must not grow or be moved from storage while
    // the chain is in use. It must also hold at least one node, since back() and front() below
    // need one.
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
        nodes[i].SetNext(&nodes[i + 1]);
    nodes.back().SetNext(nullptr);
    return &nodes.front();
}

class AtomicStackTest : public ::testing::Test
{
protected:
    void SetUp() override { stack = CreateAtomicStack(); }
    void TearDown() override { DestroyAtomicStack(stack); }
    AtomicStack* stack = nullptr;
};

TEST_F(AtomicStackTest, PopAndPopAllOnEmptyReturnNullAndLeaveTheTag)
{
    EXPECT_TRUE(stack->IsEmpty());
    // Taken before the failing pops: an empty stack must not count them as changes.
    const std::uint64_t tag = stack->GetTag();
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->PopAll(), nullptr);
    EXPECT_EQ(stack->GetTag(), tag);
}

TEST_F(AtomicStackTest, PushAllOfAChainPopsFirstToLast)
{
    std::vector<TestNode> nodes(3);
    LinkChain(nodes);
    // The chain goes on as a block with its first node on top, so it pops in link order, unlike
    // nodes pushed one by one.
    stack->PushAll(&nodes[0], &nodes[2]);
    EXPECT_EQ(stack->Pop(), &nodes[0]);
    EXPECT_EQ(stack->Pop(), &nodes[1]);
    EXPECT_EQ(stack->Pop(), &nodes[2]);
    EXPECT_EQ(stack->Pop(), nullptr);
}

TEST_F(AtomicStackTest, PushIsLastInFirstOutAndEveryChangeMovesTheTag)
{
    std::vector<TestNode> nodes(3);
    // Mirrors the expected tag, one step per successful operation: from T, three pushes give T+3,
    // the pop T+4 and PopAll T+5.
    std::uint64_t tag = stack->GetTag();
    for (TestNode& node : nodes)
    {
        stack->Push(&node);
        EXPECT_EQ(stack->GetTag(), ++tag);
    }
    EXPECT_EQ(stack->Pop(), &nodes[2]);
    EXPECT_EQ(stack->GetTag(), ++tag);

    // Two nodes leave here in a single change, so the tag moves by one, not two. The detached
    // chain keeps its links, newest first.
    AtomicNode* chain = stack->PopAll();
    EXPECT_EQ(stack->GetTag(), ++tag);
    ASSERT_EQ(chain, &nodes[1]);
    EXPECT_EQ(chain->Next(), &nodes[0]);
    EXPECT_EQ(chain->Next()->Next(), nullptr);
    EXPECT_TRUE(stack->IsEmpty());
}

// Threads pop nodes, bump them and push them back: the nodes are shared
// constantly, and none may be lost or taken twice at once.
TEST_F(AtomicStackTest, ConcurrentPopAndPushKeepEveryNodeExactlyOnce)
{
    testsupport::DeadlockGuard guard("stack stress");
    constexpr int kNodes = 64;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<TestNode> nodes(kNodes);
    for (TestNode& node : nodes)
        stack->Push(&node);

    // Number of threads holding each node at this moment; a previous value other than 0 on taking
    // one means two threads popped it at once.
    std::vector<std::atomic<int>> owners(kNodes);
    std::atomic<int> doubleOwned{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
            {
                // An empty result still uses up the round, which is why the final total is only
                // bounded above by kThreads * kRounds, 80000.
                auto* node = static_cast<TestNode*>(stack->Pop());
                if (node == nullptr)
                    continue;
                const size_t index = static_cast<size_t>(node - nodes.data());
                if (owners[index].fetch_add(1) != 0)
                    doubleOwned.fetch_add(1);
                ++node->value;
                // Must come before the push: once the node is back, another thread can pop it
                // immediately and would find the count still at 1.
                owners[index].fetch_sub(1);
                stack->Push(node);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(doubleOwned.load(), 0);
    std::set<AtomicNode*> seen;
    int total = 0;
    // Draining finds both kinds of damage: a failed insert shows a node linked twice, and a set
    // smaller than kNodes shows one lost.
    while (AtomicNode* node = stack->Pop())
    {
        EXPECT_TRUE(seen.insert(node).second);
        total += static_cast<TestNode*>(node)->value;
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kNodes));
    EXPECT_LE(total, kThreads * kRounds);
    EXPECT_GT(total, 0);
}

class AtomicQueueTest : public ::testing::Test
{
protected:
    void SetUp() override { queue = CreateAtomicQueue(); }
    void TearDown() override { DestroyAtomicQueue(queue); }
    AtomicQueue* queue = nullptr;
};

TEST_F(AtomicQueueTest, PayloadsComeOutInOrderInOtherNodes)
{
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);
    EXPECT_EQ(queue->PeekOldest(), nullptr);

    // Only the addresses serve as payloads; the values are not read.
    static int a, b, c;
    void* payloads[] = {&a, &b, &c};
    AtomicQueueNode* enqueued[3];
    for (int i = 0; i < 3; ++i)
    {
        enqueued[i] = AllocateAtomicQueueNode();
        enqueued[i]->SetData(0, payloads[i]);
        // Slot 2 gets the payloads in reverse, so node 0 carries &a and &c; a dequeue that mixed
        // up slots or nodes would show.
        enqueued[i]->SetData(2, payloads[2 - i]);
        queue->Enqueue(enqueued[i]);
    }
    EXPECT_FALSE(queue->IsEmpty());

    std::vector<AtomicQueueNode*> received;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(queue->PeekOldest(), payloads[i]);
        AtomicQueueNode* node = queue->Dequeue();
        ASSERT_NE(node, nullptr);
        EXPECT_NE(node, enqueued[i]) << "the queue hands back the previous dummy, not the enqueued node";
        EXPECT_EQ(node->Data(0), payloads[i]);
        EXPECT_EQ(node->Data(2), payloads[2 - i]);
        received.push_back(node);
    }
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);
    EXPECT_EQ(queue->PeekOldest(), nullptr);
    // The last node enqueued is now the dummy, freed with the queue.
    EXPECT_EQ(queue->GetTailNode(), enqueued[2]);
    // These nodes belong to the caller after Dequeue. enqueued[2] is not among them, as the queue
    // still holds it and freeing it here would free it twice.
    for (AtomicQueueNode* node : received)
        FreeAtomicQueueNode(node);
}

TEST_F(AtomicQueueTest, EnqueueAllAppendsAChainInOrder)
{
    AtomicQueueNode* nodes[3];
    for (int i = 0; i < 3; ++i)
    {
        nodes[i] = AllocateAtomicQueueNode();
        // Payloads start at 1 because PeekOldest returns null for an empty queue, and a payload of
        // 0 would look the same.
        nodes[i]->SetData(0, reinterpret_cast<void*>(std::uintptr_t(i + 1)));
        if (i > 0)
            nodes[i - 1]->SetNext(nodes[i]);
    }
    queue->EnqueueAll(nodes[0], nodes[2]);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(queue->PeekOldest(), reinterpret_cast<void*>(std::uintptr_t(i + 1)));
        AtomicQueueNode* node = queue->Dequeue();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Data(0), reinterpret_cast<void*>(std::uintptr_t(i + 1)));
        FreeAtomicQueueNode(node);
    }
    EXPECT_TRUE(queue->IsEmpty());
}

// Producers enqueue (producer, sequence) payloads through recycled nodes;
// consumers must see every payload once, each producer's in its order.
TEST_F(AtomicQueueTest, ConcurrentProducersAndConsumersLoseNothing)
{
    testsupport::DeadlockGuard guard("queue stress");
    constexpr int kProducers = 3;
    constexpr int kConsumers = 3;
    constexpr std::uintptr_t kPerProducer = 20000;

    AtomicStack* freeNodes = CreateAtomicStack();
    std::atomic<std::uintptr_t> consumed{0};
    std::vector<std::vector<std::uintptr_t>> counts(kProducers, std::vector<std::uintptr_t>(kPerProducer, 0));
    std::atomic<int> outOfOrder{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
    {
        threads.emplace_back([&, p] {
            for (std::uintptr_t sequence = 0; sequence < kPerProducer; ++sequence)
            {
                // A new node is allocated only when no recycled one is available. Reuse puts old
                // addresses back into the queue while other threads may still be working with
                // them.
                auto* node = static_cast<AtomicQueueNode*>(freeNodes->Pop());
                if (node == nullptr)
                    node = AllocateAtomicQueueNode();
                // Both slots are filled before Enqueue, since a consumer may take the payload as
                // soon as it is published.
                node->SetData(0, reinterpret_cast<void*>(std::uintptr_t(p)));
                node->SetData(1, reinterpret_cast<void*>(sequence));
                queue->Enqueue(node);
            }
        });
    }
    std::mutex countsMutex;
    for (int c = 0; c < kConsumers; ++c)
    {
        threads.emplace_back([&] {
            // Kept per consumer, and signed so that -1 lets sequence 0 pass. Gaps are fine because
            // other consumers take the rest: seeing 0, 3, 7 from one producer is in order, 3 then
            // 2 is not.
            std::vector<std::intptr_t> lastSeen(kProducers, -1);
            // An empty queue does not end the loop, as producers may just be behind; only the
            // shared count of 60000 consumed payloads does.
            while (consumed.load() < kProducers * kPerProducer)
            {
                AtomicQueueNode* node = queue->Dequeue();
                if (node == nullptr)
                {
                    std::this_thread::yield();
                    continue;
                }
                // Both slots are read before the node goes to freeNodes, where a producer can pick
                // it up and overwrite them.
                const auto producer = reinterpret_cast<std::uintptr_t>(node->Data(0));
                const auto sequence = reinterpret_cast<std::intptr_t>(node->Data(1));
                freeNodes->Push(node);
                if (sequence <= lastSeen[producer])
                    outOfOrder.fetch_add(1);
                lastSeen[producer] = sequence;
                {
                    std::lock_guard<std::mutex> lock(countsMutex);
                    ++counts[producer][static_cast<size_t>(sequence)];
                }
                consumed.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(outOfOrder.load(), 0);
    for (const auto& perProducer : counts)
        for (std::uintptr_t count : perProducer)
            ASSERT_EQ(count, 1u);
    EXPECT_TRUE(queue->IsEmpty());
    for (AtomicNode* node = freeNodes->PopAll(); node != nullptr;)
    {
        // The link is read before the node is freed, as it lives inside the node.
        AtomicNode* next = node->Next();
        FreeAtomicQueueNode(static_cast<AtomicQueueNode*>(node));
        node = next;
    }
    DestroyAtomicStack(freeNodes);
}

// --- the tagged pointer ---------------------------------------------------------

TEST(AtomicTaggedPointerTest, TakeIfEqualNeedsBothPointerAndTag)
{
    int target = 0;
    AtomicTaggedPointer pointer;
    pointer.Store(&target, 7);

    EXPECT_EQ(pointer.TakeIfEqual(&target, 6), nullptr) << "stale tag";
    EXPECT_EQ(pointer.LoadPointer(), &target);
    EXPECT_EQ(pointer.LoadTag(), 7u);

    // A successful take leaves null and advances the tag from 7 to 8, so a second take with tag 7
    // would fail.
    EXPECT_EQ(pointer.TakeIfEqual(&target, 7), &target);
    EXPECT_EQ(pointer.LoadPointer(), nullptr);
    EXPECT_EQ(pointer.LoadTag(), 8u);
}

TEST(AtomicTaggedPointerTest, PushChainIfTagFailsAtOnceWhenTheTagMovedOn)
{
    TestNode existing, first, last;
    first.SetNext(&last);
    last.SetNext(nullptr);
    AtomicTaggedPointer pointer;
    pointer.Store(&existing, 5);

    EXPECT_FALSE(pointer.PushChainIfTag<AtomicNode>(&first, &last, 4));
    EXPECT_EQ(last.Next(), nullptr) << "the chain stays the caller's";
    EXPECT_EQ(pointer.LoadPointer(), &existing);

    // On success the old pointer is linked behind last and first takes its place, but the tag
    // stays at 5, unlike a push on AtomicStack, which advances it.
    EXPECT_TRUE(pointer.PushChainIfTag<AtomicNode>(&first, &last, 5));
    EXPECT_EQ(pointer.LoadPointer(), &first);
    EXPECT_EQ(pointer.LoadTag(), 5u);
    EXPECT_EQ(last.Next(), &existing);
}

TEST(AtomicTaggedPointerTest, ExchangeToNullAndClear)
{
    int target = 0;
    AtomicTaggedPointer pointer;
    pointer.Store(&target, 3);
    // The new tag is the one passed in, 10, not the old 3 plus one.
    EXPECT_EQ(pointer.ExchangeToNull(10), &target);
    AtomicTaggedPointer::Value value = pointer.LoadAcquire();
    EXPECT_EQ(value.pointer, nullptr);
    EXPECT_EQ(value.tag, 10u);
    pointer.Clear();
    EXPECT_EQ(pointer.LoadTag(), 0u);

    // The plain store of a value no other thread changes: later replacing
    // operations see both halves.
    pointer.StoreUnshared(&target, 12);
    // The refused take must leave pointer and tag alone, or the take with 12 that follows would
    // fail too.
    EXPECT_EQ(pointer.TakeIfEqual(&target, 11), nullptr) << "stale tag";
    EXPECT_EQ(pointer.TakeIfEqual(&target, 12), &target);
    EXPECT_EQ(pointer.LoadTag(), 13u);
}
}  // namespace atomic_containers_tests
