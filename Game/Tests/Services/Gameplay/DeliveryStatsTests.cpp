/*
 * Drives the delivery statistics with a clock that the tests set by hand, so that every rate can
 * be worked out on paper. StatsWith replays a list of deliveries by moving the clock and recording
 * at each time, then leaves the clock at the moment the test looks from. The statistics share that
 * clock, so a test can move it on later and see what changes. Reading the rate computes it on
 * demand and keeps it; an update drops old times and brings the best rate up to date.
 */
#include <gtest/gtest.h>

#include "Game/Network/GameClock.h"
#include "Game/Services/Gameplay/DeliveryStats.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::delivery_stats_tests
{

using Game::DeliveryStats;
using Game::DeliveryStatsRecord;
using Game::GameClock;
using quarn::New;
using quarn::Ref;

// `count` deliveries at each of the times, then the clock at `now`.
Ref<DeliveryStats> StatsWith(std::initializer_list<std::pair<float, int>> deliveries, float now)
{
    auto clock = New<GameClock>(0.0f);
    auto stats = New<DeliveryStats>(clock, nullptr);
    // Times are given in rising order, so the recorded list runs from oldest to newest.
    for (const auto& [time, count] : deliveries)
    {
        clock->SetTime(time);
        for (int i = 0; i < count; ++i)
            stats->RecordDelivery();
    }
    clock->SetTime(now);
    return stats;
}

TEST(DeliveryStats, TheRateIsTheLesserOfTheBusiestDayAndTheWeightedMean)
{
    struct Row
    {
        const char* name;
        std::initializer_list<std::pair<float, int>> deliveries;
        float now;
        float rate;
        std::int32_t best;
    };
    // Ten deliveries at 60 have a busiest day of 10 but a weighted mean of 20 / 3, about 6.67, so
    // the mean is the rate, and the best rate keeps it as the whole number 7. Five at 25 go the
    // other way: the busiest day's 5 is the lesser. Four at 21 and four at 41 give 4, not 8.
    const Row rows[] = {
        {"day 0: the count so far", {{3.0f, 2}, {12.0f, 3}}, 19.0f, 5.0f, 5},
        {"day 3, ten now: the weighted mean", {{60.0f, 10}}, 60.0f, 20.0f / 3.0f, 7},
        {"day 1, five now: the busiest day", {{25.0f, 5}}, 25.0f, 5.0f, 5},
        {"two days apart: one day's worth", {{21.0f, 4}, {41.0f, 4}}, 41.0f, 4.0f, 4},
        {"nothing delivered", {}, 45.0f, 0.0f, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<DeliveryStats> stats = StatsWith(row.deliveries, row.now);
        EXPECT_NEAR(stats->GetRate(), row.rate, 1e-4f);
        stats->Update();
        EXPECT_EQ(stats->GetBestRate(), row.best);
    }
}

// The first three deliveries are 139 units old at 149 and stay; at 150.5 they are 140.5 old and
// go. The two from 100 are then only 50.5 old.
TEST(DeliveryStats, OldDeliveriesLeaveTheWindowButStillCount)
{
    Ref<DeliveryStats> stats = StatsWith({{10.0f, 3}, {100.0f, 2}}, 149.0f);
    stats->Update();
    EXPECT_EQ(stats->GetTimes()->Count(), 5) << "139 units back is still inside";
    stats->clock->SetTime(150.5f);
    EXPECT_EQ(stats->GetTimes()->Count(), 5) << "forgotten only at the next update";
    stats->Update();
    EXPECT_EQ(stats->GetTimes()->Count(), 2);
    EXPECT_EQ(stats->GetCount(), 5);

    // The best rate never falls back.
    const std::int32_t best = stats->GetBestRate();
    // By now the newest delivery is 300 units old, so the update empties the list and the rate
    // falls to 0.
    stats->clock->SetTime(400.0f);
    stats->Update();
    EXPECT_EQ(stats->GetRate(), 0.0f);
    EXPECT_EQ(stats->GetBestRate(), best);
}

TEST(DeliveryStats, TheRateIsCachedUntilTheNextDeliveryOrUpdate)
{
    Ref<DeliveryStats> stats = StatsWith({{30.0f, 4}}, 30.0f);
    const float first = stats->GetRate();
    // Moving the clock alone does not make the kept rate stale.
    stats->clock->SetTime(35.0f);
    EXPECT_EQ(stats->GetRate(), first) << "cached";
    stats->RecordDelivery();
    EXPECT_NE(stats->GetRate(), first) << "a delivery computes it again";
}

TEST(DeliveryStats, TheSavedFormIsCopiedBothWays)
{
    Ref<DeliveryStats> stats = StatsWith({{21.0f, 2}, {30.0f, 1}}, 30.0f);
    stats->Update();
    auto record = New<DeliveryStatsRecord>();
    stats->Save(record);
    EXPECT_EQ(record->count, 3);
    EXPECT_EQ(record->bestRate, stats->GetBestRate());
    ASSERT_EQ(record->times->Count(), 3);
    EXPECT_EQ((*record->times)[0], 21.0f) << "oldest first";
    EXPECT_NE(record->times.Get(), stats->GetTimes().Get());

    // The copy is given the same clock, since the rate depends on the current time and the two
    // could not be compared otherwise.
    auto restored = New<DeliveryStats>(stats->clock, record);
    // Emptying the record after the load shows that the constructor took its own copy of the
    // times.
    record->times->Clear();
    EXPECT_EQ(restored->GetCount(), 3);
    EXPECT_EQ(restored->GetTimes()->Count(), 3) << "the record's list is not shared";
    EXPECT_EQ(restored->GetRate(), stats->GetRate());

    restored->Reset();
    EXPECT_EQ(restored->GetCount(), 0);
    EXPECT_EQ(restored->GetBestRate(), 0);
    EXPECT_EQ(restored->GetTimes()->Count(), 0);
}

// The total needs no time, so it rises without a clock; an update has to know the current time and
// raises.
TEST(DeliveryStats, ADeliveryWithoutAClockStillCounts)
{
    auto stats = New<DeliveryStats>(nullptr, nullptr);
    stats->RecordDelivery();
    EXPECT_EQ(stats->GetCount(), 1);
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { stats->Update(); }));
}

}  // namespace GameTests::delivery_stats_tests
