// Map regions without the scene: RegionOutline's crossing queries and spans,
// MapRegionDef's rounded path, meshes, map-file record and JSON form, and
// MapRegion's optional flag. (The drawn regions are tested in the running
// player: Tests/Player/MapRegionPlayerTests.cpp.)

#include <cmath>
#include <string>
#include <vector>

#include "Game/App/Json/JsonAccess.h"
#include "Game/Hud/GameTuning.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Services/Gameplay/MapRegion.h"
#include "Game/Simulation/Trains/TrackSpan.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"
#include "Game/Tests/Support/WorldTestSupport.h"

namespace GameTests::map_region_tests
{

using Game::ColorPair;
using Game::ColourStyle;
using Game::LinkPath;
using Game::MapDefinition;
using Game::MapRegion;
using Game::MapRegionDef;
using Game::MapTheme;
using Game::MeshData;
using Game::PointPath;
using Game::RegionOutline;
using Game::Segment2D;
using Game::TrackSpan;
using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// A map whose theme's region style has this edge width.
Ref<MapDefinition> MapWithEdge(float edgeWidth)
{
    auto theme = New<MapTheme>();
    theme->mainColour = New<ColorPair>(Color32(240, 240, 230, 255), true);
    theme->style = New<ColourStyle>(New<ColorPair>(Color32(200, 210, 190, 255), true),
                                    New<ColorPair>(Color32(60, 60, 70, 255), true), edgeWidth);
    auto map = New<MapDefinition>();
    map->SetTheme(theme);
    return map;
}

// The order of the corners fixes the edge numbers used below: edge 0 lies on x = 0, edge 1 on y =
// size, edge 2 on x = size, and edge 3 runs back to the start along y = 0.
Ref<PointPath> Square(float size)
{
    auto path = New<PointPath>(true);
    path->AddPoint(0, 0);
    path->AddPoint(0, size);
    path->AddPoint(size, size);
    path->AddPoint(size, 0);
    return path;
}

// The number of vertices of a finished fill of the square.
std::int32_t SquareFillVertices(bool fringe)
{
    Ref<MeshData> mesh = Square(100)->CreateFill(PointPath::kFillTriangulated, nullptr, fringe);
    // The positions are read only after the refresh, which finishes the mesh.
    mesh->Refresh();
    return mesh->GetPositions()->Length();
}

Ref<LinkPath> PathOf(std::initializer_list<Segment2D> pieces)
{
    auto path = New<LinkPath>(nullptr);
    // Pieces go straight into the new path's own slots, and count has to rise with each one, since
    // it says how many slots are in use.
    for (const Segment2D& piece : pieces)
        (*path->pieces)[path->count++] = piece;
    return path;
}

// Turns a result into text so that a table row can state it whole. A null list reads "null" and an
// empty one reads as nothing, which keeps the two apart. Six decimals are printed, so 0.25 becomes
// "0.250000 " with a space behind it.
std::string Text(const Ref<quarn::List<float>>& list)
{
    if (!list)
        return "null";
    std::string out;
    for (float t : *list)
        out += std::to_string(t) + " ";
    return out;
}

// Points are rounded to whole units, so small float errors do not show. A span without an end is
// written as its start and "-open", as in "(90,0)-open ".
std::string Text(const RegionOutline::SpanList& spans)
{
    if (!spans)
        return "null";
    std::string out;
    auto point = [](Vector2 p) {
        return "(" + std::to_string(std::lround(p.x)) + "," + std::to_string(std::lround(p.y)) + ")";
    };
    for (const Ref<TrackSpan>& span : *spans)
        out += point(span->GetStartPoint()) + (span->IsOpenEnd() ? "-open " : "-" + point(span->GetEndPoint()) + " ");
    return out;
}

// Sets the facet types and the circle's segment count before each test, because the meshes and
// rounded corners made here depend on these global settings.
class MapRegionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game::FacetType::InitBuiltIns();
        Game::GameTuning::CircleSegments = 32;
    }
};

