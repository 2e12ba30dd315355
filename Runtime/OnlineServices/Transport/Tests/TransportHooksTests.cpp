// The transport's hooks: shutdown and suspension with and without a
// manager, the suspend callback array's registration, the queue's node
// reuse and its threads, and the clock and random source.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/OnlineServices/Transport/SpscQueue.h"
#include "Runtime/OnlineServices/Transport/TransportManager.h"

namespace transport_hooks_tests
{
constexpr const char* kSuspendLine = "Network layer will still work after application suspends";

class TransportHooks : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The callback array and the manager are process-wide, so whatever a test leaves behind,
        // even after a failed assertion, would reach the next one.
        GetApplicationSuspendCallbacks().Clear();
        ShutdownTransportManager();
    }

    // A manager as its creation would leave it: active, its suspend notice
    // registered, a step in the transport's loop slot.
    static void InstallManager(bool active)
    {
        // The label and the placement new match ShutdownTransportManager, which calls the
        // destructor itself and frees the memory under kMemOmbraNet.
        void* memory = AllocateMemory(sizeof(TransportManager), 16, kMemOmbraNet, 0, __FILE__, __LINE__);
        g_TransportManager = new (memory) TransportManager();
        g_TransportManager->active = active;
        RegisterSuspendCallback(&OnApplicationSuspend, nullptr, nullptr);
        // Gives shutdown an occupied slot to clear; the index is the same as kTransportLoopSlot.
        GetPlayerLoopCallbacks().steps[65] = &Step;
    }
    static void Step() {}
};

TEST_F(TransportHooks, WithoutAManagerShutdownAndSuspensionDoNothing)
{
    ASSERT_EQ(g_TransportManager, nullptr);
    // The clean-up is registered with the start-up registry.
    bool registered = false;
    const StaticInitCleanupRegistry& registry = StaticInitCleanupRegistry::Get();
    // The registered function has internal linkage and cannot be named here, so the entry is
    // looked for by its shape: a clean-up without an init.
    for (int i = 0; i < registry.GetCount(); ++i)
        registered |= registry.GetEntry(i).cleanup != nullptr && registry.GetEntry(i).init == nullptr;
    EXPECT_TRUE(registered);

    ReportCapture capture;
    ShutdownTransportManager();
    OnApplicationSuspend(true);
    OnApplicationSuspend(false);
    EXPECT_TRUE(capture.Reports().empty());
}

TEST_F(TransportHooks, SuspensionLogsOnlyWithAnActiveManagerAndShutdownRemovesIt)
{
    struct Case
    {
        const char* name;
        bool active;
        bool suspended;
        bool logs;
    };
    const Case cases[] = {
        {"active, suspended", true, true, true},
        {"active, resumed", true, false, false},
        {"inactive, suspended", false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        InstallManager(c.active);
        {
            ReportCapture capture;
            // Goes through the callback array rather than calling OnApplicationSuspend directly,
            // so the registration is exercised as well as the log condition.
            InvokeApplicationSuspend(c.suspended);
            const auto reports = capture.Reports();
            // An assertion, because reports[0] is read next and must exist. If it fails, the test
            // returns before its own shutdown and TearDown removes the manager.
            ASSERT_EQ(reports.size(), c.logs ? 1u : 0u);
            if (c.logs)
            {
                EXPECT_EQ(reports[0].message, kSuspendLine);
                EXPECT_EQ(reports[0].mode, kModeLog);
            }
        }
        // Each row shuts its manager down, so the next InstallManager starts from a null pointer,
        // an empty slot and no leftover callback entry.
        ShutdownTransportManager();
        EXPECT_EQ(g_TransportManager, nullptr);
        EXPECT_EQ(GetPlayerLoopCallbacks().steps[65], nullptr);
        EXPECT_FALSE(GetApplicationSuspendCallbacks().IsRegistered(&OnApplicationSuspend));
    }
}

// The callbacks are plain functions and cannot capture a local, so they record their calls here.
inline std::vector<std::string> g_Calls;
void First(bool suspended)
{
    g_Calls.push_back(suspended ? "first on" : "first off");
}
void WithData(void* userData, bool suspended)
{
    g_Calls.push_back(std::string(static_cast<const char*>(userData)) + (suspended ? " on" : " off"));
}

TEST_F(TransportHooks, SuspendCallbacksRunInOrderAndUnregisterTheFirstMatchOnly)
{
    g_Calls.clear();
    char a[] = "a";
    EXPECT_TRUE(RegisterSuspendCallback(&First, nullptr, nullptr));
    EXPECT_TRUE(RegisterSuspendCallback(nullptr, &WithData, a));
    EXPECT_TRUE(RegisterSuspendCallback(nullptr, &WithData, a));
    InvokeApplicationSuspend(true);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"first on", "a on", "a on"}));
    // Two entries share this function and data. One call removes one of them, which leaves First
    // and one WithData: a count of 2.
    UnregisterSuspendCallback(&WithData, a);
    EXPECT_EQ(GetApplicationSuspendCallbacks().GetCount(), 2u);
    UnregisterSuspendCallback(&First, nullptr);
    UnregisterSuspendCallback(&First, nullptr);  // no match: nothing changes
    g_Calls.clear();
    // First is gone and one WithData entry is left, so the resumption produces a single call with
    // false.
    InvokeApplicationSuspend(false);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"a off"}));
}

