// The serialized-file writer and object reads: golden bytes of the newest
// format, round trips of objects through the plain, byte-swapped and
// checked read paths, and the queries the persistent manager asks.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Persistence/Tests/SerializedFile/SerializedFileTestSupport.h"

namespace serialized_file_writer_tests
{
// The values follow from count: 3 gives {30, 31}, -7 gives {-70, -69} and 12 gives {120, 121}. The
// asset has layout 1, so m_Scale is stored and m_Extra is not.
TestAsset MakeAsset(int32_t count, const char* name)
{
    TestAsset asset;
    asset.m_Count = count;
    asset.m_Scale = 2.5f;
    asset.m_Name = name;
    asset.m_Values.push_back(count * 10);
    asset.m_Values.push_back(count * 10 + 1);
    return asset;
}

// Compares the fields of layout 1 except m_Target. The size check must be fatal because the loop
// indexes both arrays with one counter. A fatal failure leaves just this helper, and the calling
// test runs on.
void ExpectSameFields(const TestAsset& read, const TestAsset& written)
{
    EXPECT_EQ(read.m_Count, written.m_Count);
    EXPECT_EQ(read.m_Scale, written.m_Scale);
    EXPECT_EQ(read.m_Name, written.m_Name);
    ASSERT_EQ(read.m_Values.size(), written.m_Values.size());
    for (size_t i = 0; i < read.m_Values.size(); ++i)
        EXPECT_EQ(read.m_Values[i], written.m_Values[i]);
}
}  // namespace serialized_file_writer_tests
using namespace serialized_file_writer_tests;

// Pins the layout byte for byte. The metadata takes 10 bytes of version string with its
// terminator, 4 of target, 1 of type-tree flag, four counts of 4 and 1 of trailing string: 32. The
// header's 20 bytes bring that to 52, which rounds up to 64, so 12 bytes of padding follow. With
// no objects, the file size equals the data offset.
TEST_F(SerializedFileTest, EmptyFileHasTheseBytes)
{
    SerializedFileWriter writer;
    dynamic_array<uint8_t> bytes(kMemTest);
    ASSERT_TRUE(writer.WriteToMemory(bytes));
    const uint8_t expected[] = {
        // header, big-endian
        0x00,
        0x00,
        0x00,
        0x20,  // metadata size 32
        0x00,
        0x00,
        0x00,
        0x40,  // file size 64
        0x00,
        0x00,
        0x00,
        0x11,  // version 17
        0x00,
        0x00,
        0x00,
        0x40,  // data offset 64 (header + metadata, aligned to 16)
        0x00,
        0x00,
        0x00,
        0x00,  // little-endian, reserved
        // metadata, little-endian
        '5',
        '.',
        '6',
        '.',
        '3',
        'f',
        '1',
        '\n',
        '2',
        0,  // version string
        0x09,
        0x00,
        0x00,
        0x00,  // build target 9
        0x01,  // type trees stored
        0x00,
        0x00,
        0x00,
        0x00,  // no types
        0x00,
        0x00,
        0x00,
        0x00,  // no objects
        0x00,
        0x00,
        0x00,
        0x00,  // no script references
        0x00,
        0x00,
        0x00,
        0x00,  // no external references
        0x00,  // trailing string
        // padding to the data offset
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
    };
    // The sizes must agree before the memcmp, which reads sizeof(expected) bytes from both sides.
    ASSERT_EQ(bytes.size(), sizeof(expected));
    EXPECT_EQ(0, std::memcmp(bytes.data(), expected, sizeof(expected)));
    SerializedObjectFile* file = OpenExpect(bytes, kSerializedFileLoaded);
    ASSERT_NE(file, nullptr);
    // No object can have path id 0, since AddObject refuses it, so 0 can stand for an empty file.
    EXPECT_EQ(file->GetHighestPathID(), 0);
}

