/*
 * Turns a polygon, or ready-made pieces, into extruded meshes. Both constructors fill two parallel
 * lists, pieces and triangle lists, where a null triangle list means not computed yet, and then
 * build one mesh per piece. GetTriangles fills those gaps by ear clipping, and the extrusion
 * methods rely on a shared vertex layout: the front copy of the n points first, then the back
 * copy. Sizes are converted with PhysicsWorld's scale as the meshes are built, so the scale must
 * be set beforehand, and a later change leaves existing meshes as they are.
 */
#include "Game/Scene2D/Physics/PolygonMeshData.h"

#include <algorithm>
#include <vector>

#include "Game/Scene2D/Geometry/ConvexPartition.h"
#include "Game/Scene2D/Physics/PhysicsWorld.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using quarn::Ref;

namespace
{

// Twice the signed area of triangle a, b, c: positive when c lies to the left of the line from a
// to b (y up), zero when the three are in line. For (0,0), (1,0), (0,1) it is 1 * 1 - 0 * 0 = 1.
float TurnOf(Vector2 a, Vector2 b, Vector2 c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// On the inner side of, or on, all three edges of a counter-clockwise triangle.
bool InsideEar(Vector2 a, Vector2 b, Vector2 c, Vector2 p)
{
    return TurnOf(a, b, p) >= 0.0f && TurnOf(b, c, p) >= 0.0f && TurnOf(c, a, p) >= 0.0f;
}

// Whether ring positions u, v, w make an ear of the m points left: a turn
// to the left, with no other point left inside.
bool IsEarAt(const PolygonMeshData::Points& points, const std::vector<std::int32_t>& ring, std::int32_t m,
             std::int32_t u, std::int32_t v, std::int32_t w)
{
    const Vector2 a = points[ring[u]];
    const Vector2 b = points[ring[v]];
    const Vector2 c = points[ring[w]];
    // Three points in line turn by 0 and are no ear. The negated form also rejects a NaN.
    if (!(TurnOf(a, b, c) >= OmbraEngine::Mathf::Epsilon))
        return false;
    for (std::int32_t p = 0; p < m; ++p)
    {
        // The ear's own corners lie on its edges, which count as inside, so testing them would
        // reject every candidate.
        if (p == u || p == v || p == w)
            continue;
        if (InsideEar(a, b, c, points[ring[p]]))
            return false;
    }
    return true;
}

Ref<PolygonMeshData::Indices> IndicesArray(const std::vector<std::int32_t>& indices)
{
    auto array = PolygonMeshData::Indices::New(static_cast<std::int32_t>(indices.size()));
    std::copy(indices.begin(), indices.end(), array->Data());
    return array;
}

}  // namespace

PolygonMeshData::PolygonMeshData(Ref<Points> points, bool decomposeFirst)
    : sourcePoints(points), decompose(decomposeFirst), pieces(quarn::New<PieceList>()),
      triangleLists(quarn::New<TriangleLists>())
{
    const Points& given = *points;
    if (!decompose)
    {
        pieces->Add(points);
        // The null keeps both lists the same length and has GetTriangles compute the entry when
        // CreateMeshes runs.
        triangleLists->Add(nullptr);
        CreateMeshes();
        return;
    }
    // The decomposition wants counter-clockwise points; the pieces are
    // turned back to the given order.
    auto reversed = quarn::New<ConvexPartition::PointList>();
    for (std::int32_t i = given.Length() - 1; i >= 0; --i)
        reversed->Add(given[i]);
    Ref<ConvexPartition::PieceList> parts = ConvexPartition::Decompose(reversed);
    for (Ref<Points>& part : *parts)
    {
        // Reversed in place, in the array the decomposition returned.
        std::reverse(part->Data(), part->Data() + part->Length());
        pieces->Add(part);
        triangleLists->Add(nullptr);
    }
    CreateMeshes();
}

// sourcePoints stays null and decompose false here. The lists are held by reference, so null
// entries added and triangles computed later also appear in the caller's list.
PolygonMeshData::PolygonMeshData(Ref<PieceList> givenPieces, Ref<TriangleLists> givenTriangles)
    : pieces(givenPieces), triangleLists(givenTriangles ? givenTriangles : quarn::New<TriangleLists>())
{
    // A shorter list leaves the rest to be computed.
    while (triangleLists->Count() < pieces->Count())
        triangleLists->Add(nullptr);
    CreateMeshes();
}

void PolygonMeshData::CreateMeshes()
{
    const std::int32_t count = pieces->Count();
    meshes = quarn::Array<Ref<OmbraEngine::Mesh>>::New(count);
    for (std::int32_t i = 0; i < count; ++i)
        (*meshes)[i] = CreatePieceMesh(i);
}

Ref<PolygonMeshData::Indices> PolygonMeshData::GetTriangles(std::int32_t piece)
{
    Ref<Indices> triangles = (*triangleLists)[piece];
    if (!triangles)
    {
        triangles = Triangulate((*pieces)[piece]);
        (*triangleLists)[piece] = triangles;
    }
    return triangles;
}

Ref<OmbraEngine::Mesh> PolygonMeshData::CreatePieceMesh(std::int32_t piece)
{
    Ref<Points> points = (*pieces)[piece];
    Ref<Indices> triangles = GetTriangles(piece);
    Ref<OmbraEngine::Mesh> mesh = OmbraEngine::Mesh::Create();
    // Vertices go in first because the triangle indices refer to them.
    mesh->set_vertices(ExtrudedVertices(points));
    mesh->set_triangles(ExtrudedIndices(points->Length(), triangles));
    return mesh;
}

Ref<quarn::Array<Vector3>> PolygonMeshData::ExtrudedVertices(Ref<Points> piece)
{
    const Points& points = *piece;
    const std::int32_t n = points.Length();
    const float scale = PhysicsWorld::pointsToMetres;
    // Vertices k and n + k are the same point on the front and the back; ExtrudedIndices depends
    // on this offset.
    auto vertices = quarn::Array<Vector3>::New(2 * n);
    for (std::int32_t k = 0; k < n; ++k)
    {
        (*vertices)[k] = Vector3(points[k].x * scale, points[k].y * scale, 0.0f);
        (*vertices)[n + k] = Vector3(points[k].x * scale, points[k].y * scale, 1.0f);
    }
    return vertices;
}

Ref<PolygonMeshData::Indices> PolygonMeshData::ExtrudedIndices(std::int32_t n, Ref<Indices> triangles)
{
    const Indices& front = *triangles;
    const std::int32_t t = front.Length();
    // t indices for each face plus two triangles per edge: a square with n 4 and t 6 takes 12 + 24
    // = 36. t is expected to be a multiple of 3.
    auto indices = Indices::New(2 * t + 6 * n);
    std::int32_t* out = indices->Data();
    for (std::int32_t i = 0; i < t; ++i)
        *out++ = front[i];
    // Swapping the last two corners flips the winding, so the back faces away from the front: with
    // n 4, front triangle 0, 1, 2 becomes 4, 6, 5.
    for (std::int32_t i = 0; i + 2 < t; i += 3)
    {
        *out++ = n + front[i];
        *out++ = n + front[i + 2];
        *out++ = n + front[i + 1];
    }
    for (std::int32_t k = 0; k < n; ++k)
    {
        // The last edge wraps to point 0: with n 4 and k 3 the side is 3, 7, 4 and 3, 4, 0.
        const std::int32_t next = (k + 1) % n;
        const std::int32_t side[6] = {k, n + k, n + next, k, n + next, next};
        out = std::copy(std::begin(side), std::end(side), out);
    }
    return indices;
}

float PolygonMeshData::SignedArea(const Points& points)
{
    const std::int32_t n = points.Length();
    float sum = 0.0f;
    // prev starts at the last point so that the closing edge is counted. The unit square taken
    // counter-clockwise sums to 2, an area of 1; no points give 0.
    for (std::int32_t cur = 0, prev = n - 1; cur < n; prev = cur++)
        sum += points[prev].x * points[cur].y - points[prev].y * points[cur].x;
    return 0.5f * sum;
}

// Cuts one ear at a time from a ring of point indices until two remain, so n points give n - 2
// triangles when it finishes. The result refers to positions in the given array, whichever way the
// ring runs.
Ref<PolygonMeshData::Indices> PolygonMeshData::Triangulate(Ref<Points> points)
{
    const Points& p = *points;
    const std::int32_t n = p.Length();
    if (n < 3)
        return Indices::New(0);
    // The ring runs counter-clockwise whatever the given winding.
    std::vector<std::int32_t> ring(static_cast<std::size_t>(n));
    const bool counterClockwise = SignedArea(p) > 0.0f;
    for (std::int32_t i = 0; i < n; ++i)
        ring[static_cast<std::size_t>(i)] = counterClockwise ? i : n - 1 - i;

    std::vector<std::int32_t> found;
    std::int32_t m = n;
    // Counts the candidates tried since the last cut; each cut renews it for the smaller ring.
    std::int32_t budget = 2 * m;
    for (std::int32_t v = m - 1; m > 2;)
    {
        // A polygon that is not simple runs out of ears: what was found stands.
        if (budget-- <= 0)
            return IndicesArray(found);
        // After the last ring position was erased, v equals m, so it has to wrap to 0 before use.
        // Otherwise u moves on to the corner just tried, advancing the candidate by one.
        std::int32_t u = v < m ? v : 0;
        v = u + 1 < m ? u + 1 : 0;
        const std::int32_t w = v + 1 < m ? v + 1 : 0;
        if (!IsEarAt(p, ring, m, u, v, w))
            continue;
        found.insert(found.end(), {ring[static_cast<std::size_t>(u)], ring[static_cast<std::size_t>(v)],
                                   ring[static_cast<std::size_t>(w)]});
        ring.erase(ring.begin() + v);
        --m;
        budget = 2 * m;
    }
    // Reversing the whole list also turns each triple clockwise. A counter-clockwise square finds
    // 3, 0, 1 and 1, 2, 3, which become 3, 2, 1 and 1, 0, 3.
    std::reverse(found.begin(), found.end());
    return IndicesArray(found);
}

bool PolygonMeshData::IsConvex(Ref<Points> points)
{
    const Points& p = *points;
    const std::int32_t n = p.Length();
    bool negative = false;
    bool positive = false;
    for (std::int32_t i = 0; i < n && n >= 3; ++i)
    {
        // The remainders wrap the last two turns round to the start. A turn of 0 sets neither
        // flag, so points in line do not affect the answer.
        const float turn = TurnOf(p[i], p[(i + 1) % n], p[(i + 2) % n]);
        negative = negative || turn < 0.0f;
        positive = positive || turn > 0.0f;
    }
    return !(negative && positive);
}

}  // namespace Game

QUARN_DEFINE(Game::PolygonMeshData);
