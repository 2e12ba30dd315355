// MeshData: the builder pool, construction and finishing, vertices and
// indices, appending and transforming, bounds, strokes and outlines,
// clipping, and the binary form.

#include "Game/Scene2D/Geometry/MeshData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Game/Foundation/DebugLog.h"
#include "Game/Foundation/NativeHelpers.h"
#include "Game/NativePlugins/ThickPolyline.h"
#include "Game/Scene2D/Geometry/StreamLimits.h"
#include "Game/Shapes/Geometry2D.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using OmbraEngine::Vector2;

namespace
{

// Starting length of the shared stroke scratch. AddStroke replaces the array when a path has more
// points than it holds, so this is no upper limit.
constexpr std::int32_t kStrokeScratchPoints = 1024;

// Binary form: bit 0 always (positions), bit 1 normals, bit 2 alphas.
constexpr std::int32_t kFlagPositions = 1;
constexpr std::int32_t kFlagNormals = 2;
constexpr std::int32_t kFlagAlphas = 4;
// What a count may reserve up front when the stream cannot say how much it
// has left; the rest grows as the values actually arrive.
constexpr std::int32_t kUnboundedReserve = 65536;

// Logging does not stop the caller: each place that reports then returns a refusal value itself
// (false, null) and leaves its data as it was.
void ReportMeshError(const std::string& message)
{
    OmbraEngine::Debug::LogError(quarn::Str(message));
}

// Copies the first count elements into an array of exactly that length. Refresh relies on this to
// cut the builder's 65535-element arrays down to the part in use, so count must not exceed the
// source's length.
template <class T>
quarn::Ref<quarn::Array<T>> CopyOf(const quarn::Ref<quarn::Array<T>>& source, std::int32_t count)
{
    auto copy = quarn::Array<T>::New(count);
    std::copy_n(source->Data(), count, copy->Data());
    return copy;
}

// Min and max that let a NaN through, as the bounds want.
float MinOf(float a, float b)
{
    // std::min on its own would keep or lose a NaN depending on which argument it is, because
    // comparisons with NaN are false. The explicit test makes the result independent of vertex
    // order.
    return std::isnan(a) || std::isnan(b) ? std::numeric_limits<float>::quiet_NaN() : std::min(a, b);
}
float MaxOf(float a, float b)
{
    return std::isnan(a) || std::isnan(b) ? std::numeric_limits<float>::quiet_NaN() : std::max(a, b);
}

// Takes the sine and cosine ready made so that a loop over many vertices computes them once. With
// cosine 0 and sine 1, (1, 0) becomes (0, 1).
Vector2 Rotated(Vector2 v, float cosine, float sine)
{
    return Vector2(v.x * cosine - v.y * sine, v.x * sine + v.y * cosine);
}

}  // namespace

// ---- MeshEdge ---------------------------------------------------------------------------

bool MeshEdge::Equals(quarn::Ref<quarn::Object> other) const
{
    // The class must match exactly before the unboxing below. The null test comes first because
    // GetClass is called on the object.
    if (!other || other->GetClass() != quarn::ClassOf<MeshEdge>())
        return false;
    return Equals(quarn::Unbox<MeshEdge>(other));
}

// ---- The builder pool -------------------------------------------------------------------

MeshBuilder::MeshBuilder()
    : positions(quarn::Array<Vector2>::New(kCapacity)), normals(quarn::Array<Vector2>::New(kCapacity)),
      alphas(quarn::Array<std::int32_t>::New(kCapacity)), indices(quarn::Array<std::int32_t>::New(kCapacity))
{
}

quarn::Ref<MeshData> MeshBuilder::get_Owner() const
{
    return owner.Get();
}

// Clearing the owner is what makes IsFree true and puts the builder back in circulation. Old
// elements stay in the arrays, so readers must stop at the counts and not at the array length.
void MeshBuilder::Reset()
{
    owner = quarn::WeakHandle<MeshData>();
    vertexCount = 0;
    indexCount = 0;
}

