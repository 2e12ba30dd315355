// The map compiler: the shipped and test maps compiled and read back by the
// game's reader with their sources' values, the same bytes for the same
// source whatever its key order, the grid candidates against the triangles'
// own test, the water tree's shape, the region meshes in the theme's style,
// the source errors with their file and path, and the tool's files.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Hud/GameTuning.h"
#include "Game/Network/Maps/MapAssetWriter.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Shapes/Geometry2D.h"
#include "Game/Simulation/Trains/TrainSetCatalogue.h"
#include "Game/Tests/Support/MapComparison.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "ScriptingApi/Core/Logging.h"
#include "Tools/MapCompiler/MapCompiler.h"

// Runs map sources given as JSON text through the compiler and judges the result either in memory
// or after a trip through bytes. A shared fixture fills the game's process-wide catalogues first,
// because the reader looks up themes and train sets there while the compiler reads its own copies
// from the assets folder in its options. Most tests then follow one path: source text to Compile,
// the compiled map to BytesOf, and those bytes to the game's reader or to a byte comparison.
// Geometry is checked against brute-force answers, and error cases are made by editing one piece
// of a source that compiles. The last tests start the built tool as a separate process and write
// pictures to disk.
QUARN_TEST_ENVIRONMENT(64);

namespace
{

namespace fs = std::filesystem;
namespace keys = Game::MapDataKeys;
using Game::MapDefinition;
using GameTests::Bytes;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// Takes the log call's arguments and drops them, so messages logged through the engine during a
// test go nowhere.
void DiscardLog(OmbraEngine::LogType, quarn::String*, quarn::Object*) {}
quarn::Object* NoResource(quarn::String*, quarn::Object*)
{
    // Each lookup through the engine's resource call comes back empty; the tests read their
    // documents from the assets folder on disk instead.
    return nullptr;
}

// The lambda runs while the program's globals are initialised, before a test starts, so both
// internal calls are registered by the time engine code could reach them. The constant exists for
// that side effect; its value is not read.
const bool kEngineStandIns = [] {
    quarn::ScriptingAddInternalCall("OmbraEngine.DebugLogHandler::Internal_Log", &DiscardLog);
    quarn::ScriptingAddInternalCall("OmbraEngine.Resources::Load", &NoResource);
    return true;
}();

// A null string becomes the text "<null>", so a comparison with an expected value fails with a
// readable message instead of dereferencing null.
std::string Utf8(const Ref<quarn::String>& text)
{
    return text ? text->ToUtf8() : std::string("<null>");
}

std::string ReadText(const fs::path& path)
{
    // Binary mode keeps the bytes as they are on disk, which matters because this also reads
    // compiled maps for comparison. A file that can't be opened yields an empty string, not an
    // error, so callers that need the file check something else as well, such as the tool's exit
    // code.
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// A temporary folder of the test, removed at its end.
class TemporaryFolder
{
public:
    // The process id keeps parallel runs apart and the test's name keeps tests of one process
    // apart. Two objects alive at once in the same test would share one folder, so a test holds
    // one at a time.
    TemporaryFolder()
        : m_Path(fs::temp_directory_path() / ("ombra-mapc-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        // A folder left by an earlier run that ended early, under a reused process id, must not
        // leak files into this one.
        fs::remove_all(m_Path);
        fs::create_directories(m_Path);
    }
    ~TemporaryFolder() { fs::remove_all(m_Path); }
    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

// Every map source the project has: the shipped ones and the test maps.
std::vector<fs::path> MapSources()
{
    // Collects by the full ending ".map.json", so other JSON files in the two folders are passed
    // over. The review test relies on that ending when it cuts it off the name.
    std::vector<fs::path> sources;
    for (const fs::path& folder : {fs::path(OMBRA_ASSETS_FOLDER) / "Game/Maps", fs::path(OMBRA_TEST_MAPS)})
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().string().ends_with(".map.json"))
                sources.push_back(entry.path());
    // Directory iteration has no specified order; sorting makes the tests visit the maps in the
    // same order on each machine.
    std::sort(sources.begin(), sources.end());
    return sources;
}

// Holds the setup each test needs: the game's global tables filled, the compiler's options
// pointing at the project's assets, and short helpers from text to map, to error or to bytes.
class MapCompilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These are global settings of the game, not of the fixture, so they are set again before
        // each test rather than trusted to have survived the previous one.
        Game::FacetType::InitBuiltIns();
        Game::GameTuning::CircleSegments = 32;
        m_Options.assets = OMBRA_ASSETS_FOLDER;
        // The game's reader finds themes and train sets in their catalogues:
        // filled here from the same files the compiler reads.
        auto themes = Game::ThemeCatalogue::GetInstance()->themes;
        for (std::string_view resource : keys::kThemeResourceNames)
        {
            std::string problem;
            Ref<Game::MapTheme> theme = Game::ThemeCatalogue::ReadThemeDocument(
                Parse(ReadText(m_Options.assets / "Game" / (std::string(resource) + ".json"))), true, problem);
            // A fatal failure here leaves SetUp, and GoogleTest then skips the test's body, so no
            // test runs against a half-filled catalogue.
            ASSERT_TRUE(theme) << resource << ": " << problem;
            // The key is the id inside the document, not the resource's file name, because maps
            // name their theme by id. SetUp runs for each test while this catalogue is not reset,
            // so the same ids are set repeatedly within one process.
            themes->Set(theme->GetId(), theme);
        }
        // Train sets are added, not set by key, so the catalogue is started afresh before filling.
        // TearDown resets it again, leaving nothing for whatever runs next.
        Game::TrainSetCatalogue::ResetInstance();
        for (std::string_view resource : keys::kTrainSetResourceNames)
            Game::TrainSetCatalogue::GetInstance()->AddFromJson(
                Parse(ReadText(m_Options.assets / "Game" / (std::string(resource) + ".json"))), quarn::Str(resource));
    }
    void TearDown() override { Game::TrainSetCatalogue::ResetInstance(); }

    // Parses and then wraps the result, the form in which the catalogues' readers are handed
    // documents here. The key order test calls JsonAccess::Parse directly, since it walks the raw
    // tables and lists.
    static Ref<quarn::Object> Parse(const std::string& text)
    {
        return Game::JsonAccess::Wrap(Game::JsonAccess::Parse(quarn::Str(text)));
    }

    Ref<MapDefinition> Compile(const std::string& text, map_compiler::SourceNotes* notes = nullptr)
    {
        // The file name given here ends up in the map as its source name and so in its bytes. Two
        // results compare equal only if both were compiled under the same name, which is why this
        // one is fixed.
        return map_compiler::CompileSource(text, "test.map.json", m_Options, notes);
    }

    // "path: message" of the source's error, "" when it compiles.
    std::string ErrorOf(const std::string& text)
    {
        try
        {
            // The compiled map is dropped; only whether an error was thrown matters.
            Compile(text);
        }
        catch (const map_compiler::SourceError& e)
        {
            // An error about the whole document has an empty path, so its text starts with ": ".
            // Even then the result differs from the "" of a source that compiles. Other exception
            // types are not caught and fail the test.
            return e.path + ": " + e.what();
        }
        return "";
    }

    static Bytes BytesOf(const Ref<MapDefinition>& map)
    {
        // Copies the writer's managed array into a plain byte vector, which can be compared with
        // == and handed to the reader.
        Ref<quarn::Array<std::uint8_t>> bytes = Game::MapAssetWriter::ToBytes(map);
        return Bytes(bytes->begin(), bytes->end());
    }

    // Compile passes these on. A test that needs another assets folder builds its own options and
    // calls CompileSource directly.
    map_compiler::Options m_Options;
};

// ---- Compiled maps -------------------------------------------------------------------------

TEST_F(MapCompilerTest, EveryMapCompilesAndReadsBackAsCompiled)
{
    const std::vector<fs::path> sources = MapSources();
    // Guards against a wrong folder path: with an empty list the loop below would pass without
    // having compiled anything.
    ASSERT_GE(sources.size(), 4u) << "the playable map, the menu map and two test maps";
    for (const fs::path& source : sources)
    {
        SCOPED_TRACE(source.filename().string());
        map_compiler::SourceNotes notes;
        Ref<MapDefinition> map = Compile(ReadText(source), &notes);
        // Reading goes through the written bytes, so a field that the writer and the reader treat
        // differently shows up as a difference between the two maps.
        Ref<MapDefinition> read = MapDefinition::Read(GameTests::ReaderOver(BytesOf(map)));
        GameTests::map_test_support::ExpectSameMap(map, read);
        // The notes carry names that are paired with the compiled zones by position, so there has
        // to be one for each zone.
        EXPECT_EQ(notes.zoneNames.size(), static_cast<std::size_t>(map->zoneDefs->Count()));
    }
}

TEST_F(MapCompilerTest, TheTestMapReadsBackWithItsSourcesValues)
{
    const fs::path source = fs::path(OMBRA_TEST_MAPS) / "test-river.map.json";
    // The expected values below are written out by hand instead of being taken from the compiled
    // map. The round trip test can't notice a value that was compiled wrongly and then written and
    // read faithfully; this one can.
    Ref<MapDefinition> map = MapDefinition::Read(GameTests::ReaderOver(BytesOf(Compile(ReadText(source)))));
    EXPECT_EQ(Utf8(map->GetId()), "test-river");
    EXPECT_EQ(Utf8(map->GetSourceName()), "test.map.json");
    EXPECT_EQ(map->GetNameTextId(), 0) << "GameTitle";
    EXPECT_EQ(map->GetCaptionTextId(), 4000) << "Play";
    EXPECT_EQ(map->GetThirdTextId(), -1);
    EXPECT_EQ(Utf8(map->GetTheme()->GetId()), "riverside");
    EXPECT_EQ(Utf8(map->GetVehicleSpecs()->GetName()), "Standard");
    EXPECT_EQ(map->GetOrder(), 5);
    EXPECT_EQ(map->GetLineColourCount(), 5);
    EXPECT_EQ(map->GetItemStyle(), 1);
    EXPECT_EQ(map->GetFocusRect().x, -0.5f);
    EXPECT_EQ(map->GetFocusRect().width, 1.0f);
    EXPECT_EQ(map->GetStartZoom(), 1.5f);
    EXPECT_EQ(map->GetEndZoom(), 0.9f);
    EXPECT_EQ(map->GetZoomCurveA(), 0.8f);
    EXPECT_EQ(map->GetZoomCurveB(), 1.2f);
    EXPECT_EQ(map->GetZoomStartDay(), 1);
    EXPECT_EQ(map->GetZoomDays(), 14);
    EXPECT_EQ(map->GetPreviewA(), 0.25f);
    EXPECT_EQ(map->GetPreviewB(), 0.75f);
    EXPECT_EQ(map->GetStationCapacity(), 6);
    EXPECT_EQ(map->GetInterchangeCapacity(), 18);
    EXPECT_EQ(map->GetScale(), 0.6f);
    EXPECT_EQ(map->GetMinGapHours(), 4);

    ASSERT_EQ(map->GetWaves()->Count(), 2);
    Ref<Game::MapScheduleEntry> second = (*map->GetWaves())[1];
    EXPECT_EQ(second->get_Interval(), 2);
    EXPECT_EQ(second->get_Spread(), 0.25f);
    ASSERT_EQ(second->get_Kinds()->Count(), 3);
    EXPECT_EQ((*second->get_Kinds())[0], 1);
    EXPECT_EQ((*second->get_Kinds())[1], 4);
    // 1016 is the bits 3 to 9 together (8 + 16 + 32 + 64 + 128 + 256 + 512), so it contains both
    // special types checked below, 256 and 8.
    EXPECT_EQ((*second->get_Kinds())[2], 1016) << "special";
    ASSERT_EQ(map->GetSpecialTypes()->Count(), 2);
    EXPECT_EQ((*map->GetSpecialTypes())[0], 256);
    EXPECT_EQ((*map->GetSpecialTypes())[1], 8);

    ASSERT_EQ(map->GetStartingItems()->Count(), 4);
    EXPECT_EQ((*map->GetStartingItems())[3], 7);
    EXPECT_EQ(map->GetRewardCount(0), 2);
    EXPECT_EQ(map->GetReward(0, 1)->get_Param(), 2) << "from week 2";
    EXPECT_EQ(map->GetReward(0, 1)->get_Scale(), 0.5f) << "weight";
    EXPECT_EQ(map->GetReward(1, 0)->get_Target(), 2) << "limit";

    ASSERT_EQ(map->GetPresetStations()->Count(), 3);
    Ref<Game::StationDefinition> east = (*map->GetPresetStations())[1];
    EXPECT_EQ(east->GetShape(), 2);
    EXPECT_EQ(east->GetPosition().x, 300.0f);
    EXPECT_EQ(east->GetRotation(), 45.0f);
    // A preset station may come without a position, and the reader must keep that apart from a
    // station placed at 0, 0.
    EXPECT_FALSE((*map->GetPresetStations())[2]->HasPosition());
    EXPECT_TRUE((*map->GetPresetStations())[2]->GetHideShape());

    ASSERT_EQ(map->GetZoneDefs()->Count(), 2);
    Ref<Game::SpawnZoneDef> west = (*map->GetZoneDefs())[0];
    Ref<Game::SpawnZoneDef> eastBank = (*map->GetZoneDefs())[1];
    EXPECT_EQ(west->GetId(), 0);
    EXPECT_EQ(eastBank->GetId(), 1) << "ids default to the zone's index";
    EXPECT_EQ(west->GetRadiusFactor(), 1.0f);
    // The source gives this zone a density of 1.25 and the compiler stores the reciprocal, 0.8.
    // The expected value is the same float division, so the comparison can be exact.
    EXPECT_EQ(eastBank->GetRadiusFactor(), 1.0f / 1.25f);
    // The bounds come from the outline's corners: x runs from -500 to -80, a width of 420. The
    // outline has four corners and so splits into two triangles.
    EXPECT_EQ(west->GetBounds().x, -500.0f);
    EXPECT_EQ(west->GetBounds().width, 420.0f);
    EXPECT_EQ(west->GetTriangles()->Count(), 2);
    ASSERT_EQ(west->GetRules()->Count(), 2);
    EXPECT_EQ((*west->GetRules())[1]->GetShapeMask(), 1016);
    EXPECT_EQ((*west->GetRules())[1]->GetMaxCount(), 1);
    EXPECT_EQ((*eastBank->GetRules())[0]->GetFromDay(), 1);

    ASSERT_EQ(map->GetAreaFeatures()->Count(), 1);
    EXPECT_GT(map->GetWater()->GetSegmentCount(), 0);
    // The river's region spans x from -40 to 40 and y from -420 to 420, so this point lies inside
    // it and the next one 160 units beyond its east bank.
    EXPECT_TRUE(map->GetWater()->ContainsPoint(-20, 100)) << "the river";
    EXPECT_FALSE(map->GetWater()->ContainsPoint(200, 0));
}

TEST_F(MapCompilerTest, TheSameSourceGivesTheSameBytesWhateverTheOrderOfItsKeys)
{
    const std::string text = ReadText(fs::path(OMBRA_ASSETS_FOLDER) / "Game/Maps/vessmouth.map.json");
    const Bytes first = BytesOf(Compile(text));
    // Compiling twice in one process catches output that depends on leftover state or on
    // addresses, before the key order comes into play.
    EXPECT_EQ(BytesOf(Compile(text)), first);

    // The same source with every object's keys in reverse order.
    std::function<Ref<quarn::Object>(const Ref<quarn::Object>&)> reversed = [&](const Ref<quarn::Object>& value) {
        // Tables are rebuilt from the last key to the first, at each depth. This relies on the
        // table keeping its insertion order, which the check on the serialised text confirms.
        if (Ref<Game::RawTable> table = quarn::As<Game::RawTable>(value))
        {
            auto copy = New<Game::RawTable>();
            for (std::int32_t i = table->Count() - 1; i >= 0; --i)
                copy->Set(table->KeyAt(i), reversed(table->Get(table->KeyAt(i))));
            return Ref<quarn::Object>(copy);
        }
        // Lists keep their order, because there the order is part of the meaning: corners, waves
        // and zones are identified by their index. Only their items are reversed inside.
        if (Ref<Game::RawList> list = quarn::As<Game::RawList>(value))
        {
            auto copy = New<Game::RawList>();
            for (const Ref<quarn::Object>& item : *list)
                copy->Add(reversed(item));
            return Ref<quarn::Object>(copy);
        }
        // Numbers, texts and the other plain values hold no keys and are shared with the original.
        return value;
    };
    const std::string shuffled =
        Game::JsonAccess::Serialize(reversed(Game::JsonAccess::Parse(quarn::Str(text))))->ToUtf8();
    ASSERT_NE(shuffled.find("\"id\""), std::string::npos);
    // Without this check the test could pass on an unchanged text. If "zones" were absent, find
    // would return npos, the largest value, and the check would fail as well.
    EXPECT_LT(shuffled.find("\"zones\""), shuffled.find("\"id\"")) << "the keys did change order";
    // The numbers have also been parsed and written out once more on the way, so they too must
    // come through with the same values.
    EXPECT_EQ(BytesOf(Compile(shuffled)), first);
}

// ---- What the compiler computes --------------------------------------------------------------

TEST_F(MapCompilerTest, CandidatesAreTheGridPointsTheTrianglesContainInRows)
{
    // Outlines whose edges run through grid points, in both windings (a
    // point on an edge is inside a clockwise triangle only).
    const std::vector<std::vector<Vector2>> outlines = {
        {Vector2(0, 0), Vector2(0, 200), Vector2(200, 200), Vector2(200, 0)},
        {Vector2(0, 0), Vector2(200, 0), Vector2(200, 200), Vector2(0, 200)},
        {Vector2(-100, -100), Vector2(150, 100), Vector2(300, -100)},
        {Vector2(-100, -100), Vector2(300, -100), Vector2(150, 100)},
        {Vector2(-75, -20), Vector2(-10, 130), Vector2(260, 45), Vector2(120, -60)},
    };
    for (std::size_t o = 0; o < outlines.size(); ++o)
    {
        SCOPED_TRACE("outline " + std::to_string(o));
        auto zone = New<Game::SpawnZoneDef>();
        // The zone is put together by hand from bounds and triangles alone, so GridCandidates is
        // tested apart from the rest of the compiler.
        auto points = New<quarn::List<Vector2>>();
        for (Vector2 p : outlines[o])
        {
            points->Add(p);
            // Widens the zone's bounds to take in this corner, as the zone is built without the
            // compiler doing it.
            zone->Grow(p.x, p.y);
        }
        auto indices = New<quarn::List<std::int32_t>>();
        ASSERT_TRUE(Game::Geometry2D::Triangulate(points, indices));
        // Triangulate gives a flat list of corner indices, three for each triangle.
        for (std::int32_t t = 0; t + 2 < indices->Count(); t += 3)
        {
            const Vector2 a = outlines[o][(*indices)[t]], b = outlines[o][(*indices)[t + 1]],
                          c = outlines[o][(*indices)[t + 2]];
            zone->GetTriangles()->Add(New<Game::Triangle>(a.x, a.y, b.x, b.y, c.x, c.y));
        }
        // Every grid point of a generous area, row by row, through the
        // triangles' own test.
        std::vector<Vector2> expected;
        // Walks 21 by 21 grid points, y outside and x inside, which fixes the expected order as
        // rows. The area reaches well past the outlines, so a candidate missed at the edge of the
        // bounds would show.
        for (int y = -500; y <= 500; y += 50)
            for (int x = -500; x <= 500; x += 50)
                for (const Ref<Game::Triangle>& triangle : *zone->GetTriangles())
                    if (triangle->Contains(static_cast<float>(x), static_cast<float>(y)))
                    {
                        expected.emplace_back(static_cast<float>(x), static_cast<float>(y));
                        // A point on an edge shared by two triangles may be inside both; stopping
                        // at the first hit counts it once.
                        break;
                    }
        Ref<quarn::Array<Vector2>> candidates = map_compiler::GridCandidates(zone);
        // Fatal on purpose: the loop below indexes both sequences by the same number and needs
        // equal lengths.
        ASSERT_EQ(candidates->Length(), static_cast<std::int32_t>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            // Compared by index, so the right points in another order fail too.
            EXPECT_EQ((*candidates)[static_cast<std::int32_t>(i)].x, expected[i].x) << i;
            EXPECT_EQ((*candidates)[static_cast<std::int32_t>(i)].y, expected[i].y) << i;
        }
    }
}

// Checks a node and its subtree: a leaf holds at most kLeafSegments segments
// unless it is at the depth limit; every segment that touches a leaf (the
// game's own test) is listed there; a triangle sits on a node whose box holds
// its corners and that no child's does; inner nodes list no segments.
void CheckTree(const Ref<Game::BarrierNode>& node, const Ref<Game::BarrierIndex>& water, std::int32_t depth,
               std::int32_t& deepest, std::int32_t& triangles)
{
    // The root counts as depth 1. Both totals are only ever added to or raised through the
    // recursion, so the caller sets them to 0 before the first call.
    deepest = std::max(deepest, depth);
    // All four sides are included, so a triangle that just touches the line between two children
    // still counts as held by the child it lies in.
    const auto holds = [](const Ref<Game::BarrierNode>& box, Vector2 p) {
        return p.x >= box->bounds.get_xMin() && p.x <= box->bounds.get_xMax() && p.y >= box->bounds.get_yMin() &&
               p.y <= box->bounds.get_yMax();
    };
    // The triangles of a node are a flat list of points, three in a row for each; a node without
    // any may have a null list.
    if (node->triangles)
        for (std::int32_t i = 0; i + 2 < node->triangles->Count(); i += 3)
        {
            ++triangles;
            const Vector2 a = (*node->triangles)[i], b = (*node->triangles)[i + 1], c = (*node->triangles)[i + 2];
            EXPECT_TRUE(holds(node, a) && holds(node, b) && holds(node, c));
            if (node->children)
            {
                for (int h = 0; h < 2; ++h)
                {
                    // Failing to hold a single corner is enough for a child to be ruled out. A
                    // triangle that straddles the split is therefore held by neither child and
                    // stays on this node.
                    EXPECT_FALSE(holds(node->children[h], a) && holds(node->children[h], b) &&
                                 holds(node->children[h], c))
                        << "a child holds it: it belongs there";
                }
            }
        }
    if (node->children)
    {
        EXPECT_FALSE(node->items) << "only leaves list segments";
        CheckTree(node->children[0], water, depth + 1, deepest, triangles);
        CheckTree(node->children[1], water, depth + 1, deepest, triangles);
        // What follows are rules for leaves only.
        return;
    }
    // A leaf that no segment touches may have no list at all, which counts as zero.
    const std::int32_t listed = node->items ? node->items->Count() : 0;
    EXPECT_TRUE(listed <= map_compiler::kLeafSegments || depth == map_compiler::kMaxTreeDepth)
        << listed << " segments at depth " << depth;
    // Tries each segment of the whole index against the leaf instead of trusting the lists, since
    // a segment missing from a leaf can't be found by looking at the leaf alone.
    for (std::int32_t s = 0; s < water->GetSegmentCount(); ++s)
    {
        if (node->Touches((*water->segments)[s]))
        {
            EXPECT_TRUE(node->items && node->items->IndexOf(s) >= 0) << "segment " << s << " touches the leaf";
        }
    }
}

TEST_F(MapCompilerTest, TheWaterTree)
{
    // A ring of 64 edges and a bar of 4.
    std::vector<Vector2> ring;
    // The step is a 64th of a full turn in radians, so the corners close into an ellipse with half
    // axes 400 and 250.
    for (int i = 0; i < 64; ++i)
        ring.emplace_back(400.0f * std::cos(i * 0.09817477f), 250.0f * std::sin(i * 0.09817477f));
    const std::vector<Vector2> bar = {Vector2(-700, -600), Vector2(-700, 600), Vector2(-640, 600), Vector2(-640, -600)};
    Ref<Game::BarrierIndex> water = map_compiler::BuildWater({ring, bar});
    ASSERT_EQ(water->GetSegmentCount(), 68);
    std::int32_t deepest = 0;
    std::int32_t triangles = 0;
    CheckTree(water->root, water, 1, deepest, triangles);
    // One split would give a depth of 2; 68 segments have to lead to further ones.
    EXPECT_GT(deepest, 2) << "the tree split";
    EXPECT_LE(deepest, map_compiler::kMaxTreeDepth);
    // A simple polygon of n corners splits into n - 2 triangles: 64 - 2 = 62 and 4 - 2 = 2. The
    // total also shows that none was stored on two nodes or lost.
    EXPECT_EQ(triangles, 62 + 2) << "every triangle of both polygons once";
    EXPECT_TRUE(water->ContainsPoint(0, 0));
    // Close to the ring's rightmost corner at x = 400. The two dry points are just above the
    // ring's top at y = 250, and in the gap between the bar's side at -640 and the ring's at -400.
    EXPECT_TRUE(water->ContainsPoint(390, 0));
    EXPECT_TRUE(water->ContainsPoint(-670, 500));
    EXPECT_FALSE(water->ContainsPoint(0, 260));
    EXPECT_FALSE(water->ContainsPoint(-500, 0));

    // The shipped maps' trees hold to the same rules.
    for (const fs::path& source : MapSources())
    {
        SCOPED_TRACE(source.filename().string());
        Ref<MapDefinition> map = Compile(ReadText(source));
        if (map->GetWater()->GetSegmentCount() == 0)
        {
            const Bytes bytes = BytesOf(map);
            // The water is written last, so a map without any ends in a zero segment count and
            // nothing after it.
            EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), GameTests::I32(0)) << "the 4-byte empty block";
            continue;
        }
        // CheckTree adds to these, so the previous map's totals are cleared first.
        deepest = triangles = 0;
        CheckTree(map->GetWater()->root, map->GetWater(), 1, deepest, triangles);
    }
    // No polygons at all is valid input and gives an index without segments.
    EXPECT_EQ(map_compiler::BuildWater({})->GetSegmentCount(), 0);
}

