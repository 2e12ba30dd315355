#pragma once
// Maps for the tests of the map format and its catalogue: the theme and
// train set catalogues filled from small documents (through the engine
// stand-ins' text resources) and a map with every field set.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Network/Maps/MapAssetWriter.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Simulation/Trains/TrainSetCatalogue.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/MapComparison.h"
#include "Game/Tests/Support/RecordBytes.h"

namespace GameTests::map_test_support
{

using Game::MapDefinition;
using Game::MapRule;
using Game::MeshData;
using Game::PointPath;
using Game::TallyKind;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// The theme the test maps name, its region edge width, and the train set.
inline constexpr std::string_view kThemeId = "harbour";
inline constexpr float kEdgeWidth = 3.0f;
inline constexpr std::string_view kTrainSet = "Harbour trains";

inline std::string ThemeDocument(std::string_view id, float edgeWidth)
{
    // The edge width goes in as a decimal number: 3.0f becomes 3.000000. The three line colours
    // match the lineColourCount of 3 that SampleMap sets.
    return R"({"id": ")" + std::string(id) + R"(", "main": {"colour": [240, 238, 230]},
        "style": {"primary": {"colour": [190, 212, 230]}, "secondary": {"colour": [60, 70, 90]}, "value": )" +
           std::to_string(edgeWidth) + R"(},
        "lines": [{"colour": [200, 40, 40]}, {"colour": [20, 90, 200]}, {"colour": [240, 190, 20]}]})";
}

// Fills the theme catalogue with the test theme (and a theme "plain" whose
// region style has no edge) and the train set catalogue with the test set,
// through the engine stand-ins' text resources.
inline void InstallCatalogues()
{
    EngineDouble::s_TextResources["Themes/test"] = ThemeDocument(kThemeId, kEdgeWidth);
    EngineDouble::s_TextResources["Themes/plain"] = ThemeDocument("plain", 0.0f);
    const std::array<std::string_view, 2> themes = {"Themes/test", "Themes/plain"};
    // The documents have to be in the text resources before this call, which gets just their
    // names. Nothing is stored here under "Themes/none".
    Game::ThemeCatalogue::GetInstance()->Load(themes, "Themes/none");
    EngineDouble::s_TextResources[std::string(Game::MapDataKeys::kTrainSetResourceNames[0])] =
        R"({"name": ")" + std::string(kTrainSet) +
        R"(", "seats": 6, "specs": [{"kind": "Locomotive", "maxSpeed": 90}]})";
    EngineDouble::s_TextResources[std::string(Game::MapDataKeys::kTrainSetResourceNames[1])] =
        R"({"name": "Other trains", "seats": 4, "specs": []})";
    // Reset comes after both train set documents are in place and before GetInstance, which is
    // called for its effect alone, as its result is dropped.
    Game::TrainSetCatalogue::ResetInstance();
    Game::TrainSetCatalogue::GetInstance();
    Game::FacetType::InitBuiltIns();
}

inline Ref<quarn::String> S(std::string_view text)
{
    return quarn::Str(text);
}

// Points keep the order given. FillOf relies on the closed default, while the camera path in
// SampleMap passes false for an open one.
inline Ref<PointPath> Polygon(std::initializer_list<Vector2> points, bool closed = true)
{
    auto path = New<PointPath>(closed);
    for (Vector2 p : points)
        path->AddPoint(p.x, p.y);
    return path;
}

// A finished fill of a polygon (normals and alphas stored: flags 7).
inline Ref<MeshData> FillOf(std::initializer_list<Vector2> points)
{
    Ref<MeshData> mesh = Polygon(points)->CreateFill(PointPath::kFillTriangulated, nullptr, false);
    mesh->Refresh();
    return mesh;
}

// A right triangle with legs of 10, shifted along the diagonal: `at` = 1 gives (1, 1), (1, 11),
// (11, 1). SampleMap uses a different shift for each mesh, so meshes that change places show up in
// a comparison.
inline Ref<MeshData> SmallTriangle(float at)
{
    return FillOf({Vector2(at, at), Vector2(at, at + 10), Vector2(at + 10, at)});
}

