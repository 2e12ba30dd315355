// Segment2D: the cached direction and length, lazy recomputation after an end
// moves, the zero segment, and the parameter of a point on the line.

#include "Game/Foundation/Segment2D.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::segment2d_tests
{

using Game::Segment2D;
using OmbraEngine::Vector2;

TEST(Segment2D, CachesDirectionAndLength)
{
    // A 3-4-5 triangle, so the length is exactly 5 and the direction is (0.6, 0.8). The
    // constructor fills the cache, which is why the segment starts out not dirty.
    Segment2D s(0.0f, 0.0f, 3.0f, 4.0f);
    EXPECT_FALSE(s.dirty);
    EXPECT_EQ(s.GetLength(), 5.0f);
    EXPECT_FLOAT_EQ(s.GetDirection().x, 0.6f);
    EXPECT_FLOAT_EQ(s.GetDirection().y, 0.8f);
    // PointAt takes a distance along the segment and not a fraction: 2.5 of 5 lands halfway, at
    // (1.5, 2).
    EXPECT_FLOAT_EQ(s.PointAt(2.5f).x, 1.5f);
    EXPECT_FLOAT_EQ(s.PointAt(2.5f).y, 2.0f);
    // The normal is the direction (x, y) turned to (y, -x), so (0.6, 0.8) becomes (0.8, -0.6).
    EXPECT_FLOAT_EQ(s.GetNormal().x, 0.8f);
    EXPECT_FLOAT_EQ(s.GetNormal().y, -0.6f);
}

TEST(Segment2D, MovingAnEndRecomputesOnTheNextRead)
{
    Segment2D s(0.0f, 0.0f, 3.0f, 4.0f);
    // Moving an end only stores it and sets the flag. Code that reads the length field directly
    // sees the old value until a getter such as GetLength recomputes it.
    s.SetEnd(6.0f, 8.0f);
    EXPECT_TRUE(s.dirty);
    EXPECT_EQ(s.length, 5.0f);  // not yet
    EXPECT_TRUE(s.GetStart().Equals(Vector2(0.0f, 0.0f)));
    EXPECT_TRUE(s.GetEnd().Equals(Vector2(6.0f, 8.0f)));
    EXPECT_EQ(s.GetLength(), 10.0f);
    EXPECT_FALSE(s.dirty);
    // The segment now runs from (6, 4) to (6, 8), so a stale direction of (0.6, 0.8) would be
    // noticed.
    s.SetStart(6.0f, 4.0f);
    EXPECT_TRUE(s.GetDirection().Equals(Vector2(0.0f, 1.0f)));
}

TEST(Segment2D, ZeroStaysDirtyWithoutDirection)
{
    // Works on a copy, so the shared Zero is not touched by the reads below.
    Segment2D zero = Segment2D::Zero;
    EXPECT_TRUE(zero.IsZero());
    EXPECT_TRUE(zero.dirty);
    EXPECT_EQ(zero.GetLength(), 0.0f);
    EXPECT_TRUE(zero.GetDirection().Equals(Vector2(0.0f, 0.0f)));
    EXPECT_TRUE(zero.PointAt(3.0f).Equals(Vector2(0.0f, 0.0f)));
    // The reads above did not clear the flag: a zero segment has nothing to cache and answers with
    // zeros each time.
    EXPECT_TRUE(zero.dirty);
    EXPECT_FALSE(Segment2D(0.0f, 0.0f, 0.0f, 1.0f).IsZero());
}

TEST(Segment2D, CoincidingEndsAwayFromTheOriginHaveNoDirection)
{
    // The length is 0 although the coordinates are not, so the direction cannot come from dividing
    // by the length. PointAt then stays at the start.
    Segment2D s(2.0f, 3.0f, 2.0f, 3.0f);
    EXPECT_EQ(s.GetLength(), 0.0f);
    EXPECT_TRUE(s.GetDirection().Equals(Vector2(0.0f, 0.0f)));
    EXPECT_TRUE(s.PointAt(1.0f).Equals(Vector2(2.0f, 3.0f)));
}

TEST(Segment2D, ParameterOf)
{
    struct Case
    {
        const char* name;
        Segment2D segment;
        float x, y;
        float expected;
    };
    // The parameter is a fraction of the segment, taken along x where the ends differ in x: 1 of 4
    // is 0.25, and the 99 plays no part. A vertical segment uses y, 9 of 10. Nothing is clamped,
    // so 3 on a segment of 2 gives 1.5.
    const Case cases[] = {
        {"along x", Segment2D(0.0f, 0.0f, 4.0f, 8.0f), 1.0f, 99.0f, 0.25f},
        {"vertical, along y", Segment2D(2.0f, 0.0f, 2.0f, 10.0f), 5.0f, 9.0f, 0.9f},
        {"ends coincide", Segment2D(2.0f, 3.0f, 2.0f, 3.0f), 5.0f, 9.0f, 0.0f},
        {"beyond the end", Segment2D(0.0f, 0.0f, 2.0f, 0.0f), 3.0f, 0.0f, 1.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.segment.ParameterOf(c.x, c.y), c.expected);
    }
}

TEST(Segment2D, ToStringNamesBothEnds)
{
    EXPECT_EQ(Utf8(Segment2D(1.0f, 2.0f, 3.5f, 4.0f).ToString()), "Segment2D((1, 2) - (3.5, 4))");
}

}  // namespace GameTests::segment2d_tests
