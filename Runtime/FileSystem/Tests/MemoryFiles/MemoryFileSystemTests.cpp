/*
 * Tests memory files in two layers. The first tests build a MemoryFile on a store, or wrap one in
 * a FileEntryData, and check modes, seeking, short writes and who closes what. The rest go through
 * a file system mounted at "mem:/" and check path keys, open and lock rules, delete, copy, move
 * and enumeration. The fixture is set up anew for each test, and its helpers build a new entry per
 * call, so results come from the file system and not from an entry used before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFileData.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFileSystem.h"
#include "Runtime/FileSystem/Tests/MemoryFiles/MemoryFileSystemFixture.h"

namespace memory_file_system_tests
{
using Bytes = std::vector<uint8_t>;

// Takes the characters without the terminating zero, so sizes equal the visible length.
Bytes Text(const char* text)
{
    return Bytes(text, text + std::strlen(text));
}

// ---------------------------------------------------------------------------
// MemoryFile

TEST(MemoryFile, ModesDecideWhatTheFileMayDo)
{
    const struct
    {
        uint32_t mode;
        bool canRead, canWrite;
    } cases[] = {{kFileOpenRead, true, false},
                 {kFileOpenWrite, false, true},
                 {kFileOpenReadWrite, true, true},
                 {kFileOpenAppend, false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // With no store passed in, the file still accepts writes and reads in the modes that allow
        // them.
        MemoryFile file(kMemFile, nullptr, c.mode);
        uint64_t count = 99;
        uint8_t buffer[4] = {1, 2, 3, 4};
        EXPECT_EQ(file.WriteAt(0, 4, buffer, count), c.canWrite);
        // In read mode nothing was written before, so this reads an empty file at its end, and
        // that counts as success.
        EXPECT_EQ(file.ReadAt(0, 4, buffer, count), c.canRead);
        EXPECT_EQ(file.SetLength(10), c.canWrite);
    }
}

TEST(MemoryFile, ReadsPastTheEndGiveNothingAndSeeksStayInside)
{
    MultiBlocksMemoryFileData* store = OMBRA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile);
    store->Write(0, 100, Bytes(100, 7).data());
    MemoryFile file(kMemFile, store, kFileOpenReadWrite);
    // The file holds a reference of its own, so the creator gives up its one right away and the
    // count falls to 1.
    store->Release();
    EXPECT_EQ(file.GetContents()->GetRefCount(), 1);

    uint8_t buffer[8];
    uint64_t read = 5;
    // Reading at or across the end is no failure: the call returns true and the count tells how
    // much came, 0 at 100 and 4 at 96.
    EXPECT_TRUE(file.ReadAt(100, 8, buffer, read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(file.ReadAt(96, 8, buffer, read));
    EXPECT_EQ(read, 4u);
    // ReadAt also moves the position, to 96 + 4.
    EXPECT_EQ(file.Position(), 100u);

    const struct
    {
        int64_t offset;
        int origin;
        bool ok;
        uint64_t position;
    } seeks[] = {
        {10, kFileSeekEnd, true, 90},      {0, kFileSeekEnd, true, 100},       {-1, kFileSeekEnd, false, 100},
        {100, kFileSeekBegin, true, 100},  {101, kFileSeekBegin, false, 100},  {-50, kFileSeekCurrent, true, 50},
        {51, kFileSeekCurrent, false, 50}, {-51, kFileSeekCurrent, false, 50}, {5, 0, true, 5},
    };
    for (const auto& s : seeks)
    {
        EXPECT_EQ(file.Seek(s.offset, s.origin), s.ok) << s.offset << " from " << s.origin;
        EXPECT_EQ(file.Position(), s.position);
    }
    // After Close the object can still be asked, but it reports itself as not valid, refuses to
    // seek and has size 0.
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsValid());
    EXPECT_FALSE(file.Seek(0, kFileSeekBegin));
    EXPECT_EQ(file.Size(), 0u);
}

TEST(MemoryFile, ShortWritesOnABorrowedStoreStillSucceed)
{
    uint8_t caller[10] = {};
    SingleBlockMemoryFileData* store = OMBRA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, caller, 10, false);
    MemoryFile file(kMemFile, store, kFileOpenReadWrite);
    store->Release();
    uint64_t written = 0;
    // The borrowed array has room for two of the four bytes. The call still returns true, so a
    // caller has to compare written with the size asked for.
    EXPECT_TRUE(file.WriteAt(8, 4, "abcd", written));
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(file.Position(), 10u);
    EXPECT_EQ(caller[9], 'b');
}

TEST(MemoryFile, EntryAroundBytesServesOneOpenCloseCycle)
{
    // The last argument of CreateMemoryFileEntry hands these bytes over, so they come from the
    // memory manager and the test does not free them.
    uint8_t* bytes = static_cast<uint8_t*>(OMBRA_MALLOC(kMemFile, 5));
    std::memcpy(bytes, "hello", 5);
    FileEntryData entry;
    CreateMemoryFileEntry(entry, kMemFile, kFileOpenRead, bytes, 5, true);
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, kFileOpenRead));
        EXPECT_EQ(accessor.Size(), 5u);
        char text[5];
        uint64_t read = 0;
        EXPECT_TRUE(accessor.ReadAt(1, 4, text, read));
        EXPECT_EQ(std::string(text, read), "ello");
        // Closing through the entry's adapter destroys the file and the bytes it owns.
        EXPECT_TRUE(accessor.Close());
        // The handler is cleared on close, since the file it led to no longer exists.
        EXPECT_EQ(accessor.GetEntry().m_AccessorHandler, nullptr);
    }
}

TEST(MemoryFile, EntryAroundAnOpenFileLeavesItOpen)
{
    MemoryFile file(kMemFile, nullptr, kFileOpenReadWrite);
    uint64_t written = 0;
    // This leaves the position at 3, behind the text, which is why the accessor seeks to 0 before
    // it reads.
    file.Write(3, "abc", written);
    {
        FileEntryData entry;
        MakeFileEntryForFile(entry, kMemFile, &file);
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, kFileOpenRead));
        ASSERT_TRUE(accessor.Seek(0, kFileSeekBegin));
        char text[3];
        uint64_t read = 0;
        EXPECT_TRUE(accessor.Read(3, text, read));
        EXPECT_EQ(std::string(text, read), "abc");
    }
    // The accessor has gone out of scope by now, yet the wrapped file is still usable: this kind
    // of entry borrows the file, unlike the one made around bytes.
    EXPECT_TRUE(file.IsValid());
}

// ---------------------------------------------------------------------------
// MemoryFileSystem

class MemoryFileSystemTest : public FileSystemTestSupport::MemoryFileSystemTest
{
protected:
    bool Exists(const char* path)
    {
        FileEntryData entry(path);
        return entry.Exists();
    }

    bool IsDirectory(const char* path)
    {
        FileEntryData entry(path);
        return entry.IsDirectory();
    }

    bool CreateDirectory(const char* path)
    {
        FileEntryData entry(path);
        return entry.CreateAsDirectory();
    }

    bool Delete(const char* path, bool recursive)
    {
        FileEntryData entry(path);
        return entry.Delete(recursive);
    }

    // Copy and Move are called on the memory file system itself, not through the front.
    bool Copy(const char* from, const char* to)
    {
        FileEntryData source(from), destination(to);
        return memoryFileSystem->Copy(source, destination);
    }

    bool Move(const char* from, const char* to)
    {
        FileEntryData source(from), destination(to);
        return memoryFileSystem->Move(source, destination);
    }

    std::vector<std::string> Enumerate(const char* path, bool recursive, uint32_t filter = 0)
    {
        // The handler is asked directly, so that relative paths ("a") reach it too.
        FileEntryData entry;
        // The path is set after construction, on an entry that was built without one.
        entry.SetPath(path);
        FileEntryInfoList records(kMemTempAlloc);
        std::vector<std::string> paths;
        // The marker string keeps a refused enumeration apart from a directory that is merely
        // empty.
        if (!memoryFileSystem->Enumerate(entry, records, recursive, nullptr, filter))
            return {"<failed>"};
        for (const FileEntryInfo& record : records)
            paths.push_back(std::string(record.path) + (record.isDirectory ? "/" : ""));
        // Sorting makes the comparisons independent of the order in which records arrive. It goes
        // by character code: '.' comes before '/', and capitals before small letters.
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

TEST_F(MemoryFileSystemTest, ClaimsEveryPathThatContainsItsRoot)
{
    EXPECT_EQ(GetFileSystem()->FindHandler("mem:/x"), memoryFileSystem);
    // Containing the root is enough to be claimed, but a path is absolute only if it starts with
    // the root, as the checks below show.
    EXPECT_EQ(GetFileSystem()->FindHandler("/tmp/mem:/x"), memoryFileSystem);
    EXPECT_TRUE(memoryFileSystem->CanHandlePath("/tmp/mem:/x"));
    EXPECT_FALSE(memoryFileSystem->IsAbsolutePath("/tmp/mem:/x"));
    EXPECT_TRUE(memoryFileSystem->IsAbsolutePath("mem:/x"));
    EXPECT_EQ(memoryFileSystem->ToAbsolutePath("x/y"), "mem:/x/y");
    EXPECT_EQ(GetFileSystem()->ToAbsolutePath("mem:/x"), "mem:/x");
    EXPECT_STREQ(memoryFileSystem->GetName(), "Memory");
    EXPECT_STREQ(memoryFileSystem->GetFileName("mem:/a/b.txt"), "b.txt");
    EXPECT_STREQ(memoryFileSystem->GetFileName("a\\b.txt"), "b.txt");
    EXPECT_STREQ(memoryFileSystem->GetFileName("b.txt"), "b.txt");
}

TEST_F(MemoryFileSystemTest, KeysIgnoreCaseAndSlashes)
{
    const struct
    {
        const char* path;
        const char* key;
    } cases[] = {
        {"mem:/Bundles/Cab.dat", "bundles/cab.dat"},
        {"mem:///bundles/cab.dat/", "bundles/cab.dat"},
        {"Bundles/CAB.DAT", "bundles/cab.dat"},
        {"/tmp/mem:/X", "x"},
        {"mem:/", ""},
        {"mem:", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(memoryFileSystem->MakeKey(c.path), c.key) << c.path;

    ASSERT_TRUE(WriteFile("mem:/A/B.txt", Text("hello")));
    EXPECT_EQ(ReadFile("mem:/a/b.TXT"), Text("hello"));
    // Writing A/B.txt made no node for the directory, so it is created here before it can be
    // listed.
    ASSERT_TRUE(CreateDirectory("mem:/a"));
    // Lookup ignores case, but the listing keeps the spelling the file was created with. A
    // relative query gives relative paths back.
    EXPECT_EQ(Enumerate("mem:/a", false), std::vector<std::string>{"mem:/A/B.txt"});
    EXPECT_EQ(Enumerate("a", false), std::vector<std::string>{"A/B.txt"});
}

TEST_F(MemoryFileSystemTest, ParentsAreNeverCreatedImplicitly)
{
    ASSERT_TRUE(WriteFile("mem:/x/y", Text("1")));
    EXPECT_TRUE(Exists("mem:/x/y"));
    EXPECT_FALSE(Exists("mem:/x"));
    EXPECT_FALSE(IsDirectory("mem:/x"));
    core::string parent;
    // The parent path is filled in even when the result is false; the result only tells whether
    // that parent exists. The root counts as existing without being created.
    EXPECT_FALSE(memoryFileSystem->GetParentPath("mem:/x/y", parent));
    EXPECT_EQ(parent, "mem:/x");
    EXPECT_TRUE(memoryFileSystem->GetParentPath("mem:/x", parent));  // the root
}

TEST_F(MemoryFileSystemTest, OpenRules)
{
    ASSERT_TRUE(CreateDirectory("mem:/d"));
    {
        // A directory opens for reading as an empty file, never for writing.
        FileAccessor reader;
        EXPECT_TRUE(reader.Open("mem:/d", kFileOpenRead));
        EXPECT_EQ(reader.Size(), 0u);
        FileAccessor writer;
        EXPECT_FALSE(writer.Open("mem:/d", kFileOpenWrite));
        // The refusal sets no error code on the entry, so the return value is the only sign.
        EXPECT_EQ(writer.GetEntry().m_Error, 0u);
    }
    {
        FileAccessor missing;
        EXPECT_FALSE(missing.Open("mem:/missing", kFileOpenRead));
        FileAccessor created;
        // Opening for writing creates a missing file; opening for reading does not.
        EXPECT_TRUE(created.Open("mem:/created", kFileOpenWrite));
        EXPECT_TRUE(Exists("mem:/created"));
        FileAccessor badMode;
        // A mode value of 4 is refused, even though the path itself could be created.
        EXPECT_FALSE(badMode.Open("mem:/created2", 4));
    }
    {
        FileAccessor first, second, reader;
        ASSERT_TRUE(first.Open("mem:/f", kFileOpenWrite));
        // One open writer shuts out a second writer and new readers alike until it closes.
        EXPECT_FALSE(second.Open("mem:/f", kFileOpenWrite));
        EXPECT_FALSE(reader.Open("mem:/f", kFileOpenRead));
        FileEntryData entry("mem:/f");
        EXPECT_TRUE(entry.IsLocked());
        first.Close();
        EXPECT_FALSE(entry.IsLocked());
        EXPECT_TRUE(second.Open("mem:/f", kFileOpenWrite));
        second.Close();
        EXPECT_TRUE(reader.Open("mem:/f", kFileOpenRead));
    }
}

TEST_F(MemoryFileSystemTest, WriterStaysOpenUntilItsReadersClose)
{
    ASSERT_TRUE(WriteFile("mem:/shared", Text("0123456789")));
    FileAccessor reader, writer;
    ASSERT_TRUE(reader.Open("mem:/shared", kFileOpenRead));
    EXPECT_EQ(memoryFileSystem->GetNodeState("mem:/shared"), MemoryFileSystem::kNodeOpenForReading);
    // The order matters: a writer may join a file that is already open for reading, while a reader
    // may not join one that is open for writing.
    ASSERT_TRUE(writer.Open("mem:/shared", kFileOpenReadWrite));
    EXPECT_EQ(memoryFileSystem->GetNodeState("mem:/shared"), MemoryFileSystem::kNodeOpenForWriting);
    // The reader sees the writer's changes: they share one store.
    ASSERT_TRUE(writer.SetLength(4));
    EXPECT_EQ(reader.Size(), 4u);
    writer.Close();
    // The reader still holds the file, so the node keeps its writing state after the writer has
    // gone. It returns to closed only with the last close.
    EXPECT_EQ(memoryFileSystem->GetNodeState("mem:/shared"), MemoryFileSystem::kNodeOpenForWriting);
    reader.Close();
    EXPECT_EQ(memoryFileSystem->GetNodeState("mem:/shared"), MemoryFileSystem::kNodeClosed);
}

TEST_F(MemoryFileSystemTest, OpenModesPositionTheFile)
{
    const struct
    {
        uint32_t mode;
        uint64_t size, position;
    } cases[] = {{kFileOpenWrite, 0, 0}, {kFileOpenAppend, 100, 100}, {kFileOpenReadWrite, 100, 0}};
    // The file is written anew for each row because the write mode empties it. The accessor ends
    // with each pass, which frees the file for the next WriteFile.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(WriteFile("mem:/hundred", Bytes(100, 1)));
        FileAccessor file;
        ASSERT_TRUE(file.Open("mem:/hundred", c.mode));
        EXPECT_EQ(file.Size(), c.size);
        EXPECT_EQ(file.Position(), c.position);
    }
    FileAccessor file;
    ASSERT_TRUE(file.Open("mem:/hundred", kFileOpenRead));
    // The last row changed nothing, so the file still has 100 bytes: 10 from the end is 90, and
    // 100 is the highest position allowed.
    EXPECT_TRUE(file.Seek(10, kFileSeekEnd));
    EXPECT_EQ(file.Position(), 90u);
    EXPECT_TRUE(file.Seek(100, kFileSeekBegin));
    EXPECT_FALSE(file.Seek(101, kFileSeekBegin));
}

TEST_F(MemoryFileSystemTest, SizeFlagsAndTimesWithoutOpening)
{
    ASSERT_TRUE(WriteFile("mem:/sized", Bytes(1234, 1)));
    FileEntryData entry("mem:/sized");
    EXPECT_EQ(entry.Size(), 1234u);
    EXPECT_FALSE(memoryFileSystem->HasFlag4(entry));
    EXPECT_TRUE(entry.SetFlags(kFileFlag4, kFileFlag4));
    EXPECT_TRUE(memoryFileSystem->HasFlag4(entry));
    // The modification time equals a default DateTime, even though the file has just been written.
    EXPECT_TRUE(memoryFileSystem->GetModificationTime(entry) == DateTime());
    FileEntryData missing("mem:/none");
    EXPECT_EQ(missing.Size(), 0u);
    EXPECT_FALSE(missing.SetFlags(1, 1));
    // Creating a file that exists is refused, while the missing one is created empty. The same
    // entry object then reports the new file.
    EXPECT_TRUE(entry.CreateAsFile() == false);
    EXPECT_TRUE(missing.CreateAsFile());
    EXPECT_EQ(missing.Size(), 0u);
}

TEST_F(MemoryFileSystemTest, DeleteRules)
{
    EXPECT_FALSE(Delete("mem:/", true)) << "the root stays";
    ASSERT_TRUE(CreateDirectory("mem:/dir"));
    ASSERT_TRUE(WriteFile("mem:/dir2", Text("x")));
    ASSERT_TRUE(WriteFile("mem:/dir.txt", Text("x")));
    // Children are told by the slash after the directory name, not by a shared prefix. Otherwise
    // this non-recursive delete would find dir2 and dir.txt and refuse.
    EXPECT_TRUE(Delete("mem:/dir", false)) << "dir2 and dir.txt are not inside dir";
    EXPECT_TRUE(Exists("mem:/dir2"));
    EXPECT_TRUE(Exists("mem:/dir.txt"));

    ASSERT_TRUE(CreateDirectory("mem:/dir"));
    ASSERT_TRUE(WriteFile("mem:/dir/a", Text("a")));
    // No node exists for "sub", yet the file under it counts as being inside dir and goes with the
    // recursive delete.
    ASSERT_TRUE(WriteFile("mem:/dir/sub/b", Text("b")));
    // A refused delete removes nothing, as the next two checks confirm.
    EXPECT_FALSE(Delete("mem:/dir", false));
    EXPECT_TRUE(Exists("mem:/dir/a"));
    EXPECT_TRUE(Exists("mem:/dir/sub/b"));

    // An open file keeps its bytes after its node is gone.
    FileAccessor open;
    // Being open for reading does not stop the delete below. Only the path disappears; the
    // accessor reads on.
    ASSERT_TRUE(open.Open("mem:/dir/a", kFileOpenRead));
    EXPECT_TRUE(Delete("mem:/dir", true));
    EXPECT_FALSE(Exists("mem:/dir"));
    EXPECT_FALSE(Exists("mem:/dir/a"));
    EXPECT_FALSE(Exists("mem:/dir/sub/b"));
    EXPECT_TRUE(Exists("mem:/dir2"));
    char byte = 0;
    uint64_t read = 0;
    EXPECT_TRUE(open.ReadAt(0, 1, &byte, read));
    EXPECT_EQ(byte, 'a');
    EXPECT_FALSE(Delete("mem:/dir", true));
}

TEST_F(MemoryFileSystemTest, CopySharesBytesUntilOneSideWrites)
{
    ASSERT_TRUE(WriteFile("mem:/a", Text("original")));
    ASSERT_TRUE(Copy("mem:/a", "mem:/b"));
    // Independence is tried both ways: first the copy is overwritten, then further down the
    // source, and each time the other side keeps its bytes.
    ASSERT_TRUE(WriteFile("mem:/b", Text("changed b")));
    EXPECT_EQ(ReadFile("mem:/a"), Text("original"));
    EXPECT_EQ(ReadFile("mem:/b"), Text("changed b"));

    ASSERT_TRUE(Copy("mem:/a", "mem:/c"));
    ASSERT_TRUE(WriteFile("mem:/a", Text("changed a")));
    EXPECT_EQ(ReadFile("mem:/c"), Text("original"));

    // Three sources are refused: a missing one, a directory, and a file that is open for writing.
    EXPECT_FALSE(Copy("mem:/missing", "mem:/d"));
    ASSERT_TRUE(CreateDirectory("mem:/folder"));
    EXPECT_FALSE(Copy("mem:/folder", "mem:/d"));
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/a", kFileOpenWrite));
    EXPECT_FALSE(Copy("mem:/a", "mem:/d"));
}

TEST_F(MemoryFileSystemTest, MoveRules)
{
    // "mem:/A" itself never gets a node, and neither does "Sub" below. The listing after the move
    // shows neither.
    ASSERT_TRUE(CreateDirectory("mem:/A/B"));
    ASSERT_TRUE(WriteFile("mem:/A/B/File.txt", Text("f")));
    ASSERT_TRUE(WriteFile("mem:/A/B/Sub/Deep.txt", Text("d")));
    ASSERT_TRUE(CreateDirectory("mem:/existing"));

    EXPECT_FALSE(Move("mem:/A/B", "mem:/existing")) << "onto a directory";
    EXPECT_FALSE(Move("mem:/A/B", "mem:/A/B/inside")) << "into its own subtree";
    EXPECT_FALSE(Move("mem:/", "mem:/x")) << "the root";
    EXPECT_FALSE(Move("mem:/nothing", "mem:/x"));
    {
        FileAccessor writer;
        ASSERT_TRUE(writer.Open("mem:/A/B/Sub/Deep.txt", kFileOpenAppend));
        // One writer deep in the subtree stops the whole move, and nothing has been moved when it
        // fails: the old path is there and the new one is not.
        EXPECT_FALSE(Move("mem:/A/B", "mem:/c")) << "a file inside is open for writing";
        EXPECT_TRUE(Exists("mem:/A/B/Sub/Deep.txt"));
        EXPECT_FALSE(Exists("mem:/c"));
    }
    EXPECT_TRUE(Move("mem:/A/B", "mem:/C"));
    // Moved entries are listed in lower case, "mem:/c/file.txt" for File.txt, unlike files that
    // stay where they were created. Callers must not count on the spelling after a move.
    EXPECT_EQ(Enumerate("mem:/", true),
              (std::vector<std::string>{"mem:/c/", "mem:/c/file.txt", "mem:/c/sub/deep.txt", "mem:/existing/"}));
    EXPECT_EQ(ReadFile("mem:/c/file.txt"), Text("f"));

    // A file moved onto a file replaces it.
    ASSERT_TRUE(WriteFile("mem:/one", Text("1")));
    ASSERT_TRUE(WriteFile("mem:/two", Text("2")));
    // This differs from a directory as target, which makes Move fail.
    EXPECT_TRUE(Move("mem:/one", "mem:/two"));
    EXPECT_FALSE(Exists("mem:/one"));
    EXPECT_EQ(ReadFile("mem:/two"), Text("1"));
}

TEST_F(MemoryFileSystemTest, EnumerationAndItsFilter)
{
    ASSERT_TRUE(CreateDirectory("mem:/d"));
    ASSERT_TRUE(WriteFile("mem:/d/Keep.txt", Text("k")));
    ASSERT_TRUE(WriteFile("mem:/d/.hidden", Text("h")));
    ASSERT_TRUE(WriteFile("mem:/d/backup~", Text("b")));
    ASSERT_TRUE(CreateDirectory("mem:/d/CVS"));
    ASSERT_TRUE(WriteFile("mem:/d/CVS/entries", Text("e")));
    ASSERT_TRUE(WriteFile("mem:/d/sub/x.TMP", Text("t")));
    ASSERT_TRUE(WriteFile("mem:/d.txt", Text("beside")));

    // The listing stops at direct children. "sub" is absent because it has no node of its own, and
    // d.txt lies beside the directory.
    EXPECT_EQ(Enumerate("mem:/d", false),
              (std::vector<std::string>{"mem:/d/.hidden", "mem:/d/CVS/", "mem:/d/Keep.txt", "mem:/d/backup~"}));
    // This filter drops names like .hidden, backup~ and CVS, and with CVS also everything below
    // it, so entries is gone too.
    EXPECT_EQ(Enumerate("mem:/d", true, kEnumerateSkipSystemNames),
              (std::vector<std::string>{"mem:/d/Keep.txt", "mem:/d/sub/x.TMP"}));
    // Here x.TMP is the one entry dropped, so the match ignores case; backup~ does not count as
    // temporary.
    EXPECT_EQ(Enumerate("mem:/d", true, kEnumerateSkipTemporaryFiles),
              (std::vector<std::string>{"mem:/d/.hidden", "mem:/d/CVS/", "mem:/d/CVS/entries", "mem:/d/Keep.txt",
                                        "mem:/d/backup~"}));
    EXPECT_EQ(Enumerate("mem:/missing", true), std::vector<std::string>{"<failed>"});
    EXPECT_EQ(Enumerate("mem:/", false), (std::vector<std::string>{"mem:/d.txt", "mem:/d/"}));
}
}  // namespace memory_file_system_tests
