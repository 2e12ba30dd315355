#pragma once
// MapRule: one entry of a map's per-mode rule lists, a requirement on one of
// the ten counted kinds of the game's tally (how many of a kind the player
// must reach).
//
// Binary form, 20 bytes little-endian: Kind int32, Target int32, Order int32,
// Scale float32, Param int32. Read accepts kinds 0-9 only: any other value,
// like a record cut short, raises the reader's IOException (the stream then
// stands after the bad field). Write gives back the bytes Read took.
// JSON form (MapDataKeys): the kind by name, and four optional numbers that
// keep their defaults when absent (Target 0: no requirement, Order 1,
// Scale 1, Param 0); a name that is no kind raises ArgumentException.
// Compare orders by kind, then by Order, and never overflows.
//
// Remaining and IsOpen read the running game's tally (defined with
// KindTally, which stands above the data floor): no limit (Target 0) leaves
// -1; a line (kind 1) once the tally holds as many lines as the map has
// colours leaves 0; otherwise Target less the kind's earned count, never
// below 0. IsOpen: Remaining is not 0. Main thread only.

#include <cstdint>

#include "Game/App/Data/TallyKind.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;
class KindTally;

class MapRule final : public quarn::Object
{
public:
    static constexpr std::int32_t kRecordSize = 20;

    MapRule(TallyKind kind, std::int32_t order, std::int32_t target, std::int32_t param, float scale)
        : Kind(kind), Target(target), Order(order), Scale(scale), Param(param)
    {
    }

    TallyKind Kind;
    std::int32_t Target;
    std::int32_t Order;
    float Scale;
    std::int32_t Param;

    TallyKind get_Kind() { return Kind; }
    void set_Kind(TallyKind value) { Kind = value; }
    std::int32_t get_Target() { return Target; }
    void set_Target(std::int32_t value) { Target = value; }
    std::int32_t get_Order() { return Order; }
    void set_Order(std::int32_t value) { Order = value; }
    float get_Scale() { return Scale; }
    void set_Scale(float value) { Scale = value; }
    std::int32_t get_Param() { return Param; }
    void set_Param(std::int32_t value) { Param = value; }

    static quarn::Ref<MapRule> Read(quarn::Ref<quarn::BinaryReader> reader);
    void Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<MapRule> FromJson(quarn::Ref<JsonDict> data);
    // Negative, zero or positive as a sorts before, with or after b.
    static std::int32_t Compare(quarn::Ref<MapRule> a, quarn::Ref<MapRule> b);
    std::int32_t Remaining(quarn::Ref<KindTally> tally, std::int32_t lineColourCount);
    bool IsOpen(quarn::Ref<KindTally> tally, std::int32_t lineColourCount);

    // Described in MapRule.cpp, where JsonDict is complete.
    QUARN_CLASS("Game", MapRule, quarn::Object);
};

}  // namespace Game
