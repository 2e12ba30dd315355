// libFuzzer target over a whole map asset (MapDefinition::Read). The theme
// catalogue holds the themes the seeds name ("harbour", whose region style
// draws edges of width 3, and "plain" without edges) and the train set
// catalogue the set "Harbour trains"; the engine's resources are empty.
// Whatever the bytes, Read either refuses them with the reader's
// IOException (its EndOfStreamException included) or FormatException (a bad
// text length), or gives a map whose lists pair up and whose meshes name only
// their own vertices, and which MapAssetWriter writes back into bytes that
// read again and write the same once more (the first write may differ: meshes
// always store their normals and alphas, unknown names are written empty).
// The seeds in Corpus/MapAssetRead were written by MapAssetWriter
// (Game/Tests/Network/Maps/MapAssetFuzzSeeds.cpp).

#include "Fuzz/Game/BinaryFormFuzzSupport.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/Network/Maps/MapAssetWriter.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Simulation/Trains/TrainSetCatalogue.h"

namespace map_asset_read_fuzzer
{

constexpr const char* kTarget = "MapAssetReadFuzzer";

using Game::MapDefinition;
using Game::MeshData;

// The engine has no resources here: every load finds nothing.
quarn::Object* NoResource(quarn::String*, quarn::Object*)
{
    return nullptr;
}

quarn::Ref<Game::MapTheme> Theme(const char* id, float edgeWidth)
{
    auto theme = quarn::New<Game::MapTheme>();
    theme->themeId = quarn::Str(id);
    theme->mainColour = quarn::New<Game::ColorPair>(OmbraEngine::Color32(240, 238, 230, 255), true);
    theme->style = quarn::New<Game::ColourStyle>(
        quarn::New<Game::ColorPair>(OmbraEngine::Color32(190, 212, 230, 255), true),
        quarn::New<Game::ColorPair>(OmbraEngine::Color32(60, 70, 90, 255), true), edgeWidth);
    return theme;
}

void FillCatalogues()
{
    static const bool s_Filled = [] {
        quarn::ScriptingAddInternalCall("OmbraEngine.Resources::Load", &NoResource);
        Game::FacetType::InitBuiltIns();
        auto themes = Game::ThemeCatalogue::GetInstance()->themes;
        themes->Set(quarn::Str("harbour"), Theme("harbour", 3.0f));
        themes->Set(quarn::Str("plain"), Theme("plain", 0.0f));
        Game::TrainSetCatalogue::GetInstance()->AddFromJson(
            Game::JsonAccess::TryParse(quarn::Str(R"({"name": "Harbour trains", "seats": 6, "specs": []})")),
            quarn::Str("fuzz"));
        return true;
    }();
    (void)s_Filled;
}

quarn::Ref<MapDefinition> ReadFrom(const quarn::Ref<quarn::Array<std::uint8_t>>& bytes)
{
    try
    {
        return MapDefinition::Read(quarn::New<quarn::BinaryReader>(quarn::New<quarn::MemoryStream>(bytes, false)));
    }
    catch (const quarn::ManagedException& e)
    {
        if (!e.Is<quarn::IOException>() && !e.Is<quarn::FormatException>())
            GameFuzz::Fail(kTarget, "an asset was refused with another error than the reader's");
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
            GameFuzz::Fail(kTarget, "a map mesh names a vertex it does not have");
}

void CheckMap(const quarn::Ref<MapDefinition>& map)
{
    if (map->markerKinds->Count() != map->markerMeshes->Count())
        GameFuzz::Fail(kTarget, "marker kinds and shapes do not pair up");
    for (const quarn::Ref<MeshData>& mesh : *map->detailMeshes)
        CheckMesh(mesh);
    for (const quarn::Ref<MeshData>& mesh : *map->markerMeshes)
        CheckMesh(mesh);
    for (const quarn::Ref<MeshData>& mesh :
         {map->iconMeshA, map->iconMeshB, map->iconMeshC, map->iconMeshD, map->iconMeshE})
        CheckMesh(mesh);
    for (const quarn::Ref<Game::MapRegionDef>& region : *map->areaFeatures)
    {
        if (region->HasVisuals() && !region->fillMesh)
            GameFuzz::Fail(kTarget, "a region with visuals read without its fill");
        CheckMesh(region->fillMesh);
        CheckMesh(region->edgeMesh);
    }
    for (const quarn::Ref<Game::SpawnZoneDef>& zone : *map->zoneDefs)
        if (!zone->rules || !zone->triangles || !zone->candidates)
            GameFuzz::Fail(kTarget, "a spawn zone read without its lists");
    (void)map->GetMarkerKind(map->markerKinds->Count());
    (void)map->GetStartZoomRange();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameFuzz::StartRuntime();
    FillCatalogues();
    quarn::Ref<MapDefinition> map = ReadFrom(GameFuzz::BytesOf(data, size));
    if (!map)
        return 0;
    CheckMap(map);
    quarn::Ref<quarn::Array<std::uint8_t>> first = Game::MapAssetWriter::ToBytes(map);
    quarn::Ref<MapDefinition> again = ReadFrom(first);
    if (!again)
        GameFuzz::Fail(kTarget, "a written map does not read back");
    if (!GameFuzz::SameBytes(first, Game::MapAssetWriter::ToBytes(again)))
        GameFuzz::Fail(kTarget, "a written map reads back to other bytes");
    return 0;
}

}  // namespace map_asset_read_fuzzer
