// Convex partition: the pieces of convex, concave and large polygons,
// collinear points, wrapped access and the line tests, random star-shaped
// outlines checked piece by piece, and outlines it cannot decompose, which
// must still end.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Game/Scene2D/Geometry/ConvexPartition.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests
{
namespace
{
using Game::ConvexPartition;
using OmbraEngine::Vector2;
using quarn::Ref;

// Every call builds a new managed list in the same point order, so one vector can serve as the
// input and, unchanged, as the expected result.
Ref<ConvexPartition::PointList> Outline(const std::vector<Vector2>& points)
{
    auto list = quarn::New<ConvexPartition::PointList>();
    for (const Vector2& point : points)
        list->Add(point);
    return list;
}

// Copies the half-open range from Data() to Data() + Length(), so the checks below work on a plain
// vector instead of the managed array.
std::vector<Vector2> PointsOf(const Ref<quarn::Array<Vector2>>& piece)
{
    return std::vector<Vector2>(piece->Data(), piece->Data() + piece->Length());
}

// Shoelace formula: the result is positive for a counter-clockwise outline and negative for a
// clockwise one. The unit square (0,0), (1,0), (1,1), (0,1) sums to 0 + 1 + 1 + 0 = 2 and gives 1;
// the reverse order gives -1.
float SignedArea(const std::vector<Vector2>& points)
{
    double area = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const Vector2& a = points[i];
        // The modulo pairs the last point with the first, which closes the ring.
        const Vector2& b = points[(i + 1) % points.size()];
        // The products are formed in double because they largely cancel for points far from the
        // origin, where float would lose the difference.
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return static_cast<float>(area / 2.0);
}

// No corner turns right (collinear corners are gone already).
bool IsConvex(const std::vector<Vector2>& points)
{
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // Adding n before taking 1 keeps the unsigned index from wrapping below zero: for i = 0
        // and n = 4 it gives 3.
        const Vector2& a = points[(i + n - 1) % n];
        const Vector2& b = points[i];
        const Vector2& c = points[(i + 1) % n];
        // Cross product of the incoming and outgoing edge, negative for a right turn. The small
        // negative limit lets through corners that are straight up to float rounding.
        if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) < -1e-3f)
            return false;
    }
    return true;
}

// Counter-clockwise, starting at (radius, 0). The angle is worked out from left to right in
// double, so the division by the integer count doesn't truncate.
std::vector<Vector2> RegularPolygon(int count, float radius)
{
    std::vector<Vector2> points;
    for (int i = 0; i < count; ++i)
    {
        const double angle = 2.0 * 3.14159265358979 * i / count;
        points.emplace_back(static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)));
    }
    return points;
}

void ExpectSamePoints(const std::vector<Vector2>& got, const std::vector<Vector2>& expected, const std::string& name)
{
    // A failed ASSERT leaves this helper, so the loop can't read past the shorter vector; the
    // calling test still goes on.
    ASSERT_EQ(got.size(), expected.size()) << name;
    for (std::size_t i = 0; i < got.size(); ++i)
    {
        // Exact equality is intended: the pieces must carry the input points through unchanged, in
        // this order and from this starting point.
        EXPECT_EQ(got[i].x, expected[i].x) << name << " point " << i;
        EXPECT_EQ(got[i].y, expected[i].y) << name << " point " << i;
    }
}

TEST(ConvexPartition, ConvexQuadrilateralIsOnePiece)
{
    // Counter-clockwise with a left turn at each corner, so the piece must equal the input.
    const std::vector<Vector2> quad = {{0, 0}, {4, 0}, {5, 3}, {-1, 2}};
    Ref<ConvexPartition::PieceList> pieces = ConvexPartition::Decompose(Outline(quad));
    ASSERT_EQ(pieces->Count(), 1);
    ExpectSamePoints(PointsOf((*pieces)[0]), quad, "quadrilateral");
}

