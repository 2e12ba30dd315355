// MapCatalog over engine text resources (the test's stand-ins): the list
// order of the maps, a map of negative order found only by id, the names
// without content skipped without a report, the second map's alternatives,
// a damaged map that ends the loading with an error naming the asset and
// the byte offset, the maps an achievement unlocks, and the map a saved
// world names found in the catalogue or else among the map assets.

#include <string>
#include <vector>

#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/Foundation/BuildSwitches.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/StoredWorld.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Tests/Support/MapTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace GameTests::map_catalog_tests
{

using namespace map_test_support;
using Game::MapCatalog;
namespace keys = Game::MapDataKeys;

class MapCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EngineDouble::Reset();
        InstallCatalogues();
        m_Hooks = Game::g_ApplicationHooks;
        Game::g_ApplicationHooks.GetApplication = [] { return Ref<OmbraEngine::Object>(); };
    }
    void TearDown() override
    {
        Game::g_ApplicationHooks = m_Hooks;
        s_Application = nullptr;
        Game::TrainSetCatalogue::ResetInstance();
        EngineDouble::Reset();
    }

    // An asset of a small map with this id and order under the name.
    static void Offer(std::string_view name, const std::string& id, std::int32_t order)
    {
        auto map = New<MapDefinition>();
        map->id = S(id);
        map->order = order;
        const Bytes bytes = AssetBytes(map);
        EngineDouble::s_TextResources[std::string(keys::kMapResourcePrefix) + std::string(name)] =
            std::string(bytes.begin(), bytes.end());
    }

    static std::string Ids(const Ref<MapCatalog::MapList>& maps)
    {
        std::string out;
        for (const Ref<MapDefinition>& map : *maps)
            out += (out.empty() ? "" : " ") + Utf8(map->GetId());
        return out;
    }

    Game::ApplicationHooks m_Hooks{};
    // What the hooks answer for the application controller while a test
    // pretends there is one: a live engine object.
    static inline Ref<OmbraEngine::Object> s_Application;
    static inline char s_NativeSide = 0;
};

TEST_F(MapCatalogTest, ListsByOrderLaterLoadedFirstAndFindsEveryMapById)
{
    Offer(keys::kMapAssetNames[0], "first", 3);
    Offer(keys::kMapAssetNames[2], "second", 3);
    Offer(keys::kMapAssetNames[3], "early", 1);
    Offer(keys::kMapAssetNames[4], "late", 7);
    Offer(keys::kMapAssetNames.back(), "menu-map", -1);
    auto catalogue = New<MapCatalog>();
    LogCapture log;
    EXPECT_TRUE(catalogue->LoadAll());

    EXPECT_EQ(Ids(catalogue->allMaps), "first second early late menu-map") << "load order";
    EXPECT_EQ(Ids(catalogue->maps), "early second first late") << "of two of order 3, the later first";
    EXPECT_EQ(catalogue->GetMapCount(), 4);
    EXPECT_EQ(Utf8(catalogue->GetMap(0)->GetId()), "early");
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { catalogue->GetMap(4); }));
    EXPECT_EQ(Utf8(catalogue->FindById(S("menu-map"))->GetId()), "menu-map") << "found by id only";
    EXPECT_FALSE(catalogue->FindById(S("Menu-map"))) << "ordinal";
    EXPECT_FALSE(catalogue->FindById(nullptr));
    catalogue->LoadAll();
    EXPECT_EQ(Ids(catalogue->allMaps), "first second early late menu-map") << "loading again starts afresh";

    // Every other name (both alternatives of the second: no application)
    // has no asset, which the engine's log does not hear of.
    EXPECT_EQ(MapCatalog::AssetNames(-1).size(), keys::kMapAssetNames.size() + 1);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{});
}

TEST_F(MapCatalogTest, TheApplicationsBuildPicksTheSecondMap)
{
    EXPECT_EQ(MapCatalog::AssetNames(0)[keys::kSecondMapIndex], keys::kSecondMapAlternatives[0]);
    EXPECT_EQ(MapCatalog::AssetNames(1)[keys::kSecondMapIndex], keys::kSecondMapAlternatives[1]);
    EXPECT_EQ(MapCatalog::AssetNames(1).size(), keys::kMapAssetNames.size());
    const std::vector<std::string_view> both = MapCatalog::AssetNames(-1);
    EXPECT_EQ(both[keys::kSecondMapIndex], keys::kSecondMapAlternatives[0]);
    EXPECT_EQ(both[keys::kSecondMapIndex + 1], keys::kSecondMapAlternatives[1]);
    EXPECT_EQ(both.back(), keys::kMapAssetNames.back());

    Offer(keys::kSecondMapAlternatives[0], "plain", 1);
    Offer(keys::kSecondMapAlternatives[1], "winter", 1);
    {
        auto catalogue = New<MapCatalog>();
        EXPECT_EQ(MapCatalog::ChosenAlternative(), -1);
        catalogue->LoadAll();
        EXPECT_EQ(Ids(catalogue->allMaps), "plain winter") << "without an application, both";
    }
    // An application controller: build switch A (off) picks the first.
    s_Application = New<OmbraEngine::TextAsset>();
    s_Application->m_NativeObjectAddress = &s_NativeSide;
    Game::g_ApplicationHooks.GetApplication = [] { return s_Application; };
    EXPECT_EQ(MapCatalog::ChosenAlternative(), Game::BuildSwitches::kA ? 1 : 0);
    auto catalogue = New<MapCatalog>();
    catalogue->LoadAll();
    EXPECT_EQ(Ids(catalogue->allMaps), Game::BuildSwitches::kA ? "winter" : "plain");
    // One that is gone counts as none.
    s_Application->m_NativeObjectAddress = nullptr;
    EXPECT_EQ(MapCatalog::ChosenAlternative(), -1);
}

