// BuildThickPolyline: golden vertex and index arrays of the band for the
// joins it knows (mitre, clamped mitre, one- and two-triangle wedges, square
// ends, closed loops of either winding), inherited alphas, welding across
// calls, skipped points, the fixed and the temporary segment table, and the
// refusal of calls that might not fit.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Game/NativePlugins/PluginReport.h"
#include "Game/NativePlugins/ThickPolyline.h"

namespace thick_polyline_tests
{

// One vertex of the band: position, offset, alpha.
struct Vertex
{
    // Position and offset stay apart: (x, y) is a point of the polyline, and the band's edge lies
    // at position plus offset. The mitre corner (9, 1), for example, is stored as position (10, 0)
    // with offset (-1, 1).
    float x, y, ox, oy;
    // 0 on the outer edge. On the polyline itself it is 255, or the alpha found at that point when
    // alphas are inherited.
    int alpha;
};

// The caller's arrays, with the vertices already present and room for more.
struct Arrays
{
    // Two floats per vertex in each array, against one alpha. All three run in step, so vertex i
    // has its floats at 2 * i and 2 * i + 1.
    std::vector<float> positions, offsets;
    std::vector<std::int32_t> alphas, indices;
    std::int32_t vertexCount = 0;
    std::int32_t indexCount = 0;

    // Unused room is filled with -7, so a stray or missing write shows up in a comparison. The
    // rooms also serve as the capacities that Build passes on.
    explicit Arrays(const std::vector<Vertex>& present = {}, std::int32_t vertexRoom = 256,
                    std::int32_t indexRoom = 256)
        : positions(2 * vertexRoom, -7.0f), offsets(2 * vertexRoom, -7.0f), alphas(vertexRoom, -7),
          indices(indexRoom, -7)
    {
        for (const Vertex& v : present)
        {
            positions[2 * vertexCount] = v.x;
            positions[2 * vertexCount + 1] = v.y;
            offsets[2 * vertexCount] = v.ox;
            offsets[2 * vertexCount + 1] = v.oy;
            // The increment has to come last, because the four lines above index by the same
            // count.
            alphas[vertexCount++] = v.alpha;
        }
    }

    // Both counts are passed by address and move on with each call, so repeated calls on one
    // object append to the same arrays. The point count is half the number of floats.
    void Build(const std::vector<float>& points, bool closed, bool inheritAlpha = false)
    {
        BuildThickPolyline(positions.data(), offsets.data(), alphas.data(), &vertexCount, indices.data(), &indexCount,
                           points.data(), static_cast<std::int32_t>(points.size() / 2), closed ? 1 : 0,
                           inheritAlpha ? 1 : 0, static_cast<std::int32_t>(alphas.size()),
                           static_cast<std::int32_t>(indices.size()));
    }

