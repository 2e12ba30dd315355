// PointPath: circles, arcs and rounded corners, length, segments (the
// unlimited and the limited walk, the shared list), fills, triangles,
// strokes through a builder, and the binary form (golden bytes, refusals).

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "Game/Foundation/Triangle2D.h"
#include "Game/Hud/GameTuning.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Geometry/ShapeParams.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Platform/Quarn/IO/MemoryStream.h"

namespace GameTests::point_path_tests
{

using Game::FacetType;
using Game::MeshData;
using Game::PointPath;
using Game::Segment2D;
using Game::SegmentList;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// The float nearest to pi, a little above it. Angles in the tables are fractions of this value, so
// expected and actual points start from the same rounding.
constexpr float kPi = 3.14159274f;

// Builds a path point by point. A closed path doesn't need its first point repeated at the end:
// the flag alone makes ToSegments add the way back to the start.
Ref<PointPath> PathOf(std::initializer_list<Vector2> points, bool closed = false)
{
    auto path = New<PointPath>(closed);
    for (Vector2 p : points)
        path->AddPoint(p.x, p.y);
    return path;
}

// Copies the points from index `from` to the end. A test that seeds the path with a point of its
// own passes 1 to look at the appended points alone.
std::vector<Vector2> PointsOf(const Ref<PointPath>& path, std::int32_t from = 0)
{
    std::vector<Vector2> points;
    for (std::int32_t i = from; i < path->get_Count(); ++i)
        points.push_back(path->GetPoint(i));
    return points;
}

std::string Text(Vector2 v)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", v.x, v.y);
    return text;
}

// "(x0, y0)-(x1, y1)" per segment, rounded to 4 decimals, so tables read
// as the segments they expect.
std::vector<std::string> SegmentsOf(const Ref<SegmentList>& list)
{
    auto rounded = [](Vector2 v) {
        // Adding 0.0f turns a negative zero into a plain one. Without it a y of -0.00001 would
        // round to -0 and print as "-0", which does not match the "0" in a table.
        return Text(Vector2(std::round(v.x * 1e4f) / 1e4f + 0.0f, std::round(v.y * 1e4f) / 1e4f + 0.0f));
    };
    std::vector<std::string> segments;
    for (std::int32_t i = 0; i < list->get_Count(); ++i)
        segments.push_back(rounded(list->Get(i).GetStart()) + "-" + rounded(list->Get(i).GetEnd()));
    return segments;
}

// Every test starts with the built-in facet types and the circle detail of
// the game's start, and leaves every mesh builder free.
class PointPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FacetType::InitBuiltIns();
        Game::GameTuning::CircleSegments = 32;
    }
    // CircleSegments is a static shared by the whole test program, and the circle test leaves it
    // at 64 after its last case. Resetting it here keeps that value from reaching tests outside
    // this fixture; gtest runs TearDown even when an ASSERT ends the test early.
    void TearDown() override { Game::GameTuning::CircleSegments = 32; }
};

// ---- Circles and arcs ------------------------------------------------------------------------

TEST_F(PointPathTest, CirclesTakeTheirPointCountFromTheDetail)
{
    struct Case
    {
        float detail;
        std::int32_t segments;  // GameTuning::CircleSegments
        std::int32_t points;
    };
    // The count is detail times CircleSegments, rounded up: 0.3 * 32 = 9.6 gives 10 points, and
    // 0.01 * 32 = 0.32 still gives 1. A detail of zero or below adds nothing and raises nothing,
    // unlike AddArc, which throws for such values.
    const Case cases[] = {
        {1.0f, 32, 32}, {0.5f, 32, 16}, {0.01f, 32, 1}, {0.3f, 32, 10}, {0.0f, 32, 0}, {-1.0f, 32, 0}, {1.0f, 64, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.detail) + " of " + std::to_string(c.segments));
        Game::GameTuning::CircleSegments = c.segments;
        // The seed point shows that AddCircle appends instead of replacing: it stays at index 0,
        // so the circle starts at index 1 and the count is one higher than the circle's own.
        auto path = PathOf({Vector2(9, 9)});
        path->AddCircle(10, 20, 5, c.detail);
        ASSERT_EQ(path->get_Count(), 1 + c.points);
        // With no circle points, index 1 does not exist, so the position checks below have nothing
        // to read.
        if (c.points == 0)
            continue;
        EXPECT_TRUE(path->GetPoint(1).Equals(Vector2(5, 20))) << "the first point is (cx - r, cy)";
        for (Vector2 p : PointsOf(path, 1))
            EXPECT_NEAR(Vector2::Distance(p, Vector2(10, 20)), 5.0f, 1e-5f);
        // A circle of one point has no second point to give a direction, and its last point is its
        // first, so both checks need at least two.
        if (c.points > 1)
        {
            EXPECT_FALSE(path->GetPoint(-1 + path->get_Count()) == path->GetPoint(1)) << "no repeated end";
            EXPECT_GT(path->GetPoint(2).y, 20.0f) << "from the left over the top: clockwise";
        }
    }
}

