// The serialized-file reader: header placement and checks, metadata of every
// format version in both byte orders, the checks of untrusted input, the
// fix-ups of old files (type variants, script extraction, class remaps).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Runtime/Persistence/Tests/SerializedFile/SerializedFileTestSupport.h"

namespace serialized_file_reader_tests
{
// Checks the reader by building a file image from a TestFileShape, altering the shape or the
// finished bytes, and opening the result through the fixture. Shape changes give a file that is
// consistent except for the altered field, while byte patches reach header fields and counts that
// the builder works out itself. OpenExpect compares the result code and returns the file when it
// loaded, so that a test can go on to its tables. The messages in m_Reports add up over a whole
// test, so a count covers each file opened since the start or the last Clear.
constexpr int32_t kTextAssetClass = 49;
constexpr int32_t kGameObjectClass = 1;

// A small valid newest-version file: two objects of two known classes.
TestFileShape TwoObjectShape(uint32_t version, bool bigEndian)
{
    TestFileShape shape;
    shape.version = version;
    shape.bigEndian = bigEndian;
    shape.types.resize(2);
    shape.types[0].classID = kTextAssetClass;
    shape.types[1].classID = kGameObjectClass;
    // Exactly as long as the two objects together, 8 + 16 bytes. One more byte in the second
    // object runs past the end, which the malformed-metadata test uses.
    shape.data.assign(24, 0xAB);
    // The meaning of an object's typeID changes at version 16: before it is a class id, from then
    // on an index into types. The class id in the last field is stored up to version 15.
    const bool byIndex = version >= 16;
    shape.objects.push_back({1, 0, 8, byIndex ? 0u : uint32_t(kTextAssetClass), kTextAssetClass});
    shape.objects.push_back({5, 8, 16, byIndex ? 1u : uint32_t(kGameObjectClass), kGameObjectClass});
    // File index 1 means the first external reference, so this script is valid only together with
    // the one added below.
    if (version >= 11)
        shape.scripts.push_back({1, 7});
    ExternalReference external;
    external.pathName = "sharedassets0.assets";
    external.type = 2;
    external.guid[1] = 0x12345678;
    shape.externals.push_back(external);
    return shape;
}

void PutBigEndian32(dynamic_array<uint8_t>& bytes, size_t at, uint32_t value)
{
    // Header fields are big-endian even when the metadata is little-endian, so the most
    // significant byte goes first. The tests patch offset 0 (metadata size), 4 (file size), 8
    // (version) and 12 (data offset).
    bytes[at] = uint8_t(value >> 24);
    bytes[at + 1] = uint8_t(value >> 16);
    bytes[at + 2] = uint8_t(value >> 8);
    bytes[at + 3] = uint8_t(value);
}
}  // namespace serialized_file_reader_tests
using namespace serialized_file_reader_tests;

// --- header ------------------------------------------------------------------------------

TEST(SerializedFileHeader, EncodesBigEndianFieldsInOrder)
{
    // Each field gets a different value, so two fields that trade places would show up in the byte
    // comparison.
    SerializedFileHeader header;
    header.metadataSize = 0x00000123;
    header.fileSize = 0x00004567;
    header.version = 17;
    header.dataOffset = 0x00000890;
    header.endianness = 1;
    uint8_t bytes[kSerializedFileHeaderSize];
    EncodeSerializedFileHeader(header, bytes);
    const uint8_t expected[kSerializedFileHeaderSize] = {
        0x00, 0x00, 0x01, 0x23,  // metadata size
        0x00, 0x00, 0x45, 0x67,  // file size
        0x00, 0x00, 0x00, 0x11,  // format version 17
        0x00, 0x00, 0x08, 0x90,  // data offset
        0x01,                    // endianness: big
        0x00, 0x00, 0x00,        // reserved
    };
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof(expected)));
    // Decoding the same bytes must give the fields back, which ties the two directions together.
    const SerializedFileHeader back = DecodeSerializedFileHeader(bytes);
    EXPECT_EQ(back.metadataSize, header.metadataSize);
    EXPECT_EQ(back.fileSize, header.fileSize);
    EXPECT_EQ(back.version, header.version);
    EXPECT_EQ(back.dataOffset, header.dataOffset);
    EXPECT_EQ(back.endianness, header.endianness);
}