TEST_F(MapRegionTest, OutlineEdgesAndCorners)
{
    auto outline = New<RegionOutline>(Square(100));
    ASSERT_EQ(outline->GetEdgeCount(), 4);
    // The fourth edge goes from (100, 0) back to (0, 0).
    EXPECT_EQ(outline->GetEdge(3).GetStart().x, 100.0f);
    EXPECT_EQ(outline->GetEdge(3).GetEnd().x, 0.0f) << "the last edge closes the outline";
    // Corner numbers wrap round, so corner 4 is corner 0 again. Edge numbers do not, and edge 4
    // raises.
    EXPECT_EQ(outline->GetCorner(4).x, 0.0f);
    EXPECT_EQ(outline->GetCorner(2).y, 100.0f);
    // The outline alone answers false even for the centre of the square.
    EXPECT_FALSE(outline->ContainsPoint(50, 50));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { outline->GetEdge(4); }));
}

TEST_F(MapRegionTest, CrossingParameters)
{
    auto outline = New<RegionOutline>(Square(100));
    struct Row
    {
        const char* name;
        Segment2D segment;
        bool descending;
        const char* expected;
    };
    // Each value is the fraction of the way along the segment. From x = -50 to 150 is 200 units,
    // so the side at x = 0 is met at 50 / 200 = 0.25 and the side at x = 100 at 150 / 200 = 0.75.
    // The diagonal meets two edges at (0, 0), halfway, and two at (100, 100), its end, and each
    // pair counts once. A segment that meets no edge gives null, not an empty list.
    const Row rows[] = {
        {"through", Segment2D(-50, 50, 150, 50), false, "0.250000 0.750000 "},
        {"through, descending", Segment2D(-50, 50, 150, 50), true, "0.750000 0.250000 "},
        {"through a corner: two edges, one value", Segment2D(-100, -100, 100, 100), false, "0.500000 1.000000 "},
        {"inside", Segment2D(10, 10, 90, 90), false, "null"},
        {"beside", Segment2D(-10, 0, -10, 100), false, "null"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Text(outline->CrossingParameters(row.segment, row.descending)), row.expected) << row.name;
}

TEST_F(MapRegionTest, CrossingSpansPairThePointsAlongThePath)
{
    auto outline = New<RegionOutline>(Square(100));
    // In at (0, 50), out at (100, 50), back over (100, 50) (within 1 of the
    // last point: dropped) and down through (90, 0).
    Ref<LinkPath> three = PathOf({Segment2D(-10, 50, 110, 50), Segment2D(110, 50, 90, 50), Segment2D(90, 50, 90, -10)});
    // Three points are left after the drop. The first two make a span, and the odd last one starts
    // a span that stays open.
    EXPECT_EQ(Text(outline->FindCrossingSpans(three, false)), "(0,50)-(100,50) (90,0)-open ");
    // Taken from the far end the points pair differently: (90, 0) now goes with (100, 50), and (0,
    // 50) is the one left over.
    EXPECT_EQ(Text(outline->FindCrossingSpans(three, true)), "(90,0)-(100,50) (0,50)-open ");
    // A corner cut shorter than 12 units is no span.
    Ref<quarn::List<Ref<TrackSpan>>> corner = outline->FindCrossingSpans(PathOf({Segment2D(-2, 5, 5, -2)}), false);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->Count(), 0);
    EXPECT_EQ(Text(outline->FindCrossingSpans(PathOf({Segment2D(10, 10, 20, 20)}), false)), "null");

    // Without an end a span's length is -1, and its midpoint is simply its start. From (3, 4) to
    // (9, 12) the steps are 6 and 8, so the length is 10 and the midpoint (6, 8).
    auto open = New<TrackSpan>();
    EXPECT_EQ(open->GetLength(), -1.0f);
    open->SetStartPoint(Vector2(3, 4));
    EXPECT_EQ(open->GetMidpoint().x, 3.0f);
    open->SetEndPoint(9, 12);
    EXPECT_EQ(open->GetLength(), 10.0f);
    EXPECT_EQ(open->GetMidpoint().y, 8.0f);
}

