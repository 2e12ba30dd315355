/*
 * Writes a map definition as one flat run of values in four stages: header, game values, schedule
 * and drawing. The values carry no tags, so their order is the format, and a change here needs the
 * same change in what reads the asset. Lists go out as a count followed by their items, and
 * optional values as a flag followed by the value when there is one. Stations, rules, waves,
 * zones, paths and meshes write their own records into the same writer.
 */
#include "Game/Network/Maps/MapAssetWriter.h"

#include <string>

#include "Platform/Quarn/IO/MemoryStream.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Null and empty text come out the same, so a reader cannot tell them apart; WriteOptionalText is
// for texts where the difference counts.
void WriteText(const Ref<quarn::BinaryWriter>& writer, const Ref<quarn::String>& text)
{
    writer->Write(text ? text : quarn::Str(""));
}

// The flag goes first, so an absent text is the flag alone, while an empty one is a true flag and
// an empty text.
void WriteOptionalText(const Ref<quarn::BinaryWriter>& writer, const Ref<quarn::String>& text)
{
    writer->Write(static_cast<bool>(text));
    if (text)
        writer->Write(text);
}

// The list must not be null: its count is taken without a test.
void WriteInts(const Ref<quarn::BinaryWriter>& writer, const Ref<MapDefinition::IntList>& values)
{
    writer->Write(values->Count());
    for (std::int32_t value : *values)
        writer->Write(value);
}

void WriteRect(const Ref<quarn::BinaryWriter>& writer, const OmbraEngine::Rect& rect)
{
    writer->Write(rect.x);
    writer->Write(rect.y);
    writer->Write(rect.width);
    writer->Write(rect.height);
}

void WriteOptionalMesh(const Ref<quarn::BinaryWriter>& writer, const Ref<MeshData>& mesh)
{
    writer->Write(static_cast<bool>(mesh));
    if (mesh)
        mesh->Write(writer);
}

void WriteHeader(const Ref<MapDefinition>& map, const Ref<quarn::BinaryWriter>& writer)
{
    WriteText(writer, map->id);
    WriteText(writer, map->sourceName);
    writer->Write(map->nameTextId);
    writer->Write(map->thirdTextId);
    writer->Write(map->captionTextId);
    WriteOptionalText(writer, map->leaderboardName);
    WriteOptionalText(writer, map->localeName);
    WriteText(writer, map->theme ? map->theme->GetId() : nullptr);
    // MapCatalog::Add sorts its list by this value and keeps a map with a negative one out of it.
    writer->Write(map->order);
    writer->Write(map->hiddenInList);
    // The number of lists is not written, just the length of each, so a change of kUnlockListCount
    // changes the format. The reward lists in WriteGame work the same way.
    for (std::int32_t i = 0; i < MapDefinition::kUnlockListCount; ++i)
    {
        Ref<MapDefinition::TextList> list = map->unlockLists[i];
        writer->Write(list->Count());
        for (const Ref<quarn::String>& text : *list)
            WriteText(writer, text);
    }
    writer->Write(map->lineColourCount);
    writer->Write(map->itemStyle);
    writer->Write(map->sizeHint.x);
    writer->Write(map->sizeHint.y);
    WriteRect(writer, map->focusRect);
    writer->Write(map->startZoom);
    writer->Write(map->endZoom);
    writer->Write(map->zoomCurveA);
    writer->Write(map->zoomCurveB);
    writer->Write(map->zoomStartDay);
    writer->Write(map->zoomDays);
    writer->Write(map->previewA);
    writer->Write(map->previewB);
}

