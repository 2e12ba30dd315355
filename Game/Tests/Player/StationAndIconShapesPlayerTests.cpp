// The shape library's station symbols, vehicle bodies and interface icons in
// the running player: outlines and fill modes, the per-type entries and their
// nodes, the themed two-colour symbols with the marker read back from the
// engine mesh, the vehicle lengths and the body cache, every icon's node
// (kind, draw order, engine layer, scale, colours) over its shared mesh, and
// the check mark and badges built at their size.

#include <cmath>
#include <string>
#include <vector>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Foundation/Direction8.h"
#include "Game/Scene2D/Drawables/MeshNodeHolder.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Platform/Quarn/QuarnTesting.h"

namespace GameTests::station_icon_player_tests
{

using namespace shape_player;
using Game::ColorPair;
using Game::ColourStyle;
using Game::MapTheme;
using Game::MeshNodeHolder;
using Game::PointPath;
using Game::SceneContainer;
using Game::UiPalette;
using quarn::testing::Raises;

// The default main colour of Theme below. With it the walker icon takes the first colour of its
// palette pair, while the darker (54, 50, 55) used further down selects the second.
const Color32 kLight(240, 240, 240, 255);
const Color32 kDark(40, 40, 40, 255);

// A theme whose first style is (first pair, second pair, value).
Ref<MapTheme> Theme(float ringWidth, Color32 main = kLight)
{
    auto theme = New<MapTheme>();
    theme->mainColour = New<ColorPair>(main, true);
    // The two colours of a pair differ by one in the three colour channels, so an exact comparison
    // shows which of them was taken.
    theme->firstStyle =
        New<ColourStyle>(New<ColorPair>(Color32(10, 20, 30, 255), Color32(11, 21, 31, 255)),
                         New<ColorPair>(Color32(200, 100, 50, 255), Color32(201, 101, 51, 255)), ringWidth);
    return theme;
}

// The profile's alternate-palette preference for the scope.
class AlternatePalette
{
public:
    // Remembers the query that was set and replaces it with one that answers true. The destructor
    // puts the old one back, also when a failed ASSERT leaves the test early.
    AlternatePalette() : m_Previous(Game::g_AlternatePaletteQuery)
    {
        Game::g_AlternatePaletteQuery = [] { return true; };
    }
    ~AlternatePalette() { Game::g_AlternatePaletteQuery = m_Previous; }
    // Not copyable: a copy would restore the saved query when it is destroyed, while the original
    // scope is still running.
    AlternatePalette(const AlternatePalette&) = delete;
    AlternatePalette& operator=(const AlternatePalette&) = delete;

private:
    Game::AlternatePaletteQuery m_Previous;
};

std::vector<Vector2> PointsOf(const Ref<PointPath>& path)
{
    std::vector<Vector2> points;
    for (std::int32_t i = 0; i < path->get_Count(); ++i)
        points.push_back(path->GetPoint(i));
    return points;
}

// Matches by distance, because the builders' float arithmetic need not reproduce the expected
// corner exactly. The comparison is strict, so a tolerance of zero would match nothing.
bool HasPosition(const std::vector<Vector2>& points, Vector2 p, float tolerance = 1e-4f)
{
    return std::any_of(points.begin(), points.end(), [&](Vector2 q) { return (q - p).get_magnitude() < tolerance; });
}

// ---- Station outlines -------------------------------------------------------------------

TEST_F(ShapeLibraryInPlayer, StationOutlinesAreBuiltAtTheirSizeClockwise)
{
    // The circle: 32 points from the top at 0.55 s, the small one 16.
    Ref<PointPath> circle = ShapeLibrary::BuildStationOutline(1, 0, 36.0f);
    ASSERT_EQ(circle->get_Count(), 32);
    EXPECT_TRUE(circle->get_Closed());
    // Point 0 lies on the vertical axis at 0.55 times 36, which is 19.8, and point 1 lies to its
    // right. From the top, that is the clockwise direction.
    EXPECT_NEAR(circle->GetPoint(0).x, 0.0f, 1e-6f);
    EXPECT_NEAR(circle->GetPoint(0).y, 0.55f * 36.0f, 1e-5f);
    EXPECT_GT(circle->GetPoint(1).x, 0.0f);
    EXPECT_EQ(ShapeLibrary::BuildStationOutline(1, 1, 15.0f)->get_Count(), 16);

    struct Row
    {
        std::int32_t type;
        std::int32_t variant;
        std::size_t count;
        Vector2 first;
    };
    // A row gives the point count and the first point, written as the shape's factors times the
    // size: 36 for variant 0 and 15 for variant 1. The cross, for example, starts at x = -0.21 *
    // 1.133 * 36, about -8.57, and y = 0.5 * 1.133 * 36, about 20.39. The first point matters
    // beyond the outline's look, since a fan fill can start from it.
    const Row rows[] = {
        {2, 0, 3, {0.0f, 0.67f * 36}},
        {2, 1, 3, {0.0f, 0.5f * 15}},
        {4, 0, 4, {-0.5f * 36, -0.5f * 36}},
        {8, 0, 12, {-0.21f * 1.133f * 36, 0.5f * 1.133f * 36}},
        {8, 1, 12, {-0.21f * 1.05f * 15, 0.5f * 1.05f * 15}},
        {16, 0, 4, {-0.635f * 36, 0.0f}},
        {16, 1, 4, {-0.55f * 15, 0.0f}},
        {32, 0, 16, {-0.5f * 36, -0.5f * 36}},
        {64, 1, 5, {-0.68f * 15, 0.25f * 15}},
        {128, 0, 5, {0.0f, 0.6f * 36}},
        {128, 1, 5, {0.0f, (0.5f * 1.05f + 0.025f) * 15}},
        {256, 0, 10, {-0.204582f * 36, 0.296432f * 36}},
        {256, 1, 10, {0.0f, (0.52f * 1.075f + 0.0375f) * 15}},
        {512, 0, 18, {-0.56554f * 36, -0.034196f * 36}},
        {512, 1, 18, {-0.56554f * 0.95f * 15, (-0.034196f - 0.1f) * 0.95f * 15}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE("type " + std::to_string(row.type) + " variant " + std::to_string(row.variant));
        Ref<PointPath> path =
            ShapeLibrary::BuildStationOutline(row.type, row.variant, row.variant == 0 ? 36.0f : 15.0f);
        ASSERT_TRUE(path);
        EXPECT_EQ(static_cast<std::size_t>(path->get_Count()), row.count);
        EXPECT_NEAR((path->GetPoint(0) - row.first).get_magnitude(), 0.0f, 1e-4f);
        // Clockwise: the signed area is negative with y up.
        double area = 0.0;
        for (std::int32_t i = 0; i < path->get_Count(); ++i)
        {
            // In the last pass i + 1 equals the count, so the sum relies on GetPoint wrapping
            // round to the first point. Without that closing edge the area would be wrong.
            const Vector2 a = path->GetPoint(i), b = path->GetPoint(i + 1);
            // Adds up twice the signed area, of which just the sign is used. For the square of
            // side 36 the first edge, from (-18, -18) to (-18, 18), adds -648, and the four edges
            // together give -2592.
            area += double(a.x) * b.y - double(b.x) * a.y;
        }
        EXPECT_LT(area, 0.0);
    }
    // The small star's points 4..1 mirrored.
    const std::vector<Vector2> star = PointsOf(ShapeLibrary::BuildStationOutline(256, 1, 1.0f));
    // Point 9 mirrors point 1, point 8 mirrors 2, and so on to point 6 and point 4. The comparison
    // is exact because mirroring changes nothing but the sign of x. Points 0 and 5 have no
    // partner.
    for (std::size_t i = 1; i <= 4; ++i)
        EXPECT_EQ(star[10 - i], Vector2(-star[i].x, star[i].y)) << i;

    // The types are single bits from 1 to 512. A combination such as 3 or 5, a bit beyond the
    // range, zero and a negative value give null instead of an outline.
    for (std::int32_t type : {0, 3, 5, 1024, -1})
        EXPECT_FALSE(ShapeLibrary::BuildStationOutline(type, 0, 36.0f)) << type;

    // Fill mode 1 for the cross and the star (bit tests), 0 for the others.
    for (std::int32_t type : {1, 2, 4, 16, 32, 64, 128, 512})
        EXPECT_EQ(ShapeLibrary::StationFillMode(type), 0) << type;
    // 9 and 260 are combinations without an outline of their own. They still give mode 1, because
    // the bit of the cross or the star is set in them.
    for (std::int32_t type : {8, 256, 8 | 1, 256 | 4})
        EXPECT_EQ(ShapeLibrary::StationFillMode(type), 1) << type;
}

TEST_F(ShapeLibraryInPlayer, StationEntriesAreBuiltOnceWithTheirBandFillAndSmallSymbol)
{
    Ref<ShapeLibrary> library = Library();
    Ref<Game::StationShapeEntry> square = library->GetStationShapeEntry(4);
    // The second request must return the same entry object, and the count of one confirms that no
    // further entry was added.
    EXPECT_EQ(library->GetStationShapeEntry(4), square);
    EXPECT_EQ(library->stationShapes->Count(), 1);
    EXPECT_EQ(square->get_Type(), 4);
    EXPECT_EQ(library->GetStationFill(4), square->get_StationFill());
    EXPECT_EQ(library->GetSmallStationSymbol(4), square->get_SmallSymbol());
    // The band, fill and small symbol belong to the entry itself, but themed symbols are added
    // when a theme asks for them.
    EXPECT_EQ(square->get_ThemedSymbols()->Count(), 0);
    // The band: 7 each side of the outline at size 36; the fill at 36; the
    // small symbol at 15.
    ExpectBox(BoxOf(square->get_OutlineBand()), {-25.0f, 25.0f, -25.0f, 25.0f}, 1e-4f, "band");
    const std::vector<Vector2> band = SolidPositions(square->get_OutlineBand());
    // The outline's corner is 18 from the middle, so a band 7 to either side reaches from 11 to
    // 25. A corner at 18 is present too: the band has vertices on the outline itself.
    EXPECT_TRUE(HasPosition(band, Vector2(-11.0f, -11.0f)));
    EXPECT_TRUE(HasPosition(band, Vector2(18.0f, 18.0f)));
    ExpectBox(BoxOf(square->get_StationFill()), {-18.0f, 18.0f, -18.0f, 18.0f}, 1e-5f, "fill");
    ExpectBox(BoxOf(square->get_SmallSymbol()), {-7.5f, 7.5f, -7.5f, 7.5f}, 1e-5f, "small");
    // A fan from the first point: no centre vertex.
    EXPECT_EQ(SolidPositions(square->get_StationFill()).size(), 4u);

    // The cross fans from its middle; the small circle has 16 points.
    EXPECT_TRUE(HasPosition(SolidPositions(library->GetStationFill(8)), Vector2(0.0f, 0.0f)));
    EXPECT_EQ(SolidPositions(library->GetSmallStationSymbol(1)).size(), 16u);

    // A type without an outline fails and adds no entry.
    const std::int32_t entries = library->stationShapes->Count();
    // The missing outline raises before the entry is stored. The count taken beforehand shows that
    // the failed type leaves nothing behind for a later request to find.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { library->GetStationShapeEntry(3); }));
    EXPECT_EQ(library->stationShapes->Count(), entries);

    // The arguments are colour, type, draw group and engine layer. The node is new, but its mesh
    // is the one kept in the entry for the type.
    Ref<MeshObjectNode> fill = library->CreateStationFillNode(kRed, 1, 5, 0);
    EXPECT_EQ(fill->get_Mesh(), library->GetStationFill(1));
    EXPECT_EQ(fill->get_GroupNumber(), 5);
    EXPECT_EQ(fill->get_EngineLayer(), 0);
    EXPECT_EQ(fill->get_Color(), kRed);
    Ref<MeshObjectNode> outline = library->CreateOutlineBandNode(4, kBlue);
    EXPECT_EQ(outline->get_Mesh(), square->get_OutlineBand());
    // Unlike the fill node, the outline node is given no group by the caller. The library places
    // it in its own layer.
    EXPECT_EQ(outline->get_GroupNumber(), Layers()->GetLayer13Index());
    EXPECT_EQ(outline->get_EngineLayer(), 0);
    EXPECT_EQ(outline->get_Color(), kBlue);
}

// ---- Themed two-colour symbols ----------------------------------------------------------

// The second texture coordinates of the node's engine mesh.
std::vector<Vector2> Markers(const Ref<MeshData>& mesh)
{
    Ref<quarn::Array<Vector2>> uv2 =
        mesh->GetEngineMesh()->GetChannelArray<Vector2>(OmbraEngine::Mesh::InternalShaderChannel::TexCoord1);
    return std::vector<Vector2>(uv2->begin(), uv2->end());
}

TEST_F(ShapeLibraryInPlayer, MergeTwoToneMarksTheFirstMeshAndLeavesBothAsTheyWere)
{
    Ref<MeshData> first = ShapeLibrary::Fill(ShapeLibrary::BuildStationOutline(4, 0, 10.0f), 0, "first");
    first->Refresh();
    Ref<MeshData> second = ShapeLibrary::Stroke(ShapeLibrary::BuildStationOutline(4, 0, 20.0f), 2.0f, 0);
    second->Refresh();
    // Copies by value, taken before the merge. References to the live arrays would change along
    // with them and could not show a merge that wrote into its inputs.
    const std::vector<Vector2> firstBefore(first->GetPositions()->begin(), first->GetPositions()->end());
    const std::vector<Vector2> secondBefore(second->GetPositions()->begin(), second->GetPositions()->end());

    Ref<MeshData> merged = ShapeLibrary::MergeTwoTone(first, second);
    // The vertices of the first mesh come first in the merged one, so its vertex count is the
    // border between the two parts.
    const std::int32_t c = first->GetPositions()->Length();
    ASSERT_EQ(merged->GetPositions()->Length(), c + second->GetPositions()->Length());
    const std::vector<Vector2> markers = Markers(merged);
    ASSERT_EQ(markers.size(), static_cast<std::size_t>(merged->GetPositions()->Length()));
    // The marker is (1, 0) for an index below the border and (0, 0) from there on. It is how the
    // two parts stay distinguishable inside a single mesh.
    for (std::size_t i = 0; i < markers.size(); ++i)
        EXPECT_EQ(markers[i], i < static_cast<std::size_t>(c) ? Vector2(1.0f, 0.0f) : Vector2(0.0f, 0.0f)) << i;
    for (std::int32_t i = 0; i < c; ++i)
        EXPECT_EQ((*merged->GetPositions())[i], firstBefore[i]);

    EXPECT_EQ(std::vector<Vector2>(first->GetPositions()->begin(), first->GetPositions()->end()), firstBefore);
    EXPECT_EQ(std::vector<Vector2>(second->GetPositions()->begin(), second->GetPositions()->end()), secondBefore);
    // The first input still has no engine mesh, so merging worked from its arrays and did not
    // create one as a side effect.
    EXPECT_FALSE(OmbraEngine::Object::op_Inequality(first->engineMesh, nullptr));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { ShapeLibrary::MergeTwoTone(first, nullptr); }));
}

