// Type trees: names, generation through TypeTreeTransfer, stored blobs of
// every version, limits on untrusted blobs, equality.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/CoreServices/Strings/CommonStrings.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"
#include "Runtime/Persistence/TypeTrees/TypeTree.h"

namespace type_tree_tests
{
// Checks type trees that come from three sources: sample structs walked by their Transfer methods,
// trees assembled node by node, and trees parsed from bytes. FlatBlob serialises a tree through
// WriteTypeTree, AppendRecursive writes the nested older form by hand, and ReadBlob parses either
// one, with the version number deciding which form is expected. The refusal tests start from
// well-formed input and break one rule or pass one limit, so a failed read points to that rule.
// IsTypeTreeEqual ignores some node fields, so tests that care about those compare them
// separately.
struct FixedFields
{
    // The macro declares the Transfer template that is defined outside the struct.
    DECLARE_SERIALIZE(FixedFields)
    int32_t a = 0;
    uint8_t b = 0;
    // The compiler pads before this double, so its offset in memory is usually 8, although the
    // serialized fields ahead of it take 5 bytes.
    double c = 0;
};
template <class TransferFunction>
void FixedFields::Transfer(TransferFunction& transfer)
{
    // Transfer order is node order: a, b and c become nodes 1, 2 and 3 below the root, and the
    // tests address them by those numbers.
    TRANSFER(a);
    TRANSFER(b);
    TRANSFER(c);
}

struct Inner
{
    DECLARE_SERIALIZE(Inner)
    uint8_t flag = 0;
};
template <class TransferFunction>
void Inner::Transfer(TransferFunction& transfer)
{
    TRANSFER(flag);
    // Align acts on what was transferred last, so it has to follow flag; the flag node then
    // carries the align bit.
    transfer.Align();
}

struct MixedFields
{
    DECLARE_SERIALIZE(MixedFields)
    int32_t first = 0;
    Inner inner;
    core::string label;
    int32_t hidden = 0;
};
template <class TransferFunction>
void MixedFields::Transfer(TransferFunction& transfer)
{
    // This becomes the version of the root node, and the equality test changes it from 3 to 4 to
    // provoke a difference.
    transfer.SetVersion(3);
    TRANSFER(first);
    TRANSFER(inner);
    TRANSFER(label);
    // This flag is what makes the field lose its index when a tree is generated with
    // kSerializeNoIndex.
    TRANSFER_WITH_FLAGS(hidden, kIgnoreInMetaFiles);
}

// One node of a recursive-form blob, with its children after it.
struct RecursiveNode
{
    // The tests fill nodes with positional braces, so the member order matters: type, name, byte
    // size, index, array flag, version, meta flags, children.
    std::string type;
    std::string name;
    int32_t byteSize = 4;
    int32_t index = 0;
    int32_t isArray = 0;
    int32_t version = 1;
    int32_t metaFlag = 0;
    std::vector<RecursiveNode> children;
};

// Appends exactly four bytes, in host order unless swap is set. The value is a copy, so swapping
// it does not reach the caller.
void AppendInt(std::vector<uint8_t>& out, int32_t value, bool swap)
{
    if (swap)
        SwapEndianBytes(value);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}

// Writes a node as two zero-terminated texts and its integers, then its children depth first. A
// childless "Thing"/"Base" node in version 9 takes 6 + 5 text bytes and six integers, 35 bytes in
// all; version 2 has seven integers and version 3 has four.
void AppendRecursive(std::vector<uint8_t>& out, const RecursiveNode& node, int version, bool swap = false)
{
    out.insert(out.end(), node.type.begin(), node.type.end());
    out.push_back(0);
    out.insert(out.end(), node.name.begin(), node.name.end());
    out.push_back(0);
    AppendInt(out, node.byteSize, swap);
    // Version 2 has an extra integer between byte size and index. A reader that fails to skip it
    // would take it for the index and misplace every later field.
    if (version == 2)
        AppendInt(out, 0x55555555, swap);
    // Version 3 stores neither index nor meta flags, so after reading they hold -1 and 0.
    if (version != 3)
        AppendInt(out, node.index, swap);
    AppendInt(out, node.isArray, swap);
    AppendInt(out, node.version, swap);
    if (version != 3)
        AppendInt(out, node.metaFlag, swap);
    // The count comes before the children because nothing else in this form marks where a node's
    // children end.
    AppendInt(out, int32_t(node.children.size()), swap);
    for (const RecursiveNode& child : node.children)
        AppendRecursive(out, child, version, swap);
}

bool ReadBlob(TypeTree& tree, const std::vector<uint8_t>& blob, int version, bool swap = false,
              size_t* consumed = nullptr)
{
    const uint8_t* cursor = blob.data();
    // ReadTypeTree advances the cursor itself, which is how the consumed size is known afterwards.
    // It is reported for failed reads too.
    const bool ok = ReadTypeTree(tree, cursor, blob.data() + blob.size(), version, swap);
    if (consumed != nullptr)
        *consumed = size_t(cursor - blob.data());
    return ok;
}

// The writer takes no version and produces the flat form, so its output suits reads as version 10,
// 15 or 17 but not 11.
std::vector<uint8_t> FlatBlob(const TypeTree& tree, bool swap = false)
{
    dynamic_array<uint8_t> out(kMemTest);
    WriteTypeTree(tree, out, swap);
    return Bytes(out);
}

TEST(TypeTreeNamesTest, CommonNamesStayOutOfTheBufferAndOtherNamesAreShared)
{
    TypeTree tree(kMemTest);
    const int32_t intOffset = tree.GetOrAddNameOffset("int");
    // A name from the common block is stored as its offset there with a flag bit added, so it
    // takes no room in the tree's own buffer.
    EXPECT_EQ(uint32_t(intOffset), GetCommonStringOffset(kCommonStringIndex_int) | kCommonStringOffsetFlag);
    EXPECT_TRUE(tree.GetStringBuffer().empty());

    const int32_t first = tree.GetOrAddNameOffset("m_Speed");
    const int32_t second = tree.GetOrAddNameOffset("m_Weight");
    // Asking again for a known name returns the old offset and adds nothing.
    EXPECT_EQ(tree.GetOrAddNameOffset("m_Speed"), first);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 8);
    // With their terminating zeros the names take 8 and 9 bytes, so the second starts at 8 and the
    // buffer ends at 17.
    EXPECT_EQ(tree.GetStringBuffer().size(), 17u);
    EXPECT_STREQ(tree.GetNameAt(second), "m_Weight");
    EXPECT_STREQ(tree.GetNameAt(intOffset), "int");
}

