#pragma once
// StoredWorld: the world of a game in progress as the saved game keeps it:
// the map, the spawner's schedule state, the clock time, the framing
// factors, the station centroid, the delivered total, every station's
// record in the world's order and every line's record in the world's
// order. WorldController::BuildStoredWorld makes one (StoredWorld.cpp).
//
// Encoding (little-endian): text map id (the binary writer's
// length-prefixed UTF-8), StoredSpawnerState, float clock time, float focus
// x and y, float centroid x and y, int32 delivered total, int32 station
// count and that many StationRecord, int32 line count and that many
// StoredLine. A record without a map writes an empty id, one without a
// spawner state an empty state.
//
// Read looks the id up in the map catalogue, then among the map assets (a
// test map: MapCatalog::LoadMap): an id neither knows gives a record
// without a map, from which no world can be built. Read takes the
// record whole or not at all: a count of stations or lines that needs more
// bytes than the stream holds, a clock time that is negative or not a
// number, a vector that is not finite, or two stations with one id raise
// IOException before the record is handed out; data cut short raises the
// reader's EndOfStreamException. The saved-game loader's guard then
// discards the save. Main thread only.

#include <cstdint>

#include "Game/Network/Lines/StoredLine.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/StoredSpawnerState.h"
#include "Game/Simulation/Stations/StationRecord.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class StoredWorld final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using StationList = quarn::List<quarn::Ref<StationRecord>>;
    using LineList = quarn::List<quarn::Ref<StoredLine>>;

    // A line record's index, loop fields and its two counts.
    static constexpr std::int64_t kSmallestLineBytes = 5 * 4;

    quarn::Ref<MapDefinition> map;
    quarn::Ref<StoredSpawnerState> spawnerState;
    quarn::Ref<StationList> stations;
    quarn::Ref<LineList> lines;
    float clockTime = 0.0f;
    Vector2 focus;
    Vector2 stationCentroid;
    std::int32_t deliveredTotal = 0;

    // A record on `worldMap` (null: none) with an empty spawner state and
    // no stations or lines.
    explicit StoredWorld(quarn::Ref<MapDefinition> worldMap);

    quarn::Ref<MapDefinition> GetMap() { return map; }
    quarn::Ref<StoredSpawnerState> GetSpawnerState() { return spawnerState; }
    void SetSpawnerState(quarn::Ref<StoredSpawnerState> value) { spawnerState = value; }
    float GetClockTime() { return clockTime; }
    void SetClockTime(float value) { clockTime = value; }
    Vector2 GetFocus() { return focus; }
    void SetFocus(Vector2 value) { focus = value; }
    Vector2 GetStationCentroid() { return stationCentroid; }
    void SetStationCentroid(Vector2 value) { stationCentroid = value; }
    std::int32_t GetDeliveredTotal() { return deliveredTotal; }
    void SetDeliveredTotal(std::int32_t value) { deliveredTotal = value; }

    void AddStation(quarn::Ref<StationRecord> record) { stations->Add(record); }
    std::int32_t GetStationCount() { return stations->Count(); }
    quarn::Ref<StationRecord> GetStation(std::int32_t index) { return (*stations)[index]; }
    void AddLine(quarn::Ref<StoredLine> record) { lines->Add(record); }
    std::int32_t GetLineCount() { return lines->Count(); }
    quarn::Ref<StoredLine> GetLine(std::int32_t index) { return (*lines)[index]; }

    void Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<StoredWorld> Read(quarn::Ref<quarn::BinaryReader> reader);

    // Described in StoredWorld.cpp.
    QUARN_CLASS("Game", StoredWorld, quarn::Object);
};

}  // namespace Game
