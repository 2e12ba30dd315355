/*
 * Turns matrices and raw vertex bytes into packed output records through a few shared helpers.
 * Load and Store move data between byte streams and small structs, and the Transform helpers do
 * the arithmetic that the batching, planar and skinning loops have in common. Each loop is a
 * template whose flags settle at compile time which attributes exist, so no attribute test runs
 * per vertex. The instantiations are collected in function pointer tables whose order has to agree
 * with the index arithmetic and enum in the header.
 */
#include "Runtime/CoreServices/Math/VectorKernels.h"

#include <cstring>

// Scalar forms of the engine's vector kernels. Every lane computation is
// written in the documented order with separate multiplies and adds (the
// build forbids contraction into fused multiply-adds), so a result never
// depends on the compiler or the machine.

namespace
{
struct Float3
{
    float v[3];
};

struct Float4
{
    float v[4];
};

const uint8_t* AsBytes(const void* p)
{
    return static_cast<const uint8_t*>(p);
}

// Copies the bytes out instead of casting the pointer, because records may start at any address
// and a direct read through T* would need T's alignment.
template <typename T>
T Load(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

// Returns the position just past the written value. Callers assign it back to their output
// pointer, and that chaining is what packs the attributes without gaps.
template <typename T>
uint8_t* Store(uint8_t* p, const T& value)
{
    std::memcpy(p, &value, sizeof(T));
    return p + sizeof(T);
}

// col3 + col0 x + col1 y + col2 z, lane by lane; the fourth lane is dropped.
Float3 TransformPoint(const Matrix4x4f& m, const Float3& p)
{
    // Elements are stored column by column: column c occupies 4c to 4c + 3, so d[12 + i] is the
    // translation. With an identity upper part and translation (5, 0, 0), the point (1, 2, 3)
    // becomes (6, 2, 3).
    const float* d = m.m_Data;
    Float3 r;
    for (int i = 0; i < 3; ++i)
    {
        // The sum starts from the translation and grows one term at a time. Float addition is not
        // associative, so regrouping these lines could change the last bits of the result.
        float lane = d[12 + i] + d[0 + i] * p.v[0];
        lane = lane + d[4 + i] * p.v[1];
        r.v[i] = lane + d[8 + i] * p.v[2];
    }
    return r;
}

// col0 x + col1 y + col2 z.
Float3 TransformDirection(const Matrix4x4f& m, const float* p)
{
    // Column 3 is left out, so translation does not affect directions. The pointer parameter lets
    // a Float3 and the first three floats of a Float4 share this code.
    const float* d = m.m_Data;
    Float3 r;
    for (int i = 0; i < 3; ++i)
    {
        float lane = d[0 + i] * p[0] + d[4 + i] * p[1];
        r.v[i] = lane + d[8 + i] * p[2];
    }
    return r;
}

// Only xyz goes through the matrix; w is carried over untouched, whatever the matrix holds.
Float4 TransformTangent(const Matrix4x4f& m, const Float4& t)
{
    Float3 xyz = TransformDirection(m, t.v);
    return Float4{{xyz.v[0], xyz.v[1], xyz.v[2], t.v[3]}};
}

// out.col j = a.col0 b[0][j] + a.col1 b[1][j] + a.col2 b[2][j] + a.col3 b[3][j].
// Takes copies, so the caller may pass an output that aliases an input.
Matrix4x4f Product(Matrix4x4f a, Matrix4x4f b)
{
    Matrix4x4f out;
    const float* x = a.m_Data;
    for (int j = 0; j < 4; ++j)
    {
        // Column j of the result depends only on column j of b, which weights the four columns of
        // a.
        const float* column = b.m_Data + 4 * j;
        for (int i = 0; i < 4; ++i)
        {
            float lane = x[0 + i] * column[0];
            lane = lane + x[4 + i] * column[1];
            lane = lane + x[8 + i] * column[2];
            out.m_Data[4 * j + i] = lane + x[12 + i] * column[3];
        }
    }
    return out;
}
}  // namespace

// --- Matrix kernels ---------------------------------------------------------

void CopyMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    // memmove keeps the copy correct when the two matrices overlap or are the same object.
    std::memmove(destination->m_Data, source->m_Data, sizeof(Matrix4x4f));
}

void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    // The copy is what allows transposing in place. Without it, the write to (0, 1) would destroy
    // the value that (1, 0) needs later.
    Matrix4x4f copy = *source;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            destination->Get(r, c) = copy.Get(c, r);
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    *out = Product(*a, *b);
}

// Each product reads its two inputs completely before its store, so out may be the same array as a
// or b. An array shifted by one element may not: with out = a + 1, storing out[0] would overwrite
// a[1] before it is read.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = Product(a[i], b[i]);
}

// m is read again for each element, so out must not cover it. The grouping (m x a) x b is part of
// the result, since the other grouping can round differently.
void TripleProductMatrixArray4x4(const Matrix4x4f* m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                 size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = Product(Product(*m, a[i]), b[i]);
}

