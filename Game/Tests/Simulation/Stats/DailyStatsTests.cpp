// The daily statistics: the eleven series, the ring of day slots as it
// fills and slides, today's values taken from the world's counters, the
// stored form and what Restore keeps of it, and the CSV export.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Stats/DailyStats.h"
#include "Game/Simulation/Stats/StatSeries.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"

namespace GameTests::daily_stats_tests
{
namespace
{

using Game::DailyStats;
using Game::DailyStatsRecord;
using Game::StatSeries;
using Game::TextId;
using quarn::New;
using quarn::Ref;

// The tests below spell out day 364 and slot arithmetic modulo 365, so they hold only while this
// capacity is 365.
constexpr std::int32_t kCapacity = DailyStats::kCapacity;

TEST(DailyStatsTest, TheSeriesThatDifferFromThePlainCountDoSo)
{
    auto stats = New<DailyStats>();
    for (std::int32_t i = 0; i < DailyStats::kSeriesCount; ++i)
    {
        SCOPED_TRACE(i);
        Ref<StatSeries> series = stats->GetSeries(i);
        EXPECT_EQ(series->GetSeriesKind(), 1) << "every series is listed";
        // Titles are looked up by position: series 0 has text 4156 and series 10 has text 4166.
        // The ids must stay consecutive and in series order.
        EXPECT_EQ(static_cast<int>(series->GetTitleText()), 4156 + i);
        EXPECT_EQ(series->GetSmoothing(), 0);
        EXPECT_EQ(series->GetUseMaximum(), i == 2 || i == 9 ? 1 : 0) << "the longest queue and the busiest station";
        EXPECT_EQ(series->GetDecimals(), i >= 5 && i <= 8 ? 2 : 0) << "the ratios and the distance";
        EXPECT_EQ(series->GetShown(), i == 7 ? 0 : 1) << "the average wait is listed, not drawn";
    }
    EXPECT_EQ(stats->GetSeries(7)->GetUnitText(), TextId::DurationSeconds);
    EXPECT_EQ(stats->GetSeries(0)->GetUnitText(), stats->GetSeries(1)->GetUnitText());
    EXPECT_EQ(stats->GetSeries(9)->GetUnitText(), TextId::UnitWaiting);
}

TEST(DailyStatsTest, OnlyTheLastTwoSeriesAreRelatedToEachOther)
{
    auto stats = New<DailyStats>();
    for (std::int32_t i = 0; i < 9; ++i)
    {
        Ref<DailyStats::IndexList> related = stats->GetRelatedSeries(i);
        // The list includes the series asked about, so a series with no partner still yields one
        // entry, not an empty list.
        ASSERT_EQ(related->Count(), 1) << i;
        EXPECT_EQ((*related)[0], i);
    }
    for (std::int32_t i : {9, 10})
    {
        Ref<DailyStats::IndexList> related = stats->GetRelatedSeries(i);
        ASSERT_EQ(related->Count(), 2) << i;
        // Both members of the pair get the same list in the same order, lower index first,
        // whichever of the two is asked.
        EXPECT_EQ((*related)[0], 9);
        EXPECT_EQ((*related)[1], 10);
    }
    Ref<StatSeries> series = stats->GetSeries(9);
    series->AddRelated(10);
    EXPECT_EQ(series->relatedSeries->Count(), 1);
}

// Writes day number d's value d + 0.5 into series 3 for `days` days, as the
// game does: a snapshot, then a new day.
void FillDays(DailyStats& stats, std::int32_t days)
{
    // A new object already stands on day 0, so the first pass must not advance, or slot 0 would
    // stay blank. Filling 40 days therefore ends on day 39. The added half keeps day 0's value
    // (0.5) distinct from an unwritten zero.
    for (std::int32_t d = 0; d < days; ++d)
    {
        if (d > 0)
            stats.AdvanceDay();
        stats.Set(3, static_cast<float>(d) + 0.5f);
    }
}

TEST(DailyStatsTest, TheRingFillsSlotByDayThenSlidesOneSlotADay)
{
    auto stats = New<DailyStats>();
    EXPECT_EQ(stats->Index(2, 0), 2);
    FillDays(*stats, kCapacity);
    EXPECT_EQ(stats->GetDay(), 364);
    EXPECT_EQ(stats->GetOffset(), 0);
    // Values lie day by day, eleven series to a slot, so series 3 of day 364 is at 3 + 4004 =
    // 4007.
    EXPECT_EQ(stats->Index(3, 364), 3 + 364 * 11);
    EXPECT_EQ(stats->Get(3, 200), 200.5f);

    // This is day number 365, one more than the ring holds. From here the day stays at 364 and the
    // offset moves instead, giving up the oldest slot.
    stats->AdvanceDay();
    stats->Set(3, 365.5f);
    EXPECT_EQ(stats->GetDay(), 364);
    EXPECT_EQ(stats->GetOffset(), 1);
    EXPECT_EQ((*stats->values)[3], 365.5f) << "the new day takes slot 0";
    EXPECT_EQ(stats->Index(3, 0), 3 + 1 * 11) << "day 0 is the oldest kept, slot 1";
    EXPECT_EQ(stats->Index(3, 364), 3) << "day 364 is the newest, slot 0";
    // Logical day d now lives in slot (d + 1) % 365. Day 0 reads 1.5 from slot 1, and day 364
    // reads 365.5 from slot 0; the value 0.5 is gone.
    for (std::int32_t d = 0; d < kCapacity; ++d)
        ASSERT_EQ(stats->Get(3, d), static_cast<float>(d + 1) + 0.5f) << d;

    // The offset is 1 here, and 364 more advances make 365, which wraps to 0.
    for (std::int32_t n = 0; n < kCapacity - 1; ++n)
        stats->AdvanceDay();
    EXPECT_EQ(stats->GetOffset(), 0) << "the offset wraps round the ring";
    stats->Restart();
    EXPECT_EQ(stats->GetDay(), 0);
    EXPECT_EQ(stats->GetOffset(), 0);
}

struct CounterScope
{
    // A member is built before the constructor body runs, so the world already exists when the
    // counters are set.
    NetworkScope net;
    CounterScope()
    {
        Game::WorldController& w = *net.world.Get();
        w.deliveredSinceReset = 8;
        w.spawnedPassengers = 11;
        w.peakPassengers = 6;
        w.deliveryCount = 4;
        w.peakNetworkLength = 200.0f;
        w.peakOvercrowding = 9;
        w.journeyTimeSum = 40.0f;
        w.transferSum = 12;
        w.ageSum = 10.0f;
        w.deliveredTotal = 30;
    }
};

TEST(DailyStatsTest, ASnapshotTakesTheWorldsCountersAndStartsThemAgain)
{
    CounterScope scope;
    Ref<Game::WorldController> world = scope.net.world.Get();
    // Two stations, because series 4 is expected to read 2.
    scope.net.AddStation(0, 0);
    scope.net.AddStation(100, 0);
    auto stats = New<DailyStats>();
    // Moving to day 1 first leaves slot 0 untouched, which lets the check on day 0 show that a
    // snapshot writes to the current day alone.
    stats->AdvanceDay();
    stats->SnapshotDailyStats(world);

    // Series 5 to 8 are derived: 200 * 0.15 = 30, 40 / 8 * 0.15 = 0.75, 10 / 4 = 2.5 and 12 / 8 =
    // 1.5. Series 6 and 8 divide by deliveredSinceReset, series 7 by deliveryCount. The snapshot
    // must therefore compute these before it clears the counters.
    const float expected[] = {8, 11, 6, 4, 2, 200 * 0.15f, 40.0f / 8 * 0.15f, 10.0f / 4, 12.0f / 8, 9, 0};
    for (std::int32_t k = 0; k < DailyStats::kSeriesCount; ++k)
        EXPECT_FLOAT_EQ(stats->Get(k, 1), expected[k]) << k;
    EXPECT_EQ(stats->Get(0, 0), 0.0f) << "only today's slot is written";
    EXPECT_EQ(world->deliveredSinceReset, 0);
    EXPECT_EQ(world->spawnedPassengers, 0);
    EXPECT_EQ(world->ageSum, 0.0f);
    EXPECT_EQ(world->deliveredTotal, 30) << "the game's total is no daily counter";
}

TEST(DailyStatsTest, ADivisionSeriesWithAZeroDivisorStoresZero)
{
    CounterScope scope;
    Ref<Game::WorldController> world = scope.net.world.Get();
    // These two are the divisors of series 6, 7 and 8. The sums above them stay nonzero, so an
    // unguarded float division would store infinity.
    world->deliveredSinceReset = 0;
    world->deliveryCount = 0;
    auto stats = New<DailyStats>();
    // A fresh slot reads zero anyway. The 99s make sure the zeros checked below were really stored
    // by the snapshot.
    stats->Set(6, 99.0f);
    stats->Set(7, 99.0f);
    stats->Set(8, 99.0f);
    stats->SnapshotDailyStats(world);
    EXPECT_EQ(stats->Get(6, 0), 0.0f);
    EXPECT_EQ(stats->Get(7, 0), 0.0f);
    EXPECT_EQ(stats->Get(8, 0), 0.0f);
}

TEST(DailyStatsRecordTest, AnEmptyRecordWritesAZeroCountAndTheTwoCounters)
{
    auto record = New<DailyStatsRecord>();
    record->SetDay(5);
    record->SetOffset(2);
    // The stored order is value count, values, day, offset. A record that was never given values
    // writes a count of 0 and goes straight on to the day.
    EXPECT_EQ(Written([&](auto w) { record->Write(w); }), Cat({I32(0), I32(5), I32(2)}));
}

TEST(DailyStatsRecordTest, StoreAndReadBackKeepTheRingAndItsPosition)
{
    auto stats = New<DailyStats>();
    FillDays(*stats, 40);
    Ref<DailyStatsRecord> record = stats->Store();
    EXPECT_NE(record->GetValues(), stats->values) << "the record holds a copy";
    const Bytes bytes = Written([&](auto w) { record->Write(w); });
    // The whole ring is stored, not just the 40 days in use: 4 bytes of count, 365 * 11 * 4 =
    // 16060 of values and 8 for day and offset, 16072 in all.
    ASSERT_EQ(bytes.size(), std::size_t(4 + kCapacity * 11 * 4 + 8));
    Ref<quarn::BinaryReader> reader = ReaderOver(bytes);
    Ref<DailyStatsRecord> back = DailyStatsRecord::Read(reader);
    EXPECT_EQ(BytesLeft(reader), 0);
    EXPECT_EQ(back->GetDay(), 39);
    EXPECT_EQ(back->GetOffset(), 0);

    auto restored = New<DailyStats>();
    restored->Restore(back);
    EXPECT_EQ(restored->GetDay(), 39);
    for (std::int32_t d = 0; d < 40; ++d)
        ASSERT_EQ(restored->Get(3, d), static_cast<float>(d) + 0.5f) << d;
}

TEST(DailyStatsRecordTest, RestoreCopiesOnlyWhatFits)
{
    struct Case
    {
        const char* name;
        std::int32_t storedLength;
    };
    // The ring has 4015 values, so the longer record brings 4065 and the shorter one 3.
    for (const Case& c : {Case{"longer", kCapacity * 11 + 50}, Case{"shorter", 3}})
    {
        SCOPED_TRACE(c.name);
        auto record = New<DailyStatsRecord>();
        record->SetValues(quarn::Array<float>::New(c.storedLength));
        for (std::int32_t i = 0; i < c.storedLength; ++i)
            (*record->GetValues())[i] = 1.0f;
        record->SetDay(7);
        record->SetOffset(3);
        auto stats = New<DailyStats>();
        (*stats->values)[5] = 2.0f;
        // Index 5 holds a 2 as a marker. The longer record overwrites it with 1; the shorter one
        // ends at index 2 and must leave it alone.
        stats->Restore(record);
        EXPECT_EQ(stats->values->Length(), kCapacity * 11);
        EXPECT_EQ((*stats->values)[2], 1.0f);
        EXPECT_EQ((*stats->values)[5], c.storedLength > 5 ? 1.0f : 2.0f);
        // Day and offset come from the record even when its values cover only part of the ring.
        EXPECT_EQ(stats->GetDay(), 7);
        EXPECT_EQ(stats->GetOffset(), 3);
    }
}

TEST(DailyStatsRecordTest, TheReaderRefusesCountsAndPositionsItsDataCannotHold)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool endOfStream;
    };
    // The first case promises 5 floats, 20 bytes, with only 16 left. Day 365 is one past the last
    // valid day, 364. The last case has a sound count and day, but the data ends before the
    // offset, so it alone expects the end-of-stream type.
    const Case cases[] = {
        {"a count beyond the bytes left", Cat({I32(5), F32(1), F32(2), I32(0), I32(0)}), false},
        {"a negative count", Cat({I32(-1), I32(0), I32(0)}), false},
        {"a day beyond the ring", Cat({I32(0), I32(365), I32(0)}), false},
        {"a negative offset", Cat({I32(0), I32(0), I32(-1)}), false},
        {"cut inside the counters", Cat({I32(1), F32(1), I32(0)}), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            DailyStatsRecord::Read(ReaderOver(c.bytes));
            ADD_FAILURE() << "read";
        }
        catch (const quarn::ManagedException& e)
        {
            EXPECT_EQ(e.Is<quarn::EndOfStreamException>(), c.endOfStream) << e.what();
            // The end-of-stream error must also count as an IOException, so a caller can catch
            // that one type for all of these refusals.
            EXPECT_TRUE(e.Is<quarn::IOException>()) << e.what();
        }
    }
}