// Round trip through the fast path: the stored layout equals the current one, so the object is
// read without matching fields by name, in the machine's byte order and in the other one.
TEST_F(SerializedFileTest, WrittenObjectsReadBackEqual)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        TestAsset first = MakeAsset(3, "first");
        TestAsset second = MakeAsset(-7, "a somewhat longer name");
        SerializedFileWriter writer(bigEndian);
        // Added out of order: written in path-id order.
        ASSERT_TRUE(writer.AddObject(second, 9));
        ASSERT_TRUE(writer.AddObject(first, 2));
        // Both assets have the same class and layout, so the writer shares one type record between
        // them instead of storing the tree twice.
        EXPECT_EQ(writer.GetTypeCount(), 1u);  // one layout, one record
        dynamic_array<uint8_t> bytes(kMemTest);
        ASSERT_TRUE(writer.WriteToMemory(bytes));

        SerializedObjectFile* file = OpenExpect(bytes, kSerializedFileLoaded);
        ASSERT_NE(file, nullptr);
        // A big-endian file counts as swapped on a little-endian machine, which is what this
        // comparison takes for granted.
        EXPECT_EQ(file->IsSwapped(), bigEndian);
        ASSERT_EQ(file->GetObjects().size(), 2u);
        EXPECT_EQ(file->GetObjects()[0].pathID, 2);
        EXPECT_EQ(file->GetObjects()[1].pathID, 9);
        for (const ObjectEntry& entry : file->GetObjects())
            EXPECT_EQ(entry.byteStart % 16, 0u);

        for (const auto& [pathID, written] : {std::pair<int64_t, const TestAsset*>{2, &first}, {9, &second}})
        {
            TestAsset read;
            const TypeTree* storedTree = nullptr;
            // Starts as the opposite of the expected answer, so that the check below fails if
            // ReadObject leaves the flag alone.
            bool checked = true;
            file->ReadObject(pathID, kReadForPersistentManager, true, &storedTree, &checked, read);
            ExpectSameFields(read, *written);
            EXPECT_FALSE(checked);  // the stored layout is the current one
            EXPECT_NE(storedTree, nullptr);
            EXPECT_TRUE(read.m_Persistent);
            // A read with a matching layout overwrites the fields without calling Reset first.
            // ChangedLayoutIsReadFieldByField shows the other case, with one reset.
            EXPECT_EQ(read.m_ResetCount, 0);
            EXPECT_EQ(read.m_HideFlags, 0);
        }
        // The comparison's verdict is kept on the type record, where it is looked up after the
        // objects have been read.
        EXPECT_EQ(file->GetTypes()[0].layoutState, kLayoutMatches);
    }
    EXPECT_TRUE(m_Reports.Reports().empty());
}

// Stores layout 1 and reads it into an object of layout 2. The fields are matched by name, so
// those after the difference must still be found at their stored positions, in both byte orders.
TEST_F(SerializedFileTest, ChangedLayoutIsReadFieldByField)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        TestAsset written = MakeAsset(12, "stored");
        SerializedFileWriter writer(bigEndian);
        ASSERT_TRUE(writer.AddObject(written, 1));
        dynamic_array<uint8_t> bytes(kMemTest);
        ASSERT_TRUE(writer.WriteToMemory(bytes));
        SerializedObjectFile* file = OpenExpect(bytes, kSerializedFileLoaded);
        ASSERT_NE(file, nullptr);

        TestAsset read(2);  // has "m_Extra" where the file has "m_Scale"
        // A value that neither the file nor the constructor supplies. If the reset before the read
        // were lost, 99 would survive, because the file has nothing to put into m_Extra.
        read.m_Extra = 99;
        bool checked = false;
        file->ReadObject(1, kReadPlain, false, nullptr, &checked, read);
        EXPECT_TRUE(checked);
        EXPECT_EQ(read.m_ResetCount, 1);
        EXPECT_EQ(read.m_Extra, 0);  // reset, not stored
        EXPECT_EQ(read.m_Count, 12);
        EXPECT_EQ(read.m_Name, "stored");
        ASSERT_EQ(read.m_Values.size(), 2u);
        // 12 * 10 + 1, from MakeAsset. In the file m_Values comes after m_Scale, which this object
        // lacks, so a right value here shows that the unmatched bytes were passed over.
        EXPECT_EQ(read.m_Values[1], 121);
        EXPECT_FALSE(read.m_Persistent);
        EXPECT_EQ(file->GetTypes()[0].layoutState, kLayoutDiffers);
    }
}

// The hide flags come from the option given when the file is opened, not from stored data: the
// same kind of read without the option leaves them at 0 in WrittenObjectsReadBackEqual.
TEST_F(SerializedFileTest, ObjectsOfBuiltinResourceFilesAreHidden)
{
    TestAsset written = MakeAsset(1, "builtin");
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(written, 1));
    dynamic_array<uint8_t> bytes(kMemTest);
    ASSERT_TRUE(writer.WriteToMemory(bytes));
    SerializedObjectFile* file = OpenExpect(bytes, kSerializedFileLoaded, kBuiltinResourcesFileOption);
    ASSERT_NE(file, nullptr);
    TestAsset read;
    file->ReadObject(1, kReadForPersistentManager, true, nullptr, nullptr, read);
    EXPECT_EQ(read.m_HideFlags, 63);

    // Absent path ids read nothing.
    TestAsset untouched;
    // 5 is neither the constructor's 0 nor the stored 1, so a reset or a read of the wrong object
    // would show.
    untouched.m_Count = 5;
    file->ReadObject(2, kReadForPersistentManager, true, nullptr, nullptr, untouched);
    EXPECT_EQ(untouched.m_Count, 5);
}

namespace serialized_file_writer_tests
{
// Builds the smallest tree the writer accepts: the root node alone, with both of its names set.
// Without the names AddType refuses the tree, as WriterRefusesBadObjects shows.
TypeTree NamedTree()
{
    TypeTree tree(kMemTest);
    tree.SetTypeName(0, "ProducibleTestClass");
    tree.SetFieldName(0, "Base");
    return tree;
}
}  // namespace serialized_file_writer_tests
using namespace serialized_file_writer_tests;

