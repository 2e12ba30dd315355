/*
 * Turns the binary and JSON forms of a preset stop into objects, and writes the binary form back.
 * Read and FromJson both start from a default stop and fill its two ends by index. Either one
 * throws at the first bad value, so a caller gets a complete stop or an exception. Slots are
 * numbers in the binary form and direction names in JSON, and both are checked against the same
 * name table.
 */
#include "Game/App/Data/PresetLineStop.h"

#include <algorithm>
#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/MapDataKeys.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Taken from the name table, so the range check in Read and the name lookup in EndFromJson accept
// the same slots.
constexpr std::int32_t kSlotCount = static_cast<std::int32_t>(MapDataKeys::kDirectionNames.size());

// Gives empty text for a null name, so error messages can be built from one.
std::string NameText(const Ref<quarn::String>& name)
{
    return name ? name->ToUtf8() : std::string();
}

// The position of the direction's name in the table becomes the slot, so reordering the table
// changes what JSON data means. The station only serves the error messages.
SlotAndLane EndFromJson(const Ref<JsonDict>& end, const std::string& station)
{
    if (!end)
        quarn::Throw<quarn::ArgumentException>("The preset stop at '" + station + "' has an end that is not an object");
    Ref<quarn::String> name = end->GetString(quarn::Str(MapDataKeys::kStopDirection));
    const std::string text = NameText(name);
    const auto& names = MapDataKeys::kDirectionNames;
    const auto found = std::find(names.begin(), names.end(), text);
    // A null name also gives empty text, so it is tested by itself and does not depend on the
    // lookup failing.
    if (!name || found == names.end())
        quarn::Throw<quarn::ArgumentException>("The preset stop at '" + station + "' names the direction '" + text +
                                               "', which is none");
    // A name found at position 2 with lane -1 gives SlotAndLane(2, -1).
    return SlotAndLane(static_cast<std::int32_t>(found - names.begin()),
                       end->GetInt(quarn::Str(MapDataKeys::kStopLane), 0));
}

}  // namespace

void PresetLineStop::QuarnDescribe(quarn::ClassBuilder<PresetLineStop>& quarnBuilder)
{
    QUARN_FIELD(stationName);
    QUARN_FIELD(ends);
    QUARN_METHOD(GetStationName);
    QUARN_METHOD(SetStationName);
    QUARN_METHOD(GetEnd);
    QUARN_METHOD(SetEnd);
    QUARN_METHOD(Read);
    QUARN_METHOD(Write);
    QUARN_METHOD(FromJson);
}

PresetLineStop::PresetLineStop() : stationName(quarn::Str("")), ends(quarn::Array<SlotAndLane>::New(kEndCount)) {}

Ref<PresetLineStop> PresetLineStop::Read(Ref<quarn::BinaryReader> reader)
{
    auto stop = quarn::New<PresetLineStop>();
    stop->stationName = reader->ReadString();
    for (std::int32_t i = 0; i < kEndCount; ++i)
    {
        // Two statements, because C++ leaves the evaluation order of function arguments open and
        // the slot must be read before the lane.
        const std::int32_t slot = reader->ReadInt32();
        const std::int32_t lane = reader->ReadInt32();
        if (slot < 0 || slot >= kSlotCount)
            quarn::Throw<quarn::IOException>("The preset stop at '" + NameText(stop->stationName) + "' has slot " +
                                             std::to_string(slot) + " at end " + std::to_string(i) +
                                             "; slots run from 0 to 7");
        (*stop->ends)[i] = SlotAndLane(slot, lane);
    }
    return stop;
}

// Must keep the order of Read. Slots go out unchecked, so one set through SetEnd has to be in
// range for the record to be read back.
void PresetLineStop::Write(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(stationName ? stationName : quarn::Str(""));
    for (std::int32_t i = 0; i < kEndCount; ++i)
    {
        writer->Write((*ends)[i].slot);
        writer->Write((*ends)[i].lane);
    }
}

Ref<PresetLineStop> PresetLineStop::FromJson(Ref<JsonDict> data)
{
    Ref<quarn::String> name = data->GetString(quarn::Str(MapDataKeys::kStopStation));
    if (!name)
        quarn::Throw<quarn::ArgumentException>("A preset stop names no station");
    const std::string station = name->ToUtf8();
    Ref<JsonList> list = data->GetList(quarn::Str(MapDataKeys::kStopEnds));
    // The count is checked before the loop indexes the list; a third end is refused as well, not
    // ignored.
    if (!list || list->Count() != kEndCount)
        quarn::Throw<quarn::ArgumentException>("The preset stop at '" + station + "' needs a list of two ends");
    auto stop = quarn::New<PresetLineStop>();
    stop->stationName = name;
    for (std::int32_t i = 0; i < kEndCount; ++i)
        (*stop->ends)[i] = EndFromJson(list->GetDict(i), station);
    return stop;
}

}  // namespace Game

QUARN_DEFINE(Game::PresetLineStop);
