/*
 * Decides whether boxes and spheres lie in front of a set of planes, and derives the planes,
 * corner points and bounding volumes such tests work with. For a frustum, ExtractFrustumPlanes
 * turns a matrix into planes, TransposePlanesSoA packs them in groups of four, and the SoA tests
 * or CullAABBRangeByPlanesSoA run against those groups. A second path works on polygons:
 * ClipPolygonByPlane cuts one polygon by one plane, and the clip-bounds and frustum-box functions
 * call it repeatedly with their own scratch arrays. No state is kept between calls, so results
 * travel through return values and caller-supplied outputs. The plane tests share one sign rule: a
 * value below zero is outside and zero is inside.
 */
#include "Runtime/RenderLoops/Culling/CullingGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Sections: planes and boxes; four-lane planes; spheres; frusta; clipping.

namespace culling_geometry
{
// Room for one clipping pass of a 255-vertex polygon (see ClipPolygonByPlane).
constexpr int kMaxClippedPoints = 255 * 3 / 2 + 1;

// The box's support distance: how far its nearest corner lies in front of
// the plane. Kept as one expression so that the four-lane form repeats it
// operation for operation.
inline float BoxSupportDistance(const Plane& p, const Vector3f& c, const Vector3f& e)
{
    // The sum is the largest signed distance among the eight corners, so a negative result proves
    // that every corner is behind. With normal (1, 0, 0), distance 0, centre x -3 and extent x 2
    // it is -3 + 2 = -1: outside.
    const float centreDistance = p.normal.x * c.x + p.normal.y * c.y + p.normal.z * c.z + p.distance;
    const float radius = std::fabs(p.normal.x) * e.x + std::fabs(p.normal.y) * e.y + std::fabs(p.normal.z) * e.z;
    return centreDistance + radius;
}

// Squared overshoot of an offset d from the box centre beyond the half-size on one axis, zero
// within it. For extent 3, d = 5 and d = -5 both give 4.
inline float SqrDistanceAxis(float d, float extent)
{
    if (d < -extent)
        return (d + extent) * (d + extent);
    if (d > extent)
        return (d - extent) * (d - extent);
    return 0.0f;
}

// (row . (v, 1)) for rows 0-3 of m.
inline Vector4f MultiplyPointHomogeneous(const Matrix4x4f& m, const Vector3f& v)
{
    return m.MultiplyVector4(Vector4f(v, 1.0f));
}

// Perspective divide with a guard: a w too close to zero gives the origin instead of an infinite
// or NaN point that would spread into later bounds.
inline Vector3f ProjectOrZero(const Vector4f& q)
{
    if (std::fabs(q.w) > 1e-7f)
        return Vector3f(q.x / q.w, q.y / q.w, q.z / q.w);
    return Vector3f::zero;
}
}  // namespace culling_geometry

using namespace culling_geometry;

// --- Planes and boxes -------------------------------------------------------

void Plane::NormalizeRobust()
{
    const float length = Magnitude(normal);
    if (length > 0.0f)
    {
        // Both parts are divided by the length read beforehand, which leaves the plane where it
        // was: normal (0, 2, 0) with distance 6 becomes (0, 1, 0) with 3.
        normal /= length;
        distance /= length;
    }
}

// The axes are independent for an axis-aligned box, so their squared overshoots simply add up. A
// point inside or on the surface gives 0.
float SqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    const Vector3f d = point - box.m_Center;
    return SqrDistanceAxis(d.x, box.m_Extent.x) + SqrDistanceAxis(d.y, box.m_Extent.y) +
           SqrDistanceAxis(d.z, box.m_Extent.z);
}

void GetAABBCorners(const AABB& box, Vector3f corners[8])
{
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f& c = box.m_Center;
        const Vector3f& e = box.m_Extent;
        // Index 5 is binary 101, so it yields +x, -y, +z.
        corners[i] =
            Vector3f((i & 1) ? c.x + e.x : c.x - e.x, (i & 2) ? c.y + e.y : c.y - e.y, (i & 4) ? c.z + e.z : c.z - e.z);
    }
}