TEST_F(MapCompilerTest, RegionsAreDrawnInTheirThemesStyle)
{
    // A theme resource of a folder of the test's own, with or without edges.
    for (const float edge : {0.0f, 3.0f})
    {
        SCOPED_TRACE("edge width " + std::to_string(edge));
        // Created inside the loop, so the folder is removed at the end of a round and the second
        // edge width starts with an empty one of the same name.
        TemporaryFolder assets;
        // An output stream creates the file but not its folders, so these must exist first.
        fs::create_directories(assets.Path() / "Game/Themes");
        fs::create_directories(assets.Path() / "Game/Trains");
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the compiler reads it. Only the first listed resource name gets a file,
        // here and for the train sets.
        std::ofstream(assets.Path() / "Game" / (std::string(keys::kThemeResourceNames[0]) + ".json"))
            << R"({"id": "edged", "main": {"colour": [240, 240, 240]},
                   "style": {"primary": {"colour": [190, 210, 230]}, "secondary": {"colour": [50, 60, 80]},
                             "value": )"
            << edge << R"(}, "lines": [{"colour": [200, 0, 0]}]})";
        std::ofstream(assets.Path() / "Game" / (std::string(keys::kTrainSetResourceNames[0]) + ".json"))
            << R"({"name": "Few", "seats": 4, "specs": []})";
        // The theme "edged" exists only in this folder and not in the catalogue the fixture
        // filled, so the compile succeeds only by reading these assets.
        map_compiler::Options options{assets.Path()};
        Ref<MapDefinition> map = map_compiler::CompileSource(R"({"id": "m", "nameText": "Play", "theme": "edged",
            "lineColours": 1, "trains": "Few", "regions": [
              {"corners": [[0, 0], [0, 100], [100, 100], [100, 0]], "hasVisuals": true},
              {"corners": [[0, 0], [0, 50], [50, 50]]}]})",
                                                             "m.map.json", options);
        Ref<Game::MapRegionDef> region = (*map->GetAreaFeatures())[0];
        ASSERT_TRUE(region->fillMesh);
        // An edge mesh is made only for a width above 0; with a width of 0 the reference stays
        // null.
        EXPECT_EQ(static_cast<bool>(region->edgeMesh), edge > 0.0f);
        // Without an edge the fill carries the soft fringe (its last flag set).
        Ref<Game::MeshData> fringed = region->GetPath()->CreateFill(Game::PointPath::kFillTriangulated, nullptr, true);
        fringed->Refresh();
        Ref<Game::MeshData> plain = region->GetPath()->CreateFill(Game::PointPath::kFillTriangulated, nullptr, false);
        plain->Refresh();
        // The vertex count is what tells the two fills apart: the edged region must match the
        // plain fill, the one without an edge the fringed fill.
        EXPECT_EQ(region->fillMesh->GetPositions()->Length(),
                  (edge > 0.0f ? plain : fringed)->GetPositions()->Length());
        EXPECT_FALSE((*map->GetAreaFeatures())[1]->fillMesh) << "a region without visuals has no meshes";
        EXPECT_EQ(map->GetWater()->GetSegmentCount(), 0) << "no region is water";
    }
}

