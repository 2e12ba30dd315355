// The map asset: maps written by MapAssetWriter and read back field by
// field, the asset's first items as golden bytes, the records of the map
// (spawn zones, preset lines) in their binary and data forms, what a damaged
// asset does to the reader, and the map's questions.

#include <algorithm>
#include <string>
#include <vector>

#include "Game/App/Json/JsonAccess.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/Maps/PresetLine.h"
#include "Game/Network/Maps/SpawnZoneDef.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Tests/Support/MapTestSupport.h"

namespace GameTests::map_definition_tests
{

using namespace map_test_support;
using Game::BarrierIndex;
using Game::MapAssetWriter;
using Game::PresetLine;
using Game::PresetLineStop;
using Game::SlotAndLane;
using Game::SpawnZoneDef;

// Fixture for the tests that write a map with MapAssetWriter and read it back. A map's theme is
// stored in its asset by id only, so reading needs the catalogues that SetUp installs. They and
// the engine double are state shared by the process, hence the clearing before and after each
// test.
class MapAsset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset comes before the install, so that it cannot wipe anything InstallCatalogues puts
        // into the engine double.
        EngineDouble::Reset();
        InstallCatalogues();
    }
    void TearDown() override
    {
        // The train set catalogue is a singleton. Dropping it here keeps this test's sets from
        // showing up in the next one.
        Game::TrainSetCatalogue::ResetInstance();
        EngineDouble::Reset();
    }

    // Reads from the first byte with a new reader. A managed exception passes through to the
    // caller, which ReadFailure relies on.
    static Ref<MapDefinition> ReadBack(const Bytes& bytes) { return MapDefinition::Read(ReaderOver(bytes)); }

    // The message of the managed exception the read raises ("" when none).
    template <class E>
    static std::string ReadFailure(const Bytes& bytes)
    {
        try
        {
            ReadBack(bytes);
        }
        catch (const quarn::ManagedException& e)
        {
            // A wrong exception type is recorded as a failure but does not stop the helper, so the
            // caller still gets the message to compare.
            EXPECT_TRUE(e.Is<E>()) << e.what();
            return e.GetException()->get_Message()->ToUtf8();
        }
        // Reached only when the read raised nothing. The callers expect a message, so a read that
        // wrongly succeeds fails their comparison.
        return "";
    }
};

TEST_F(MapAsset, AMapWithEveryFieldReadsBackFieldByField)
{
    Ref<MapDefinition> map = SampleMap();
    // Without these two checks, a theme or train set that the catalogues did not find would be
    // null before and after the trip, and the comparison would prove nothing about them.
    ASSERT_TRUE(map->theme);
    ASSERT_TRUE(map->vehicleSpecs);
    const Bytes bytes = AssetBytes(map);
    Ref<MapDefinition> read = ReadBack(bytes);
    ExpectSameMap(map, read);
    // The second writing also covers what ExpectSameMap might not compare: whatever the writer
    // puts out must have survived the read.
    EXPECT_EQ(AssetBytes(read), bytes) << "written again, the same bytes";

    // The reader leaves the lists the asset does not fill empty.
    EXPECT_EQ(read->detailNodes->Count(), 0);
    EXPECT_EQ(read->presetModeStations->Count(), 0);
    EXPECT_EQ(read->presetModeLines->Count(), 0);
    EXPECT_FALSE(read->reservedText);
    // The region with visuals has both meshes (the theme's style has an edge).
    EXPECT_TRUE((*read->areaFeatures)[0]->fillMesh);
    EXPECT_TRUE((*read->areaFeatures)[0]->edgeMesh);
    EXPECT_FALSE((*read->areaFeatures)[1]->fillMesh);
}