TEST_F(SerializedFileTest, HeaderChecksDecideTheResult)
{
    struct Case
    {
        const char* name;
        std::function<void(dynamic_array<uint8_t>&)> change;
        int expected;
    };
    // Each change breaks one header rule of a file that loads when unchanged. The header takes 20
    // bytes, so 19 is the longest input that cannot hold one. Most size cases sit just past a
    // limit: a file size or data offset of size + 1 is one byte too far. A metadata size equal to
    // the whole file leaves no room for the header in front of it.
    const Case cases[] = {
        {"unchanged", [](dynamic_array<uint8_t>&) {}, kSerializedFileLoaded},
        {"19 bytes", [](dynamic_array<uint8_t>& b) { b.resize_uninitialized(19); }, kSerializedFileInvalid},
        {"empty", [](dynamic_array<uint8_t>& b) { b.clear(); }, kSerializedFileInvalid},
        // A newer format is not looked into: even garbage after the header is fine.
        {"version 18",
         [](dynamic_array<uint8_t>& b) {
             PutBigEndian32(b, 8, 18);
             std::memset(b.data() + 20, 0xEE, b.size() - 20);
         },
         kSerializedFileTooNew},
        {"version 1", [](dynamic_array<uint8_t>& b) { PutBigEndian32(b, 8, 1); }, kSerializedFileInvalid},
        {"metadata size all ones", [](dynamic_array<uint8_t>& b) { PutBigEndian32(b, 0, 0xFFFFFFFF); },
         kSerializedFileInvalid},
        {"metadata past the file", [](dynamic_array<uint8_t>& b) { PutBigEndian32(b, 0, uint32_t(b.size())); },
         kSerializedFileInvalid},
        {"file size past the bytes", [](dynamic_array<uint8_t>& b) { PutBigEndian32(b, 4, uint32_t(b.size() + 1)); },
         kSerializedFileInvalid},
        {"file size 0", [](dynamic_array<uint8_t>& b) { PutBigEndian32(b, 4, 0); }, kSerializedFileInvalid},
        {"data offset past the file", [](dynamic_array<uint8_t>& b) { PutBigEndian32(b, 12, uint32_t(b.size() + 1)); },
         kSerializedFileInvalid},
        {"endianness 2", [](dynamic_array<uint8_t>& b) { b[16] = 2; }, kSerializedFileInvalid},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because the change works on the bytes in place.
        dynamic_array<uint8_t> bytes = BuildTestFile(TwoObjectShape(17, false));
        c.change(bytes);
        // A starting value that Open has to overwrite with the reader's result.
        int result = 99;
        Open(bytes, result);
        EXPECT_EQ(result, c.expected);
    }
    // Defects of the header are never reported, only refused.
    EXPECT_TRUE(m_Reports.Reports().empty());
}

TEST_F(SerializedFileTest, OldFilesKeepTheirMetadataAtTheEnd)
{
    const dynamic_array<uint8_t> bytes = BuildTestFile(TwoObjectShape(8, false));
    // Header, object data, then the endianness byte and the metadata.
    const SerializedFileHeader header = DecodeSerializedFileHeader(bytes.data());
    ASSERT_EQ(header.fileSize, bytes.size());
    // The metadata size of an old file includes the endianness byte, so going back by that size
    // from the end lands on it. Here the header takes 20 bytes and the data 24, so it is byte 44.
    EXPECT_EQ(bytes[header.fileSize - header.metadataSize], 0);  // little-endian

    SerializedObjectFile* file = OpenExpect(bytes, kSerializedFileLoaded);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetDataOffset(), 0u);
    ASSERT_EQ(file->GetObjects().size(), 2u);
    // Old files store object positions from the start of the file, with a data offset of 0. The
    // objects at 0 and 8 in the data therefore appear at 20 and 28.
    EXPECT_EQ(file->GetObjects()[0].byteStart, kSerializedFileHeaderSize);
    EXPECT_EQ(file->GetObjects()[1].byteStart, kSerializedFileHeaderSize + 8);
    EXPECT_EQ(file->GetTargetPlatform(), 9);
}