// Hands out pool slots in order. Ownership is recorded in the builder itself, so there is no
// separate free list to keep in step.
quarn::Ref<MeshBuilder> MeshBuilder::Take(quarn::Ref<MeshData> mesh)
{
    if (!pool)
        pool = quarn::Array<quarn::Ref<MeshBuilder>>::New(kPoolSize);
    // The slots are filled together, so slot 0 being empty stands for the whole pool being empty.
    if (!(*pool)[0])
        for (std::int32_t i = 0; i < kPoolSize; ++i)
            (*pool)[i] = quarn::New<MeshBuilder>();
    for (std::int32_t i = 0; i < kPoolSize; ++i)
    {
        quarn::Ref<MeshBuilder> candidate = (*pool)[i];
        if (candidate->IsFree())
        {
            // A builder freed by its mesh's collection still holds counts.
            candidate->Reset();
            // From here IsFree is false until Reset runs or the mesh is collected. The mesh must
            // also store the returned builder, which its constructor does.
            candidate->owner = quarn::WeakHandle<MeshData>(mesh);
            return candidate;
        }
    }
    ReportMeshError("MeshData: all 3 mesh builders are in use by unfinished meshes; the new mesh gets none");
    return nullptr;
}

// ---- Construction and finishing ----------------------------------------------------------

MeshData::MeshData(quarn::Ref<FacetType> type, bool welding) : serial(serialCounter++), facetType(type), weld(welding)
{
    // May be null when the pool is exhausted. The serial has been used up by then, so serials
    // count constructed meshes, not successful builders.
    builder = MeshBuilder::Take(this);
}

MeshData::MeshData(quarn::Ref<FacetType> type, std::int32_t primitiveCount, std::int32_t indexCount)
    : serial(serialCounter++), facetType(type), weld(true)
{
    // Two quads give 2 × 4 = 8 vertices. No builder is taken, so a mesh made this way counts as
    // finished from the start and uses no pool slot.
    std::int32_t vertexCount = primitiveCount * GetVerticesPerPrimitive();
    positions = quarn::Array<Vector2>::New(vertexCount);
    normals = quarn::Array<Vector2>::New(vertexCount);
    alphas = quarn::Array<std::int32_t>::New(vertexCount);
    indices = quarn::Array<std::int32_t>::New(indexCount);
}

// Adopts the arrays without copying them, so callers pass arrays that no other mesh uses. The
// constructor's empty arrays are simply replaced, and boundsDirty is still true, so the first
// GetBounds measures the new positions.
quarn::Ref<MeshData> MeshData::Finished(quarn::Ref<FacetType> type, Vector2Array positions, Vector2Array normals,
                                        IntArray alphas, IntArray indices)
{
    auto mesh = quarn::New<MeshData>(type, 0, 0);
    mesh->positions = positions;
    mesh->normals = normals;
    mesh->alphas = alphas;
    mesh->indices = indices;
    return mesh;
}

// Calling this on a mesh that has no builder does nothing, which lets CreateTransformed,
// GetEngineMesh and Write call it unconditionally.
void MeshData::Refresh()
{
    if (!builder)
        return;
    // All four copies must precede the Reset below, which zeroes the counts they use.
    positions = CopyOf(builder->positions, builder->vertexCount);
    normals = CopyOf(builder->normals, builder->vertexCount);
    alphas = CopyOf(builder->alphas, builder->vertexCount);
    indices = CopyOf(builder->indices, builder->indexCount);
    // Dropping the reference alone would not free the slot: the pooled builder would still name
    // this living mesh as its owner, and Take would skip it.
    builder->Reset();
    builder = nullptr;
}

// The rotation turns the offset too. With scale 2, offset (3, 0) and a quarter turn, the point (1,
// 0) goes to (2, 0), then (5, 0), then about (0, 5).
quarn::Ref<MeshData> MeshData::CreateTransformed(quarn::Ref<MeshData> source, float offsetX, float offsetY, float scale,
                                                 float rotation)
{
    // The source is changed by this call: if it was under construction it loses its builder and
    // can take no more vertices.
    source->Refresh();
    std::int32_t count = source->positions->Length();
    auto newPositions = quarn::Array<Vector2>::New(count);
    auto newNormals = quarn::Array<Vector2>::New(count);
    const float cosine = static_cast<float>(std::cos(static_cast<double>(rotation)));
    const float sine = static_cast<float>(std::sin(static_cast<double>(rotation)));
    for (std::int32_t i = 0; i < count; ++i)
    {
        Vector2 p = (*source->positions)[i] * scale + Vector2(offsetX, offsetY);
        Vector2 n = (*source->normals)[i];
        if (rotation != 0.0f)
        {
            p = Rotated(p, cosine, sine);
            n = Rotated(n, cosine, sine);
        }
        (*newPositions)[i] = p;
        (*newNormals)[i] = n;
    }
    // Alphas and indices are unchanged by the transform but still copied, so that the two meshes
    // share no arrays.
    auto newAlphas = CopyOf(source->alphas, source->alphas->Length());
    auto newIndices = CopyOf(source->indices, source->indices->Length());
    auto mesh = Finished(source->facetType, newPositions, newNormals, newAlphas, newIndices);
    // Finished leaves weld set, so the source's own setting has to be carried over afterwards.
    mesh->weld = source->weld;
    return mesh;
}

