#pragma once
// TransformBatchVertices: packs the vertices of one mesh, transformed by a
// matrix, into a dynamic batch's vertex buffer.
//
// Each destination vertex holds, in this order and packed without padding:
// the position transformed as a point; the normal (the source's, by the 3x3
// part or its inverse transpose, not renormalised; or a generated one); the
// constant colour word; 8 zero bytes; the extra words copied unchanged; the
// tangent (the source's xyz by the 3x3 part with w copied; or a generated
// one). A part that is neither in the source nor asked for by a flag is left
// out. The low 32 bits of `flagsAndColor` are the flags below, the high 32
// bits the colour word.
//
// Contract: source records hold the position (3 floats) at their start; the
// normal (3 floats) and tangent (4 floats) at the given offsets, -1 when
// absent; the extra source advances by `extraStride`. Records need no
// alignment. A leaf routine: no allocation, no reports, any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"

enum TransformBatchFlags : uint32_t
{
    kTransformBatchGenerateNormal = 0x01,    // the 3x3 part's third column (only without a source normal)
    kTransformBatchWriteColor = 0x02,        // the colour word
    kTransformBatchWriteZeroBytes = 0x04,    // 8 zero bytes
    kTransformBatchGenerateTangent = 0x08,   // the first column, w 1 (only without a source tangent)
    kTransformBatchInverseTranspose = 0x10,  // source normals by the 3x3 part's inverse transpose
    kTransformBatchFlipGenerated = 0x20,     // generated normal negated, generated tangent w -1
    kTransformBatchMirrorFirstColumn = 0x40,
    kTransformBatchMirrorSecondColumn = 0x80,
};

// Bytes of one destination vertex.
size_t GetTransformBatchVertexSize(bool sourceNormal, bool sourceTangent, uint32_t flags, uint32_t extraSize);

void TransformBatchVertices(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source,
                            int normalOffset, int tangentOffset, uint32_t sourceStride, const void* extraSource,
                            uint32_t extraSize, uint32_t extraStride, uint64_t flagsAndColor);
