#pragma once
// MeshData: the geometry of everything the scene graph draws from vector
// shapes (fills, strokes, outlines, icons, map decorations). A mesh is built
// incrementally in one of three pooled scratch buffers (MeshBuilder), then
// finished by Refresh into exact-size arrays; finished meshes are drawn by
// the batched nodes or through an engine mesh, and read from and written to
// map assets in a small binary form.
//
// Contract:
// - Life cycle: the building constructor takes a free builder; AddVertex,
//   AddIndex, AddTriangle, AddStroke, AddOutline, ClipToRect and Append work
//   on it; Refresh (also called by CreateTransformed on its source and by
//   Write) copies it into the mesh's own arrays and returns the builder to
//   the pool. Only three meshes can be under construction at once: a fourth
//   gets no builder (reported), and its next building call fails with
//   NullReferenceException. A builder whose unfinished mesh was collected is
//   free again (it holds its owner weakly).
// - Capacity: a mesh under construction holds at most 65535 vertices and
//   65535 indices. A write that would pass that is refused before anything
//   is written (AddVertex returns -1; AddStroke checks the band's worst
//   case), reported once per mesh through Debug.LogError.
// - Welding: with weld set, AddVertex with an index reuses the latest
//   earlier vertex equal in position and normal (Vector2's approximate
//   equality) and alpha; the scan is linear, backwards.
// - GetBounds needs a finished mesh; its y is the largest y, not the
//   smallest. An empty mesh raises IndexOutOfRangeException.
// - Read refuses (reports, returns null) what it cannot trust: unknown
//   flags or primitive size, counts that do not fit the bytes left, an index
//   outside the vertices; Write of a mesh read from flags 7 gives the same
//   bytes back.
// - Assertion failures go to DebugLog and execution continues. Main thread
//   only: the pool, the serial counter and the stroke scratch are
//   class-wide and unsynchronised.

#include <cstdint>

#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Platform/Quarn/Collector/GCHandle.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"
#include "ScriptingApi/Rendering/Mesh.h"

namespace Game
{

class MeshData;

// An undirected edge between two points, as the outline finder counts them:
// (a, b) equals (b, a); points compare with Vector2's approximate equality.
struct MeshEdge
{
    OmbraEngine::Vector2 start;
    OmbraEngine::Vector2 end;

    MeshEdge() = default;
    MeshEdge(OmbraEngine::Vector2 from, OmbraEngine::Vector2 to) : start(from), end(to) {}

    bool Equals(const MeshEdge& other) const
    {
        return (start == other.start && end == other.end) || (start == other.end && end == other.start);
    }
    // False for null and for anything that is not a boxed MeshEdge.
    bool Equals(quarn::Ref<quarn::Object> other) const;
    std::int32_t GetHashCode() const { return start.GetHashCode() ^ end.GetHashCode(); }

    QUARN_STRUCT("Game", MeshEdge)
    {
        QUARN_FIELD(start);
        QUARN_FIELD(end);
        QUARN_METHOD_AS("Equals", static_cast<bool (MeshEdge::*)(quarn::Ref<quarn::Object>) const>(&MeshEdge::Equals));
        QUARN_METHOD(GetHashCode);
    }
};

inline bool operator==(const MeshEdge& a, const MeshEdge& b)
{
    return a.Equals(b);
}
inline bool operator!=(const MeshEdge& a, const MeshEdge& b)
{
    return !a.Equals(b);
}

// One pooled scratch buffer of a mesh under construction, allocated once at
// full capacity; resetting it clears the owner and the counts, never the
// arrays.
class MeshBuilder final : public quarn::Object
{
public:
    static constexpr std::int32_t kCapacity = 65535;
    static constexpr std::int32_t kPoolSize = 3;

    quarn::Ref<quarn::Array<OmbraEngine::Vector2>> positions;
    quarn::Ref<quarn::Array<OmbraEngine::Vector2>> normals;
    quarn::Ref<quarn::Array<std::int32_t>> alphas;
    std::int32_t vertexCount = 0;
    quarn::Ref<quarn::Array<std::int32_t>> indices;
    std::int32_t indexCount = 0;
    // The mesh being built, held weakly: a builder whose mesh was dropped
    // unfinished counts as free (a GC handle, so not a registered field).
    quarn::WeakHandle<MeshData> owner;