TEST(TypeTreeGenerationTest, FixedFieldsSumIntoTheRoot)
{
    FixedFields value;
    TypeTree tree = GenerateValueTree(value);
    ASSERT_EQ(tree.GetNodeCount(), 4u);
    EXPECT_STREQ(tree.Root().Type(), "FixedFields");
    EXPECT_STREQ(tree.Root().Name(), "Base");
    // The root size is the packed sum, 13, without the padding that the struct has in memory.
    EXPECT_EQ(tree.Root().ByteSize(), 4 + 1 + 8);
    EXPECT_TRUE(tree.Root().GetNode().IsFixedBlock());
    // Byte offsets, by contrast, are positions in the C++ object, so they are compared with
    // offsetof.
    EXPECT_EQ(tree.GetByteOffset(1), int32_t(offsetof(FixedFields, a)));
    EXPECT_EQ(tree.GetByteOffset(3), int32_t(offsetof(FixedFields, c)));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(tree.GetNode(i).m_Index, i);
}

TEST(TypeTreeGenerationTest, AlignedAndVariableFieldsMarkTheirAncestors)
{
    MixedFields value;
    TypeTree tree = GenerateValueTree(value);
    // Base, first, inner, flag, label, Array, size, data, hidden
    ASSERT_EQ(tree.GetNodeCount(), 9u) << tree.Dump().c_str();
    const TypeTreeNode& root = tree.GetNode(0);
    EXPECT_EQ(root.m_Version, 3);
    // The string has no fixed length, and one such field makes the size of its parent -1 as well.
    EXPECT_EQ(root.m_ByteSize, -1);
    EXPECT_TRUE(root.m_MetaFlag & kAnyChildUsesAlignBytesFlag);

    const TypeTreeNode& inner = tree.GetNode(2);
    // The size counts the flag byte but not the padding after it. That padding is why the node is
    // not a fixed block although its size is known.
    EXPECT_EQ(inner.m_ByteSize, 1);
    EXPECT_TRUE(inner.m_MetaFlag & kAnyChildUsesAlignBytesFlag);
    EXPECT_FALSE(inner.IsFixedBlock());
    EXPECT_TRUE(tree.GetNode(3).m_MetaFlag & kAlignBytesFlag);

    // The string: "string" -> "Array" (array, flag 1, aligned) -> "size", "data".
    TypeTreeIterator label(&tree, 4);
    EXPECT_STREQ(label.Type(), "string");
    TypeTreeIterator array = label.Children();
    EXPECT_STREQ(array.Type(), "Array");
    EXPECT_TRUE(array.IsArray());
    // Masking with both bits and comparing with both requires the two together; a plain truth test
    // would pass with one.
    EXPECT_EQ(array.GetNode().m_MetaFlag & (kHideInEditorMask | kAlignBytesFlag), kHideInEditorMask | kAlignBytesFlag);
    EXPECT_STREQ(array.Children().Name(), "size");
    EXPECT_EQ(array.Children().ByteSize(), 4);
    EXPECT_STREQ(array.Last().Type(), "char");
    EXPECT_EQ(array.Last().ByteSize(), 1);
    // Next stays among siblings: the node stored right after "data" is "hidden", but it belongs to
    // the root, so the result is null.
    EXPECT_TRUE(array.Last().Next().IsNull());
    EXPECT_EQ(array.Father(), label);
}

