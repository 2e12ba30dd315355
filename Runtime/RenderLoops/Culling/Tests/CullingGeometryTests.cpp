/*
 * Checks the geometry helpers behind culling: box, plane and sphere tests, transforms, frustum
 * corners, bounding spheres and polygon clipping. Fast versions are compared over many random
 * inputs with a slower or simpler reference, and edge cases such as touching, empty or degenerate
 * input are pinned with exact numbers. Random values come from one seeded generator shared by the
 * tests, and the frustum tests share one fixed camera. Where rounding could flip a yes-or-no
 * answer, samples close to the boundary are skipped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/RenderLoops/Culling/CullingGeometry.h"

namespace
{
std::mt19937& Rng()
{
    // The fixed seed makes a run repeatable, but the sequence carries on from test to test:
    // running one test alone, or adding draws to an earlier one, changes the values the later ones
    // see.
    thread_local std::mt19937 rng(1234);
    return rng;
}

float RandomFloat(float low, float high)
{
    return std::uniform_real_distribution<float>(low, high)(Rng());
}

Vector3f RandomVector(float low, float high)
{
    // C++ leaves the order in which these three arguments are evaluated open, so compilers may
    // assign the same draws to different axes. Tests must not rely on particular values.
    return Vector3f(RandomFloat(low, high), RandomFloat(low, high), RandomFloat(low, high));
}

AABB RandomBox()
{
    // Half extents start at 0, so almost flat boxes occur but inverted ones do not.
    return AABB(RandomVector(-10, 10), RandomVector(0, 4));
}

Plane RandomPlane()
{
    // The normal is not scaled to unit length, so only the sign of a plane distance means anything
    // here, which is all an inside test needs.
    return Plane(RandomVector(-1, 1), RandomFloat(-5, 5));
}

// The closest point of the box, by clamping.
float BruteSqrDistance(const Vector3f& p, const AABB& box)
{
    const Vector3f closest = Min(Max(p, box.GetMin()), box.GetMax());
    return SqrMagnitude(p - closest);
}

Matrix4x4f CameraWorldToClip()
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.5f, 50.0f);
    Matrix4x4f view;
    // Moving the world by (-1, -2, -3) puts the camera at (1, 2, 3), looking down -z. The near
    // plane is then at z = 2.5 and the far plane at z = -47.
    view.SetTranslate(Vector3f(-1.0f, -2.0f, -3.0f));
    return projection * view;
}

Matrix4x4f CameraClipToWorld()
{
    Matrix4x4f clipToWorld;
    // A perspective matrix is not affine, so the general inverse is needed rather than the affine
    // one used for object transforms.
    InvertMatrix4x4General(CameraWorldToClip(), clipToWorld);
    return clipToWorld;
}
}  // namespace

TEST(CullingGeometry, TouchingIsInsideForPlanesButBoxIntersectionsDiffer)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The box's nearest corner lies exactly on the plane x = -1 facing -x.
    const Plane touching(Vector3f(-1, 0, 0), -1.0f);
    // The corner at x = -1 gives 1 - 1 = 0, which still counts as inside; with distance -1.001 it
    // gives -0.001 and the box is rejected.
    EXPECT_TRUE(IntersectAABBPlanes(box, &touching, 1));
    const Plane beyond(Vector3f(-1, 0, 0), -1.001f);
    EXPECT_FALSE(IntersectAABBPlanes(box, &beyond, 1));

    const AABB neighbour(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    // The two boxes share the face x = 1. The centre-and-extent test is strict and says no, while
    // the min-max test counts contact as a hit, so swapping one for the other changes results for
    // touching boxes.
    EXPECT_FALSE(IntersectAABBAABB(box, neighbour));
    EXPECT_TRUE(IntersectMinMaxAABB(MinMaxAABB(box), MinMaxAABB(neighbour)));
    EXPECT_TRUE(IsAABBInsideAABB(box, box));

    // Touching spheres do not intersect a box: the test is strict.
    EXPECT_FALSE(IntersectAABBSphere(box, BoundingSphere{Vector3f(3, 0, 0), 2.0f}));
    EXPECT_TRUE(IntersectAABBSphere(box, BoundingSphere{Vector3f(3, 0, 0), 2.001f}));
}

TEST(CullingGeometry, IntersectionOfMinMaxBoxesLeavesOutputWhenDisjoint)
{
    const MinMaxAABB a(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    const MinMaxAABB b(Vector3f(1, 1, 1), Vector3f(3, 3, 3));
    MinMaxAABB out;
    ASSERT_TRUE(IntersectionOfMinMaxAABB(a, b, out));
    EXPECT_EQ(out, MinMaxAABB(Vector3f(1, 1, 1), Vector3f(2, 2, 2)));

    const MinMaxAABB far(Vector3f(5, 5, 5), Vector3f(6, 6, 6));
    // Filled with recognisable values to show that a failed intersection does not write to its
    // output.
    MinMaxAABB untouched(Vector3f(7, 7, 7), Vector3f(8, 8, 8));
    EXPECT_FALSE(IntersectionOfMinMaxAABB(a, far, untouched));
    EXPECT_EQ(untouched, MinMaxAABB(Vector3f(7, 7, 7), Vector3f(8, 8, 8)));
    EXPECT_FALSE(MinMaxAABB().IsValid());
}

TEST(CullingGeometry, PlaneMasksAndTransposedPlanes)
{
    Plane planes[6];
    for (int i = 0; i < 6; ++i)
        planes[i] = Plane(Vector3f(1, 0, 0), float(i));
    // Only plane 5 rejects the box.
    planes[5] = Plane(Vector3f(1, 0, 0), -100.0f);
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

    // Bit i of the mask selects plane i, and an empty mask tests nothing, so the box passes. Plane
    // 5 is the only one that fails it, at 1 - 100 = -99, so each result depends on whether bit 5
    // is set.
    EXPECT_TRUE(IntersectAABBPlaneMask(box, planes, 0));
    EXPECT_FALSE(IntersectAABBPlaneMask(box, planes, 0b100000));
    EXPECT_TRUE(IntersectAABBPlaneMask(box, planes, 0b011111));
    EXPECT_FALSE(IntersectAABBPlanes(box, planes, 6));
    EXPECT_TRUE(IntersectAABBPlanes(box, planes, 5));
    EXPECT_TRUE(IntersectAABBPlanes(box, planes, 0));

    TransposedPlanes transposed[2];
    // Six planes fill one group of four and half of the next. The spare lanes repeat plane 5,
    // which leaves the outcome unchanged, whereas lanes left unset could reject boxes at random.
    ASSERT_EQ(TransposePlanesSoA(planes, 6, transposed), 8);
    for (int lane = 2; lane < 4; ++lane)
    {
        EXPECT_EQ(transposed[1].distance[lane], -100.0f);
        EXPECT_EQ(transposed[1].normalX[lane], 1.0f);
    }
    EXPECT_EQ(transposed[0].distance[3], 3.0f);
    EXPECT_FALSE(IntersectAABBPlanesSoA(box, transposed, 8));
    EXPECT_EQ(TransposePlanesSoA(planes, 0, transposed), 0);
}

TEST(CullingGeometry, FourLanePlaneTestMatchesScalarOverRandomTables)
{
    for (int round = 0; round < 2000; ++round)
    {
        // Cycles through counts from 1 to the maximum, so full and partly filled groups are both
        // covered.
        const int count = 1 + round % kMaxCullingPlanes;
        Plane planes[kMaxCullingPlanes];
        for (int i = 0; i < count; ++i)
            planes[i] = RandomPlane();
        TransposedPlanes transposed[kMaxTransposedPlaneGroups];
        const int padded = TransposePlanesSoA(planes, count, transposed);
        // Rounds up to a multiple of four: 5 planes give (5 + 3) / 4 * 4 = 8.
        ASSERT_EQ(padded, (count + 3) / 4 * 4);
        AABB boxes[8];
        std::int32_t expected[8];
        int expectedCount = 0;
        for (int b = 0; b < 8; ++b)
        {
            boxes[b] = RandomBox();
            const bool kept = IntersectAABBPlanes(boxes[b], planes, count);
            ASSERT_EQ(IntersectAABBPlanesSoA(boxes[b], transposed, padded), kept) << "round " << round << " box " << b;
            // The range call below starts at box 2, so the first two boxes are compared one by one
            // but left out of the expected list. Indices stay absolute, not relative to the start
            // of the range.
            if (kept && b >= 2)
                expected[expectedCount++] = b;
        }
        std::int32_t kept[8];
        ASSERT_EQ(CullAABBRangeByPlanesSoA(boxes, 2, 8, transposed, padded, kept), expectedCount) << round;
        for (int i = 0; i < expectedCount; ++i)
            ASSERT_EQ(kept[i], expected[i]) << round;
    }
}

TEST(CullingGeometry, DistancesAgainstBruteForce)
{
    for (int i = 0; i < 2000; ++i)
    {
        const AABB box = RandomBox();
        const Vector3f p = RandomVector(-20, 20);
        EXPECT_NEAR(SqrDistancePointAABB(p, box), BruteSqrDistance(p, box), 1e-3f);

        const BoundingSphere sphere{p, RandomFloat(0.1f, 8.0f)};
        const float sqrDistance = BruteSqrDistance(p, box);
        const float radiusSq = sphere.radius * sphere.radius;
        // Within this margin of the surface, rounding may put the two methods on different sides
        // of a strict comparison, so such samples say nothing.
        if (std::fabs(sqrDistance - radiusSq) > 1e-2f)
        {
            EXPECT_EQ(IntersectAABBSphere(box, sphere), sqrDistance < radiusSq);
        }
    }
}

TEST(CullingGeometry, MinDistanceBehindPlanes)
{
    const Plane planes[3] = {Plane(1, 0, 0, -2), Plane(0, 1, 0, -5), Plane(0, 0, 1, 10)};
    // The origin is 2 behind the first plane, 5 behind the second and in front of the third; the
    // smallest of the distances behind wins. A point in front of all of them, or an empty table,
    // gives 0.
    EXPECT_EQ(MinDistanceBehindPlanes(Vector3f(0, 0, 0), planes, 3), 2.0f);
    EXPECT_EQ(MinDistanceBehindPlanes(Vector3f(10, 10, 0), planes, 3), 0.0f);
    EXPECT_EQ(MinDistanceBehindPlanes(Vector3f(0, 0, 0), planes, 0), 0.0f);
}

TEST(CullingGeometry, SegmentPlaneCrossings)
{
    const Plane plane(0, 1, 0, 0);
    struct Case
    {
        const char* name;
        Vector3f a, b;
        bool crosses;
        Vector3f point;
    };
    // Both end points belong to the segment. One lying in the plane, or so nearly parallel that
    // its ends differ by about 5e-7 in height, reports no crossing, which avoids dividing by a
    // tiny number.
    const Case cases[] = {
        {"through", Vector3f(0, -1, 0), Vector3f(0, 1, 0), true, Vector3f(0, 0, 0)},
        {"in the plane", Vector3f(0, 0, 0), Vector3f(1, 0, 0), false, {}},
        {"parallel within 1e-6", Vector3f(0, 1, 0), Vector3f(1, 1.0000005f, 0), false, {}},
        {"start on the plane", Vector3f(2, 0, 0), Vector3f(2, 3, 0), true, Vector3f(2, 0, 0)},
        {"end on the plane", Vector3f(2, -3, 0), Vector3f(2, 0, 0), true, Vector3f(2, 0, 0)},
        {"short of the plane", Vector3f(0, 1, 0), Vector3f(0, 2, 0), false, {}},
    };
    for (const Case& c : cases)
    {
        Vector3f point(9, 9, 9);
        EXPECT_EQ(IntersectSegmentPlane(c.a, c.b, plane, point), c.crosses) << c.name;
        // The point is compared only on a hit; its value after a miss is not part of what is
        // checked.
        if (c.crosses)
        {
            EXPECT_EQ(point, c.point) << c.name;
        }
    }
}

TEST(CullingGeometry, BoxTransformsContainTheirCorners)
{
    for (int i = 0; i < 500; ++i)
    {
        const AABB box = RandomBox();
        Matrix4x4f m;
        // The axes are independent random vectors, so the matrices include shear, mirroring and
        // uneven scale, not just rotations.
        m.SetPositionAndAxes(RandomVector(-5, 5), RandomVector(-2, 2), RandomVector(-2, 2), RandomVector(-2, 2));
        AABB fast, tight;
        TransformAABB(box, m, fast);
        TransformAABBByCorners(box, m, tight);
        Vector3f corners[8];
        GetAABBCorners(box, corners);
        for (const Vector3f& corner : corners)
        {
            const Vector3f p = m.MultiplyPoint3(corner);
            // How far the corner sticks out of the box on each axis; negative means inside, so the
            // largest of the three must not exceed the tolerance.
            const Vector3f slack = Abs(p - tight.m_Center) - tight.m_Extent;
            EXPECT_LE(std::max({slack.x, slack.y, slack.z}), 1e-3f);
        }
        // For an affine matrix both forms give the same box.
        EXPECT_NEAR(SqrMagnitude(fast.m_Center - tight.m_Center), 0.0f, 1e-4f);
        EXPECT_NEAR(SqrMagnitude(fast.m_Extent - tight.m_Extent), 0.0f, 1e-3f);
    }
    Vector3f corners[8];
    GetAABBCorners(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)), corners);
    // The checked corners fit a bit pattern where bit 0 picks the upper x, bit 1 the upper y and
    // bit 2 the upper z: corner 5 is 0b101, upper x and z with lower y.
    EXPECT_EQ(corners[0], Vector3f(0, 1, 2));
    EXPECT_EQ(corners[5], Vector3f(2, 1, 4));
    EXPECT_EQ(corners[6], Vector3f(0, 3, 4));
}

TEST(CullingGeometry, TransformedBoxSphereMatchesLocalAndWorldReferences)
{
    const AABB localBox(Vector3f(0.5f, -0.25f, 0), Vector3f(1, 2, 0.5f));
    for (int i = 0; i < 1000; ++i)
    {
        // A rotation from an orthonormalised random frame.
        const Vector3f x = NormalizeSafe(RandomVector(-1, 1), Vector3f::xAxis);
        const Vector3f z = NormalizeSafe(Cross(x, RandomVector(-1, 1)), Vector3f::zAxis);
        // Both inputs are unit length and perpendicular, so y needs no normalising, and x, y, z
        // form a right-handed frame.
        const Vector3f y = Cross(z, x);
        const Vector3f position = RandomVector(-3, 3);
        const BoundingSphere sphere{RandomVector(-6, 6), RandomFloat(0.1f, 3.0f)};

        // No scale: the sphere moved into local space.
        Matrix4x4f rigid;
        rigid.SetPositionAndAxes(position, x, y, z);
        Matrix4x4f worldToLocal;
        ASSERT_TRUE(InvertAffineMatrix4x4(rigid, worldToLocal));
        // A rigid transform keeps distances, so the radius can be used unchanged in local space.
        // With scale this no longer holds, which is why the second half measures in world space.
        const Vector3f local = worldToLocal.MultiplyPoint3(sphere.center);
        const float sqrDistance = BruteSqrDistance(local, localBox);
        const float radiusSq = sphere.radius * sphere.radius;
        if (std::fabs(sqrDistance - radiusSq) > 1e-2f)
        {
            EXPECT_EQ(IntersectTransformedAABBSphere(localBox, rigid, kNoScaleTransform, sphere),
                      sqrDistance < radiusSq);
        }

        // Non-uniform scale on orthogonal axes: the exact box-sphere distance
        // in world space.
        const Vector3f scale = RandomVector(0.5f, 3.0f);
        Matrix4x4f scaled;
        scaled.SetPositionAndAxes(position, x * scale.x, y * scale.y, z * scale.z);
        Matrix4x4f scaledInverse;
        ASSERT_TRUE(InvertAffineMatrix4x4(scaled, scaledInverse));
        const Vector3f scaledLocal = scaledInverse.MultiplyPoint3(sphere.center);
        // Clamping in local space still finds the nearest point under uneven scale, because with
        // orthogonal axes the squared world distance is a sum of one independent term per axis.
        const Vector3f closest = Min(Max(scaledLocal, localBox.GetMin()), localBox.GetMax());
        const float worldSqr = SqrMagnitude(scaled.MultiplyPoint3(closest) - sphere.center);
        if (std::fabs(worldSqr - radiusSq) > 1e-2f)
        {
            EXPECT_EQ(IntersectTransformedAABBSphere(localBox, scaled, kNonUniformScaleTransform, sphere),
                      worldSqr < radiusSq)
                << i;
        }
    }

    // A sheared frame: a sphere around the box's world centre is accepted at
    // once, a far one rejected.
    Matrix4x4f sheared;
    // The y axis leans towards x, so clamping per axis no longer gives the true nearest point.
    // Only clear-cut spheres are checked here, one almost at the box centre and one far off.
    sheared.SetPositionAndAxes(Vector3f(1, 1, 1), Vector3f(2, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 0, 3));
    const Vector3f worldCentre = sheared.MultiplyPoint3(localBox.m_Center);
    EXPECT_TRUE(IntersectTransformedAABBSphere(localBox, sheared, kNonUniformScaleTransform,
                                               BoundingSphere{worldCentre + Vector3f(0.05f, 0, 0), 0.1f}));
    EXPECT_FALSE(IntersectTransformedAABBSphere(localBox, sheared, kNonUniformScaleTransform,
                                                BoundingSphere{Vector3f(100, 0, 0), 1.0f}));
}

TEST(CullingGeometry, FrustumCornersAndPlanesAgree)
{
    const Matrix4x4f worldToClip = CameraWorldToClip();
    Vector3f corners[8];
    GetFrustumCorners(CameraClipToWorld(), corners);
    Plane planes[6];
    ExtractFrustumPlanes(worldToClip, planes);
    // With unit normals, the distances below are in world units and can be held against a fixed
    // tolerance.
    for (const Plane& p : planes)
        EXPECT_NEAR(Magnitude(p.normal), 1.0f, 1e-5f);
    // Every corner lies on three planes and in front of the others.
    for (const Vector3f& corner : corners)
    {
        int onPlanes = 0;
        for (const Plane& p : planes)
        {
            const float d = p.GetDistanceToPoint(corner);
            EXPECT_GT(d, -1e-2f);
            onPlanes += std::fabs(d) < 1e-2f;
        }
        // Three catches errors both ways: a corner computed wrongly lies on fewer planes, and
        // planes extracted wrongly stop meeting there.
        EXPECT_EQ(onPlanes, 3);
    }
    // Near corners at distance 0.5 in front of the camera (looking down -z).
    EXPECT_NEAR(corners[0].z, 3.0f - 0.5f, 1e-4f);
    EXPECT_NEAR(corners[4].z, 3.0f - 50.0f, 1e-2f);
    EXPECT_LT(corners[0].x, corners[1].x);
    EXPECT_LT(corners[1].y, corners[2].y);

    Vector3f slice[8];
    GetFrustumSliceCorners(corners, 0.0f, 1.0f, slice);
    // Exact equality is intended: the fractions 0 and 1 must give back the original corners
    // without rounding.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(slice[i], corners[i]);

    // A w row that vanishes for every corner.
    Matrix4x4f flat = CameraClipToWorld();
    // Makes w zero for every clip corner, so the perspective divide is impossible; the corners
    // must come out as zero instead of infinities or NaN.
    flat.SetRow(3, Vector4f(0, 0, 0, 0));
    GetFrustumCorners(flat, corners);
    for (const Vector3f& corner : corners)
        EXPECT_EQ(corner, Vector3f::zero);
}

TEST(CullingGeometry, SpheresAroundFrustumSlicesAndFourPoints)
{
    Vector3f corners[8];
    GetFrustumCorners(CameraClipToWorld(), corners);
    // Start and end as fractions of the way from near to far: thin, short, middle and full slices,
    // whose shapes run from almost flat to long and narrow.
    const float fractions[][2] = {{0.0f, 0.01f}, {0.0f, 0.2f}, {0.3f, 0.6f}, {0.0f, 1.0f}};
    for (const auto& f : fractions)
    {
        Vector3f slice[8];
        GetFrustumSliceCorners(corners, f[0], f[1], slice);
        Vector3f centre;
        float radius = 0.0f;
        BoundingSphereOfFrustumSlice(slice, centre, radius);
        for (const Vector3f& corner : slice)
            EXPECT_LE(Magnitude(corner - centre), radius * 1.001f + 1e-3f) << f[0] << "-" << f[1];
    }

    for (int i = 0; i < 200; ++i)
    {
        Vector3f points[4];
        for (Vector3f& p : points)
            p = RandomVector(-5, 5);
        Vector3f centre;
        float radius = 0.0f;
        CircumsphereOfFourPoints(points, centre, radius);
        // The tolerance grows with the radius, because four nearly coplanar points have a very
        // large circumsphere and lose precision with it.
        for (const Vector3f& p : points)
            EXPECT_NEAR(Magnitude(p - centre), radius, 2e-2f * std::max(1.0f, radius)) << i;
    }

    // Coplanar points: the centroid and the farthest point.
    const Vector3f flat[4] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 2, 0), Vector3f(0, 4, 0)};
    Vector3f centre;
    float radius = 0.0f;
    CircumsphereOfFourPoints(flat, centre, radius);
    // Points in one plane have no unique circumsphere. The centroid is (4 / 4, 6 / 4, 0) = (1,
    // 1.5, 0), and the farthest point (0, 4, 0) sets the radius to the square root of 7.25, about
    // 2.69.
    EXPECT_EQ(centre, Vector3f(1, 1.5f, 0));
    EXPECT_FLOAT_EQ(radius, Magnitude(Vector3f(-1, 2.5f, 0)));
}

TEST(CullingGeometry, SpotPyramidCorners)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    Vector3f corners[5];
    GetSpotPyramidCorners(m, 4.0f, 2.0f, corners);
    EXPECT_EQ(corners[0], Vector3f(1, 2, 3));
    // The base lies 4 along the matrix's z axis, at 3 + 4 = 7, and its corners are 2 off the axis
    // in x and y. Corners 1 and 3 are diagonally opposite.
    EXPECT_EQ(corners[1], Vector3f(-1, 0, 7));
    EXPECT_EQ(corners[3], Vector3f(3, 4, 7));
}

TEST(CullingGeometry, PolygonClipping)
{
    const Vector3f square[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    Vector3f output[8];
    Vector3f crossings[8];
    std::uint8_t count = 0;
    int crossingCount = 0;

    // Keep x >= 0: two corners and two crossings.
    ASSERT_TRUE(ClipPolygonByPlane(4, square, Plane(1, 0, 0, 0), count, output, crossingCount, crossings));
    // The corners at x = 1 stay, and the two edges crossing x = 0 add (0, -1) and (0, 1), which
    // appear in both the polygon and the crossings.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(crossingCount, 2);
    for (int i = 0; i < count; ++i)
        EXPECT_GE(output[i].x, 0.0f);

    // Reset so that the check after the fully inside clip covers only the calls from here on.
    crossingCount = 0;
    EXPECT_FALSE(ClipPolygonByPlane(4, square, Plane(1, 0, 0, -5), count, output, crossingCount, crossings));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(ClipPolygonByPlane(4, square, Plane(1, 0, 0, 5), count, output, crossingCount, crossings));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(crossingCount, 0);
    // Two vertices do not make a polygon, so the call fails even though both are in front of the
    // plane.
    EXPECT_FALSE(ClipPolygonByPlane(2, square, Plane(1, 0, 0, 5), count, output, crossingCount, crossings));

    // Clip bounds: the square in front of a camera, clamped to [-1, 1] in x, y.
    const Matrix4x4f worldToClip = CameraWorldToClip();
    // At z = -10 the square is 13 in front of the camera, where the view reaches only about 7.5 up
    // and down, so its corners project well outside the clip range and the x and y bounds have to
    // be clamped.
    const Vector3f big[4] = {Vector3f(-100, -100, -10), Vector3f(100, -100, -10), Vector3f(100, 100, -10),
                             Vector3f(-100, 100, -10)};
    const std::uint8_t counts[1] = {4};
    MinMaxAABB bounds;
    AddClippedPolygonsToClipBounds(big, counts, 1, Plane(0, 0, -1, 0), worldToClip, bounds);
    EXPECT_EQ(bounds.m_Min.x, -1.0f);
    EXPECT_EQ(bounds.m_Max.y, 1.0f);
    // Depth is strictly inside the range because 13 lies between the near distance of 0.5 and the
    // far distance of 50.
    EXPECT_GT(bounds.m_Min.z, -1.0f);
    EXPECT_LT(bounds.m_Max.z, 1.0f);
}

TEST(CullingGeometry, FrustumBoxPointsStayInTheBox)
{
    Vector3f corners[8];
    GetFrustumCorners(CameraClipToWorld(), corners);
    const Vector3f direction = Normalize(Vector3f(0.3f, -1.0f, 0.2f));

    struct Case
    {
        const char* name;
        MinMaxAABB box;
        bool expectPoints;
    };
    const Case cases[] = {
        {"around the frustum", MinMaxAABB(Vector3f(-100, -100, -100), Vector3f(100, 100, 100)), true},
        {"cutting the frustum", MinMaxAABB(Vector3f(-5, -5, -20), Vector3f(5, 5, 0)), true},
        {"beside the frustum", MinMaxAABB(Vector3f(500, 500, 500), Vector3f(600, 600, 600)), false},
    };
    for (const Case& c : cases)
    {
        dynamic_array<Vector3f> points;
        CollectFrustumBoxPoints(corners, direction, c.box, points);
        EXPECT_EQ(!points.empty(), c.expectPoints) << c.name;
        for (const Vector3f& p : points)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                // The small margin allows for rounding where an edge or ray is cut at a box face;
                // the point itself should lie on that face.
                EXPECT_GE(p[axis], c.box.m_Min[axis] - 1e-2f) << c.name;
                EXPECT_LE(p[axis], c.box.m_Max[axis] + 1e-2f) << c.name;
            }
        }
    }

    // Inside the box, every frustum corner is kept with its exit point.
    dynamic_array<Vector3f> points;
    CollectFrustumBoxPoints(corners, direction, cases[0].box, points);
    // One entry per corner and exit point would make 16, so the count also fixes that points are
    // repeated in the list and not merged.
    EXPECT_EQ(points.size(), 48u);
}