// ---- Vertices and indices ----------------------------------------------------------------

bool MeshData::HasRoom(std::int64_t vertices, std::int64_t indexCount)
{
    // The 64-bit parameters keep the sums from overflowing for large requests. Filling a buffer
    // exactly is allowed: 65534 + 1 passes, 65535 + 1 does not. Both buffers are tested before the
    // caller writes to either.
    if (builder->vertexCount + vertices <= MeshBuilder::kCapacity &&
        builder->indexCount + indexCount <= MeshBuilder::kCapacity)
        return true;
    if (!capacityReported)
    {
        capacityReported = true;
        ReportMeshError("MeshData: a mesh under construction holds at most 65535 vertices and 65535 indices; "
                        "geometry beyond that is dropped (mesh " +
                        std::to_string(serial) + ")");
    }
    return false;
}

// Tries to reuse an equal vertex first and appends a new one otherwise. The result -1 has two
// meanings: the vertex was added without an index, or it was refused.
std::int32_t MeshData::AddVertex(std::int32_t alpha, bool withIndex, float x, float y, float nx, float ny)
{
    DebugLog::Assert(static_cast<bool>(builder), "MeshData.AddVertex: the mesh has no builder");
    DebugLog::Assert(alpha < 256, "MeshData.AddVertex: alpha above 255");
    MeshBuilder& b = *builder;
    const Vector2 position(x, y);
    const Vector2 normal(nx, ny);
    // Reuse makes sense only when an index is wanted, since a reused vertex is represented by
    // nothing but its index. Vertices added without one are stored even when equal to an earlier
    // one.
    if (weld && withIndex)
    {
        const Vector2* p = b.positions->Data();
        const Vector2* n = b.normals->Data();
        const std::int32_t* a = b.alphas->Data();
        // An addition that finds no match compares against every vertex so far, so a large welded
        // mesh costs time that grows with the square of its vertex count.
        for (std::int32_t i = b.vertexCount - 1; i >= 0; --i)
        {
            if (p[i] == position && n[i] == normal && a[i] == alpha)
            {
                // A reused vertex needs room for one index and no vertex, so welding still works
                // when the vertex buffer is full.
                if (!HasRoom(0, 1))
                    return -1;
                b.indices->Data()[b.indexCount++] = i;
                return i;
            }
        }
    }
    if (!HasRoom(1, withIndex ? 1 : 0))
        return -1;
    std::int32_t result = -1;
    if (withIndex)
    {
        // The new vertex's index is the count before it is raised: with 4 vertices stored, the new
        // one gets index 4.
        result = b.vertexCount;
        b.indices->Data()[b.indexCount++] = result;
    }
    b.positions->Data()[b.vertexCount] = position;
    b.normals->Data()[b.vertexCount] = normal;
    b.alphas->Data()[b.vertexCount] = alpha;
    ++b.vertexCount;
    boundsDirty = true;
    return result;
}

// The index is stored as given, without a comparison with vertexCount. FindOutlineLoops and
// ClipToRect later use it directly as a subscript, so the caller must keep it in range.
void MeshData::AddIndex(std::int32_t index)
{
    DebugLog::Assert(static_cast<bool>(builder), "MeshData.AddIndex: the mesh has no builder");
    if (!HasRoom(0, 1))
        return;
    builder->indices->Data()[builder->indexCount++] = index;
}

void MeshData::AddTriangle(std::int32_t a, std::int32_t b, std::int32_t c)
{
    DebugLog::Assert(static_cast<bool>(builder), "MeshData.AddTriangle: the mesh has no builder");
    // Room for all three is asked for at once, so a refused triangle leaves no partial triple and
    // the later indices stay grouped in threes.
    if (!HasRoom(0, 3))
        return;
    std::int32_t* out = builder->indices->Data() + builder->indexCount;
    out[0] = a;
    out[1] = b;
    out[2] = c;
    builder->indexCount += 3;
}