TEST_F(MapAsset, BytesAfterTheWaterBlockAreIgnored)
{
    Bytes bytes = AssetBytes(SampleMap());
    // Taken before the three extra bytes are added. The position check below then shows that the
    // read stopped right at the end of the asset and did not run to the end of the stream.
    const size_t length = bytes.size();
    bytes.insert(bytes.end(), {1, 2, 3});
    auto reader = ReaderOver(bytes);
    ExpectSameMap(SampleMap(), MapDefinition::Read(reader));
    EXPECT_EQ(reader->get_BaseStream()->get_Position(), static_cast<std::int64_t>(length));
}

TEST_F(MapAsset, AnEmptyMapIsItsHeaderAndTheFourByteWaterBlock)
{
    auto map = New<MapDefinition>();
    const Bytes asset = AssetBytes(map);
    // Golden: the asset of a new map, item by item.
    const Bytes expected = Cat({
        TextBytes(""), TextBytes(""),                       // 1, 2 id, source name: empty texts
        I32(0),        I32(0),        I32(0),               // 3-5 name, third and caption text ids
        Flag(false),   Flag(false),                         // 6, 7 no leaderboard name, no locale name
        TextBytes(""),                                      // 8 no theme
        I32(0),        Flag(false),                         // 9, 10 order, hidden
        I32(0),        I32(0),        I32(0),               // 11 three empty unlock lists
        I32(0),        I32(0),                              // 12, 13 line colours, item style
        F32(0),        F32(0),                              // 14 size hint
        F32(0),        F32(0),        F32(0),      F32(0),  // 15 focus rectangle
        F32(0),        F32(0),        F32(0),      F32(0),  // 16 start and end zoom, curve exponents
        I32(0),        I32(0),                              // 17 zoom start day, zoom days
        F32(0),        F32(0),                              // 18 preview A, B
        I32(0),                                             // 19 starting items
        I32(0),        I32(0),                              // 20 two reward lists
        I32(0),        I32(0),                              // 21, 22 preset stations, named points
        TextBytes(""),                                      // 23 no train set
        I32(0),        I32(0),        F32(0),      Flag(false),
        F32(0),  // 24-27 capacities, scale, stop flag, element size
        I32(0),        I32(0),        I32(0),      I32(0),
        I32(0),                                             // 28-32 named paths, waves, special types, gap, zones
        I32(0),        I32(0),                              // 33, 34 regions, detail meshes
        TextBytes(""),                                      // 35 no music graph
        F32(0),        F32(0),        F32(0),      F32(0),  // 36 preview rectangle
        Flag(false),   Flag(false),   Flag(false), Flag(false),
        Flag(false),  // 37 no icons
        I32(0),       // 38 markers
        I32(0),       // 39 water: no segments, no tree
    });
    // The whole asset is 194 bytes, counting 4 for each number and 1 for each flag or empty text.
    // An item added, dropped, moved to a place of another size or resized in the writer breaks
    // this comparison, and the reader must change in step.
    EXPECT_EQ(asset, expected);

    Ref<MapDefinition> read = ReadBack(asset);
    // The id is stored as a bare text, so length 0 reads back as an empty string. The leaderboard
    // name has a flag in front of it, and a false flag reads back as null.
    ASSERT_TRUE(read->id);
    EXPECT_EQ(read->id->Length(), 0) << "an empty text stays empty, not null";
    EXPECT_FALSE(read->leaderboardName);
    EXPECT_FALSE(read->theme) << "no theme of that name";
    EXPECT_FALSE(read->vehicleSpecs);
    EXPECT_FALSE(read->namedPaths) << "no dictionary without named paths";
    // The water object exists even when the map has no water. Only its tree is null, which is why
    // the block is a lone count of 0.
    ASSERT_TRUE(read->water);
    EXPECT_EQ(read->water->GetSegmentCount(), 0);
    EXPECT_FALSE(read->water->root);
}