// --- Vertex transform kernels -------------------------------------------------

namespace
{
// One loop serves every attribute combination. With normals, tangents and two extra words, each
// record grows to 12 + 12 + 8 + 16 = 48 bytes. The stride applies to the input only and must not
// be zero for a non-empty range, or the loop would not advance.
template <bool kNormals, bool kTangents, int kExtraWords>
void TransformVertices(const void* positionBegin, const void* positionEnd, const void* extraData,
                       const Matrix4x4f& matrix, void* output, size_t stride, const void* tangents)
{
    // Works on a local copy, so bytes written through output cannot alter the matrix halfway
    // through the stream.
    const Matrix4x4f m = matrix;
    const uint8_t* position = AsBytes(positionBegin);
    const uint8_t* end = AsBytes(positionEnd);
    const uint8_t* extra = AsBytes(extraData);
    const uint8_t* tangent = AsBytes(tangents);
    uint8_t* out = static_cast<uint8_t*>(output);

    for (; position < end; position += stride)
    {
        out = Store(out, TransformPoint(m, Load<Float3>(position)));
        if constexpr (kNormals)
            out = Store(out, TransformDirection(m, Load<Float3>(position + 12).v));
        // With zero extra words this block disappears and extraData is never dereferenced. The
        // same holds for tangents in the kernels built without them.
        if constexpr (kExtraWords > 0)
        {
            std::memcpy(out, extra, 4 * kExtraWords);
            out += 4 * kExtraWords;
            extra += stride;
        }
        if constexpr (kTangents)
        {
            out = Store(out, TransformTangent(m, Load<Float4>(tangent)));
            tangent += stride;
        }
    }
}
}  // namespace

// Lists the six extra-word counts in ascending order, 0 to 5. Raising kVertexKernelMaxExtraWords
// without adding entries here would shift the groups against the computed index and leave null
// pointers at the end of the table.
#define OMBRA_VERTEX_KERNEL_GROUP(normals, tangents)                                        \
    &TransformVertices<normals, tangents, 0>, &TransformVertices<normals, tangents, 1>,     \
        &TransformVertices<normals, tangents, 2>, &TransformVertices<normals, tangents, 3>, \
        &TransformVertices<normals, tangents, 4>, &TransformVertices<normals, tangents, 5>

// The order has to match GetVertexTransformKernelIndex: group 2 with 3 extra words gives 2 * 6 + 3
// = 15, which is the instantiation with normals, tangents and three words.
const TransformVerticesKernel VertexTransformKernelTable[kVertexTransformKernelCount] = {
    OMBRA_VERTEX_KERNEL_GROUP(false, false),
    OMBRA_VERTEX_KERNEL_GROUP(true, false),
    OMBRA_VERTEX_KERNEL_GROUP(true, true),
};

#undef OMBRA_VERTEX_KERNEL_GROUP

// --- Planar vertex kernels ----------------------------------------------------

namespace
{
template <bool kNormals, bool kTangents>
void TransformPlanar(const void* vertexBegin, const void* vertexEnd, const Matrix4x4f& matrix, void* output,
                     uint32_t color)
{
    const Matrix4x4f m = matrix;
    const float* d = m.m_Data;
    // Normal and tangent depend on the matrix alone, so they are built once and repeated in every
    // record. Neither is normalised, so a scaled matrix yields scaled vectors. The identity gives
    // normal (0, 0, -1) and tangent (1, 0, 0, -1).
    const Float3 normal{{-d[8], -d[9], -d[10]}};
    const Float4 tangent{{d[0], d[1], d[2], -1.0f}};
    const uint8_t* vertex = AsBytes(vertexBegin);
    const uint8_t* end = AsBytes(vertexEnd);
    uint8_t* out = static_cast<uint8_t*>(output);

    for (; vertex < end; vertex += kPlanarVertexInputStride)
    {
        out = Store(out, TransformPoint(m, Load<Float3>(vertex)));
        if constexpr (kNormals)
            out = Store(out, normal);
        out = Store(out, color);
        // The 8 bytes after the position are moved as raw bytes, so their bit patterns survive
        // whatever type they hold.
        std::memcpy(out, vertex + 12, 8);
        out += 8;
        if constexpr (kTangents)
            out = Store(out, tangent);
    }
}
}  // namespace

void TransformPlanarVertices(const void* vertexBegin, const void* vertexEnd, const Matrix4x4f& matrix, void* output,
                             uint32_t color)
{
    TransformPlanar<false, false>(vertexBegin, vertexEnd, matrix, output, color);
}

void TransformPlanarVerticesNormal(const void* vertexBegin, const void* vertexEnd, const Matrix4x4f& matrix,
                                   void* output, uint32_t color)
{
    TransformPlanar<true, false>(vertexBegin, vertexEnd, matrix, output, color);
}

void TransformPlanarVerticesNormalTangent(const void* vertexBegin, const void* vertexEnd, const Matrix4x4f& matrix,
                                          void* output, uint32_t color)
{
    TransformPlanar<true, true>(vertexBegin, vertexEnd, matrix, output, color);
}

