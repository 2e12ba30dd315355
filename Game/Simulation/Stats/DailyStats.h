#pragma once
// DailyStats: for every game day, one value of each of the eleven statistics
// series, in a ring of day slots. The game writes today's values when it
// starts and at the start of every new day (SnapshotDailyStats); the
// statistics screens read them back per day; the saved game keeps the ring
// and its position (Store / Restore).
//
// The ring: kCapacity (365) day slots of kSeriesCount (11) values, the value
// of series k in slot s at k + s x 11. While fewer than 365 days have passed
// day number d lies in slot d; afterwards the ring slides one slot a day:
// `day` stays at 364 (the newest day), `offset` names the slot of day number
// 0 (the oldest day kept), and the slot the oldest day gave up takes the new
// day. Every one of the last 365 days stays readable.
//
// Contract:
// - Set writes the current day; Get reads any day number 0..kCapacity - 1.
// - Restore copies as many stored values as fit (a longer stored ring loses
//   its tail, a shorter one leaves the rest as it was) and takes the two
//   counters as stored.
// - ExportCsv writes a new file in the folder (never over an existing one)
//   and answers its path, or null when it could not be written; the file is
//   closed also when writing fails.
// Main thread only.

#include <cstdint>
#include <string_view>

#include "Game/Simulation/Stats/StatSeries.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class WorldController;

class DailyStats final : public quarn::Object
{
public:
    using SeriesList = quarn::List<quarn::Ref<StatSeries>>;
    using IndexList = StatSeries::IndexList;

    static constexpr std::int32_t kSeriesCount = 11;
    // The number of day slots.
    static constexpr std::int32_t kCapacity = 365;
    // What ExportCsv names its file: "<base><ext>", else "<base><mark><n><ext>".
    static constexpr std::string_view kExportBaseName = "daily-stats";
    static constexpr std::string_view kExportCounterMark = "-";
    static constexpr std::string_view kExportExtension = ".csv";
    static constexpr std::string_view kExportSeparator = ",";
    static constexpr std::string_view kExportLineEnd = "\n";
    // The distance and ride-time series are shown at this scale of the
    // world's amounts.
    static constexpr float kDistanceScale = 0.15f;

    quarn::Ref<SeriesList> series;
    quarn::Ref<quarn::Array<float>> values;
    std::int32_t offset = 0;
    std::int32_t day = 0;

    DailyStats();

    std::int32_t Index(std::int32_t seriesIndex, std::int32_t dayNumber);
    void Set(std::int32_t seriesIndex, float value);
    float Get(std::int32_t seriesIndex, std::int32_t dayNumber);
    void AdvanceDay();
    std::int32_t GetDay() { return day; }
    std::int32_t GetOffset() { return offset; }
    quarn::Ref<StatSeries> GetSeries(std::int32_t index) { return (*series)[index]; }
    // The series i (0..10, in order) with i == index or listing index as
    // related.
    quarn::Ref<IndexList> GetRelatedSeries(std::int32_t index);
    void ResetOffset() { offset = 0; }
    // A restart: the ring starts again at day 0 (the values are overwritten
    // as the days pass).
    void Restart();

    // Today's values from the world's counters of the day, then the world's
    // daily counters start again.
    void SnapshotDailyStats(quarn::Ref<WorldController> world);

    quarn::Ref<quarn::String> ExportCsv(quarn::Ref<quarn::String> folder);

    quarn::Ref<DailyStatsRecord> Store();
    void Restore(quarn::Ref<DailyStatsRecord> record);

    // Described in DailyStats.cpp.
    QUARN_CLASS("Game", DailyStats, quarn::Object);
};

}  // namespace Game
