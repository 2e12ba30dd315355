#pragma once
// PolygonMeshData: a polygon in scene points turned into closed engine meshes
// one metre deep, for engine objects measured in metres (PhysicsWorld's
// scale). Optionally the polygon is first split into convex pieces.
//
// Contract:
// - Points, decompose: the points are expected clockwise (y up), the order
//   the polygon shapes store; decomposing hands a reversed copy
//   (counter-clockwise) to ConvexPartition::Decompose and turns every piece
//   back. Without decomposing the points are the only piece.
// - Pieces, triangle lists: one mesh per given piece; a null or missing
//   triangle list is computed (and kept) the first time.
// - Piece mesh of n points and t triangle indices: 2n vertices, the points
//   times pointsToMetres at z 0 and again at z 1; 2t + 6n indices: the
//   front triangles as they are, the back ones reversed on the z 1 copy,
//   then two triangles per edge for the sides.
// - Triangulate (ear clipping): either winding gives the same triangles;
//   fewer than 3 points give none; a polygon it cannot finish (a
//   self-intersecting one) ends when its failure budget of twice the points
//   left runs out, with the triangles found so far, never looping.
// - A null point array or piece list raises NullReferenceException. Main
//   thread only (the scale is class-wide).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"
#include "ScriptingApi/Rendering/Mesh.h"

namespace Game
{

class PolygonMeshData final : public quarn::Object
{
public:
    using Points = quarn::Array<OmbraEngine::Vector2>;
    using Indices = quarn::Array<std::int32_t>;
    using PieceList = quarn::List<quarn::Ref<Points>>;
    using TriangleLists = quarn::List<quarn::Ref<Indices>>;

    quarn::Ref<Points> sourcePoints;
    bool decompose = false;
    quarn::Ref<PieceList> pieces;
    quarn::Ref<TriangleLists> triangleLists;
    quarn::Ref<quarn::Array<quarn::Ref<OmbraEngine::Mesh>>> meshes;

    PolygonMeshData(quarn::Ref<Points> points, bool decomposeFirst);
    PolygonMeshData(quarn::Ref<PieceList> givenPieces, quarn::Ref<TriangleLists> givenTriangles);

    quarn::Ref<PieceList> get_Pieces() { return pieces; }
    quarn::Ref<quarn::Array<quarn::Ref<OmbraEngine::Mesh>>> get_Meshes() { return meshes; }
    // The piece's triangle list, computed and kept on first request.
    quarn::Ref<Indices> GetTriangles(std::int32_t piece);
    // A new engine mesh of the piece (vertices, then indices).
    quarn::Ref<OmbraEngine::Mesh> CreatePieceMesh(std::int32_t piece);

    // The extruded geometry of a piece: 2n vertices in metres, 2t + 6n indices.
    static quarn::Ref<quarn::Array<OmbraEngine::Vector3>> ExtrudedVertices(quarn::Ref<Points> piece);
    static quarn::Ref<Indices> ExtrudedIndices(std::int32_t pointCount, quarn::Ref<Indices> triangles);
    static quarn::Ref<Indices> Triangulate(quarn::Ref<Points> points);
    // 0.5 × the sum over the edges of prev.x × cur.y - prev.y × cur.x:
    // positive counter-clockwise (y up).
    static float SignedArea(const Points& points);
    // No two consecutive turns of opposite sign (fewer than 3 points: convex).
    static bool IsConvex(quarn::Ref<Points> points);

    QUARN_CLASS("Game", PolygonMeshData, quarn::Object)
    {
        QUARN_FIELD(sourcePoints);
        QUARN_FIELD(decompose);
        QUARN_FIELD(pieces);
        QUARN_FIELD(triangleLists);
        QUARN_FIELD(meshes);
        QUARN_METHOD(get_Pieces);
        QUARN_METHOD(get_Meshes);
        QUARN_METHOD(GetTriangles);
        QUARN_METHOD(CreatePieceMesh);
        QUARN_METHOD(ExtrudedVertices);
        QUARN_METHOD(ExtrudedIndices);
        QUARN_METHOD(Triangulate);
        QUARN_METHOD(IsConvex);
    }

private:
    void CreateMeshes();
};

}  // namespace Game
