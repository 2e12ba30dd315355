// Stored forms of the core value types: golden bytes, type-tree shapes and
// the read-side repairs.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Serialize/BitField.h"
#include "Runtime/CoreServices/Serialize/Hash128Transfer.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/CoreServices/Serialize/PackedBitVector.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"

namespace core_value_transfer_tests
{
// Stored bytes as a std::vector, so that they can be compared with a literal list and gtest can
// print both sides. The flags choose the byte order; 0 is the machine's own.
template <class T>
std::vector<uint8_t> Golden(T value, uint32_t flags = 0)
{
    return Bytes(WriteValue(value, flags));
}

// The colour is stored as four single bytes and not as one 32-bit number, so the swap flag must
// change nothing on any path: write, plain read, swapped read or checked read.
TEST(CoreValueTransferTest, ColorRGBA32KeepsItsByteOrderInBothFileOrders)
{
    const std::vector<uint8_t> expected = {0x11, 0x22, 0x33, 0x44};
    for (uint32_t flags : {0u, uint32_t(kSwapEndianess)})
    {
        ColorRGBA32 color(0x11, 0x22, 0x33, 0x44);
        dynamic_array<uint8_t> data = WriteValue(color, flags);
        EXPECT_EQ(Bytes(data), expected) << flags;

        ColorRGBA32 plain(0, 0, 0, 0);
        // The byte order is part of the reader's type, so the flag picks a class here and is not
        // passed on as an argument.
        if (flags)
            ReadValue<BinaryReadSwappedTransfer>(plain, data);
        else
            ReadValue<BinaryReadTransfer>(plain, data);
        EXPECT_EQ(plain.AsUInt32(), color.AsUInt32()) << flags;

        // Starts at zero so that a checked read which finds no field fails the comparison.
        ColorRGBA32 checked(0, 0, 0, 0);
        CheckedReadValue(checked, GenerateValueTree(color), data, flags);
        EXPECT_EQ(checked.AsUInt32(), color.AsUInt32()) << flags;
    }
    // Stored without "rgba": the value stays, also in the other byte order.
    TypeTree empty(kMemTest);
    // The tree is a root without children and the data is empty, so the checked read has nothing
    // to convert and must not touch the value.
    empty.SetTypeName(0, "ColorRGBA");
    empty.SetFieldName(0, "Base");
    ColorRGBA32 kept(1, 2, 3, 4);
    dynamic_array<uint8_t> data(kMemTest);
    CheckedReadValue(kept, empty, data, kSwapEndianess);
    EXPECT_EQ(kept.AsUInt32(), ColorRGBA32(1, 2, 3, 4).AsUInt32());
}

// Each byte-sized part is padded to four bytes: the 5 data bytes take 8 and the single m_BitSize
// takes 4. With the two 4-byte counts that makes 20 bytes.
TEST(CoreValueTransferTest, PackedBitVectorLayout)
{
    PackedBitVector packed;
    packed.m_NumItems = 9;
    for (uint8_t b : {1, 2, 3, 4, 5})
        packed.m_Data.push_back(b);
    packed.m_BitSize = 4;
    EXPECT_EQ(Golden(packed), (std::vector<uint8_t>{
                                  9, 0, 0, 0,     // m_NumItems
                                  5, 0, 0, 0,     // byte count
                                  1, 2, 3, 4, 5,  // bytes
                                  0, 0, 0,        // padding
                                  4,              // m_BitSize
                                  0, 0, 0,        // padding
                              }));

    PackedBitVectorFloat floats;
    floats.m_NumItems = 1;
    floats.m_Range = 2.0f;
    floats.m_Start = -1.0f;
    floats.m_BitSize = 8;
    // 12 bytes for m_NumItems, m_Range and m_Start, 4 for a byte count of zero, and 4 for
    // m_BitSize with its padding. An empty array adds no padding of its own.
    EXPECT_EQ(Golden(floats).size(), 12u + 4u + 4u);
    TypeTree tree = GenerateValueTree(floats);
    EXPECT_STREQ(tree.Root().Type(), "PackedBitVector");
}

TEST(CoreValueTransferTest, EmptyStringIsALengthOfZero)
{
    core::string empty;
    EXPECT_EQ(Golden(empty), (std::vector<uint8_t>{0, 0, 0, 0}));
    core::string three("abc");
    // The length counts the 3 characters; the zero after them fills the entry up to 8 bytes and is
    // not counted.
    EXPECT_EQ(Golden(three), (std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 'c', 0}));
}

