// The two stroke styles: ShapeParams (plain bands with a fade) and
// DashParams (dashed, continuous and hollow bands with a fade). Golden
// vertex lists for every alignment of both, fades and their cut, the fringe
// of each band or dash, and the cross-section of a zero-length segment.

#include <cmath>
#include <string>
#include <vector>

#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Geometry/DashParams.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Geometry/ShapeParams.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::stroke_tests
{

using Game::DashParams;
using Game::FacetType;
using Game::MeshData;
using Game::PointPath;
using Game::Segment2D;
using Game::SegmentList;
using Game::ShapeParams;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

Ref<PointPath> PathOf(std::initializer_list<Vector2> points, bool closed = false)
{
    auto path = New<PointPath>(closed);
    for (Vector2 p : points)
        path->AddPoint(p.x, p.y);
    return path;
}

// "(x, y)", rounded to 4 decimals and without negative zeros.
std::string Text(Vector2 v)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", std::round(v.x * 1e4f) / 1e4f + 0.0f,
                  std::round(v.y * 1e4f) / 1e4f + 0.0f);
    return text;
}

std::vector<std::string> Texts(const Ref<quarn::Array<Vector2>>& points)
{
    std::vector<std::string> texts;
    for (const Vector2& p : *points)
        texts.push_back(Text(p));
    return texts;
}

// A finished mesh's vertices, indices and alphas.
struct Mesh
{
    std::vector<std::string> positions;
    std::vector<std::int32_t> indices;
    std::vector<std::int32_t> alphas;
};

Mesh Finish(const Ref<MeshData>& mesh)
{
    EXPECT_TRUE(mesh->builder) << "strokes come back under construction";
    mesh->Refresh();
    EXPECT_EQ(mesh->GetFacetType(), FacetType::triangleType);
    return {Texts(mesh->GetPositions()),
            std::vector<std::int32_t>(mesh->GetIndices()->begin(), mesh->GetIndices()->end()),
            std::vector<std::int32_t>(mesh->GetAlphas()->begin(), mesh->GetAlphas()->end())};
}

// A mesh built as expected: a stroke without fringe plus the fringe loops
// the test spells out.
Mesh WithFringes(const Ref<MeshData>& mesh, std::initializer_list<Ref<PointPath>> loops, bool inheritAlpha)
{
    for (const Ref<PointPath>& loop : loops)
        mesh->AddStroke(loop, inheritAlpha);
    return Finish(mesh);
}

class StrokeTest : public ::testing::Test
{
protected:
    void SetUp() override { FacetType::InitBuiltIns(); }
};

// ---- ShapeParams -------------------------------------------------------------------------------------