TEST(TypeTreeGenerationTest, UnnumberedNodesAreSkippedUnderTheNoIndexFlag)
{
    MixedFields value;
    TypeTree numbered = GenerateValueTree(value);
    EXPECT_EQ(numbered.GetNode(8).m_Index, 8);
    TypeTree unnumbered = GenerateValueTree(value, kSerializeNoIndex);
    // The field marked kIgnoreInMetaFiles gets -1, while the nodes before it keep the numbers they
    // had.
    EXPECT_EQ(unnumbered.GetNode(8).m_Index, -1);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(unnumbered.GetNode(i).m_Index, i);
}

TEST(TypeTreeGenerationTest, TypelessDataAndStreamingInfoLayouts)
{
    TypeTree tree(kMemTest);
    TypeTreeTransfer transfer(tree, 0);
    // The transfer is driven by hand here, so the root that a generated tree would get has to be
    // opened and closed explicitly.
    transfer.BeginTransfer("Base", "Holder", nullptr, 0);
    uint32_t size = 0;
    transfer.TransferTypeless(&size, "image");
    // A null pointer and a size of zero are enough, because building a tree records the layout and
    // not the data.
    transfer.TransferTypelessData(size, nullptr);
    StreamingInfo info;
    transfer.TransferStreamingInfo(info, "m_StreamData");
    transfer.EndTransfer();

    TypeTreeIterator typeless = tree.Root().Children();
    EXPECT_STREQ(typeless.Type(), "TypelessData");
    EXPECT_TRUE(typeless.IsArray());
    EXPECT_EQ(typeless.ByteSize(), -1);
    EXPECT_TRUE(typeless.GetNode().m_MetaFlag & kAlignBytesFlag);
    EXPECT_STREQ(typeless.Last().Type(), "UInt8");
    TypeTreeIterator streaming = typeless.Next();
    EXPECT_STREQ(streaming.Type(), "StreamingInfo");
    // The size is -1 because the last child is a string, even though the size field before it is a
    // plain integer.
    EXPECT_EQ(streaming.ByteSize(), -1);
    TypeTreeIterator offset = streaming.Children();
    EXPECT_STREQ(offset.Name(), "offset");
    EXPECT_STREQ(offset.Next().Name(), "size");
    EXPECT_STREQ(offset.Next().Type(), "unsigned int");
    EXPECT_STREQ(streaming.Last().Type(), "string");
}

