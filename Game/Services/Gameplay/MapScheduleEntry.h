#pragma once
// MapScheduleEntry: one entry of a map's station schedule, which the world's
// scheduler steps through in order: an interval (in days: the scheduler
// multiplies it by 24 hours), a spread (0-1, the blend between two planned
// times) and the station kinds the entry adds, in order.
//
// Binary form, little-endian: interval int32, spread float32, kind count n
// int32, then n kinds as int32 (12 + 4n bytes). Read refuses a negative
// count, or one that needs more bytes than the stream holds, with
// IOException before anything is sized; a record cut short raises the
// reader's EndOfStreamException. Write needs the kinds list (a null list
// raises NullReferenceException before anything is written).
//
// JSON form (MapDataKeys): the interval (7 when absent), the spread (0 when
// absent) and a list of shape names (ShapeNames: a name that is no shape
// gives 0; an element that is not a text raises ArgumentException); a
// missing list gives no kinds. Main thread only.

#include <cstdint>

#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;

class MapScheduleEntry final : public quarn::Object
{
public:
    static constexpr std::int32_t kDefaultInterval = 7;
    static constexpr std::int32_t kHeaderSize = 12;

    std::int32_t interval = kDefaultInterval;
    float spread = 0.0f;
    quarn::Ref<quarn::List<std::int32_t>> kinds;

    MapScheduleEntry() : kinds(quarn::New<quarn::List<std::int32_t>>()) {}

    std::int32_t get_Interval() { return interval; }
    void set_Interval(std::int32_t value) { interval = value; }
    float get_Spread() { return spread; }
    void set_Spread(float value) { spread = value; }
    quarn::Ref<quarn::List<std::int32_t>> get_Kinds() { return kinds; }
    void set_Kinds(quarn::Ref<quarn::List<std::int32_t>> value) { kinds = value; }

    static quarn::Ref<MapScheduleEntry> Read(quarn::Ref<quarn::BinaryReader> reader);
    bool Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<MapScheduleEntry> FromJson(quarn::Ref<JsonDict> data);

    // Described in MapScheduleEntry.cpp, where JsonDict is complete.
    QUARN_CLASS("Game", MapScheduleEntry, quarn::Object);
};

}  // namespace Game