// The flow-mapping flag is set by the type's own transfer, so it sits on the root node even though
// the caller passes no flag, and the child nodes take it over.
TEST(CoreValueTransferTest, VectorsAndColoursMarkTheirOwnNode)
{
    Vector3f v(1, 2, 3);
    TypeTree tree = GenerateValueTree(v);
    EXPECT_STREQ(tree.Root().Type(), "Vector3f");
    EXPECT_EQ(tree.Root().GetNode().m_MetaFlag, uint32_t(kTransferUsingFlowMappingStyle));
    EXPECT_EQ(tree.Root().ByteSize(), 12);
    EXPECT_EQ(tree.GetNode(1).m_MetaFlag, uint32_t(kTransferUsingFlowMappingStyle)) << "flags are inherited downwards";

    ColorRGBAf color(0.1f, 0.2f, 0.3f, 0.4f);
    TypeTree colorTree = GenerateValueTree(color);
    EXPECT_STREQ(colorTree.Root().Type(), "ColorRGBA");
    // Node 0 is the root, so nodes 1 to 4 are the four channels and node 4 is the last of them.
    EXPECT_STREQ(TypeTreeIterator(&colorTree, 4).Name(), "a");
}

TEST(CoreValueTransferTest, MatrixFieldsRunRowByRow)
{
    Matrix4x4f m;
    // Sixteen distinct values, so that any other element in second place would show.
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = float(i);
    TypeTree tree = GenerateValueTree(m);
    // The root and 16 floats. Node 2 is the second float, which starts at byte 4, where the memcpy
    // below picks it up.
    ASSERT_EQ(tree.GetNodeCount(), 17u);
    EXPECT_STREQ(TypeTreeIterator(&tree, 2).Name(), "e01");
    std::vector<uint8_t> bytes = Golden(m);
    float second = 0;
    std::memcpy(&second, bytes.data() + 4, 4);
    EXPECT_EQ(second, m.Get(0, 1)) << "e01 is row 0, column 1";
}

// Key counts outside the usable range are brought into it on reading. A single colour key becomes
// two keys of the same colour at the ends of the time range, 0 and 65535, which drops its stored
// time of 1234. The 200 alpha keys are cut to kMaxKeys.
TEST(CoreValueTransferTest, GradientKeyCountsAreRepairedOnRead)
{
    Gradient gradient;
    gradient.m_NumColorKeys = 1;
    gradient.m_NumAlphaKeys = 200;
    gradient.m_Keys[0] = ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f);
    gradient.m_ColorTimes[0] = 1234;
    dynamic_array<uint8_t> data = WriteValue(gradient);
    EXPECT_EQ(data.size(), 8u * 16 + 16 * 2 + 4 + 2 + 2);

    Gradient read;
    ReadValue<BinaryReadTransfer>(read, data);
    EXPECT_EQ(read.m_NumColorKeys, 2);
    EXPECT_EQ(read.m_Keys[1].r, 0.5f);
    EXPECT_EQ(read.m_ColorTimes[0], 0);
    EXPECT_EQ(read.m_ColorTimes[1], 65535);
    EXPECT_EQ(read.m_NumAlphaKeys, Gradient::kMaxKeys);
}

TEST(CoreValueTransferTest, CheckedCurveWithoutRotationOrderKeepsItAndResetsTheCache)
{
    AnimationCurve stored;
    stored.AddKey(Keyframe(0, 0));
    stored.AddKey(Keyframe(1, 10));
    TypeTree tree = GenerateValueTree(stored);
    dynamic_array<uint8_t> data = WriteValue(stored);
    // Drop the last node, "m_RotationOrder".
    TypeTree older(kMemTest);
    // The nodes refer to their names in the string buffer, so the strings have to come along. The
    // data stays whole: its tail is simply no longer described by the tree.
    older.AssignStrings(tree.GetStringBuffer().data(), tree.GetStringBuffer().size());
    older.AssignNodes(tree.GetNodes().data(), tree.GetNodeCount() - 1);

    AnimationCurve current;
    current.SetRotationOrder(RotationOrder(3));
    current.AddKey(Keyframe(5, 5));
    // The cached segment now belongs to the key at time 5. If the read replaced the keys but kept
    // the cache, Evaluate(0.5f) below could answer from the old key.
    EXPECT_EQ(current.Evaluate(5.0f), 5.0f);  // fills the cache
    CheckedReadValue(current, older, data);
    EXPECT_EQ(current.GetRotationOrder(), RotationOrder(3));
    ASSERT_EQ(current.GetKeyCount(), 2);
    // The reference value bypasses the cache on the stored curve, so it cannot share a caching
    // error with the curve under test.
    EXPECT_FLOAT_EQ(current.Evaluate(0.5f), stored.EvaluateWithoutCache(0.5f));
}