TEST_F(StrokeTest, GoldenBandsForEveryAlignmentOfBothStyles)
{
    // ShapeParams, width 2, along east then north: the joint at (10, 0) is
    // mitred; alignment 0 lies on the right of the path (below it, then to
    // its right), 1 on the left. DashParams, width 4, dash 10, gap 5 along
    // (0, 0)-(30, 0): dashes 0-10 and 15-25 (the gap after the second
    // reaches the end); alignment 0 lies on the left (above), 1 on the right.
    const Ref<PointPath> bend = PathOf({Vector2(0, 0), Vector2(10, 0), Vector2(10, 10)});
    const Ref<PointPath> line = PathOf({Vector2(0, 0), Vector2(30, 0)});
    const Ref<ShapeParams> shape = New<ShapeParams>(2.0f, -1.0f, -1.0f);
    const Ref<DashParams> dash = New<DashParams>(4.0f, 4.0f, 10.0f, 5.0f, -1.0f, 0.0f);
    const std::vector<std::int32_t> bendPattern = {0, 1, 2, 0, 3, 1, 3, 4, 1, 3, 5, 4};
    const std::vector<std::int32_t> dashPattern = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    struct Case
    {
        const char* name;
        Ref<quarn::Object> style;
        Ref<PointPath> path;
        std::int32_t alignment;
        std::vector<std::string> positions;
        std::vector<std::int32_t> indices;
    };
    const Case cases[] = {
        {"shape 0", shape, bend, 0, {"(0, 0)", "(12, -2)", "(0, -2)", "(10, 0)", "(12, 10)", "(10, 10)"}, bendPattern},
        {"shape 1", shape, bend, 1, {"(0, 2)", "(10, 0)", "(0, 0)", "(8, 2)", "(10, 10)", "(8, 10)"}, bendPattern},
        {"shape 2", shape, bend, 2, {"(0, 1)", "(11, -1)", "(0, -1)", "(9, 1)", "(11, 10)", "(9, 10)"}, bendPattern},
        {"shape 3", shape, bend, 3, {"(0, 0)", "(10, 0)", "(10, 10)"}, {0, 1, 0, 0, 1, 1, 1, 2, 1, 1, 2, 2}},
        {"shape 2, straight",
         shape,
         PathOf({Vector2(0, 0), Vector2(10, 0)}),
         2,
         {"(0, 1)", "(10, -1)", "(0, -1)", "(10, 1)"},
         {0, 1, 2, 0, 3, 1}},
        {"dash 0",
         dash,
         line,
         0,
         {"(0, 0)", "(0, 4)", "(10, 4)", "(10, 0)", "(15, 0)", "(15, 4)", "(25, 4)", "(25, 0)"},
         dashPattern},
        {"dash 1",
         dash,
         line,
         1,
         {"(0, -4)", "(0, 0)", "(10, 0)", "(10, -4)", "(15, -4)", "(15, 0)", "(25, 0)", "(25, -4)"},
         dashPattern},
        {"dash 2",
         dash,
         line,
         2,
         {"(0, -2)", "(0, 2)", "(10, 2)", "(10, -2)", "(15, -2)", "(15, 2)", "(25, 2)", "(25, -2)"},
         dashPattern},
        {"dash 7", dash, line, 7, {"(0, 0)", "(10, 0)", "(15, 0)", "(25, 0)"}, {0, 0, 1, 0, 1, 1, 2, 2, 3, 2, 3, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<MeshData> mesh =
            quarn::AsInterface<Game::StrokeBuilder>(c.style)->BuildStroke(c.path, c.alignment, false, true, 0);
        ASSERT_TRUE(mesh);
        Mesh m = Finish(mesh);
        EXPECT_EQ(m.positions, c.positions);
        EXPECT_EQ(m.indices, c.indices);
        EXPECT_EQ(m.alphas, std::vector<std::int32_t>(c.positions.size(), 255));
    }
}

TEST_F(StrokeTest, ShapeBandsOfClosedPathsJoinAtEveryCorner)
{
    // A clockwise square: alignment 0 lies inside it, every corner mitred,
    // the last side ending on the first cross-section.
    Ref<MeshData> mesh =
        New<ShapeParams>(1.0f, 0.0f, 1.0f)
            ->BuildStroke(PathOf({Vector2(0, 0), Vector2(0, 10), Vector2(10, 10), Vector2(10, 0)}, true), 0, false,
                          true, 0);
    ASSERT_TRUE(mesh);
    Mesh m = Finish(mesh);
    EXPECT_EQ(m.positions, (std::vector<std::string>{"(0, 0)", "(1, 9)", "(1, 1)", "(0, 10)", "(9, 9)", "(10, 10)",
                                                     "(9, 1)", "(10, 0)"}));
    EXPECT_EQ(m.indices.size(), 24u);
    EXPECT_EQ(m.indices[22], 0) << "the last side ends on the first corner";
    EXPECT_EQ(m.alphas, std::vector<std::int32_t>(8, 255)) << "a closed path never fades";

    // Repeated points, the first one again at the end among them, change
    // nothing: the band still closes on its mitred first corner.
    Mesh repeated = Finish(New<ShapeParams>(1.0f, 0.0f, 1.0f)
                               ->BuildStroke(PathOf({Vector2(0, 0), Vector2(0, 10), Vector2(0, 10), Vector2(10, 10),
                                                     Vector2(10, 0), Vector2(0, 0)},
                                                    true),
                                             0, false, true, 0));
    EXPECT_EQ(repeated.positions, m.positions);
    EXPECT_EQ(repeated.indices, m.indices);
}

TEST_F(StrokeTest, ShapeBandsFadeAndEndWhereTheFadeEnds)
{
    const Ref<PointPath> line = PathOf({Vector2(0, 0), Vector2(40, 0)});
    auto fading = New<ShapeParams>(2.0f, 10.0f, 20.0f);

    // From 0: split where the fade begins (x 10), cut where it ends (x 30).
    Mesh m = Finish(fading->BuildStroke(line, 2, false, true, 0));
    EXPECT_EQ(m.positions,
              (std::vector<std::string>{"(0, 1)", "(10, -1)", "(0, -1)", "(10, 1)", "(30, -1)", "(30, 1)"}));
    EXPECT_EQ(m.alphas, (std::vector<std::int32_t>{255, 255, 255, 255, 0, 0}));

    // A stroke that starts 20 along: half faded at its first point.
    m = Finish(fading->BuildStroke(line, 2, false, true, 20));
    EXPECT_EQ(m.positions, (std::vector<std::string>{"(0, 1)", "(10, -1)", "(0, -1)", "(10, 1)"}));
    EXPECT_EQ(m.alphas, (std::vector<std::int32_t>{127, 0, 127, 0}));

    for (float start : {30.0f, 31.0f})
        EXPECT_FALSE(fading->BuildStroke(line, 2, false, true, start)) << "the fade ended before " << start;
    EXPECT_FALSE(fading->BuildStroke(PathOf({Vector2(3, 3)}), 2, false, true, 0)) << "no segments";
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { fading->BuildStroke(nullptr, 2, false, true, 0); }));
}