// Taking absolute matrix entries picks, for each output axis, the corner signs that reach
// farthest, so the result encloses the transformed box without visiting its corners. After a 90
// degree turn about z, the new extent.x is the old extent.y. The output is written last, so it may
// be the same object as the input box.
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& output)
{
    const Vector3f centre = m.MultiplyPoint3(box.m_Center);
    Vector3f extent;
    for (int i = 0; i < 3; ++i)
        extent[i] = std::fabs(m.Get(i, 0)) * box.m_Extent.x + std::fabs(m.Get(i, 1)) * box.m_Extent.y +
                    std::fabs(m.Get(i, 2)) * box.m_Extent.z;
    output = AABB(centre, extent);
}

// Reaches the same box as TransformAABB apart from rounding, by transforming each corner and
// taking the minimum and maximum.
void TransformAABBByCorners(const AABB& box, const Matrix4x4f& m, AABB& output)
{
    Vector3f corners[8];
    GetAABBCorners(box, corners);
    MinMaxAABB bounds;
    for (const Vector3f& corner : corners)
        bounds.Encapsulate(m.MultiplyPoint3(corner));
    output = AABB((bounds.m_Min + bounds.m_Max) * 0.5f, (bounds.m_Max - bounds.m_Min) * 0.5f);
}

bool IsAABBInsideAABB(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int i = 0; i < 3; ++i)
        if (innerMin[i] < outerMin[i] || innerMax[i] > outerMax[i])
            return false;
    return true;
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // The negated less-than makes touching boxes fail, and it also fails when a coordinate is NaN,
    // since any comparison with NaN is false.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    // An empty box, with its minimum at +infinity and maximum at -infinity, is rejected here
    // against any finite box.
    for (int i = 0; i < 3; ++i)
        if (a.m_Min[i] > b.m_Max[i] || a.m_Max[i] < b.m_Min[i])
            return false;
    return true;
}

bool IntersectionOfMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& output)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    // The overlap starts at the larger minimum and ends at the smaller maximum. The test above
    // guarantees that these are in order on each axis when both inputs are valid.
    output = MinMaxAABB(Max(a.m_Min, b.m_Min), Min(a.m_Max, b.m_Max));
    return true;
}

// A false result is proof that the box is outside; a true one is not proof that it is inside. A
// box near a frustum corner can straddle several planes, be behind none of them entirely, and
// still miss the volume.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (BoxSupportDistance(planes[i], box.m_Center, box.m_Extent) < 0.0f)
            return false;
    return true;
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, std::uint32_t mask)
{
    // The loop ends after the highest set bit, so planes beyond it are not read. Mask 5 tests
    // planes 0 and 2, skips plane 1, and stops at i = 3 because 8 > 5.
    for (int i = 0; i < 32 && (std::uint64_t(1) << i) <= mask; ++i)
        if ((mask & (1u << i)) && BoxSupportDistance(planes[i], box.m_Center, box.m_Extent) < 0.0f)
            return false;
    return true;
}

float MinDistanceBehindPlanes(const Vector3f& point, const Plane* planes, int count)
{
    float nearest = 0.0f;
    bool behind = false;
    for (int i = 0; i < count; ++i)
    {
        const float s = planes[i].GetDistanceToPoint(point);
        // Distances behind a plane are negative, so the nearest one is the largest negative value.
        // Distances -5, -2 and 3 give 2. The flag is needed because nearest starts at 0, which no
        // negative value could exceed.
        if (s < 0.0f && (!behind || s > nearest))
        {
            nearest = s;
            behind = true;
        }
    }
    return behind ? -nearest : 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point)
{
    const Vector3f ab = b - a;
    // The dot product scales with both the segment length and the normal length, so the parallel
    // threshold below is not an angle.
    const float den = Dot(ab, plane.normal);
    if (std::fabs(den) <= 1e-6f)
        return false;
    // Solves Dot(a + ab * t, normal) + distance = 0 for t. From (0, 0, 0) to (4, 0, 0) against
    // normal (1, 0, 0) and distance -1, t is 1 / 4 and the point is (1, 0, 0). The output point is
    // not written when the function returns false.
    const float t = (-Dot(a, plane.normal) - plane.distance) / den;
    if (t < 0.0f || t > 1.0f)
        return false;
    point = a + ab * t;
    return true;
}