    // The class-wide pool: kPoolSize slots, filled all at once on first use.
    static inline quarn::Ref<quarn::Array<quarn::Ref<MeshBuilder>>> pool;

    MeshBuilder();

    quarn::Ref<MeshData> get_Owner() const;
    bool IsFree() const { return !get_Owner(); }
    void Reset();

    // The first free builder of the pool, now owned by mesh; null when all
    // are in use.
    static quarn::Ref<MeshBuilder> Take(quarn::Ref<MeshData> mesh);

    QUARN_CLASS("Game", MeshBuilder, quarn::Object)
    {
        QUARN_FIELD(positions);
        QUARN_FIELD(normals);
        QUARN_FIELD(alphas);
        QUARN_FIELD(vertexCount);
        QUARN_FIELD(indices);
        QUARN_FIELD(indexCount);
        QUARN_STATIC_FIELD(pool, quarn::FieldFlags::Private);
        QUARN_METHOD(get_Owner);
        QUARN_METHOD(Reset);
    }
};

class MeshData final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using Vector2Array = quarn::Ref<quarn::Array<Vector2>>;
    using IntArray = quarn::Ref<quarn::Array<std::int32_t>>;

    std::int32_t serial = 0;
    quarn::Ref<FacetType> facetType;
    Vector2Array positions;
    Vector2Array normals;
    IntArray alphas;
    IntArray indices;
    bool weld = false;
    // Made by GetEngineMesh and kept while the engine mesh lives.
    quarn::Ref<OmbraEngine::Mesh> engineMesh;
    quarn::Ref<MeshBuilder> builder;
    OmbraEngine::Rect bounds;
    bool boundsDirty = true;
    // Whether this mesh already reported a write refused for capacity.
    bool capacityReported = false;

    // The class-wide serial counter and the stroke's point scratch.
    static inline std::int32_t serialCounter = 0;
    static inline Vector2Array strokePoints;

    // Building: takes a free builder from the pool.
    MeshData(quarn::Ref<FacetType> type, bool welding);
    // Finished: zeroed arrays of primitiveCount × vertices per primitive
    // vertices and indexCount indices; weld set.
    MeshData(quarn::Ref<FacetType> type, std::int32_t primitiveCount, std::int32_t indexCount);

    // A finished copy of source (finished first), each position scaled,
    // then offset, then, when rotation is not 0, rotated about the origin
    // with its normal (normals are never scaled).
    static quarn::Ref<MeshData> CreateTransformed(quarn::Ref<MeshData> source, float offsetX, float offsetY,
                                                  float scale, float rotation);
    void Refresh();
    void MarkBoundsDirty() { boundsDirty = true; }

    // Returns the vertex's index when withIndex is set (the index is also
    // appended), else -1; -1 as well when refused for capacity.
    std::int32_t AddVertex(std::int32_t alpha, bool withIndex, float x, float y, float nx, float ny);
    std::int32_t AddVertex(bool withIndex, float x, float y) { return AddVertex(255, withIndex, x, y, 0.0f, 0.0f); }
    void AddIndex(std::int32_t index);
    void AddTriangle(std::int32_t a, std::int32_t b, std::int32_t c);
    // Building: other's geometry moves behind this mesh's, and other loses
    // its builder. Finished: other's arrays are appended to copies of ours.
    void Append(quarn::Ref<MeshData> other);