TEST(TypeTreeBlobTest, FlatFormRoundTripsInBothByteOrders)
{
    MixedFields value;
    TypeTree generated = GenerateValueTree(value);
    for (bool swap : {false, true})
    {
        std::vector<uint8_t> blob = FlatBlob(generated, swap);
        blob.push_back(0xEE);  // the next record's byte stays unread
        TypeTree read(kMemTest);
        size_t consumed = 0;
        ASSERT_TRUE(ReadBlob(read, blob, 17, swap, &consumed));
        EXPECT_EQ(consumed, blob.size() - 1);
        EXPECT_TRUE(IsTypeTreeEqual(read, generated));
        // IsTypeTreeEqual does not look at the array flag or at meta bits other than alignment, so
        // a loss of either in the blob would go unnoticed without this loop.
        for (size_t i = 0; i < generated.GetNodeCount(); ++i)
        {
            EXPECT_EQ(read.GetNode(int32_t(i)).m_Level, generated.GetNode(int32_t(i)).m_Level);
            EXPECT_EQ(read.GetNode(int32_t(i)).m_IsArray, generated.GetNode(int32_t(i)).m_IsArray);
            EXPECT_EQ(read.GetNode(int32_t(i)).m_MetaFlag, generated.GetNode(int32_t(i)).m_MetaFlag);
        }
    }
}

TEST(TypeTreeBlobTest, GoldenFlatBytes)
{
    TypeTree tree(kMemTest);
    tree.SetTypeName(0, "Thing");
    tree.SetFieldName(0, "Base");
    // The root keeps its initial version, size and index, and the child its initial version and
    // flags, so the expected bytes also pin those defaults.
    TypeTreeIterator child = tree.AddChild(tree.Root());
    tree.SetTypeName(child.GetIndex(), "int");
    tree.SetFieldName(child.GetIndex(), "m_Count");
    tree.GetNode(child.GetIndex()).m_ByteSize = 4;
    tree.GetNode(child.GetIndex()).m_Index = 1;
    // The layout is 8 bytes of counts, 24 bytes per node and then the names: 8 + 2 * 24 + 14 = 70
    // bytes. "Thing" and its zero take 6 bytes, which puts "m_Count" at offset 6.
    const std::vector<uint8_t> expected = {
        2,    0,    0,    0,                             // node count
        14,   0,    0,    0,                             // string buffer size
        1,    0,    0,    0,                             // root: version 1, level 0, not array
        0,    0,    0,    0,                             //   type "Thing" (own buffer, 0)
        55,   0,    0,    0x80,                          //   name "Base" (common, 55)
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  //   byte size -1, index -1
        0,    0,    0,    0,                             //   meta flags
        1,    0,    1,    0,                             // child: version 1, level 1, not array
        223,  0,    0,    0x80,                          //   type "int" (common, 223)
        6,    0,    0,    0,                             //   name "m_Count" (own buffer, 6)
        4,    0,    0,    0,    1,    0,    0,    0,     //   byte size 4, index 1
        0,    0,    0,    0,                             //   meta flags
        'T',  'h',  'i',  'n',  'g',  0,    'm',  '_',  'C', 'o', 'u', 'n', 't', 0,
    };
    EXPECT_EQ(FlatBlob(tree), expected);
}

TEST(TypeTreeBlobTest, CommonBlockReadsAsItsNames)
{
    TypeTree tree(kMemTest);
    tree.SetTypeName(0, "Names");
    tree.SetFieldName(0, "Base");
    for (uint32_t i = 0; i < kCommonStringCount; ++i)
    {
        TypeTreeIterator node = tree.AddChild(tree.Root());
        tree.SetFieldName(node.GetIndex(), "v");
        // The offset is set directly instead of through SetTypeName, so the test follows the table
        // index and does not depend on a search by name.
        tree.GetNode(node.GetIndex()).m_Type =
            int32_t(GetCommonStringOffset(CommonStringIndex(i)) | kCommonStringOffsetFlag);
    }
    TypeTree read(kMemTest);
    ASSERT_TRUE(ReadBlob(read, FlatBlob(tree), 15));
    // The block holds its names back to back, each ended by a zero, so stepping by length plus one
    // reaches the next name in index order.
    const char* expected = kCommonStringBlock;
    for (uint32_t i = 0; i < kCommonStringCount; ++i)
    {
        EXPECT_STREQ(TypeTreeIterator(&read, int32_t(i + 1)).Type(), expected);
        expected += std::strlen(expected) + 1;
    }
    // Node 0 is the root, so node 101 is the name with index 100.
    EXPECT_STREQ(TypeTreeIterator(&read, 101).Type(), "Type*");
}