TEST_F(ShapeLibraryInPlayer, ThemedSymbolsAreTwoColourMeshesKeyedByTheTheme)
{
    Ref<ShapeLibrary> library = Library();
    Ref<MapTheme> theme = Theme(6.0f);
    Ref<MeshNodeHolder> holder = library->CreateThemedStationSymbol(theme, 1, 1, false);
    ASSERT_EQ(holder->get_ChildCount(), 1);
    Ref<MeshObjectNode> node = holder->get_ContentNode();
    // The holder's content node is also its single child, so reading either gives the node that is
    // drawn.
    EXPECT_EQ(holder->GetChildAt(0), node);
    EXPECT_EQ(node->get_GroupNumber(), Layers()->GetLayer16Index());
    EXPECT_EQ(node->get_EngineLayer(), 1);
    EXPECT_TRUE(node->alternateShader);
    // The ring in the style's second pair, the centre in its first.
    EXPECT_EQ(node->get_Color(), Color32(200, 100, 50, 255));
    EXPECT_EQ(node->get_SecondaryColor(), Color32(10, 20, 30, 255));

    // The centre (marked 1) at size 36 - 3 without a soft edge; the ring
    // (marked 0) from radius 19.8 inward by 6.
    Ref<MeshData> mesh = node->get_Mesh();
    // The merged mesh has lost its parts as separate objects, so the loop sorts the vertices by
    // marker and measures the distance of either part from the middle.
    const std::vector<Vector2> markers = Markers(mesh);
    float centreRadius = 0.0f, ringInner = 1e9f, ringOuter = 0.0f;
    // The starting values are chosen so that the first vertex of a part replaces them. If the ring
    // had no vertices, ringInner would stay at 1e9 and the check below would fail.
    for (std::size_t i = 0; i < markers.size(); ++i)
    {
        const float r = (*mesh->GetPositions())[static_cast<std::int32_t>(i)].get_magnitude();
        if (markers[i].x == 1.0f)
        {
            centreRadius = std::max(centreRadius, r);
            continue;
        }
        ringInner = std::min(ringInner, r);
        ringOuter = std::max(ringOuter, r);
    }
    // With the value 6 the centre is built at 36 - 6 / 2 = 33 and has radius 18.15. The ring runs
    // from 19.8 inward to about 13.8, so the two overlap by more than 4 and no gap shows between
    // them.
    EXPECT_NEAR(centreRadius, 0.55f * 33.0f, 1e-4f);
    EXPECT_NEAR(ringOuter, 0.55f * 36.0f, 1e-3f);
    // The tolerance is wider here because the outline is a polygon of 32 sides. Moving its sides
    // in by 6 moves a corner by 6 / cos(pi / 32), about 6.03.
    EXPECT_NEAR(ringInner, 0.55f * 36.0f - 6.0f, 0.05f);
    // Checks the vertices of the centre alone; the ring may have softer edges.
    for (std::int32_t i = 0; i < mesh->GetAlphas()->Length(); ++i)
    {
        if (markers[static_cast<std::size_t>(i)].x == 1.0f)
        {
            EXPECT_EQ((*mesh->GetAlphas())[i], 255) << "the centre has no soft edge";
        }
    }

    // The same theme object again: the same mesh; a new object with the same
    // colours: a mesh of its own.
    EXPECT_EQ(library->CreateThemedStationSymbol(theme, 1, 0, false)->get_ContentNode()->get_Mesh(), mesh);
    // The key is the theme object and not its colours: an equal theme built separately does not
    // find the mesh of the first.
    EXPECT_NE(library->CreateThemedStationSymbol(Theme(6.0f), 1, 0, false)->get_ContentNode()->get_Mesh(), mesh);
    // Three requests have been made by now, two of them with the same theme object, which leaves
    // two entries.
    EXPECT_EQ(library->GetStationShapeEntry(1)->get_ThemedSymbols()->Count(), 2);

    // Single colour: both parts in the second pair; the alternate palette
    // takes each pair's second colour.
    Ref<MeshObjectNode> single = library->CreateThemedStationSymbol(theme, 1, 0, true)->get_ContentNode();
    EXPECT_EQ(single->get_SecondaryColor(), Color32(200, 100, 50, 255));
    {
        // Limited to this block, so that the checks after it see the previous palette again.
        AlternatePalette alternate;
        // The colours sit on the node and not in the mesh, so a change of palette needs no change
        // to the mesh kept for the theme.
        Ref<MeshObjectNode> dark = library->CreateThemedStationSymbol(theme, 1, 0, false)->get_ContentNode();
        EXPECT_EQ(dark->get_Color(), Color32(201, 101, 51, 255));
        EXPECT_EQ(dark->get_SecondaryColor(), Color32(11, 21, 31, 255));
    }

    EXPECT_TRUE(
        Raises<quarn::NullReferenceException>([&] { library->CreateThemedStationSymbol(nullptr, 1, 0, false); }));
    // Type 3 has no outline, so the request fails in the same way as the one without a theme.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { library->CreateThemedStationSymbol(theme, 3, 0, false); }));
}

