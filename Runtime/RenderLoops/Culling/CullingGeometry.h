#pragma once
// Culling geometry: the bounding-volume and plane tests every culling step of
// the engine uses (renderer and light culling, culling groups, shadow casters,
// cascade fitting).
//
// Contract:
// - Free functions on plain value types: no state, no heap allocation (except
//   `CollectFrustumBoxPoints`, which appends to the caller's array), callable
//   from any thread at any time.
// - Plane orientation: the inner side is where Dot(normal, p) + distance >= 0.
//   A box or sphere is outside a plane only when it lies entirely on the
//   negative side, so touching counts as inside. Planes need not be
//   normalised here; camera frustum planes are, in the order left, right,
//   bottom, top, near, far.
// - Box corner order (`GetAABBCorners`): bit 0 of the corner index picks
//   +extent.x, bit 1 +extent.y, bit 2 +extent.z.
// - Frustum corner order: near face then far face, each (-1,-1), (+1,-1),
//   (+1,+1), (-1,+1) in clip x and y; corner i + 4 is the far partner of i.
// - The four-lane forms (`TransposePlanesSoA`, `IntersectAABBPlanesSoA`) give
//   exactly the results of the scalar forms: the same operations in the same
//   order, one plane per lane.
//
// Sections: types; distances and boxes; spheres; planes; frusta and light
// volumes; polygon clipping.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"

// --- Types ------------------------------------------------------------------

struct Plane
{
    Vector3f normal;
    float distance = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    constexpr Plane(float a, float b, float c, float d) : normal(a, b, c), distance(d) {}

    // Signed distance (scaled by the normal's length when not normalised).
    constexpr float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    // Divides normal and distance by the normal's length; a zero normal stays.
    void NormalizeRobust();
};

// A min/max corner box; the empty box is min = +infinity, max = -infinity, so
// that the first `Encapsulate` sets both corners.
struct MinMaxAABB
{
    Vector3f m_Min{kInfinity, kInfinity, kInfinity};
    Vector3f m_Max{-kInfinity, -kInfinity, -kInfinity};

    static constexpr float kInfinity = __builtin_huge_valf();

    constexpr MinMaxAABB() = default;
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    bool IsValid() const { return m_Min.x <= m_Max.x && m_Min.y <= m_Max.y && m_Min.z <= m_Max.z; }
    void Encapsulate(const Vector3f& p)
    {
        m_Min = Min(m_Min, p);
        m_Max = Max(m_Max, p);
    }
    void Encapsulate(const MinMaxAABB& b)
    {
        m_Min = Min(m_Min, b.m_Min);
        m_Max = Max(m_Max, b.m_Max);
    }
    AABB ToAABB() const { return AABB::FromMinMax(m_Min, m_Max); }
    constexpr bool operator==(const MinMaxAABB& b) const { return m_Min == b.m_Min && m_Max == b.m_Max; }
};

struct BoundingSphere
{
    Vector3f center;
    float radius = 0.0f;
};

// Four planes regrouped for one 4-lane test: lane k of each row belongs to
// plane k of the group.
struct alignas(16) TransposedPlanes
{
    float normalX[4];
    float normalY[4];
    float normalZ[4];
    float distance[4];
};

// The most planes any culling pass uses (camera frustum: 6; shadow casters:
// up to 10), and the transposed groups that hold them.
inline constexpr int kMaxCullingPlanes = 10;
inline constexpr int kMaxTransposedPlaneGroups = (kMaxCullingPlanes + 3) / 4;

// The shared zero box (centre and extent zero).
inline constexpr AABB kZeroAABB{};

// --- Distances and boxes ----------------------------------------------------

float SqrDistancePointAABB(const Vector3f& point, const AABB& box);
void GetAABBCorners(const AABB& box, Vector3f corners[8]);
// centre' = M (centre, 1); extent'_i = sum_j |M[i][j]| extent_j.
void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& output);
// The box around the eight corners taken through the affine part of M.
void TransformAABBByCorners(const AABB& box, const Matrix4x4f& matrix, AABB& output);
// Equality on an axis counts as inside.
bool IsAABBInsideAABB(const AABB& inner, const AABB& outer);
// Strict: boxes that only touch do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// Inclusive: boxes that only touch intersect.
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// When a and b intersect, output = their overlap and true; otherwise output is
// left untouched.
bool IntersectionOfMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& output);

// --- Spheres ----------------------------------------------------------------