// --- every version, both byte orders ---------------------------------------------------------

TEST_F(SerializedFileTest, EveryVersionAndByteOrderReadsTheSameTables)
{
    for (uint32_t version = 8; version <= 17; ++version)
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << (bigEndian ? " big-endian" : " little-endian"));
            const dynamic_array<uint8_t> bytes = BuildTestFile(TwoObjectShape(version, bigEndian));
            SerializedObjectFile* file = OpenExpect(bytes, kSerializedFileLoaded);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->GetFormatVersion(), version);
            // A file counts as swapped when its metadata is big-endian, so this comparison relies
            // on a little-endian host.
            EXPECT_EQ(file->IsSwapped(), bigEndian);
            EXPECT_EQ(file->GetEngineVersionString(), kSerializedFileVersionString);
            EXPECT_TRUE(file->HasTypeTrees());

            ASSERT_EQ(file->GetObjects().size(), 2u);
            // byteStart as the reader returns it is a position in the file, with the data offset
            // already added. In version 8 that offset is 0 and the header size takes its place, so
            // the second object starts at 20 + 8 = 28; from version 9 it starts 8 bytes after the
            // data offset.
            const uint32_t base = file->GetDataOffset() + (version < 9 ? kSerializedFileHeaderSize : 0);
            const ObjectEntry& first = file->GetObjects()[0];
            const ObjectEntry& second = file->GetObjects()[1];
            EXPECT_EQ(first.pathID, 1);
            EXPECT_EQ(first.byteStart, base);
            EXPECT_EQ(first.byteSize, 8u);
            EXPECT_EQ(second.pathID, 5);
            EXPECT_EQ(second.byteStart, base + 8);
            EXPECT_EQ(second.byteSize, 16u);
            // Whether the file stored a class id or an index, the reader leaves an index into its
            // type table in typeIndex.
            EXPECT_EQ(file->GetTypes()[first.typeIndex].classID, kTextAssetClass);
            EXPECT_EQ(file->GetTypes()[second.typeIndex].classID, kGameObjectClass);
            // GetType looks up a path id, not a position: 5 is the second object, and 2 falls into
            // the gap between the ids 1 and 5.
            EXPECT_EQ(file->GetType(5), FindTypeByClassID(kGameObjectClass));
            EXPECT_EQ(file->GetType(2), nullptr);
            EXPECT_EQ(file->GetHighestPathID(), 5);

            ASSERT_EQ(file->GetExternalReferences().size(), 1u);
            const ExternalReference& external = file->GetExternalReferences()[0];
            EXPECT_EQ(external.pathName, "sharedassets0.assets");
            EXPECT_EQ(external.type, 2);
            EXPECT_EQ(external.guid[1], 0x12345678u);
            ASSERT_EQ(file->GetScriptReferences().size(), version >= 11 ? 1u : 0u);
            if (version >= 11)
            {
                EXPECT_EQ(file->GetScriptReferences()[0], (LocalSerializedObjectIdentifier{1, 7}));
            }
        }
    }
    EXPECT_TRUE(m_Reports.Reports().empty());
}