TEST_F(ShapeLibraryInPlayer, TheRingsOfTheCrossAndTheStarAreNineEleventhsAsWide)
{
    Ref<ShapeLibrary> library = Library();
    // The cross's top arm: its ring's inner corner lies the ring's width in
    // from the arm's end and side.
    const float h = 1.133f * 36.0f;
    for (float value : {6.0f, 11.0f})
    {
        Ref<MeshData> mesh =
            library->CreateThemedStationSymbol(Theme(value), 8, 0, false)->get_ContentNode()->get_Mesh();
        // The factor is 9 / 11. The value 11 gives a ring 9 wide, and 6 gives about 4.91, which
        // puts the inner corner of the arm at about (3.66, 15.48).
        const float w = value * 0.8181818f;
        EXPECT_TRUE(HasPosition(SolidPositions(mesh), Vector2(0.21f * h - w, 0.5f * h - w), 1e-3f)) << value;
        // The centre is built at 36 - value / 2, the full value.
        const float c = 1.133f * (36.0f - value / 2.0f);
        EXPECT_TRUE(HasPosition(SolidPositions(mesh), Vector2(0.21f * c, 0.5f * c), 1e-3f)) << value;
    }
    // The square's ring is as wide as the value.
    Ref<MeshData> square = library->CreateThemedStationSymbol(Theme(6.0f), 4, 0, false)->get_ContentNode()->get_Mesh();
    // Half the side is 18, and the full ring width of 6 puts the inner corner at 12. With the
    // factor of the cross it would lie at about 13.1.
    EXPECT_TRUE(HasPosition(SolidPositions(square), Vector2(12.0f, 12.0f), 1e-3f));
}