// Works on a mesh under construction, since it reads the builder. The scan runs forwards, so where
// several vertices share a position the earliest decides, whereas welding in AddVertex picks the
// latest.
std::int32_t MeshData::GetAlphaAtPosition(float x, float y)
{
    const Vector2 position(x, y);
    const Vector2* p = builder->positions->Data();
    for (std::int32_t i = 0; i < builder->vertexCount; ++i)
        if (p[i] == position)
            return builder->alphas->Data()[i];
    return 255;
}

// ---- Append and transform ----------------------------------------------------------------

void MeshData::Append(quarn::Ref<MeshData> other)
{
    // Both meshes must be in the same state: this branch merges builders, the code after it joins
    // finished arrays.
    if (builder)
    {
        DebugLog::Assert(static_cast<bool>(other->builder),
                         "MeshData.Append: the other mesh is not under construction");
        DebugLog::Assert(other.Get() != this, "MeshData.Append: a mesh cannot consume itself");
        // The assertion above does not stop execution, so this return is needed: going on would
        // double the geometry and then reset the very builder that holds it.
        if (other.Get() == this)
            return;
        MeshBuilder& from = *other->builder;
        // A refusal leaves both meshes untouched, and other keeps its builder and its pool slot.
        if (!HasRoom(from.vertexCount, from.indexCount))
            return;
        MeshBuilder& to = *builder;
        // Indices are shifted by the vertices already here: with 4 present, other's index 2
        // becomes 6. This has to run before to.vertexCount grows. Equal vertices of the two meshes
        // are not welded.
        for (std::int32_t i = 0; i < from.indexCount; ++i)
            to.indices->Data()[to.indexCount + i] = from.indices->Data()[i] + to.vertexCount;
        to.indexCount += from.indexCount;
        std::copy_n(from.positions->Data(), from.vertexCount, to.positions->Data() + to.vertexCount);
        std::copy_n(from.normals->Data(), from.vertexCount, to.normals->Data() + to.vertexCount);
        std::copy_n(from.alphas->Data(), from.vertexCount, to.alphas->Data() + to.vertexCount);
        to.vertexCount += from.vertexCount;
        // Frees the pool slot at once for another mesh. Other is left without a builder, and this
        // branch gives it no finished arrays.
        other->builder->Reset();
        other->builder = nullptr;
        boundsDirty = true;
        return;
    }

    DebugLog::Assert(!other->builder, "MeshData.Append: the other mesh is still under construction");
    const std::int32_t ownVertices = positions->Length();
    const std::int32_t otherVertices = other->positions->Length();
    // Joins into a new array and leaves both inputs alone, so an array obtained earlier from
    // GetPositions or GetNormals keeps its contents.
    auto joinVectors = [&](const Vector2Array& mine, const Vector2Array& theirs) {
        auto joined = quarn::Array<Vector2>::New(ownVertices + otherVertices);
        std::copy_n(mine->Data(), ownVertices, joined->Data());
        std::copy_n(theirs->Data(), otherVertices, joined->Data() + ownVertices);
        return joined;
    };
    auto newPositions = joinVectors(positions, other->positions);
    auto newNormals = joinVectors(normals, other->normals);
    auto newAlphas = quarn::Array<std::int32_t>::New(ownVertices + otherVertices);
    std::copy_n(alphas->Data(), ownVertices, newAlphas->Data());
    std::copy_n(other->alphas->Data(), otherVertices, newAlphas->Data() + ownVertices);
    const std::int32_t ownIndices = indices->Length();
    const std::int32_t otherIndices = other->indices->Length();
    auto newIndices = quarn::Array<std::int32_t>::New(ownIndices + otherIndices);
    std::copy_n(indices->Data(), ownIndices, newIndices->Data());
    for (std::int32_t i = 0; i < otherIndices; ++i)
        newIndices->Data()[ownIndices + i] = other->indices->Data()[i] + ownVertices;
    // The fields are replaced only after all four joined arrays exist, so a finished mesh appended
    // to itself still reads its old arrays throughout.
    positions = newPositions;
    normals = newNormals;
    alphas = newAlphas;
    indices = newIndices;
    boundsDirty = true;
}

// ---- Primitives and bounds ---------------------------------------------------------------