TEST(TypeTreeBlobTest, RecursiveFormOfEveryOlderVersion)
{
    // The root's version 2 and meta flags 0x4000 differ from the defaults, which shows that they
    // were read from the blob.
    RecursiveNode root{"Thing", "Base", -1, 0, 0, 2, 0x4000, {}};
    root.children.push_back({"SInt32", "m_Count", 4, 1, 0, 1, 0, {}});
    root.children.push_back({"UInt32", "m_Mask", 4, 2, 0, 1, 0x10, {}});
    // Version 10 is absent because it uses the flat form; 11 goes back to the recursive one.
    for (int version : {1, 2, 3, 5, 9, 11})
    {
        std::vector<uint8_t> blob;
        AppendRecursive(blob, root, version);
        // One byte past the record must stay unread, so the consumed size is one less than the
        // blob.
        blob.push_back(0x77);
        TypeTree tree(kMemTest);
        size_t consumed = 0;
        ASSERT_TRUE(ReadBlob(tree, blob, version, false, &consumed)) << version;
        EXPECT_EQ(consumed, blob.size() - 1) << version;
        ASSERT_EQ(tree.GetNodeCount(), 3u);
        EXPECT_STREQ(tree.Root().Type(), "Thing");
        EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
        TypeTreeIterator count = tree.Root().Children();
        EXPECT_STREQ(count.Type(), "int") << "SInt32 reads as int";
        EXPECT_STREQ(count.Next().Type(), "unsigned int");
        EXPECT_EQ(count.GetNode().m_Level, 1);
        if (version == 3)
        {
            EXPECT_EQ(count.GetNode().m_Index, -1);
            EXPECT_EQ(tree.Root().GetNode().m_MetaFlag, 0u);
        }
        else
        {
            EXPECT_EQ(count.GetNode().m_Index, 1);
            EXPECT_EQ(tree.Root().GetNode().m_MetaFlag, 0x4000u);
        }
    }
}

TEST(TypeTreeBlobTest, VersionTenIsFlatAndElevenIsRecursive)
{
    FixedFields value;
    TypeTree generated = GenerateValueTree(value);
    TypeTree tree(kMemTest);
    EXPECT_TRUE(ReadBlob(tree, FlatBlob(generated), 10));
    EXPECT_TRUE(IsTypeTreeEqual(tree, generated));
    // Flat bytes might happen to parse as a recursive tree, so the check rules out a successful
    // read of the same tree and does not demand a failure.
    EXPECT_FALSE(ReadBlob(tree, FlatBlob(generated), 11) && IsTypeTreeEqual(tree, generated));

    std::vector<uint8_t> recursive;
    AppendRecursive(recursive, RecursiveNode{"FixedFields", "Base", 13, 0, 0, 1, 0, {}}, 11);
    EXPECT_TRUE(ReadBlob(tree, recursive, 11));
    EXPECT_STREQ(tree.Root().Type(), "FixedFields");
    // Read as flat, the first four letters "Fixe" become a node count of about 1.7 billion, far
    // more than the data can hold.
    EXPECT_FALSE(ReadBlob(tree, recursive, 10));
}

TEST(TypeTreeBlobTest, RecursiveChildCountLimit)
{
    // The limit is inclusive: 5000 children pass and 5001 fail. Both blobs are otherwise well
    // formed, so the count alone decides.
    for (int count : {5000, 5001})
    {
        ReportCapture capture;
        RecursiveNode root{"Thing", "Base", -1, 0, 0, 1, 0, {}};
        root.children.assign(size_t(count), RecursiveNode{"int", "v", 4, 0, 0, 1, 0, {}});
        std::vector<uint8_t> blob;
        AppendRecursive(blob, root, 9);
        TypeTree tree(kMemTest);
        EXPECT_EQ(ReadBlob(tree, blob, 9), count == 5000) << count;
        EXPECT_EQ(capture.Count("Fatal error while reading file. Header is invalid!"), count == 5000 ? 0 : 1);
    }
}