TEST_F(SerializedFileTest, BigEndianTypeTreesReadAsTheirLittleEndianTwins)
{
    TestAsset asset;
    TypeTree tree(kMemTest);
    GenerateTypeTree(asset, tree, 0);
    // Versions 8 and 11 store the tree as recursive nodes, 10 and 17 in the form of WriteTypeTree,
    // so both forms are read in both byte orders.
    for (uint32_t version : {8u, 10u, 11u, 17u})
    {
        SCOPED_TRACE(testing::Message() << "version " << version);
        TestFileShape little = TwoObjectShape(version, false);
        little.types[0].tree = &tree;
        // The copy shares the tree pointer and differs in byte order alone.
        TestFileShape big = little;
        big.bigEndian = true;
        // Open copies the bytes and the fixture keeps the files until TearDown, so the temporaries
        // may go and both files can be compared side by side.
        SerializedObjectFile* a = OpenExpect(BuildTestFile(little), kSerializedFileLoaded);
        SerializedObjectFile* b = OpenExpect(BuildTestFile(big), kSerializedFileLoaded);
        ASSERT_TRUE(a != nullptr && b != nullptr);
        ASSERT_TRUE(a->GetTypes()[0].tree && b->GetTypes()[0].tree);
        EXPECT_TRUE(IsTypeTreeEqual(*a->GetTypes()[0].tree, tree));
        EXPECT_TRUE(IsTypeTreeEqual(*b->GetTypes()[0].tree, tree));
    }
}

// --- untrusted input -------------------------------------------------------------------------

TEST_F(SerializedFileTest, MalformedMetadataMakesTheFileInvalidWithoutAMessage)
{
    struct Case
    {
        const char* name;
        std::function<void(TestFileShape&)> change;
    };
    // Each change breaks one rule of a valid shape with two types, two objects, one script and one
    // external. Metadata must be used up to its last byte, and path ids must rise strictly: 1 and
    // 1 fails, and so does 9 before 5. Of the 24 data bytes, the second object would need 8 + 17 =
    // 25. A start of 0xFFFFFFF8 plus 16 bytes wraps to 8 in 32 bits, so an end computed in 32 bits
    // would look valid. Script file indices run up to the number of externals, so 2 is too high
    // here.
    const Case cases[] = {
        {"one spare metadata byte", [](TestFileShape& s) { s.spareMetadataBytes = 1; }},
        {"type index past the type table", [](TestFileShape& s) { s.objects[1].typeID = 2; }},
        {"path ids repeat", [](TestFileShape& s) { s.objects[1].pathID = 1; }},
        {"path ids descend", [](TestFileShape& s) { s.objects[0].pathID = 9; }},
        {"object runs past the data", [](TestFileShape& s) { s.objects[1].byteSize = 17; }},
        {"byte start wraps 32 bits", [](TestFileShape& s) { s.objects[1].byteStart = 0xFFFFFFF8u; }},
        {"script index past the scripts", [](TestFileShape& s) { s.types[0].scriptIndex = 1; }},
        {"script file index past the externals", [](TestFileShape& s) { s.scripts[0].localSerializedFileIndex = 2; }},
        {"negative script file index", [](TestFileShape& s) { s.scripts[0].localSerializedFileIndex = -1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh shape for each case keeps the changes from adding up.
        TestFileShape shape = TwoObjectShape(17, false);
        c.change(shape);
        OpenExpect(BuildTestFile(shape), kSerializedFileInvalid);
    }
    EXPECT_TRUE(m_Reports.Reports().empty());
}

TEST_F(SerializedFileTest, CountsThatCannotFitTheBlockAreRefused)
{
    // Offsets into a newest-version metadata block with one type-tree-less
    // type of a known class: version string, target, flag, then the type count.
    TestFileShape shape;
    // Without trees each type record has a fixed length, which is what makes the offsets below
    // computable.
    shape.typeTrees = false;
    shape.types.resize(1);
    shape.types[0].classID = kTextAssetClass;
    const dynamic_array<uint8_t> good = BuildTestFile(shape);
    // Past the header come the version string with its closing zero, the 4-byte target and the
    // 1-byte type-tree flag.
    const size_t typeCountAt = kSerializedFileHeaderSize + std::strlen(kSerializedFileVersionString) + 1 + 4 + 1;
    // type: class id 4, stripped 1, script index 2, hash 16
    const size_t objectCountAt = typeCountAt + 4 + 4 + 1 + 2 + 16;

    // The shape has no objects, scripts or externals, so their three counts are zeros of 4 bytes
    // that follow each other, at objectCountAt, + 4 and + 8. Giving the shape an object or script
    // would move the later ones. As a signed count, 0xFFFFFFFF is -1.
    const struct
    {
        const char* name;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"negative type count", typeCountAt, 0xFFFFFFFFu},       {"huge type count", typeCountAt, 0x7FFFFFFFu},
        {"huge object count", objectCountAt, 0x7FFFFFFFu},       {"huge script count", objectCountAt + 4, 0x10000000u},
        {"huge external count", objectCountAt + 8, 0x10000000u},
    };
    // The unpatched file has to load first; otherwise the refusals below would prove nothing about
    // the counts.
    OpenExpect(good, kSerializedFileLoaded);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> bytes = good;
        std::memcpy(bytes.data() + c.at, &c.value, 4);  // little-endian metadata
        OpenExpect(bytes, kSerializedFileInvalid);
    }
}

