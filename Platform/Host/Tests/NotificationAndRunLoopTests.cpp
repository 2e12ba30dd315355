// The notification centre's filters and re-entrancy, the run loop's task
// order and clock, and display-link pacing.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Host/Backend/Backend.h"
#include "Platform/Host/DisplayLink.h"
#include "Platform/Host/Foundation/NotificationCenter.h"
#include "Platform/Host/Foundation/RunLoop.h"

using namespace host;

namespace notification_run_loop_tests
{
// Stands in for real time on the main run loop: tests assign to it directly, so a half-second
// delay comes due without any sleeping.
double g_FakeNow = 0.0;
double FakeClock()
{
    return g_FakeNow;
}

// The main run loop on a hand-moved clock, emptied before and after.
class RunLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The main run loop is one object shared by the tests, so leftovers from an earlier one
        // would be counted here. Time goes back to 0 as well, so delays are measured from a known
        // start.
        g_FakeNow = 0.0;
        RunLoop::Main().DiscardTasks();
        RunLoop::Main().SetClock(&FakeClock);
    }
    void TearDown() override
    {
        // Tasks still queued hold references to locals of the finished test body (the self-queuing
        // test leaves one behind), so they are thrown away and never run.
        RunLoop::Main().DiscardTasks();
        RunLoop::Main().SetClock(nullptr);
    }
};
}  // namespace notification_run_loop_tests
using namespace notification_run_loop_tests;

TEST(HostNotificationCenter, ObserversSeeTheirNameAndSenderOnly)
{
    NotificationCenter center;
    int sender = 0, other = 0;
    std::vector<std::string> seen;
    // A null sender matches every sender. Delivery follows the order of adding: the first post
    // reaches all three observers, the second skips the one tied to `sender`, and the third
    // reaches only the last, which gives 3 + 2 + 1 entries.
    center.AddObserver("A", nullptr, [&](const Notification& n) { seen.push_back("any-sender:" + n.name); });
    center.AddObserver("A", &sender, [&](const Notification& n) { seen.push_back("sender:" + n.name); });
    center.AddObserver("", nullptr, [&](const Notification& n) { seen.push_back("every:" + n.name); });
    center.Post("A", &sender);
    center.Post("A", &other);
    center.Post("B", &sender, Value::Dictionary({{"url", Value::Text("x")}}));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"any-sender:A", "sender:A", "every:A", "any-sender:A", "every:A", "every:B"}));
}

TEST(HostNotificationCenter, AnObserverRemovedDuringAPostIsNotCalledAgain)
{
    NotificationCenter center;
    int calls = 0;
    // Declared before the first observer because that handler captures it by reference; it gets
    // its real value before anything is posted.
    NotificationCenter::Token second = 0;
    center.AddObserver("N", nullptr, [&](const Notification&) {
        center.RemoveObserver(second);
        // Added during the post: sees the next one.
        center.AddObserver("N", nullptr, [&](const Notification&) { calls += 100; });
    });
    second = center.AddObserver("N", nullptr, [&](const Notification&) { ++calls; });
    center.Post("N", nullptr);
    EXPECT_EQ(calls, 0);
    // The first handler runs again, so removing a token that is already gone must be harmless.
    // Only the observer added by the first post counts: 100, not 200, because the one added now
    // waits in turn.
    center.Post("N", nullptr);
    EXPECT_EQ(calls, 100);
}

TEST_F(RunLoopTest, TasksRunInTheOrderTheyBecomeDue)
{
    std::vector<int> order;
    RunLoop& loop = RunLoop::Main();
    loop.PerformAfterDelay(0.5, [&] { order.push_back(3); });
    loop.DispatchAsync([&] { order.push_back(1); });
    loop.PerformAfterDelay(0.0, [&] { order.push_back(2); });
    loop.PerformAfterDelay(0.25, [&] { order.push_back(4); });
    // At time 0 the dispatched task and the zero-delay task are both due and keep their queueing
    // order. At 1.0 the 0.25 task runs before the 0.5 one, although it was queued later.
    EXPECT_EQ(loop.RunDueTasks(), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    g_FakeNow = 1.0;
    loop.RunDueTasks();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 3}));
}

TEST_F(RunLoopTest, ATaskQueuedByATaskWaitsForTheNextDrain)
{
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        RunLoop::Main().DispatchAsync(again);
    };
    RunLoop::Main().DispatchAsync(again);
    // A drain that also took tasks queued while it ran would never return here, since each run
    // queues another.
    RunLoop::Main().RunDueTasks();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(RunLoop::Main().HasDueTasks());
    RunLoop::Main().RunDueTasks();
    EXPECT_EQ(runs, 2);
}

TEST_F(RunLoopTest, OtherThreadsQueueWorkForTheMainThread)
{
    std::atomic<int> ran{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&] {
            for (int i = 0; i < 100; ++i)
                RunLoop::Main().DispatchAsync([&] { ran.fetch_add(1); });
        });
    // Joining first guarantees that all 4 x 100 tasks are queued before the single drain, so a
    // smaller total means a concurrent dispatch lost one.
    for (std::thread& sender : senders)
        sender.join();
    RunLoop::Main().RunDueTasks();
    EXPECT_EQ(ran.load(), 400);
}

TEST(HostDisplayLink, FiresOnceEveryFrameIntervalRefreshes)
{
    struct Case
    {
        int interval, refreshes, fires;
    };
    // Interval 3 over 10 refreshes gives 3, on the third, sixth and ninth; firing on the very
    // first refresh would give 4. Interval 0 behaves like 1.
    for (const Case& c : {Case{1, 60, 60}, Case{2, 300, 150}, Case{3, 10, 3}, Case{0, 5, 5}})
    {
        int fires = 0;
        auto link = DisplayLink::Create([&](DisplayLink&) { ++fires; });
        link->SetFrameInterval(c.interval);
        link->AddToRunLoop();
        for (int i = 0; i < c.refreshes; ++i)
            RefreshDisplayLinks(i / 60.0);
        // The run loop keeps an added link alive after `link` goes out of scope, so without this
        // the next case's refreshes would still call a lambda whose `fires` is gone.
        link->Invalidate();
        EXPECT_EQ(fires, c.fires) << "interval " << c.interval;
    }
}

TEST(HostDisplayLink, PausedOrInvalidatedLinksDoNotFire)
{
    int fires = 0;
    std::weak_ptr<DisplayLink> weak;
    {
        auto link = DisplayLink::Create([&](DisplayLink& self) {
            ++fires;
            // By now the test holds no strong reference, so this gives up the run loop's hold
            // while the link's own callback is still running.
            self.Invalidate();  // from inside its own callback
        });
        // Watches the link without owning it; after the inner scope closes, only the run loop can
        // keep it alive.
        weak = link;
        RefreshDisplayLinks(0);  // not added yet
        link->AddToRunLoop();
        link->SetPaused(true);
        RefreshDisplayLinks(0);
        link->SetPaused(false);
    }
    // The first of these two refreshes fires the link, which shows that the run loop owned it; the
    // second finds it invalidated, so the count stays at 1.
    RefreshDisplayLinks(0);
    RefreshDisplayLinks(0);
    EXPECT_EQ(fires, 1);
    EXPECT_TRUE(weak.expired()) << "the run loop let go of the invalidated link";
}
