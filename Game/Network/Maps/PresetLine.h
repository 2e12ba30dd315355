#pragma once
// PresetLine: a line that the world's preset mode builds when a world starts:
// its colour slot and its stops in order (PresetLineStop: the station's name
// and the placements of the line's link ends there). The world links stop 0
// to stop 1 and so on, each link leaving with the stop's end 1 and arriving
// with the next stop's end 0.
//
// Binary form (the map file's little-endian primitives): int32 colour, int32
// stop count, then the PresetLineStop records. Read refuses a negative stop
// count, or one that needs more bytes than the stream holds, with
// IOException before anything is sized; a stop the stop's reader refuses
// raises its IOException, a record cut short the reader's
// EndOfStreamException.
//
// JSON form (MapDataKeys): the colour slot (the caller's default when
// absent) and the list of stops (each a preset line stop's object; a missing
// list gives no stops). An element that is no object raises
// ArgumentException, as a stop PresetLineStop::FromJson refuses does.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/PresetLineStop.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;

class PresetLine final : public quarn::Object
{
public:
    using StopList = quarn::List<quarn::Ref<PresetLineStop>>;

    std::int32_t colour = 0;
    quarn::Ref<StopList> stops;

    PresetLine() : stops(quarn::New<StopList>()) {}

    std::int32_t GetColour() { return colour; }
    void SetColour(std::int32_t value) { colour = value; }
    quarn::Ref<StopList> GetStops() { return stops; }
    std::int32_t GetStopCount() { return stops->Count(); }
    quarn::Ref<PresetLineStop> GetStop(std::int32_t index) { return (*stops)[index]; }

    static quarn::Ref<PresetLine> Read(quarn::Ref<quarn::BinaryReader> reader);
    void Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<PresetLine> FromJson(quarn::Ref<JsonDict> data, std::int32_t defaultColour);

    // Described in PresetLine.cpp, where JsonDict is complete.
    QUARN_CLASS("Game", PresetLine, quarn::Object);
};

}  // namespace Game
