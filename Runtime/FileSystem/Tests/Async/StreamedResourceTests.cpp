/*
 * These tests check the reference to a byte range in a data file: its comparison, its stored
 * layout, the resolving of its source path, and the read it leads to. A recording transfer stands
 * in for the binary writer, so field order and exact bytes can both be compared. The fixture-based
 * tests resolve sources against the data folder and a mounted archive prefix, then send a range
 * through the asynchronous reader, which must be running for that test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/Async/AsyncReadManager.h"
#include "Runtime/FileSystem/Async/StreamedResource.h"
#include "Runtime/FileSystem/Tests/FileSystemTestFixture.h"
#include "Runtime/FileSystem/Tests/TestHandlers.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"

namespace streamed_resource_tests
{
StreamedResource Resource(const char* source, uint64_t offset, uint64_t size)
{
    StreamedResource resource;
    resource.m_Source = source;
    resource.m_Offset = offset;
    resource.m_Size = size;
    return resource;
}

TEST(StreamedResource, EqualWhenAllThreeFieldsAreEqual)
{
    const StreamedResource base = Resource("a.resS", 16, 32);
    EXPECT_EQ(base, Resource("a.resS", 16, 32));
    // Each of the three differs from the base in one field only, so leaving any field out of the
    // comparison fails one of them.
    EXPECT_NE(base, Resource("b.resS", 16, 32));
    EXPECT_NE(base, Resource("a.resS", 17, 32));
    EXPECT_NE(base, Resource("a.resS", 16, 33));
}

// Writes what a transfer is given the way the binary writer lays it out
// (length, characters, padding to 4, 8-byte values), and notes every field.
class RecordingWriteTransfer
{
public:
    void Transfer(core::string& text, const char* name, uint32_t metaFlags)
    {
        fields.push_back(std::string(name) + ":string:" + std::to_string(metaFlags));
        const uint32_t length = static_cast<uint32_t>(text.size());
        // The length is copied in the machine's own byte order, as the 8-byte values are; the
        // expected arrays below are therefore little-endian.
        Append(&length, 4);
        Append(text.c_str(), text.size());
    }
    void Transfer(uint64_t& value, const char* name, uint32_t metaFlags)
    {
        fields.push_back(std::string(name) + ":UInt64:" + std::to_string(metaFlags));
        Append(&value, 8);
    }
    // Pads with zeros up to a multiple of 4 counted from the start of the output: a 4-byte length
    // and 5 characters make 9 bytes, so 3 are added.
    void Align()
    {
        fields.push_back("align");
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }

    std::vector<std::string> fields;
    std::vector<uint8_t> bytes;

private:
    void Append(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
};

TEST(StreamedResource, StoredFormIsSourceAlignedThenTheRange)
{
    // Five characters force padding, and the offset has eight different bytes, so a swapped or
    // shortened value would show.
    StreamedResource resource = Resource("abcde", 0x0102030405060708ULL, 9);
    RecordingWriteTransfer transfer;
    resource.Transfer(transfer);
    EXPECT_EQ(transfer.fields,
              (std::vector<std::string>{"m_Source:string:1", "align", "m_Offset:UInt64:1", "m_Size:UInt64:1"}));
    const std::vector<uint8_t> expected = {
        5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0,  // length, characters, padding
        8, 7, 6, 5, 4,   3,   2,   1,                  // m_Offset
        9, 0, 0, 0, 0,   0,   0,   0,                  // m_Size
    };
    EXPECT_EQ(transfer.bytes, expected);
    EXPECT_STREQ(StreamedResource::GetTypeString(), "StreamedResource");
}

TEST(StreamedResource, EmptySourceHasNoPadding)
{
    // The length alone fills 4 bytes and is already aligned, so the form is 4 + 0 + 8 + 8 = 20
    // bytes.
    StreamedResource resource = Resource("", 4, 2);
    RecordingWriteTransfer transfer;
    resource.Transfer(transfer);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(transfer.bytes, expected);
}

// --- sources from data files ------------------------------------------------------

class StreamedResourceSource : public FileSystemTest
{
protected:
    std::string DataFolder() { return PathOf("bundle/Data"); }

    // The resolved path, or "refused".
    std::string Resolve(const std::string& source)
    {
        // Starts with a value so that a refusal which leaves the output untouched is told apart
        // from one that clears it.
        core::string resolved("stale");
        if (!ResolveStreamedResourcePath(core::string(source.c_str()), resolved))
            return resolved.empty() ? "refused" : "refused, but resolved is not empty";
        return std::string(resolved.c_str(), resolved.size());
    }
};

TEST_F(StreamedResourceSource, ConfinedToTheDataFolderAndMountedArchives)
{
    // A local object that the front refers to while mounted, so it is unmounted at the end of the
    // test before it goes out of scope.
    PrefixHandler archive("archive:/");
    ASSERT_TRUE(Front().Mount(&archive));

    EXPECT_EQ(Resolve("sharedassets0.resource"), DataFolder() + "/sharedassets0.resource");
    EXPECT_EQ(Resolve("Raw/music.ogg"), DataFolder() + "/Raw/music.ogg");
    // Backslashes count as separators and come out as forward slashes, so the same rules apply to
    // both spellings.
    EXPECT_EQ(Resolve("Raw\\music.ogg"), DataFolder() + "/Raw/music.ogg");
    EXPECT_EQ(Resolve(DataFolder() + "/level0.resS"), DataFolder() + "/level0.resS");
    EXPECT_EQ(Resolve("./a/./b"), DataFolder() + "/a/b");
    EXPECT_EQ(Resolve("archive:/CAB-1/CAB-1.resS"), "archive:/CAB-1/CAB-1.resS");

    // Among these, "a/../../secret" goes down one folder and up two, ending one level above the
    // data folder, and the archive entry tries the same from the top of its prefix.
    const char* refused[] = {
        "", "/etc/passwd", "../secret", "a/../../secret", "a\\..\\..\\secret", "archive:/../x", "..",
    };
    for (const char* source : refused)
        EXPECT_EQ(Resolve(source), "refused") << "'" << source << "'";
    // The data folder itself is refused: a source has to name something below it.
    EXPECT_EQ(Resolve(DataFolder()), "refused");
    // "Data2" begins with the same characters as "Data" but is another folder, so the match has to
    // end at a separator.
    EXPECT_EQ(Resolve(DataFolder() + "2/x"), "refused");
    EXPECT_TRUE(Reported("'/etc/passwd' lies outside the data folder"));

    Front().Unmount(&archive);
}

TEST_F(StreamedResourceSource, ReadsTheRangeThroughTheAsynchronousReader)
{
    MakeDirectory(DataFolder());
    WriteFile(DataFolder() + "/sounds.resource", "....PAYLOAD....");
    // Ends with the test body, so the reader is stopped before the fixture's own teardown runs.
    StartupScope reader(StartupStep::AsyncReadManager);
    ASSERT_TRUE(reader.Succeeded());

    char buffer[7] = {};
    ReadCommand command;
    // Offset 4 skips the four dots and size 7 stops before the trailing ones, leaving just the
    // payload.
    ASSERT_TRUE(RequestStreamedResourceRead(Resource("sounds.resource", 4, 7), buffer, command));
    AsyncReadWaitForCompletion(command);
    EXPECT_EQ(command.status.load(), kReadCommandDone);
    EXPECT_EQ(std::string(buffer, 7), "PAYLOAD");

    // A refused source never reaches the queue, but its command is still marked failed, so a
    // caller that ignores the return value and waits gets an answer instead of hanging.
    ReadCommand refused;
    EXPECT_FALSE(RequestStreamedResourceRead(Resource("../../outside", 0, 1), buffer, refused));
    AsyncReadWaitForCompletion(refused);
    EXPECT_EQ(refused.status.load(), kReadCommandFailed);
}
}  // namespace streamed_resource_tests
