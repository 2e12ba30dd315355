#pragma once
// TrainSpec and TrainSet: what the trains of a map can do. A set is a named
// group of train specifications with one seat count for every vehicle of
// every train of the set; a specification gives a kind of train (its id:
// the kind the lead vehicle counts as, 3 the long train) its top speed,
// acceleration and deceleration (map units per second of game time, and
// per second).
//
// JSON form of a set (MapDataKeys): its name, its seat count (0 when
// absent) and the list of its specifications in data order; a
// specification names its kind (MapDataKeys::kTallyKindNames, exact
// spelling) and gives three numbers (0 each when absent).
// - TrainSet::FromJson: null for a value that is not a JSON object; list
//   elements that are not objects make no specification and are left out.
// - TrainSpec::FromJson: null for a missing object; a kind name that is
//   missing or names no kind raises ArgumentException (the catalogue skips
//   that resource with a report).
// FindSpec gives the first specification of an id in data order, or null.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/TallyKind.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;
class TrainSet;

class TrainSpec final : public quarn::Object
{
public:
    quarn::Ref<TrainSet> set;
    TallyKind id = TallyKind::None;
    float maxSpeed = 0.0f;
    float acceleration = 0.0f;
    float deceleration = 0.0f;

    TrainSpec() = default;

    TallyKind GetId() { return id; }
    void SetId(TallyKind value) { id = value; }
    float GetMaxSpeed() { return maxSpeed; }
    void SetMaxSpeed(float value) { maxSpeed = value; }
    float GetAcceleration() { return acceleration; }
    void SetAcceleration(float value) { acceleration = value; }
    float GetDeceleration() { return deceleration; }
    void SetDeceleration(float value) { deceleration = value; }
    quarn::Ref<TrainSet> GetSet() { return set; }
    // The seats of each vehicle: the set's seat count.
    std::int32_t GetSeatCount();

    static quarn::Ref<TrainSpec> FromJson(quarn::Ref<TrainSet> set, quarn::Ref<JsonDict> data);

    // Described in TrainSet.cpp.
    QUARN_CLASS("Game", TrainSpec, quarn::Object);
};

class TrainSet final : public quarn::Object
{
public:
    quarn::Ref<quarn::List<quarn::Ref<TrainSpec>>> specs;
    quarn::Ref<quarn::String> name;
    std::int32_t seatCount = 0;

    TrainSet() : specs(quarn::New<quarn::List<quarn::Ref<TrainSpec>>>()) {}

    quarn::Ref<quarn::String> GetName() { return name; }
    void SetName(quarn::Ref<quarn::String> value) { name = value; }
    std::int32_t GetSeatCount() { return seatCount; }
    void SetSeatCount(std::int32_t value) { seatCount = value; }
    std::int32_t GetSpecCount() { return specs->Count(); }
    quarn::Ref<TrainSpec> GetSpec(std::int32_t index) { return (*specs)[index]; }
    quarn::Ref<TrainSpec> FindSpec(TallyKind id);

    static quarn::Ref<TrainSet> FromJson(quarn::Ref<quarn::Object> json);

    // Described in TrainSet.cpp.
    QUARN_CLASS("Game", TrainSet, quarn::Object);
};

}  // namespace Game