std::string FileText(const std::string& path)
{
    // A file that cannot be opened yields empty text, so the comparison fails instead of the read
    // throwing.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DailyStatsTest, TheExportWritesAHeaderAndOneLinePerDayIntoANewFile)
{
    // Process id and test name keep parallel runs out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("daily-stats-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A leftover daily-stats.csv would push the first export on to the numbered name.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto stats = New<DailyStats>();
    stats->Set(0, 3.0f);
    stats->Set(5, 0.25f);
    stats->AdvanceDay();
    stats->Set(10, 1.5f);

    Ref<quarn::String> first = stats->ExportCsv(quarn::Str(folder.string()));
    ASSERT_TRUE(first);
    EXPECT_EQ(std::filesystem::path(first->ToUtf8()).filename(), "daily-stats.csv");
    // The header holds series indices. Rows stop at the current day, so two days give two lines,
    // not 365.
    EXPECT_EQ(FileText(first->ToUtf8()), "0,1,2,3,4,5,6,7,8,9,10\n"
                                         "3,0,0,0,0,0.25,0,0,0,0,0\n"
                                         "0,0,0,0,0,0,0,0,0,0,1.5\n");
    // The first file is still there, so the export picks the next free name instead of overwriting
    // it.
    Ref<quarn::String> second = stats->ExportCsv(quarn::Str(folder.string()));
    ASSERT_TRUE(second);
    EXPECT_EQ(std::filesystem::path(second->ToUtf8()).filename(), "daily-stats-1.csv");
    EXPECT_FALSE(stats->ExportCsv(quarn::Str((folder / "missing").string()))) << "no folder, no file";
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace GameTests::daily_stats_tests
