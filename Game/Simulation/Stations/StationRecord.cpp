/*
 * Copies a live station into a flat record, writes that record to a stream and rebuilds it from
 * one. Station::ToRecord fills the fields, Write puts them out with no tags or separators, and
 * Read takes them back in the same order, so a change to one needs the matching change in the
 * other. Read refuses bad data by throwing, and returns a record once its last passenger has been
 * read. QuarnDescribe registers the members with the Quarn class system.
 */
#include "Game/Simulation/Stations/StationRecord.h"

#include <cmath>
#include <string>

#include "Game/Scene2D/Geometry/StreamLimits.h"
#include "Game/Simulation/Stations/OverflowTimer.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Read has no return after its calls to this function, so it must go on leaving by a throw.
[[noreturn]] void RefuseStation(std::int32_t id, const std::string& fault)
{
    quarn::Throw<quarn::IOException>("The stored station " + std::to_string(id) + " " + fault);
}

}  // namespace

void StationRecord::AddBlockedDirection(std::int32_t direction)
{
    if (!blockedDirections)
        blockedDirections = quarn::New<DirectionList>();
    blockedDirections->Add(direction);
}

// The fixed part and the two counts come to 42 bytes: seven four-byte values, two bools,
// overflowRemaining and the counts. kSmallestBytes spells out the same sum, so a field added here
// belongs there as well as in Read.
void StationRecord::Write(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(id);
    writer->Write(shape);
    writer->Write(pendingShape);
    writer->Write(pendingShapeTime);
    writer->Write(x);
    writer->Write(y);
    writer->Write(appearOrder);
    writer->Write(isInterchange);
    writer->Write(hasOverflowTimer);
    writer->Write(overflowRemaining);
    // A null list and an empty one are both stored as 0 and both come back as null.
    writer->Write(blockedDirections ? blockedDirections->Count() : 0);
    if (blockedDirections)
        for (std::int32_t direction : *blockedDirections)
            writer->Write(direction);
    // Used with no null test: the constructor creates peeps and Read replaces it with a new list,
    // so code that assigns the field must keep it non-null.
    writer->Write(peeps->Count());
    for (const Ref<PeepRecord>& peep : *peeps)
        peep->Write(writer);
}

Ref<StationRecord> StationRecord::Read(Ref<quarn::BinaryReader> reader)
{
    auto record = quarn::New<StationRecord>();
    // The id is read first, so that the refusals below can name the station.
    record->id = reader->ReadInt32();
    record->shape = reader->ReadInt32();
    record->pendingShape = reader->ReadInt32();
    record->pendingShapeTime = reader->ReadSingle();
    record->x = reader->ReadSingle();
    record->y = reader->ReadSingle();
    record->appearOrder = reader->ReadInt32();
    record->isInterchange = reader->ReadBoolean();
    record->hasOverflowTimer = reader->ReadBoolean();
    record->overflowRemaining = reader->ReadSingle();
    if (!std::isfinite(record->x) || !std::isfinite(record->y))
        RefuseStation(record->id, "has a position that is not a number");
    if (!std::isfinite(record->pendingShapeTime) || !std::isfinite(record->overflowRemaining))
        RefuseStation(record->id, "has a time that is not a number");
    const std::int32_t directions = reader->ReadInt32();
    // Tested before the list is sized from the count. At 4 bytes a direction, 40 bytes left hold
    // 10, so a count of 11 is refused.
    if (CountExceedsStream(directions, 4, StreamBytesLeft(reader)))
        RefuseStation(record->id,
                      "lists " + std::to_string(directions) + " blocked directions, more than its data holds");
    if (directions > 0)
    {
        record->blockedDirections = quarn::New<DirectionList>(directions);
        for (std::int32_t i = 0; i < directions; ++i)
            record->blockedDirections->Add(reader->ReadInt32());
    }
    const std::int32_t count = reader->ReadInt32();
    if (CountExceedsStream(count, PeepRecord::kByteSize, StreamBytesLeft(reader)))
        RefuseStation(record->id, "lists " + std::to_string(count) + " passengers, more than its data holds");
    record->peeps = quarn::New<PeepList>(count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        Ref<PeepRecord> peep = PeepRecord::Read(reader);
        // The index in the message counts from 0: a failure in the first passenger names passenger
        // 0.
        if (!peep)
            quarn::Throw<quarn::EndOfStreamException>("The stored station " + std::to_string(record->id) +
                                                      " ends inside its passenger " + std::to_string(i));
        record->peeps->Add(peep);
    }
    return record;
}