void ExtractFrustumPlanes(const Matrix4x4f& m, Plane planes[6])
{
    // A point is in the clip volume when -w <= x <= w, and likewise for y and z. Each half of that
    // is a plane: w + x >= 0 is row 3 plus row 0 applied to the point, and w - x >= 0 is the
    // difference.
    const Vector4f w = m.GetRow(3);
    for (int axis = 0; axis < 3; ++axis)
    {
        const Vector4f r = m.GetRow(axis);
        planes[axis * 2 + 0] = Plane(w.x + r.x, w.y + r.y, w.z + r.z, w.w + r.w);
        planes[axis * 2 + 1] = Plane(w.x - r.x, w.y - r.y, w.z - r.z, w.w - r.w);
    }
    // With unit normals the plane values become real distances, which the sphere test needs
    // because it adds a radius to them.
    for (int i = 0; i < 6; ++i)
        planes[i].NormalizeRobust();
}

// --- Four-lane planes -------------------------------------------------------
// GCC vector extensions: one 4-float register per row of a plane group, the
// same arithmetic as BoxSupportDistance lane by lane (no fused multiply-add
// in this build, so each lane rounds exactly as the scalar form).

namespace culling_geometry
{
typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));

// Copying the bytes puts no alignment demand on p, but p must have four floats to read.
inline Float4 Load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Float4 Abs4(Float4 v)
{
    // The casts reinterpret the bits rather than convert the values, and the mask clears each
    // lane's sign bit.
    return (Float4)((Int4)v & Int4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff});
}
}  // namespace culling_geometry

int TransposePlanesSoA(const Plane* planes, int count, TransposedPlanes* output)
{
    if (count <= 0)
        return 0;
    // Rounds up to a multiple of four: 6 planes give 8 lanes in 2 groups.
    const int padded = (count + 3) & ~3;
    for (int group = 0; group < padded / 4; ++group)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            // Spare lanes repeat the last plane: with 6 planes the second group holds planes 4, 5,
            // 5, 5. A repeated plane gives the same verdict twice, so padding cannot change a
            // result, whereas lanes left unset could reject a box at random.
            const Plane& p = planes[std::min(group * 4 + lane, count - 1)];
            output[group].normalX[lane] = p.normal.x;
            output[group].normalY[lane] = p.normal.y;
            output[group].normalZ[lane] = p.normal.z;
            output[group].distance[lane] = p.distance;
        }
    }
    return padded;
}

namespace culling_geometry
{
// One plane group with its normals' absolute values, loaded once per loop.
struct PlaneGroupLanes
{
    // The absolute normals depend on the planes alone, so they can be reused for each box in a
    // range.
    Float4 nx, ny, nz, d, ax, ay, az;
};

inline PlaneGroupLanes LoadPlaneGroup(const TransposedPlanes& group)
{
    PlaneGroupLanes g;
    g.nx = Load4(group.normalX);
    g.ny = Load4(group.normalY);
    g.nz = Load4(group.normalZ);
    g.d = Load4(group.distance);
    g.ax = Abs4(g.nx);
    g.ay = Abs4(g.ny);
    g.az = Abs4(g.nz);
    return g;
}

// All-ones in every lane whose plane the box lies entirely behind.
inline Int4 OutsideLanes(const PlaneGroupLanes& g, const AABB& box)
{
    // Adding a scalar to a zero vector copies it into all four lanes.
    const Float4 cx = Float4{} + box.m_Center.x, cy = Float4{} + box.m_Center.y, cz = Float4{} + box.m_Center.z;
    const Float4 ex = Float4{} + box.m_Extent.x, ey = Float4{} + box.m_Extent.y, ez = Float4{} + box.m_Extent.z;
    const Float4 centreDistance = g.nx * cx + g.ny * cy + g.nz * cz + g.d;
    const Float4 radius = g.ax * ex + g.ay * ey + g.az * ez;
    // A vector comparison yields -1 (all bits set) or 0 per lane. It is strict, so a box that
    // touches the plane is not marked.
    return (centreDistance + radius) < Float4{};
}

// Expects lanes that are all ones or all zeros, as the comparisons produce. The SSE branch looks
// at the sign bits alone, so a positive non-zero lane would be missed there.
inline bool AnyLane(Int4 v)
{
#if defined(__SSE__)
    return __builtin_ia32_movmskps((Float4)v) != 0;
#else
    return (v[0] | v[1] | v[2] | v[3]) != 0;
#endif
}
}  // namespace culling_geometry

