/*
 * Converts one preset line between its map-file record and an object, and builds one from parsed
 * JSON. The binary form carries no field tags, so Read and Write must keep the same order: colour,
 * count, stops. The layout of a stop belongs to PresetLineStop, and its least size is repeated
 * here for the check of the count.
 */
#include "Game/Network/Maps/PresetLine.h"

#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Network/Maps/MapAssetCounts.h"

namespace Game
{

using quarn::Ref;

namespace
{

// A stop's record: at least its name's length byte and four int32.
constexpr std::int64_t kStopBytes = 1 + 16;

}  // namespace

void PresetLine::QuarnDescribe(quarn::ClassBuilder<PresetLine>& quarnBuilder)
{
    QUARN_FIELD(colour);
    QUARN_FIELD(stops);
    QUARN_METHOD(GetColour);
    QUARN_METHOD(SetColour);
    QUARN_METHOD(GetStops);
    QUARN_METHOD(GetStopCount);
    QUARN_METHOD(GetStop);
    QUARN_METHOD(Read);
    QUARN_METHOD(Write);
    QUARN_METHOD(FromJson);
}

Ref<PresetLine> PresetLine::Read(Ref<quarn::BinaryReader> reader)
{
    auto line = quarn::New<PresetLine>();
    line->colour = reader->ReadInt32();
    // At 17 bytes a stop at least, a count of 3 needs 51 more bytes. The check has to come before
    // the list is sized from the count.
    const std::int32_t count = ReadRecordCount(reader, kStopBytes, "preset stops on a line");
    line->stops = quarn::New<StopList>(count);
    for (std::int32_t i = 0; i < count; ++i)
        line->stops->Add(PresetLineStop::Read(reader));
    return line;
}

void PresetLine::Write(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(colour);
    writer->Write(stops->Count());
    for (const Ref<PresetLineStop>& stop : *stops)
        stop->Write(writer);
}

Ref<PresetLine> PresetLine::FromJson(Ref<JsonDict> data, std::int32_t defaultColour)
{
    auto line = quarn::New<PresetLine>();
    line->colour = data->GetInt(quarn::Str(MapDataKeys::kPresetLineColour), defaultColour);
    Ref<JsonList> list = data->GetList(quarn::Str(MapDataKeys::kPresetLineStops));
    // The line keeps the empty list its constructor made, so GetStopCount gives 0 rather than
    // meeting a null.
    if (!list)
        return line;
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<JsonDict> stop = list->GetDict(i);
        if (!stop)
            quarn::Throw<quarn::ArgumentException>("Stop " + std::to_string(i) + " of a preset line is no object");
        line->stops->Add(PresetLineStop::FromJson(stop));
    }
    return line;
}

}  // namespace Game

QUARN_DEFINE(Game::PresetLine);