std::int32_t MeshData::GetVerticesPerPrimitive() const
{
    // Types are matched by identity with the shared FacetType objects. Testing facetType first
    // keeps a null type from matching a static that is null itself.
    if (facetType && facetType == FacetType::quadType)
        return 4;
    if (facetType && facetType == FacetType::triangleType)
        return 3;
    DebugLog::Assert(false, "MeshData: the facet type is neither the quad nor the triangle type");
    return -1;
}

std::int32_t MeshData::GetPrimitiveCount()
{
    const std::int32_t perPrimitive = GetVerticesPerPrimitive();
    // While building, an incomplete last primitive is left out by the integer division: 8 indices
    // of triangles count as 2.
    if (builder)
        return builder->indexCount / perPrimitive;
    DebugLog::Assert(indices->Length() % perPrimitive == 0,
                     "MeshData.GetPrimitiveCount: the indices do not make whole primitives");
    return indices->Length() / perPrimitive;
}

OmbraEngine::Rect MeshData::GetBounds()
{
    // The cached rectangle is returned until something sets boundsDirty. Code that edits the
    // position array directly has to call MarkBoundsDirty.
    if (!boundsDirty)
        return bounds;
    DebugLog::Assert(!builder, "MeshData.GetBounds: the mesh is still under construction");
    const std::int32_t count = positions->Length();
    if (count == 0)
        quarn::Throw<quarn::IndexOutOfRangeException>("MeshData.GetBounds: the mesh has no positions");
    // Cleared only after the empty check, so an empty mesh raises the exception on every call
    // instead of returning a stale rectangle the second time.
    boundsDirty = false;
    // Starting from the first point, not from zero, keeps the origin out of the bounds of a mesh
    // that does not contain it.
    Vector2 first = (*positions)[0];
    float minX = first.x, maxX = first.x, minY = first.y, maxY = first.y;
    for (std::int32_t i = 1; i < count; ++i)
    {
        Vector2 p = positions->Data()[i];
        minX = MinOf(minX, p.x);
        maxX = MaxOf(maxX, p.x);
        minY = MinOf(minY, p.y);
        maxY = MaxOf(maxY, p.y);
    }
    // The points (1, 2) and (4, 6) give x 1, y 6, width 3 and height 4.
    bounds = OmbraEngine::Rect(minX, maxY, maxX - minX, maxY - minY);
    return bounds;
}

quarn::Ref<OmbraEngine::Mesh> MeshData::GetEngineMesh()
{
    // A destroyed engine mesh compares equal to null and is made again.
    if (!OmbraEngine::Object::op_Equality(engineMesh, nullptr))
        return engineMesh;
    // Asking for the engine mesh ends construction: the builder goes back to the pool, and
    // building calls are no longer possible.
    Refresh();
    const std::int32_t count = positions->Length();
    auto vertices = quarn::Array<OmbraEngine::Vector3>::New(count);
    auto vertexNormals = quarn::Array<OmbraEngine::Vector3>::New(count);
    auto colours = quarn::Array<OmbraEngine::Color32>::New(count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const Vector2 p = positions->Data()[i];
        const Vector2 n = (*normals)[i];
        vertices->Data()[i] = OmbraEngine::Vector3(p.x, p.y, 0.0f);
        vertexNormals->Data()[i] = OmbraEngine::Vector3(n.x, n.y, 0.0f);
        // The low eight bits of the alpha are used, so 255 stays 255 and 256 would become 0.
        colours->Data()[i] = OmbraEngine::Color32(255, 255, 255, static_cast<std::uint8_t>((*alphas)[i] & 0xff));
    }
    quarn::Ref<OmbraEngine::Mesh> mesh = OmbraEngine::Mesh::Create();
    mesh->set_vertices(vertices);
    mesh->set_normals(vertexNormals);
    mesh->set_colors32(colours);
    mesh->set_triangles(indices);
    engineMesh = mesh;
    return mesh;
}

// ---- Strokes, outlines and clipping ------------------------------------------------------