TEST_F(MapAsset, TheHeaderInItsOrder)
{
    // The sample shows both forms of an optional text: item 6 has a true flag followed by its
    // text, while item 7 has a false flag with item 8 right behind it.
    Ref<MapDefinition> map = SampleMap();
    const Bytes asset = AssetBytes(map);
    // Golden: items 1 to 13 of the sample map.
    const Bytes head = Cat({
        TextBytes("harbour-town"),
        TextBytes("Maps/harbour-town.json"),  // 1, 2
        I32(4000),
        I32(-7),
        I32(4001),  // 3 name, 4 third, 5 caption
        Flag(true),
        TextBytes("Harbour Town"),  // 6 leaderboard name
        Flag(false),                // 7 no locale name
        TextBytes("harbour"),       // 8 the theme's id
        I32(3),
        Flag(true),  // 9 order, 10 hidden
        I32(2),
        TextBytes("first-week"),
        TextBytes("thousand"),  // 11 unlock list 0
        I32(0),                 //    unlock list 1
        I32(1),
        TextBytes(""),  //    unlock list 2
        I32(3),
        I32(1),  // 12 line colours, 13 item style
    });
    // Must stay an ASSERT ahead of the comparison: with an asset shorter than the head, the
    // iterator below would run past its end.
    ASSERT_GE(asset.size(), head.size());
    EXPECT_EQ(Bytes(asset.begin(), asset.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
}

TEST_F(MapAsset, UsesKind5FromStartingItemsOrEitherRewardList)
{
    // The three lists hold kinds: those of the starting items, then those of the rules in reward
    // lists 0 and 1.
    struct Row
    {
        const char* name;
        std::vector<std::int32_t> items;
        std::vector<std::int32_t> first;
        std::vector<std::int32_t> second;
        bool expected;
    };
    // Each positive row has kind 5 in just one of the three places, so a place left out of the
    // search fails its own row. In two rows the 5 is the second entry, which catches a search that
    // stops after the first.
    const Row rows[] = {
        {"no kind 5 anywhere", {1, 2, 7}, {6, 8}, {1}, false},
        {"a starting item", {1, 5}, {}, {}, true},
        {"the first reward list", {}, {5}, {}, true},
        {"the second reward list", {2}, {6}, {8, 5}, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto map = New<MapDefinition>();
        for (std::int32_t kind : row.items)
            map->startingItems->Add(kind);
        // Only the kind matters here. The other arguments are the same for every rule.
        for (std::int32_t kind : row.first)
            map->rewardLists[0]->Add(New<MapRule>(static_cast<TallyKind>(kind), 1, 0, 0, 1.0f));
        for (std::int32_t kind : row.second)
            map->rewardLists[1]->Add(New<MapRule>(static_cast<TallyKind>(kind), 1, 0, 0, 1.0f));
        // The question is put to the map read back, so the kinds must also survive the asset.
        EXPECT_EQ(ReadBack(AssetBytes(map))->UsesKind5(), row.expected);
    }
}

TEST_F(MapAsset, ARegionCarriesItsEdgeMeshOnlyWhenTheThemeDrawsEdges)
{
    // The two themes differ in the edge only: the region is the same, and the fill mesh is
    // expected under both.
    for (std::string_view themeId : {kThemeId, std::string_view("plain")})
    {
        SCOPED_TRACE(std::string(themeId));
        auto map = New<MapDefinition>();
        // The theme is set before the region is made and the map written, since the region's
        // meshes depend on the theme's region style.
        map->theme = Game::ThemeCatalogue::GetInstance()->Find(S(themeId));
        auto region = New<Game::MapRegionDef>(map);
        region->SetPath(Polygon({Vector2(0, 0), Vector2(0, 100), Vector2(100, 100), Vector2(100, 0)}));
        region->SetHasVisuals(true);
        map->areaFeatures->Add(region);
        Ref<MapDefinition> read = ReadBack(AssetBytes(map));
        // An ASSERT, because the next lines index the first region.
        ASSERT_EQ(read->areaFeatures->Count(), 1);
        EXPECT_EQ(static_cast<bool>((*read->areaFeatures)[0]->edgeMesh), themeId == kThemeId);
        EXPECT_TRUE((*read->areaFeatures)[0]->fillMesh);
    }
}

// ---- Damaged assets ----------------------------------------------------------------------

// The bytes of a map up to its count of detail meshes (item 34), which the
// rows below follow with their own bytes.
Bytes HeadBeforeDetails()
{
    auto map = New<MapDefinition>();
    Bytes asset = AssetBytes(map);
    // Items 34-39 of an empty map: detail count, empty music text, preview
    // rectangle, five icon flags, marker count, water block.
    const size_t tail = 4 + 1 + 16 + 5 + 4 + 4;
    // The tail is 4 + 1 + 16 + 5 + 4 + 4 = 34 bytes, so 160 of the 194 stay and the next value the
    // reader expects is the count of detail meshes. An item added to the asset after the regions
    // changes this sum.
    asset.resize(asset.size() - tail);
    return asset;
}

TEST_F(MapAsset, ADamagedAssetEndsTheReadWithTheReadersError)
{
    const Bytes whole = AssetBytes(SampleMap());
    const Bytes details = HeadBeforeDetails();
    // One damaged asset and the message its read must raise.
    struct Row
    {
        const char* name;
        Bytes bytes;
        const char* message;  // empty: data cut short (the reader's error, an IOException)
    };
    // The count rows end right after the bad count, so the reader must refuse it before it reads
    // or reserves entries. In the mesh rows the leading 1 is the count of meshes, followed by a
    // mesh's header. Seven indices do not divide into threes, and the 64 zero bytes behind them
    // make sure that the header is at fault, not a lack of data. The last row has 2 as its tag
    // where the other meshes have 7.
    const Row rows[] = {
        {"cut inside the id", Bytes{5, 'h', 'a'}, ""},
        {"cut inside a record", Bytes(whole.begin(), whole.begin() + 200), ""},
        {"cut before the water block", Bytes(whole.begin(), whole.end() - 40), ""},
        {"a text longer than the data", Bytes{0x7f, 'x'}, ""},
        {"a billion unlocking achievements",
         Cat({TextBytes("m"), TextBytes(""), I32(0), I32(0), I32(0), Flag(false), Flag(false), TextBytes(""), I32(0),
              Flag(false), I32(1000000000)}),
         "The map lists 1000000000 unlocking achievements, more than its data holds"},
        {"a negative count of starting items",
         Cat({TextBytes(""), TextBytes(""), I32(0), I32(0), I32(0), Flag(false), Flag(false), TextBytes(""),
              I32(0),        Flag(false),   I32(0), I32(0), I32(0), I32(0),      I32(0),      F32(0),
              F32(0),        F32(0),        F32(0), F32(0), F32(0), F32(0),      F32(0),      F32(0),
              F32(0),        I32(0),        I32(0), F32(0), F32(0), I32(-1)}),
         "The map lists -1 starting items, more than its data holds"},
        {"a detail mesh of 7 indices of triangles", Cat({details, I32(1), I32(7), I32(3), I32(7), Bytes(64, 0)}),
         "The map has a detail mesh the mesh reader refuses"},
        {"a detail mesh with an unknown tag", Cat({details, I32(1), I32(2), I32(3), I32(0), I32(0)}),
         "The map has a detail mesh the mesh reader refuses"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        LogCapture log;  // the mesh reader's own report
        // For data cut short, only the exception's type and the presence of a message are checked,
        // since the wording is the stream reader's own.
        if (*row.message == '\0')
            EXPECT_NE(ReadFailure<quarn::IOException>(row.bytes), "");
        else
            EXPECT_EQ(ReadFailure<quarn::IOException>(row.bytes), row.message);
    }
}

TEST_F(MapAsset, RegionsNeedTheirThemesRegionStyle)
{
    // The regions' records as the sample's theme wrote them; the asset now
    // names no theme.
    Bytes bytes = AssetBytes(SampleMap());
    // The search includes the length byte 7. The id "harbour-town", which comes earlier in the
    // asset, starts with length 12 and therefore does not match.
    const Bytes named = TextBytes("harbour");
    const auto at = std::search(bytes.begin(), bytes.end(), named.begin(), named.end());
    // Guards the write through the iterator that follows.
    ASSERT_NE(at, bytes.end());
    *at = 0;  // the theme's text becomes "" followed by what was its name
    // The pattern is 8 bytes, the length and seven letters. Erasing from the second byte to the
    // eighth removes the letters, so the order item again follows the theme's text directly and
    // the rest of the asset stays aligned.
    bytes.erase(at + 1, at + static_cast<std::ptrdiff_t>(named.size()));
    EXPECT_EQ(ReadFailure<quarn::IOException>(bytes),
              "The map has regions, which are drawn in its theme's region style, and its theme gives none");
}

TEST_F(MapAsset, AMeshReadStopsAfterTheBytesItTook)
{
    // Six indices of triangles are two triangles; seven give no mesh, and
    // the reader stands after the three header values it read.
    Bytes two = Cat({I32(7), I32(3), I32(6), I32(0), I32(1), I32(2), I32(2), I32(1), I32(0), I32(3)});
    // Adds the three vertices announced by the last value above, 20 bytes each. The six indices 0,
    // 1, 2, 2, 1, 0 refer to these three.
    for (int v = 0; v < 3; ++v)
        two = Cat({two, F32(v), F32(v), F32(0), F32(0), I32(255)});
    Ref<MeshData> mesh = MeshData::Read(ReaderOver(two));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetPrimitiveCount(), 2);

    LogCapture log;
    // Forty more bytes are on offer, so a stop at byte 12 (three values of 4 bytes) shows that the
    // index count was refused before any index was read.
    auto reader = ReaderOver(Cat({I32(7), I32(3), I32(7), Bytes(40, 0)}));
    EXPECT_FALSE(MeshData::Read(reader));
    EXPECT_EQ(reader->get_BaseStream()->get_Position(), 12);
}

// ---- The map's questions -----------------------------------------------------------------

TEST_F(MapAsset, Questions)
{
    Ref<MapDefinition> map = SampleMap();
    // An index outside the markers, on either side, gives -1 for the kind and null for the mesh.
    // Neither question raises.
    EXPECT_EQ(map->GetMarkerKind(-1), -1);
    EXPECT_EQ(map->GetMarkerKind(0), 2);
    EXPECT_EQ(map->GetMarkerKind(1), 9);
    EXPECT_EQ(map->GetMarkerKind(2), -1) << "past the end";
    EXPECT_FALSE(map->GetMarkerMesh(-1));
    // Compares the addresses: the map hands out its own mesh object.
    EXPECT_EQ(map->GetMarkerMesh(1).Get(), (*map->markerMeshes)[1].Get());
    EXPECT_FALSE(map->GetMarkerMesh(2));

    // The product is 1.875. All these values are exact in a float, so comparing with EXPECT_EQ
    // holds.
    EXPECT_EQ(map->GetStartZoomRange().x, 1.25f * 1.5f);
    EXPECT_EQ(map->GetStartZoomRange().y, 1.5f);

    EXPECT_TRUE(map->GetNamedPath(S("intro")));
    // An unknown path name gives null, as does a map whose dictionary is itself null. An unknown
    // point name raises instead, so callers of GetNamedPoint must know that the name exists.
    EXPECT_FALSE(map->GetNamedPath(S("outro")));
    EXPECT_FALSE(New<MapDefinition>()->GetNamedPath(S("intro"))) << "a map without named paths";
    EXPECT_EQ(map->GetNamedPoint(S("corner")).y, 7.5f);
    EXPECT_TRUE(Raises<quarn::KeyNotFoundException>([&] { map->GetNamedPoint(S("nowhere")); }));

    // The sample's list 0 holds "first-week" and "thousand", list 1 is empty and list 2 holds one
    // empty text, which counts as an entry like any other. There are three lists, so index 3
    // raises.
    EXPECT_TRUE(map->HasUnlock(0, S("thousand")));
    EXPECT_FALSE(map->HasUnlock(0, S("Thousand"))) << "ordinal";
    EXPECT_FALSE(map->HasUnlock(1, S("thousand")));
    EXPECT_TRUE(map->HasUnlock(2, S("")));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { map->HasUnlock(3, S("x")); }));

    EXPECT_EQ(map->GetRewardCount(0), 2);
    EXPECT_EQ(map->GetReward(0, 1)->get_Kind(), TallyKind::Kind8);
    // FindReward searches by kind and gives the list's own rule, or null when the list has none of
    // that kind. GetReward goes by position and raises past the end.
    EXPECT_EQ(map->FindReward(0, 8).Get(), map->GetReward(0, 1).Get());
    EXPECT_FALSE(map->FindReward(1, 8));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { map->GetReward(1, 1); }));
}