    Vertex VertexAt(std::int32_t i) const
    {
        return {positions[2 * i], positions[2 * i + 1], offsets[2 * i], offsets[2 * i + 1], alphas[i]};
    }
    // Copies just the used part, so the -7 filling behind indexCount never enters a comparison.
    std::vector<std::int32_t> Indices() const { return {indices.begin(), indices.begin() + indexCount}; }
};

// Offsets computed from intersections and sums may differ from the ideal in
// the last bits; indices and alphas are exact.
void ExpectVertices(const Arrays& a, const std::vector<Vertex>& expected)
{
    // A fatal failure leaves only this helper, not the calling test. It keeps the loop from
    // reading past the end of expected when the counts differ.
    ASSERT_EQ(a.vertexCount, static_cast<std::int32_t>(expected.size()));
    for (std::int32_t i = 0; i < a.vertexCount; ++i)
    {
        SCOPED_TRACE("vertex " + std::to_string(i));
        Vertex v = a.VertexAt(i);
        const Vertex& e = expected[i];
        EXPECT_NEAR(v.x, e.x, 1e-5f);
        EXPECT_NEAR(v.y, e.y, 1e-5f);
        EXPECT_NEAR(v.ox, e.ox, 1e-5f);
        EXPECT_NEAR(v.oy, e.oy, 1e-5f);
        EXPECT_EQ(v.alpha, e.alpha);
    }
}

// Each component of a unit vector at 45 degrees, such as the bisector of the offsets (0, 1) and
// (1, 0).
constexpr float kHalfRoot2 = 0.70710677f;

// Compares whole arrays, so the order in which vertices are created and triangles emitted is part
// of what is fixed here. A change that draws the same band with another numbering fails too.
TEST(BuildThickPolyline, GoldenBands)
{
    struct Case
    {
        const char* name;
        std::vector<float> points;
        bool closed;
        bool inheritAlpha;
        // Vertices placed in the arrays before the call. They take the first numbers, so with
        // three of them the band's own vertices start at 3.
        std::vector<Vertex> present;
        std::vector<Vertex> vertices;  // the whole array after the call
        // Three per triangle. A segment gives two triangles, and a wedge at a joint comes between
        // the segments it joins.
        std::vector<std::int32_t> indices;
    };
    // An offset is the unit normal to the left of the direction of travel: a segment along (6, -8)
    // has direction (0.6, -0.8) and offset (0.8, 0.6). The band therefore overlaps itself on left
    // turns, which share a mitre corner, and opens on right turns, which need a wedge. Vertices
    // are shared only if position, offset and alpha agree: in the inherit case without caller
    // vertices, (10, 0) with zero offset is stored twice, once with alpha 255 and once with 0.
    const Case cases[] = {
        {"two points, open: a quad with square ends",
         {0, 0, 10, 0},
         false,
         false,
         {},
         {{0, 0, 0, 0, 255}, {10, 0, 0, 1, 0}, {10, 0, 0, 0, 255}, {0, 0, 0, 1, 0}},
         {0, 1, 2, 0, 3, 1}},
        {"a point within 0.01 of the last kept one is skipped",
         {0, 0, 0.005f, 0.005f, 10, 0},
         false,
         false,
         {},
         {{0, 0, 0, 0, 255}, {10, 0, 0, 1, 0}, {10, 0, 0, 0, 255}, {0, 0, 0, 1, 0}},
         {0, 1, 2, 0, 3, 1}},
        {"left turn of 90 degrees: both segments share the mitre corner, no wedge",
         {0, 0, 10, 0, 10, 10},
         false,
         false,
         {},
         {{0, 0, 0, 0, 255},
          {10, 0, -1, 1, 0},  // the corner (9, 1)
          {10, 0, 0, 0, 255},
          {0, 0, 0, 1, 0},
          {10, 10, -1, 0, 0},
          {10, 10, 0, 0, 255}},
         {0, 1, 2, 0, 3, 1, /* second segment */ 2, 4, 5, 2, 1, 4}},
        {"right turn below 90 degrees: one wedge triangle",
         {-10, 0, 0, 0, 6, -8},
         false,
         false,
         {},
         {{-10, 0, 0, 0, 255},
          {0, 0, 0, 1, 0},
          {0, 0, 0, 0, 255},
          {-10, 0, 0, 1, 0},
          {0, 0, 0.8f, 0.6f, 0},  // the next segment's offset
          {6, -8, 0.8f, 0.6f, 0},
          {6, -8, 0, 0, 255}},
         {0, 1, 2, 0, 3, 1, /* wedge */ 2, 1, 4, /* second segment */ 2, 5, 6, 2, 4, 5}},
        {"right turn of 90 degrees: two wedge triangles around the bisector",
         {0, 0, 10, 0, 10, -10},
         false,
         false,
         {},
         {{0, 0, 0, 0, 255},
          {10, 0, 0, 1, 0},
          {10, 0, 0, 0, 255},
          {0, 0, 0, 1, 0},
          {10, 0, kHalfRoot2, kHalfRoot2, 0},  // the bisector
          {10, 0, 1, 0, 0},
          {10, -10, 1, 0, 0},
          {10, -10, 0, 0, 255}},
         {0, 1, 2, 0, 3, 1, /* wedge */ 2, 1, 4, 2, 4, 5, /* second segment */ 2, 6, 7, 2, 5, 6}},
        {"collinear segments: the one wedge triangle is degenerate",
         {0, 0, 10, 0, 20, 0},
         false,
         false,
         {},
         {{0, 0, 0, 0, 255},
          {10, 0, 0, 1, 0},
          {10, 0, 0, 0, 255},
          {0, 0, 0, 1, 0},
          {20, 0, 0, 1, 0},
          {20, 0, 0, 0, 255}},
         {0, 1, 2, 0, 3, 1, 2, 1, 1, 2, 4, 5, 2, 1, 4}},
        {"counter-clockwise square: a mitre at every corner, point 0 included",
         {0, 0, 10, 0, 10, 10, 0, 10},
         true,
         false,
         {},
         {{0, 0, 0, 0, 255},
          {10, 0, -1, 1, 0},
          {10, 0, 0, 0, 255},
          {0, 0, 1, 1, 0},
          {10, 10, -1, -1, 0},
          {10, 10, 0, 0, 255},
          {0, 10, 1, -1, 0},
          {0, 10, 0, 0, 255}},
         {0, 1, 2, 0, 3, 1, 2, 4, 5, 2, 1, 4, 5, 6, 7, 5, 4, 6, 7, 3, 0, 7, 6, 3}},
        {"clockwise square: two wedge triangles at every corner",
         {0, 0, 0, 10, 10, 10, 10, 0},
         true,
         false,
         {},
         {{0, 0, 0, 0, 255},
          {0, 10, -1, 0, 0},
          {0, 10, 0, 0, 255},
          {0, 0, -1, 0, 0},
          {0, 10, -kHalfRoot2, kHalfRoot2, 0},
          {0, 10, 0, 1, 0},
          {10, 10, 0, 1, 0},
          {10, 10, 0, 0, 255},
          {10, 10, kHalfRoot2, kHalfRoot2, 0},
          {10, 10, 1, 0, 0},
          {10, 0, 1, 0, 0},
          {10, 0, 0, 0, 255},
          {10, 0, kHalfRoot2, -kHalfRoot2, 0},
          {10, 0, 0, -1, 0},
          {0, 0, 0, -1, 0},
          {0, 0, -kHalfRoot2, -kHalfRoot2, 0}},
         {0, 1,  2,  0, 3, 1,  2,  1,  4,  2,  4,  5,  2,  6,  7, 2,  5,  6,  7, 6,  8,  7, 8,  9,
          7, 10, 11, 7, 9, 10, 11, 10, 12, 11, 12, 13, 11, 14, 0, 11, 13, 14, 0, 14, 15, 0, 15, 3}},
        {"inherit alpha: both polyline vertices at a point take the caller's alpha there",
         {0, 0, 10, 0, 20, 0},
         false,
         true,
         {{0, 0, 5, 5, 255}, {10, 0, 5, 5, 80}, {20, 0, 5, 5, 255}},
         {{0, 0, 5, 5, 255},
          {10, 0, 5, 5, 80},
          {20, 0, 5, 5, 255},
          {0, 0, 0, 0, 255},
          {10, 0, 0, 1, 0},
          {10, 0, 0, 0, 80},
          {0, 0, 0, 1, 0},
          {20, 0, 0, 1, 0},
          {20, 0, 0, 0, 255}},
         {3, 4, 5, 3, 6, 4, 5, 4, 4, 5, 7, 8, 5, 4, 7}},
        // Without a caller vertex, the second segment finds the first one's
        // outer vertex (alpha 0) at the middle point.
        {"inherit alpha without caller vertices: a later lookup finds an outer vertex",
         {0, 0, 10, 0, 20, 0},
         false,
         true,
         {},
         {{0, 0, 0, 0, 255},
          {10, 0, 0, 1, 0},
          {10, 0, 0, 0, 255},
          {0, 0, 0, 1, 0},
          {10, 0, 0, 0, 0},
          {20, 0, 0, 1, 0},
          {20, 0, 0, 0, 255}},
         {0, 1, 2, 0, 3, 1, 2, 1, 1, 4, 5, 6, 4, 1, 5}},
        {"no point", {}, false, false, {}, {}, {}},
        {"one point", {3, 4}, true, false, {}, {}, {}},
        {"all points coincident", {3, 4, 3, 4, 3.001f, 4}, true, false, {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arrays a(c.present);
        a.Build(c.points, c.closed, c.inheritAlpha);
        // Covers the caller's vertices as well, so a call that altered them would fail here.
        ExpectVertices(a, c.vertices);
        EXPECT_EQ(a.Indices(), c.indices);
    }
}

// The second segment runs back almost along the first, which pushes the mitre far from the joint.
// The clamp must shorten the offset to 10 and keep its direction.
TEST(BuildThickPolyline, SharpLeftTurnClampsTheMitreToTenUnits)
{
    // The offset lines meet at (-sqrt(101), 1), about 20 units from the joint.
    Arrays a;
    a.Build({0, 0, 10, 0, 0, 1}, false);
    // Vertex 1 is the outer vertex at the end of the first segment. Without two vertices,
    // VertexAt(1) would return the -7 filling.
    ASSERT_GE(a.vertexCount, 2);
    Vertex corner = a.VertexAt(1);
    ASSERT_EQ(corner.x, 10.0f);
    EXPECT_NEAR(std::hypot(corner.ox, corner.oy), 10.0f, 1e-4f);
    // Vector from the joint (10, 0) to the intersection (-sqrt(101), 1), about (-20.05, 1).
    const float towardX = -std::sqrt(101.0f) - 10.0f;
    const float towardY = 1.0f;
    // The cross product is zero when both vectors are parallel. It multiplies lengths of about 10
    // and 20, hence a wider tolerance than for the offsets themselves.
    EXPECT_NEAR(corner.ox * towardY - corner.oy * towardX, 0.0f, 1e-3f) << "on the line through the intersection";
    // A zero cross product also fits the opposite direction, so the sign has to be checked
    // separately.
    EXPECT_LT(corner.ox, 0.0f);
}

// The offsets (0, 1) and (0, -1) of the two segments cancel, so their sum gives no bisector
// direction and normalising it would divide by zero.
TEST(BuildThickPolyline, ExactReversalGivesFiniteOffsets)
{
    Arrays a;
    a.Build({0, 0, 10, 0, 0, 0}, false);
    for (std::int32_t i = 0; i < a.vertexCount; ++i)
    {
        Vertex v = a.VertexAt(i);
        EXPECT_TRUE(std::isfinite(v.ox) && std::isfinite(v.oy)) << "vertex " << i;
    }
    // The wedge folds onto the first segment's own offset.
    EXPECT_EQ(a.Indices(), (std::vector<std::int32_t>{0, 1, 2, 0, 3, 1, 2, 1, 1, 2, 1, 4, 2, 5, 0, 2, 4, 5}));
}

// Every vertex the second call needs already exists with the same position, offset and alpha, so
// the lookup must also reach vertices of earlier calls. The path turns right at (10, 0) and left
// at (10, -10), which brings in both a wedge and a mitre.
TEST(BuildThickPolyline, SecondCallWithTheSamePolylineAddsOnlyIndices)
{
    Arrays a;
    const std::vector<float> points{0, 0, 10, 0, 10, -10, 20, -5};
    a.Build(points, false);
    const std::int32_t vertices = a.vertexCount;
    const std::vector<std::int32_t> first = a.Indices();
    a.Build(points, false);
    EXPECT_EQ(a.vertexCount, vertices);
    std::vector<std::int32_t> twice = first;
    twice.insert(twice.end(), first.begin(), first.end());
    EXPECT_EQ(a.Indices(), twice);
}

// A counter-clockwise polygon joins with a mitre at every point: two
// vertices and two triangles per point, whichever segment table it used.
TEST(BuildThickPolyline, LongPolylinesUseEitherSegmentTable)
{
    // Neighbouring counts test the limit itself, and they follow the constant if it changes.
    for (std::int32_t count : {NativePlugins::kFixedSegmentTablePoints - 1, NativePlugins::kFixedSegmentTablePoints})
    {
        SCOPED_TRACE(count);
        std::vector<float> points;
        for (std::int32_t i = 0; i < count; ++i)
        {
            // Growing angles run counter-clockwise, and i stops before count, so the first point
            // is not repeated; the closed flag adds the last segment. The circumference is about
            // 628 units, which keeps neighbours further apart than the skipping distance of 0.01
            // for counts well below 60000.
            double angle = 2.0 * M_PI * i / count;
            points.push_back(static_cast<float>(100.0 * std::cos(angle)));
            points.push_back(static_cast<float>(100.0 * std::sin(angle)));
        }
        // Room for the worst case, although the polygon uses only 2 vertices and 6 indices per
        // point: a call is refused by what it might need. A closed polyline has as many segments
        // as points.
        Arrays a({}, NativePlugins::kBandVerticesPerSegment * count, NativePlugins::kBandIndicesPerSegment * count);
        a.Build(points, true);
        EXPECT_EQ(a.vertexCount, 2 * count);
        EXPECT_EQ(a.indexCount, 6 * count);
    }
}

// The handler is a plain function without a context argument, so the messages need a variable
// outside the test. The namespace keeps it apart from the one of the same name in the transformed
// fill tests.
std::vector<std::string> s_Reports;

void CaptureReport(const char* message)
{
    s_Reports.push_back(message);
}

TEST(BuildThickPolyline, RefusesCallsThatMightNotFit)
{
    struct Case
    {
        const char* name;
        // Capacities of the arrays, then the counts already used. With 30 indices of room and 7
        // used, 23 remain, one fewer than the 24 required.
        std::int32_t vertexRoom, indexRoom, vertexCount, indexCount;
        // The whole text is compared. A count of 21 in room for 20 would not fit either, yet it
        // gives the message about counts, so that check has to come first.
        const char* report;  // null: the call fits
    };
    // Three points, open: two segments, at most 14 vertices and 24 indices.
    const Case cases[] = {
        {"exactly the worst case", 14, 24, 0, 0, nullptr},
        {"one vertex short", 13, 24, 0, 0,
         "BuildThickPolyline: 2 segments may not fit arrays of 13 vertices (0 used) and 24 indices (0 used); refused"},
        {"one index short behind what is there", 20, 30, 0, 7,
         "BuildThickPolyline: 2 segments may not fit arrays of 20 vertices (0 used) and 30 indices (7 used); refused"},
        {"a count beyond its array", 20, 30, 21, 0,
         "BuildThickPolyline: counts 21 and 0 lie outside arrays of 20 and 30; refused"},
        {"a negative count", 20, 30, 0, -1,
         "BuildThickPolyline: counts 0 and -1 lie outside arrays of 20 and 30; refused"},
    };
    // The handler is global to the process, so the previous one is kept and put back after the
    // loop.
    NativePlugins::PluginReportHandler previous = NativePlugins::SetPluginReportHandler(&CaptureReport);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Reports.clear();
        Arrays a({}, c.vertexRoom, c.indexRoom);
        // Only the counts are set; the array contents stay at -7.
        a.vertexCount = c.vertexCount;
        a.indexCount = c.indexCount;
        a.Build({0, 0, 10, 0, 10, -10}, false);
        if (c.report)
        {
            // Comparing the whole vector also demands that there is exactly one report.
            EXPECT_EQ(s_Reports, std::vector<std::string>{c.report});
            EXPECT_EQ(a.vertexCount, c.vertexCount);
            EXPECT_EQ(a.indexCount, c.indexCount);
            // A written vertex would replace a -7 with an alpha of 0 or 255.
            EXPECT_EQ(a.alphas, std::vector<std::int32_t>(c.vertexRoom, -7)) << "nothing written";
        }
        else
        {
            EXPECT_TRUE(s_Reports.empty());
            // Four vertices for the first segment, two for the wedge and two for the end of the
            // second: 8 of the 14 that the check allows for.
            EXPECT_EQ(a.vertexCount, 8);
        }
    }
    // The checks in the loop are EXPECT, which do not return. An ASSERT there could skip this line
    // and leave CaptureReport installed for later tests.
    NativePlugins::SetPluginReportHandler(previous);
}

}  // namespace thick_polyline_tests