TEST_F(StrokeTest, ShapeOutlinesFringeTheBandsRim)
{
    // Open: one loop, back along the inner edge and forward along the outer.
    auto style = New<ShapeParams>(2.0f, -1.0f, -1.0f);
    const Ref<PointPath> line = PathOf({Vector2(0, 0), Vector2(10, 0)});
    Mesh fringed = Finish(style->BuildStroke(line, 2, true, true, 0));
    Mesh expected =
        WithFringes(style->BuildStroke(line, 2, false, true, 0),
                    {PathOf({Vector2(10, -1), Vector2(0, -1), Vector2(0, 1), Vector2(10, 1)}, true)}, false);
    EXPECT_GT(fringed.positions.size(), 4u);
    EXPECT_EQ(fringed.positions, expected.positions);
    EXPECT_EQ(fringed.indices, expected.indices);

    // Faded: the fringe takes the band's alphas.
    auto fading = New<ShapeParams>(2.0f, 0.0f, 10.0f);
    fringed = Finish(fading->BuildStroke(line, 2, true, true, 0));
    expected = WithFringes(fading->BuildStroke(line, 2, false, true, 0),
                           {PathOf({Vector2(10, -1), Vector2(0, -1), Vector2(0, 1), Vector2(10, 1)}, true)}, true);
    EXPECT_EQ(fringed.alphas, expected.alphas);

    // Closed: a loop per edge, the inner one backwards.
    const Ref<PointPath> square = PathOf({Vector2(0, 0), Vector2(0, 10), Vector2(10, 10), Vector2(10, 0)}, true);
    fringed = Finish(style->BuildStroke(square, 0, true, true, 0));
    expected = WithFringes(style->BuildStroke(square, 0, false, true, 0),
                           {PathOf({Vector2(8, 2), Vector2(8, 8), Vector2(2, 8), Vector2(2, 2)}, true),
                            PathOf({Vector2(0, 0), Vector2(0, 10), Vector2(10, 10), Vector2(10, 0)}, true)},
                           false);
    EXPECT_EQ(fringed.positions, expected.positions);
    EXPECT_EQ(fringed.indices, expected.indices);
}

// ---- DashParams -------------------------------------------------------------------------------------

