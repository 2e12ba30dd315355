#pragma once
// Bulk float kernels on matrices and vertex streams: matrix copy, transpose
// and products, vertex streams transformed by one matrix (mesh batching),
// planar vertices written with a constant colour, and skinning by bone
// matrices.
//
// Contract for every kernel:
// - Leaf routines: they allocate nothing, report nothing and hold no state, so
//   any thread may call them at any time.
// - Arithmetic follows one fixed operation order (written out per kernel
//   below) with separate multiplies and adds, so results are bit-identical on
//   every build.
// - Stream kernels visit records from `begin`, advancing by the stride, while
//   the pointer is below `end`; pass end = begin + count x stride. A count of
//   0 (end == begin) writes nothing.
// - They read only the attributes and words they use and nothing past the
//   last input record; they write only whole output records, packed with no
//   padding, and never a byte past the last one. Input and output streams
//   must not overlap.
// - Records need no alignment.
// - Bone indices are trusted: the caller guarantees they index `bones`.
//
// Sections: matrix kernels; vertex transform kernels; planar kernels;
// skinning kernels.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"

// --- Matrix kernels ---------------------------------------------------------
// Each product column is out.col j = A.col0 x B[0][j] + A.col1 x B[1][j] +
// A.col2 x B[2][j] + A.col3 x B[3][j], accumulated in that order.

// destination = source (64 bytes).
void CopyMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);
// destination[r][c] = source[c][r]; source and destination may be the same.
void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);
// out = a x b. All inputs are read before any output is written, so out may
// be a or b.
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i] x b[i] for i < count.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
// out[i] = (m x a[i]) x b[i] for i < count.
void TripleProductMatrixArray4x4(const Matrix4x4f* m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                 size_t count);

// --- Vertex transform kernels -------------------------------------------------
// Input: positions at each record start (3 floats, transformed as a point:
// col3 + col0 x + col1 y + col2 z); with normals, the 3 floats right after the
// position (transformed as a direction: col0 nx + col1 ny + col2 nz, not
// renormalised); with tangents, 4 floats read through `tangents` (xyz as a
// direction, w copied); and k 32-bit extra words read through `extraData`,
// copied unchanged. `extraData` and `tangents` advance by the same stride as
// the positions.
// Output record: position (12 bytes), normal (12), k extra words (4k),
// tangent (16); absent attributes take no space.

enum VertexKernelGroup : int
{
    kVertexKernelPosition = 0,
    kVertexKernelPositionNormal = 1,
    kVertexKernelPositionNormalTangent = 2,
    kVertexKernelGroupCount = 3,
};

inline constexpr int kVertexKernelMaxExtraWords = 5;
inline constexpr int kVertexTransformKernelCount = kVertexKernelGroupCount * (kVertexKernelMaxExtraWords + 1);

// `tangents` is read only by the kernels of kVertexKernelPositionNormalTangent.
using TransformVerticesKernel = void (*)(const void* positionBegin, const void* positionEnd, const void* extraData,
                                         const Matrix4x4f& matrix, void* output, size_t stride, const void* tangents);

// 18 entries: three groups of six; within a group, entry k copies k extra words.
extern const TransformVerticesKernel VertexTransformKernelTable[kVertexTransformKernelCount];

constexpr int GetVertexTransformKernelIndex(VertexKernelGroup group, int extraWords)
{
    return group * (kVertexKernelMaxExtraWords + 1) + extraWords;
}

constexpr size_t GetVertexTransformOutputSize(VertexKernelGroup group, int extraWords)
{
    return 12 + (group >= kVertexKernelPositionNormal ? 12 : 0) + 4 * size_t(extraWords) +
           (group == kVertexKernelPositionNormalTangent ? 16 : 0);
}

// --- Planar vertex kernels ----------------------------------------------------
// Input records of 20 bytes: a position (transformed as a point) and 8 bytes
// of per-vertex data copied unchanged. `color` is written unchanged to every
// record. Output records:
//   plain:                   position, color, data                (24 bytes)
//   with normal:             position, normal, color, data        (36 bytes)
//   with normal and tangent: position, normal, color, data, tangent (52 bytes)
// The normal is minus column 2 of the matrix (the direction (0, 0, -1)
// transformed); the tangent is column 0 as xyz with w = -1.

inline constexpr size_t kPlanarVertexInputStride = 20;

using TransformPlanarVerticesKernel = void (*)(const void* vertexBegin, const void* vertexEnd, const Matrix4x4f& matrix,
                                               void* output, uint32_t color);

void TransformPlanarVertices(const void* vertexBegin, const void* vertexEnd, const Matrix4x4f& matrix, void* output,
                             uint32_t color);
void TransformPlanarVerticesNormal(const void* vertexBegin, const void* vertexEnd, const Matrix4x4f& matrix,
                                   void* output, uint32_t color);
void TransformPlanarVerticesNormalTangent(const void* vertexBegin, const void* vertexEnd, const Matrix4x4f& matrix,
                                          void* output, uint32_t color);

// Indexed by VertexKernelGroup.
extern const TransformPlanarVerticesKernel PlanarVertexKernelTable[kVertexKernelGroupCount];

constexpr size_t GetPlanarVertexOutputSize(VertexKernelGroup group)
{
    return 12 + 4 + 8 + (group >= kVertexKernelPositionNormal ? 12 : 0) +
           (group == kVertexKernelPositionNormalTangent ? 16 : 0);
}

// --- Skinning kernels ---------------------------------------------------------
// Input vertices are packed records of 12 bytes (position), 24 (position,
// normal) or 40 (position, normal, tangent); output records have the same
// layout. The influence stream advances one record per vertex. The skinning
// matrix is the first bone scaled by its weight plus each further bone times
// its weight (all 16 elements), in index order; it transforms the position as
// a point, normal and tangent as directions, and the tangent's w is copied.

struct BoneInfluence1
{
    int32_t boneIndex;
};

struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};

struct BoneInfluence4
{
    float weight[4];
    int32_t boneIndex[4];
};

using SkinVerticesKernel = void (*)(const Matrix4x4f* bones, const void* vertexBegin, const void* vertexEnd,
                                    const void* influences, void* output);

// Indexed by [bone count: 1, 2, 4 as 0, 1, 2][VertexKernelGroup].
extern const SkinVerticesKernel SkinVerticesKernelTable[3][kVertexKernelGroupCount];

// The kernel for 1, 2 or 4 bones per vertex; null for any other bone count.
SkinVerticesKernel GetSkinVerticesKernel(int bonesPerVertex, VertexKernelGroup group);

constexpr size_t GetSkinVertexStride(VertexKernelGroup group)
{
    return group == kVertexKernelPosition ? 12 : (group == kVertexKernelPositionNormal ? 24 : 40);
}
