#pragma once
// CompressedMesh: the quantised geometry of a mesh stored with compression
// level 1 to 3 -- positions, texture coordinates, normals, tangents, colours,
// skin and triangle indices, each in a packed bit stream. Blend shapes, bind
// poses, sub-meshes and bounds are never quantised; they stay in the mesh's
// own fields.
//
// Stored as "CompressedMesh" (every field meta flag 0), in this order:
//   m_Vertices     float  x, y, z per vertex; its count / 3 is the vertex count n
//   m_UV           float  every texture coordinate set, one after another
//   m_Normals      float  x, y of each normal (2n)
//   m_Tangents     float  x, y of each tangent (2n)
//   m_Weights      int    skin weights quantised to 0-31, a variable number per vertex
//   m_NormalSigns  int    1 where the normal's z is positive (n)
//   m_TangentSigns int    per vertex: z positive, then w positive (2n)
//   m_FloatColors  float  red, green, blue, alpha (4n)
//   m_BoneIndices  int    the bone indices that go with the weights
//   m_Triangles    int    the index buffer, one value per 16-bit index
//   m_UVInfo       "unsigned int": four bits per set (bit 2: present, bits
//                  0-1: dimension - 1); 0 is the older layout (set 0 of
//                  dimension 2, and set 1 too when m_UV holds 4n values)
//
// Contract:
// - Encode fills an empty record from a mesh with one row of
//   kMeshCompressionBits; channels the mesh lacks leave their records empty;
//   channels held in another format than floats are converted first.
// - Decode checks the whole record before it changes anything: counts that
//   do not agree, packed records whose bytes do not match their counts or
//   whose bit size is too large, more than 65535 vertices, an index at or
//   above the vertex count, more indices than 2^24 or than 8 per byte the
//   record stores (bit size 0 holds any count in no bytes), texture
//   coordinates short of what the sets need,
//   and weights or bone indices that run past their arrays or past the
//   vertices are reported as "Corrupt compressed mesh" (error, no object)
//   and leave the mesh untouched.
// - Scratch arrays are temporary allocations, freed on every path. Main
//   thread (it edits the mesh).

#include <cstdint>

#include "Runtime/CoreServices/Serialize/PackedBitVector.h"

class Mesh;
class VertexData;

// Bits per value of one compression level: positions, normals and tangents,
// texture coordinates, colours.
struct MeshCompressionBits
{
    int positions;
    int normals;
    int texCoords;
    int colors;
};

// Rows of levels 0 (the uncompressed layout: never used for encoding) to 3.
inline constexpr int kMaxMeshCompressionLevel = 3;
inline constexpr MeshCompressionBits kMeshCompressionBits[kMaxMeshCompressionLevel + 1] = {
    {-1, -1, -1, -1},
    {20, 8, 16, 8},
    {16, 8, 10, 6},
    {10, 6, 8, 4},
};

class CompressedMesh
{
public:
    DECLARE_SERIALIZE(CompressedMesh)

    void Encode(const Mesh& mesh, const MeshCompressionBits& bits);
    // The vertex count agrees with the normal, tangent and colour records.
    bool CheckCounts() const;
    // False (reported, the mesh untouched) for a record that does not hold
    // a mesh.
    bool Decode(Mesh& mesh) const;

    // The texture coordinate sets as (dimension per set, 0 when absent); the
    // older layout gives dimension 2 to set 0, and to set 1 when m_UV holds
    // 4n values.
    void GetTexCoordDimensions(uint32_t vertexCount, int dimensions[4]) const;

    PackedBitVectorFloat m_Vertices;
    PackedBitVectorFloat m_UV;
    PackedBitVectorFloat m_Normals;
    PackedBitVector m_NormalSigns;
    PackedBitVectorFloat m_Tangents;
    PackedBitVector m_TangentSigns;
    PackedBitVectorFloat m_FloatColors;
    PackedBitVector m_Weights;
    PackedBitVector m_BoneIndices;
    PackedBitVector m_Triangles;
    uint32_t m_UVInfo = 0;

private:
    void DecodeDirections(VertexData& vertices, uint32_t count) const;
    void DecodeColors(Mesh& mesh, uint32_t count, bool floatColors) const;
};

template <class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Vertices);
    TRANSFER(m_UV);
    TRANSFER(m_Normals);
    TRANSFER(m_Tangents);
    TRANSFER(m_Weights);
    TRANSFER(m_NormalSigns);
    TRANSFER(m_TangentSigns);
    TRANSFER(m_FloatColors);
    TRANSFER(m_BoneIndices);
    TRANSFER(m_Triangles);
    TRANSFER(m_UVInfo);
}
