/*
 * Checks a sub-mesh's index range, picks the range a draw uses, and turns quads and strips into
 * triangle lists. One triangle walk serves both the list appended for a caller and the lists
 * placed behind a mesh's own indices. Conversion has to run before a draw range that depends on it
 * is asked for, because the draw range only reads the recorded start and length.
 */
#include "Runtime/MeshRendering/Mesh/SubMesh.h"

bool IsSubMeshRangeValid(const SubMesh& subMesh, size_t indexBufferBytes)
{
    // Widened to 64 bits so that stored values cannot wrap: with firstByte 4 and indexCount
    // 0x80000000, 32-bit arithmetic would give an end of 4 and pass.
    const uint64_t end = uint64_t(subMesh.firstByte) + 2 * uint64_t(subMesh.indexCount);
    return subMesh.firstByte % 2 == 0 && end <= indexBufferBytes;
}

SubMeshDrawRange GetSubMeshDrawRange(const SubMesh& subMesh, bool tessellationActive)
{
    SubMeshDrawRange range;
    range.topology = GfxPrimitiveType(subMesh.topology);
    range.firstByte = subMesh.firstByte;
    range.indexCount = subMesh.indexCount;
    range.firstVertex = subMesh.firstVertex;
    range.vertexCount = subMesh.vertexCount;
    // A quad sub-mesh that conversion skipped, such as one of 3 indices, still has zero converted
    // fields by default and gives an empty triangle range.
    const bool converted =
        tessellationActive ? subMesh.topology == kPrimitiveTriangleStrip : subMesh.topology == kPrimitiveQuads;
    if (converted)
    {
        range.topology = kPrimitiveTriangles;
        range.firstByte = subMesh.convertedFirstByte;
        range.indexCount = subMesh.convertedIndexCount;
    }
    return range;
}

namespace
{
// Visits the triangles of the topology as (a, b, c).
template <class Visit>
void ForEachTriangle(const uint16_t* indices, uint32_t count, int topology, Visit visit)
{
    if (topology == kPrimitiveTriangles)
    {
        for (uint32_t i = 0; i + 3 <= count; i += 3)
            visit(indices[i], indices[i + 1], indices[i + 2]);
    }
    else if (topology == kPrimitiveQuads)
    {
        for (uint32_t i = 0; i + 4 <= count; i += 4)
        {
            visit(indices[i], indices[i + 1], indices[i + 2]);
            visit(indices[i], indices[i + 2], indices[i + 3]);
        }
    }
    else if (topology == kPrimitiveTriangleStrip)
    {
        // Written as j + 3 <= count because count - 3 would wrap for fewer than 3 indices.
        for (uint32_t j = 0; j + 3 <= count; ++j)
        {
            const uint16_t a = indices[j], b = indices[j + 1], c = indices[j + 2];
            if (a == b || a == c || b == c)
                continue;  // a degenerate position joins two strips
            // Parity follows the position, so skipped positions count too and the winding stays
            // right after a join. Strip 0, 1, 2, 3 gives (0, 1, 2) and (2, 1, 3).
            if (j % 2 == 0)
                visit(a, b, c);
            else
                visit(b, a, c);
        }
    }
}
}  // namespace

void AppendTriangles(const uint16_t* indices, uint32_t count, int topology, dynamic_array<uint32_t>& out)
{
    ForEachTriangle(indices, count, topology, [&](uint16_t a, uint16_t b, uint16_t c) {
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
    });
}

void ConvertSubMeshesToTriangleLists(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices)
{
    for (SubMesh& subMesh : subMeshes)
    {
        const bool quads = subMesh.topology == kPrimitiveQuads && subMesh.indexCount >= 4;
        const bool strip = subMesh.topology == kPrimitiveTriangleStrip && subMesh.indexCount >= 3;
        if ((!quads && !strip) || !IsSubMeshRangeValid(subMesh, indices.size() * 2))
            continue;
        const size_t before = indices.size();
        const uint32_t first = subMesh.firstByte / 2;
        const uint32_t count = subMesh.indexCount;
        // Room first: appending must not move the source indices under the walk.
        indices.reserve(before + (quads ? size_t(count / 4) * 6 : size_t(count) * 3 - 6));
        // The reserved room is exact for quads and an upper bound for strips: 5 strip indices give
        // at most 3 triangles, 5 x 3 - 6 = 9 indices.
        ForEachTriangle(indices.data() + first, count, subMesh.topology, [&](uint16_t a, uint16_t b, uint16_t c) {
            indices.push_back(a);
            indices.push_back(b);
            indices.push_back(c);
        });
        // The start is in bytes and the length in indices: 8 quad indices appended behind 8
        // existing ones give start 16 and length 12.
        subMesh.convertedFirstByte = uint32_t(before * 2);
        subMesh.convertedIndexCount = uint32_t(indices.size() - before);
    }
}