// Entry order follows VertexKernelGroup: 0 plain, 1 with normal, 2 with normal and tangent.
const TransformPlanarVerticesKernel PlanarVertexKernelTable[kVertexKernelGroupCount] = {
    &TransformPlanarVertices,
    &TransformPlanarVerticesNormal,
    &TransformPlanarVerticesNormalTangent,
};

// --- Skinning kernels ---------------------------------------------------------

namespace
{
// Maps a bone count to its influence record. The general template has no definition, so any count
// other than 1, 2 or 4 fails to compile.
template <int kBones>
struct InfluenceRecord;
template <>
struct InfluenceRecord<1>
{
    using Type = BoneInfluence1;
};
template <>
struct InfluenceRecord<2>
{
    using Type = BoneInfluence2;
};
template <>
struct InfluenceRecord<4>
{
    using Type = BoneInfluence4;
};

// This non-template overload wins for BoneInfluence1, which has no weights: the bone matrix is
// used as it is.
Matrix4x4f BlendBones(const Matrix4x4f* bones, const BoneInfluence1& influence)
{
    return bones[influence.boneIndex];
}

// The first bone scaled by its weight, then each further bone times its weight
// added in index order, element by element.
template <typename Influence>
Matrix4x4f BlendBones(const Matrix4x4f* bones, const Influence& influence)
{
    // The bone count comes from the size of the weight array, for example 16 bytes / 4 = 4.
    // Weights are not normalised here, so a sum other than 1 scales the result. Translations 4 and
    // 8 with weights 0.75 and 0.25 blend to 3 + 2 = 5.
    constexpr int kCount = int(sizeof(influence.weight) / sizeof(float));
    Matrix4x4f skin;
    const float* first = bones[influence.boneIndex[0]].m_Data;
    for (int e = 0; e < 16; ++e)
        skin.m_Data[e] = first[e] * influence.weight[0];
    for (int b = 1; b < kCount; ++b)
    {
        // The bone is read even when its weight is 0, so unused slots still need a valid index.
        const float* bone = bones[influence.boneIndex[b]].m_Data;
        for (int e = 0; e < 16; ++e)
            skin.m_Data[e] = skin.m_Data[e] + bone[e] * influence.weight[b];
    }
    return skin;
}

template <int kBones, bool kNormals, bool kTangents>
void SkinVertices(const Matrix4x4f* bones, const void* vertexBegin, const void* vertexEnd, const void* influences,
                  void* output)
{
    using Influence = typename InfluenceRecord<kBones>::Type;
    // The same record size describes input and output. Tangents sit at offset 24, behind the
    // normal, so the tangent variant is instantiated only together with normals.
    constexpr size_t kStride = kTangents ? 40 : (kNormals ? 24 : 12);
    const uint8_t* vertex = AsBytes(vertexBegin);
    const uint8_t* end = AsBytes(vertexEnd);
    const uint8_t* influence = AsBytes(influences);
    uint8_t* out = static_cast<uint8_t*>(output);

    // Vertices and influences advance in step, one influence record of 4, 16 or 32 bytes per
    // vertex. Only the vertex range ends the loop, so the influence stream has to be at least as
    // long.
    for (; vertex < end; vertex += kStride, influence += sizeof(Influence))
    {
        const Matrix4x4f skin = BlendBones(bones, Load<Influence>(influence));
        out = Store(out, TransformPoint(skin, Load<Float3>(vertex)));
        if constexpr (kNormals)
            out = Store(out, TransformDirection(skin, Load<Float3>(vertex + 12).v));
        if constexpr (kTangents)
            out = Store(out, TransformTangent(skin, Load<Float4>(vertex + 24)));
    }
}
}  // namespace

#define OMBRA_SKIN_KERNEL_ROW(bones)                                                                            \
    {                                                                                                           \
        &SkinVertices<bones, false, false>, &SkinVertices<bones, true, false>, &SkinVertices<bones, true, true> \
    }

// Rows are positions, not bone counts: four bones live in row 2, so callers holding a count should
// use GetSkinVerticesKernel.
const SkinVerticesKernel SkinVerticesKernelTable[3][kVertexKernelGroupCount] = {
    OMBRA_SKIN_KERNEL_ROW(1),
    OMBRA_SKIN_KERNEL_ROW(2),
    OMBRA_SKIN_KERNEL_ROW(4),
};

#undef OMBRA_SKIN_KERNEL_ROW

SkinVerticesKernel GetSkinVerticesKernel(int bonesPerVertex, VertexKernelGroup group)
{
    // The enum includes kVertexKernelGroupCount itself, and a cast can produce other values, so
    // the group is checked before it indexes a row.
    if (group < 0 || group >= kVertexKernelGroupCount)
        return nullptr;
    switch (bonesPerVertex)
    {
    case 1: return SkinVerticesKernelTable[0][group];
    case 2: return SkinVerticesKernelTable[1][group];
    case 4: return SkinVerticesKernelTable[2][group];
    default: return nullptr;
    }
}