TEST_F(SerializedFileTest, WriterRefusesBadObjects)
{
    SerializedFileWriter writer;
    const TypeTree tree = NamedTree();
    // The first and so far only type, so type + 1 below is an index that no record has.
    const uint32_t type = writer.AddType(kProducibleTestClassID, tree);
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_TRUE(writer.AddObject(1, type, data, sizeof(data)));
    EXPECT_FALSE(writer.AddObject(1, type, data, sizeof(data)));  // path id taken
    EXPECT_FALSE(writer.AddObject(0, type, data, sizeof(data)));
    EXPECT_FALSE(writer.AddObject(-3, type, data, sizeof(data)));
    EXPECT_FALSE(writer.AddObject(2, type + 1, data, sizeof(data)));  // no such type
    // A tree whose names lie outside its buffer would make the file unreadable.
    const uint32_t malformed = writer.AddType(kProducibleTestClassID, TypeTree(kMemTest));
    EXPECT_EQ(malformed, SerializedFileWriter::kNoType);
    // A caller that ignores the failed AddType ends up here: kNoType is refused like any other
    // index without a record.
    EXPECT_FALSE(writer.AddObject(2, malformed, data, sizeof(data)));
    // One report for each refusal: the repeated path id, 0, -3, the missing type, the malformed
    // tree and the object that names kNoType. The refused calls add nothing, so the object count
    // stays at 1.
    EXPECT_EQ(m_Reports.Reports().size(), 6u);
    EXPECT_EQ(writer.GetObjectCount(), 1u);
}

// The writer takes objects of any class id. It is the reader that sorts out which of them can be
// produced, so this file mixes a producible class, an abstract one and one the registry does not
// know.
TEST_F(SerializedFileTest, ProducibleObjectsAndTheirScripts)
{
    SerializedFileWriter writer;
    const TypeTree tree = NamedTree();
    const int16_t script = writer.AddScriptReference({1, 11500});
    // Adding an equal reference again returns the existing index, so callers need not remember
    // what they have added.
    EXPECT_EQ(writer.AddScriptReference({1, 11500}), script);
    ExternalReference scripts;
    scripts.pathName = "scripts.assets";
    // External references are numbered from 1, and a repeat gets the number of the first.
    EXPECT_EQ(writer.AddExternalReference(scripts), 1);
    EXPECT_EQ(writer.AddExternalReference(scripts), 1);

    const uint32_t producible = writer.AddType(kProducibleTestClassID, tree, script);
    const uint32_t abstractClass = writer.AddType(8, tree);  // abstract: never produced
    const uint32_t unknown = writer.AddType(5555, tree);     // not a class of this build
    const uint8_t data[8] = {};
    ASSERT_TRUE(writer.AddObject(4, producible, data, 8));
    ASSERT_TRUE(writer.AddObject(6, abstractClass, data, 8));
    ASSERT_TRUE(writer.AddObject(7, unknown, data, 8));
    ASSERT_TRUE(writer.AddObject(10, producible, data, 8));
    dynamic_array<uint8_t> bytes(kMemTest);
    ASSERT_TRUE(writer.WriteToMemory(bytes));
    SerializedObjectFile* file = OpenExpect(bytes, kSerializedFileLoaded);
    ASSERT_NE(file, nullptr);

    dynamic_array<int64_t> pathIDs(kMemTest);
    file->GetAllPathIDs(pathIDs);
    // Path ids 6 and 7 are left out because their classes cannot be produced. Even so, 7 is in the
    // object table, so IsAvailable answers true while GetType has no class to return.
    ASSERT_EQ(pathIDs.size(), 2u);
    EXPECT_EQ(pathIDs[0], 4);
    EXPECT_EQ(pathIDs[1], 10);
    EXPECT_TRUE(file->IsAvailable(7));
    EXPECT_EQ(file->GetType(7), nullptr);

    const TypeRecord* type = nullptr;
    LocalSerializedObjectIdentifier scriptOf;
    MemoryLabel label = kMemDefault;
    ASSERT_TRUE(file->GetProduceData(4, type, scriptOf, label));
    EXPECT_EQ(type, FindTypeByClassID(kProducibleTestClassID));
    EXPECT_EQ(scriptOf, (LocalSerializedObjectIdentifier{1, 11500}));
    EXPECT_EQ(label, kMemBaseObject);
    // An abstract class still gets an answer. Its type was added without a script, so scriptOf
    // must change from the {1, 11500} of the call before to {-1, 0}. Path id 5 was never added,
    // and that is what makes the last call fail.
    ASSERT_TRUE(file->GetProduceData(6, type, scriptOf, label));
    EXPECT_EQ(scriptOf, (LocalSerializedObjectIdentifier{-1, 0}));
    EXPECT_FALSE(file->GetProduceData(5, type, scriptOf, label));
}