// ---- Vehicle bodies ---------------------------------------------------------------------

TEST_F(ShapeLibraryInPlayer, VehicleBodiesTakeTheirLengthFromTheCapacity)
{
    struct Row
    {
        std::int32_t capacity;
        float length;
    };
    // The rows fit a base of 26 plus 6.5 for every started pair of capacity. Capacity 5 counts as
    // three pairs and gives 45.5, the same as 6, while 8 gives four pairs and 52.
    for (const Row& row :
         {Row{0, 26.0f}, Row{1, 32.5f}, Row{4, 39.0f}, Row{5, 45.5f}, Row{6, 45.5f}, Row{8, 52.0f}, Row{10, 58.5f}})
        EXPECT_FLOAT_EQ(ShapeLibrary::VehicleLength(row.capacity), row.length) << row.capacity;

    // These kinds share a plain rectangle centred on the origin: 26 wide and 39 long reaches 13 to
    // the sides and 19.5 to front and rear. The area check excludes overlapping or missing
    // triangles that the box alone would not show.
    for (std::int32_t kind : {2, 4, 6})
    {
        Ref<MeshData> plain = ShapeLibrary::BuildVehicleBody(kind, false, 26.0f, 39.0f);
        ExpectBox(BoxOf(plain), {-13.0f, 13.0f, -19.5f, 19.5f}, 0.0f, "plain");
        EXPECT_NEAR(Area(plain), 26.0 * 39.0, 1e-3);
    }
    // The pointed tip 0.4 W beyond the front, whatever the kind.
    for (std::int32_t kind : {2, 3, 5, 9})
    {
        Ref<MeshData> pointed = ShapeLibrary::BuildVehicleBody(kind, true, 26.0f, 39.0f);
        // The tip adds 0.4 * 26 = 10.4 in front of the half length 19.5. Its triangle adds 26 *
        // 10.4 / 2 = 135.2 to the body's area of 1014. Kind 5 is included although it has no body
        // without the tip.
        EXPECT_FLOAT_EQ(BoxOf(pointed).yMax, 19.5f + 10.4f) << kind;
        EXPECT_NEAR(Area(pointed), 26.0 * 39.0 + 26.0 * 10.4 / 2.0, 1e-3) << kind;
    }
    // The rounded nose: three rear triangles and a fan of 19 over 20 samples.
    Ref<MeshData> nose = ShapeLibrary::BuildVehicleBody(3, false, 26.0f, 40.0f);
    const auto& index = *nose->GetIndices();
    const auto& p = *nose->GetPositions();
    // Triangles 0 to 2 form the rear and 3 to 21 the fan, with three indices per triangle.
    // Nineteen fan triangles need twenty points on the curve, since neighbours share one.
    for (std::int32_t t = 3; t < 22; ++t)
        EXPECT_EQ(p[index[3 * t]], Vector2(0.0f, 0.0f)) << "fan triangle " << t;
    // The second index of the first fan triangle is the left end of the curve, and the third index
    // of the last one is the right end. Together they fix the fan's direction and show that it
    // spans the full width.
    EXPECT_EQ(p[index[3 * 3 + 1]], Vector2(-13.0f, 0.0f));
    EXPECT_EQ(p[index[3 * 21 + 2]], Vector2(13.0f, 0.0f));
    const float top = BoxOf(nose).yMax;
    // The rear sits at -20, half the length of 40, but the nose rises above 36. This body is
    // therefore not centred on its length as the rectangle is.
    EXPECT_GT(top, 0.9f * 40.0f);
    EXPECT_LT(top, 1.0f * 40.0f);
    EXPECT_FLOAT_EQ(BoxOf(nose).yMin, -20.0f);
    // Kinds without a body.
    for (std::int32_t kind : {5, 0, 7})
        EXPECT_EQ(ShapeLibrary::BuildVehicleBody(kind, false, 26.0f, 40.0f)->GetPositions()->Length(), 0) << kind;
}