bool IntersectAABBPlanesSoA(const AABB& box, const TransposedPlanes* planes, int planeCount)
{
    // Stepping by four makes a raw count and its padded form read the same groups: 6 and 8 both
    // visit groups 0 and 1.
    for (int i = 0; i < planeCount; i += 4)
        if (AnyLane(OutsideLanes(LoadPlaneGroup(planes[i / 4]), box)))
            return false;
    return true;
}

bool IntersectSpherePlanesSoA(const BoundingSphere& sphere, const TransposedPlanes* planes, int planeCount)
{
    const Float4 cx = Float4{} + sphere.center.x, cy = Float4{} + sphere.center.y, cz = Float4{} + sphere.center.z;
    // The radius is added unscaled, so it matches the plane distances when the normals have unit
    // length.
    const Float4 r = Float4{} + sphere.radius;
    for (int i = 0; i < planeCount; i += 4)
    {
        const PlaneGroupLanes g = LoadPlaneGroup(planes[i / 4]);
        if (AnyLane((g.nx * cx + g.ny * cy + g.nz * cz + g.d + r) < Float4{}))
            return false;
    }
    return true;
}

int CullAABBRangeByPlanesSoA(const AABB* boxes, int begin, int end, const TransposedPlanes* planes, int planeCount,
                             std::int32_t* output)
{
    // The groups stay in registers for the whole range, and a box's groups
    // are tested without a branch between them: a frustum (two groups) costs
    // one branch per box.
    PlaneGroupLanes groups[kMaxTransposedPlaneGroups];
    // The limit keeps the loads within the local array, which holds (10 + 3) / 4 = 3 groups.
    const int groupCount = std::min((planeCount + 3) / 4, kMaxTransposedPlaneGroups);
    for (int g = 0; g < groupCount; ++g)
        groups[g] = LoadPlaneGroup(planes[g]);
    int kept = 0;
    // Taken for 5 to 8 planes. The two outside masks are merged before the one branch. Output
    // needs room for end - begin indices, in case every box is kept.
    if (groupCount == 2)
    {
        for (int i = begin; i < end; ++i)
            if (!AnyLane(OutsideLanes(groups[0], boxes[i]) | OutsideLanes(groups[1], boxes[i])))
                output[kept++] = i;
        return kept;
    }
    for (int i = begin; i < end; ++i)
    {
        // With no groups the mask stays zero, so every box in the range is kept.
        Int4 outside{};
        for (int g = 0; g < groupCount; ++g)
            outside |= OutsideLanes(groups[g], boxes[i]);
        if (!AnyLane(outside))
            output[kept++] = i;
    }
    return kept;
}

// --- Spheres ----------------------------------------------------------------