// More than 50 points and no reflex corner: split into halves that share
// the points 0 and n / 2.
TEST(ConvexPartition, LargeConvexPolygonIsHalved)
{
    const std::vector<Vector2> circle = RegularPolygon(60, 100.0f);
    Ref<ConvexPartition::PieceList> pieces = ConvexPartition::Decompose(Outline(circle));
    ASSERT_EQ(pieces->Count(), 2);
    // The end iterator is exclusive, so this holds points 0 to 30. The other half holds 30 to 59
    // and then point 0 again: 31 points each, 62 in total for 60 corners.
    std::vector<Vector2> first(circle.begin(), circle.begin() + 31);
    std::vector<Vector2> second(circle.begin() + 30, circle.end());
    second.push_back(circle[0]);
    ExpectSamePoints(PointsOf((*pieces)[0]), first, "first half");
    ExpectSamePoints(PointsOf((*pieces)[1]), second, "second half");
}

TEST(ConvexPartition, ConcaveOutlinesSplitIntoConvexPiecesOfTheSameArea)
{
    struct Row
    {
        const char* name;
        std::vector<Vector2> outline;
        std::int32_t pieces;
    };
    // In these rows the number of pieces is the number of reflex corners plus one: the L turns
    // right at (1,1), the U at (2,1) and (1,1), the arrow at (2,1).
    const Row rows[] = {
        {"L hexagon", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 2},
        {"U shape", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 3},
        {"arrow", {{0, 0}, {2, 1}, {4, 0}, {2, 4}}, 2},
    };
    for (const Row& row : rows)
    {
        Ref<ConvexPartition::PieceList> pieces = ConvexPartition::Decompose(Outline(row.outline));
        EXPECT_EQ(pieces->Count(), row.pieces) << row.name;
        float area = 0.0f;
        for (std::int32_t i = 0; i < pieces->Count(); ++i)
        {
            std::vector<Vector2> piece = PointsOf((*pieces)[i]);
            EXPECT_TRUE(IsConvex(piece)) << row.name << " piece " << i;
            area += SignedArea(piece);
        }
        // A gap lowers the sum, an overlap raises it, and a piece wound the wrong way counts as
        // negative. For the L the pieces must add up to 3.
        EXPECT_NEAR(area, SignedArea(row.outline), 1e-4f) << row.name;
    }
}

