// Triangle: containment of either winding, the squared distance, the cached
// area (degenerate triangles included), uniform reproducible random points
// and the 24-byte stored form.

#include <cmath>

#include "Game/Foundation/SeededRandom.h"
#include "Game/Simulation/Map/Triangle.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"

namespace GameTests::triangle_tests
{

using Game::SeededRandom;
using Game::Triangle;
using quarn::New;
using quarn::Ref;

// Both triangles have the same three corners in opposite order. They agree on points clearly
// inside or outside and differ on the boundary: (5, 5) and the corner (0, 0) belong to the
// clockwise triangle but not to the other. Reversing the corners of stored triangles would
// therefore change results on shared edges.
TEST(Triangle, ContainsPointsOfEitherWinding)
{
    struct Row
    {
        float x, y;
        bool counterClockwise;  // (0, 0), (10, 0), (0, 10)
        bool clockwise;         // (0, 0), (0, 10), (10, 0)
        const char* name;
    };
    const Row rows[] = {
        {2, 2, true, true, "inside"},
        {6, 6, false, false, "beyond the long edge"},
        {5, 5, false, true, "on the long edge: inside only when clockwise"},
        {0, 0, false, true, "a corner"},
        {-1, 3, false, false, "left of it"},
    };
    Ref<Triangle> ccw = New<Triangle>(0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 10.0f);
    Ref<Triangle> cw = New<Triangle>(0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 0.0f);
    for (const Row& row : rows)
    {
        EXPECT_EQ(ccw->Contains(row.x, row.y), row.counterClockwise) << row.name;
        EXPECT_EQ(cw->Contains(row.x, row.y), row.clockwise) << row.name;
    }
    EXPECT_EQ(ccw->GetPoint(2).y, 10.0f);
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { ccw->GetPoint(3); }));
}

// The three outside points cover an edge and two corners. From (6, 6) the line x + y = 10 is 2 /
// √2 away, squared 2. From (13, -4) the corner (10, 0) is nearest: 3² + 4² = 25, so the distance
// is to the edge itself and not to its endless line.
TEST(Triangle, SquaredDistanceIsZeroInsideAndToTheNearestEdgeOutside)
{
    Ref<Triangle> t = New<Triangle>(0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(t->SqrDistanceTo(0.0f, -3.0f), 9.0f);
    EXPECT_FLOAT_EQ(t->SqrDistanceTo(2.0f, 2.0f), 0.0f);
    EXPECT_NEAR(t->SqrDistanceTo(6.0f, 6.0f), 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(t->SqrDistanceTo(13.0f, -4.0f), 25.0f);
}

TEST(Triangle, AreaIsComputedOnceAndNeverNaN)
{
    Ref<Triangle> t = New<Triangle>(0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 10.0f);
    EXPECT_NEAR(t->GetArea(), 50.0f, 1e-3f);
    // Writing a wrong value into the field is what exposes the cache: a recomputed area would be
    // 50 again. It also means that the area does not follow later changes.
    t->area = 7.0f;  // a second call returns the cached value
    EXPECT_EQ(t->GetArea(), 7.0f);

    // Collinear corners: rounding makes Heron's product slightly negative.
    Ref<Triangle> flat = New<Triangle>(0.0f, 0.0f, 1.0f, 0.1f, 3.0f, 0.3f);
    EXPECT_FALSE(std::isnan(flat->GetArea()));
    EXPECT_NEAR(flat->GetArea(), 0.0f, 1e-3f);
    // Three equal corners make all sides 0, and the result must be exactly 0.
    EXPECT_EQ(New<Triangle>(4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f)->GetArea(), 0.0f);
}

TEST(Triangle, RandomPointsLieInsideAndRepeatForASeed)
{
    Ref<Triangle> t = New<Triangle>(0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 10.0f);
    // Two generators with one seed are advanced in step, one point each per turn, so the first
    // difference stops the test at the draw where it arises.
    auto a = New<SeededRandom>(1234);
    auto b = New<SeededRandom>(1234);
    int lowerLeft = 0;
    constexpr int kDraws = 2000;
    for (int i = 0; i < kDraws; ++i)
    {
        const OmbraEngine::Vector2 p = t->RandomPoint(a);
        const OmbraEngine::Vector2 q = t->RandomPoint(b);
        ASSERT_EQ(p.x, q.x);
        ASSERT_EQ(p.y, q.y);
        ASSERT_GE(p.x, 0.0f);
        ASSERT_GE(p.y, 0.0f);
        // The small excess leaves room for rounding on points that fall on the long edge.
        ASSERT_LE(p.x + p.y, 10.0001f);
        lowerLeft += p.x + p.y < 5.0f ? 1 : 0;
    }
    // The triangle x + y < 5 holds a quarter of the area.
    EXPECT_NEAR(static_cast<double>(lowerLeft) / kDraws, 0.25, 0.04);
}

TEST(Triangle, StoredFormIsSixFloats)
{
    // The corners are stored one after the other, x before y, so the first float is point 0's x
    // and the sixth is point 2's y.
    const Bytes record = Cat({F32(1.5f), F32(-2.0f), F32(10.0f), F32(0.0f), F32(0.0f), F32(8.25f)});
    ASSERT_EQ(record.size(), static_cast<std::size_t>(Triangle::kRecordSize));
    Ref<quarn::BinaryReader> reader = ReaderOver(record);
    Ref<Triangle> t = Triangle::Read(reader);
    EXPECT_EQ(BytesLeft(reader), 0);
    EXPECT_EQ(t->GetPoint(0).x, 1.5f);
    EXPECT_EQ(t->GetPoint(2).y, 8.25f);
    EXPECT_EQ(Written([&](auto w) { t->Write(w); }), record);
    // Two of the six floats are there, so the read must raise and not return a triangle with
    // made-up corners.
    EXPECT_TRUE(Raises<quarn::EndOfStreamException>([] { Triangle::Read(ReaderOver(Cat({F32(1), F32(2)}))); }));
}

}  // namespace GameTests::triangle_tests
