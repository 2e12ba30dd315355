#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/Tests/ArchiveFileSystem/ArchiveTestFiles.h"
#include "Runtime/FileSystem/Tests/FileSystemTestFixture.h"

namespace archive_file_system_tests
{
using ArchiveTestFiles::Directory;
using ArchiveTestFiles::File;

// An archive handler rooted at the test's "Data" folder. Entries are bound to
// it directly, as the handler chain or the asset-bundle handler would.
class ArchiveFileSystemTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        m_Data = PathOf("Data");
        MakeDirectory(m_Data);
        m_Archive = std::make_unique<ArchiveFileSystem>((m_Data + "/").c_str());
    }

    void TearDown() override
    {
        m_Archive.reset();
        FileSystemTest::TearDown();
    }

    std::string DataPath(const std::string& name) const { return m_Data + "/" + name; }

    bool Mount(const std::string& name, const std::vector<ArchiveTestFiles::Entry>& entries,
               const char* mountPoint = nullptr, uint16_t compression = 0, uint32_t blockSize = 0)
    {
        ArchiveTestFiles::WriteArchive(DataPath(name), entries, compression, blockSize);
        return m_Archive->MountArchive(DataPath(name).c_str(), mountPoint);
    }

    FileEntryData Bound(const std::string& path)
    {
        FileEntryData entry(path.c_str());
        m_Archive->AttachEntry(entry);
        return entry;
    }

    // The whole node read through an accessor; "<failed>" when it cannot be
    // opened or read.
    std::string ReadNode(const std::string& path)
    {
        FileAccessor file;
        if (!file.Open(Bound(path), kFileOpenRead))
            return "<failed>";
        std::string bytes(file.Size(), '\0');
        uint64_t read = 0;
        if (!bytes.empty() && (!file.Read(bytes.size(), bytes.data(), read) || read != bytes.size()))
            return "<failed>";
        return bytes;
    }

    std::vector<std::string> EnumeratePaths(const std::string& path, bool recursive, uint32_t filter,
                                            bool* result = nullptr)
    {
        FileEntryData entry = Bound(path);
        FileEntryInfoList records(kMemTempAlloc);
        const bool ok = m_Archive->Enumerate(entry, records, recursive, nullptr, filter);
        if (result != nullptr)
            *result = ok;
        std::vector<std::string> paths;
        for (const FileEntryInfo& record : records)
            paths.push_back(std::string(record.path) + (record.isDirectory ? "/" : ""));
        return paths;
    }

    std::string m_Data;
    std::unique_ptr<ArchiveFileSystem> m_Archive;
};

// --- mounting and reading ----------------------------------------------------

TEST_F(ArchiveFileSystemTest, NodesReadBackInEveryCompression)
{
    const std::string big = ArchiveTestFiles::MakeText(5000, 'b');
    for (uint16_t compression : {0, 1, 2, 3})
    {
        SCOPED_TRACE(compression);
        m_Archive = std::make_unique<ArchiveFileSystem>(m_Data.c_str());
        const std::string name = "data" + std::to_string(compression) + ".ombra3d";
        ASSERT_TRUE(
            Mount(name, {File("small", "hello"), File("big", big), File("empty", "")}, nullptr, compression, 1024));
        EXPECT_EQ(ReadNode(DataPath("small")), "hello");
        EXPECT_EQ(ReadNode(DataPath("big")), big);  // crosses five blocks
        EXPECT_EQ(ReadNode(DataPath("empty")), "");
    }
    EXPECT_TRUE(m_Capture.Reports().empty());
}