TEST(ConvexPartition, CollinearPointsAreLeftOut)
{
    Ref<ConvexPartition::PieceList> pieces =
        ConvexPartition::Decompose(Outline({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}));
    ASSERT_EQ(pieces->Count(), 1);
    ExpectSamePoints(PointsOf((*pieces)[0]), {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, "square with a point on an edge");

    // Element 0 is not assigned; it keeps the array's initial value and serves as the point (0,
    // 0).
    auto triangle = quarn::Array<Vector2>::New(3);
    (*triangle)[1] = Vector2(1, 0.001f);
    (*triangle)[2] = Vector2(2, 0);
    // Twice the area is 0.002: within a tolerance of 0.01 every point is collinear.
    EXPECT_EQ(ConvexPartition::SimplifyCollinear(triangle, 0.01f)->Length(), 0);
    // With no tolerance, 0.002 counts as a real bend and the three points stay.
    EXPECT_EQ(ConvexPartition::SimplifyCollinear(triangle, 0.0f)->Length(), 3);
    auto pair = quarn::Array<Vector2>::New(2);
    // Too few points to simplify: the same array object comes back, which is why the addresses are
    // compared.
    EXPECT_EQ(ConvexPartition::SimplifyCollinear(pair, 0.0f).Get(), pair.Get());
}

TEST(ConvexPartition, WrappedAccessAndCopy)
{
    Ref<ConvexPartition::PointList> square = Outline({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Row
    {
        std::int32_t index;
        std::int32_t wrapped;
    };
    // With four points -5 wraps to 3, since -5 + 8 = 3. kMax is 4 * 536870911 + 3, so it gives 3,
    // and kMin is a multiple of 4, so it gives 0. The extremes catch arithmetic that overflows,
    // such as negating kMin.
    const Row rows[] = {{0, 0}, {-1, 3}, {4, 0}, {-5, 3}, {kMax, 3}, {kMin, 0}, {kMin + 1, 1}};
    for (const Row& row : rows)
    {
        Vector2 point = ConvexPartition::At(square, row.index);
        EXPECT_EQ(point.x, (*square)[row.wrapped].x) << row.index;
        EXPECT_EQ(point.y, (*square)[row.wrapped].y) << row.index;
    }
    // j below i runs on round the end.
    Ref<ConvexPartition::PointList> copy = ConvexPartition::Copy(square, 3, 1);
    // From 3 round to 1 means the points 3, 0 and 1, both ends included: (0,1), (0,0), (1,0).
    ASSERT_EQ(copy->Count(), 3);
    EXPECT_EQ((*copy)[0].y, 1.0f);
    EXPECT_EQ((*copy)[2].x, 1.0f);
    EXPECT_EQ(ConvexPartition::Copy(square, 2, 2)->Count(), 1);
    // The two indices wrap to 3 and 0, which are neighbours across the end of the list.
    EXPECT_EQ(ConvexPartition::Copy(square, kMax, kMin)->Count(), 2);
    // An end index far above the start is refused rather than wrapped to 3.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { ConvexPartition::Copy(square, 0, kMax); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { ConvexPartition::At(Outline({}), 0); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { ConvexPartition::Decompose(nullptr); }));
}

TEST(ConvexPartition, LineAndSegmentIntersections)
{
    Vector2 crossing = ConvexPartition::LineIntersect({0, 0}, {1, 1}, {0, 2}, {1, 1});
    EXPECT_FLOAT_EQ(crossing.x, 1.0f);
    EXPECT_FLOAT_EQ(crossing.y, 1.0f);
    // Parallel lines give (0, 0), the same value as a real crossing at the origin, so a caller
    // can't tell the two apart from the result.
    Vector2 parallel = ConvexPartition::LineIntersect({0, 0}, {1, 0}, {0, 1}, {1, 1});
    EXPECT_EQ(parallel.x, 0.0f);
    EXPECT_EQ(parallel.y, 0.0f);

    struct Row
    {
        const char* name;
        Vector2 p1, p2, q1, q2;
        bool segments;
        bool found;
        Vector2 point;
    };
    // The second and third rows use the same lines, y = x and x + y = 4, which cross at (2,2),
    // past the end of the first segment at (1,1). The last two rows fix the ends: a shared start
    // is no hit, but the end of one touching the start of the other is.
    const Row rows[] = {
        {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, true, {1, 1}},
        {"beyond the first segment", {0, 0}, {1, 1}, {0, 4}, {4, 0}, true, false, {}},
        {"lines cross beyond the segments", {0, 0}, {1, 1}, {0, 4}, {4, 0}, false, true, {2, 2}},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, true, false, {}},
        {"meeting at both starts", {0, 0}, {1, 0}, {0, 0}, {0, 1}, true, false, {}},
        {"touching at an end", {0, 0}, {1, 0}, {1, 0}, {1, 1}, true, true, {1, 0}},
    };
    for (const Row& row : rows)
    {
        // A marker value: when nothing is found, the output point must be left as it was.
        Vector2 point(-9, -9);
        EXPECT_EQ(ConvexPartition::SegmentIntersect(row.p1, row.p2, row.q1, row.q2, row.segments, row.segments, point),
                  row.found)
            << row.name;
        const Vector2 expected = row.found ? row.point : Vector2(-9, -9);
        EXPECT_FLOAT_EQ(point.x, expected.x) << row.name;
        EXPECT_FLOAT_EQ(point.y, expected.y) << row.name;
    }
    Ref<ConvexPartition::PointList> l = Outline({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    // Corner 3 is the reflex corner (1,1), which sees (0,0) through the inside. The line from
    // (2,1) to (1,2) passes through (1.5, 1.5), which lies outside the L.
    EXPECT_TRUE(ConvexPartition::CanSee(l, 3, 0));
    EXPECT_FALSE(ConvexPartition::CanSee(l, 2, 4));
}

// Star-shaped outlines of random radii (simple and counter-clockwise): every
// piece convex, the areas adding up, nothing reported.
TEST(ConvexPartition, RandomStarShapedOutlines)
{
    // The fixed seed makes a failure repeat from run to run.
    std::mt19937 random(20241);
    std::uniform_real_distribution<float> radius(20.0f, 100.0f);
    for (int round = 0; round < 40; ++round)
    {
        // Odd counts from 5 to 83, so the rounds lie on both sides of the 50-point limit.
        const int count = 5 + round * 2;
        std::vector<Vector2> outline;
        for (int i = 0; i < count; ++i)
        {
            // The angle grows in equal steps of less than half a turn, so whatever the radii, the
            // outline can't cross itself.
            const double angle = 2.0 * 3.14159265358979 * i / count;
            const float r = radius(random);
            outline.emplace_back(static_cast<float>(r * std::cos(angle)), static_cast<float>(r * std::sin(angle)));
        }
        LogCapture log;
        Ref<ConvexPartition::PieceList> pieces = ConvexPartition::Decompose(Outline(outline));
        EXPECT_TRUE(log.Lines().empty()) << count;
        float area = 0.0f;
        for (std::int32_t i = 0; i < pieces->Count(); ++i)
        {
            std::vector<Vector2> piece = PointsOf((*pieces)[i]);
            EXPECT_TRUE(IsConvex(piece)) << count << " piece " << i;
            EXPECT_LE(piece.size(), static_cast<std::size_t>(ConvexPartition::MaxPolygonVertices)) << count;
            area += SignedArea(piece);
        }
        // The tolerance is relative because the area runs into the thousands: for an area of 10000
        // the float sum may be off by 1.
        EXPECT_NEAR(area, SignedArea(outline), SignedArea(outline) * 1e-4f) << count;
    }
}

// Outlines outside the contract: a result and an end, whatever the pieces;
// a split that gains nothing is reported.
TEST(ConvexPartition, OutlinesItCannotDecomposeStillEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        const char* name;
        std::vector<Vector2> outline;
        // Empty by default, which demands silence: the captured texts are compared with this list
        // as a whole.
        std::vector<std::string> reports = {};
    };
    // Every second point is pulled in from radius 50 to 15, giving 20 spikes. The reversal below
    // makes the outline clockwise, so left and right turns swap.
    std::vector<Vector2> clockwiseStar = RegularPolygon(40, 50.0f);
    for (std::size_t i = 0; i < clockwiseStar.size(); i += 2)
        clockwiseStar[i] = clockwiseStar[i] * 0.3f;
    std::reverse(clockwiseStar.begin(), clockwiseStar.end());
    const Row rows[] = {
        {"nothing", {}},
        {"one point", {{1, 1}}},
        {"two points", {{0, 0}, {1, 1}}},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        {"clockwise star", clockwiseStar},
        {"bow tie",
         {{0, 0}, {2, 2}, {2, 0}, {0, 2}},
         {"ConvexPartition: a piece of 4 points does not split into simpler pieces; it is kept as it is"}},
        {"all on one line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"repeated points", {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1}}},
        {"not a number", {{0, 0}, {nan, 0}, {1, 1}, {0, 1}}},
    };
    for (const Row& row : rows)
    {
        LogCapture log;
        Ref<ConvexPartition::PieceList> pieces = ConvexPartition::Decompose(Outline(row.outline));
        // Neither the count nor the area is checked for these outlines, just that no piece is
        // empty.
        for (std::int32_t i = 0; i < pieces->Count(); ++i)
            EXPECT_GT((*pieces)[i]->Length(), 0) << row.name;
        EXPECT_EQ(log.Texts(), row.reports) << row.name;
    }
}

}  // namespace
}  // namespace GameTests