bool IntersectAABBSphere(const AABB& box, const BoundingSphere& sphere)
{
    // Because the comparison is strict, a sphere of radius 0 intersects nothing, even when its
    // centre is inside the box.
    return SqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

namespace culling_geometry
{
// Non-uniformly scaled box: separating distances along the box's face
// normals in world space.
bool IntersectScaledAABBSphere(const AABB& box, const Matrix4x4f& m, const BoundingSphere& sphere)
{
    const Vector3f worldCentre = m.MultiplyPoint3(box.m_Center);
    const Vector3f toSphere = sphere.center - worldCentre;
    const float r = sphere.radius;
    // A sphere that contains the box centre certainly overlaps the box, so the axis work can be
    // skipped.
    if (SqrMagnitude(toSphere) < r * r)
        return true;

    const Vector3f columns[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
    Vector3f axes[3];
    float lengths[3];
    for (int k = 0; k < 3; ++k)
    {
        lengths[k] = Magnitude(columns[k]);
        // A column of zero length stays zero rather than being divided. Its gap below then comes
        // out as 0, so a flattened axis cannot separate the two by itself.
        axes[k] = lengths[k] > 0.0f ? columns[k] / lengths[k] : columns[k];
    }
    // The axes have unit length, so this is the largest cosine between two of them: 0 when they
    // are perpendicular, growing as the frame shears.
    const float skew = std::max(
        {std::fabs(Dot(axes[0], axes[1])), std::fabs(Dot(axes[1], axes[2])), std::fabs(Dot(axes[2], axes[0]))});
    const bool orthogonal = skew <= 1e-4f;

    Vector3f normals[3] = {axes[0], axes[1], axes[2]};
    if (!orthogonal)
    {
        // The face normals of a skewed frame are the columns of the inverse
        // transpose of its axes.
        Matrix4x4f frame;
        frame.SetBasis(axes[0], axes[1], axes[2]);
        Matrix4x4f inverse;
        InvertAffineMatrix4x4(frame, inverse);
        inverse.Transpose();
        for (int k = 0; k < 3; ++k)
        {
            const Vector3f column(inverse.Get(0, k), inverse.Get(1, k), inverse.Get(2, k));
            const float length = Magnitude(column);
            normals[k] = length > 1e-5f ? column / length : Vector3f::zero;
        }
    }

    float gaps[3];
    for (int k = 0; k < 3; ++k)
    {
        // Half the box's thickness between the two faces of normal k. On a skewed frame the column
        // leans away from the normal, so only its projection counts. The gap is what remains of
        // the centre offset beyond that thickness, or 0 within it.
        const float halfThickness =
            orthogonal ? box.m_Extent[k] * lengths[k] : box.m_Extent[k] * Dot(columns[k], normals[k]);
        gaps[k] = std::max(0.0f, std::fabs(Dot(toSphere, normals[k])) - std::fabs(halfThickness));
    }
    // Gaps along perpendicular axes combine by Pythagoras into the true distance. With extent 2,
    // column (3, 0, 0) and the sphere 10 away along x, the half thickness is 6 and the gap 4, so a
    // radius of 5 intersects.
    if (orthogonal)
        return gaps[0] * gaps[0] + gaps[1] * gaps[1] + gaps[2] * gaps[2] < r * r;
    // Gaps along slanted normals may not be squared and added, but each is a lower bound on the
    // distance. Using the largest can report a near miss as a hit, but does not lose a real
    // overlap.
    return std::max({gaps[0], gaps[1], gaps[2]}) < r;
}
}  // namespace culling_geometry

bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& m, int transformType,
                                    const BoundingSphere& sphere)
{
    if (transformType & kNonUniformScaleTransform)
        return IntersectScaledAABBSphere(localBox, m, sphere);

    // Rigid or uniformly scaled: move the sphere into the box's space.
    const float k = transformType != 0 ? 1.0f / Magnitude(m.GetAxisX()) : 1.0f;
    // The axes still carry the scale s, and k is 1 / s. One factor k makes the axis unit length
    // and the other undoes the scale. With scale 2, offset (6, 0, 0) and axis (2, 0, 0), the dot
    // product 12 times 0.25 gives the local 3. The radius is a plain length and takes k once.
    const Vector3f offset = sphere.center - m.GetPosition();
    const Vector3f local(k * k * Dot(offset, m.GetAxisX()), k * k * Dot(offset, m.GetAxisY()),
                         k * k * Dot(offset, m.GetAxisZ()));
    const float localRadius = k * sphere.radius;
    return SqrDistancePointAABB(local, localBox) < localRadius * localRadius;
}

// --- Frusta and light volumes -----------------------------------------------

namespace culling_geometry
{
// The signs walk round the face, so neighbouring entries share an edge. kFrustumFaces relies on
// this order to form proper quads.
constexpr float kCornerSigns[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
}

void GetFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f corners[8])
{
    for (int face = 0; face < 2; ++face)
    {
        // Clip depth runs from -1 at the near face to 1 at the far face, matching the near and far
        // planes of ExtractFrustumPlanes.
        const float z = face == 0 ? -1.0f : 1.0f;
        for (int i = 0; i < 4; ++i)
        {
            const Vector3f clip(kCornerSigns[i][0], kCornerSigns[i][1], z);
            corners[face * 4 + i] = ProjectOrZero(MultiplyPointHomogeneous(clipToWorld, clip));
        }
    }
}

void GetFrustumSliceCorners(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f output[8])
{
    for (int i = 0; i < 4; ++i)
    {
        // Both corners are copied before either output is written, so the output may be the input
        // array. With near at depth 0 and far at 100, fractions 0.25 and 0.5 give depths 25 and
        // 50.
        const Vector3f nearCorner = corners[i], farCorner = corners[i + 4];
        output[i] = nearCorner * (1.0f - nearFraction) + farCorner * nearFraction;
        output[i + 4] = nearCorner * (1.0f - farFraction) + farCorner * farFraction;
    }
}

void GetSpotPyramidCorners(const Matrix4x4f& localToWorld, float range, float cotangent, Vector3f corners[5])
{
    // Dividing by the cotangent multiplies by the tangent of the half angle. Range 10 with
    // cotangent 1 (a 45 degree half angle) puts the far corners 10 to each side. The cotangent
    // must not be zero.
    const float s = range / cotangent;
    corners[0] = localToWorld.GetPosition();
    for (int i = 0; i < 4; ++i)
        corners[i + 1] = localToWorld.MultiplyPoint3(Vector3f(kCornerSigns[i][0] * s, kCornerSigns[i][1] * s, range));
}

void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& center, float& radius)
{
    // Entries 2 and 3 are opposite corners of the far face, and entries 0 and 1 share a near edge.
    // For a slice symmetric about its axis, the far-diagonal sphere is centred on that axis, so
    // the unsampled corners are as far from it as their sampled counterparts.
    const Vector3f points[4] = {corners[0], corners[3], corners[5], corners[7]};
    // The sphere on the far diagonal, then the one on the near edge, when it
    // holds the other two points; otherwise the sphere through all four.
    const int diameters[2][4] = {{2, 3, 0, 1}, {0, 1, 2, 3}};
    for (const auto& d : diameters)
    {
        const Vector3f c = (points[d[0]] + points[d[1]]) * 0.5f;
        const float radiusSq = SqrMagnitude(points[d[0]] - c);
        if (SqrMagnitude(points[d[2]] - c) <= radiusSq && SqrMagnitude(points[d[3]] - c) <= radiusSq)
        {
            center = c;
            radius = std::sqrt(radiusSq);
            return;
        }
    }
    CircumsphereOfFourPoints(points, center, radius);
}