TEST_F(StrokeTest, HollowBandsLeaveTheMiddleOpen)
{
    auto style = New<DashParams>(6.0f, 2.0f, 1.0f, 0.0f, -1.0f, 0.0f);
    ASSERT_TRUE(style->IsHollow());
    Mesh m = Finish(style->BuildStroke(PathOf({Vector2(0, 0), Vector2(10, 0)}), 2, false, true, 0));
    EXPECT_EQ(m.positions, (std::vector<std::string>{"(0, -3)", "(0, -1)", "(10, -1)", "(10, -3)", "(0, 1)", "(0, 3)",
                                                     "(10, 3)", "(10, 1)"}));
    EXPECT_EQ(m.indices, (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

TEST_F(StrokeTest, ContinuousBandsLayACrossSectionAtEverySegmentEnd)
{
    // The 0.05 step gets no cross-section of its own; the others one at each
    // end, across their own segment.
    auto style = New<DashParams>(2.0f, 2.0f, 1.0f, 0.0f, -1.0f, 0.0f);
    Mesh m = Finish(style->BuildStroke(PathOf({Vector2(0, 0), Vector2(10, 0), Vector2(10, 0.05f), Vector2(10, 10)}), 2,
                                       false, false, 0));
    EXPECT_EQ(m.positions, (std::vector<std::string>{"(0, -1)", "(0, 1)", "(10, 1)", "(10, -1)", "(10, -1)", "(10, 1)",
                                                     "(9, 10)", "(11, 10)"}));
    EXPECT_EQ(m.indices.size(), 12u);

    // A closed square: its closing side too, and no fade.
    auto fading = New<DashParams>(2.0f, 2.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    m = Finish(fading->BuildStroke(PathOf({Vector2(0, 0), Vector2(0, 10), Vector2(10, 10), Vector2(10, 0)}, true), 2,
                                   false, false, 0));
    EXPECT_EQ(m.indices.size(), 24u);
    EXPECT_EQ(m.alphas, std::vector<std::int32_t>(m.positions.size(), 255));
}

TEST_F(StrokeTest, DashedFadesStartFromTheStrokeDistanceAndCutThePath)
{
    auto style = New<DashParams>(2.0f, 2.0f, 15.0f, 10.0f, 100.0f, 75.0f);
    const Ref<PointPath> line = PathOf({Vector2(0, 0), Vector2(100, 0)});
    Mesh m = Finish(style->BuildStroke(line, 2, false, true, 150));
    // 150 is 50 into the fade: alpha 85; the dash 0-15, then from 25 the cut.
    EXPECT_EQ(m.positions, (std::vector<std::string>{"(0, -1)", "(0, 1)", "(15, 1)", "(15, -1)"}));
    EXPECT_EQ(m.alphas, (std::vector<std::int32_t>{85, 85, 34, 34}));

    auto continuous = New<DashParams>(2.0f, 2.0f, 1.0f, 0.0f, 100.0f, 75.0f);
    m = Finish(continuous->BuildStroke(line, 2, false, true, 150));
    EXPECT_EQ(m.positions, (std::vector<std::string>{"(0, -1)", "(0, 1)", "(25, 1)", "(25, -1)"}));
    EXPECT_EQ(m.alphas, (std::vector<std::int32_t>{85, 85, 0, 0}));

    for (float start : {175.0f, 200.0f})
        EXPECT_FALSE(continuous->BuildStroke(line, 2, false, true, start)) << start;
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { continuous->BuildStroke(nullptr, 2, false, true, 0); }));
}

TEST_F(StrokeTest, DashOutlinesFringeEveryDashThatWasDrawn)
{
    auto style = New<DashParams>(4.0f, 4.0f, 10.0f, 5.0f, -1.0f, 0.0f);
    Mesh fringed = Finish(style->BuildStroke(PathOf({Vector2(0, 0), Vector2(30, 0)}), 2, true, true, 0));
    Mesh expected = WithFringes(style->BuildStroke(PathOf({Vector2(0, 0), Vector2(30, 0)}), 2, false, true, 0),
                                {PathOf({Vector2(10, -2), Vector2(0, -2), Vector2(0, 2), Vector2(10, 2)}, true),
                                 PathOf({Vector2(25, -2), Vector2(15, -2), Vector2(15, 2), Vector2(25, 2)}, true)},
                                false);
    EXPECT_EQ(fringed.positions, expected.positions);
    EXPECT_EQ(fringed.indices, expected.indices);

    // A third dash that begins 0.05 before the end has one cross-section:
    // no band, and no fringe across the band either.
    Mesh withStub = Finish(style->BuildStroke(PathOf({Vector2(0, 0), Vector2(30.05f, 0)}), 2, true, true, 0));
    EXPECT_EQ(withStub.positions, fringed.positions);
    EXPECT_EQ(withStub.indices, fringed.indices);

    // Hollow: a loop per strip and dash.
    auto hollow = New<DashParams>(6.0f, 2.0f, 1.0f, 0.0f, -1.0f, 0.0f);
    fringed = Finish(hollow->BuildStroke(PathOf({Vector2(0, 0), Vector2(10, 0)}), 2, true, true, 0));
    expected = WithFringes(hollow->BuildStroke(PathOf({Vector2(0, 0), Vector2(10, 0)}), 2, false, true, 0),
                           {PathOf({Vector2(10, -3), Vector2(0, -3), Vector2(0, -1), Vector2(10, -1)}, true),
                            PathOf({Vector2(10, 1), Vector2(0, 1), Vector2(0, 3), Vector2(10, 3)}, true)},
                           false);
    EXPECT_EQ(fringed.positions, expected.positions);
}

TEST_F(StrokeTest, AZeroLengthSegmentTakesTheJointOnTheSameSide)
{
    // A zero-length segment at (5, 5) before one going east: its
    // cross-section is the joint's, offset to the side the ordinary
    // cross-section of the next segment lies on (not mirrored).
    auto segments = New<SegmentList>();
    segments->Add(Segment2D(5, 5, 5, 5));
    segments->Add(Segment2D(5, 5, 15, 5));
    for (float edge : {2.0f, 1.0f})
    {
        SCOPED_TRACE(edge);
        auto style = New<DashParams>(2.0f, edge, 1.0f, 0.0f, -1.0f, 0.0f);
        auto joint = New<quarn::List<Vector2>>();
        auto ordinary = New<quarn::List<Vector2>>();
        style->AddCrossSection(joint, segments, false, 0, 0.0f, -1.0f, 1.0f);
        style->AddCrossSection(ordinary, segments, false, 1, 0.0f, -1.0f, 1.0f);
        ASSERT_EQ(joint->Count(), style->IsHollow() ? 4 : 2);
        ASSERT_EQ(joint->Count(), ordinary->Count());
        for (std::int32_t k = 0; k < joint->Count(); ++k)
            EXPECT_EQ(Text((*joint)[k]), Text((*ordinary)[k])) << k;
    }
}

}  // namespace GameTests::stroke_tests
