#pragma once
// StationRecord: a station's record in the saved game, made by
// Station::ToRecord. A plain data object: the stored world writes and reads
// it with the world's other records.
//
// Encoding (little-endian): int32 id, int32 shape (the station's initial
// shape), int32 pendingShape, float pendingShapeTime, float x, float y,
// int32 appearOrder, bool isInterchange (one byte 0 or 1), bool
// hasOverflowTimer, float overflowRemaining, int32 blocked-direction count
// (0 when the list is null) and that many int32, int32 passenger count and
// that many PeepRecord.
//
// Read checks before it sizes anything: both counts are bounded by the
// bytes left, the position and the times are finite, and a passenger
// record that ends early fails the record; each fault raises IOException
// naming the station. A stored count of 0 blocked directions gives a null
// list. Main thread only.

#include <cstdint>

#include "Game/Services/Gameplay/Peep.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class StationRecord final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using PeepList = quarn::List<quarn::Ref<PeepRecord>>;
    using DirectionList = quarn::List<std::int32_t>;

    // The record's fixed part and its two counts.
    static constexpr std::int64_t kSmallestBytes = 7 * 4 + 2 + 4 + 2 * 4;

    quarn::Ref<PeepList> peeps;
    std::int32_t id = 0;
    std::int32_t shape = 0;
    std::int32_t pendingShape = 0;
    float pendingShapeTime = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    std::int32_t appearOrder = 0;
    bool isInterchange = false;
    quarn::Ref<DirectionList> blockedDirections;
    bool hasOverflowTimer = false;
    float overflowRemaining = 0.0f;

    StationRecord() : peeps(quarn::New<PeepList>()) {}

    std::int32_t GetId() { return id; }
    void SetId(std::int32_t value) { id = value; }
    std::int32_t GetShape() { return shape; }
    void SetShape(std::int32_t value) { shape = value; }
    std::int32_t GetPendingShape() { return pendingShape; }
    void SetPendingShape(std::int32_t value) { pendingShape = value; }
    float GetPendingShapeTime() { return pendingShapeTime; }
    void SetPendingShapeTime(float value) { pendingShapeTime = value; }
    Vector2 GetPosition() { return Vector2(x, y); }
    void SetPosition(Vector2 value)
    {
        x = value.x;
        y = value.y;
    }
    std::int32_t GetAppearOrder() { return appearOrder; }
    void SetAppearOrder(std::int32_t value) { appearOrder = value; }
    bool GetIsInterchange() { return isInterchange; }
    void SetIsInterchange(bool value) { isInterchange = value; }
    quarn::Ref<DirectionList> GetBlockedDirections() { return blockedDirections; }
    void SetBlockedDirections(quarn::Ref<DirectionList> value) { blockedDirections = value; }
    bool GetHasOverflowTimer() { return hasOverflowTimer; }
    void SetHasOverflowTimer(bool value) { hasOverflowTimer = value; }
    float GetOverflowRemaining() { return overflowRemaining; }
    void SetOverflowRemaining(float value) { overflowRemaining = value; }

    void AddPeep(quarn::Ref<PeepRecord> record) { peeps->Add(record); }
    // Creates the list on the first direction.
    void AddBlockedDirection(std::int32_t direction);
    quarn::Ref<PeepRecord> GetPeep(std::int32_t index) { return (*peeps)[index]; }
    std::int32_t GetPeepCount() { return peeps->Count(); }

    void Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<StationRecord> Read(quarn::Ref<quarn::BinaryReader> reader);

    // Described in StationRecord.cpp.
    QUARN_CLASS("Game", StationRecord, quarn::Object);
};

}  // namespace Game