TEST_F(TransportHooks, The65thSuspendCallbackIsRefusedWithTheLimitError)
{
    // The same function fills all 64 places, which also shows that duplicates are accepted and
    // each takes an entry of its own.
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(RegisterSuspendCallback(&First, nullptr, nullptr));
    ReportCapture capture;
    EXPECT_FALSE(RegisterSuspendCallback(&First, nullptr, nullptr));
    const auto reports = capture.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Callback registration failed. Increase kMaxCallback.");
    EXPECT_EQ(reports[0].mode, 0x11);
    // The refused registration must leave the full array as it was.
    EXPECT_EQ(GetApplicationSuspendCallbacks().GetCount(), 64u);
}

TEST(SpscQueueTest, PopsInPushOrderAndReusesPassedNodes)
{
    SpscQueue queue;
    EXPECT_EQ(queue.Pop(), nullptr);
    int values[4] = {};
    // Nothing has been popped yet, so each push needs a new node: five in total with the dummy.
    // The four pops below then leave four passed nodes for reuse.
    for (int& value : values)
        ASSERT_TRUE(queue.Push(&value));
    EXPECT_EQ(queue.Count(), 4);
    for (int& value : values)
        EXPECT_EQ(queue.Pop(), &value);
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_EQ(queue.Count(), 0);

    // Alternating pushes and pops take back the nodes already passed.
    const size_t allocated = queue.AllocatedNodes();
    // Each round takes one passed node for the push and frees another with the pop, so the supply
    // never runs out and the allocation count must not move.
    for (int round = 0; round < 1000; ++round)
    {
        ASSERT_TRUE(queue.Push(&values[round % 4]));
        ASSERT_EQ(queue.Pop(), &values[round % 4]);
    }
    EXPECT_EQ(queue.AllocatedNodes(), allocated);
}

TEST(SpscQueueTest, SharedCounterAndOneProducerOneConsumer)
{
    std::atomic<int32_t> counter{0};
    SpscQueue queue(&counter);
    constexpr uintptr_t kCount = 100000;
    std::thread producer([&] {
        // Payloads start at 1 because a zero would become a null pointer, which the consumer could
        // not tell from an empty queue. A refused push is retried, so no value is skipped.
        for (uintptr_t i = 1; i <= kCount; ++i)
            while (!queue.Push(reinterpret_cast<void*>(i)))
            {
            }
    });
    uintptr_t expected = 1;
    while (expected <= kCount)
    {
        // This thread is the only consumer. Null means the producer has not caught up, so the loop
        // polls again without advancing expected.
        if (void* payload = queue.Pop())
        {
            ASSERT_EQ(reinterpret_cast<uintptr_t>(payload), expected);
            ++expected;
        }
    }
    producer.join();
    // All 100000 additions are matched by as many subtractions, so the shared counter is back at
    // zero.
    EXPECT_EQ(counter.load(), 0);
}

TEST(TransportClock, TimeAdvancesAndRandomValuesDiffer)
{
    const uint32_t before = TransportTimeMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The sleep lasts at least 5 ms but may overrun, hence the lower bound alone. Truncation does
    // not shrink the gap: 10.9 and 15.9 read as 10 and 15.
    EXPECT_GE(TransportTimeMs(), before + 5);
    std::set<uint32_t> values;
    for (int i = 0; i < 100; ++i)
        values.insert(TransportRandom());
    // The set drops repeats, so at least 96 of the 100 draws must be distinct; up to four repeats
    // are tolerated.
    EXPECT_GT(values.size(), 95u);
}
}  // namespace transport_hooks_tests