Ref<StationRecord> Station::ToRecord()
{
    auto record = quarn::New<StationRecord>();
    record->id = id;
    // Stores the shape the station began with, not its current one; a change of shape travels in
    // pendingShape and pendingShapeTime.
    record->shape = initialShape;
    record->pendingShape = pendingShape;
    record->pendingShapeTime = pendingShapeTime;
    record->x = position.x;
    record->y = position.y;
    record->appearOrder = appearOrder;
    record->isInterchange = isInterchange;
    // Without a timer the record keeps its defaults, false and 0.
    if (overflowTimer)
    {
        record->hasOverflowTimer = true;
        record->overflowRemaining = overflowTimer->GetRemaining();
    }
    const std::int32_t waiting = GetWaitingCount();
    for (std::int32_t n = 0; n < waiting; ++n)
        if (Ref<Peep> peep = GetPeepAt(n))
            record->AddPeep(peep->ToRecord(-1));
    // Copied one by one, so the record owns its list and later changes to the station's list do
    // not reach it.
    if (blockedDirections)
        for (std::int32_t direction : *blockedDirections)
            record->AddBlockedDirection(direction);
    return record;
}

void StationRecord::QuarnDescribe(quarn::ClassBuilder<StationRecord>& quarnBuilder)
{
    // The order here is independent of the byte layout: peeps stands first here and last in Write.
    QUARN_FIELD(peeps);
    QUARN_FIELD(id);
    QUARN_FIELD(shape);
    QUARN_FIELD(pendingShape);
    QUARN_FIELD(pendingShapeTime);
    QUARN_FIELD(x);
    QUARN_FIELD(y);
    QUARN_FIELD(appearOrder);
    QUARN_FIELD(isInterchange);
    QUARN_FIELD(blockedDirections);
    QUARN_FIELD(hasOverflowTimer);
    QUARN_FIELD(overflowRemaining);
    QUARN_METHOD(GetId);
    QUARN_METHOD(SetId);
    QUARN_METHOD(GetShape);
    QUARN_METHOD(SetShape);
    QUARN_METHOD(GetPendingShape);
    QUARN_METHOD(SetPendingShape);
    QUARN_METHOD(GetPendingShapeTime);
    QUARN_METHOD(SetPendingShapeTime);
    QUARN_METHOD(GetPosition);
    QUARN_METHOD(SetPosition);
    QUARN_METHOD(GetAppearOrder);
    QUARN_METHOD(SetAppearOrder);
    QUARN_METHOD(GetIsInterchange);
    QUARN_METHOD(SetIsInterchange);
    QUARN_METHOD(GetBlockedDirections);
    QUARN_METHOD(SetBlockedDirections);
    QUARN_METHOD(GetHasOverflowTimer);
    QUARN_METHOD(SetHasOverflowTimer);
    QUARN_METHOD(GetOverflowRemaining);
    QUARN_METHOD(SetOverflowRemaining);
    QUARN_METHOD(AddPeep);
    QUARN_METHOD(AddBlockedDirection);
    QUARN_METHOD(GetPeep);
    QUARN_METHOD(GetPeepCount);
    QUARN_METHOD(Write);
    QUARN_METHOD(Read);
}

}  // namespace Game

QUARN_DEFINE(Game::StationRecord);