TEST_F(MapAsset, WhatTheMenuCardDrawsOfAMap)
{
    auto map = New<MapDefinition>();
    map->theme = Game::ThemeCatalogue::GetInstance()->Find(S(kThemeId));
    EXPECT_EQ(map->get_Bounds().width, 0.0f) << "no preview rectangle and no areas";
    EXPECT_FALSE(Game::ShapeLibrary::CombineOutline(map->get_OutlineShape(), 4.0f)) << "nothing to outline";

    // This outline spans x from -50 to 150 and y from -20 to 80, which gives the 200 by 100 bounds
    // expected below. The strip lies inside it and adds nothing to them.
    auto square = New<Game::MapRegionDef>(map);
    square->SetPath(Polygon({Vector2(-50, -20), Vector2(-50, 80), Vector2(150, 80), Vector2(150, -20)}));
    // Set on this region only, which is why the two areas answer with different colour indices
    // further down.
    square->useThemeColour = true;
    auto strip = New<Game::MapRegionDef>(map);
    strip->SetPath(Polygon({Vector2(0, 0), Vector2(0, 10), Vector2(10, 10), Vector2(10, 0)}));
    // The order of adding fixes the area indices: the square is 0 and the strip 1.
    map->areaFeatures->Add(square);
    map->areaFeatures->Add(strip);

    struct Row
    {
        const char* name;
        OmbraEngine::Rect preview;
        OmbraEngine::Rect bounds;
    };
    // A preview rectangle of all zeros counts as none, and the bounds then come from the areas.
    // Any real one wins outright and is not merged with the areas: the second row expects exactly
    // the rectangle it sets.
    const Row rows[] = {
        {"the areas' points without a preview rectangle", OmbraEngine::Rect(0, 0, 0, 0),
         OmbraEngine::Rect(-50, -20, 200, 100)},
        {"the preview rectangle when there is one", OmbraEngine::Rect(-400, -300, 800, 600),
         OmbraEngine::Rect(-400, -300, 800, 600)},
    };
    for (const Row& row : rows)
    {
        // Both rows use the same map, so the rectangle is set anew each time. The second row's
        // stays in place for the checks after the loop.
        map->previewRect = row.preview;
        const OmbraEngine::Rect bounds = map->get_Bounds();
        EXPECT_EQ(bounds.x, row.bounds.x) << row.name;
        EXPECT_EQ(bounds.y, row.bounds.y) << row.name;
        EXPECT_EQ(bounds.width, row.bounds.width) << row.name;
        EXPECT_EQ(bounds.height, row.bounds.height) << row.name;
    }
    EXPECT_EQ(map->get_AreaCount(), 2);
    EXPECT_EQ(map->GetAreaColourIndex(0), 0) << "the theme's main colour";
    EXPECT_EQ(map->GetAreaColourIndex(1), 1) << "the region style's colour";
    EXPECT_EQ(map->get_OutlineShape()->Count(), 2);
    Ref<Game::MeshData> both = Game::ShapeLibrary::CombineOutline(map->get_OutlineShape(), 4.0f);
    // A list with the square's path alone, as a measure: the mesh for both outlines must have more
    // primitives than the mesh for one.
    auto first = quarn::New<quarn::List<Ref<Game::PointPath>>>();
    first->Add(square->path);
    Ref<Game::MeshData> one = Game::ShapeLibrary::CombineOutline(first, 4.0f);
    ASSERT_TRUE(both);
    ASSERT_TRUE(one);
    EXPECT_GT(both->GetPrimitiveCount(), one->GetPrimitiveCount()) << "one band per outline, in one mesh";
    EXPECT_FALSE(Game::ShapeLibrary::CombineOutline(map->get_OutlineShape(), 0.0f)) << "a band of no width";
    EXPECT_EQ(map->get_DescriptionKey(), map->captionTextId);
}

