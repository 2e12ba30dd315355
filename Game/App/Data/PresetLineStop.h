#pragma once
// PresetLineStop: one stop of a line that a map places when a game starts:
// the name of the station the line visits and the placements of the two
// link ends there. End 0 is for the link that reaches the stop while the
// line is built, end 1 for the link that leaves it (the world attaches the
// ends with these slots and lanes, in stop order).
//
// Binary form (the map file's little-endian primitives): the station name
// as a length-prefixed UTF-8 text, then for end 0 and end 1 the slot and
// the lane as int32. Read refuses a slot outside 0-7 with IOException (a
// record cut short raises the reader's EndOfStreamException); a name read
// as the empty text stays empty. Write stores a null name as the empty text.
//
// JSON form (MapDataKeys): the station name, and a list of exactly two
// objects, each a direction by name (MapDataKeys::kDirectionNames, exact
// spelling) and a lane (0 when absent). A missing name, an ends list that
// is not two objects or an unknown direction raises ArgumentException.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/SlotAndLane.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;

class PresetLineStop final : public quarn::Object
{
public:
    static constexpr std::int32_t kEndCount = 2;

    quarn::Ref<quarn::String> stationName;
    quarn::Ref<quarn::Array<SlotAndLane>> ends;

    // An empty name and two zero placements.
    PresetLineStop();

    quarn::Ref<quarn::String> GetStationName() { return stationName; }
    void SetStationName(quarn::Ref<quarn::String> name) { stationName = name; }
    // (*ends)[i]; an index outside 0-1 raises IndexOutOfRangeException.
    SlotAndLane GetEnd(std::int32_t index) { return (*ends)[index]; }
    void SetEnd(std::int32_t index, SlotAndLane end) { (*ends)[index] = end; }

    static quarn::Ref<PresetLineStop> Read(quarn::Ref<quarn::BinaryReader> reader);
    void Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<PresetLineStop> FromJson(quarn::Ref<JsonDict> data);

    // Described in PresetLineStop.cpp, where JsonDict is complete.
    QUARN_CLASS("Game", PresetLineStop, quarn::Object);
};

}  // namespace Game