TEST_F(ShapeLibraryInPlayer, VehicleBodyNodesShareTheCachedBodies)
{
    Ref<ShapeLibrary> library = Library();
    // The arguments are colour, kind, capacity, pointed, draw group and engine layer. The length
    // is not passed; it follows from the capacity.
    Ref<MeshObjectNode> first = library->CreateVehicleBodyNode(kRed, 2, 6, false, 5, 0);
    EXPECT_EQ(first->get_GroupNumber(), 5);
    EXPECT_EQ(first->get_EngineLayer(), 0);
    EXPECT_EQ(first->get_Color(), kRed);
    EXPECT_FLOAT_EQ(BoxOf(first->get_Mesh()).yMax, 45.5f / 2.0f);
    // Colour, group and layer differ from the first request, yet the mesh is shared: those three
    // belong to the node and are no part of the cache key.
    EXPECT_EQ(library->CreateVehicleBodyNode(kBlue, 2, 6, false, 27, 1)->get_Mesh(), first->get_Mesh());
    EXPECT_EQ(library->CreateVehicleBodyNode(kBlue, 2, 5, false, 5, 0)->get_Mesh() == first->get_Mesh(), false)
        << "capacity 5 is its own request, though as long";
    EXPECT_NE(library->CreateVehicleBodyNode(kBlue, 4, 6, false, 5, 0)->get_Mesh(), first->get_Mesh());

    // A pointed request of any kind is served by the pointed body of its capacity.
    Ref<MeshData> pointed = library->CreateVehicleBodyNode(kRed, 3, 6, true, 5, 0)->get_Mesh();
    // Capacity 6 gives the length 45.5, so the tip lies at 22.75 + 10.4 = 33.15.
    EXPECT_FLOAT_EQ(BoxOf(pointed).yMax, 45.5f / 2.0f + 10.4f);
    EXPECT_EQ(library->CreateVehicleBodyNode(kRed, 2, 6, true, 5, 0)->get_Mesh(), pointed);
    EXPECT_EQ(library->CreateVehicleBodyNode(kRed, 7, 6, true, 5, 0)->get_Mesh(), pointed);
    EXPECT_NE(library->CreateVehicleBodyNode(kRed, 3, 6, false, 5, 0)->get_Mesh(), pointed);
    // The five bodies are kind 2 at capacities 6 and 5, kind 4 at 6, kind 3 at 6, and one pointed
    // body at 6 that served the three pointed requests.
    EXPECT_EQ(library->vehicleShapes->Count(), 5);

    // Kind 5: a node over an empty mesh.
    Ref<MeshObjectNode> none = library->CreateVehicleBodyNode(kRed, 5, 6, false, 5, 0);
    // A kind without a body still gives a usable node, so the caller does not have to handle null.
    EXPECT_EQ(none->get_Mesh()->GetPositions()->Length(), 0);
}