TEST_F(PointPathTest, ArcsStepFromTheStartTowardTheEnd)
{
    struct Case
    {
        const char* name;
        bool withoutEnd;
        float start, sweep, detail;
        // At 32 segments a step of detail 1 is 2 pi / 32, which is one unit of pi / 16; detail 0.5
        // doubles the step to two units.
        std::vector<float> angles;  // of the points appended, in units of pi / 16
    };
    // A quarter turn is 8 units, so at detail 0.5 it passes 0, 2, 4, 6 and ends on 8. A sweep of 3
    // units takes the steps 0 and 2 and then its exact end at 3. The end is added even when it
    // nearly or fully repeats the point before it: a sweep of zero gives the same point twice, and
    // 1e-4 past a step gives a third point.
    const Case cases[] = {
        {"sweep 0", false, 0.0f, 0.0f, 1.0f, {0, 0}},
        {"sweep 0 without the end", true, 0.0f, 0.0f, 1.0f, {0}},
        {"a quarter", false, 0.0f, kPi / 2, 0.5f, {0, 2, 4, 6, 8}},
        {"a quarter without the end", true, 0.0f, kPi / 2, 0.5f, {0, 2, 4, 6}},
        {"a quarter downward", false, kPi, -kPi / 2, 0.5f, {16, 14, 12, 10, 8}},
        {"an end between steps", false, 0.0f, 3 * kPi / 16, 0.5f, {0, 2, 3}},
        {"an end just past a step", false, 0.0f, kPi / 8 + 1e-4f, 0.5f, {0, 2, 2.0005f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto path = New<PointPath>(false);
        path->AddArc(c.withoutEnd, 1, 2, 3, c.start, c.sweep, c.detail);
        // The count is what tells the last case apart. Its end lies about 3e-4 from the step
        // before it at radius 3, well within the tolerance of 2e-3 used for the positions.
        ASSERT_EQ(path->get_Count(), static_cast<std::int32_t>(c.angles.size()));
        for (std::size_t i = 0; i < c.angles.size(); ++i)
        {
            // Turns table units back into radians. The expected point is then the centre (1, 2)
            // plus radius 3 along that angle, so a negative sweep simply runs down through the
            // units.
            const float angle = c.angles[i] * kPi / 16;
            const Vector2 expected(1 + std::cos(angle) * 3, 2 + std::sin(angle) * 3);
            EXPECT_NEAR(path->GetPoint(static_cast<std::int32_t>(i)).x, expected.x, 2e-3f) << i;
            EXPECT_NEAR(path->GetPoint(static_cast<std::int32_t>(i)).y, expected.y, 2e-3f) << i;
        }
    }
}

TEST_F(PointPathTest, FullTurnsHaveExactlyOnePointPerStepWhateverTheStart)
{
    // A full turn without its end is the shape library's unit circle; an
    // accumulated angle would gain or lose a point to rounding on some of these.
    const float details[] = {1.0f, 0.5f, 0.25f, 1.5f, 3.0f, 0.125f, 2.75f};
    // Large starts are the hard ones: near 12345 neighbouring floats are about 0.001 apart, so
    // adding a small step again and again would drift by a visible part of a step.
    const float starts[] = {0.0f, kPi / 2, -1.0f, 100.0f, 12345.678f};
    for (float detail : details)
        for (float start : starts)
            for (float sweep : {6.2831855f, -6.2831855f, 40.0f})
            {
                SCOPED_TRACE(std::to_string(detail) + " from " + std::to_string(start) + " by " +
                             std::to_string(sweep));
                auto path = New<PointPath>(true);
                path->AddArc(true, 0, 0, 1, start, sweep, detail);
                // The products are whole numbers for these details, such as 2.75 * 32 = 88 and
                // 0.125 * 32 = 4, so the cast drops nothing. The sweep of 40 is more than six
                // turns and still gives the points of one.
                EXPECT_EQ(path->get_Count(), static_cast<std::int32_t>(32 * detail));
            }

    // With the end included, one turn is 32 steps and 33 points, and the extra point falls back on
    // the start. The negative sweep shows that the limit of one turn holds in both directions.
    auto clamped = New<PointPath>(false);
    clamped->AddArc(false, 0, 0, 1, 0, -100.0f, 1.0f);
    EXPECT_EQ(clamped->get_Count(), 33) << "a sweep beyond a turn is one turn, with its end";
    EXPECT_TRUE(clamped->GetPoint(32) == clamped->GetPoint(0));
}

TEST_F(PointPathTest, ArcsRefuseADetailThatIsNotAPositiveNumber)
{
    // NaN is in the list because it compares false with everything, so a plain test for detail <=
    // 0 would let it through. Infinity passes such a test as well.
    for (float detail : {0.0f, -0.5f, std::nanf(""), INFINITY})
    {
        SCOPED_TRACE(detail);
        auto path = New<PointPath>(false);
        EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { path->AddArc(false, 0, 0, 1, 0, 1, detail); }));
        // The refusal comes before the first point is appended, so a caller that catches the
        // exception still has its path unchanged.
        EXPECT_EQ(path->get_Count(), 0);
    }
}