TEST_F(MapRegionTest, RoundedPathAndMeshesFollowTheRegionStyle)
{
    // With no radius to apply, the region hands back its own path object, not an equal copy. This
    // covers -1, the radius of a region that was never given one.
    for (float radius : {0.0f, -1.0f})
    {
        auto region = New<MapRegionDef>(MapWithEdge(0));
        region->SetPath(Square(100));
        region->SetCornerRadius(radius);
        EXPECT_EQ(region->GetRoundedPath(), region->GetPath()) << radius;
    }
    auto rounded = New<MapRegionDef>(MapWithEdge(0));
    rounded->SetPath(Square(100));
    rounded->SetCornerRadius(10);
    Ref<PointPath> path = rounded->GetRoundedPath();
    EXPECT_NE(path, rounded->GetPath());
    EXPECT_TRUE(path->get_Closed());
    // A rounded corner takes more than one point, so the square ends up with more than its 4.
    EXPECT_GT(path->get_Count(), 4);

    // Without an edge: no edge mesh, and the fill carries the soft fringe.
    auto plain = New<MapRegionDef>(MapWithEdge(0));
    plain->SetPath(Square(100));
    Ref<MeshData> fill = plain->GetFillMesh();
    ASSERT_TRUE(fill);
    EXPECT_EQ(plain->GetFillMesh(), fill) << "kept";
    EXPECT_FALSE(plain->GetEdgeMesh());
    EXPECT_EQ(fill->GetPositions()->Length(), SquareFillVertices(true));

    auto edged = New<MapRegionDef>(MapWithEdge(3));
    edged->SetPath(Square(100));
    // With an edge the fill has no fringe, so its vertex count is that of the plain fill.
    EXPECT_EQ(edged->GetFillMesh()->GetPositions()->Length(), SquareFillVertices(false));
    Ref<MeshData> edge = edged->GetEdgeMesh();
    ASSERT_TRUE(edge);
    EXPECT_EQ(edged->GetEdgeMesh(), edge);
    // If the two counts were equal, the comparisons above would pass whichever fill the region had
    // built.
    EXPECT_NE(SquareFillVertices(true), SquareFillVertices(false)) << "the fringe shows";
}