// The bytes run from 1 to 16, all different, so a swap of any group of them would change the
// memcmp.
TEST(CoreValueTransferTest, Hash128BytesAreNeverSwapped)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.Bytes()[i] = uint8_t(i + 1);
    for (uint32_t flags : {0u, uint32_t(kSwapEndianess)})
    {
        dynamic_array<uint8_t> data = WriteValue(hash, flags);
        ASSERT_EQ(data.size(), 16u);
        EXPECT_EQ(std::memcmp(data.data(), hash.Bytes(), 16), 0);
        Hash128 plain;
        if (flags)
            ReadValue<BinaryReadSwappedTransfer>(plain, data);
        else
            ReadValue<BinaryReadTransfer>(plain, data);
        EXPECT_EQ(plain, hash);
        Hash128 checked;
        CheckedReadValue(checked, GenerateValueTree(hash), data, flags);
        EXPECT_EQ(checked, hash);
    }
    TypeTree tree = GenerateValueTree(hash);
    // The hash has one node per byte. With the root at 0, byte 15 is node 16.
    EXPECT_STREQ(TypeTreeIterator(&tree, 16).Name(), "bytes[15]");
    EXPECT_STREQ(TypeTreeIterator(&tree, 16).Type(), "UInt8");
}

TEST(CoreValueTransferTest, AABBAndKeyframeTrees)
{
    AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    TypeTree tree = GenerateValueTree(box);
    // Two vectors of three floats: 2 * 12 bytes. The keyframe below has four floats, 16 bytes.
    EXPECT_EQ(tree.Root().ByteSize(), 24);
    EXPECT_STREQ(tree.Root().Children().Type(), "Vector3f");
    EXPECT_EQ(Golden(box).size(), 24u);

    Keyframe key(1, 2, 3, 4);
    TypeTree keyTree = GenerateValueTree(key);
    EXPECT_EQ(keyTree.Root().GetNode().m_Version, 2);
    EXPECT_EQ(keyTree.Root().ByteSize(), 16);
}

// Spherical harmonics as a writer stored them with the coefficient names it
// chose: `names[i]` (null: not stored) holds the value 100 + i.
struct StoredHarmonics
{
    // Gives the name of the real type, so the generated root node is labelled like that of a
    // genuine SphericalHarmonicsL2.
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Generating the tree and writing the data both run this loop, so a null name drops the
        // coefficient from both and they stay in step.
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            if (names[i] != nullptr)
                transfer.Transfer(values[i], names[i]);
    }
    const char* names[SphericalHarmonicsL2::kFloatCount] = {};
    float values[SphericalHarmonicsL2::kFloatCount] = {};
};

TEST(CoreValueTransferTest, SphericalHarmonicsAreTwentySevenNamedFloats)
{
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh.sh[i] = float(i) + 0.5f;
    for (uint32_t flags : {0u, uint32_t(kSwapEndianess)})
    {
        const dynamic_array<uint8_t> data = WriteValue(sh, flags);
        // 27 floats of 4 bytes. The tree has 28 nodes because the root comes first, which puts
        // coefficient 5 at node 6 and coefficient 26 at node 27.
        ASSERT_EQ(data.size(), 108u) << flags;
        // Coefficient 1 (red y) is the second float: 1.5 is 0x3FC00000.
        const std::vector<uint8_t> second(data.begin() + 4, data.begin() + 8);
        const std::vector<uint8_t> expected =
            flags ? std::vector<uint8_t>{0x3F, 0xC0, 0, 0} : std::vector<uint8_t>{0, 0, 0xC0, 0x3F};
        EXPECT_EQ(second, expected);
        SphericalHarmonicsL2 read;
        if (flags)
            ReadValue<BinaryReadSwappedTransfer>(read, data, flags);
        else
            ReadValue<BinaryReadTransfer>(read, data, flags);
        EXPECT_EQ(read, sh) << flags;
    }
    TypeTree tree = GenerateValueTree(sh);
    EXPECT_STREQ(tree.Root().Type(), "SphericalHarmonicsL2");
    EXPECT_EQ(tree.Root().ByteSize(), 108);
    ASSERT_EQ(tree.GetNodeCount(), 28u);
    // Indices are padded to two characters with a blank. The blank is part of the stored name, and
    // the checked read depends on it.
    EXPECT_STREQ(TypeTreeIterator(&tree, 6).Name(), "sh[ 5]");
    EXPECT_STREQ(TypeTreeIterator(&tree, 27).Name(), "sh[26]");
}

TEST(CoreValueTransferTest, CheckedHarmonicsMatchCoefficientsByTheirExactName)
{
    StoredHarmonics stored;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        stored.names[i] = math_transfer_detail::kSphericalHarmonicsNames[i];
        stored.values[i] = 100.0f + float(i);
    }
    stored.names[13] = nullptr;  // missing: the coefficient keeps its value
    stored.names[5] = "sh[5]";   // without the blank: names no coefficient
    SphericalHarmonicsL2 sh;
    // -1 lies outside the stored range of 100 to 126, so a coefficient that was not read can be
    // told from any that was.
    for (float& value : sh.sh)
        value = -1.0f;
    CheckedReadValue(sh, GenerateValueTree(stored), WriteValue(stored));
    // Coefficient 13 has no bytes in the data, so 14 and later lie one float earlier than usual.
    // That 14 still reads as 114 shows that positions follow the stored tree.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_EQ(sh.sh[i], i == 13 || i == 5 ? -1.0f : 100.0f + float(i)) << i;
}
}  // namespace core_value_transfer_tests