// A sphere satisfies q = 2 * Dot(center, p) + (radius² - |center|²) with q = |p|², which is linear
// in the unknowns. Four points give four equations, solved by Cramer's rule: dx, dy and dz replace
// one coordinate column with q, and each over a is twice a centre coordinate.
void CircumsphereOfFourPoints(const Vector3f p[4], Vector3f& center, float& radius)
{
    // Determinants of rows built from columns picked out of (x, y, z, q, 1).
    float values[4][5];
    for (int i = 0; i < 4; ++i)
    {
        values[i][0] = p[i].x;
        values[i][1] = p[i].y;
        values[i][2] = p[i].z;
        values[i][3] = SqrMagnitude(p[i]);
        values[i][4] = 1.0f;
    }
    auto determinant = [&values](int c0, int c1, int c2, int c3) {
        Matrix4x4f m;
        const int columns[4] = {c0, c1, c2, c3};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                m.Get(row, column) = values[row][columns[column]];
        return m.GetDeterminant();
    };
    const float a = determinant(0, 1, 2, 4);
    const float dx = determinant(3, 1, 2, 4);
    const float dy = determinant(0, 3, 2, 4);
    const float dz = determinant(0, 1, 3, 4);
    // Moving q from the last column to the first takes three swaps and flips the sign, hence the
    // minus before c / a. For (1, 0, 0), (-1, 0, 0), (0, 1, 0) and (0, 0, 1), q is 1 throughout,
    // so the centre is 0, c = -a and the radius is 1.
    const float c = determinant(3, 0, 1, 2);

    if (a != 0.0f)
    {
        center = Vector3f(dx, dy, dz) * 0.5f / a;
        radius = std::sqrt(SqrMagnitude(center) - c / a);
        // A tiny determinant can overflow the division, and rounding can put a negative value
        // under the root. Either gives a non-finite result, which the fallback below overwrites.
        if (IsFinite(center) && IsFinite(radius))
            return;
    }
    // Coplanar (or numerically so): no unique sphere passes through the
    // points; the centroid and the farthest point still bound them.
    center = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
    float largestSq = 0.0f;
    for (int i = 0; i < 4; ++i)
        largestSq = std::max(largestSq, SqrMagnitude(p[i] - center));
    radius = std::sqrt(largestSq);
}