TEST_F(SerializedFileTest, OldObjectWithoutAnyTypeRecordIsRefused)
{
    TestFileShape shape = TwoObjectShape(15, false);
    // In version 15 the objects name their records by the class ids 49 and 1. With an empty table
    // there is no record to start from, so the reader does not make one up from the object's
    // class.
    shape.types.clear();
    OpenExpect(BuildTestFile(shape), kSerializedFileInvalid);
}

TEST_F(SerializedFileTest, ForeignBuildTargetIsReported)
{
    TestFileShape shape = TwoObjectShape(17, false);
    // Unlike malformed metadata, a target the platform does not accept gives the user a message as
    // well as the invalid result, and the message names the stored number.
    shape.target = 5;
    OpenExpect(BuildTestFile(shape), kSerializedFileInvalid);
    EXPECT_EQ(m_Reports.Count("The file can not be loaded because it was created for another build target that is "
                              "not compatible with this platform.\nPlease make sure to build AssetBundles using the "
                              "build target platform that it is used by.\nFile's Build target is: 5\n"),
              1);
}

TEST_F(SerializedFileTest, EngineVersionIsCheckedOnlyWithoutTypeTrees)
{
    const std::string refused = "Invalid serialized file version. File: \"MemoryStream\". Expected version: 5.6.3f1. "
                                "Actual version: 4.2.0f1.";
    // A version string may carry a revision tag after a line break. With a tag, the tag alone
    // counts: "9.9.9f9" with tag 2 loads, while the matching "5.6.3f1" with tag 3 does not.
    // Without one, the engine version itself has to match. Type trees or the built-in resources
    // option let a file of another engine version load.
    const struct
    {
        const char* versionString;
        bool typeTrees;
        uint32_t options;
        int expected;
    } cases[] = {
        {"5.6.3f1\n2", false, 0, kSerializedFileLoaded},
        {"5.6.3f1", false, 0, kSerializedFileLoaded},
        {"9.9.9f9\n2", false, 0, kSerializedFileLoaded},  // the revision tag decides
        {"5.6.3f1\n3", false, 0, kSerializedFileInvalid},
        {"4.2.0f1", false, 0, kSerializedFileInvalid},
        {"4.2.0f1", true, 0, kSerializedFileLoaded},
        {"4.2.0f1", false, kBuiltinResourcesFileOption, kSerializedFileLoaded},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.versionString << " trees " << c.typeTrees << " options " << c.options);
        // Drops the messages of earlier rows, so that a count of 1 or an empty list speaks for
        // this row.
        m_Reports.Clear();
        TestFileShape shape = TwoObjectShape(17, false);
        shape.versionString = c.versionString;
        shape.typeTrees = c.typeTrees;
        OpenExpect(BuildTestFile(shape), c.expected, c.options);
        // The expected text names version 4.2.0f1, so the row refused for its tag is checked by
        // its result alone.
        if (std::string(c.versionString) == "4.2.0f1" && c.expected == kSerializedFileInvalid)
        {
            EXPECT_EQ(m_Reports.Count(refused), 1);
        }
        else if (c.expected == kSerializedFileLoaded)
        {
            EXPECT_TRUE(m_Reports.Reports().empty());
        }
    }
}

