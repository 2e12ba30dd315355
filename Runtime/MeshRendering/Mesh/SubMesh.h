#pragma once
// SubMesh: one range of a mesh's 16-bit index buffer with its topology, the
// range of vertices its indices use and its bounds; and the routines that
// turn strip and quad index lists into triangles.
//
// Contract:
// - Sub-meshes lie back to back in the index buffer: firstByte of sub-mesh
//   i + 1 = firstByte of i + 2 x indexCount of i.
// - Topology (PrimitiveKind): 0 triangles, 1 triangle strip, 2 quads; line
//   and point topologies are stored and uploaded but never triangulated.
// - The strip rule: position j of a strip (j from 0 to count - 3) gives the
//   triangle (i[j], i[j+1], i[j+2]) for even j and (i[j+1], i[j], i[j+2])
//   for odd j; a position that repeats an index is skipped. A quad
//   (a, b, c, d) gives (a, b, c) and (a, c, d); only whole quads count.
// - Ranges are taken from stored data too: every routine here checks that a
//   sub-mesh's range lies inside the index buffer before reading it.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Stored as "SubMesh" (version 2): firstByte, indexCount, topology,
// firstVertex, vertexCount, localAABB. Version 1 data held "isTriStrip"
// instead of the topology (non-zero: a strip).
struct SubMesh
{
    DECLARE_SERIALIZE(SubMesh)
    static constexpr int kStoredVersion = 2;
    static constexpr size_t kMinimumStoredSize = 44;

    // The triangle list the upload makes for a quad or strip sub-mesh (its
    // start in the uploaded index buffer, in bytes, and its length); zero
    // otherwise.
    uint32_t convertedFirstByte = 0;
    uint32_t convertedIndexCount = 0;
    AABB localAABB;
    uint32_t firstByte = 0;  // of the first index in the index buffer
    uint32_t indexCount = 0;
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstVertex = 0;  // the range of vertices the indices use
    uint32_t vertexCount = 0;
};
static_assert(sizeof(SubMesh) == 52, "every field of a sub-mesh is 32-bit");

// What a draw of one sub-mesh needs.
struct SubMeshDrawRange
{
    GfxPrimitiveType topology = kPrimitiveTriangles;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

// True when the sub-mesh's indices lie inside an index buffer of
// `indexBufferBytes` bytes.
bool IsSubMeshRangeValid(const SubMesh& subMesh, size_t indexBufferBytes);

// The range to draw: a quad sub-mesh without tessellation, or a strip with
// it, draws its converted triangle list.
SubMeshDrawRange GetSubMeshDrawRange(const SubMesh& subMesh, bool tessellationActive);

// Appends the triangles of `count` indices of the topology to `out` as
// 32-bit indices (topologies 0-2 only; others append nothing).
void AppendTriangles(const uint16_t* indices, uint32_t count, int topology, dynamic_array<uint32_t>& out);

// Appends to `indices` (a copy of a mesh's index buffer, as 16-bit indices)
// a triangle list for every quad sub-mesh of at least 4 indices and every
// strip sub-mesh of at least 3, and records where each went in the
// sub-mesh's convertedFirstByte and convertedIndexCount. Other sub-meshes
// keep their fields.
void ConvertSubMeshesToTriangleLists(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices);

template <class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    TRANSFER(firstByte);
    TRANSFER(indexCount);
    TRANSFER(topology);
    TRANSFER(firstVertex);
    TRANSFER(vertexCount);
    TRANSFER(localAABB);
    if (transfer.IsReading() && transfer.IsStoredVersionAtMost(1))
    {
        uint32_t isTriStrip = 0;
        transfer.Transfer(isTriStrip, "isTriStrip");
        topology = WasFieldStored(transfer) && isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
    }
}
