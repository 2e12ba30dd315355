// Affine transforms and the rotation between interface orientations that a
// rotation's coordinator reports.

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Host/Geometry.h"

using namespace host;

TEST(HostGeometry, RotationsBetweenOrientationsAreExactQuarterTurns)
{
    struct Case
    {
        int from, to;
        double a, b;  // cos and sin of the turn
    };
    const Case cases[] = {
        {1, 3, 0, 1},  {1, 4, 0, -1}, {1, 2, -1, 0}, {3, 1, 0, -1}, {3, 4, -1, 0},
        {4, 2, 0, -1}, {2, 3, 0, -1}, {2, 1, -1, 0}, {1, 1, 1, 0},  {0, 3, 0, 1},
    };
    for (const Case& c : cases)
    {
        const AffineTransform rotation = RotationBetweenOrientations(c.from, c.to);
        EXPECT_EQ(rotation.a, c.a) << c.from << " -> " << c.to;
        EXPECT_EQ(rotation.b, c.b) << c.from << " -> " << c.to;
        EXPECT_EQ(rotation.c, -c.b) << c.from << " -> " << c.to;
        EXPECT_EQ(rotation.d, c.a) << c.from << " -> " << c.to;
    }
}

TEST(HostGeometry, InverseUndoesConcatenation)
{
    const AffineTransform move{1, 0, 0, 1, 5, -3};
    const AffineTransform turn = AffineTransform::Rotation(0.7);
    const AffineTransform both = turn.Concat(move);
    const Point p = both.Inverted().Apply(both.Apply({11, 7}));
    EXPECT_NEAR(p.x, 11, 1e-12);
    EXPECT_NEAR(p.y, 7, 1e-12);
    // Concat applies the left transform first.
    const Point q = both.Apply({1, 0});
    EXPECT_NEAR(q.x, std::cos(0.7) + 5, 1e-12);
    EXPECT_NEAR(q.y, std::sin(0.7) - 3, 1e-12);
    // A singular transform inverts to the identity instead of dividing by 0.
    EXPECT_TRUE((AffineTransform{0, 0, 0, 0, 1, 1}.Inverted().IsIdentity()));
}

TEST(HostGeometry, OrientationMasks)
{
    EXPECT_EQ(OrientationMask(1) | OrientationMask(2) | OrientationMask(3) | OrientationMask(4), kOrientationMaskAll);
    EXPECT_EQ(OrientationMask(0), 0u);
    EXPECT_EQ(OrientationMask(5), 0u);
}