TEST_F(MapCatalogTest, LoadMapGivesTheAssetsMapOrNull)
{
    Offer("anywhere", "found", 0);
    const int unloaded = EngineDouble::s_UnloadedAssets;
    Ref<MapDefinition> map = MapCatalog::LoadMap(S("anywhere"));
    ASSERT_TRUE(map);
    EXPECT_EQ(Utf8(map->GetId()), "found");
    EXPECT_EQ(EngineDouble::s_UnloadedAssets, unloaded + 1) << "the asset is let go once read";
    LogCapture log;
    EXPECT_FALSE(MapCatalog::LoadMap(S("nowhere")));
    EXPECT_TRUE(log.Texts().empty()) << "only the catalogue warns";
}

TEST_F(MapCatalogTest, ADamagedMapEndsTheLoadingNamingTheAssetAndTheOffset)
{
    Offer(keys::kMapAssetNames[0], "first", 0);
    // The third map: its unlock list 0 claims a billion texts; the reader stops after the count, at byte 27.
    const Bytes damaged = Cat({TextBytes("x"), TextBytes(""), I32(0), I32(0), I32(0), Flag(false), Flag(false),
                               TextBytes(""), I32(0), Flag(false), I32(1000000000), I32(0)});
    EngineDouble::s_TextResources["Maps/" + std::string(keys::kMapAssetNames[2])] =
        std::string(damaged.begin(), damaged.end());
    Offer(keys::kMapAssetNames[3], "never", 0);
    auto catalogue = New<MapCatalog>();
    LogCapture log;
    std::string message;
    try
    {
        catalogue->LoadAll();
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<quarn::IOException>());
        message = e.GetException()->get_Message()->ToUtf8();
    }
    EXPECT_EQ(message, "The map asset 'Maps/" + std::string(keys::kMapAssetNames[2]) +
                           "' cannot be read at byte 27: The map lists 1000000000 unlocking achievements, more than "
                           "its data holds");
    EXPECT_EQ(Ids(catalogue->allMaps), "first") << "the maps before it stay; none after it loads";
}

TEST_F(MapCatalogTest, AnAchievementListsTheMapsWhoseUnlockListNamesIt)
{
    MapCatalog::ResetInstance();
    const char* ids[] = {"first", "second", "third"};
    for (const char* id : ids)
    {
        auto map = New<MapDefinition>();
        map->id = S(id);
        MapCatalog::GetInstance()->Add(map);
    }
    Ref<MapCatalog> catalogue = MapCatalog::GetInstance();
    catalogue->GetMap(2)->GetUnlockList(1)->Add(S("gold"));
    catalogue->GetMap(0)->GetUnlockList(1)->Add(S("gold"));
    catalogue->GetMap(1)->GetUnlockList(0)->Add(S("gold"));
    auto gold = New<Game::AchievementDef>(Game::AchievementKind::Score, S("gold"));
    std::string names;
    for (const Ref<quarn::Object>& map : *gold->GetMapsUsing(1))
        names += (names.empty() ? "" : " ") + Utf8(quarn::As<MapDefinition>(map)->GetId());
    EXPECT_EQ(names, Utf8(catalogue->GetMap(0)->GetId()) + " " + Utf8(catalogue->GetMap(2)->GetId()))
        << "in catalogue order";
    EXPECT_EQ(gold->GetMapsUsing(2)->Count(), 0);
    EXPECT_EQ(New<Game::AchievementDef>(Game::AchievementKind::Score, S("Gold"))->GetMapsUsing(1)->Count(), 0);
    MapCatalog::ResetInstance();
}

// A saved world names its map by id: a map the catalogue does not list (a
// test map a game was started on by its id) comes from its asset, and an
// id that is neither gives a world without a map.
TEST_F(MapCatalogTest, AStoredWorldFindsItsMapInTheCatalogueElseAmongTheMapAssets)
{
    Offer(keys::kMapAssetNames[0], "first", 0);
    Offer("unlisted", "unlisted", -1);
    MapCatalog::GetInstance()->LoadAll();
    ASSERT_FALSE(MapCatalog::GetInstance()->FindById(S("unlisted")));
    const auto readBack = [](const std::string& id) {
        auto map = New<MapDefinition>();
        map->id = S(id);
        const Bytes bytes =
            Written([&](const Ref<quarn::BinaryWriter>& writer) { New<Game::StoredWorld>(map)->Write(writer); });
        return Game::StoredWorld::Read(ReaderOver(bytes))->GetMap();
    };
    EXPECT_EQ(readBack("first"), MapCatalog::GetInstance()->FindById(S("first"))) << "the catalogue's own";
    Ref<MapDefinition> unlisted = readBack("unlisted");
    ASSERT_TRUE(unlisted);
    EXPECT_EQ(unlisted->id->ToUtf8(), "unlisted");
    EXPECT_FALSE(readBack("atlantis"));
}

}  // namespace GameTests::map_catalog_tests