void MeshData::AddStroke(quarn::Ref<PointPath> path, bool inheritAlpha)
{
    DebugLog::Assert(facetType == FacetType::triangleType, "MeshData.AddStroke: strokes need the triangle type");
    DebugLog::Assert(builder && builder->normals && builder->alphas, "MeshData.AddStroke: the mesh has no builder");
    MeshBuilder& b = *builder;
    const std::int32_t count = path->get_Count();
    if (!strokePoints)
        strokePoints = quarn::Array<Vector2>::New(kStrokeScratchPoints);
    // Doubling limits how often the scratch is replaced, and count covers a longer jump: from
    // 1024, a path of 1500 points gives 2048 and one of 5000 gives 5000. The old contents need no
    // copy, as the loop below writes every point used.
    if (strokePoints->Length() < count)
        strokePoints = quarn::Array<Vector2>::New(std::max(2 * strokePoints->Length(), count));
    for (std::int32_t i = 0; i < count; ++i)
        strokePoints->Data()[i] = path->GetPoint(i);

    // The band's worst case: one segment per point when closed.
    const std::int64_t segments = std::max(0, path->get_Closed() ? count : count - 1);
    // This is the one capacity test on the stroke's path through this method, so it must come
    // before the helper gets the builder's arrays. An open path of 10 points has 9 segments, a
    // closed one 10; an empty open path would give -1, which the max turns into 0.
    if (!HasRoom(segments * NativePlugins::kBandVerticesPerSegment, segments * NativePlugins::kBandIndicesPerSegment))
        return;
    // The point count goes along with the scratch because the array is usually longer than the
    // path and may hold points of earlier strokes beyond it.
    NativeHelpers::BuildThickPolyline(b.positions, b.normals, b.alphas, b.vertexCount, b.indices, b.indexCount,
                                      strokePoints, count, path->get_Closed(), inheritAlpha);
    boundsDirty = true;
}

// Edges are matched by position, not by index, so triangles that meet at separate vertices with
// different normals or alphas still count as neighbours. Only the builder is read, and nothing in
// it changes.
quarn::Ref<quarn::List<quarn::Ref<PointPath>>> MeshData::FindOutlineLoops()
{
    DebugLog::Assert(facetType == FacetType::triangleType, "MeshData.AddOutline: outlines need the triangle type");
    MeshBuilder& b = *builder;
    const auto& p = *b.positions;

    // How many triangles use each edge, and the edges in first-counted order.
    auto uses = quarn::New<quarn::Dictionary<MeshEdge, std::int32_t>>();
    // Keeps the result independent of the dictionary's iteration order, so the same mesh gives the
    // same loops.
    auto order = quarn::New<quarn::List<MeshEdge>>();
    auto count = [&](Vector2 from, Vector2 to) {
        MeshEdge edge(from, to);
        // Neighbouring triangles usually run along a shared edge in opposite directions.
        // MeshEdge's equality ignores direction and its hash is a symmetric XOR, so both
        // directions find the same entry.
        if (std::int32_t* known = uses->Find(edge))
        {
            ++*known;
            return;
        }
        uses->Set(edge, 1);
        order->Add(edge);
    };
    const std::int32_t triangles = GetPrimitiveCount();
    for (std::int32_t t = 0; t < triangles; ++t)
    {
        Vector2 p0 = p[(*b.indices)[3 * t]];
        Vector2 p1 = p[(*b.indices)[3 * t + 1]];
        Vector2 p2 = p[(*b.indices)[3 * t + 2]];
        count(p0, p1);
        count(p1, p2);
        count(p2, p0);
    }
    // For a square made of triangles A B C and A C D, the diagonal is counted twice and drops out,
    // leaving AB, BC, CD and DA.
    auto boundary = quarn::New<quarn::List<MeshEdge>>();
    for (MeshEdge& edge : *order)
        if (uses->Get(edge) == 1)
            boundary->Add(edge);

    // Chain the boundary edges into loops, from the last edge backwards; a
    // chain that does not close is dropped.
    auto loops = quarn::New<quarn::List<quarn::Ref<PointPath>>>();
    while (boundary->Count() > 0)
    {
        // In the square above, the walk begins with DA, then takes AB, BC and CD, which gives the
        // loop D, A, B, C.
        MeshEdge edge = (*boundary)[boundary->Count() - 1];
        boundary->RemoveAt(boundary->Count() - 1);
        auto loop = quarn::New<PointPath>(true);
        loop->AddPoint(edge.start.x, edge.start.y);
        Vector2 next = edge.end;
        bool closed = false;
        for (;;)
        {
            loop->AddPoint(next.x, next.y);
            // A copy is needed because the search overwrites next when it finds a match, while its
            // comparisons refer to the point reached so far.
            const Vector2 last = next;
            std::int32_t found = -1;
            for (std::int32_t i = 0; i < boundary->Count() && found < 0; ++i)
            {
                const MeshEdge& candidate = (*boundary)[i];
                if (candidate.start == last)
                    next = candidate.end;
                else if (candidate.end == last)
                    next = candidate.start;
                else
                    continue;
                found = i;
            }
            // A dead end: no remaining edge touches this point. The chain's edges have already
            // left the boundary list, so they are not tried again.
            if (found < 0)
                break;
            // Each pass removes an edge or ends the chain, so both loops terminate.
            boundary->RemoveAt(found);
            // Tested before the next AddPoint, so the starting point is not repeated at the end of
            // the loop.
            if (next == edge.start)
            {
                closed = true;
                break;
            }
        }
        if (closed)
            loops->Add(loop);
    }
    return loops;
}