// --- Polygon clipping -------------------------------------------------------

bool ClipPolygonByPlane(std::uint8_t count, const Vector3f* vertices, const Plane& plane, std::uint8_t& outputCount,
                        Vector3f* output, int& crossingCount, Vector3f* crossings)
{
    // Set before the early return, so the caller reads a valid count of 0 for a degenerate
    // polygon. The crossing count is not reset, which lets a caller gather crossings over several
    // polygons.
    outputCount = 0;
    if (count < 3)
        return false;
    int emitted = 0;
    auto emitCrossing = [&](const Vector3f& a, const Vector3f& b) {
        Vector3f point;
        if (!IntersectSegmentPlane(a, b, plane, point))
            return;
        // Each crossing goes to both lists: it is a vertex of the clipped polygon and a point on
        // the cut.
        output[emitted++] = point;
        crossings[crossingCount++] = point;
    };
    // Each edge emits its end vertex if that is in front, preceded by a crossing when the edge
    // comes back from behind. With A and B in front and C behind, the edges emit B, then a
    // crossing, then a crossing and A: four points. The output must not overlap the input, because
    // writing can run ahead of reading.
    for (int j = 0; j < count; ++j)
    {
        const Vector3f& from = vertices[j];
        const Vector3f& to = vertices[(j + 1) % count];
        const bool fromBehind = plane.GetDistanceToPoint(from) < 0.0f;
        const bool toBehind = plane.GetDistanceToPoint(to) < 0.0f;
        if (!fromBehind && !toBehind)
            output[emitted++] = to;
        else if (!fromBehind)
            emitCrossing(from, to);
        else if (!toBehind)
        {
            emitCrossing(from, to);
            output[emitted++] = to;
        }
    }
    // A convex polygon gains at most one vertex per plane; the byte count
    // caps a concave one's output rather than wrapping.
    outputCount = std::uint8_t(std::min(emitted, 255));
    return emitted > 0;
}