// --- old files: type variants, stripped flags, script extraction ------------------------------

TEST_F(SerializedFileTest, OldObjectOfAnotherClassGetsATypeEntryOfItsOwn)
{
    TestFileShape shape = TwoObjectShape(15, false);
    // The second object names the text-asset record but is a game object,
    // which has no record of its own.
    shape.types.resize(1);
    // Now typeID and classID disagree: 49 finds the record, 1 is the real class of the object.
    shape.objects[1].typeID = kTextAssetClass;
    SerializedObjectFile* file = OpenExpect(BuildTestFile(shape), kSerializedFileLoaded);
    ASSERT_NE(file, nullptr);
    const SerializedTypeEntry& variant = file->GetTypes()[file->GetObjects()[1].typeIndex];
    // The stored record plus the variant added for the second object.
    EXPECT_EQ(file->GetTypes().size(), 2u);
    EXPECT_EQ(variant.classID, kGameObjectClass);
    EXPECT_EQ(variant.type, FindTypeByClassID(kGameObjectClass));
    // The record's tree describes a text asset, so the game object's variant gets no tree and
    // takes no part in layout comparison.
    EXPECT_FALSE(variant.allowLayoutComparison);
    EXPECT_EQ(variant.tree, nullptr);
    EXPECT_EQ(file->GetTypes()[file->GetObjects()[0].typeIndex].classID, kTextAssetClass);
}

TEST_F(SerializedFileTest, OldObjectsOfOneRecordSplitByScriptAndMismatchedStrippingIsReported)
{
    TestFileShape shape = TwoObjectShape(16, false);
    // Becomes script 1, as TwoObjectShape already added {1, 7} as script 0.
    shape.scripts.push_back({0, 9});
    // Both objects now use record 0 and differ in their script index, which version 16 still
    // stores with each object.
    shape.objects[1].typeID = 0;
    shape.objects[1].scriptIndex = 1;
    shape.types[0].hash[0] = 7;
    SerializedObjectFile* file = OpenExpect(BuildTestFile(shape), kSerializedFileLoaded);
    ASSERT_NE(file, nullptr);
    // The first object set the record's script index (-1); the second moved
    // to a variant with its own, carrying the record's tree and hash along.
    const SerializedTypeEntry& variant = file->GetTypes()[file->GetObjects()[1].typeIndex];
    // The table held records 0 and 1, so the variant is appended as entry 2 and the indices of the
    // stored records stay as they were.
    EXPECT_EQ(file->GetObjects()[1].typeIndex, 2u);
    EXPECT_EQ(variant.classID, kTextAssetClass);
    EXPECT_EQ(variant.scriptTypeIndex, 1);
    EXPECT_EQ(variant.oldTypeHash[0], 7u);
    EXPECT_NE(variant.tree, nullptr);

    // The first object of the record is not stripped, so a stripped second one contradicts it.
    // This time the reader refuses the file instead of splitting the record.
    shape.objects[1].stripped = true;
    OpenExpect(BuildTestFile(shape), kSerializedFileInvalid);
    EXPECT_EQ(m_Reports.Count("Invalid serialized file. File: \"MemoryStream\""), 1);
}