// ---- Rounded corners ----------------------------------------------------------------------------

TEST_F(PointPathTest, RoundedCornersArcBetweenTheTwoSegments)
{
    struct Case
    {
        const char* name;
        Segment2D incoming, outgoing;
        float radius;
        std::int32_t points;
        // Equal to the requested radius where the segments leave room for it. The first case asks
        // for 100 between segments of length 10 and 20 and gets 4, so the value has to be listed
        // apart from the radius.
        float centreOffset;  // r, the distance of the arc's centre from the joint
    };
    // The point count follows the angle turned, one step per pi / 16 (11.25 degrees) plus the
    // starting point: 90 degrees gives 8 + 1 = 9, 45 gives 4 + 1 = 5, and the sharp bend of 135
    // gives 12 + 1 = 13.
    const Case cases[] = {
        {"a right angle turning left", Segment2D(0, 0, 10, 0), Segment2D(10, 0, 10, 20), 100, 9, 4},
        {"a right angle turning right", Segment2D(0, 0, 0, 20), Segment2D(0, 20, 30, 20), 5, 9, 5},
        {"a diagonal bend", Segment2D(0, 0, 10, 0), Segment2D(10, 0, 20, 10), 2, 5, 2},
        {"a sharp bend", Segment2D(0, 0, 10, 0), Segment2D(10, 0, 0, 10), 2, 13, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Segment2D in = c.incoming;
        Segment2D out = c.outgoing;
        auto path = New<PointPath>(false);
        ASSERT_TRUE(path->AddRoundedCorner(c.incoming, c.outgoing, c.radius));
        ASSERT_EQ(path->get_Count(), c.points);
        // The arc starts on the incoming line and ends on the outgoing one,
        // both within the segments, every point as far from its centre.
        const Vector2 first = path->GetPoint(0);
        const Vector2 last = path->GetPoint(c.points - 1);
        // The dot product with a segment's normal is the distance from its line, so zero means the
        // point lies on that line.
        EXPECT_NEAR(Vector2::Dot(first - in.GetStart(), in.GetNormal()), 0.0f, 1e-4f) << Text(first);
        EXPECT_NEAR(Vector2::Dot(last - out.GetStart(), out.GetNormal()), 0.0f, 1e-4f) << Text(last);
        // Measured along the segment from the joint: the arc must begin before the joint and end
        // after it, so the joint itself is cut off.
        EXPECT_LT(Vector2::Dot(first - in.GetEnd(), in.GetDirection()), 0.0f);
        EXPECT_GT(Vector2::Dot(last - out.GetStart(), out.GetDirection()), 0.0f);
        // The sum of the two normals points along the line that halves the corner. It would vanish
        // for a path that folds straight back, which no case here does.
        const Vector2 bisector = (in.GetNormal() + out.GetNormal()).get_normalized();
        // Picks the inner side of the bend, where the centre lies. Normals pointing the other way
        // would flip both this sign and the bisector, leaving the centre where it is. In the first
        // case the centre is (10, 0) plus 4 along (-1, 1) / sqrt(2), about (7.17, 2.83).
        const float turn = Vector2::Dot(in.GetNormal(), out.GetDirection()) > 0 ? 1.0f : -1.0f;
        const Vector2 centre = in.GetEnd() + bisector * c.centreOffset * turn;
        // Distances are compared with that of the first point and not with the radius in the
        // table, so this checks that the points share one circle around the centre, not how large
        // it is.
        for (Vector2 p : PointsOf(path))
            EXPECT_NEAR(Vector2::Distance(p, centre), Vector2::Distance(first, centre), 1e-4f) << Text(p);
    }
}

TEST_F(PointPathTest, RoundedCornersOfStraightOrUnjoinedSegments)
{
    auto path = New<PointPath>(false);
    // The second segment rises 1 over 20, a bend of about 2.9 degrees. That is close enough to
    // straight for the corner to become a single point at the joint.
    EXPECT_TRUE(path->AddRoundedCorner(Segment2D(0, 0, 10, 0), Segment2D(10, 0, 30, 1), 5));
    EXPECT_TRUE(path->AddRoundedCorner(Segment2D(0, 5, 10, 5), Segment2D(10, 5, 2, 5), 5));
    EXPECT_EQ(PointsOf(path).size(), 2u) << "the same way, then straight back: the joints alone";
    EXPECT_TRUE(path->GetPoint(0).Equals(Vector2(10, 0)));
    EXPECT_TRUE(path->GetPoint(1).Equals(Vector2(10, 5)));

    // The incoming segment ends at (10, 0) and the outgoing one starts at (10, 1). There is no
    // joint to round, and the false result tells the caller so.
    EXPECT_FALSE(path->AddRoundedCorner(Segment2D(0, 0, 10, 0), Segment2D(10, 1, 10, 20), 5));
    EXPECT_EQ(path->get_Count(), 2) << "segments that do not meet add nothing";
}

// ---- Length and segments --------------------------------------------------------------------------

TEST_F(PointPathTest, LengthLeavesOutTheClosingSegment)
{
    // The lengths are 5 (a 3-4-5 triangle) and 6. Counting the way back from (3, 10) to the start
    // would add about 10.44 to the closed path below.
    EXPECT_EQ(PathOf({Vector2(0, 0), Vector2(3, 4), Vector2(3, 10)})->GetLength(), 11.0f);
    EXPECT_EQ(PathOf({Vector2(0, 0), Vector2(3, 4), Vector2(3, 10)}, true)->GetLength(), 11.0f);
    EXPECT_EQ(PathOf({Vector2(7, 7)})->GetLength(), 0.0f);
    EXPECT_EQ(New<PointPath>(true)->GetLength(), 0.0f);
}

TEST_F(PointPathTest, ToSegmentsWalksTheWholePathOrCutsAndSplitsIt)
{
    const Vector2 o(0, 0), a(10, 0), b(20, 0);
    struct Case
    {
        const char* name;
        Ref<PointPath> path;
        // Both are distances along the path from its first point. An end of -1 walks the whole
        // path; otherwise the walk stops at `end` and breaks a segment in two at `split`.
        float end, split;
        std::vector<std::string> segments;
    };
    // In the cut at 15, the second segment covers distances 10 to 20 and is shortened to end at
    // (15, 0), while the split at 5 breaks the first one. Pieces shorter than 0.1 are not made: a
    // cut at 10.05 drops the last 0.05, and a split at 0.05 is ignored. Equal points add no
    // distance, so they do not shift the cut or the split.
    const Case cases[] = {
        {"equal points are skipped", PathOf({o, o, a}), -1, 0, {"(0, 0)-(10, 0)"}},
        {"a closed path gets its closing segment",
         PathOf({o, a, Vector2(10, 10)}, true),
         -1,
         0,
         {"(0, 0)-(10, 0)", "(10, 0)-(10, 10)", "(10, 10)-(0, 0)"}},
        {"a closed path ending on its start",
         PathOf({o, a, Vector2(10, 10), o}, true),
         -1,
         0,
         {"(0, 0)-(10, 0)", "(10, 0)-(10, 10)", "(10, 10)-(0, 0)"}},
        {"a closed path is never cut", PathOf({o, a}, true), 5, 2, {"(0, 0)-(10, 0)", "(10, 0)-(0, 0)"}},
        {"a single point", PathOf({o}), -1, 0, {}},
        {"no points", PathOf({}), -1, 0, {}},
        {"only equal points", PathOf({a, a, a}), -1, 0, {}},
        {"cut at 15, split at 5", PathOf({o, a, b}), 15, 5, {"(0, 0)-(5, 0)", "(5, 0)-(10, 0)", "(10, 0)-(15, 0)"}},
        {"a split within 0.1 of the start", PathOf({o, a, b}), 15, 0.05f, {"(0, 0)-(10, 0)", "(10, 0)-(15, 0)"}},
        {"a split past the end", PathOf({o, a, b}), 15, 16, {"(0, 0)-(10, 0)", "(10, 0)-(15, 0)"}},
        {"a cut on a point", PathOf({o, a, b}), 10, -1, {"(0, 0)-(10, 0)"}},
        {"a cut within 0.1 after a point", PathOf({o, a, b}), 10.05f, -1, {"(0, 0)-(10, 0)"}},
        {"a cut past the end", PathOf({o, a, b}), 50, -1, {"(0, 0)-(10, 0)", "(10, 0)-(20, 0)"}},
        {"equal points on a cut path",
         PathOf({o, o, a, a, b}),
         15,
         5,
         {"(0, 0)-(5, 0)", "(5, 0)-(10, 0)", "(10, 0)-(15, 0)"}},
        {"a diagonal split", PathOf({o, Vector2(6, 8)}), 10, 5, {"(0, 0)-(3, 4)", "(3, 4)-(6, 8)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The result is the shared list, refilled by the next call, so it has to be read before
        // another path is walked.
        Ref<SegmentList> list = c.path->ToSegments(c.end, c.split);
        EXPECT_EQ(list, SegmentList::GetShared()) << "one list serves every path";
        EXPECT_EQ(SegmentsOf(list), c.segments);
        for (std::int32_t i = 0; i < list->get_Count(); ++i)
        {
            // A segment between equal points has length zero, and normalizing its direction would
            // divide by zero. This guards the skipping of equal points.
            Segment2D s = list->Get(i);
            EXPECT_FALSE(std::isnan(s.GetDirection().x) || std::isnan(s.GetLength())) << i;
        }
    }
    // Relies on the last case in the table, which leaves two segments, so index 2 is the first one
    // past the count. The index is checked against the count, not against the larger array behind
    // it. A new last case with more segments would need a new index here.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([] { SegmentList::GetShared()->Get(2); }));
}

TEST_F(PointPathTest, TheSharedListGrowsAndReportsANestedUse)
{
    auto path = New<PointPath>(false);
    // The y alternates between 0 and 1, and neighbouring points differ, so 3000 points give 2999
    // segments with none skipped.
    for (int i = 0; i < 3000; ++i)
        path->AddPoint(static_cast<float>(i), static_cast<float>(i % 2));
    Ref<SegmentList> list = path->ToSegments(-1, 0);
    ASSERT_EQ(list->get_Count(), 2999);
    // 1024 and 2048 are too small for 2999 segments; 4096 is the first size that holds them. The
    // array is read directly because get_Count gives the segments in use, not the room.
    EXPECT_EQ(list->segments->Length(), 4096) << "1024, doubled twice";
    EXPECT_TRUE(list->Get(2998).GetEnd().Equals(Vector2(2999, 1)));

    LogCapture log;
    {
        // While a Hold is alive, its holder is taken to be reading the shared list, so a
        // ToSegments call in this scope would overwrite what is being read and is reported. The
        // inner braces end the hold before the next call.
        SegmentList::Hold walking;
        PathOf({Vector2(0, 0), Vector2(1, 0)})->ToSegments(-1, 0);
    }
    // The same call again after the hold has ended. It must log nothing, which is why the expected
    // number of messages is one and not two.
    PathOf({Vector2(0, 0), Vector2(1, 0)})->ToSegments(-1, 0);
#if OMBRA_ASSERTS
    ASSERT_EQ(log.Texts().size(), 1u) << "only the use inside the hold";
    EXPECT_NE(log.Texts()[0].find("PointPath.ToSegments: the shared SegmentList is still being walked"),
              std::string::npos);
#endif
}

// ---- Fills and triangles ----------------------------------------------------------------------------

std::vector<std::string> Positions(const Ref<MeshData>& mesh)
{
    std::vector<std::string> positions;
    // Keeps the vertices in mesh order, since the indices refer to them by place. A comparison of
    // this list therefore checks the order as well as the coordinates.
    for (const Vector2& p : *mesh->GetPositions())
        positions.push_back(Text(p));
    return positions;
}

std::vector<std::int32_t> Indices(const Ref<MeshData>& mesh)
{
    return std::vector<std::int32_t>(mesh->GetIndices()->begin(), mesh->GetIndices()->end());
}

// Listed without repeating the start, clockwise when y points up. A namespace-scope
// initializer_list keeps its backing array for the whole run, so passing it to PathOf from any
// test is valid.
const std::initializer_list<Vector2> kSquare = {Vector2(0, 0), Vector2(0, 10), Vector2(10, 10), Vector2(10, 0)};

TEST_F(PointPathTest, FillModesFanOrTriangulateWithWeldedVertices)
{
    struct Case
    {
        const char* name;
        std::int32_t mode;
        std::vector<std::string> positions;
        std::vector<std::int32_t> indices;
    };
    // Welding shares corners between triangles: two triangles have six corners but four vertices.
    // The fan from the centre puts the centre at index 0 and needs one triangle per edge, so its
    // last triangle, 0 4 1, wraps round to the first corner.
    const Case cases[] = {
        {"mode 0: a fan from the first point", 0, {"(0, 0)", "(0, 10)", "(10, 10)", "(10, 0)"}, {0, 1, 2, 0, 2, 3}},
        {"any other mode fans the same way", 7, {"(0, 0)", "(0, 10)", "(10, 10)", "(10, 0)"}, {0, 1, 2, 0, 2, 3}},
        {"mode 1: a fan from the centre of the bounds",
         1,
         {"(5, 5)", "(0, 0)", "(0, 10)", "(10, 10)", "(10, 0)"},
         {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<MeshData> mesh = PathOf(kSquare, true)->CreateFill(c.mode, nullptr, false);
        ASSERT_TRUE(mesh);
        EXPECT_TRUE(mesh->builder) << "still under construction";
        // The positions and indices are read after Refresh; until then the mesh is still attached
        // to its builder, as the check above shows.
        mesh->Refresh();
        EXPECT_EQ(mesh->GetFacetType(), FacetType::triangleType);
        EXPECT_EQ(Positions(mesh), c.positions);
        EXPECT_EQ(Indices(mesh), c.indices);
    }

    // An L of six corners: four triangles covering its area of 75.
    Ref<MeshData> ell =
        PathOf({Vector2(0, 0), Vector2(0, 10), Vector2(5, 10), Vector2(5, 5), Vector2(10, 5), Vector2(10, 0)}, true)
            ->CreateFill(2, nullptr, false);
    ASSERT_TRUE(ell);
    ell->Refresh();
    EXPECT_EQ(ell->GetPositions()->Length(), 6);
    // Triangulating n corners gives n - 2 triangles, here four of three indices each, with no
    // vertex added to the six corners.
    ASSERT_EQ(ell->GetIndices()->Length(), 12);
    float area = 0;
    for (std::int32_t t = 0; t < 4; ++t)
    {
        const Vector2 p = (*ell->GetPositions())[(*ell->GetIndices())[3 * t]];
        const Vector2 q = (*ell->GetPositions())[(*ell->GetIndices())[3 * t + 1]];
        const Vector2 r = (*ell->GetPositions())[(*ell->GetIndices())[3 * t + 2]];
        // Half the cross product of two edges is the triangle's signed area; fabs makes the sum
        // independent of the winding. The L is 10 by 5 plus 5 by 5, which is 75, and with these
        // small whole coordinates the float sum is exact.
        area += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
    }
    EXPECT_EQ(area, 75.0f);
}

TEST_F(PointPathTest, FillsAddTheirFringeOrFollowTheClip)
{
    // The outline flag adds the path's own fringe.
    Ref<MeshData> fringed = PathOf(kSquare, true)->CreateFill(0, nullptr, true);
    Ref<MeshData> expected = PathOf(kSquare, true)->CreateFill(0, nullptr, false);
    // The stroke has to be added while the mesh is still under construction, before Refresh. The
    // fill already made comes first, so its vertices and indices keep their places in both meshes.
    expected->AddStroke(PathOf(kSquare, true), false);
    fringed->Refresh();
    expected->Refresh();
    // More than the four corners of the square means that a fringe was really added. Otherwise two
    // plain fills would pass the comparisons below.
    EXPECT_GT(fringed->GetPositions()->Length(), 4);
    EXPECT_EQ(Positions(fringed), Positions(expected));
    EXPECT_EQ(Indices(fringed), Indices(expected));

    // A clip keeps the part inside the rectangle; the fringe then follows the cut.
    const OmbraEngine::Rect left(-5, -5, 10, 20);
    // The rectangle runs from x -5 to 5 and from y -5 to 15, so it cuts the square at x = 5 and
    // leaves its height alone. A null pointer in this place means no clip.
    Ref<MeshData> clipped = PathOf(kSquare, true)->CreateFill(0, &left, false);
    clipped->Refresh();
    const OmbraEngine::Rect bounds = clipped->GetBounds();
    EXPECT_EQ(bounds.x, 0.0f);
    EXPECT_EQ(bounds.width, 5.0f) << "x from 0 to 5";
    Ref<MeshData> clippedWithFringe = PathOf(kSquare, true)->CreateFill(0, &left, true);
    Ref<MeshData> cutThenFringed = PathOf(kSquare, true)->CreateFill(0, &left, false);
    // With a clip, the fringe comes from the outline of the cut mesh, so it also runs along the
    // new edge at x = 5. The stroke of the path used above would still follow the uncut square.
    cutThenFringed->AddOutline();
    clippedWithFringe->Refresh();
    cutThenFringed->Refresh();
    EXPECT_EQ(Positions(clippedWithFringe), Positions(cutThenFringed));
}

TEST_F(PointPathTest, FillsAndTrianglesOfPathsThatCannotBeTriangulated)
{
    // Every corner on one line, or too few corners: no triangles.
    for (Ref<PointPath> path : {PathOf({Vector2(0, 0), Vector2(5, 0), Vector2(10, 0), Vector2(20, 0)}, true),
                                PathOf({Vector2(0, 0), Vector2(5, 0)}, true)})
    {
        // The outline flag is set here on purpose: when the triangulation fails, the result is
        // null and not a mesh made of the fringe alone.
        EXPECT_FALSE(path->CreateFill(2, nullptr, true));
        EXPECT_FALSE(path->GetTriangles());
    }
    // A fan of two points is an empty mesh (the too-few assertion goes on).
    Ref<MeshData> empty = PathOf({Vector2(0, 0), Vector2(5, 0)}, true)->CreateFill(0, nullptr, false);
    // Unlike mode 2, the fan returns a mesh even when it has no triangle to put in it, so a caller
    // of this mode gets an empty mesh and not null.
    ASSERT_TRUE(empty);
    empty->Refresh();
    EXPECT_EQ(empty->GetPositions()->Length(), 0);
}

TEST_F(PointPathTest, TrianglesAreRecordsOfTheTriangulatedCorners)
{
    PointPath::TriangleList triangles = PathOf(kSquare, true)->GetTriangles();
    ASSERT_TRUE(triangles);
    ASSERT_EQ(triangles->Count(), 2);
    float area = 0;
    for (Ref<Game::Triangle2D>& t : *triangles)
    {
        // Triangulation adds no points of its own, so every corner must be one of the square's,
        // with each coordinate either 0 or 10.
        for (Vector2 corner : {t->a, t->b, t->c})
            EXPECT_TRUE((corner.x == 0 || corner.x == 10) && (corner.y == 0 || corner.y == 10)) << Text(corner);
        // The three edges run in a ring, a to b to c and back to a, so each one starts where the
        // one before it ends.
        EXPECT_TRUE(t->ab.GetStart().Equals(t->a) && t->ab.GetEnd().Equals(t->b));
        EXPECT_TRUE(t->bc.GetStart().Equals(t->b) && t->bc.GetEnd().Equals(t->c));
        EXPECT_TRUE(t->ca.GetStart().Equals(t->c) && t->ca.GetEnd().Equals(t->a));
        // Each half of the square has an area of 50, so the two triangles add up to 100.
        area += std::fabs((t->b.x - t->a.x) * (t->c.y - t->a.y) - (t->c.x - t->a.x) * (t->b.y - t->a.y)) / 2;
    }
    EXPECT_EQ(area, 100.0f);
}

// ---- Strokes through a builder ----------------------------------------------------------------------

// A style that draws nothing.
class InvisibleStyle final : public quarn::Object, public Game::StrokeBuilder
{
public:
    // Returns null where a builder would normally return a mesh, which lets the stroke test reach
    // the path through CreateStroke that has nothing to clip or outline.
    Ref<MeshData> BuildStroke(Ref<PointPath>, std::int32_t, bool, bool, float) override { return nullptr; }
    QUARN_CLASS("GameTests", InvisibleStyle, quarn::Object) { QUARN_IMPLEMENTS(Game::StrokeBuilder); }
};

TEST_F(PointPathTest, StrokesComeFromTheBuilderAndFollowTheClip)
{
    auto style = New<Game::ShapeParams>(2.0f, -1.0f, -1.0f);
    Ref<MeshData> band = PathOf({Vector2(0, 0), Vector2(10, 0)})->CreateStroke(style, 2, true, nullptr, false, 0);
    ASSERT_TRUE(band);
    band->Refresh();
    // The band reaches 1 to either side of the line y = 0 over its length of 10. The vertices are
    // compared in order, and the first two are opposite corners, so a builder that emits the same
    // corners in another order fails here.
    EXPECT_EQ(Positions(band), (std::vector<std::string>{"(0, 1)", "(10, -1)", "(0, -1)", "(10, 1)"}));

    const OmbraEngine::Rect clip(5, -5, 20, 20);
    Ref<MeshData> clipped = PathOf({Vector2(0, 0), Vector2(10, 0)})->CreateStroke(style, 2, true, &clip, true, 0);
    Ref<MeshData> expected = PathOf({Vector2(0, 0), Vector2(10, 0)})->CreateStroke(style, 2, true, nullptr, false, 0);
    // The same rectangle as `clip`, x from 5 to 25, which leaves the half of the band from 5 to
    // 10. Outlining before this call would fringe the uncut band and then cut the fringe along
    // with it.
    expected->ClipToRect(5, -5, 20, 20);
    expected->AddOutline();
    clipped->Refresh();
    expected->Refresh();
    EXPECT_EQ(Positions(clipped), Positions(expected)) << "cut first, then the fringe of the cut band";

    // Nothing visible stays nothing, with a clip as well.
    auto invisible = New<InvisibleStyle>();
    // Both calls ask for the fringe as well, so a null from the builder has to be passed on before
    // the clip and the outline touch the mesh.
    EXPECT_FALSE(PathOf({Vector2(0, 0), Vector2(10, 0)})->CreateStroke(invisible, 2, true, nullptr, true, 0));
    EXPECT_FALSE(PathOf({Vector2(0, 0), Vector2(10, 0)})->CreateStroke(invisible, 2, true, &clip, true, 0));

    auto path = PathOf({Vector2(0, 0), Vector2(10, 0)});
    EXPECT_TRUE(
        Raises<quarn::NullReferenceException>([&] { path->CreateStroke(nullptr, 2, true, nullptr, false, 0); }));
    // The path itself stands in for an object that is not a StrokeBuilder. The call compiles, so
    // the style's type is checked at run time, and a wrong type raises a different exception from
    // a missing style.
    EXPECT_TRUE(Raises<quarn::InvalidCastException>([&] { path->CreateStroke(path, 2, true, nullptr, false, 0); }));
}

// ---- The binary form ----------------------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// The layout is a four-byte count, a one-byte flag, then eight bytes per point: 4 + 1 + 3 * 8 = 29
// bytes. Comparing with fixed bytes catches a format change that writer and reader make together,
// which a round trip alone would miss.
const Bytes kClosedTriangleBytes = {
    0x03, 0x00, 0x00, 0x00,                          // 3 points
    0x01,                                            // closed
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // (0, 0)
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0,  // (1, -2)
    0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x20, 0x41,  // (3, 10)
};

Bytes Written(const Ref<PointPath>& path)
{
    auto stream = New<quarn::MemoryStream>();
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns Bytes.
    EXPECT_TRUE(path->Write(New<quarn::BinaryWriter>(stream)));
    Ref<quarn::Array<std::uint8_t>> array = stream->ToArray();
    return Bytes(array->begin(), array->end());
}

// Copies the bytes into an engine array and reads a path from it. The result is null when Read
// refuses the data, so tests of good data check it before use.
Ref<PointPath> ReadBack(const Bytes& bytes)
{
    auto array = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array->Data());
    return PointPath::Read(New<quarn::BinaryReader>(New<quarn::MemoryStream>(array, false)));
}

TEST_F(PointPathTest, WriteGivesTheGoldenBytesAndReadGivesThemBack)
{
    EXPECT_EQ(Written(PathOf({Vector2(0, 0), Vector2(1, -2), Vector2(3, 10)}, true)), kClosedTriangleBytes);
    Ref<PointPath> read = ReadBack(kClosedTriangleBytes);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->get_Closed());
    EXPECT_EQ(Text(read->GetPoint(1)), "(1, -2)");
    EXPECT_EQ(Written(read), kClosedTriangleBytes);

    EXPECT_EQ(Written(New<PointPath>(false)), (Bytes{0, 0, 0, 0, 0})) << "an empty open path";
    Bytes anyNonZeroFlag = kClosedTriangleBytes;
    // Index 4 is the closed flag, right after the four bytes of the count. The value 2 is read as
    // closed and written back as 1, so the bytes return to the golden form.
    anyNonZeroFlag[4] = 0x02;
    EXPECT_EQ(Written(ReadBack(anyNonZeroFlag)), kClosedTriangleBytes) << "any non-zero flag byte is closed";
}

TEST_F(PointPathTest, ReadRefusesCountsTheDataCannotHold)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* report;
    };
    // The third case has 28 bytes: after the header of 5 there are 23, room for two points and
    // seven bytes over, so a count of 3 is refused. The largest count times eight bytes does not
    // fit in 32 bits, so the size check must not overflow. A count of zero still needs its flag
    // byte.
    const Case cases[] = {
        {"a negative count", {0xFF, 0xFF, 0xFF, 0xFF, 0x00}, "a point count of -1"},
        {"the largest count", {0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0, 0, 0, 0}, "a point count of 2147483647"},
        {"one point more than the bytes", Bytes(kClosedTriangleBytes.begin(), kClosedTriangleBytes.end() - 1),
         "a point count of 3"},
        {"cut inside the count", {0x03, 0x00}, "the data ends early"},
        {"no closed flag", {0x00, 0x00, 0x00, 0x00}, "the data ends early"},
        {"empty", {}, "the data ends early"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture per case keeps earlier reports out of the comparison below, which expects
        // exactly one message and checks its whole text.
        LogCapture log;
        EXPECT_FALSE(ReadBack(c.bytes));
        EXPECT_EQ(log.Texts(), std::vector<std::string>{std::string("PointPath.Read: ") + c.report + "; no path read"});
    }
}

}  // namespace GameTests::point_path_tests

// Goes with QUARN_CLASS inside the class. It stands outside the namespace and so spells out the
// full name.
QUARN_DEFINE(GameTests::point_path_tests::InvisibleStyle);