TEST(TypeTreeBlobTest, RecursiveDepthLimit)
{
    // The root is level 0, so 49 nested nodes end at level 49, the deepest accepted, and one more
    // is refused.
    for (int depth : {49, 50})
    {
        ReportCapture capture;
        RecursiveNode root{"Thing", "Base", -1, 0, 0, 1, 0, {}};
        RecursiveNode* node = &root;
        for (int i = 0; i < depth; ++i)
        {
            node->children.push_back(RecursiveNode{"Nested", "n", -1, 0, 0, 1, 0, {}});
            // The pointer stays valid because a vector gets no further element once the walk has
            // moved into its last child.
            node = &node->children.back();
        }
        std::vector<uint8_t> blob;
        AppendRecursive(blob, root, 11);
        TypeTree tree(kMemTest);
        EXPECT_EQ(ReadBlob(tree, blob, 11), depth == 49) << depth;
        // This asks whether the report appeared, not how often, unlike the child count test, which
        // expects exactly one.
        EXPECT_EQ(capture.Contains("Fatal error while reading file. Header is invalid!"), depth == 50);
    }
}

TEST(TypeTreeBlobTest, RecursiveTextsMustEndBeforeTheData)
{
    std::vector<uint8_t> blob;
    AppendRecursive(blob, RecursiveNode{"Thing", "Base", 4, 0, 0, 1, 0, {}}, 9);
    // The blob has 35 bytes. Cutting at 3 leaves "Thi" with no zero, cutting at 8 ends inside the
    // name "Base", and cutting at 34 leaves the child count one byte short.
    for (size_t cut : {size_t(3), size_t(8), blob.size() - 1})
    {
        std::vector<uint8_t> truncated(blob.begin(), blob.begin() + long(cut));
        TypeTree tree(kMemTest);
        EXPECT_FALSE(ReadBlob(tree, truncated, 9)) << cut;
    }
}