namespace serialized_file_reader_tests
{
// A version 10 script component: an aligned byte, an int, then "m_Script".
struct OldScriptComponent
{
    DECLARE_SERIALIZE(QuarnBehaviour)
    uint8_t enabled = 1;
    int32_t order = 3;
    TestReference script;
};
template <class TransferFunction>
void OldScriptComponent::Transfer(TransferFunction& transfer)
{
    TRANSFER(enabled);
    transfer.Align();
    TRANSFER(order);
    // The reader finds the reference by this name in the type tree, so the name is passed
    // explicitly instead of being taken from the member.
    transfer.Transfer(script, "m_Script");
}

TestFileShape ScriptComponentShape(const TypeTree* tree, uint32_t byteSize, bool bigEndian)
{
    // The caller chooses byteSize, so an object can end before its reference does, and the tree,
    // which has to live until the file is built.
    TestFileShape shape;
    shape.version = 10;
    shape.bigEndian = bigEndian;
    shape.types.resize(1);
    shape.types[0].classID = 114;
    shape.types[0].tree = tree;
    // enabled + padding, order, then the stored reference (file 2, path 40).
    auto put = [&shape, bigEndian](uint32_t value) {
        // BuildTestFile copies the object data as it is, so values of a big-endian file have to be
        // swapped here.
        const uint32_t stored = bigEndian ? __builtin_bswap32(value) : value;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&stored);
        shape.data.insert(shape.data.end(), bytes, bytes + 4);
    };
    put(1);
    put(3);
    put(2);
    put(40);
    put(0);
    // The reference names external file 2.
    shape.externals.resize(2);
    shape.externals[0].pathName = "first";
    shape.externals[1].pathName = "second";
    // Both objects cover the same bytes from offset 0 and so hold the same reference. In version
    // 10 the typeID 114 is the class id of the record.
    shape.objects.push_back({3, 0, byteSize, 114, 114});
    shape.objects.push_back({4, 0, byteSize, 114, 114});
    return shape;
}
}  // namespace serialized_file_reader_tests
using namespace serialized_file_reader_tests;

TEST_F(SerializedFileTest, OldScriptComponentsTakeTheirScriptFromTheirBytes)
{
    OldScriptComponent component;
    TypeTree tree = GenerateValueTree(component);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        SerializedObjectFile* file =
            OpenExpect(BuildTestFile(ScriptComponentShape(&tree, 20, bigEndian)), kSerializedFileLoaded);
        ASSERT_NE(file, nullptr);
        // Both objects name the same script: one reference, one index.
        ASSERT_EQ(file->GetScriptReferences().size(), 1u);
        // Read in the file's byte order: the word at offset 8 is the file index 2, the word at 12
        // the path id 40.
        EXPECT_EQ(file->GetScriptReferences()[0], (LocalSerializedObjectIdentifier{2, 40}));
        EXPECT_EQ(file->GetTypes()[file->GetObjects()[1].typeIndex].scriptTypeIndex, 0);
    }

    // "m_Script" needs 8 bytes inside the object.
    OpenExpect(BuildTestFile(ScriptComponentShape(&tree, 12, false)), kSerializedFileInvalid);
    // Without a field named "m_Script" there is nothing to extract.
    TestAsset asset;
    TypeTree other(kMemTest);
    GenerateTypeTree(asset, other, 0);
    OpenExpect(BuildTestFile(ScriptComponentShape(&other, 20, false)), kSerializedFileInvalid);
    // One message for each of the two refused files; the two that loaded added none.
    EXPECT_EQ(m_Reports.Count("Script extraction failure"), 2);
}

// --- class remapping -------------------------------------------------------------------------

