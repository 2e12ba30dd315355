// Archived sessions: the folder name and session id, the "e" line format read
// back through chunks of any size, the durable appends and rewrites, the caps
// on file sizes, and deletion with its diagnostics when the file system
// refuses it.

#include <gtest/gtest.h>

#include <xxhash.h>

#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/OnlineServices/CloudService/Tests/CloudServiceTestSupport.h"

namespace session_buffer_tests
{
using namespace cloud_service_test;

class SessionBufferTest : public CloudServiceTest
{
protected:
    void SetUp() override
    {
        CloudServiceTest::SetUp();
        m_Archive = Folder("ArchivedEvents");
        m_Buffer.archiveFolder = m_Archive.c_str();
    }
    void Add(SessionBuffer& buffer, const std::string& text, uint32_t flags = 0)
    {
        EventRecord* record = Event(text, flags);
        buffer.AddEvent(record);
        record->Release();
    }
    std::string Events(const SessionBuffer& buffer) const
    {
        return ReadWhole(m_Archive + "/" + buffer.folderName.c_str() + "/e");
    }
    // The texts and flags of a buffer's events, one "flags:text" per line.
    static std::string Dump(const SessionBuffer& buffer)
    {
        std::string dump;
        for (EventRecord* record : buffer.events)
            dump += std::to_string(record->flags) + ":" + record->text.c_str() + "\n";
        return dump;
    }