void AddClippedPolygonsToClipBounds(const Vector3f* vertices, const std::uint8_t* counts, int polygonCount,
                                    const Plane& plane, const Matrix4x4f& worldToClip, MinMaxAABB& bounds)
{
    Vector3f clipped[kMaxClippedPoints];
    Vector3f crossings[256];
    for (int polygon = 0; polygon < polygonCount; ++polygon)
    {
        const std::uint8_t count = counts[polygon];
        // Restarting at zero for each polygon keeps the scratch array large enough, since an edge
        // adds at most one crossing and a polygon has at most 255 edges.
        int crossingCount = 0;
        std::uint8_t kept = 0;
        ClipPolygonByPlane(count, vertices, plane, kept, clipped, crossingCount, crossings);
        // Advances by the input count, not the kept count, so a polygon that is clipped away
        // entirely is still stepped over.
        vertices += count;
        for (int i = 0; i < kept; ++i)
            bounds.Encapsulate(ProjectOrZero(MultiplyPointHomogeneous(worldToClip, clipped[i])));
    }
    // Each side is clamped on its own, so bounds wholly off one edge turn inside out and fail
    // IsValid: x from 2 to 3 becomes minimum 2, maximum 1. Bounds that received no points stay
    // empty, and z is left as it is.
    bounds.m_Min.x = std::max(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = std::max(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = std::min(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = std::min(bounds.m_Max.y, 1.0f);
}

namespace culling_geometry
{
// Polygons packed one after another with their counts; two of them
// alternate while the frustum is clipped plane by plane.
struct PolygonSet
{
    static constexpr int kMaxPoints = 256;
    static constexpr int kMaxPolygons = 128;
    Vector3f points[kMaxPoints];
    std::uint8_t counts[kMaxPolygons];
    int pointCount = 0;
    int polygonCount = 0;

    bool Add(const Vector3f* source, int count)
    {
        // A polygon is taken whole or refused with the set unchanged. The 255 limit comes from the
        // byte that stores the count.
        if (count <= 0 || count > 255 || polygonCount == kMaxPolygons || pointCount + count > kMaxPoints)
            return false;
        std::copy(source, source + count, points + pointCount);
        counts[polygonCount++] = std::uint8_t(count);
        pointCount += count;
        return true;
    }
};

// Corner indices of the near, far, left, right, bottom and top faces. Each row walks round its
// quad, since clipping treats neighbouring entries as edges.
constexpr int kFrustumFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                                     {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};

// Where the ray from `from` along `direction` leaves the box (slab method);
// false when the ray misses it.
bool ExitPointOfBox(const Vector3f& from, const Vector3f& direction, const MinMaxAABB& box, Vector3f& exit)
{
    // Starting tNear at 0 restricts the search to points ahead of the origin. Each axis narrows
    // the interval in which the ray is between that pair of faces, and tFar ends as the first
    // exit.
    float tNear = 0.0f, tFar = 1e30f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // A ray nearly parallel to a pair of faces would divide by almost zero, so it is only
        // checked for lying between them.
        if (std::fabs(direction[axis]) > 1e-10f)
        {
            float t0 = (box.m_Min[axis] - from[axis]) / direction[axis];
            float t1 = (box.m_Max[axis] - from[axis]) / direction[axis];
            // A negative direction meets the maximum face first, so the two parameters are put in
            // order.
            if (t0 > t1)
                std::swap(t0, t1);
            tNear = std::max(tNear, t0);
            tFar = std::min(tFar, t1);
        }
        else if (from[axis] < box.m_Min[axis] || from[axis] > box.m_Max[axis])
            return false;
    }
    if (tNear > tFar || tFar < 0.0f)
        return false;
    exit = from + direction * tFar;
    return true;
}
}  // namespace culling_geometry

void CollectFrustumBoxPoints(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                             dynamic_array<Vector3f>& points)
{
    // The normals point into the box, so clipping keeps the inner side. With a minimum y of 2, a
    // point at y = 5 evaluates to 5 - 2 = 3 and stays.
    const Plane boxPlanes[6] = {
        Plane(0, 1, 0, -box.m_Min.y), Plane(0, -1, 0, box.m_Max.y), Plane(1, 0, 0, -box.m_Min.x),
        Plane(-1, 0, 0, box.m_Max.x), Plane(0, 0, 1, -box.m_Min.z), Plane(0, 0, -1, box.m_Max.z),
    };
    PolygonSet sets[2];
    PolygonSet* current = &sets[0];
    PolygonSet* next = &sets[1];
    for (const auto& face : kFrustumFaces)
    {
        const Vector3f quad[4] = {corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]};
        current->Add(quad, 4);
    }

    Vector3f clipped[kMaxClippedPoints];
    Vector3f crossings[256];
    for (int planeIndex = 0; planeIndex < 6; ++planeIndex)
    {
        // Resetting the counts is enough to empty the set, because Add overwrites the old points.
        next->pointCount = next->polygonCount = 0;
        int crossingCount = 0;
        const Vector3f* polygon = current->points;
        for (int i = 0; i < current->polygonCount; ++i)
        {
            const std::uint8_t count = current->counts[i];
            // The crossing list holds 256 points: a polygon that could
            // overflow it is not clipped further (the bounds only grow).
            std::uint8_t kept = 0;
            if (crossingCount + count <= 256 &&
                ClipPolygonByPlane(count, polygon, boxPlanes[planeIndex], kept, clipped, crossingCount, crossings))
                next->Add(clipped, kept);
            polygon += count;
        }
        // Cutting opens the solid, so the crossings go in as one more polygon for the remaining
        // planes to clip. After the sixth plane nothing is left to clip it.
        if (planeIndex < 5 && crossingCount > 0)
            next->Add(crossings, crossingCount);
        std::swap(current, next);
    }
    // When nothing of the frustum is left, the caller's array keeps its earlier contents
    // unchanged.
    if (current->polygonCount == 0)
        return;

    // Reserves for the worst case of two entries per point: the point and its exit. Faces share
    // corners, so the same position can be appended more than once.
    points.reserve(points.size() + size_t(current->pointCount) * 2);
    const Vector3f back = -direction;
    for (int i = 0; i < current->pointCount; ++i)
    {
        const Vector3f& v = current->points[i];
        points.push_back(v);
        Vector3f exit;
        // Rounding can leave a clipped point just outside the box, where the ray may miss; then
        // the point is appended without a partner.
        if (ExitPointOfBox(v, back, box, exit))
            points.push_back(exit);
    }
}