TEST_F(SerializedFileTest, RetiredClassIdsAreReadAsTheirSuccessors)
{
    // The rows come from the remap table itself, so a new remap is tested without a change here.
    // The last row is a class that keeps its id.
    const struct
    {
        int32_t stored;
        int32_t read;
    } cases[] = {
#define OMBRA_REMAP_ROW(from, to) {from, to},
        OMBRA_SERIALIZED_CLASS_REMAPS(OMBRA_REMAP_ROW)
#undef OMBRA_REMAP_ROW
            {kTextAssetClass, kTextAssetClass},
    };
    // Fixed numbers as a check that does not depend on the table. 1047 lies between the retired
    // ids 1046 and 1048 but stays as it is, so ids are remapped one by one and not by range.
    EXPECT_EQ(RemapSerializedClassID(243), 273);
    EXPECT_EQ(RemapSerializedClassID(1047), 1047);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        TestFileShape shape = TwoObjectShape(17, false);
        shape.types[0].classID = c.stored;
        shape.types[0].hash[0] = 1;
        SerializedObjectFile* file = OpenExpect(BuildTestFile(shape), kSerializedFileLoaded);
        ASSERT_NE(file, nullptr);
        const SerializedTypeEntry& entry = file->GetTypes()[file->GetObjects()[0].typeIndex];
        EXPECT_EQ(entry.classID, c.read);
        // The stored layout travels with the object to its new class.
        EXPECT_NE(entry.tree, nullptr);
    }
}

TEST_F(SerializedFileTest, RemappedObjectsShareOneVariant)
{
    TestFileShape shape = TwoObjectShape(17, false);
    shape.types[0].classID = 1046;
    shape.types[1].classID = 1048;
    // Uses type record 0 like the first object. The class id 0 does not matter, as version 17 does
    // not store it with the object.
    shape.objects.push_back({9, 0, 4, 0, 0});
    SerializedObjectFile* file = OpenExpect(BuildTestFile(shape), kSerializedFileLoaded);
    ASSERT_NE(file, nullptr);
    // One variant per source record: 1046 and 1048 each get one of class 1055.
    EXPECT_EQ(file->GetTypes().size(), 4u);
    EXPECT_EQ(file->GetObjects()[0].typeIndex, file->GetObjects()[2].typeIndex);
    EXPECT_EQ(file->GetTypes()[file->GetObjects()[1].typeIndex].classID, 1055);
}

TEST_F(SerializedFileTest, BuiltinScriptOfTheDefaultResourcesBecomesItsNativeClass)
{
    // The external file is recognised by its GUID or by its path, one of them being enough, and
    // the script's identifier must be 12000 too. With 12001 the class stays 114 although GUID and
    // path both match.
    const struct
    {
        const char* name;
        const char* path;
        uint32_t guid2;
        int64_t localIdentifier;
        int32_t expectedClass;
    } cases[] = {
        {"by GUID", "elsewhere", 14, 12000, 218},
        {"by path", "library/ombra default resources", 0, 12000, 218},
        {"another script", "library/ombra default resources", 14, 12001, 114},
        {"another file", "elsewhere", 0, 12000, 114},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestFileShape shape = TwoObjectShape(17, false);
        shape.types[0].classID = 114;
        shape.types[0].scriptIndex = 0;
        // File index 1 refers to externals[0], which the lines below set up.
        shape.scripts[0] = {1, c.localIdentifier};
        shape.externals[0].pathName = c.path;
        // Clears the word that TwoObjectShape filled, so the GUID consists of guid2 alone.
        shape.externals[0].guid[1] = 0;
        shape.externals[0].guid[2] = c.guid2;
        SerializedObjectFile* file = OpenExpect(BuildTestFile(shape), kSerializedFileLoaded);
        ASSERT_NE(file, nullptr);
        const SerializedTypeEntry& entry = file->GetTypes()[file->GetObjects()[0].typeIndex];
        EXPECT_EQ(entry.classID, c.expectedClass);
        // The native class has no script, so its index is cleared to -1; a component that stays
        // 114 keeps script 0.
        EXPECT_EQ(entry.scriptTypeIndex, c.expectedClass == 218 ? -1 : 0);
    }
}