    Vector2Array GetPositions() const { return positions; }
    Vector2Array GetNormals() const { return normals; }
    IntArray GetAlphas() const { return alphas; }
    IntArray GetIndices() const { return indices; }
    quarn::Ref<FacetType> GetFacetType() const { return facetType; }
    // 4 for the quad type, 3 for the triangle type, -1 (asserted) otherwise.
    std::int32_t GetVerticesPerPrimitive() const;
    std::int32_t GetPrimitiveCount();
    OmbraEngine::Rect GetBounds();
    // The finished mesh as an engine mesh for the triangle facet type (the
    // indices are its triangles as they stand): vertices (x, y, 0), normals
    // (nx, ny, 0), colours white with the vertex alpha. Made once and reused
    // while the engine mesh is alive.
    quarn::Ref<OmbraEngine::Mesh> GetEngineMesh();

    // The anti-aliasing fringe along the path (see BuildThickPolyline).
    void AddStroke(quarn::Ref<PointPath> path, bool inheritAlpha);
    // The closed loops of the boundary edges (edges of exactly one triangle)
    // of the mesh under construction, in the order AddOutline strokes them.
    quarn::Ref<quarn::List<quarn::Ref<PointPath>>> FindOutlineLoops();
    // Strokes every outline loop, without inherited alpha.
    void AddOutline();
    // Replaces the triangles by their parts inside the rectangle, as new
    // vertices of alpha 255 and normal (0, 0).
    void ClipToRect(float x, float y, float width, float height);
    // The alpha of the first builder vertex at (x, y); 255 when none.
    std::int32_t GetAlphaAtPosition(float x, float y);

    static quarn::Ref<MeshData> Read(quarn::Ref<quarn::BinaryReader> reader);
    bool Write(quarn::Ref<quarn::BinaryWriter> writer);

    QUARN_CLASS("Game", MeshData, quarn::Object)
    {
        QUARN_FIELD(serial);
        QUARN_FIELD(facetType);
        QUARN_FIELD(positions);
        QUARN_FIELD(normals);
        QUARN_FIELD(alphas);
        QUARN_FIELD(indices);
        QUARN_FIELD(weld);
        QUARN_FIELD(engineMesh, quarn::FieldFlags::Private);
        QUARN_FIELD(builder, quarn::FieldFlags::Private);
        QUARN_FIELD(bounds, quarn::FieldFlags::Private);
        QUARN_FIELD(boundsDirty, quarn::FieldFlags::Private);
        QUARN_FIELD(capacityReported, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(serialCounter, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(strokePoints, quarn::FieldFlags::Private);
        QUARN_METHOD(CreateTransformed);
        QUARN_METHOD(Refresh);
        QUARN_METHOD(MarkBoundsDirty);
        QUARN_METHOD_AS("AddVertex",
                        static_cast<std::int32_t (MeshData::*)(std::int32_t, bool, float, float, float, float)>(
                            &MeshData::AddVertex));
        QUARN_METHOD_AS("AddVertex", static_cast<std::int32_t (MeshData::*)(bool, float, float)>(&MeshData::AddVertex));
        QUARN_METHOD(AddIndex);
        QUARN_METHOD(AddTriangle);
        QUARN_METHOD(Append);
        QUARN_METHOD(GetPositions);
        QUARN_METHOD(GetNormals);
        QUARN_METHOD(GetAlphas);
        QUARN_METHOD(GetIndices);
        QUARN_METHOD(GetFacetType);
        QUARN_METHOD(GetVerticesPerPrimitive);
        QUARN_METHOD(GetPrimitiveCount);
        QUARN_METHOD(GetBounds);
        QUARN_METHOD(GetEngineMesh);
        QUARN_METHOD(AddStroke);
        QUARN_METHOD(FindOutlineLoops);
        QUARN_METHOD(AddOutline);
        QUARN_METHOD(ClipToRect);
        QUARN_METHOD(GetAlphaAtPosition);
        QUARN_METHOD(Read);
        QUARN_METHOD(Write);
    }

private:
    // Whether the builder has room for that many more vertices and indices;
    // reports the first refusal of this mesh.
    bool HasRoom(std::int64_t vertices, std::int64_t indices);
    // A finished mesh of the type with these arrays, the next serial and weld set.
    static quarn::Ref<MeshData> Finished(quarn::Ref<FacetType> type, Vector2Array positions, Vector2Array normals,
                                         IntArray alphas, IntArray indices);
};

}  // namespace Game