// ---- Errors ---------------------------------------------------------------------------------

// The test river's source with `from` replaced by `to` (which must be there).
std::string TestRiverWith(const std::string& from, const std::string& to)
{
    std::string text = ReadText(fs::path(OMBRA_TEST_MAPS) / "test-river.map.json");
    const std::size_t at = text.find(from);
    // A failed expectation here can't abort the test, because the function returns a value; the
    // text is then returned unedited and the message shows what was not found. Only the first
    // occurrence is replaced, so `from` has to be long enough to hit the intended one.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A detail polygon of `count` points on a circle.
std::string ManyPoints(int count)
{
    std::string points;
    // The half axes of 400 and 300 keep the polygon inside the design area, so the number of
    // points is the only thing wrong with it.
    for (int i = 0; i < count; ++i)
        points += std::string(i ? ", " : "") + "[" + std::to_string(400.0 * std::cos(i * 6.2831853 / count)) + ", " +
                  std::to_string(300.0 * std::sin(i * 6.2831853 / count)) + "]";
    // Starts with the very key it replaces, so the source keeps its "minGapHours" and gains a
    // "details" list of one polygon beside it.
    return R"("minGapHours": 4, "details": [[)" + points + "]]";
}

TEST_F(MapCompilerTest, SourceErrorsNameTheirPath)
{
    struct Row
    {
        // Shown in the trace when a row fails, nothing more.
        const char* name;
        std::string source;
        const char* error;
    };
    // Each row breaks one thing, so the expected path is unambiguous. The edits rest on geometry
    // in places: the triangle from -490 to -460 lies between the grid's -500 and -450 and holds no
    // grid point, and swapping two corners makes edges 0 and 2 cross at (290, 0). All sources are
    // built before the loop, so an edit whose text isn't found is reported without a row's name.
    const Row rows[] = {
        {"not JSON", "[1, 2", ": is no JSON: The JSON text ended where a character was needed."},
        {"not an object", "[1, 2]", ": is no JSON object"},
        {"an unknown key", TestRiverWith(R"("order": 5)", R"("ordr": 5)"), "ordr: is no key of this record"},
        {"a misspelt rule key", TestRiverWith(R"("weight": 2})", R"("wieght": 2})"),
         "zones[0].rules[0].wieght: is no key of this record"},
        {"a missing id", TestRiverWith(R"("id": "test-river",)", ""), "id: is missing"},
        {"a text for a number", TestRiverWith(R"("order": 5)", R"("order": "5")"), "order: needs a whole number"},
        {"an unknown theme", TestRiverWith(R"("riverside")", R"("seaside")"),
         "theme: names the theme 'seaside', which is none (themes: default, riverside, menu, reference)"},
        {"an unknown train set", TestRiverWith(R"("trains": "Standard")", R"("trains": "Steam")"),
         "trains: names the train set 'Steam', which is none (train sets: Standard, LongTrains)"},
        {"more line colours than the theme's", TestRiverWith(R"("lineColours": 5)", R"("lineColours": 9)"),
         "lineColours: needs 1 to 8 line colours, the theme's count"},
        {"an unknown text", TestRiverWith(R"("captionText": "Play")", R"("captionText": "Ply")"),
         "captionText: names the text 'Ply', which is none"},
        {"an unknown item kind", TestRiverWith(R"("Crossing"])", R"("Kind77"])"),
         "startingItems[3]: names the item kind 'Kind77', which is none"},
        {"an unknown reward kind", TestRiverWith(R"({"kind": "Carriage", "order": 1})", R"({"kind": "Six"})"),
         "rewards[0][0]: 'Six' is not a map rule kind"},
        {"a station outside the design area", TestRiverWith("[-300, 100]", "[-1100, 100]"),
         "presetStations[0].position: lies outside the design area (x within ±1024, y within ±768)"},
        {"an unknown station shape",
         TestRiverWith(R"("shape": "circle", "position")", R"("shape": "oval", "position")"),
         "presetStations[0].shape: names the shape 'oval', which is none"},
        {"an unknown wave type", TestRiverWith(R"(["circle", "triangle"])", R"(["circle", "hexagon"])"),
         "waves[0].kinds[1]: names the shape 'hexagon', which is none"},
        {"an unknown special type", TestRiverWith(R"(["star", "cross"])", R"(["star", "moon"])"),
         "specialTypes[1]: names the shape 'moon', which is none"},
        {"an unknown rule shape", TestRiverWith(R"({"shape": "basic", "weight": 2})", R"({"shape": "basics"})"),
         "zones[0].rules[0].shape: names the shape 'basics', which is none"},
        {"a wave of no days", TestRiverWith(R"("interval": 1,)", R"("interval": 0,)"),
         "waves[0].interval: needs at least one day"},
        {"a polygon of two points",
         TestRiverWith("[[-40, -420], [-40, 420], [40, 420], [40, -420]]", "[[0, 0], [1, 1]]"),
         "regions[0].corners: is a polygon of 2 points; it needs at least three"},
        {"a malformed point", TestRiverWith("[-500, -300], [-500, 300]", "[-500, -300], [-500]"),
         "zones[0].outlines[0][1]: needs a point: a list of two numbers"},
        {"a zone without a candidate",
         TestRiverWith("[[-500, -300], [-500, 300], [-80, 300], [-80, -300]]",
                       "[[-490, -290], [-490, -260], [-460, -260]]"),
         "zones[0]: the zone 'West bank' holds no point of the 50-unit grid for a station"},
        {"a zone reaching outside the design area",
         TestRiverWith("[[80, -300], [80, 300], [500, 300], [500, -300]]",
                       "[[80, -300], [80, 300], [1100, 300], [500, -300]]"),
         "zones[1].outlines[0]: reaches outside the design area (x within ±1024, y within ±768)"},
        {"a polygon of too many points", TestRiverWith(R"("minGapHours": 4)", ManyPoints(5000)),
         "details[0]: is a polygon of 5000 points; it may have at most 4096"},
        {"a density of 0", TestRiverWith(R"("density": 1.25)", R"("density": 0)"),
         "zones[1].density: needs a number above 0"},
        {"an outline crossing itself",
         TestRiverWith("[[80, -300], [80, 300], [500, 300], [500, -300]]",
                       "[[80, -300], [500, 300], [80, 300], [500, -300]]"),
         "zones[1].outlines[0]: crosses itself: its edges 0 and 2 meet"},
        {"a camera path of three points",
         TestRiverWith(R"("minGapHours": 4)",
                       R"("minGapHours": 4, "namedPaths": {"in": {"points": [[0, 0], [1, 1], [2, 2]]}})"),
         "namedPaths.in.points: needs at least four points: a flight needs more than three"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The whole text is compared, so changing the wording of an error, or adding a theme,
        // train set or line colour that a message lists or counts, means changing the row too.
        EXPECT_EQ(ErrorOf(row.source), row.error);
    }
    // Replacing the empty text at position 0 leaves the source untouched. This shows that the
    // errors above come from the edits.
    EXPECT_EQ(ErrorOf(TestRiverWith("", "")), "") << "the test map itself compiles";
}

// ---- The tool -------------------------------------------------------------------------------

int RunCommand(const std::string& command)
{
    // The shell runs the command, which gives the tests redirection and environment settings. A
    // shell that did not exit normally gives -1, which matches none of the expected codes.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(MapCompilerTest, TheToolWritesTheSameBytesOrNothing)
{
    TemporaryFolder work;
    const fs::path source = fs::path(OMBRA_TEST_MAPS) / "test-river.map.json";
    const std::string tool = std::string(OMBRA_MAPC) + " --assets " + OMBRA_ASSETS_FOLDER;
    const fs::path first = work.Path() / "first.map";
    const fs::path second = work.Path() / "second.map";
    // Fatal on failure, since the later checks need this file both as a reference and as the
    // earlier asset that must survive.
    ASSERT_EQ(RunCommand(tool + " --source " + source.string() + " --out " + first.string()), 0);
    // The locale of the environment changes nothing.
    ASSERT_EQ(RunCommand("LC_ALL=C.UTF-8 LANG=de_DE.UTF-8 " + tool + " --source " + source.string() + " --out " +
                         second.string() + " --svg " + (work.Path() / "review.svg").string()),
              0);
    // The second run also asked for a picture, so this shows that --svg leaves the map's bytes
    // alone too.
    EXPECT_EQ(ReadText(first), ReadText(second));
    EXPECT_NE(ReadText(work.Path() / "review.svg").find("<svg"), std::string::npos);
    map_compiler::SourceNotes notes;
    const Bytes inProcess = BytesOf(Compile(ReadText(source)));
    const std::string written = ReadText(first);
    // The tool names the source by its file name, the test by "test.map.json".
    EXPECT_EQ(written.size() - inProcess.size(), std::string("test-river.map.json").size() - 13);

    // A source with an error: exit 1, the file and path on the error
    // stream, nothing written (an earlier asset stays as it was).
    const fs::path bad = work.Path() / "bad.map.json";
    std::ofstream(bad) << TestRiverWith(R"("order": 5)", R"("ordr": 5)");
    const fs::path errors = work.Path() / "errors.txt";
    // The output path is that of the good map from the first run, so a tool that opened its output
    // before compiling would destroy it and be noticed below.
    EXPECT_EQ(RunCommand(tool + " --source " + bad.string() + " --out " + first.string() + " 2> " + errors.string()),
              1);
    // An exact match: the file, the path within it, the message and a line end, with nothing else
    // on the error stream.
    EXPECT_EQ(ReadText(errors), bad.string() + ": ordr: is no key of this record\n");
    EXPECT_EQ(ReadText(first), written);
    const fs::path none = work.Path() / "none.map";
    EXPECT_EQ(RunCommand(tool + " --source " + bad.string() + " --out " + none.string() + " 2> /dev/null"), 1);
    EXPECT_FALSE(fs::exists(none));
    // A failed run must not leave its temporary file behind either.
    EXPECT_FALSE(fs::exists(none.string() + ".partial"));
    // Wrong usage has its own exit code, apart from the 1 of a source that can't be compiled.
    EXPECT_EQ(RunCommand(std::string(OMBRA_MAPC) + " --source " + source.string() + " 2> /dev/null"), 2) << "no --out";

    // A source that is no regular file is refused at once, naming it: a
    // FIFO is never waited on.
    const fs::path fifo = work.Path() / "fifo.map.json";
    // Opening a FIFO to read normally blocks until someone opens it to write, and nobody does
    // here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Three ways of not being a regular file: a FIFO, a folder and a path where nothing exists.
    for (const fs::path& input : {fifo, work.Path(), work.Path() / "missing.map.json"})
    {
        SCOPED_TRACE(input.string());
        // If the tool did wait, timeout would end it after 20 seconds with exit code 124, so the
        // test fails instead of hanging.
        EXPECT_EQ(RunCommand("timeout 20 " + tool + " --source " + input.string() + " --out " + none.string() + " 2> " +
                             errors.string()),
                  1);
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix. The reason in the brackets differs between the inputs and is left open.
        EXPECT_EQ(ReadText(errors).rfind(input.string() + ": cannot be read (", 0), 0u) << ReadText(errors);
        EXPECT_FALSE(fs::exists(none));
    }
}

// The folder is deliberately not a TemporaryFolder, so the pictures are still there after the run;
// the next run writes them under the same names.
TEST_F(MapCompilerTest, ReviewPicturesOfEveryMap)
{
    // For a person to look at, not compared: one picture per map.
    const fs::path folder = fs::temp_directory_path() / "ombra-map-review";
    for (const fs::path& source : MapSources())
    {
        map_compiler::SourceNotes notes;
        Ref<MapDefinition> map = Compile(ReadText(source), &notes);
        const std::string svg = map_compiler::ReviewSvg(map, notes);
        // The closing tag shows that the picture was written to its end; its content is not
        // judged.
        EXPECT_NE(svg.find("</svg>"), std::string::npos);
        std::string name = source.filename().string();
        // Can't underflow, because MapSources returns only names that end in these nine
        // characters.
        name.resize(name.size() - std::string(".map.json").size());
        std::string error;
        EXPECT_TRUE(map_compiler::WriteFileAtomically(folder / (name + ".svg"), svg, error)) << error;
        // Prints the location so that whoever ran the tests can open the picture.
        std::printf("the review picture of %s: %s\n", name.c_str(), (folder / (name + ".svg")).c_str());
    }
}

}  // namespace
