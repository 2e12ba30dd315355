#pragma once
// StatSeries: how one series of the daily statistics is titled, counted,
// rounded, smoothed and aggregated, whether the statistics views draw it and
// which series belong with it. DailyStats builds the game's eleven.
//
// DailyStatsRecord: the statistics as the saved game keeps them: the ring of
// day slots and its two counters.
//
// Encoding of DailyStatsRecord (little-endian): int32 value count, that many
// float values, int32 day, int32 offset. Read bounds the count by the bytes
// left before it sizes the array, and the day and the offset must name a day
// slot (0..364); either fault raises IOException, a stream cut short
// EndOfStreamException.
// Main thread only.

#include <cstdint>

#include "Game/App/Localisation/StringKey.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class StatSeries final : public quarn::Object
{
public:
    using IndexList = quarn::List<std::int32_t>;

    // 1 in every series the game builds; the statistics list shows only
    // series whose kind is not 0.
    std::int32_t seriesKind = 0;
    TextId titleText{};
    // The counted text of a value (the value is its plural amount).
    TextId unitText{};
    std::int32_t decimals = 0;
    // Half the width of the window of days one graph point combines.
    std::int32_t smoothing = 0;
    // 1: a window point is the largest of its days; 0: their average.
    std::int32_t useMaximum = 0;
    // 1 when the statistics views draw the series.
    std::int32_t shown = 0;
    quarn::Ref<IndexList> relatedSeries;

    StatSeries(std::int32_t kind, TextId title, TextId unit, std::int32_t places, std::int32_t halfWindow,
               std::int32_t maximum, std::int32_t drawn);

    std::int32_t GetSeriesKind() { return seriesKind; }
    void SetSeriesKind(std::int32_t value) { seriesKind = value; }
    TextId GetTitleText() { return titleText; }
    void SetTitleText(TextId value) { titleText = value; }
    TextId GetUnitText() { return unitText; }
    void SetUnitText(TextId value) { unitText = value; }
    std::int32_t GetDecimals() { return decimals; }
    void SetDecimals(std::int32_t value) { decimals = value; }
    std::int32_t GetSmoothing() { return smoothing; }
    void SetSmoothing(std::int32_t value) { smoothing = value; }
    std::int32_t GetUseMaximum() { return useMaximum; }
    void SetUseMaximum(std::int32_t value) { useMaximum = value; }
    std::int32_t GetShown() { return shown; }
    void SetShown(std::int32_t value) { shown = value; }
    // Each index is kept once.
    void AddRelated(std::int32_t index);
    bool IsRelated(std::int32_t index) { return relatedSeries->Contains(index); }

    // Described in StatSeries.cpp.
    QUARN_CLASS("Game", StatSeries, quarn::Object);
};

class DailyStatsRecord final : public quarn::Object
{
public:
    using Values = quarn::Array<float>;

    quarn::Ref<Values> values;
    std::int32_t day = 0;
    std::int32_t offset = 0;

    DailyStatsRecord() : values(Values::New(0)) {}

    quarn::Ref<Values> GetValues() { return values; }
    void SetValues(quarn::Ref<Values> value) { values = value; }
    std::int32_t GetDay() { return day; }
    void SetDay(std::int32_t value) { day = value; }
    std::int32_t GetOffset() { return offset; }
    void SetOffset(std::int32_t value) { offset = value; }

    void Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<DailyStatsRecord> Read(quarn::Ref<quarn::BinaryReader> reader);

    // Described in StatSeries.cpp.
    QUARN_CLASS("Game", DailyStatsRecord, quarn::Object);
};

}  // namespace Game
