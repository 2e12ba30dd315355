// libFuzzer target over a region record of the map file (MapRegionDef::Read).
// The first byte chooses the map theme's region edge width (even: 0, no edge
// mesh in the record; odd: 3); the rest is the record. Whatever the bytes,
// Read either refuses them with the reader's IOException (or
// EndOfStreamException for data cut short) or gives a region whose meshes
// name only their own vertices and whose record, written and read again,
// writes the same bytes (the first write may differ: meshes always store
// their normals and alphas). The region's outline then answers its crossing
// queries along and across its own edges. The seeds in Corpus/MapRegionRead
// were written by MapRegionDef::Write
// (Game/Tests/Services/Gameplay/MapBlockFuzzSeeds.cpp).

#include <cmath>

#include "Fuzz/Game/BinaryFormFuzzSupport.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Services/Gameplay/MapRegionDef.h"
#include "Game/Services/Gameplay/RegionOutline.h"

namespace map_region_read_fuzzer
{

constexpr const char* kTarget = "MapRegionReadFuzzer";

using Game::MapDefinition;
using Game::MapRegionDef;
using Game::MeshData;

quarn::Ref<MapDefinition> MapWithEdge(float edgeWidth)
{
    auto theme = quarn::New<Game::MapTheme>();
    theme->mainColour = quarn::New<Game::ColorPair>(OmbraEngine::Color32(240, 240, 230, 255), true);
    theme->style = quarn::New<Game::ColourStyle>(
        quarn::New<Game::ColorPair>(OmbraEngine::Color32(200, 210, 190, 255), true),
        quarn::New<Game::ColorPair>(OmbraEngine::Color32(60, 60, 70, 255), true), edgeWidth);
    auto map = quarn::New<MapDefinition>();
    map->SetTheme(theme);
    return map;
}

quarn::Ref<MapRegionDef> ReadFrom(const quarn::Ref<quarn::Array<std::uint8_t>>& bytes,
                                  const quarn::Ref<MapDefinition>& map)
{
    try
    {
        return MapRegionDef::Read(quarn::New<quarn::BinaryReader>(quarn::New<quarn::MemoryStream>(bytes, false)), map);
    }
    catch (const quarn::ManagedException& e)
    {
        if (!e.Is<quarn::IOException>())
            GameFuzz::Fail(kTarget, "a record was refused with another error than the reader's");
        return nullptr;
    }
}

void CheckMesh(const quarn::Ref<MeshData>& mesh)
{
    if (!mesh)
        return;
    const std::int32_t vertices = mesh->GetPositions()->Length();
    for (std::int32_t index : *mesh->GetIndices())
        if (index < 0 || index >= vertices)
            GameFuzz::Fail(kTarget, "a region mesh names a vertex it does not have");
}

quarn::Ref<quarn::Array<std::uint8_t>> RecordOf(const quarn::Ref<MapRegionDef>& region)
{
    auto stream = quarn::New<quarn::MemoryStream>();
    if (!region->Write(quarn::New<quarn::BinaryWriter>(stream)))
        GameFuzz::Fail(kTarget, "a region read with its meshes cannot write them");
    return stream->ToArray();
}

bool Moderate(OmbraEngine::Vector2 v)
{
    return std::fabs(v.x) < 1e15f && std::fabs(v.y) < 1e15f;
}

void QueryOutline(const quarn::Ref<MapRegionDef>& region)
{
    const quarn::Ref<Game::PointPath>& path = region->GetPath();
    for (std::int32_t i = 0; i < path->get_Count(); ++i)
        if (!Moderate((*path->points)[i]))
            return;
    auto outline = quarn::New<Game::RegionOutline>(path);
    auto link = quarn::New<Game::LinkPath>(nullptr);
    for (std::int32_t i = 0; i < outline->GetEdgeCount() && link->count < Game::LinkPath::kPieceCapacity; ++i)
    {
        Game::Segment2D edge = outline->GetEdge(i);
        const OmbraEngine::Vector2 mid = (edge.start + edge.end) * 0.5f;
        (*link->pieces)[link->count++] = Game::Segment2D(mid.x - 9.0f, mid.y + 4.0f, mid.x + 8.0f, mid.y - 5.0f);
    }
    for (bool reverse : {false, true})
        if (quarn::Ref<quarn::List<quarn::Ref<Game::TrackSpan>>> spans = outline->FindCrossingSpans(link, reverse))
            (void)spans->Count();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameFuzz::StartRuntime();
    Game::FacetType::InitBuiltIns();
    if (size == 0)
        return 0;
    quarn::Ref<MapDefinition> map = MapWithEdge((data[0] & 1) != 0 ? 3.0f : 0.0f);
    quarn::Ref<MapRegionDef> region = ReadFrom(GameFuzz::BytesOf(data + 1, size - 1), map);
    if (!region)
        return 0;
    if (region->HasVisuals() && !region->fillMesh)
        GameFuzz::Fail(kTarget, "a region with visuals read without its fill");
    CheckMesh(region->fillMesh);
    CheckMesh(region->edgeMesh);

    quarn::Ref<quarn::Array<std::uint8_t>> first = RecordOf(region);
    quarn::Ref<MapRegionDef> again = ReadFrom(first, map);
    if (!again)
        GameFuzz::Fail(kTarget, "a written region does not read back");
    if (!GameFuzz::SameBytes(first, RecordOf(again)))
        GameFuzz::Fail(kTarget, "a written region reads back to other bytes");
    QueryOutline(region);
    return 0;
}

}  // namespace map_region_read_fuzzer
