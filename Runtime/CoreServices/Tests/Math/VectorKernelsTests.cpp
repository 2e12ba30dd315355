/*
 * Runs the matrix, vertex transform, planar and skinning kernels over small arrays and compares
 * the bytes they write with references computed here. A typical test builds its input, lets the
 * kernel write into a GuardedOutput, builds the expected records with Append, then compares
 * contents and guards. The array tests include a count of 0, where a kernel must neither read nor
 * write. Because the comparison is by bits, the references must keep the kernels' order of
 * operations and field order; a change to either side has to be made in both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/CoreServices/Math/Rotation.h"
#include "Runtime/CoreServices/Math/VectorKernels.h"

// Every kernel is checked against a plain reference written from the
// documented operation order, bit for bit, with guard bytes around every
// output so that a stray write past (or before) the records shows. Inputs
// live in heap buffers of exactly the records' size, so the address
// sanitizer build catches a read past the last record.

namespace vector_kernels_tests
{
// As large as one Matrix4x4f, so a kernel that writes one whole matrix too many, or one too early,
// still lands in a guard.
constexpr size_t kGuardSize = 64;
// Also fills the payload at the start. Read as a float, four such bytes are about -4.3e8, far from
// any expected result, so a record the kernel skipped shows up as a mismatch.
constexpr uint8_t kGuardByte = 0xCD;

// Owns one buffer laid out as guard, payload, guard. For a 64-byte payload that is 192 bytes, with
// the payload at 64 to 127. The buffer is never resized, so the pointer from Data stays valid for
// the object's lifetime.
class GuardedOutput
{
public:
    // m_Bytes is declared before m_Size and so is initialised first; its length must come from the
    // parameter, not from m_Size.
    explicit GuardedOutput(size_t size) : m_Bytes(size + 2 * kGuardSize, kGuardByte), m_Size(size) {}

    uint8_t* Data() { return m_Bytes.data() + kGuardSize; }
    std::vector<uint8_t> Contents() const
    {
        return std::vector<uint8_t>(m_Bytes.begin() + kGuardSize, m_Bytes.begin() + kGuardSize + m_Size);
    }
    bool GuardsIntact() const
    {
        // Walks both guards at once; the rear one begins right after the payload, at kGuardSize +
        // m_Size.
        for (size_t i = 0; i < kGuardSize; ++i)
            if (m_Bytes[i] != kGuardByte || m_Bytes[kGuardSize + m_Size + i] != kGuardByte)
                return false;
        return true;
    }
    bool Untouched() const
    {
        for (uint8_t b : m_Bytes)
            if (b != kGuardByte)
                return false;
        return true;
    }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Size;
};

// Copies the object's raw bytes, so T must be trivially copyable and should have no padding, whose
// bytes would make comparisons unpredictable.
template <typename T>
void Append(std::vector<uint8_t>& bytes, const T& value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

void AppendBytes(std::vector<uint8_t>& bytes, const uint8_t* p, size_t size)
{
    bytes.insert(bytes.end(), p, p + size);
}

template <typename T>
T Read(const uint8_t* p)
{
    // Going through memcpy lets p have any alignment, which matters because records are packed
    // back to back in byte buffers.
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed)
{
    // Floats in a tame range, so every word is a finite value.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    std::vector<uint8_t> bytes(size);
    // Fills whole words only; if size is not a multiple of 4, the last bytes stay zero.
    for (size_t i = 0; i + 4 <= size; i += 4)
    {
        const float f = value(random);
        std::memcpy(bytes.data() + i, &f, 4);
    }
    return bytes;
}

// Makes matrices with no convenient symmetry: rotation, a different scale on each axis and an
// offset, so swapped rows and columns change the result. The y scale is 0.5 + seed, so a seed of
// -0.5 would flatten the matrix.
Matrix4x4f TestMatrix(float seed)
{
    Matrix4x4f m;
    QuaternionToMatrix(Normalize(Quaternionf(0.3f, seed, -0.5f, 0.8f)), m);
    m.Scale(Vector3f(1.5f, 0.5f + seed, 2.0f));
    m.SetPosition(Vector3f(seed, -2.0f, 3.5f));
    m.Get(3, 0) = 0.25f;  // a projective row, so every element matters
    return m;
}

// out(r, c) = ((a(r,0) b(0,c) + a(r,1) b(1,c)) + a(r,2) b(2,c)) + a(r,3) b(3,c).
Matrix4x4f ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // The sums run strictly left to right because float addition is not associative. Even
            // a fused multiply-add, which rounds once instead of twice, could change the last bit
            // and fail SameBits.
            float sum = a.Get(r, 0) * b.Get(0, c);
            sum = sum + a.Get(r, 1) * b.Get(1, c);
            sum = sum + a.Get(r, 2) * b.Get(2, c);
            out.Get(r, c) = sum + a.Get(r, 3) * b.Get(3, c);
        }
    return out;
}

// Stricter than comparing floats: 0 and -0 count as different here.
bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(Matrix4x4f)) == 0;
}

// --- Matrix kernels ---------------------------------------------------------

TEST(MatrixKernels, CopyAndTranspose)
{
    const Matrix4x4f m = TestMatrix(0.1f);
    GuardedOutput out(sizeof(Matrix4x4f));
    CopyMatrix4x4(&m, reinterpret_cast<Matrix4x4f*>(out.Data()));
    EXPECT_TRUE(SameBits(Read<Matrix4x4f>(out.Data()), m));
    EXPECT_TRUE(out.GuardsIntact());

    TransposeMatrix4x4(&m, reinterpret_cast<Matrix4x4f*>(out.Data()));
    const Matrix4x4f transposed = Read<Matrix4x4f>(out.Data());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(transposed.Get(r, c), m.Get(c, r));
    EXPECT_TRUE(out.GuardsIntact());

    // With source and destination the same, a kernel that stores a row before it has loaded the
    // others would read back its own output.
    Matrix4x4f inPlace = m;
    TransposeMatrix4x4(&inPlace, &inPlace);
    EXPECT_TRUE(SameBits(inPlace, transposed));
}

TEST(MatrixKernels, ProductMatchesReferenceAndAllowsAliasing)
{
    const Matrix4x4f a = TestMatrix(0.2f);
    const Matrix4x4f b = TestMatrix(-0.7f);
    const Matrix4x4f expected = ReferenceProduct(a, b);

    GuardedOutput out(sizeof(Matrix4x4f));
    MultiplyMatrices4x4(&a, &b, reinterpret_cast<Matrix4x4f*>(out.Data()));
    EXPECT_TRUE(SameBits(Read<Matrix4x4f>(out.Data()), expected));
    EXPECT_TRUE(out.GuardsIntact());

    // The destination may be the left factor, the right factor or both, so the kernel must finish
    // reading an input element before overwriting it.
    Matrix4x4f intoA = a;
    MultiplyMatrices4x4(&intoA, &b, &intoA);
    EXPECT_TRUE(SameBits(intoA, expected));
    Matrix4x4f intoB = b;
    MultiplyMatrices4x4(&a, &intoB, &intoB);
    EXPECT_TRUE(SameBits(intoB, expected));
    Matrix4x4f squared = a;
    MultiplyMatrices4x4(&squared, &squared, &squared);
    EXPECT_TRUE(SameBits(squared, ReferenceProduct(a, a)));

    Matrix4x4f member = a;
    member.Multiply(b);
    EXPECT_TRUE(SameBits(member, expected));
}

TEST(MatrixKernels, ArrayProducts)
{
    // 0 must return without touching the pointers, which may be null for empty vectors. 5 leaves a
    // remainder in a loop that takes two or four matrices at a time.
    for (size_t count : {size_t(0), size_t(1), size_t(5)})
    {
        SCOPED_TRACE(count);
        std::vector<Matrix4x4f> a, b;
        for (size_t i = 0; i < count; ++i)
        {
            a.push_back(TestMatrix(0.1f * float(i)));
            b.push_back(TestMatrix(-0.3f * float(i) + 0.05f));
        }
        const Matrix4x4f m = TestMatrix(0.9f);

        GuardedOutput products(count * sizeof(Matrix4x4f));
        MultiplyMatrixArray4x4(a.data(), b.data(), reinterpret_cast<Matrix4x4f*>(products.Data()), count);
        GuardedOutput triples(count * sizeof(Matrix4x4f));
        // Grouped as (m * a[i]) * b[i]; the other grouping is equal in exact arithmetic but rounds
        // differently.
        TripleProductMatrixArray4x4(&m, a.data(), b.data(), reinterpret_cast<Matrix4x4f*>(triples.Data()), count);

        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_TRUE(SameBits(Read<Matrix4x4f>(products.Data() + i * 64), ReferenceProduct(a[i], b[i])));
            EXPECT_TRUE(
                SameBits(Read<Matrix4x4f>(triples.Data() + i * 64), ReferenceProduct(ReferenceProduct(m, a[i]), b[i])));
        }
        EXPECT_TRUE(products.GuardsIntact());
        EXPECT_TRUE(triples.GuardsIntact());
    }
}

// --- Vertex transform kernels -------------------------------------------------

// Input record used by the tests: position, normal, tangent, five extra
// words, then 4 unused bytes.
constexpr size_t kNormalOffset = 12;
constexpr size_t kTangentOffset = 24;
constexpr size_t kExtraOffset = 40;
// The extra words end at 40 + 5 * 4 = 60. The spare 4 bytes mean a kernel has to step by the
// stride it is given and not by the size of the data it reads.
constexpr size_t kInputStride = 64;

std::vector<uint8_t> ReferenceVertexRecords(VertexKernelGroup group, int extraWords, const Matrix4x4f& m,
                                            const std::vector<uint8_t>& input, size_t count)
{
    // Builds the output in the kernels' field order: position, normal, extra words, tangent. The
    // group tests use >=, so they rely on the enum growing from position, through position and
    // normal, to all three. Positions take the matrix's translation, while normals and tangents do
    // not.
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* record = input.data() + i * kInputStride;
        Append(out, m.MultiplyPoint3(Read<Vector3f>(record)));
        if (group >= kVertexKernelPositionNormal)
            Append(out, m.MultiplyVector3(Read<Vector3f>(record + kNormalOffset)));
        // Copied as bytes, since these words are opaque to the kernel and may not hold floats.
        AppendBytes(out, record + kExtraOffset, 4 * size_t(extraWords));
        if (group == kVertexKernelPositionNormalTangent)
        {
            const Vector4f tangent = Read<Vector4f>(record + kTangentOffset);
            Append(out, Vector4f(m.MultiplyVector3(tangent.xyz()), tangent.w));
        }
    }
    return out;
}

TEST(VertexTransformKernels, EveryEntryWritesExactlyItsRecords)
{
    const Matrix4x4f m = TestMatrix(0.4f);
    for (int group = 0; group < kVertexKernelGroupCount; ++group)
    {
        // The reference reads 4 * k bytes from offset 40 of a 64-byte record, so a maximum above 6
        // would need a larger test record.
        for (int k = 0; k <= kVertexKernelMaxExtraWords; ++k)
        {
            for (size_t count : {size_t(0), size_t(1), size_t(4)})
            {
                SCOPED_TRACE(testing::Message() << "group " << group << " k " << k << " count " << count);
                const auto g = VertexKernelGroup(group);
                const size_t recordSize = GetVertexTransformOutputSize(g, k);
                std::vector<uint8_t> input = RandomBytes(std::max<size_t>(count, 1) * kInputStride, 17 + k);
                input.resize(count * kInputStride);
                input.shrink_to_fit();
                uint8_t* base = count ? input.data() : nullptr;
                const uint8_t dummy[4] = {};
                // With no records there is no input address to pass, so begin points at a small
                // dummy and equals the end pointer. A kernel has to compare the two before its
                // first read.
                const uint8_t* begin = base ? base : dummy;

                GuardedOutput out(count * recordSize);
                // Vertices, extra words and tangents arrive as three pointers that advance by the
                // same stride. For a count of 0 the offsets are dropped too, since dummy + 40
                // would lie outside the 4-byte array.
                VertexTransformKernelTable[GetVertexTransformKernelIndex(g, k)](
                    begin, begin + count * kInputStride, begin + kExtraOffset * (count ? 1 : 0), m, out.Data(),
                    kInputStride, begin + kTangentOffset * (count ? 1 : 0));

                EXPECT_TRUE(out.GuardsIntact());
                if (count == 0)
                    EXPECT_TRUE(out.Untouched());
                else
                    EXPECT_EQ(out.Contents(), ReferenceVertexRecords(g, k, m, input, count));
            }
        }
    }
}

TEST(VertexTransformKernels, RecordLayout)
{
    // Position 12, normal 12, two words 8 and tangent 16 make 48; with five words and no tangent
    // it is 12 + 12 + 20 = 44.
    EXPECT_EQ(GetVertexTransformOutputSize(kVertexKernelPositionNormalTangent, 2), 48u);
    EXPECT_EQ(GetVertexTransformOutputSize(kVertexKernelPosition, 0), 12u);
    EXPECT_EQ(GetVertexTransformOutputSize(kVertexKernelPositionNormal, 5), 44u);

    // Position, normal, the two words, then the tangent.
    struct Input
    {
        Vector3f position, normal;
        uint32_t words[2];
        Vector4f tangent;
    } input = {Vector3f(1, 2, 3), Vector3f(0, 0, 1), {0xAABBCCDD, 0x11223344}, Vector4f(1, 0, 0, -1)};
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 2, 2));
    m.SetPosition(Vector3f(10, 0, 0));
    GuardedOutput out(48);
    VertexTransformKernelTable[GetVertexTransformKernelIndex(kVertexKernelPositionNormalTangent, 2)](
        &input, &input + 1, &input.words, m, out.Data(), sizeof(Input), &input.tangent);
    const uint8_t* record = out.Data();
    // The position is scaled and then moved: (1, 2, 3) * 2 + (10, 0, 0). The normal below is only
    // scaled, which leaves it at length 2.
    EXPECT_EQ(Read<Vector3f>(record), Vector3f(12, 4, 6));
    EXPECT_EQ(Read<Vector3f>(record + 12), Vector3f(0, 0, 2)) << "normals are not renormalised";
    EXPECT_EQ(Read<uint32_t>(record + 24), 0xAABBCCDDu);
    EXPECT_EQ(Read<uint32_t>(record + 28), 0x11223344u);
    EXPECT_EQ(Read<Vector4f>(record + 32), Vector4f(2, 0, 0, -1)) << "tangent w passes through";
    EXPECT_TRUE(out.GuardsIntact());
}

// --- Planar kernels -----------------------------------------------------------

TEST(PlanarVertexKernels, EveryVariantWritesExactlyItsRecords)
{
    const Matrix4x4f m = TestMatrix(-0.2f);
    // Four different bytes, so a kernel that reordered the colour channels would be caught.
    const uint32_t color = 0x80402010;
    for (int group = 0; group < kVertexKernelGroupCount; ++group)
    {
        for (size_t count : {size_t(0), size_t(1), size_t(3)})
        {
            SCOPED_TRACE(testing::Message() << "variant " << group << " count " << count);
            const auto g = VertexKernelGroup(group);
            std::vector<uint8_t> input = RandomBytes(std::max<size_t>(count, 1) * kPlanarVertexInputStride, 5);
            input.resize(count * kPlanarVertexInputStride);
            input.shrink_to_fit();
            const uint8_t dummy[4] = {};
            const uint8_t* begin = count ? input.data() : dummy;

            GuardedOutput out(count * GetPlanarVertexOutputSize(g));
            PlanarVertexKernelTable[g](begin, begin + count * kPlanarVertexInputStride, m, out.Data(), color);

            std::vector<uint8_t> expected;
            for (size_t i = 0; i < count; ++i)
            {
                // An input record supplies only the position and the 8 bytes after it. Normal and
                // tangent come from the matrix axes and are the same for every vertex, the normal
                // being the negated z axis; neither is normalised. Colour sits between the normal
                // and the 8 copied bytes, giving records of 24, 36 or 52 bytes.
                const uint8_t* record = input.data() + i * kPlanarVertexInputStride;
                Append(expected, m.MultiplyPoint3(Read<Vector3f>(record)));
                if (g >= kVertexKernelPositionNormal)
                    Append(expected, -m.GetAxisZ());
                Append(expected, color);
                AppendBytes(expected, record + 12, 8);
                if (g == kVertexKernelPositionNormalTangent)
                    Append(expected, Vector4f(m.GetAxisX(), -1.0f));
            }
            EXPECT_TRUE(out.GuardsIntact());
            if (count == 0)
                EXPECT_TRUE(out.Untouched());
            else
                EXPECT_EQ(out.Contents(), expected);
        }
    }
}

// --- Skinning kernels ---------------------------------------------------------

constexpr int kBoneCounts[] = {1, 2, 4};

Matrix4x4f ReferenceBlend(const Matrix4x4f* bones, const float* weights, const int32_t* indices, int count)
{
    // Blends whole matrices first, so each vertex is later transformed once. The sum starts from
    // the first product and not from zero, because 0 + -0 would turn a -0 into 0 and change the
    // bits. Weights are used as given, without being normalised.
    Matrix4x4f skin;
    for (int e = 0; e < 16; ++e)
        skin.m_Data[e] = bones[indices[0]].m_Data[e] * weights[0];
    for (int b = 1; b < count; ++b)
        for (int e = 0; e < 16; ++e)
            skin.m_Data[e] = skin.m_Data[e] + bones[indices[b]].m_Data[e] * weights[b];
    return skin;
}

std::vector<uint8_t> MakeInfluences(int bones, size_t count)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i)
    {
        // Cycles through the four bones. In the four-bone records i = 1 gives the indices {1, 3,
        // 3, 1}: a bone listed twice must have both of its weights counted, here 0.5 in total for
        // each.
        const int32_t first = int32_t(i % 4);
        if (bones == 1)
            Append(bytes, BoneInfluence1{first});
        else if (bones == 2)
            Append(bytes, BoneInfluence2{{0.75f, 0.25f}, {first, int32_t((i + 1) % 4)}});
        else
            Append(bytes, BoneInfluence4{{0.4f, 0.3f, 0.2f, 0.1f}, {first, 3, int32_t((i + 2) % 4), 1}});
    }
    bytes.shrink_to_fit();
    return bytes;
}

Matrix4x4f InfluenceMatrix(const Matrix4x4f* bones, int boneCount, const uint8_t* influence)
{
    // A one-bone record has no weight, so the bone's matrix is used unchanged.
    if (boneCount == 1)
        return bones[Read<BoneInfluence1>(influence).boneIndex];
    if (boneCount == 2)
    {
        const auto record = Read<BoneInfluence2>(influence);
        return ReferenceBlend(bones, record.weight, record.boneIndex, 2);
    }
    const auto record = Read<BoneInfluence4>(influence);
    return ReferenceBlend(bones, record.weight, record.boneIndex, 4);
}

TEST(SkinningKernels, EveryVariantMatchesTheReference)
{
    const Matrix4x4f bones[4] = {TestMatrix(0.1f), TestMatrix(0.5f), TestMatrix(-0.4f), TestMatrix(0.8f)};
    // Runs parallel to kBoneCounts; b indexes both, so they must be kept in the same order.
    const size_t influenceSizes[] = {sizeof(BoneInfluence1), sizeof(BoneInfluence2), sizeof(BoneInfluence4)};
    for (int b = 0; b < 3; ++b)
    {
        for (int group = 0; group < kVertexKernelGroupCount; ++group)
        {
            for (size_t count : {size_t(0), size_t(1), size_t(5)})
            {
                const int boneCount = kBoneCounts[b];
                SCOPED_TRACE(testing::Message() << boneCount << " bones, group " << group << ", count " << count);
                const auto g = VertexKernelGroup(group);
                // Skinning keeps the vertex layout, so this one stride serves input and output:
                // position at 0, normal at 12, tangent at 24.
                const size_t stride = GetSkinVertexStride(g);
                std::vector<uint8_t> input = RandomBytes(std::max<size_t>(count, 1) * stride, 23);
                input.resize(count * stride);
                input.shrink_to_fit();
                const std::vector<uint8_t> influences = MakeInfluences(boneCount, count);
                const uint8_t dummy[4] = {};
                const uint8_t* begin = count ? input.data() : dummy;

                GuardedOutput out(count * stride);
                const SkinVerticesKernel kernel = GetSkinVerticesKernel(boneCount, g);
                // An assertion that ends the test, since calling through a null kernel would crash
                // the run.
                ASSERT_NE(kernel, nullptr);
                kernel(bones, begin, begin + count * stride, count ? influences.data() : dummy, out.Data());

                std::vector<uint8_t> expected;
                for (size_t i = 0; i < count; ++i)
                {
                    const uint8_t* vertex = input.data() + i * stride;
                    const Matrix4x4f skin =
                        InfluenceMatrix(bones, boneCount, influences.data() + i * influenceSizes[b]);
                    Append(expected, skin.MultiplyPoint3(Read<Vector3f>(vertex)));
                    if (g >= kVertexKernelPositionNormal)
                        Append(expected, skin.MultiplyVector3(Read<Vector3f>(vertex + 12)));
                    if (g == kVertexKernelPositionNormalTangent)
                    {
                        const Vector4f tangent = Read<Vector4f>(vertex + 24);
                        Append(expected, Vector4f(skin.MultiplyVector3(tangent.xyz()), tangent.w));
                    }
                }
                EXPECT_TRUE(out.GuardsIntact());
                if (count == 0)
                    EXPECT_TRUE(out.Untouched());
                else
                    EXPECT_EQ(out.Contents(), expected);
            }
        }
    }
    // A bone count without a kernel gives null, which callers have to check before calling.
    EXPECT_EQ(GetSkinVerticesKernel(3, kVertexKernelPosition), nullptr);
}

TEST(SkinningKernels, FullWeightOnOneBoneEqualsOneBoneSkinning)
{
    const Matrix4x4f bones[2] = {TestMatrix(0.3f), TestMatrix(-0.6f)};
    struct Vertex
    {
        Vector3f position, normal;
        Vector4f tangent;
    } vertex = {Vector3f(1, -2, 0.5f), Vector3f(0, 1, 0), Vector4f(1, 0, 0, 1)};
    // Both records select bone 1. In the two-bone case each element is x * 1 + y * 0, which is
    // exactly x for finite y, so the results can be compared byte for byte. Index 0 with weight 0
    // still has to be a valid bone, because its matrix may be read.
    const BoneInfluence1 one = {1};
    const BoneInfluence2 two = {{1.0f, 0.0f}, {1, 0}};
    Vertex fromOne, fromTwo;
    GetSkinVerticesKernel(1, kVertexKernelPositionNormalTangent)(bones, &vertex, &vertex + 1, &one, &fromOne);
    GetSkinVerticesKernel(2, kVertexKernelPositionNormalTangent)(bones, &vertex, &vertex + 1, &two, &fromTwo);
    // The kernels fill all 40 bytes of each vertex, which start out uninitialised; a field left
    // unwritten would make this comparison meaningless.
    EXPECT_EQ(std::memcmp(&fromOne, &fromTwo, sizeof(Vertex)), 0);
    EXPECT_EQ(fromOne.tangent.w, 1.0f);
}
}  // namespace vector_kernels_tests