// ---- Spawn zones and preset lines --------------------------------------------------------

TEST_F(MapAsset, SpawnZoneRecord)
{
    auto zone = New<SpawnZoneDef>();
    EXPECT_EQ(zone->GetBounds().get_xMin(), SpawnZoneDef::kEmptyMin) << "empty bounds";
    EXPECT_LE(zone->GetBounds().get_xMax(), SpawnZoneDef::kEmptyMax) << "(a width can only hold it as -inf)";
    // Points may come in any order. After these two, x runs from -30 to 10 and y from -20 to 40,
    // stored as corner (-30, -20), width 40 and height 60.
    zone->Grow(10, -20);
    zone->Grow(-30, 40);
    zone->id = 2;
    zone->radiusFactor = 0.5f;
    // Only the mask and the weight are set. The two -1 values at the end of the rule's record are
    // the defaults of its other fields.
    auto rule = New<Game::ShapeRule>();
    rule->shapeMask = 3;
    rule->weight = 1.5f;
    zone->rules->Add(rule);
    zone->triangles->Add(New<Game::Triangle>(0, 0, 0, 10, 10, 0));
    auto candidates = quarn::Array<Vector2>::New(1);
    (*candidates)[0] = Vector2(50, -50);
    zone->SetCandidates(candidates);
    // Golden: the zone's record.
    const Bytes expected = Cat({
        I32(2),                                                             // id
        F32(-30),  F32(-20), F32(40),   F32(60),                            // bounds x, y, width, height
        F32(0.5f),                                                          // radius factor
        I32(1),    I32(3),   F32(1.5f), I32(-1), I32(-1),                   // one rule
        I32(1),    F32(0),   F32(0),    F32(0),  F32(10), F32(10), F32(0),  // one triangle
        I32(1),    F32(50),  F32(-50),                                      // one candidate
    });
    EXPECT_EQ(RecordBytes(zone), expected);
    Ref<SpawnZoneDef> read = SpawnZoneDef::Read(ReaderOver(expected));
    // Writing the zone again compares every stored field at once, without going through them one
    // by one.
    EXPECT_EQ(RecordBytes(read), expected);
    EXPECT_EQ(read->GetCandidateCount(), 1);
    EXPECT_EQ(read->GetTriangles()->Count(), 1);
    // The corners are (0, 0), (0, 10) and (10, 0). The point (2, 2) lies inside, as 2 + 2 is less
    // than 10.
    EXPECT_TRUE((*read->GetTriangles())[0]->Contains(2, 2));

    struct Row
    {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    // A valid start of a record, 24 bytes: id, four bounds values and radius factor. The next
    // value read is the rule count.
    const Bytes head = Cat({I32(2), F32(0), F32(0), F32(1), F32(1), F32(1)});
    // A triangle takes 24 bytes, so two need 48 and the 47 given are one byte short. A candidate
    // takes 8, so the 16 bytes hold two of the million claimed. The counts are checked against the
    // data left, not against a fixed limit.
    const Row rows[] = {
        {"a negative rule count", Cat({head, I32(-2)}), "The map lists -2 zone rules, more than its data holds"},
        {"more triangles than bytes", Cat({head, I32(0), I32(2), Bytes(47, 0)}),
         "The map lists 2 zone triangles, more than its data holds"},
        {"a million candidates", Cat({head, I32(0), I32(0), I32(1000000), Bytes(16, 0)}),
         "The map lists 1000000 zone candidates, more than its data holds"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Stays empty when nothing is raised, and the comparison below then fails.
        std::string message;
        try
        {
            SpawnZoneDef::Read(ReaderOver(row.bytes));
        }
        catch (const quarn::ManagedException& e)
        {
            EXPECT_TRUE(e.Is<quarn::IOException>());
            message = e.GetException()->get_Message()->ToUtf8();
        }
        EXPECT_EQ(message, row.message);
    }
    // Here the data ends where the triangle count should stand. With no count to judge, the stream
    // reader's own error comes through instead of a message about the list.
    EXPECT_TRUE(Raises<quarn::EndOfStreamException>([&] { SpawnZoneDef::Read(ReaderOver(Cat({head, I32(0)}))); }));
}

TEST_F(MapAsset, PresetLineRecordAndDataForm)
{
    // The -1 is the default colour and is not used here, as the data gives slot 2. An end without
    // a lane gets lane 0, as West at stop A shows. In the record, directions become slot numbers:
    // North 0, East 2, SouthWest 5 and West 6.
    Ref<PresetLine> line = PresetLine::FromJson(Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(S(R"({
        "colourSlot": 2,
        "stops": [
            {"station": "A", "ends": [{"direction": "East", "lane": 1}, {"direction": "West"}]},
            {"station": "B", "ends": [{"direction": "North"}, {"direction": "SouthWest", "lane": -1}]}
        ]})"))),
                                                -1);
    // Golden: the line's record.
    const Bytes expected = Cat({
        I32(2), I32(2),                                   // colour, two stops
        TextBytes("A"), I32(2), I32(1), I32(6), I32(0),   // stop A: end 0 East lane 1, end 1 West
        TextBytes("B"), I32(0), I32(0), I32(5), I32(-1),  // stop B: end 0 North, end 1 SouthWest lane -1
    });
    EXPECT_EQ(RecordBytes(line), expected);
    Ref<PresetLine> read = PresetLine::Read(ReaderOver(expected));
    // The binary form must give back what the data form built, so both ways of loading lead to the
    // same line.
    EXPECT_EQ(RecordBytes(read), expected);
    EXPECT_EQ(read->GetStopCount(), 2);
    EXPECT_EQ(Utf8(read->GetStop(1)->GetStationName()), "B");

    // Both keys are optional: without "colourSlot" the default passed in applies, and without
    // "stops" the line is empty.
    Ref<PresetLine> bare = PresetLine::FromJson(Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(S("{}"))), 4);
    EXPECT_EQ(bare->GetColour(), 4) << "the caller's default";
    EXPECT_EQ(bare->GetStopCount(), 0);
    // A stop must be an object. The bare number 3 is refused with an ArgumentException, while
    // damage in the binary form below raises an IOException.
    EXPECT_TRUE(Raises<quarn::ArgumentException>([&] {
        PresetLine::FromJson(Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(S(R"({"stops": [3]})"))), 0);
    }));
    EXPECT_TRUE(Raises<quarn::IOException>([&] { PresetLine::Read(ReaderOver(Cat({I32(0), I32(9999)}))); }));
    // The stop is complete, with slot and lane for both ends, so the error comes from the value 8
    // and not from missing bytes.
    EXPECT_TRUE(Raises<quarn::IOException>([&] {
        PresetLine::Read(ReaderOver(Cat({I32(0), I32(1), TextBytes("C"), I32(8), I32(0), I32(0), I32(0)})));
    })) << "the stop's own check: slot 8";
}

}  // namespace GameTests::map_definition_tests
