// The game's maps in the running player: every map source (the shipped maps
// and the test maps) compiled by the map compiler, built into the player's
// data as text assets under the catalogue's prefix, loaded by the
// application's start-up and by MapCatalog::LoadMap, and compared field by
// field with what the compiler makes of its source; the catalogue lists the
// playable map and finds the menu map only by id; and the playable map drawn
// on OpenGL ES by the scene graph (its regions as the world's map regions,
// its preset stations as themed symbols), written as a picture for a person
// to look at and checked at a few places.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <rapidjson/document.h>

#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/MeshNodeHolder.h"
#include "Game/Services/Gameplay/MapRegion.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/MapComparison.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Tools/MapCompiler/MapCompiler.h"

namespace GameTests::shape_player::map_catalog_player_tests
{
namespace
{

namespace fs = std::filesystem;
namespace keys = Game::MapDataKeys;
using Game::MapCatalog;
using Game::MapDefinition;
using map_player_content::MapContent;
using map_player_content::MapSources;
using map_player_content::ReadFile;
using map_player_content::Source;

// The build description builds the maps' content file into a data file.
bool BuildDescriptionHasTheMaps()
{
    rapidjson::Document build;
    build.Parse(ReadFile(fs::path(OMBRA_ASSETS_FOLDER) / "Build.json").c_str());
    for (const rapidjson::Value& entry : build["files"].GetArray())
        if (entry["content"].GetString() == std::string("Game/Maps/Maps.json"))
            return true;
    return false;
}

class MapsInPlayer : public ShapeLibraryInPlayer
{
public:
    static player_test_data::ExtraContent SuiteContent() { return MapContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    // What the map compiler makes of a source, in this player.
    static Ref<MapDefinition> Compiled(const Source& source)
    {
        map_compiler::Options options{fs::path(OMBRA_ASSETS_FOLDER)};
        return map_compiler::CompileSource(ReadFile(source.file), source.file.filename().string(), options);
    }
};

TEST_F(MapsInPlayer, TheStartUpListsThePlayableMapAndFindsTheMenuMapById)
{
    EXPECT_TRUE(BuildDescriptionHasTheMaps()) << "Assets/Build.json builds Game/Maps/Maps.json";
    Ref<MapCatalog> catalogue = MapCatalog::GetInstance();
    ASSERT_EQ(catalogue->GetMapCount(), 3) << "the test maps are no names of the catalogue";
    const char* const listed[] = {"vessmouth", "saltmere", "ambrevale"};
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Utf8(catalogue->GetMap(i)->GetId()), listed[i]) << "the shipped maps in their order";
    Ref<MapDefinition> city = catalogue->GetMap(0);
    EXPECT_EQ(Utf8(city->GetId()), "vessmouth");
    EXPECT_EQ(Utf8(city->GetTheme()->GetId()), "riverside") << "the catalogue's theme";
    EXPECT_EQ(city->GetTheme().Get(), Game::ThemeCatalogue::GetInstance()->Find(quarn::Str("riverside")).Get());
    ASSERT_TRUE(city->GetVehicleSpecs());
    EXPECT_EQ(Utf8(city->GetVehicleSpecs()->GetName()), "Standard");
    EXPECT_FALSE(catalogue->FindById(quarn::Str("test-river")));

    Ref<MapDefinition> menu = catalogue->FindById(quarn::Str(keys::kMenuMapId));
    ASSERT_TRUE(menu);
    EXPECT_LT(menu->GetOrder(), 0);
    Ref<MapDefinition> reference = catalogue->FindById(quarn::Str(keys::kReferenceMapId));
    ASSERT_TRUE(reference) << "the reference network's map ships, found by id";
    EXPECT_LT(reference->GetOrder(), 0) << "and stays out of the map selection";
    EXPECT_TRUE(reference->IsHiddenInList());
    EXPECT_EQ(reference->GetPresetStations()->Count(), 36);
    EXPECT_EQ(catalogue->allMaps->Count(), 6);
    // The intro's map, found by its id and never listed.
    Ref<MapDefinition> intro = catalogue->FindById(quarn::Str(keys::kTutorialMapId));
    ASSERT_TRUE(intro);
    EXPECT_TRUE(intro->IsHiddenInList());
    ASSERT_EQ(menu->GetPresetStations()->Count(), static_cast<std::int32_t>(keys::kMenuStationNames.size()));
    // The map cards start at the first station, where the map selection
    // page stands: anchors elsewhere would pull the menu's camera off the
    // page onto the others.
    const OmbraEngine::Vector2 anchor = menu->GetNamedPoint(quarn::Str(keys::kMenuAnchorPoint));
    const OmbraEngine::Vector2 first = (*menu->GetPresetStations())[0]->GetPosition();
    EXPECT_EQ(anchor.x, first.x);
    EXPECT_EQ(anchor.y, first.y);
    for (std::size_t i = 0; i < keys::kMenuStationNames.size(); ++i)
    {
        Ref<Game::StationDefinition> station = (*menu->GetPresetStations())[static_cast<std::int32_t>(i)];
        EXPECT_EQ(Utf8(station->GetLabel()), keys::kMenuStationNames[i]);
        EXPECT_TRUE(station->HasPosition()) << keys::kMenuStationNames[i];
    }