TEST_F(MapRegionTest, RecordsWithAndWithoutMeshes)
{
    struct Row
    {
        const char* name;
        float edgeWidth;
        bool hasVisuals;
        std::int32_t meshes;
    };
    // The edge width counts only when the region has visuals: a width of 3 without them still
    // writes no mesh.
    const Row rows[] = {{"no visuals", 3, false, 0}, {"fill only", 0, true, 1}, {"fill and edge", 3, true, 2}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<MapDefinition> map = MapWithEdge(row.edgeWidth);
        auto region = New<MapRegionDef>(map);
        region->SetPath(Square(100));
        region->SetCornerRadius(4.0f);
        region->SetUseThemeColour(true);
        region->SetHasVisuals(row.hasVisuals);
        bool written = false;
        const Bytes record = Written([&](auto w) { written = region->Write(w); });
        EXPECT_TRUE(written);
        // The expected bytes are put together by hand, so a change in the order or size of any
        // field fails here. The fixed part is 4 + 1 + 32 + 4 + 3 = 44 bytes.
        Bytes head = Cat({
            I32(4), Flag(true),                                                      // the outline: 4 corners, closed
            F32(0), F32(0), F32(0), F32(100), F32(100), F32(100), F32(100), F32(0),  // the corners
            F32(4.0f),                                                               // corner radius
            Flag(true), Flag(false), Flag(row.hasVisuals),  // use theme colour, optional, has visuals
        });
        // Meshes follow the flags, the fill before the edge, and nothing in the record counts
        // them, so the reader has to work out how many to expect.
        if (row.meshes > 0)
            head = Cat({head, Written([&](auto w) { region->GetFillMesh()->Write(w); })});
        if (row.meshes > 1)
            head = Cat({head, Written([&](auto w) { region->GetEdgeMesh()->Write(w); })});
        EXPECT_EQ(record, head);

        Ref<quarn::BinaryReader> reader = ReaderOver(record);
        Ref<MapRegionDef> back = MapRegionDef::Read(reader, map);
        // Reading must use up the record exactly, since other data can follow it in a map file.
        EXPECT_EQ(BytesLeft(reader), 0);
        EXPECT_EQ(back->GetMap(), map);
        EXPECT_EQ(back->GetCornerRadius(), 4.0f);
        EXPECT_TRUE(back->GetUseThemeColour());
        EXPECT_FALSE(back->IsOptional());
        EXPECT_EQ(back->HasVisuals(), row.hasVisuals);
        // Looks at the fields, not the getters, because GetFillMesh and GetEdgeMesh build a mesh
        // when none is kept and would hide one that was not read.
        EXPECT_EQ(static_cast<bool>(back->fillMesh), row.meshes > 0);
        EXPECT_EQ(static_cast<bool>(back->edgeMesh), row.meshes > 1);
        // Writing the region that was read must give the same bytes again, which also compares the
        // contents of the meshes.
        EXPECT_EQ(Written([&](auto w) { back->Write(w); }), record);
    }
}

TEST_F(MapRegionTest, BadRecordsAndUnbuildableMeshes)
{
    Ref<MapDefinition> map = MapWithEdge(0);
    // A sound start for the bad records: three corners, closed, at (0, 0), (0, 10) and (10, 0),
    // then a corner radius of 0.
    const Bytes head = Cat({I32(3), Flag(true), F32(0), F32(0), F32(0), F32(10), F32(10), F32(0), F32(0)});
    struct Row
    {
        const char* name;
        Bytes record;
    };
    // The first record fails on its corner count of -1. The second gets through its three flags,
    // the last of which announces visuals, and fails in the mesh that follows.
    const Row rows[] = {
        {"an outline the path reader refuses", Cat({I32(-1), Flag(true)})},
        {"a fill mesh the mesh reader refuses", Cat({head, Flag(false), Flag(false), Flag(true), I32(2), I32(3)})},
    };
    for (const Row& row : rows)
    {
        LogCapture log;
        EXPECT_TRUE(Raises<quarn::IOException>([&] { MapRegionDef::Read(ReaderOver(row.record), map); })) << row.name;
        EXPECT_FALSE(log.Texts().empty()) << "the reader says why";
    }
    // Only one of the three flags is there, so the data runs out in the middle of the record.
    EXPECT_TRUE(Raises<quarn::EndOfStreamException>([&] {
        MapRegionDef::Read(ReaderOver(Cat({head, Flag(false)})), map);
    }));

    // Corners on one line cannot be filled: the record stops after the flags.
    auto flat = New<MapRegionDef>(map);
    for (float x : {0.0f, 5.0f, 10.0f, 20.0f})
        flat->GetPath()->AddPoint(x, 0.0f);
    flat->SetHasVisuals(true);
    // Starts true, so that the false checked below can only come from Write.
    bool written = true;
    const Bytes record = Written([&](auto w) { written = flat->Write(w); });
    EXPECT_FALSE(written);
    // Corner count, closed flag, four corners of 8 bytes, radius and three flags: 44 bytes and no
    // part of a mesh.
    EXPECT_EQ(record.size(), 4u + 1u + 4u * 8u + 4u + 3u);
}