// Strict: SqrDistancePointAABB(centre) < radius².
bool IntersectAABBSphere(const AABB& box, const BoundingSphere& sphere);
// A local box under localToWorld against a world sphere. transformType is the
// renderer's transform kind: 0 no scale, bit 0 uniform scale, bit 1
// non-uniform scale (MatrixScaleClass values).
bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& localToWorld, int transformType,
                                    const BoundingSphere& sphere);

// --- Planes -----------------------------------------------------------------

// False as soon as the box lies entirely behind one plane; true for count <= 0.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
inline bool IntersectAABBFrustum(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlanes(box, planes, 6);
}
// Tests plane i only when bit i of the mask is set; a mask of 0 is true.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, std::uint32_t mask);
// Regroups planes four at a time into `output` (room for (count + 3) / 4
// groups); the last group repeats the last plane. Returns count rounded up
// to a multiple of 4 (0 for no planes).
int TransposePlanesSoA(const Plane* planes, int count, TransposedPlanes* output);
// IntersectAABBPlanes over transposed planes, four per step; planeCount is
// the plane count or its padded form.
bool IntersectAABBPlanesSoA(const AABB& box, const TransposedPlanes* planes, int planeCount);
// False when the sphere lies entirely behind one of the transposed planes
// (n · c + d + r < 0); planeCount as for IntersectAABBPlanesSoA.
bool IntersectSpherePlanesSoA(const BoundingSphere& sphere, const TransposedPlanes* planes, int planeCount);
// The indices in [begin, end) of the boxes that IntersectAABBPlanesSoA
// keeps, written to output in order; returns their count. At most
// kMaxCullingPlanes planes.
int CullAABBRangeByPlanesSoA(const AABB* boxes, int begin, int end, const TransposedPlanes* planes, int planeCount,
                             std::int32_t* output);
// How far the point lies behind the nearest plane it is behind; 0 when it is
// behind none.
float MinDistanceBehindPlanes(const Vector3f& point, const Plane* planes, int count);
// The crossing of segment a-b with the plane: false when the segment is
// parallel (|dot(b - a, n)| <= 1e-6) or the crossing lies outside [a, b].
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point);
// The six normalised planes left, right, bottom, top, near, far of a
// world-to-clip matrix, from its rows 3 + 0, 3 - 0, 3 + 1, 3 - 1, 3 + 2, 3 - 2.
void ExtractFrustumPlanes(const Matrix4x4f& worldToClip, Plane planes[6]);

// --- Frusta and light volumes -----------------------------------------------

// The eight frustum corners of a clip-to-world matrix; a corner whose w
// vanishes (|w| <= 1e-7) is (0, 0, 0).
void GetFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f corners[8]);
// The corners of the slice between fractions nearFraction and farFraction of
// the way from the near to the far face.
void GetFrustumSliceCorners(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f output[8]);
// Apex (the matrix translation) and the four far corners of a spot light's
// pyramid of range r; cotangent is that of half the spot angle.
void GetSpotPyramidCorners(const Matrix4x4f& localToWorld, float range, float cotangent, Vector3f corners[5]);
// A sphere around a frustum slice from four of its corners (0, 3, 5, 7).
void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& center, float& radius);
// The sphere through four points. Coplanar points have no such sphere: they
// give their centroid and the largest distance of a point from it.
void CircumsphereOfFourPoints(const Vector3f points[4], Vector3f& center, float& radius);

// --- Polygon clipping -------------------------------------------------------

// One Sutherland-Hodgman pass. `output` needs room for count * 3 / 2 + 1
// points (count + 1 for a convex polygon) and `crossings` for count more
// after the `crossingCount` already there; the output count is capped at 255.
// Returns true when a vertex was kept; fewer than 3 input vertices keep none.
bool ClipPolygonByPlane(std::uint8_t count, const Vector3f* vertices, const Plane& plane, std::uint8_t& outputCount,
                        Vector3f* output, int& crossingCount, Vector3f* crossings);
// Clips each polygon (vertices one after another, counts per polygon) by the
// plane, grows `bounds` by the kept vertices in clip space (x and y then
// clamped to [-1, 1]).
void AddClippedPolygonsToClipBounds(const Vector3f* vertices, const std::uint8_t* counts, int polygonCount,
                                    const Plane& plane, const Matrix4x4f& worldToClip, MinMaxAABB& bounds);
// The frustum clipped to the box, and for each of its points the point where
// the ray back along `direction` leaves the box; appended to `points`.
void CollectFrustumBoxPoints(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                             dynamic_array<Vector3f>& points);