void MeshData::AddOutline()
{
    // All loops are found before the first stroke is added. AddStroke writes its band into the
    // same builder, and searching again in between would take the band's edges for part of the
    // shape.
    for (quarn::Ref<PointPath>& loop : *FindOutlineLoops())
        AddStroke(loop, false);
}

void MeshData::ClipToRect(float x, float y, float width, float height)
{
    DebugLog::Assert(facetType == FacetType::triangleType, "MeshData.ClipToRect: clipping needs the triangle type");
    DebugLog::Assert(static_cast<bool>(builder), "MeshData.ClipToRect: the mesh has no builder");
    MeshBuilder& b = *builder;
    // The results are gathered in a separate list because AddVertex below writes from the start of
    // the same arrays that the clipping reads.
    auto clipped = quarn::New<quarn::List<Vector2>>();
    const OmbraEngine::Rect rect(x, y, width, height);
    const std::int32_t triangles = GetPrimitiveCount();
    for (std::int32_t t = 0; t < triangles; ++t)
    {
        Geometry2D::ClipTriangleToRect((*b.positions)[(*b.indices)[3 * t]], (*b.positions)[(*b.indices)[3 * t + 1]],
                                       (*b.positions)[(*b.indices)[3 * t + 2]], rect, clipped);
    }
    // Rewinding the counts reuses the builder's arrays in place. The owner stays set, so the mesh
    // remains under construction.
    b.vertexCount = 0;
    b.indexCount = 0;
    // Each point goes through AddVertex with an index, so on a welding mesh the corners shared by
    // clipped pieces merge again.
    for (const Vector2& point : *clipped)
        AddVertex(255, true, point.x, point.y, 0.0f, 0.0f);
}

// ---- Binary form -------------------------------------------------------------------------

bool MeshData::Write(quarn::Ref<quarn::BinaryWriter> writer)
{
    Refresh();
    const bool hasNormals = static_cast<bool>(normals);
    const bool hasAlphas = static_cast<bool>(alphas);
    // With both normals and alphas the value is 1 + 2 + 4 = 7. Read uses it to work out the size
    // of a vertex record.
    writer->Write(kFlagPositions + (hasNormals ? kFlagNormals : 0) + (hasAlphas ? kFlagAlphas : 0));
    writer->Write(GetVerticesPerPrimitive());
    writer->Write(indices->Length());
    for (std::int32_t index : *indices)
        writer->Write(index);
    // Vertices follow the indices as interleaved records of position, normal and alpha, 20 bytes
    // when all are present. Read takes the fields in this same order, so the two must change
    // together.
    writer->Write(positions->Length());
    for (std::int32_t i = 0; i < positions->Length(); ++i)
    {
        writer->Write(positions->Data()[i].x);
        writer->Write(positions->Data()[i].y);
        if (hasNormals)
        {
            writer->Write(normals->Data()[i].x);
            writer->Write(normals->Data()[i].y);
        }
        if (hasAlphas)
            writer->Write(alphas->Data()[i]);
    }
    return true;
}

namespace
{

// Returns null so that each check in Read can report and leave in one statement.
quarn::Ref<MeshData> RefuseRead(const std::string& reason)
{
    ReportMeshError("MeshData.Read: " + reason + "; no mesh read");
    return nullptr;
}

}  // namespace