// A map with every stored field set, in the test theme, with the test train
// set (InstallCatalogues first).
inline Ref<MapDefinition> SampleMap()
{
    auto map = New<MapDefinition>();
    map->id = S("harbour-town");
    map->sourceName = S("Maps/harbour-town.json");
    map->nameTextId = 4000;
    map->thirdTextId = -7;
    map->captionTextId = 4001;
    map->leaderboardName = S("Harbour Town");
    map->theme = Game::ThemeCatalogue::GetInstance()->Find(S(kThemeId));
    map->order = 3;
    map->hiddenInList = true;
    map->unlockLists[0]->Add(S("first-week"));
    map->unlockLists[0]->Add(S("thousand"));
    // An empty text is still an entry, so this list has a count of 1. Nothing is added to list 1
    // between the two filled ones.
    map->unlockLists[2]->Add(S(""));
    map->lineColourCount = 3;
    map->itemStyle = 1;
    map->sizeHint = Vector2(2048, 1536);
    map->focusRect = OmbraEngine::Rect(-0.5f, -0.25f, 1.0f, 0.5f);
    map->startZoom = 1.25f;
    map->endZoom = 0.55f;
    map->zoomCurveA = 0.7f;
    map->zoomCurveB = 1.3f;
    map->zoomStartDay = 2;
    map->zoomDays = 63;
    map->previewA = 0.4f;
    map->previewB = 0.85f;
    for (std::int32_t kind : {1, 1, 2, 7})
        map->startingItems->Add(kind);
    // Two rules go into the first list and one into the second, so swapped lists already differ in
    // their counts.
    map->rewardLists[0]->Add(New<MapRule>(TallyKind::Carriage, 1, 0, 0, 1.0f));
    map->rewardLists[0]->Add(New<MapRule>(TallyKind::Interchange, 2, 4, 3, 0.5f));
    map->rewardLists[1]->Add(New<MapRule>(TallyKind::Line, 1, 6, 0, 2.0f));

    for (int i = 0; i < 3; ++i)
    {
        auto station = New<Game::StationDefinition>();
        station->SetLabel(S(std::string("preset-") + static_cast<char>('a' + i)));
        station->SetShape(1 << i);
        // The third station is given no position, to cover that case too. The others stand at
        // (-200, 0) and (-50, 40), with shapes 1 and 2; the third has shape 4.
        if (i != 2)
            station->SetPosition(-200.0f + 150.0f * i, 40.0f * i);
        station->SetRotation(15.0f * i);
        station->SetHideShape(i == 1);
        map->presetStations->Add(station);
    }
    map->namedPoints->Set(S("anchor"), Vector2(10, 20));
    map->namedPoints->Set(S("corner"), Vector2(-5, 7.5f));
    map->vehicleSpecs = Game::TrainSetCatalogue::GetInstance()->Find(S(kTrainSet));
    map->stationCapacity = 6;
    map->interchangeCapacity = 18;
    map->scale = 0.75f;
    map->stopFlag = true;
    map->elementSize = 1.1f;

    // The table is made here before anything is set in it; the comparison treats a null table as a
    // map without paths.
    map->namedPaths = New<MapDefinition::PathTable>();
    auto path = New<Game::MapCameraPath>();
    path->SetPath(Polygon({Vector2(0, 0), Vector2(100, 50), Vector2(200, 0), Vector2(300, 80)}, false));
    path->SetDuration(2.5f);
    map->namedPaths->Set(S("intro"), path);

    auto wave = New<Game::MapScheduleEntry>();
    wave->interval = 2;
    wave->spread = 0.25f;
    for (std::int32_t kind : {1, 2, 1, 4})
        wave->kinds->Add(kind);
    map->waves->Add(wave);
    // Sets kinds alone, so this entry keeps the default interval and spread, unlike the one before
    // it.
    auto special = New<Game::MapScheduleEntry>();
    special->kinds->Add(1016);
    map->waves->Add(special);
    for (std::int32_t kind : {8, 256, 512})
        map->specialTypes->Add(kind);
    map->minGapHours = 6;

    auto zone = New<Game::SpawnZoneDef>();
    zone->id = 4;
    zone->Grow(-100, -50);
    zone->Grow(100, 50);
    zone->radiusFactor = 0.5f;
    auto rule = New<Game::ShapeRule>();
    rule->shapeMask = 7;
    rule->weight = 2.0f;
    rule->fromDay = 3;
    zone->rules->Add(rule);
    // The two triangles split the rectangle between the corners given to Grow along its diagonal
    // from (-100, -50) to (100, 50). Each covers 10000 of the 200 by 100 area, so together they
    // fill it without overlap.
    zone->triangles->Add(New<Game::Triangle>(-100, -50, -100, 50, 100, 50));
    zone->triangles->Add(New<Game::Triangle>(-100, -50, 100, 50, 100, -50));
    auto candidates = quarn::Array<Vector2>::New(3);
    (*candidates)[0] = Vector2(-50, 0);
    (*candidates)[1] = Vector2(0, 0);
    (*candidates)[2] = Vector2(50, 0);
    zone->SetCandidates(candidates);
    map->zoneDefs->Add(zone);

    auto river = New<Game::MapRegionDef>(map);
    river->SetPath(Polygon({Vector2(-300, -100), Vector2(-300, 100), Vector2(300, 120), Vector2(300, -80)}));
    river->SetCornerRadius(20.0f);
    river->SetHasVisuals(true);
    map->areaFeatures->Add(river);
    // The island sets the two flags the river leaves alone and skips the corner radius and
    // visuals, so the pair covers set and default values of each. Both regions are made with the
    // map as their owner.
    auto island = New<Game::MapRegionDef>(map);
    island->SetPath(Polygon({Vector2(0, 0), Vector2(0, 30), Vector2(30, 30)}));
    island->SetUseThemeColour(true);
    island->SetOptional(true);
    map->areaFeatures->Add(island);

    map->detailMeshes->Add(SmallTriangle(0));
    map->musicGraphName = S("harbour-music");
    map->previewRect = OmbraEngine::Rect(-100, -50, 200, 100);
    // Icon slots B, D and E are not assigned here, and A and C get different triangles, so a mesh
    // read into the wrong slot is noticed.
    map->iconMeshA = SmallTriangle(1);
    map->iconMeshC = SmallTriangle(2);
    // Kinds and meshes are added in step, so equal indexes belong together: entry 0 is kind 2 with
    // the triangle at 3, entry 1 is kind 9 with the one at 4.
    map->markerKinds->Add(2);
    map->markerMeshes->Add(SmallTriangle(3));
    map->markerKinds->Add(9);
    map->markerMeshes->Add(SmallTriangle(4));

    // The barriers are the river's two long sides, from x = -300 to 300. Keep them in line with
    // the river's polygon above if either changes.
    auto segments = quarn::Array<Game::Segment2D>::New(2);
    (*segments)[0] = Game::Segment2D(-300, -100, 300, -80);
    (*segments)[1] = Game::Segment2D(-300, 100, 300, 120);
    // The box starts at (-300, -100) and measures 600 by 220, so it reaches (300, 120) and just
    // encloses both segments.
    auto root = New<Game::BarrierNode>(-300.0f, -100.0f, 600.0f, 220.0f);
    // The node's list is created before use; its items are indexes into `segments`, so they must
    // stay below 2.
    root->items = New<quarn::List<std::int32_t>>();
    root->items->Add(0);
    root->items->Add(1);
    map->water = New<Game::BarrierIndex>(segments, root);
    // Called last, once the fields above are filled in.
    map->FinishLoading();
    return map;
}

inline Bytes AssetBytes(const Ref<MapDefinition>& map)
{
    return Written([&](const Ref<quarn::BinaryWriter>& writer) { Game::MapAssetWriter::Write(map, writer); });
}

}  // namespace GameTests::map_test_support
