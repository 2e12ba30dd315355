// Geometry2D's ear-clipping triangulation. The scan order is fixed (every
// pass restarts at the first remaining corner and ends at the first ear), so
// the order of the triangles and of the indices within them is reproducible:
// meshes built from the same outline are the same.

#include <vector>

#include "Game/Foundation/VectorMath.h"
#include "Game/Shapes/Geometry2D.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Mathf;
using OmbraEngine::Vector2;

namespace
{

// Twice the signed area: positive for a counter-clockwise polygon (y up).
float TwiceSignedArea(const quarn::List<Vector2>& points)
{
    float sum = 0.0f;
    std::int32_t count = points.Count();
    for (std::int32_t i = 0; i < count; ++i)
    {
        Vector2 p = points[i];
        Vector2 q = points[(i + 1) % count];
        sum += p.x * q.y - q.x * p.y;
    }
    return sum;
}

// Whether corner `cur` (between prev and next) is convex under the winding;
// a straight corner counts as convex under both.
bool IsConvex(Vector2 prev, Vector2 cur, Vector2 next, bool clockwise)
{
    float t = Vector2::Dot(VectorMath::Perpendicular(cur - prev), next - cur);
    return clockwise ? t >= 0.0f : t <= 0.0f;
}

// Whether any remaining corner other than the three lies in the candidate
// triangle: on the same side of all three edges (Sign counts 0 as positive,
// so for a clockwise triangle a corner on an edge's line counts too).
bool HoldsAnotherCorner(const quarn::List<Vector2>& points, const std::vector<std::int32_t>& remaining,
                        std::int32_t prev, std::int32_t cur, std::int32_t next)
{
    Vector2 pPrev = points[prev], pCur = points[cur], pNext = points[next];
    Vector2 n1 = VectorMath::Perpendicular(pCur - pPrev);
    Vector2 n2 = VectorMath::Perpendicular(pNext - pCur);
    Vector2 n3 = VectorMath::Perpendicular(pPrev - pNext);
    for (std::int32_t c : remaining)
    {
        if (c == prev || c == cur || c == next)
            continue;
        Vector2 p = points[c];
        float s1 = Mathf::Sign(Vector2::Dot(n1, p - pPrev));
        float s2 = Mathf::Sign(Vector2::Dot(n2, p - pCur));
        float s3 = Mathf::Sign(Vector2::Dot(n3, p - pNext));
        if (s1 == s2 && s2 == s3)
            return true;
    }
    return false;
}

// Clips the first ear in scan order; false when there is none.
bool ClipFirstEar(const quarn::List<Vector2>& points, std::vector<std::int32_t>& remaining,
                  quarn::List<std::int32_t>& indices, bool clockwise)
{
    std::size_t count = remaining.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        std::int32_t cur = remaining[i];
        std::int32_t prev = remaining[i == 0 ? count - 1 : i - 1];
        std::int32_t next = remaining[i + 1 == count ? 0 : i + 1];
        if (!IsConvex(points[prev], points[cur], points[next], clockwise))
            continue;
        if (HoldsAnotherCorner(points, remaining, prev, cur, next))
            continue;
        indices.Add(prev);
        indices.Add(cur);
        indices.Add(next);
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

}  // namespace

bool Geometry2D::Triangulate(PointList points, IndexList indices)
{
    if (TriangulateWinding(points, indices, true))
        return true;
    indices->Clear();
    return TriangulateWinding(points, indices, false);
}

bool Geometry2D::TriangulateWinding(PointList points, IndexList indices, bool clockwise)
{
    if (!points || !indices)
        quarn::Throw<quarn::NullReferenceException>();
    const quarn::List<Vector2>& corners = *points;
    quarn::List<std::int32_t>& out = *indices;
    std::int32_t count = corners.Count();
    if (count < 3)
        quarn::Throw<quarn::ArgumentOutOfRangeException>("a polygon needs at least three corners");

    // A polygon of the other winding has reflex corners that look convex
    // here; clipping them would lay triangles outside the polygon, so the
    // attempt fails at once instead.
    float area = TwiceSignedArea(corners);
    if (clockwise ? area > 0.0f : area < 0.0f)
        return false;

    std::vector<std::int32_t> remaining;
    for (std::int32_t i = 0; i < count; ++i)
        remaining.push_back(i);
    // Every pass clips an ear or ends the attempt, so this always ends, even
    // for corners that are not finite (no corner of theirs is convex).
    while (remaining.size() > 3)
        if (!ClipFirstEar(corners, remaining, out, clockwise))
            return false;
    out.Add(remaining[0]);
    out.Add(remaining[1]);
    out.Add(remaining[2]);
    return true;
}

}  // namespace Game