void WriteGame(const Ref<MapDefinition>& map, const Ref<quarn::BinaryWriter>& writer)
{
    WriteInts(writer, map->startingItems);
    for (std::int32_t i = 0; i < MapDefinition::kRewardListCount; ++i)
    {
        Ref<MapDefinition::RewardList> list = map->rewardLists[i];
        writer->Write(list->Count());
        for (const Ref<MapRule>& option : *list)
            option->Write(writer);
    }
    writer->Write(map->presetStations->Count());
    for (const Ref<StationDefinition>& station : *map->presetStations)
        station->Write(writer);
    // The count precedes the entries, each a name and then its x and y.
    writer->Write(map->namedPoints->Count());
    for (auto [name, point] : *map->namedPoints)
    {
        WriteText(writer, name);
        writer->Write(point.x);
        writer->Write(point.y);
    }
    WriteText(writer, map->vehicleSpecs ? map->vehicleSpecs->GetName() : nullptr);
    writer->Write(map->stationCapacity);
    writer->Write(map->interchangeCapacity);
    writer->Write(map->scale);
    writer->Write(map->stopFlag);
    writer->Write(map->elementSize);
}

void WriteSchedule(const Ref<MapDefinition>& map, const Ref<quarn::BinaryWriter>& writer)
{
    // This table may be null, hence the test here and again before the loop; null and empty both
    // become a count of 0. The waves and zones below are used without a test and must be there.
    writer->Write(map->namedPaths ? map->namedPaths->Count() : 0);
    if (map->namedPaths)
        for (auto [name, path] : *map->namedPaths)
        {
            WriteText(writer, name);
            path->Write(writer);
        }
    writer->Write(map->waves->Count());
    for (const Ref<MapScheduleEntry>& wave : *map->waves)
        wave->Write(writer);
    WriteInts(writer, map->specialTypes);
    writer->Write(map->minGapHours);
    writer->Write(map->zoneDefs->Count());
    for (const Ref<SpawnZoneDef>& zone : *map->zoneDefs)
        zone->Write(writer);
}

void WriteDrawing(const Ref<MapDefinition>& map, const Ref<quarn::BinaryWriter>& writer)
{
    // The loop runs by index so that the error can name the region, counted from 0. A region's
    // writer reports failure by returning false, and by then the count and the regions before it
    // are already in the stream.
    writer->Write(map->areaFeatures->Count());
    for (std::int32_t i = 0; i < map->areaFeatures->Count(); ++i)
        if (!(*map->areaFeatures)[i]->Write(writer))
            quarn::Throw<quarn::InvalidOperationException>("The meshes of region " + std::to_string(i) +
                                                           " cannot be built from its outline");
    writer->Write(map->detailMeshes->Count());
    for (const Ref<MeshData>& mesh : *map->detailMeshes)
        mesh->Write(writer);
    WriteText(writer, map->musicGraphName);
    WriteRect(writer, map->previewRect);
    // The order C, D, E, A, B is part of the format, and sorting it by letter would swap the
    // icons. Each icon has its own flag, so any of them may be missing without moving the others
    // out of place.
    for (const Ref<MeshData>& icon : {map->iconMeshC, map->iconMeshD, map->iconMeshE, map->iconMeshA, map->iconMeshB})
        WriteOptionalMesh(writer, icon);
    // One count serves two parallel lists, so markerKinds needs at least as many entries as
    // markerMeshes. Two markers are written as 2, kind 0, mesh 0, kind 1, mesh 1.
    writer->Write(map->markerMeshes->Count());
    for (std::int32_t i = 0; i < map->markerMeshes->Count(); ++i)
    {
        writer->Write((*map->markerKinds)[i]);
        (*map->markerMeshes)[i]->Write(writer);
    }
    // The explicit type picks the four-byte integer form of Write; a narrower type would shorten
    // the block.
    if (map->water)
        map->water->Write(writer);
    else
        writer->Write(std::int32_t{0});
}

}  // namespace

void MapAssetWriter::Write(Ref<MapDefinition> map, Ref<quarn::BinaryWriter> writer)
{
    WriteHeader(map, writer);
    WriteGame(map, writer);
    WriteSchedule(map, writer);
    WriteDrawing(map, writer);
}

// An exception from Write passes straight through, so a caller gets the bytes of a complete map or
// none.
Ref<quarn::Array<std::uint8_t>> MapAssetWriter::ToBytes(Ref<MapDefinition> map)
{
    auto stream = quarn::New<quarn::MemoryStream>();
    Write(map, quarn::New<quarn::BinaryWriter>(stream));
    return stream->ToArray();
}

}  // namespace Game

QUARN_DEFINE(Game::MapAssetWriter);