// A flat blob edited after writing: every damage below must be refused.
TEST(TypeTreeBlobTest, DamagedFlatBlobsAreRefused)
{
    MixedFields value;
    TypeTree generated = GenerateValueTree(value);
    const std::vector<uint8_t> good = FlatBlob(generated);
    // Nodes start after the two 4-byte counts and take 24 bytes each, so node 1 starts at 32.
    // Within a node, the level is the byte at +2 and the type offset starts at +4.
    const size_t nodes = 8;
    auto node = [&](size_t i) { return nodes + i * 24; };
    auto put32 = [](std::vector<uint8_t>& blob, size_t at, uint32_t v) { std::memcpy(&blob[at], &v, 4); };

    // The count 0x0AAAAAAB times 24 is 2^32 + 8, which would wrap to a harmless-looking 8 in
    // 32-bit arithmetic. The level edits rely on the generated order: node 2 follows a level 1
    // node, so level 3 skips one.
    std::vector<std::pair<std::string, std::function<void(std::vector<uint8_t>&)>>> cases = {
        {"truncated", [&](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
        {"node count beyond the data", [&](std::vector<uint8_t>& b) { put32(b, 0, 0x0AAAAAAB); }},
        {"node count overflowing 32 bits", [&](std::vector<uint8_t>& b) { put32(b, 0, 0xFFFFFFFF); }},
        {"string size beyond the data", [&](std::vector<uint8_t>& b) { put32(b, 4, 0xFFFFFFF0); }},
        {"no nodes", [&](std::vector<uint8_t>& b) { b = {0, 0, 0, 0, 0, 0, 0, 0}; }},
        {"common offset past the block", [&](std::vector<uint8_t>& b) { put32(b, node(1) + 4, 0x80000000u | 1063); }},
        {"own offset past the buffer", [&](std::vector<uint8_t>& b) { put32(b, node(0) + 4, 0x7FFFFFFF); }},
        {"buffer without its last zero", [&](std::vector<uint8_t>& b) { b.back() = 'x'; }},
        {"root not at level 0", [&](std::vector<uint8_t>& b) { b[node(0) + 2] = 1; }},
        {"level jumping two deeper", [&](std::vector<uint8_t>& b) { b[node(2) + 2] = 3; }},
        {"second root", [&](std::vector<uint8_t>& b) { b[node(3) + 2] = 0; }},
    };
    for (auto& [name, damage] : cases)
    {
        // Damage goes into a fresh copy, so the cases do not add up.
        std::vector<uint8_t> blob = good;
        damage(blob);
        ReportCapture capture;
        TypeTree tree(kMemTest);
        EXPECT_FALSE(ReadBlob(tree, blob, 17)) << name;
    }
}

TEST(TypeTreeBlobTest, FlatFormHasTheSameDepthAndChildLimits)
{
    auto flatWith = [](int depth, int children) {
        TypeTree tree(kMemTest);
        TypeTreeIterator node = tree.Root();
        // Every pass hangs a node under the previous one, so the deepest level equals depth; the
        // next loop widens the root instead.
        for (int i = 0; i < depth; ++i)
            node = tree.AddChild(node);
        for (int i = 0; i < children; ++i)
            tree.AddChild(tree.Root());
        // Every node, the root included, gets a type and a field name, so a refusal comes from the
        // shape and not from a bad name.
        for (int32_t i = 0; i < int32_t(tree.GetNodeCount()); ++i)
        {
            tree.SetTypeName(i, "int");
            tree.SetFieldName(i, "data");
        }
        return FlatBlob(tree);
    };
    TypeTree tree(kMemTest);
    ReportCapture capture;
    EXPECT_TRUE(ReadBlob(tree, flatWith(49, 0), 17));
    EXPECT_FALSE(ReadBlob(tree, flatWith(50, 0), 17));
    EXPECT_TRUE(ReadBlob(tree, flatWith(0, 5000), 17));
    EXPECT_FALSE(ReadBlob(tree, flatWith(0, 5001), 17));
    // One capture spans all four reads: the two accepted trees report nothing and the two refused
    // ones report once each.
    EXPECT_EQ(capture.Count("Fatal error while reading file. Header is invalid!"), 2);
}

TEST(TypeTreeEqualityTest, ComparesSizesVersionsNamesAndAlignment)
{
    MixedFields value;
    const TypeTree base = GenerateValueTree(value);
    EXPECT_TRUE(IsTypeTreeEqual(base, GenerateValueTree(value)));

    struct Case
    {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*change)(TypeTree&);
        bool equal;
    };
    // Node 0 is the root and node 1 is "first", a 4-byte int. Of the meta flags only the align bit
    // counts, so adding 0x10 leaves the trees equal, as does a different index or array flag.
    const Case cases[] = {
        {"byte size", [](TypeTree& t) { t.GetNode(1).m_ByteSize = 8; }, false},
        {"version", [](TypeTree& t) { t.GetNode(0).m_Version = 4; }, false},
        {"field name", [](TypeTree& t) { t.SetFieldName(1, "second"); }, false},
        {"type name", [](TypeTree& t) { t.SetTypeName(1, "float"); }, false},
        {"align flag", [](TypeTree& t) { t.GetNode(1).m_MetaFlag |= kAlignBytesFlag; }, false},
        {"other flag bits", [](TypeTree& t) { t.GetNode(1).m_MetaFlag |= 0x10; }, true},
        {"index", [](TypeTree& t) { t.GetNode(1).m_Index = 40; }, true},
        {"array flag", [](TypeTree& t) { t.GetNode(1).m_IsArray = 1; }, true},
        {"extra child", [](TypeTree& t) { t.AddChild(t.Root()); }, false},
    };
    for (const Case& c : cases)
    {
        // Working on a copy keeps base intact, so every case differs from it by a single change.
        TypeTree changed = base;
        c.change(changed);
        EXPECT_EQ(IsTypeTreeEqual(base, changed), c.equal) << c.name;
    }
}
}  // namespace type_tree_tests
