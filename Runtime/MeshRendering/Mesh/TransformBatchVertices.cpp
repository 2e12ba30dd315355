/*
 * Writes one mesh's transformed vertices into a tightly packed destination and computes the size
 * of such a vertex. The matrix is mirrored first, then a planar kernel is tried, and a general
 * loop handles whatever the kernels do not cover. Both ways must produce the same bytes, so a
 * change to the layout or to a generated value has to be made with the kernels in mind. The size
 * function repeats the loop's choice of parts and must change together with it.
 */
#include "Runtime/MeshRendering/Mesh/TransformBatchVertices.h"

#include <cstring>

#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Math/VectorKernels.h"

namespace
{
// Copies the bytes rather than casting the pointer, as a record may start at an address not
// aligned for T. T must be trivially copyable.
template <class T>
T Read(const uint8_t* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// Returns the position just past the written value, so chained calls pack the parts without gaps.
template <class T>
uint8_t* Write(uint8_t* out, const T& value)
{
    std::memcpy(out, &value, sizeof(T));
    return out + sizeof(T);
}

// The planar kernels give exactly this routine's output for their case:
// 20-byte records of position and 8 bytes that are the extra words, the
// colour word written, no zero bytes, generated normal and tangent flipped.
bool TryPlanarKernel(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source,
                     bool sourceNormal, bool sourceTangent, uint32_t sourceStride, const void* extraSource,
                     uint32_t extraSize, uint32_t extraStride, uint32_t flags, uint32_t color)
{
    const bool generateNormal = (flags & kTransformBatchGenerateNormal) != 0;
    const bool generateTangent = (flags & kTransformBatchGenerateTangent) != 0;
    // The extra words must be the 8 bytes right behind the 12-byte position of the same record,
    // which fills the 20-byte stride. A generated tangent without a generated normal matches none
    // of the three kernel groups chosen below and takes the general loop.
    if ((flags & kTransformBatchFlipGenerated) == 0 || (flags & kTransformBatchWriteColor) == 0 ||
        (flags & kTransformBatchWriteZeroBytes) != 0 || sourceNormal || sourceTangent ||
        sourceStride != kPlanarVertexInputStride || extraSize != 8 || extraStride != kPlanarVertexInputStride ||
        extraSource != static_cast<const uint8_t*>(source) + 12 || (generateTangent && !generateNormal))
        return false;
    const VertexKernelGroup group = generateTangent  ? kVertexKernelPositionNormalTangent
                                    : generateNormal ? kVertexKernelPositionNormal
                                                     : kVertexKernelPosition;
    const auto* begin = static_cast<const uint8_t*>(source);
    PlanarVertexKernelTable[group](begin, begin + size_t(vertexCount) * kPlanarVertexInputStride, matrix, destination,
                                   color);
    return true;
}
}  // namespace

// A generated normal, the colour and 8 extra bytes give 12 + 8 + 12 + 4 = 36. With a null extra
// source the transform writes no extra words, so the caller must pass extraSize 0 here for the
// sizes to agree.
size_t GetTransformBatchVertexSize(bool sourceNormal, bool sourceTangent, uint32_t flags, uint32_t extraSize)
{
    size_t size = 12 + extraSize;
    if (sourceNormal || (flags & kTransformBatchGenerateNormal) != 0)
        size += 12;
    if ((flags & kTransformBatchWriteColor) != 0)
        size += 4;
    if ((flags & kTransformBatchWriteZeroBytes) != 0)
        size += 8;
    if (sourceTangent || (flags & kTransformBatchGenerateTangent) != 0)
        size += 16;
    return size;
}

void TransformBatchVertices(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source,
                            int normalOffset, int tangentOffset, uint32_t sourceStride, const void* extraSource,
                            uint32_t extraSize, uint32_t extraStride, uint64_t flagsAndColor)
{
    const uint32_t flags = uint32_t(flagsAndColor);
    const uint32_t color = uint32_t(flagsAndColor >> 32);
    const bool sourceNormal = normalOffset >= 0;
    const bool sourceTangent = tangentOffset >= 0;
    // From here on extraSize alone tells whether there are extra words, and a null source is never
    // read.
    if (extraSource == nullptr)
        extraSize = 0;

    // Mirroring negates a column before anything uses the matrix.
    Matrix4x4f m = matrix;
    // The matrix is stored column after column, so column 1 is elements 4 to 7. Working on a copy
    // leaves the caller's matrix as it was.
    for (int column = 0; column < 2; ++column)
        if ((flags & (column == 0 ? kTransformBatchMirrorFirstColumn : kTransformBatchMirrorSecondColumn)) != 0)
            for (int row = 0; row < 4; ++row)
                m.m_Data[column * 4 + row] = -m.m_Data[column * 4 + row];

    // The kernel gets the mirrored copy, not the caller's matrix, and nothing has been written yet
    // when it declines.
    if (TryPlanarKernel(destination, m, vertexCount, source, sourceNormal, sourceTangent, sourceStride, extraSource,
                        extraSize, extraStride, flags, color))
        return;

    // Taken from the mirrored matrix, so normals and tangents follow the same mirroring as
    // positions.
    const Matrix3x3f direction(m);
    Matrix3x3f normalMatrix = direction;
    // Under non-uniform scale the plain 3x3 part would tilt normals off their surface. Only source
    // normals use this matrix; generated normals and source tangents keep the plain one.
    if ((flags & kTransformBatchInverseTranspose) != 0)
        normalMatrix.InvertTranspose();
    const bool flip = (flags & kTransformBatchFlipGenerated) != 0;
    // The third column is where the matrix sends (0, 0, 1), so the generated normal is that of
    // geometry lying in the local xy plane. It is constant for the batch and computed once, with
    // the matrix's scale left in.
    const Vector3f column2 = direction.GetColumn(2);
    const Vector3f generatedNormal = flip ? Vector3f(-column2.x, -column2.y, -column2.z) : column2;
    const Vector3f column0 = direction.GetColumn(0);
    const Vector4f generatedTangent(column0.x, column0.y, column0.z, flip ? -1.0f : 1.0f);
    const bool writeNormal = sourceNormal || (flags & kTransformBatchGenerateNormal) != 0;
    const bool writeTangent = sourceTangent || (flags & kTransformBatchGenerateTangent) != 0;
    const uint8_t zeros[8] = {};

    const auto* in = static_cast<const uint8_t*>(source);
    const auto* extra = static_cast<const uint8_t*>(extraSource);
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t v = 0; v < vertexCount; ++v, in += sourceStride, extra += extraSize != 0 ? extraStride : 0)
    {
        out = Write(out, m.MultiplyPoint3(Read<Vector3f>(in)));
        // A source normal wins over the generate flag, the same precedence as in the size
        // function.
        if (sourceNormal)
            out = Write(out, normalMatrix.MultiplyVector3(Read<Vector3f>(in + normalOffset)));
        else if (writeNormal)
            out = Write(out, generatedNormal);
        if ((flags & kTransformBatchWriteColor) != 0)
            out = Write(out, color);
        if ((flags & kTransformBatchWriteZeroBytes) != 0)
            out = Write(out, zeros);
        if (extraSize != 0)
        {
            std::memcpy(out, extra, extraSize);
            out += extraSize;
        }
        if (sourceTangent)
        {
            // The w component is not part of the direction but conventionally the sign of the
            // bitangent, so it bypasses the matrix.
            const Vector4f t = Read<Vector4f>(in + tangentOffset);
            const Vector3f xyz = direction.MultiplyVector3(Vector3f(t.x, t.y, t.z));
            out = Write(out, Vector4f(xyz.x, xyz.y, xyz.z, t.w));
        }
        else if (writeTangent)
            out = Write(out, generatedTangent);
    }
}