TEST_F(ArchiveFileSystemTest, PathsResolveThroughRootFolderOrAsKeys)
{
    const std::string other = PathOf("Elsewhere");
    MakeDirectory(other);
    ArchiveTestFiles::WriteArchive(other + "/extra.ombra3d", {File("inside", "x")});
    ASSERT_TRUE(Mount("data.ombra3d", {File("a", "A"), Directory("dir"), File("dir/b", "B")}));
    ASSERT_TRUE(m_Archive->MountArchive((other + "/extra.ombra3d").c_str()));

    struct Case
    {
        std::string path;
        std::string key;
        bool exists;
    };
    const Case cases[] = {
        {DataPath("a"), "a", true},
        {DataPath("dir/b"), "dir/b", true},
        {"a", "a", true},                                         // a bare key
        {"/a", "a", true},                                        // one leading "/" dropped
        {m_Data, "", false},                                      // the root itself
        {PathOf("DataX/a"), PathOf("DataX/a").substr(1), false},  // a sibling of the root is not inside it
        {other + "/inside", "inside", true},                      // through the archive's own folder
        {DataPath("missing"), "missing", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(std::string(m_Archive->MakeRelativePath(c.path.c_str()).c_str()), c.key);
        FileEntryData entry = Bound(c.path);
        EXPECT_EQ(m_Archive->Exists(entry), c.exists);
    }
}

TEST_F(ArchiveFileSystemTest, PathQueries)
{
    ASSERT_TRUE(Mount("data.ombra3d", {Directory("dir"), File("dir/a", "12345"), File("top", "t")}));

    EXPECT_TRUE(m_Archive->CanHandlePath(DataPath("anything").c_str()));
    EXPECT_TRUE(m_Archive->CanHandlePath(("prefix:" + DataPath("x")).c_str()));  // contains the root
    EXPECT_FALSE(m_Archive->CanHandlePath("top"));
    EXPECT_TRUE(m_Archive->IsAbsolutePath(DataPath("x").c_str()));
    EXPECT_FALSE(m_Archive->IsAbsolutePath("top"));
    EXPECT_EQ(std::string(m_Archive->ToAbsolutePath("top").c_str()), DataPath("top"));
    EXPECT_EQ(std::string(m_Archive->ToAbsolutePath(DataPath("top").c_str()).c_str()), DataPath("top"));
    EXPECT_STREQ(m_Archive->GetFileName("dir/a"), "dir/a");
    EXPECT_STREQ(m_Archive->GetName(), "Archive");

    core::string parent;
    EXPECT_TRUE(m_Archive->GetParentPath(DataPath("dir/a").c_str(), parent));
    EXPECT_EQ(std::string(parent.c_str()), DataPath("dir"));
    EXPECT_FALSE(m_Archive->GetParentPath("top", parent));

    FileEntryData directory = Bound(DataPath("dir"));
    FileEntryData file = Bound(DataPath("dir/a"));
    FileEntryData missing = Bound(DataPath("none"));
    EXPECT_TRUE(m_Archive->IsDirectory(directory));
    EXPECT_FALSE(m_Archive->IsDirectory(file));
    EXPECT_FALSE(m_Archive->IsDirectory(missing));
    EXPECT_EQ(m_Archive->Size(file), 5u);
    EXPECT_EQ(m_Archive->Size(missing), 0u);
    EXPECT_EQ(m_Archive->GetModificationTime(file), DateTime());
}

TEST_F(ArchiveFileSystemTest, OnlyReadingOpensANode)
{
    ASSERT_TRUE(Mount("data.ombra3d", {File("a", "A")}));
    for (uint32_t mode : {kFileOpenWrite, kFileOpenReadWrite, kFileOpenAppend})
    {
        FileEntryData entry = Bound(DataPath("a"));
        EXPECT_FALSE(m_Archive->Open(entry, mode, 0)) << mode;
        EXPECT_EQ(entry.m_File, nullptr);
    }
    FileEntryData missing = Bound(DataPath("missing"));
    EXPECT_FALSE(m_Archive->Open(missing, kFileOpenRead, 0));
    EXPECT_EQ(missing.m_Error, kFileErrorNone);  // a miss is no error: a chain asks the next handler
    EXPECT_FALSE(PathExists(DataPath("a")));
    EXPECT_FALSE(m_Archive->Close(missing));
}

TEST_F(ArchiveFileSystemTest, EverythingButReadingIsRefused)
{
    ASSERT_TRUE(Mount("data.ombra3d", {File("a", "A")}));
    const std::string archiveBytes = ReadFile(DataPath("data.ombra3d"));
    FileEntryData entry = Bound(DataPath("a"));
    FileEntryData target = Bound(DataPath("b"));

    EXPECT_FALSE(m_Archive->CreateAsFile(target));
    EXPECT_FALSE(m_Archive->CreateAsDirectory(target));
    EXPECT_FALSE(m_Archive->Delete(entry, false));
    EXPECT_FALSE(m_Archive->DeleteRecursive(entry));
    EXPECT_FALSE(m_Archive->SetFlags(entry, 1, 1));
    EXPECT_FALSE(m_Archive->Touch(entry));
    EXPECT_FALSE(m_Archive->Lock(entry, kFileLockExclusive));
    EXPECT_FALSE(m_Archive->Copy(entry, target));
    EXPECT_FALSE(m_Archive->IsLocked(entry));
    EXPECT_FALSE(m_Archive->CanOpen(entry, kFileOpenRead));
    EXPECT_EQ(entry.m_Error, kFileErrorNone);
    EXPECT_EQ(target.m_Error, kFileErrorNone);

    EXPECT_FALSE(m_Archive->Move(entry, target));
    EXPECT_EQ(entry.m_Error, kFileErrorNotSupported);
    EXPECT_EQ(m_Archive->ReservedPointerQuery(target), nullptr);
    EXPECT_EQ(target.m_Error, kFileErrorNotSupported);

    EXPECT_TRUE(m_Archive->Exists(entry));
    EXPECT_FALSE(PathExists(DataPath("b")));
    EXPECT_EQ(ReadFile(DataPath("data.ombra3d")), archiveBytes);

    FileAccessor file;
    ASSERT_TRUE(file.Open(entry, kFileOpenRead));
    uint64_t written = 1;
    EXPECT_FALSE(file.Write(1, "x", written));
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(file.SetLength(0));
}

// --- reads and seeks of an open node -----------------------------------------

TEST_F(ArchiveFileSystemTest, ReadsStopAtTheNodesEnd)
{
    // The neighbours make sure a read never strays into another node.
    ASSERT_TRUE(Mount("data.ombra3d", {File("before", "<<<<"), File("node", "0123456789"), File("after", ">>>>")}));
    FileAccessor file;
    ASSERT_TRUE(file.Open(Bound(DataPath("node")), kFileOpenRead));

    struct Case
    {
        const char* name;
        uint64_t position;
        uint64_t size;
        bool ok;
        std::string bytes;
    };
    const Case cases[] = {
        {"start", 0, 4, true, "0123"},           {"middle", 3, 4, true, "3456"},
        {"cut at the end", 7, 100, true, "789"}, {"at the size", 10, 4, true, ""},
        {"beyond the size", 11, 4, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        char buffer[128] = {};
        uint64_t read = 99;
        EXPECT_EQ(file.ReadAt(c.position, c.size, buffer, read), c.ok);
        EXPECT_EQ(std::string(buffer, read), c.bytes);
    }

    // Read continues from where the last read ended.
    char buffer[4];
    uint64_t read = 0;
    ASSERT_TRUE(file.ReadAt(2, 3, buffer, read));
    EXPECT_EQ(file.Position(), 5u);
    ASSERT_TRUE(file.Read(3, buffer, read));
    EXPECT_EQ(std::string(buffer, read), "567");
    EXPECT_EQ(file.Position(), 8u);
}

TEST_F(ArchiveFileSystemTest, SeeksStayInsideTheNode)
{
    ASSERT_TRUE(Mount("data.ombra3d", {File("node", std::string(20, 'n'))}));
    struct Case
    {
        const char* name;
        uint64_t start;
        int64_t offset;
        int origin;
        bool ok;
        uint64_t position;  // after the seek
    };
    const Case cases[] = {
        {"start", 7, 3, kFileSeekBegin, true, 3},
        {"last byte", 0, 19, kFileSeekBegin, true, 19},
        {"exactly the size", 0, 20, kFileSeekBegin, false, 0},
        {"before the start", 4, -1, kFileSeekBegin, false, 4},
        {"forward from current", 5, 10, kFileSeekCurrent, true, 15},
        {"back from current", 5, -5, kFileSeekCurrent, true, 0},
        {"current past the end", 5, 15, kFileSeekCurrent, false, 5},
        {"from the end", 0, 4, kFileSeekEnd, true, 16},
        {"the end itself", 3, 0, kFileSeekEnd, false, 3},
        {"beyond the start from the end", 3, 21, kFileSeekEnd, false, 3},
        {"huge offset does not wrap", 5, INT64_MAX, kFileSeekCurrent, false, 5},
        {"unknown origin counts from the start", 9, 2, 42, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FileAccessor file;
        ASSERT_TRUE(file.Open(Bound(DataPath("node")), kFileOpenRead));
        if (c.start != 0)
        {
            ASSERT_TRUE(file.Seek(int64_t(c.start), kFileSeekBegin));
        }
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.ok);
        EXPECT_EQ(file.Position(), c.position);
    }
}

TEST_F(ArchiveFileSystemTest, OpenFileKeepsItsArchiveAfterTheHandlerIsGone)
{
    ASSERT_TRUE(Mount("data.ombra3d", {File("a", "alive")}));
    // The open node holds its own references on the reader: taken out of its
    // entry, it stays readable after the handler (and its readers) are gone.
    IFile* node = nullptr;
    {
        FileEntryData entry = Bound(DataPath("a"));
        ASSERT_TRUE(m_Archive->Open(entry, kFileOpenRead, 0));
        EXPECT_EQ(entry.m_Handler, m_Archive.get());
        EXPECT_EQ(entry.m_AccessorHandler, m_Archive.get());
        node = static_cast<IFile*>(entry.m_File);
        entry.m_File = nullptr;
    }
    m_Archive.reset();

    char buffer[5];
    uint64_t read = 0;
    ASSERT_TRUE(node->ReadAt(0, 5, buffer, read));
    EXPECT_EQ(std::string(buffer, read), "alive");
    EXPECT_EQ(node->Size(), 5u);
    EXPECT_TRUE(node->Close());
    EXPECT_FALSE(node->IsValid());
    EXPECT_FALSE(node->ReadAt(0, 5, buffer, read));
    OMBRA_DELETE(node, kMemFile);
}

TEST_F(ArchiveFileSystemTest, NodeOfAVanishedArchiveOpensButCannotBeRead)
{
    ASSERT_TRUE(Mount("data.ombra3d", {File("a", "A")}));
    std::filesystem::remove(DataPath("data.ombra3d"));

    FileAccessor file;
    ASSERT_TRUE(file.Open(Bound(DataPath("a")), kFileOpenRead));
    char buffer[1];
    uint64_t read = 0;
    EXPECT_FALSE(file.ReadAt(0, 1, buffer, read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(Reported("Unable to open archive file: " + DataPath("data.ombra3d")));
    EXPECT_TRUE(file.Close());
}

TEST_F(ArchiveFileSystemTest, ConcurrentReadersSeeTheirOwnNodes)
{
    std::vector<ArchiveTestFiles::Entry> entries;
    for (char c = 'a'; c < 'a' + 6; ++c)
        entries.push_back(File(std::string(1, c), ArchiveTestFiles::MakeText(3000 + size_t(c), c)));
    ASSERT_TRUE(Mount("data.ombra3d", entries, nullptr, 2, 1000));

    std::vector<std::string> results(entries.size() * 4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] { results[t] = ReadNode(DataPath(entries[t % entries.size()].path)); });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < results.size(); ++t)
        EXPECT_EQ(results[t], entries[t % entries.size()].contents) << t;
}

// --- mounting ------------------------------------------------------------------

TEST_F(ArchiveFileSystemTest, MountFailures)
{
    ASSERT_TRUE(Mount("data.ombra3d", {File("a", "A")}));
    EXPECT_FALSE(m_Archive->MountArchive(DataPath("data.ombra3d").c_str()));  // the same path again
    EXPECT_TRUE(m_Capture.Reports().empty());

    WriteFile(DataPath("junk.ombra3d"), "not an archive at all");
    EXPECT_FALSE(m_Archive->MountArchive(DataPath("junk.ombra3d").c_str()));
    EXPECT_TRUE(Reported("Unable to read header from archive file: " + DataPath("junk.ombra3d")));

    EXPECT_FALSE(m_Archive->MountArchive(DataPath("absent.ombra3d").c_str()));
    EXPECT_TRUE(Reported("Unable to open archive file: " + DataPath("absent.ombra3d")));

    EXPECT_EQ(ReadNode(DataPath("a")), "A");  // the first archive still serves
}

TEST_F(ArchiveFileSystemTest, MountPointPrefixesTheKeys)
{
    ASSERT_TRUE(Mount("bundle", {File("a", "A"), File("dir/b", "B")}, "CAB-1"));
    EXPECT_EQ(ReadNode(DataPath("CAB-1/a")), "A");
    EXPECT_EQ(ReadNode(DataPath("CAB-1/dir/b")), "B");
    EXPECT_EQ(ReadNode(DataPath("a")), "<failed>");
}

TEST_F(ArchiveFileSystemTest, LaterReaderWinsAndRemovalTakesOnlyItsOwnKeys)
{
    ArchiveTestFiles::WriteArchive(DataPath("first"), {File("shared", "first"), File("only-first", "1")});
    ArchiveTestFiles::WriteArchive(DataPath("second"), {File("shared", "second"), File("only-second", "2")});
    auto open = [&](const char* name) {
        ArchiveStorageReader* reader = OMBRA_NEW(ArchiveStorageReader, kMemFile)();
        EXPECT_EQ(reader->Open(DataPath(name).c_str(), 0), 0);
        reader->ReleaseFile();
        return reader;
    };
    ArchiveStorageReader* first = open("first");
    ArchiveStorageReader* second = open("second");

    EXPECT_FALSE(m_Archive->HasReaders());
    EXPECT_TRUE(m_Archive->AddReader(first));
    EXPECT_TRUE(m_Archive->AddReader(second));
    EXPECT_TRUE(m_Archive->AddReader(second));  // twice: nothing changes
    EXPECT_TRUE(m_Archive->HasReaders());
    EXPECT_EQ(ReadNode(DataPath("shared")), "second");

    // Removing the later reader takes the shared key away altogether.
    EXPECT_TRUE(m_Archive->RemoveReader(second));
    EXPECT_FALSE(m_Archive->RemoveReader(second));
    EXPECT_EQ(ReadNode(DataPath("shared")), "<failed>");
    EXPECT_EQ(ReadNode(DataPath("only-first")), "1");
    EXPECT_EQ(ReadNode(DataPath("only-second")), "<failed>");

    // Removing an earlier reader leaves the key a later one serves.
    EXPECT_TRUE(m_Archive->AddReader(second));
    EXPECT_TRUE(m_Archive->RemoveReader(first));
    EXPECT_EQ(ReadNode(DataPath("shared")), "second");
    EXPECT_EQ(ReadNode(DataPath("only-first")), "<failed>");
    EXPECT_TRUE(m_Archive->RemoveReader(second));
    EXPECT_FALSE(m_Archive->HasReaders());

    first->Release();
    second->Release();
}

// --- enumeration -----------------------------------------------------------------

TEST_F(ArchiveFileSystemTest, EnumerationWalksTheKeys)
{
    ASSERT_TRUE(Mount("data.ombra3d", {Directory("dir"), File("dir/a", "a"), File("dir/b", "b"), Directory("dir/sub"),
                                       File("dir/sub/c", "c"), File("dir.txt", "t"), Directory("dir2"),
                                       File("dir2/c", "c"), File("top", "t")}));
    const std::string root = m_Data + "/";
    struct Case
    {
        const char* name;
        std::string path;
        bool recursive;
        uint32_t filter;
        std::vector<std::string> expected;  // directories end in "/"
    };
    const Case cases[] = {
        {"direct children", "dir", false, kEnumerateAll, {"dir/a", "dir/b", "dir/sub/"}},
        {"all levels", "dir", true, kEnumerateAll, {"dir/a", "dir/b", "dir/sub/", "dir/sub/c"}},
        {"trailing slash", "dir/", false, kEnumerateAll, {"dir/a", "dir/b", "dir/sub/"}},
        {"absolute path gives absolute records", root + "dir2", false, kEnumerateAll, {root + "dir2/c"}},
        {"root: keys without a slash",
         m_Data,
         false,
         kEnumerateAll,
         {root + "dir/", root + "dir.txt", root + "dir2/", root + "top"}},
        {"directories skipped, their contents still listed",
         "dir",
         true,
         kEnumerateSkipDirectories,
         {"dir/a", "dir/b", "dir/sub/c"}},
        {"file node has no children", "top", false, kEnumerateAll, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool ok = false;
        std::vector<std::string> paths = EnumeratePaths(c.path, c.recursive, c.filter, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(paths, c.expected);
    }

    bool ok = true;
    EXPECT_TRUE(EnumeratePaths("missing", false, kEnumerateAll, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(EnumeratePaths(m_Data, true, kEnumerateAll).size(), 9u);
}
}  // namespace archive_file_system_tests