quarn::Ref<MeshData> MeshData::Read(quarn::Ref<quarn::BinaryReader> reader)
{
    try
    {
        const std::int32_t flags = reader->ReadInt32();
        // Removing the two optional bits must leave exactly the position bit: 7 leaves 1 and is
        // accepted, 6 leaves 0 and 9 leaves 9, and both are refused.
        if ((flags & ~(kFlagNormals | kFlagAlphas)) != kFlagPositions)
            return RefuseRead("unknown flags " + std::to_string(flags));
        const std::int32_t perPrimitive = reader->ReadInt32();
        quarn::Ref<FacetType> type = perPrimitive == 4   ? FacetType::quadType
                                     : perPrimitive == 3 ? FacetType::triangleType
                                                         : nullptr;
        if (!type)
            return RefuseRead(std::to_string(perPrimitive) + " vertices per primitive");
        const std::int32_t indexCount = reader->ReadInt32();
        // The count is checked before the values are read, and it must make whole primitives: 7
        // indices are refused for triangles.
        if (CountExceedsStream(indexCount, 4, StreamBytesLeft(reader)) || indexCount % perPrimitive != 0)
            return RefuseRead("an index count of " + std::to_string(indexCount));
        std::vector<std::int32_t> readIndices;
        // Caps what a count alone can claim: a stream of unknown length that announces a billion
        // indices reserves 65536 entries, then grows only with values that were really read.
        readIndices.reserve(static_cast<std::size_t>(std::min(indexCount, kUnboundedReserve)));
        for (std::int32_t i = 0; i < indexCount; ++i)
            readIndices.push_back(reader->ReadInt32());

        const std::int32_t vertexCount = reader->ReadInt32();
        const bool hasNormals = (flags & kFlagNormals) != 0;
        const bool hasAlphas = (flags & kFlagAlphas) != 0;
        // Bytes per vertex in the stream: 8 for positions alone, 20 with normals and alphas. It
        // must match what Write emits for the same flags.
        const std::int64_t recordSize = 8 + (hasNormals ? 8 : 0) + (hasAlphas ? 4 : 0);
        if (CountExceedsStream(vertexCount, recordSize, StreamBytesLeft(reader)))
            return RefuseRead("a vertex count of " + std::to_string(vertexCount));
        // The indices come first in the stream, so they can be checked only now that the vertex
        // count is known. With no vertices, any index is refused.
        for (std::int32_t index : readIndices)
            if (index < 0 || index >= vertexCount)
                return RefuseRead("index " + std::to_string(index) + " outside " + std::to_string(vertexCount) +
                                  " vertices");

        // Read before anything managed is sized: a stream that cannot tell
        // its length ends the read at its end instead.
        struct Vertex
        {
            Vector2 position, normal;
            std::int32_t alpha;
        };
        std::vector<Vertex> vertices;
        vertices.reserve(static_cast<std::size_t>(std::min(vertexCount, kUnboundedReserve)));
        for (std::int32_t i = 0; i < vertexCount; ++i)
        {
            Vertex v{};
            v.position.x = reader->ReadSingle();
            v.position.y = reader->ReadSingle();
            if (hasNormals)
            {
                v.normal.x = reader->ReadSingle();
                v.normal.y = reader->ReadSingle();
            }
            // A mesh stored without alphas becomes fully opaque. Since the alpha and normal arrays
            // are filled in either case, writing such a mesh again gives flags 7.
            v.alpha = hasAlphas ? reader->ReadInt32() : 255;
            vertices.push_back(v);
        }

        auto newPositions = quarn::Array<Vector2>::New(vertexCount);
        auto newNormals = quarn::Array<Vector2>::New(vertexCount);
        auto newAlphas = quarn::Array<std::int32_t>::New(vertexCount);
        for (std::int32_t i = 0; i < vertexCount; ++i)
        {
            newPositions->Data()[i] = vertices[i].position;
            newNormals->Data()[i] = vertices[i].normal;
            newAlphas->Data()[i] = vertices[i].alpha;
        }
        auto newIndices = quarn::Array<std::int32_t>::New(indexCount);
        std::copy(readIndices.begin(), readIndices.end(), newIndices->Data());
        return Finished(type, newPositions, newNormals, newAlphas, newIndices);
    }
    catch (const quarn::ManagedException& e)
    {
        // Only a stream that ends too soon counts as bad data. Any other managed exception is
        // passed on unchanged to the caller.
        if (!e.Is<quarn::EndOfStreamException>())
            throw;
        return RefuseRead("the data ends early");
    }
}

}  // namespace Game

// These stand at global scope with qualified names, one for each type that has a QUARN_STRUCT or
// QUARN_CLASS block in MeshData.h.
QUARN_DEFINE(Game::MeshEdge);
QUARN_DEFINE(Game::MeshBuilder);
QUARN_DEFINE(Game::MeshData);
