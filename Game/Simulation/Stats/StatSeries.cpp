/*
 * Describes one statistics series for display and gives the saved day ring its binary form. Write
 * and Read must agree field by field: the count, that many floats, the day, then the offset. Read
 * checks the count before it allocates and the two positions before it hands the record out, so
 * DailyStats can index with them after a Restore.
 */
#include "Game/Simulation/Stats/StatSeries.h"

#include <string>

#include "Game/Scene2D/Geometry/StreamLimits.h"
#include "Game/Simulation/Stats/DailyStats.h"

namespace Game
{

using quarn::Ref;

StatSeries::StatSeries(std::int32_t kind, TextId title, TextId unit, std::int32_t places, std::int32_t halfWindow,
                       std::int32_t maximum, std::int32_t drawn)
    : seriesKind(kind), titleText(title), unitText(unit), decimals(places), smoothing(halfWindow), useMaximum(maximum),
      shown(drawn), relatedSeries(quarn::New<IndexList>())
{
}

void StatSeries::AddRelated(std::int32_t index)
{
    // A series already listed is not added again, so repeated calls leave one entry.
    if (!relatedSeries->Contains(index))
        relatedSeries->Add(index);
}

void DailyStatsRecord::Write(Ref<quarn::BinaryWriter> writer)
{
    // Missing values are written as a count of 0 and come back from Read as an empty array, not as
    // null.
    const std::int32_t count = values ? values->Length() : 0;
    writer->Write(count);
    for (std::int32_t i = 0; i < count; ++i)
        writer->Write((*values)[i]);
    // Day comes before offset, and Read relies on it: both lie in 0 to 364, so a swap would pass
    // the range check unnoticed.
    writer->Write(day);
    writer->Write(offset);
}

Ref<DailyStatsRecord> DailyStatsRecord::Read(Ref<quarn::BinaryReader> reader)
{
    const std::int32_t count = reader->ReadInt32();
    // Each value takes 4 bytes, so a full ring of 4015 needs 16060. Testing this before the array
    // is made keeps a damaged count from asking for a huge allocation.
    if (CountExceedsStream(count, 4, StreamBytesLeft(reader)))
        quarn::Throw<quarn::IOException>("The stored statistics list " + std::to_string(count) +
                                         " values, more than their data holds");
    auto record = quarn::New<DailyStatsRecord>();
    record->values = Values::New(count);
    for (std::int32_t i = 0; i < count; ++i)
        (*record->values)[i] = reader->ReadSingle();
    record->day = reader->ReadInt32();
    record->offset = reader->ReadInt32();
    // Both name a day slot of the ring; anything else would index outside it.
    if (record->day < 0 || record->day >= DailyStats::kCapacity || record->offset < 0 ||
        record->offset >= DailyStats::kCapacity)
        quarn::Throw<quarn::IOException>("The stored statistics have the day " + std::to_string(record->day) +
                                         " and the offset " + std::to_string(record->offset) +
                                         ", which name no day slot");
    return record;
}

void StatSeries::QuarnDescribe(quarn::ClassBuilder<StatSeries>& quarnBuilder)
{
    QUARN_FIELD(seriesKind);
    QUARN_FIELD(titleText);
    QUARN_FIELD(unitText);
    QUARN_FIELD(decimals);
    QUARN_FIELD(smoothing);
    QUARN_FIELD(useMaximum);
    QUARN_FIELD(shown);
    QUARN_FIELD(relatedSeries);
    QUARN_METHOD(GetSeriesKind);
    QUARN_METHOD(SetSeriesKind);
    QUARN_METHOD(GetTitleText);
    QUARN_METHOD(SetTitleText);
    QUARN_METHOD(GetUnitText);
    QUARN_METHOD(SetUnitText);
    QUARN_METHOD(GetDecimals);
    QUARN_METHOD(SetDecimals);
    QUARN_METHOD(GetSmoothing);
    QUARN_METHOD(SetSmoothing);
    QUARN_METHOD(GetUseMaximum);
    QUARN_METHOD(SetUseMaximum);
    QUARN_METHOD(GetShown);
    QUARN_METHOD(SetShown);
    QUARN_METHOD(AddRelated);
    QUARN_METHOD(IsRelated);
}

void DailyStatsRecord::QuarnDescribe(quarn::ClassBuilder<DailyStatsRecord>& quarnBuilder)
{
    QUARN_FIELD(values);
    QUARN_FIELD(day);
    QUARN_FIELD(offset);
    QUARN_METHOD(GetValues);
    QUARN_METHOD(SetValues);
    QUARN_METHOD(GetDay);
    QUARN_METHOD(SetDay);
    QUARN_METHOD(GetOffset);
    QUARN_METHOD(SetOffset);
    QUARN_METHOD(Write);
    QUARN_METHOD(Read);
}

}  // namespace Game

QUARN_DEFINE(Game::StatSeries);
QUARN_DEFINE(Game::DailyStatsRecord);