TEST_F(MapRegionTest, FromJson)
{
    Ref<MapDefinition> map = MapWithEdge(0);
    auto parse = [&](const char* json) {
        return MapRegionDef::FromJson(map, Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(quarn::Str(json))));
    };
    // Only the corners are required. The path is closed without being told to, the radius falls
    // back to -1 and every flag to false.
    Ref<MapRegionDef> bare = parse(R"({"corners": [[0, 0], [0, 10], [10, 0]]})");
    EXPECT_TRUE(bare->GetPath()->get_Closed());
    EXPECT_EQ(bare->GetPath()->get_Count(), 3);
    EXPECT_EQ(bare->GetCornerRadius(), -1.0f);
    EXPECT_FALSE(bare->GetUseThemeColour() || bare->IsOptional() || bare->GetFlagB() || bare->HasVisuals() ||
                 bare->GetFlagA());
    EXPECT_EQ(bare->GetMap(), map);

    Ref<MapRegionDef> full = parse(R"({"corners": [[0, 0], [0, 10], [10, 0]], "useThemeColour": true,
        "optional": true, "flagB": true, "hasVisuals": true, "flagA": true, "cornerRadius": 2.5})");
    EXPECT_TRUE(full->GetUseThemeColour() && full->IsOptional() && full->GetFlagB() && full->HasVisuals() &&
                full->GetFlagA());
    EXPECT_EQ(full->GetCornerRadius(), 2.5f);
    // One key switches on its own flag and leaves the others at their defaults.
    Ref<MapRegionDef> some = parse(R"({"corners": [[0, 0], [0, 10], [10, 0]], "optional": true})");
    EXPECT_TRUE(some->IsOptional());
    EXPECT_FALSE(some->GetUseThemeColour());

    // Missing corners and a corner with a single number are refused in the same way.
    for (const char* bad : {R"({})", R"({"corners": [[0, 0], [4]]})"})
        EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { parse(bad); })) << bad;
    EXPECT_EQ(New<MapRegionDef>()->GetCornerRadius(), -1.0f);
}

TEST_F(MapRegionTest, AnUndrawnRegionHasNoNodes)
{
    WorldScope surroundings;
    // Without visuals, or in a preset-mode world, a region makes no nodes,
    // so it needs no draw layers.
    Ref<MapDefinition> map = MapWithEdge(3);
    auto definition = New<MapRegionDef>(map);
    definition->SetPath(Square(100));
    definition->SetOptional(true);
    for (bool preset : {false, true})
    {
        // Each round has a single reason for drawing nothing: first an ordinary world with visuals
        // off, then a preset world with visuals on.
        definition->SetHasVisuals(preset);
        auto region = New<MapRegion>(New<Game::WorldController>(map, nullptr, 0, preset), definition);
        EXPECT_FALSE(region->GetFill());
        EXPECT_FALSE(region->GetEdge());
        // Asking for the region to be shown has no effect without nodes, and the calls after it
        // must also cope with having none.
        region->SetShown(true);
        EXPECT_FALSE(region->IsShown());
        region->SetAlpha(100);
        region->Recolour();
        region->Detach();
        EXPECT_TRUE(region->IsOptional());
        EXPECT_FALSE(region->FindCrossingSpans(PathOf({Segment2D(-10, 50, 110, 50)}), false))
            << "an optional region reports no crossings";
        EXPECT_FALSE(region->ContainsPoint(50, 50));
    }
    // The same path through the same square now gives its span, so it was the optional flag that
    // suppressed it, not the missing nodes.
    definition->SetOptional(false);
    definition->SetHasVisuals(false);
    auto kept = New<MapRegion>(New<Game::WorldController>(map, nullptr, 0, false), definition);
    EXPECT_EQ(Text(kept->FindCrossingSpans(PathOf({Segment2D(-10, 50, 110, 50)}), false)), "(0,50)-(100,50) ");
    // Both the world and the definition are required; a null for either raises in the constructor.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { New<MapRegion>(nullptr, definition); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>(
        [&] { New<MapRegion>(New<Game::WorldController>(map, nullptr, 0, false), nullptr); }));
}

}  // namespace GameTests::map_region_tests