    std::string m_Archive;
    SessionBuffer m_Buffer;
    char m_ReadBuffer[2048];
};

TEST_F(SessionBufferTest, SavesItsFolderUnderTheSessionIdAndHeaderHash)
{
    m_Buffer.header = R"({"appid":"a"})";
    m_Buffer.headerUnsaved = true;
    Add(m_Buffer, R"({"n":1})");
    Add(m_Buffer, R"({"n":2})", 2);
    EXPECT_EQ(m_Buffer.creationTime, 1700000000u);
    EXPECT_EQ(m_Buffer.sessionId, uint64_t(1700000000u) * 100000 + m_Buffer.counter);
    ASSERT_TRUE(m_Buffer.Save());
    const uint32_t hash = XXH32(m_Buffer.header.c_str(), m_Buffer.header.size(), 0x8f37154b);
    EXPECT_STREQ(m_Buffer.folderName.c_str(),
                 Format("%llu.%08x", static_cast<unsigned long long>(m_Buffer.sessionId), hash).c_str());
    EXPECT_FALSE(m_Buffer.eventsUnsaved);
    EXPECT_FALSE(m_Buffer.headerUnsaved);
    const std::string folder = m_Archive + "/" + m_Buffer.folderName.c_str();
    EXPECT_EQ(FolderNames(folder), (std::set<std::string>{"e", "s"})) << "no key, no \"g\"; no temporary left";
    EXPECT_EQ(ReadWhole(folder + "/s"), R"({"appid":"a"})");
    EXPECT_EQ(Events(m_Buffer), "{\"n\":1}\n(2){\"n\":2}\n");

    // Later events are appended to the same file.
    Add(m_Buffer, R"({"n":3})", 1);
    ASSERT_TRUE(m_Buffer.Save());
    EXPECT_EQ(Events(m_Buffer), "{\"n\":1}\n(2){\"n\":2}\n(1){\"n\":3}\n");
    // Removing events rewrites it.
    m_Buffer.RemoveFront(2);
    EXPECT_EQ(m_Buffer.flaggedEvents, 1u);
    ASSERT_TRUE(m_Buffer.SaveEvents());
    EXPECT_EQ(Events(m_Buffer), "(1){\"n\":3}\n");

    // Consecutive buffers count on.
    SessionBuffer next;
    next.archiveFolder = m_Archive.c_str();
    next.AssignSessionId();
    EXPECT_EQ(uint16_t(next.counter), uint16_t(m_Buffer.counter + 1));
}

TEST_F(SessionBufferTest, KeyAndLineBreaksInsideTexts)
{
    m_Buffer.key = "3|http://127.0.0.1/x";
    m_Buffer.headerUnsaved = true;
    Add(m_Buffer, "{\"a\":\n1}");
    Add(m_Buffer, "(5)looks flagged");
    ASSERT_TRUE(m_Buffer.Save());
    EXPECT_EQ(ReadWhole(m_Archive + "/" + m_Buffer.folderName.c_str() + "/g"), "3|http://127.0.0.1/x");
    EXPECT_EQ(Events(m_Buffer), "{\"a\": 1}\n(0)(5)looks flagged\n") << "one event stays one line, and reads back";
    SessionBuffer loaded;
    loaded.archiveFolder = m_Archive.c_str();
    ASSERT_TRUE(loaded.Load(m_Buffer.folderName, m_ReadBuffer, sizeof m_ReadBuffer));
    EXPECT_EQ(Dump(loaded), "0:{\"a\": 1}\n0:(5)looks flagged\n");
    EXPECT_STREQ(loaded.key.c_str(), "3|http://127.0.0.1/x");
}

TEST_F(SessionBufferTest, LoadsLinesThroughChunksOfAnySize)
{
    const std::string name = "170000000000042.0badf00d";
    const std::string lines = "(2){\"flagged\":2}\n"
                              "{\"plain\":1}\n"
                              "\n"
                              "(a)not json\n"
                              "(12)\n"
                              "(4294967296){\"too big\":1}\n"
                              "(7{\"open\":1}\n"
                              "{\"torn\":";
    WriteWhole(m_Archive + "/" + name + "/e", lines);
    WriteWhole(m_Archive + "/" + name + "/s", R"({"h":1})");
    const std::string expected = "2:{\"flagged\":2}\n"
                                 "0:{\"plain\":1}\n"
                                 "0:(a)not json\n"
                                 "12:\n"
                                 "0:(4294967296){\"too big\":1}\n"
                                 "0:(7{\"open\":1}\n";
    for (size_t chunk : {size_t(1), size_t(2), size_t(7), size_t(2048)})
    {
        SessionBuffer buffer;
        buffer.archiveFolder = m_Archive.c_str();
        ASSERT_TRUE(buffer.Load(name.c_str(), m_ReadBuffer, chunk)) << chunk;
        EXPECT_EQ(Dump(buffer), expected) << "chunks of " << chunk << ": a torn last line is not read";
        EXPECT_EQ(buffer.sessionId, 170000000000042ull);
        EXPECT_EQ(buffer.creationTime, 1700000000u);
        EXPECT_EQ(buffer.counter, 42u);
        EXPECT_STREQ(buffer.header.c_str(), R"({"h":1})");
        EXPECT_TRUE(buffer.key.empty());
        EXPECT_FALSE(buffer.eventsUnsaved);
    }

    // A save after a torn line rewrites the file rather than appending to it.
    SessionBuffer buffer;
    buffer.archiveFolder = m_Archive.c_str();
    ASSERT_TRUE(buffer.Load(name.c_str(), m_ReadBuffer, sizeof m_ReadBuffer));
    Add(buffer, R"({"new":1})");
    ASSERT_TRUE(buffer.SaveEvents());
    EXPECT_EQ(ReadWhole(m_Archive + "/" + name + "/e").find("torn"), std::string::npos);
}

TEST_F(SessionBufferTest, UnreadableSessionsFailToLoad)
{
    SessionBuffer buffer;
    buffer.archiveFolder = m_Archive.c_str();
    EXPECT_FALSE(buffer.Load("1.00000000", m_ReadBuffer, sizeof m_ReadBuffer)) << "no folder";

    WriteWhole(m_Archive + "/2.00000000/e", std::string(SessionBuffer::kMaxEventFileSize + 1, '{'));
    EXPECT_FALSE(buffer.Load("2.00000000", m_ReadBuffer, sizeof m_ReadBuffer)) << "an oversize \"e\", no \"s\"";
    EXPECT_TRUE(buffer.events.empty());

    WriteWhole(m_Archive + "/3.00000000/s", "{}");
    EXPECT_TRUE(buffer.Load("3.00000000", m_ReadBuffer, sizeof m_ReadBuffer)) << "a header alone loads";
    EXPECT_TRUE(buffer.events.empty());

    std::filesystem::create_directories(m_Archive + "/4.00000000/e");
    EXPECT_FALSE(buffer.Load("4.00000000", m_ReadBuffer, sizeof m_ReadBuffer)) << "\"e\" is a folder";
}

TEST_F(SessionBufferTest, DeletesOnlyPlainFoldersAndReportsWhatStayed)
{
    m_Buffer.headerUnsaved = true;
    Add(m_Buffer, "{}");
    ASSERT_TRUE(m_Buffer.Save());
    const std::string name = m_Buffer.folderName.c_str();
    for (const char* bad : {"", ".", "..", "../ArchivedEvents", "a/b"})
        EXPECT_FALSE(m_Buffer.Delete(bad)) << bad;
    EXPECT_TRUE(std::filesystem::exists(m_Archive));

    RefusingDeletionHandler& refusing = RefuseDeletionsBelow(m_Archive);
    refusing.refused = {"e"};
    EXPECT_FALSE(m_Buffer.Delete(name.c_str()));
    EXPECT_EQ(m_Buffer.diagnostics.eventsResult, 0);
    EXPECT_EQ(m_Buffer.diagnostics.headerResult, 1);
    EXPECT_EQ(m_Buffer.diagnostics.eventsLocked, 0);
    EXPECT_EQ(ReadWhole(m_Archive + "/" + name + "/e"), "\n}\n") << "its first byte was spoilt";
    EXPECT_FALSE(std::filesystem::exists(m_Archive + "/" + name + "/s"));

    EXPECT_TRUE(m_Buffer.MarkSent(name.c_str()));
    EXPECT_TRUE(m_Buffer.HasSentMarker(name.c_str()));
    WriteWhole(m_Archive + "/" + name + "/s", "{}");
    EXPECT_FALSE(m_Buffer.Delete(name.c_str()));
    EXPECT_EQ(FolderNames(m_Archive + "/" + name), (std::set<std::string>{"d", "e"}))
        << "the marker outlives the file that stayed";
    refusing.refused.clear();
    EXPECT_TRUE(m_Buffer.Delete(name.c_str()));
    EXPECT_FALSE(std::filesystem::exists(m_Archive + "/" + name));

    // A link in the archive is removed, never what it points at.
    const std::string outside = Folder("outside");
    WriteWhole(outside + "/keep", "precious");
    std::filesystem::create_directory_symlink(outside, m_Archive + "/5.00000000");
    EXPECT_TRUE(m_Buffer.Delete("5.00000000"));
    EXPECT_EQ(ReadWhole(outside + "/keep"), "precious");
}
}  // namespace session_buffer_tests