// ---- Interface icons --------------------------------------------------------------------

TEST_F(ShapeLibraryInPlayer, IconNodesShareTheirOutlineMesh)
{
    Ref<ShapeLibrary> library = Library();
    struct Row
    {
        const char* name;
        // A plain function pointer is enough because the makers capture nothing and get the
        // library as an argument. A maker can then be called twice for its row.
        Ref<MeshObjectNode> (*make)(const Ref<ShapeLibrary>&);
    };
    const Row rows[] = {
        {"people", [](const Ref<ShapeLibrary>& l) { return l->CreatePeopleIcon(kRed, 30.0f); }},
        {"line graph", [](const Ref<ShapeLibrary>& l) { return l->CreateLineGraphIcon(kRed, 30.0f); }},
        {"video camera", [](const Ref<ShapeLibrary>& l) { return l->CreateVideoCameraIcon(kRed, 30.0f); }},
        {"medal", [](const Ref<ShapeLibrary>& l) { return l->CreateMedalIcon(kRed, 30.0f); }},
        {"share", [](const Ref<ShapeLibrary>& l) { return l->CreateShareIcon(kRed, 30.0f); }},
        {"speaker", [](const Ref<ShapeLibrary>& l) { return l->CreateSpeakerIcon(kRed, 30.0f); }},
        {"moon", [](const Ref<ShapeLibrary>& l) { return l->CreateMoonIcon(kRed, 30.0f); }},
        {"sun", [](const Ref<ShapeLibrary>& l) { return l->CreateSunIcon(kRed, 30.0f); }},
        {"bar chart", [](const Ref<ShapeLibrary>& l) { return l->CreateBarChartIcon(kRed, -1, 30.0f); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<MeshObjectNode> a = row.make(library);
        Ref<MeshObjectNode> b = row.make(library);
        // Two calls must give two nodes, as a scene node has its own colour and place, but both
        // must point at one mesh.
        EXPECT_NE(a, b);
        EXPECT_EQ(a->get_Mesh(), b->get_Mesh());
        // The shared mesh keeps no builder once it has been made.
        EXPECT_FALSE(a->get_Mesh()->builder);
        EXPECT_EQ(a->get_GroupNumber(), Layers()->GetLayer25Index());
        EXPECT_EQ(a->get_EngineLayer(), 1);
        EXPECT_EQ(a->get_Scale(), 30.0f);
        EXPECT_EQ(a->get_Color(), kRed);
        const Box box = BoxOf(a->get_Mesh());
        // The outlines are drawn at about unit size, with a little room beyond half a unit, and
        // the requested size of 30 appears in the node's scale. Building an outline at its final
        // size would defeat the shared mesh.
        EXPECT_GE(box.xMin, -0.6f);
        EXPECT_LE(box.xMax, 0.6f);
        EXPECT_GE(box.yMin, -0.6f);
        EXPECT_LE(box.yMax, 0.6f);
    }
    // The bar chart holds the half-size bars; its size is the node's scale.
    ExpectBox(BoxOf(library->CreateBarChartIcon(kRed, 3, 10.0f)->get_Mesh()), {-0.28f, 0.28f, -0.2f, 0.25f}, 0.0f,
              "bar chart");
    // The row above passed -1 and got the default layer 25. A group such as 3 is used as given.
    EXPECT_EQ(library->CreateBarChartIcon(kRed, 3, 10.0f)->get_GroupNumber(), 3);
    EXPECT_EQ(library->CreateBarChartIcon(kRed, 3, 10.0f)->get_Scale(), 10.0f);
}

TEST_F(ShapeLibraryInPlayer, WalkerIconIsColouredForTheTheme)
{
    Ref<ShapeLibrary> library = Library();
    // No theme is allowed here, unlike for the themed station symbols, and selects the first
    // colour of the pair.
    Ref<MeshObjectNode> walker = library->CreateWalkerIcon(nullptr, 37.0f);
    EXPECT_EQ(walker->get_GroupNumber(), Layers()->GetLayer21Index());
    EXPECT_EQ(walker->get_EngineLayer(), 0);
    EXPECT_EQ(walker->get_Scale(), 37.0f);
    EXPECT_EQ(walker->get_Color(), UiPalette::Get(2)->get_First());
    // The figure reaches much further to the left than to the right, so the icon is not centred on
    // its node horizontally.
    ExpectBox(BoxOf(walker->get_Mesh()), {-0.590613f, 0.03869f, -0.5f, 0.5f}, 1e-6f, "walker");
    EXPECT_EQ(library->CreateWalkerIcon(Theme(1.0f, Color32(54, 50, 55, 255)), 37.0f)->get_Color(),
              UiPalette::Get(2)->get_Second());
    EXPECT_EQ(library->CreateWalkerIcon(Theme(1.0f), 37.0f)->get_Color(), UiPalette::Get(2)->get_First());
    // Stays in force to the end of the test. The alternate palette selects the second colour even
    // without a theme.
    AlternatePalette alternate;
    EXPECT_EQ(library->CreateWalkerIcon(nullptr, 37.0f)->get_Color(), UiPalette::Get(2)->get_Second());
}

TEST_F(ShapeLibraryInPlayer, ArrowPointsAlongItsDirection)
{
    Ref<ShapeLibrary> library = Library();
    // At scale 1 the mesh can be compared directly. It points along positive x whatever direction
    // is asked for, because the direction goes into the node's rotation.
    const std::vector<Vector2> outline = SolidPositions(library->CreateArrowIcon(2, kRed, 4, 1, 1.0f)->get_Mesh());
    EXPECT_TRUE(HasPosition(outline, Vector2(0.5f, 0.0f), 1e-6f));
    EXPECT_TRUE(HasPosition(outline, Vector2(0.5f - 0.40305084f, -0.40305084f), 1e-6f));
    EXPECT_TRUE(HasPosition(outline, Vector2(0.11715729f, 0.1f), 1e-6f));
    EXPECT_TRUE(HasPosition(outline, Vector2(-0.5f, -0.1f), 1e-6f));
    EXPECT_TRUE(HasPosition(outline, Vector2(-0.5f, 0.1f), 1e-6f));
    // Nine vertices and no more: an extra one would mean a centre vertex or a doubled corner.
    EXPECT_EQ(outline.size(), 9u);

    struct Row
    {
        std::int32_t direction;
        Vector2 pointing;
    };
    const float d = 0.70710677f;
    // Directions count clockwise in eighths from up, so 2 is right, 4 is down and 6 is left, with
    // the odd numbers on the diagonals.
    for (const Row& row : {Row{0, {0, 1}}, Row{2, {1, 0}}, Row{4, {0, -1}}, Row{6, {-1, 0}}, Row{1, {d, d}},
                           Row{3, {d, -d}}, Row{5, {-d, -d}}, Row{7, {-d, d}}})
    {
        Ref<MeshObjectNode> arrow = library->CreateArrowIcon(row.direction, kBlue, 4, 1, 20.0f);
        // Turns radians into degrees and flips the sign. Up is a quarter turn from the mesh's own
        // direction, so direction 0 has the rotation -90.
        EXPECT_FLOAT_EQ(arrow->get_Rotation(), Game::Direction8::ToAngle(row.direction) * -57.29578f);
        // The node turns counter-clockwise by minus its rotation.
        const float turn = -arrow->get_Rotation() * 0.017453292f;
        EXPECT_NEAR(std::cos(turn), row.pointing.x, 1e-5f) << row.direction;
        EXPECT_NEAR(std::sin(turn), row.pointing.y, 1e-5f) << row.direction;
        EXPECT_EQ(arrow->get_GroupNumber(), 4);
        EXPECT_EQ(arrow->get_Scale(), 20.0f);
    }
}

TEST_F(ShapeLibraryInPlayer, TrianglesFillTheirSlotOneAtATime)
{
    Ref<ShapeLibrary> library = Library();
    Ref<MeshObjectNode> left = library->CreateTriangleIcon(1, kRed, 6, 0, 8.0f);
    // The argument is the index of the slot. Asking for slot 1 first shows that slot 0 stays empty
    // until its own request.
    EXPECT_FALSE(library->triangleIcons[0]);
    EXPECT_EQ(left->get_Mesh(), library->triangleIcons[1]);
    ExpectBox(BoxOf(left->get_Mesh()), {-0.5f, 0.5f, -0.58823526f, 0.58823526f}, 0.0f, "left");
    EXPECT_TRUE(HasPosition(SolidPositions(left->get_Mesh()), Vector2(-0.5f, 0.0f), 1e-6f));
    Ref<MeshObjectNode> right = library->CreateTriangleIcon(0, kRed, 6, 0, 8.0f);
    EXPECT_EQ(right->get_Mesh(), library->triangleIcons[0]);
    EXPECT_TRUE(HasPosition(SolidPositions(right->get_Mesh()), Vector2(0.5f, 0.0f), 1e-6f));
    EXPECT_EQ(right->get_GroupNumber(), 6);
    // The value indexes an array of two without being clamped or wrapped, so one past the end and
    // a negative one both raise.
    for (std::int32_t flip : {2, -1})
        EXPECT_TRUE(
            Raises<quarn::IndexOutOfRangeException>([&] { library->CreateTriangleIcon(flip, kRed, 6, 0, 8.0f); }));
}

TEST_F(ShapeLibraryInPlayer, CrossIsAPlusSignTurnedAnEighth)
{
    Ref<ShapeLibrary> library = Library();
    Ref<MeshObjectNode> cross = library->CreateCrossIcon(kRed, 25, 1, 1.5f);
    const std::vector<Vector2> points = SolidPositions(cross->get_Mesh());
    EXPECT_EQ(points.size(), 13u) << "12 corners and the middle";
    const float k = 0.70710677f;
    // The corner (-0.1, 0.5) of an upright plus, turned an eighth counter-clockwise: x becomes (x
    // - y) * k and y becomes (x + y) * k, which gives about (-0.424, 0.283).
    EXPECT_TRUE(HasPosition(points, Vector2((-0.1f - 0.5f) * k, (-0.1f + 0.5f) * k), 1e-6f));
    float reach = 0.0f;
    for (Vector2 p : points)
        reach = std::max(reach, p.get_magnitude());
    // The outer corners are sqrt(0.1 * 0.1 + 0.5 * 0.5), about 0.51, from the middle. Turning the
    // sign does not change that distance.
    EXPECT_NEAR(reach, 0.51f, 0.001f);
    EXPECT_EQ(cross->get_Scale(), 1.5f);
    EXPECT_EQ(cross->get_GroupNumber(), 25);
}

TEST_F(ShapeLibraryInPlayer, MultiColourIconsAreContainersOfTheirParts)
{
    Ref<ShapeLibrary> library = Library();
    struct Row
    {
        const char* name;
        Ref<SceneContainer> container;
        std::vector<Color32> colours;
        std::int32_t drawOrder;
    };
    // The colours stand in the order of the children, and their number is the expected number of
    // children. A part added to an icon needs its colour here.
    const Row rows[] = {
        {"camera", library->CreateCameraIcon(kRed, kBlue, 12.0f), {kRed, kBlue, kRed}, Layers()->GetLayer20Index()},
        {"keyhole panel",
         library->CreateKeyholePanelIcon(kRed, kBlue, 12.0f),
         {kRed, kBlue},
         Layers()->GetLayer25Index()},
        {"muted speaker",
         library->CreateMutedSpeakerIcon(kRed, kBlue, 12.0f),
         {kRed, kBlue},
         Layers()->GetLayer25Index()},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The size is set on the container, and the parts keep the scale 1. Scaling both would
        // apply the size twice.
        EXPECT_EQ(row.container->get_Scale(), 12.0f);
        ASSERT_EQ(static_cast<std::size_t>(row.container->get_ChildCount()), row.colours.size());
        for (std::int32_t i = 0; i < row.container->get_ChildCount(); ++i)
        {
            auto part = quarn::Cast<MeshObjectNode>(row.container->GetChildAt(i));
            EXPECT_EQ(part->get_Color(), row.colours[static_cast<std::size_t>(i)]);
            EXPECT_EQ(part->get_Scale(), 1.0f);
            // The parts of an icon share one group, so their order among themselves is not
            // expressed by it.
            EXPECT_EQ(part->get_GroupNumber(), row.drawOrder);
            EXPECT_EQ(part->get_EngineLayer(), 1);
        }
    }
    // The lens and its centre: 16-point discs.
    for (std::int32_t slot : {1, 2})
        EXPECT_EQ(CountAtRadius(SolidPositions(library->cameraIcon[slot]), slot == 1 ? 0.18f : 0.0625f), 16);
    // The first child uses the mesh in slot 0, which completes the link between children and
    // slots: the lens and its centre are slots 1 and 2.
    EXPECT_EQ(quarn::Cast<MeshObjectNode>(library->CreateCameraIcon(kRed, kBlue, 1.0f)->GetChildAt(0))->get_Mesh(),
              library->cameraIcon[0]);
}

TEST_F(ShapeLibraryInPlayer, CheckMarkAndBadgesAreBuiltAtTheirSize)
{
    Ref<ShapeLibrary> library = Library();
    Ref<MeshNode> check = ShapeLibrary::CreateCheckMark(kRed, 9, 1, 10.0f);
    // This is a MeshNode and not a MeshObjectNode, so the group and the layer are read through
    // other members than for the shared icons.
    EXPECT_EQ(check->get_RenderGroup(), 9);
    EXPECT_EQ(check->get_Key().layer, 1);
    EXPECT_EQ(check->get_Color(), kRed);
    // A centred band 2 wide along (4.2, 4.1), (-0.9, -3.2), (-4.4, -0.4).
    const Box box = BoxOf(check->meshData);
    // The right end of the line is at 4.2 and half the band's width is 1, so the slanted end must
    // reach past 4.2 but stay short of 5.2.
    EXPECT_GT(box.xMax, 4.2f);
    EXPECT_LT(box.xMax, 4.2f + 1.0f);
    // Built at its final size and not cached: the same arguments give a new mesh.
    EXPECT_NE(ShapeLibrary::CreateCheckMark(kRed, 9, 1, 10.0f)->meshData, check->meshData);

    // Two sizes tell what grows with the badge from what stays fixed; a single size could not
    // separate them.
    for (float size : {10.0f, 40.0f})
    {
        Ref<SceneContainer> confirm = ShapeLibrary::CreateConfirmBadge(nullptr, 1, size);
        // The size has gone into the meshes, so the container must not scale them again.
        EXPECT_EQ(confirm->get_Scale(), 1.0f);
        ASSERT_EQ(confirm->get_ChildCount(), 2);
        auto ring = quarn::Cast<MeshNode>(confirm->GetChildAt(0));
        EXPECT_EQ(ring->get_RenderGroup(), Layers()->GetLayer20Index());
        EXPECT_EQ(ring->get_Key().layer, 1);
        const std::vector<Vector2> band = SolidPositions(ring->meshData);
        EXPECT_EQ(CountAtRadius(band, 0.85f * size, 1e-3f), 32) << size;
        // The outer radius grows with the size but the width does not: 8.5 inward to 6 at size 10,
        // and 34 inward to 31.5 at size 40. The wider tolerance allows for the corners of a
        // polygon, which move slightly further than its sides.
        EXPECT_EQ(CountAtRadius(band, 0.85f * size - 2.5f, 0.02f), 32) << "2.5 wide at size " << size;
        auto mark = quarn::Cast<MeshNode>(confirm->GetChildAt(1));
        EXPECT_EQ(mark->get_RenderGroup(), Layers()->GetLayer25Index());
        EXPECT_EQ(mark->get_Color(), UiPalette::Get(2)->get_First());

        Ref<SceneContainer> close = ShapeLibrary::CreateCloseBadge(Theme(1.0f, Color32(54, 50, 55, 255)), 0, size);
        ASSERT_EQ(close->get_ChildCount(), 2);
        auto disc = quarn::Cast<MeshNode>(close->GetChildAt(0));
        EXPECT_EQ(disc->get_RenderGroup(), Layers()->GetLayer20Index());
        // The disc is built at the badge's size, so its 32 points lie at 8.5 or 34 from the
        // middle.
        EXPECT_EQ(CountAtRadius(SolidPositions(disc->meshData), 0.85f * size, 1e-3f), 32);
        auto cross = quarn::Cast<MeshObjectNode>(close->GetChildAt(1));
        // The cross is the library's shared unit mesh and not one built for the badge. That is why
        // it takes its size as a node scale, while the disc beside it has the size in its points.
        EXPECT_EQ(cross->get_Mesh(), library->crossIcon);
        EXPECT_EQ(cross->get_GroupNumber(), Layers()->GetLayer25Index());
        // The layer argument of 0 reaches the cross, where the confirm badge above was asked for
        // layer 1.
        EXPECT_EQ(cross->get_EngineLayer(), 0);
        EXPECT_EQ(cross->get_Scale(), size);
        EXPECT_EQ(cross->get_Color(), UiPalette::Get(0)->get_Second()) << "a dark theme";
    }
}

}  // namespace GameTests::station_icon_player_tests
