/*
 * Turns a world in progress into a record, and the record into bytes and back. BuildStoredWorld
 * gathers the record from the live controller, Write streams it, and Read makes a new one, which
 * the controller's restoring constructor can rebuild a world from. The fields carry no tags in the
 * stream, so a change to Write needs the same change at the same place in Read.
 */
#include "Game/Network/World/StoredWorld.h"

#include <cmath>
#include <string>
#include <unordered_set>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Geometry/StreamLimits.h"

namespace Game
{

using quarn::Ref;

namespace
{

[[noreturn]] void RefuseWorld(const std::string& fault)
{
    quarn::Throw<quarn::IOException>("The stored world " + fault);
}

bool IsFiniteVector(OmbraEngine::Vector2 v)
{
    // Infinity is refused as well as NaN, in either component.
    return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

// Write and the Add methods use both lists without a null test, so they are made here. The spawner
// state can be set to null later, for which Write puts in a default one.
StoredWorld::StoredWorld(Ref<MapDefinition> worldMap)
    : map(worldMap), spawnerState(quarn::New<StoredSpawnerState>()), stations(quarn::New<StationList>()),
      lines(quarn::New<LineList>())
{
}

void StoredWorld::Write(Ref<quarn::BinaryWriter> writer)
{
    // A missing map and a map whose id is null are written alike.
    Ref<quarn::String> id = map ? map->GetId() : nullptr;
    writer->Write(id ? id : quarn::Str(""));
    (spawnerState ? spawnerState : quarn::New<StoredSpawnerState>())->Write(writer);
    writer->Write(clockTime);
    writer->Write(focus.x);
    writer->Write(focus.y);
    writer->Write(stationCentroid.x);
    writer->Write(stationCentroid.y);
    writer->Write(deliveredTotal);
    writer->Write(stations->Count());
    for (const Ref<StationRecord>& station : *stations)
        station->Write(writer);
    writer->Write(lines->Count());
    for (const Ref<StoredLine>& line : *lines)
        line->Write(writer);
}

Ref<StoredWorld> StoredWorld::Read(Ref<quarn::BinaryReader> reader)
{
    // The stream holds just the id; the map's content comes from the game's own data at the time
    // of loading.
    Ref<quarn::String> id = reader->ReadString();
    // A map the catalogue does not list (a test map a game was started on
    // by its id) is its map asset, as at the game's start.
    Ref<MapDefinition> map = MapCatalog::GetInstance()->FindById(id);
    if (!map && id)
        map = MapCatalog::LoadMap(id);
    auto record = quarn::New<StoredWorld>(map);
    record->spawnerState = StoredSpawnerState::Read(reader);
    record->clockTime = reader->ReadSingle();
    if (!std::isfinite(record->clockTime) || record->clockTime < 0.0f)
        RefuseWorld("has the clock time " + std::to_string(record->clockTime) + ", which is not a game time");
    record->focus.x = reader->ReadSingle();
    record->focus.y = reader->ReadSingle();
    record->stationCentroid.x = reader->ReadSingle();
    record->stationCentroid.y = reader->ReadSingle();
    if (!IsFiniteVector(record->focus) || !IsFiniteVector(record->stationCentroid))
        RefuseWorld("has a framing or a station centroid that is not a number");
    record->deliveredTotal = reader->ReadInt32();

    const std::int32_t stationCount = reader->ReadInt32();
    // Tested before the list is sized, so a damaged count cannot ask for a huge allocation. The
    // size used is a lower bound for one record: a count that passes here can still run out of
    // data in the loop.
    if (CountExceedsStream(stationCount, StationRecord::kSmallestBytes, StreamBytesLeft(reader)))
        RefuseWorld("lists " + std::to_string(stationCount) + " stations, more than its data holds");
    record->stations = quarn::New<StationList>(stationCount);
    std::unordered_set<std::int32_t> ids;
    for (std::int32_t i = 0; i < stationCount; ++i)
    {
        Ref<StationRecord> station = StationRecord::Read(reader);
        // insert reports false for an id already in the set, so ids 4, 7, 4 are refused at the
        // third station. Ids have to be unique because GetStationById returns the first match and
        // would never reach the second.
        if (!ids.insert(station->GetId()).second)
            RefuseWorld("holds the station id " + std::to_string(station->GetId()) + " twice");
        record->stations->Add(station);
    }

    const std::int32_t lineCount = reader->ReadInt32();
    // At 20 bytes a line, 100 bytes left allow at most 5 lines; a count of 6 is refused.
    if (CountExceedsStream(lineCount, kSmallestLineBytes, StreamBytesLeft(reader)))
        RefuseWorld("lists " + std::to_string(lineCount) + " lines, more than its data holds");
    record->lines = quarn::New<LineList>(lineCount);
    for (std::int32_t i = 0; i < lineCount; ++i)
        record->lines->Add(StoredLine::Read(reader));
    return record;
}

Ref<StoredWorld> WorldController::BuildStoredWorld()
{
    auto record = quarn::New<StoredWorld>(map);
    record->clockTime = clock->GetTime();
    record->focus = focus;
    record->stationCentroid = stationCentroid;
    // Without a spawner the record keeps the empty state its constructor made.
    if (spawner)
        record->spawnerState = spawner->GetStoredState();
    record->deliveredTotal = deliveredTotal;
    for (const Ref<Station>& station : *stations)
        record->AddStation(station->ToRecord());
    for (const Ref<TransitLine>& line : *lines)
    {
        Ref<StoredLine> stored = line->ToStored(false, true);
        // Empty lines are left out, so the record can hold fewer lines than the world, and a
        // line's place in the record need not be its place in the world's list.
        if (!StoredLine::IsEmpty(stored))
            record->AddLine(stored);
    }
    return record;
}

void StoredWorld::QuarnDescribe(quarn::ClassBuilder<StoredWorld>& quarnBuilder)
{
    QUARN_FIELD(map);
    QUARN_FIELD(spawnerState);
    QUARN_FIELD(stations);
    QUARN_FIELD(lines);
    QUARN_FIELD(clockTime);
    QUARN_FIELD(focus);
    QUARN_FIELD(stationCentroid);
    QUARN_FIELD(deliveredTotal);
    QUARN_METHOD(GetMap);
    QUARN_METHOD(GetSpawnerState);
    QUARN_METHOD(SetSpawnerState);
    QUARN_METHOD(GetClockTime);
    QUARN_METHOD(SetClockTime);
    QUARN_METHOD(GetFocus);
    QUARN_METHOD(SetFocus);
    QUARN_METHOD(GetStationCentroid);
    QUARN_METHOD(SetStationCentroid);
    QUARN_METHOD(GetDeliveredTotal);
    QUARN_METHOD(SetDeliveredTotal);
    QUARN_METHOD(AddStation);
    QUARN_METHOD(GetStationCount);
    QUARN_METHOD(GetStation);
    QUARN_METHOD(AddLine);
    QUARN_METHOD(GetLineCount);
    QUARN_METHOD(GetLine);
    QUARN_METHOD(Write);
    QUARN_METHOD(Read);
}

}  // namespace Game

QUARN_DEFINE(Game::StoredWorld);
