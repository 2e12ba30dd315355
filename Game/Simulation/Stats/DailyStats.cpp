/*
 * Keeps one value per series and day in a flat float array used as a ring, and turns it into a CSV
 * file or a record for saving. SnapshotDailyStats copies the world's counters, works out the
 * averages, writes the current day's row through Set and then zeroes the counters. AdvanceDay
 * moves the ring on but writes no values, so a snapshot has to follow it to fill the new day. Set,
 * Get and the export all find their slot through Index.
 */
#include "Game/Simulation/Stats/DailyStats.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Game/Network/World/WorldController.h"

namespace Game
{

using quarn::Ref;

namespace
{

// One row per series: its title, its counted unit, its decimals, whether a
// window point is the window's largest value, whether it is drawn.
struct SeriesRow
{
    TextId title;
    TextId unit;
    std::int32_t decimals;
    std::int32_t useMaximum;
    std::int32_t shown;
};

// A row's position is its series number, which SnapshotDailyStats, the related pairs in the
// constructor and the export's column headings also use; moving a row means changing the first
// two.
constexpr std::array<SeriesRow, DailyStats::kSeriesCount> kSeriesRows{{
    {TextId::StatDelivered, TextId::UnitPassengers, 0, 0, 1},
    {TextId::StatNewPassengers, TextId::UnitPassengers, 0, 0, 1},
    {TextId::StatLongestQueue, TextId::UnitInQueue, 0, 1, 1},
    {TextId::StatTrips, TextId::UnitTrips, 0, 0, 1},
    {TextId::StatStations, TextId::UnitStations, 0, 0, 1},
    {TextId::StatDistance, TextId::UnitKilometres, 2, 0, 1},
    {TextId::StatAverageRide, TextId::UnitKilometres, 2, 0, 1},
    {TextId::StatAverageWait, TextId::DurationSeconds, 2, 0, 0},
    {TextId::StatStopsPerRide, TextId::UnitStops, 2, 0, 1},
    {TextId::StatBusiestStation, TextId::UnitWaiting, 0, 1, 1},
    {TextId::StatAverageCrowd, TextId::UnitWaiting, 0, 0, 1},
}};

float Ratio(float amount, std::int32_t divisor)
{
    // A day without deliveries gives 0 here, not an infinity or NaN that would be stored and
    // exported.
    return divisor == 0 ? 0.0f : amount / static_cast<float>(divisor);
}

// The world's counters of the day, by the letters the statistics name them
// with: A passengers delivered, B passengers spawned, C the longest queue,
// D trips ended, E the network's length, F the most crowded station, G the
// average crowd (the world keeps no such counter yet: 0), H the riding time,
// I the transfers made and J the waiting time of the delivered passengers.
struct DayCounters
{
    std::int32_t a, b, c, d, f, i;
    float e, g, h, j;
};

DayCounters ReadCounters(WorldController& world)
{
    // The values are matched by position: the six integers first, then the four floats, as
    // DayCounters declares them. Two swapped integers would still compile.
    return DayCounters{world.deliveredSinceReset, world.spawnedPassengers,
                       world.peakPassengers,      world.deliveryCount,
                       world.peakOvercrowding,    world.transferSum,
                       world.peakNetworkLength,   0.0f,
                       world.journeyTimeSum,      world.ageSum};
}

// The day's counters start again (the whole game's delivered total stays).
void ResetCounters(WorldController& world)
{
    // These are the nine fields ReadCounters copies; one left out would carry its amount into the
    // next day's row.
    world.deliveredSinceReset = 0;
    world.spawnedPassengers = 0;
    world.peakPassengers = 0;
    world.deliveryCount = 0;
    world.peakOvercrowding = 0;
    world.transferSum = 0;
    world.peakNetworkLength = 0.0f;
    world.journeyTimeSum = 0.0f;
    world.ageSum = 0.0f;
}

std::string FloatText(float value)
{
    char buffer[32];
    // The shortest text that reads back as the same float, with a point in any locale, so a
    // decimal comma can't split a CSV column. No terminator is written, hence the length from
    // result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

DailyStats::DailyStats()
    : series(quarn::New<SeriesList>(kSeriesCount)), values(quarn::Array<float>::New(kCapacity * kSeriesCount))
{
    // The count given to the list only reserves room, so the rows must be added before entries 9
    // and 10 are reached. Those two name each other because GetRelatedSeries asks each series for
    // its own list.
    for (const SeriesRow& row : kSeriesRows)
        series->Add(quarn::New<StatSeries>(1, row.title, row.unit, row.decimals, 0, row.useMaximum, row.shown));
    (*series)[9]->AddRelated(10);
    (*series)[10]->AddRelated(9);
}

// With offset 3, day number 364 lies in slot 367 % 365 = 2, so its series 5 is at 5 + 2 x 11 = 27.
// A series index above 10 would land in another day's values.
std::int32_t DailyStats::Index(std::int32_t seriesIndex, std::int32_t dayNumber)
{
    return seriesIndex + ((dayNumber + offset) % kCapacity) * kSeriesCount;
}

void DailyStats::Set(std::int32_t seriesIndex, float value)
{
    (*values)[Index(seriesIndex, day)] = value;
}

float DailyStats::Get(std::int32_t seriesIndex, std::int32_t dayNumber)
{
    return (*values)[Index(seriesIndex, dayNumber)];
}

void DailyStats::AdvanceDay()
{
    // From day 364 and offset 0 the offset becomes 1, and day 364 now maps to slot 365 % 365 = 0,
    // which still holds the oldest day's values until they are overwritten.
    if (day < kCapacity - 1)
        ++day;
    else
        offset = (offset + 1) % kCapacity;
}

Ref<DailyStats::IndexList> DailyStats::GetRelatedSeries(std::int32_t index)
{
    auto related = quarn::New<IndexList>();
    for (std::int32_t i = 0; i < kSeriesCount; ++i)
        if (i == index || (*series)[i]->IsRelated(index))
            related->Add(i);
    return related;
}

void DailyStats::Restart()
{
    offset = 0;
    day = 0;
}

void DailyStats::SnapshotDailyStats(Ref<WorldController> world)
{
    const DayCounters counters = ReadCounters(*world);
    Set(0, static_cast<float>(counters.a));
    Set(1, static_cast<float>(counters.b));
    Set(2, static_cast<float>(counters.c));
    Set(3, static_cast<float>(counters.d));
    Set(4, static_cast<float>(world->CountVisibleStations()));
    Set(5, counters.e * kDistanceScale);
    Set(9, static_cast<float>(counters.f));
    Set(10, counters.g);
    // With a riding time of 400 over 50 deliveries this is 8 x 0.15 = 1.2.
    Set(6, counters.a == 0 ? 0.0f : Ratio(counters.h, counters.a) * kDistanceScale);
    Set(8, Ratio(static_cast<float>(counters.i), counters.a));
    Set(7, Ratio(counters.j, counters.d));
    // Last, because the rows above must see the finished day; a second snapshot of the same day
    // would overwrite them with the restarted counts.
    ResetCounters(*world);
}

Ref<quarn::String> DailyStats::ExportCsv(Ref<quarn::String> folder)
{
    namespace fs = std::filesystem;
    const fs::path base = folder ? fs::path(folder->ToUtf8()) : fs::path(".");
    std::error_code error;
    fs::path path = base / (std::string(kExportBaseName) + std::string(kExportExtension));
    // Tries daily-stats.csv, then daily-stats-1.csv, daily-stats-2.csv and so on. If the check
    // itself fails, exists answers false, the loop ends and opening the file decides.
    for (std::int32_t n = 1; fs::exists(path, error); ++n)
        path = base / (std::string(kExportBaseName) + std::string(kExportCounterMark) + std::to_string(n) +
                       std::string(kExportExtension));

    std::string text;
    for (std::int32_t k = 0; k < kSeriesCount; ++k)
        text += (k ? std::string(kExportSeparator) : std::string()) + std::to_string(k);
    text += kExportLineEnd;
    // Day number 0 is the oldest day kept, so the lines run from oldest to newest, the current day
    // included.
    for (std::int32_t d = 0; d <= day; ++d)
    {
        for (std::int32_t k = 0; k < kSeriesCount; ++k)
            text += (k ? std::string(kExportSeparator) : std::string()) + FloatText(Get(k, d));
        text += kExportLineEnd;
    }

    // A new file only: "x" fails when a file of the name appeared meanwhile.
    std::FILE* file = std::fopen(path.c_str(), "wx");
    if (!file)
        return nullptr;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered data may reach the disk only on closing, so a full disk can show up here; success
    // needs both results.
    const bool closed = std::fclose(file) == 0;
    return written && closed ? quarn::Str(path.string()) : nullptr;
}

Ref<DailyStatsRecord> DailyStats::Store()
{
    auto record = quarn::New<DailyStatsRecord>();
    // A copy, so that days written later do not alter the record.
    auto copy = quarn::Array<float>::New(values->Length());
    for (std::int32_t i = 0; i < values->Length(); ++i)
        (*copy)[i] = (*values)[i];
    record->values = copy;
    record->offset = offset;
    record->day = day;
    return record;
}

void DailyStats::Restore(Ref<DailyStatsRecord> record)
{
    Ref<quarn::Array<float>> stored = record->values;
    // Values are copied into the existing array, which keeps its 365 x 11 = 4015 entries whatever
    // the record's length. A record without values still sets offset and day below.
    const std::int32_t count = stored ? std::min(stored->Length(), values->Length()) : 0;
    for (std::int32_t i = 0; i < count; ++i)
        (*values)[i] = (*stored)[i];
    offset = record->offset;
    day = record->day;
}

void DailyStats::QuarnDescribe(quarn::ClassBuilder<DailyStats>& quarnBuilder)
{
    QUARN_FIELD(series);
    QUARN_FIELD(values);
    QUARN_FIELD(offset);
    QUARN_FIELD(day);
    QUARN_METHOD(Index);
    QUARN_METHOD(Set);
    QUARN_METHOD(Get);
    QUARN_METHOD(AdvanceDay);
    QUARN_METHOD(GetDay);
    QUARN_METHOD(GetOffset);
    QUARN_METHOD(GetSeries);
    QUARN_METHOD(GetRelatedSeries);
    QUARN_METHOD(ResetOffset);
    QUARN_METHOD(Restart);
    QUARN_METHOD(SnapshotDailyStats);
    QUARN_METHOD(ExportCsv);
    QUARN_METHOD(Store);
    QUARN_METHOD(Restore);
}

}  // namespace Game

QUARN_DEFINE(Game::DailyStats);