    // The name in the current locale and in another one.
    Ref<Game::LocalisationManager> locales = Game::LocalisationManager::GetInstance();
    locales->SetLocale(quarn::Str("en"));
    EXPECT_EQ(Utf8(city->GetDisplayName().text), "Vessmouth");
    EXPECT_EQ(Utf8(city->GetNameLine()), "Vessmouth") << "no name of its own language";
    locales->SetLocale(quarn::Str("ar"));
    EXPECT_EQ(Utf8(city->GetDisplayName().text), "فيسماوث");
    locales->SetLocale(quarn::Str("en"));
}

TEST_F(MapsInPlayer, EveryMapLoadsAsItsSourceCompiles)
{
    for (const Source& source : MapSources())
    {
        SCOPED_TRACE(source.name);
        Ref<MapDefinition> loaded = MapCatalog::LoadMap(quarn::Str(source.name));
        ASSERT_TRUE(loaded);
        map_test_support::ExpectSameMap(Compiled(source), loaded);
    }
}

// The playable map as the scene graph draws it: a 1024 x 768 screen for the
// stage's 1024 x 768 points, the map's 2048 x 1536 units at half a point each.
class MapPictureOnGLES : public GLESPlayerTest<MapsInPlayer>
{
protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;
    static constexpr float kScale = 0.5f;

    MapPictureOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }

    const std::uint8_t* At(const Image& image, Vector2 mapPoint) const
    {
        const int column = static_cast<int>(std::lround(kWidth / 2 + mapPoint.x * kScale));
        const int row = static_cast<int>(std::lround(kHeight / 2 - mapPoint.y * kScale));
        return image.GetRowPtr(kHeight - 1 - row) + 4 * column;
    }
};

bool Near(const std::uint8_t* pixel, Color32 colour)
{
    return std::abs(pixel[0] - colour.r) <= 2 && std::abs(pixel[1] - colour.g) <= 2 &&
           std::abs(pixel[2] - colour.b) <= 2;
}

std::string Describe(const std::uint8_t* pixel)
{
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ")";
}

TEST_F(MapPictureOnGLES, ThePlayableMapDrawnByTheSceneGraph)
{
    Ref<MapDefinition> city = MapCatalog::GetInstance()->FindById(quarn::Str("vessmouth"));
    ASSERT_TRUE(city);
    Ref<Game::MapTheme> theme = city->GetTheme();
    const Color32 land = Game::ColorPair::ResolveCurrent(theme->GetColour());
    const Color32 water = Game::ColorPair::ResolveCurrent(theme->GetStyle()->GetColour());

    auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer0Index(), 0);
    backdrop->set_ScaleX(512.0f);
    backdrop->set_ScaleY(384.0f);
    backdrop->set_Color(land);
    Layers()->GetMainStack()->AddChild(backdrop);

    auto world = New<Game::WorldController>(city, nullptr, 0, false);
    auto regions = New<quarn::List<Ref<Game::MapRegion>>>();
    for (const Ref<Game::MapRegionDef>& definition : *city->GetAreaFeatures())
        regions->Add(New<Game::MapRegion>(world, definition));
    // Centred, at half a point per map unit.
    world->SetFocus(0.0f, 0.0f);
    world->SetZoom(kScale / AppMain::GetInstance()->GetUiScale());
    world->GetView()->AttachTo(Layers()->GetMainStack());
    for (const Ref<Game::StationDefinition>& station : *city->GetPresetStations())
    {
        Ref<Game::MeshNodeHolder> symbol = Library()->CreateThemedStationSymbol(theme, station->GetShape(), 0, false);
        symbol->SetPosition(station->GetPosition().x * kScale, station->GetPosition().y * kScale);
        Layers()->GetMainStack()->AddChild(symbol);
    }
    RunFrames(2);
    Image image;
    ReadBack(image);

    // For a person to look at, not compared.
    const fs::path picture = fs::temp_directory_path() / "ombra-map-review" / "vessmouth-scene-graph.png";
    fs::create_directories(picture.parent_path());
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(image, png));
    std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    std::printf("the picture of the playable map: %s\n", picture.c_str());

    struct Place
    {
        const char* name;
        Vector2 point;
        bool wet;
    };
    const Place places[] = {
        {"the river in the old town", Vector2(-300, 20), true},
        {"Colmere", Vector2(-600, 560), true},
        {"the bay", Vector2(1000, -700), true},
        {"Gull Holm, land in the bay", Vector2(930, -560), false},
        {"the north bank", Vector2(-600, 300), false},
        {"the south bank", Vector2(-200, -400), false},
    };
    for (const Place& place : places)
        EXPECT_TRUE(Near(At(image, place.point), place.wet ? water : land))
            << place.name << ": " << Describe(At(image, place.point));
}

}  // namespace
}  // namespace GameTests::shape_player::map_catalog_player_tests
