/*
 * Converts schedule entries between the binary map record, the JSON map data and the object the
 * scheduler reads. Read and Write mirror each other field by field, so a change to one needs the
 * same change in the other. FromJson starts from the constructor's defaults and an empty kinds
 * list.
 */
#include "Game/Services/Gameplay/MapScheduleEntry.h"

#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Scene2D/Geometry/StreamLimits.h"
#include "Game/Simulation/Map/ShapeNames.h"

namespace Game
{

using quarn::Ref;

void MapScheduleEntry::QuarnDescribe(quarn::ClassBuilder<MapScheduleEntry>& quarnBuilder)
{
    QUARN_FIELD(interval);
    QUARN_FIELD(spread);
    QUARN_FIELD(kinds);
    QUARN_METHOD(get_Interval);
    QUARN_METHOD(set_Interval);
    QUARN_METHOD(get_Spread);
    QUARN_METHOD(set_Spread);
    QUARN_METHOD(get_Kinds);
    QUARN_METHOD(set_Kinds);
    QUARN_METHOD(Read);
    QUARN_METHOD(Write);
    QUARN_METHOD(FromJson);
}

Ref<MapScheduleEntry> MapScheduleEntry::Read(Ref<quarn::BinaryReader> reader)
{
    auto entry = quarn::New<MapScheduleEntry>();
    entry->interval = reader->ReadInt32();
    entry->spread = reader->ReadSingle();
    const std::int32_t count = reader->ReadInt32();
    // The count is checked before it sizes the list: a count of 3 needs 3 * 4 = 12 bytes, so with
    // 8 bytes left the entry is refused.
    if (CountExceedsStream(count, 4, StreamBytesLeft(reader)))
        quarn::Throw<quarn::IOException>("A schedule entry lists " + std::to_string(count) +
                                         " kinds, more than the data holds");
    entry->kinds = quarn::New<quarn::List<std::int32_t>>(count);
    for (std::int32_t i = 0; i < count; ++i)
        entry->kinds->Add(reader->ReadInt32());
    return entry;
}

bool MapScheduleEntry::Write(Ref<quarn::BinaryWriter> writer)
{
    // Counted first, so a missing list fails before anything is written.
    const std::int32_t count = kinds->Count();
    writer->Write(interval);
    writer->Write(spread);
    writer->Write(count);
    for (std::int32_t kind : *kinds)
        writer->Write(kind);
    // No path returns false; a failure surfaces as an exception instead.
    return true;
}

Ref<MapScheduleEntry> MapScheduleEntry::FromJson(Ref<JsonDict> data)
{
    auto entry = quarn::New<MapScheduleEntry>();
    entry->interval = data->GetInt(quarn::Str(MapDataKeys::kScheduleInterval), kDefaultInterval);
    entry->spread = data->GetFloat(quarn::Str(MapDataKeys::kScheduleSpread), 0.0f);
    if (Ref<JsonList> list = data->GetList(quarn::Str(MapDataKeys::kScheduleKinds)))
    {
        Ref<quarn::String> what = quarn::Str("A schedule entry's kind");
        // A name that is no shape still adds its 0, so the list keeps one kind per JSON element,
        // in the same positions.
        for (std::int32_t i = 0; i < list->Count(); ++i)
            entry->kinds->Add(ShapeNames::FromName(list->GetString(i), what));
    }
    return entry;
}

}  // namespace Game

QUARN_DEFINE(Game::MapScheduleEntry);
