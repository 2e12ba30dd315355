/*
 * Covers the layer that turns a path into an entry and chooses the handler to serve it. The entry
 * tests check the length limit, slash conversion and what a copy takes over; the mounting tests
 * check lookup order, the fallback to the default handler and lookups racing with mounts. The rest
 * covers the current directory, the skip rules of enumeration and the path-level helpers. Handlers
 * are lent to the front as pointers to stack objects, so a test has to unmount them before it
 * returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/LocalFileSystem.h"
#include "Runtime/FileSystem/Tests/FileSystemTestFixture.h"
#include "Runtime/FileSystem/Tests/TestHandlers.h"

namespace file_system_front_tests
{
using FileSystemFront = FileSystemTest;

// --- entries ----------------------------------------------------------------------

TEST_F(FileSystemFront, PathOfExactly1039CharactersStaysWhole)
{
    // The slash and kMaxPathLength - 1 letters add up to exactly the limit, the longest path an
    // entry accepts.
    const std::string path = "/" + std::string(kMaxPathLength - 1, 'p');
    FileEntryData entry(path.c_str());
    EXPECT_EQ(std::strlen(entry.GetPath()), kMaxPathLength);
    EXPECT_EQ(entry.m_Handler, Front().GetLocalFileSystem());
    EXPECT_TRUE(m_Capture.Reports().empty());
}

TEST_F(FileSystemFront, LongerPathIsRefusedInsteadOfCut)
{
    // Cutting the path would name a different file: "<dir>/important-file"
    // must not become "<dir>/important".
    std::string folder = m_Root;
    // Names of 199 letters stay below the 255 bytes that common file systems allow for one path
    // component. The loop stops while at most 200 characters are still to be filled, so the last
    // name is no longer than the others.
    while (folder.size() + 200 < kMaxPathLength - 10)
        folder += "/" + std::string(199, 'd');
    // Brings the folder to exactly kMaxPathLength - 10 characters; "/important" adds 10 and
    // reaches the limit.
    folder += "/" + std::string(kMaxPathLength - 10 - folder.size() - 1, 'd');
    std::string path = folder + "/important";
    ASSERT_EQ(path.size(), kMaxPathLength);
    MakeDirectory(folder);
    WriteFile(path, "other file");
    // Five more characters pass the limit. An entry that cut the path would now name the file just
    // written, and Exists would wrongly find it.
    path += "-file";

    FileEntryData entry(path.c_str());
    EXPECT_STREQ(entry.GetPath(), "");
    EXPECT_EQ(entry.m_Handler, nullptr);
    EXPECT_EQ(entry.m_Error, kFileErrorOther);
    EXPECT_FALSE(entry.Exists());
    EXPECT_TRUE(Reported("was refused"));

    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(path.c_str(), kFileOpenRead));
}

TEST_F(FileSystemFront, BackslashesBecomeSlashes)
{
    FileEntryData entry("dir\\sub\\file.txt");
    EXPECT_STREQ(entry.GetPath(), "dir/sub/file.txt");
}

TEST_F(FileSystemFront, CopiesKeepPathAndHandlerButNotTheOpenFile)
{
    WriteFile(PathOf("file"), "x");
    FileEntryData entry(PathOf("file").c_str());
    ASSERT_TRUE(entry.m_Handler->Open(entry, kFileOpenRead, 0));
    // Set by hand, next to the open file, so that a copy taking over either of them would be
    // noticed.
    entry.m_Error = kFileErrorNotFound;

    FileEntryData copy(entry);
    EXPECT_STREQ(copy.GetPath(), entry.GetPath());
    EXPECT_EQ(copy.m_Handler, entry.m_Handler);
    // The open file stays with the original, which alone closes it at the end; a copy starts
    // closed and without an error.
    EXPECT_EQ(copy.m_File, nullptr);
    EXPECT_EQ(copy.m_Error, kFileErrorNone);

    FileEntryData assigned("elsewhere");
    assigned = entry;
    EXPECT_STREQ(assigned.GetPath(), entry.GetPath());
    EXPECT_EQ(assigned.m_File, nullptr);
    const auto& same = assigned;  // (through a reference: compilers warn on x = x)
    // Assigning an entry to itself must not clear the path before it has been read.
    assigned = same;
    EXPECT_STREQ(assigned.GetPath(), entry.GetPath());

    EXPECT_TRUE(entry.m_Handler->Close(entry));
}

TEST_F(FileSystemFront, EntryWithoutHandlerAnswersFalse)
{
    FileEntryData entry;
    EXPECT_STREQ(entry.GetPath(), "");
    EXPECT_EQ(entry.m_Handler, nullptr);
    // With no handler to forward to, each operation has to answer false or 0 instead of following
    // the null pointer.
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.IsDirectory());
    EXPECT_FALSE(entry.IsDirectoryCreated());
    EXPECT_FALSE(entry.IsLocked());
    EXPECT_FALSE(entry.CreateAsFile());
    EXPECT_FALSE(entry.CreateAsDirectory());
    EXPECT_FALSE(entry.Delete(true));
    EXPECT_FALSE(entry.SetFlags(1, 1));
    EXPECT_FALSE(entry.Lock(kFileLockExclusive));
    EXPECT_EQ(entry.Size(), 0u);
}

TEST_F(FileSystemFront, GetPathFileName)
{
    // Whichever separator comes last ends the folder part, and a path that ends in one has an
    // empty file name.
    EXPECT_STREQ(GetPathFileName("a/b\\c"), "c");
    EXPECT_STREQ(GetPathFileName("a\\b/c"), "c");
    EXPECT_STREQ(GetPathFileName("name"), "name");
    EXPECT_STREQ(GetPathFileName("dir/"), "");
}

// --- mounting and resolution ----------------------------------------------------

TEST_F(FileSystemFront, MountRefusesNullAndDuplicates)
{
    PrefixHandler handler("pre:");
    EXPECT_FALSE(Front().Mount(nullptr));
    EXPECT_TRUE(Front().Mount(&handler));
    // Refusing the second mount keeps a handler in the list once, so a single Unmount is enough to
    // remove it.
    EXPECT_FALSE(Front().Mount(&handler));
    EXPECT_TRUE(Front().Unmount(&handler));
    EXPECT_FALSE(Front().Unmount(&handler));
    EXPECT_EQ(Front().FindHandler("pre:x"), Front().GetLocalFileSystem());
}

TEST_F(FileSystemFront, NewestMountedHandlerServesFirst)
{
    PrefixHandler older("shared:");
    PrefixHandler newer("shared:");
    PrefixHandler other("other:");
    ASSERT_TRUE(Front().Mount(&older));
    ASSERT_TRUE(Front().Mount(&newer));
    ASSERT_TRUE(Front().Mount(&other));

    // The search runs from the newest mount to the oldest. "other:" was mounted last but does not
    // claim this path, so the next one, newer, gets it before older is asked.
    EXPECT_EQ(Front().FindHandler("shared:file"), &newer);
    EXPECT_EQ(Front().FindHandler("other:file"), &other);
    EXPECT_EQ(Front().FindHandler("/plain"), Front().GetLocalFileSystem());
    FileEntryData entry("shared:file");
    EXPECT_EQ(entry.m_Handler, &newer);

    // Unmounting keeps the order of the rest.
    ASSERT_TRUE(Front().Unmount(&newer));
    EXPECT_EQ(Front().FindHandler("shared:file"), &older);
    EXPECT_TRUE(Front().IsPathMounted("other:x"));
    // The local file system would serve this path, but as a fallback and not as a mount, so it
    // does not count.
    EXPECT_FALSE(Front().IsPathMounted("/x"));
    Front().Unmount(&older);
    Front().Unmount(&other);
}

TEST_F(FileSystemFront, SubstringClaimsMatchAnywhere)
{
    SubstringHandler memory("mem:");
    ASSERT_TRUE(Front().Mount(&memory));
    EXPECT_EQ(Front().FindHandler("/some/mem:/file"), &memory);
    EXPECT_EQ(Front().FindHandler("mem:/file"), &memory);
    EXPECT_EQ(Front().FindHandler("/some/file"), Front().GetLocalFileSystem());
    Front().Unmount(&memory);
}

TEST_F(FileSystemFront, AbsolutePathsOfMountedHandlersStayUnchanged)
{
    SubstringHandler memory("mem:");
    ASSERT_TRUE(Front().Mount(&memory));
    FileSystem::SetCurrentDirectory("/data");
    // A path claimed by a mounted handler is already absolute, so the current directory is not put
    // in front of it. "level0" is claimed by none and becomes "/data/level0".
    EXPECT_EQ(std::string(Front().ToAbsolutePath("mem:/file").c_str()), "mem:/file");
    EXPECT_TRUE(Front().IsAbsolutePath("mem:/file"));
    EXPECT_EQ(std::string(Front().ToAbsolutePath("level0").c_str()), "/data/level0");
    EXPECT_FALSE(Front().IsAbsolutePath("level0"));
    EXPECT_EQ(std::string(GetAbsolutePath("level0").c_str()), "/data/level0");
    Front().Unmount(&memory);
}

TEST_F(FileSystemFront, DefaultHandlerCanBeReplaced)
{
    PrefixHandler chain("");
    Front().SetDefaultHandler(&chain);
    EXPECT_EQ(Front().FindHandler("/anything"), &chain);
    // Null brings the local file system back as the default; this has to happen before chain goes
    // out of scope.
    Front().SetDefaultHandler(nullptr);
    EXPECT_EQ(Front().FindHandler("/anything"), Front().GetLocalFileSystem());
}

TEST_F(FileSystemFront, ConcurrentLookupsWhileMounting)
{
    PrefixHandler handlers[8] = {PrefixHandler("h0:"), PrefixHandler("h1:"), PrefixHandler("h2:"),
                                 PrefixHandler("h3:"), PrefixHandler("h4:"), PrefixHandler("h5:"),
                                 PrefixHandler("h6:"), PrefixHandler("h7:")};
    std::vector<std::thread> readers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
    {
        readers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                // None of the eight prefixes claims this path, so the local file system is the
                // right answer at every moment, however many handlers are mounted. A lookup that
                // met a half-changed list could return something else or crash.
                FileSystemHandler* handler = Front().FindHandler("/local/path");
                if (handler != Front().GetLocalFileSystem())
                    ++wrong;
            }
        });
    }
    // Makes 200 rounds of eight mounts and eight unmounts on this thread against 4 * 2000 lookups
    // on the others.
    for (int round = 0; round < 200; ++round)
    {
        for (PrefixHandler& handler : handlers)
            Front().Mount(&handler);
        for (PrefixHandler& handler : handlers)
            Front().Unmount(&handler);
    }
    // The readers use the counter by reference and may reach the handlers through the front, so
    // they must end before either leaves scope.
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

// --- current directory ------------------------------------------------------------

TEST_F(FileSystemFront, SetCurrentDirectoryReturnsThePreviousOne)
{
    EXPECT_EQ(std::string(FileSystem::SetCurrentDirectory("/first").c_str()), "");
    EXPECT_EQ(std::string(FileSystem::SetCurrentDirectory("/second").c_str()), "/first");
    EXPECT_EQ(std::string(FileSystem::GetCurrentDirectory().c_str()), "/second");

    // One character over the limit, so the change is refused. The call still returns the directory
    // in force, just as a successful one returns the previous directory, so the report is what
    // tells the two apart.
    const std::string tooLong = "/" + std::string(kMaxPathLength, 'c');
    EXPECT_EQ(std::string(FileSystem::SetCurrentDirectory(tooLong.c_str()).c_str()), "/second");
    EXPECT_EQ(std::string(FileSystem::GetCurrentDirectory().c_str()), "/second");
    EXPECT_TRUE(Reported("Current directory"));
}

TEST_F(FileSystemFront, CurrentDirectoryOutlivesTheFront)
{
    FileSystem::SetCurrentDirectory("/kept");
    DestroyFileSystem();
    EXPECT_EQ(GetFileSystem(), nullptr);
    // The directory is kept apart from the front object, so it can still be read and set while no
    // front exists.
    EXPECT_EQ(std::string(FileSystem::SetCurrentDirectory("").c_str()), "/kept");
    FileEntryData entry("/anything");
    // With no front to ask, even a plain absolute path gets no handler.
    EXPECT_EQ(entry.m_Handler, nullptr);
    // Puts a front back for whatever runs after this test.
    CreateFileSystem();
}

// --- enumeration filter ---------------------------------------------------------

TEST(EnumerationFilter, SkipRules)
{
    // Many rows come in near pairs, so a rule that is too broad fails as well. "CVS" matches in
    // any letter case but "cvsroot" does not; a trailing "~" counts, a leading one does not;
    // ".tmp" must end the name and applies to files, not folders. Hidden files have a flag of
    // their own, so kEnumerateSkipFiles lets ".f" through.
    const struct
    {
        const char* name;
        bool isDirectory;
        bool isHidden;
        uint32_t filter;
        bool skipped;
    } cases[] = {
        {".x", false, true, kEnumerateAll, false},
        {".x", false, true, kEnumerateSkipSystemNames, true},
        {"CVS", true, false, kEnumerateSkipSystemNames, true},
        {"cVs", false, false, kEnumerateSkipSystemNames, true},
        {"cvsroot", false, false, kEnumerateSkipSystemNames, false},
        {"x~", false, false, kEnumerateSkipSystemNames, true},
        {"~x", false, false, kEnumerateSkipSystemNames, false},
        {"a.TMP", false, false, kEnumerateSkipTemporaryFiles, true},
        {"a.tmp", true, false, kEnumerateSkipTemporaryFiles, false},
        {"a.tmpx", false, false, kEnumerateSkipTemporaryFiles, false},
        {".h", false, true, kEnumerateSkipHiddenFiles, true},
        {".h", true, true, kEnumerateSkipHiddenFiles, false},
        {".h", true, true, kEnumerateSkipHiddenDirectories, true},
        {"f", false, false, kEnumerateSkipFiles, true},
        {".f", false, true, kEnumerateSkipFiles, false},
        {"d", true, false, kEnumerateSkipDirectories, true},
        {"d", true, false, kEnumerateSkipFiles, false},
    };
    for (const auto& c : cases)
    {
        FileEntryInfo record = {};
        record.isDirectory = c.isDirectory;
        record.isHidden = c.isHidden;
        // The name and filter are added to the failure text, since the line number is the same for
        // all rows.
        EXPECT_EQ(ShouldSkipEnumeratedEntry(record, c.name, c.filter), c.skipped) << c.name << " filter " << c.filter;
    }
}

// --- front-level utilities ------------------------------------------------------

TEST_F(FileSystemFront, FileUtilities)
{
    const core::string root(m_Root.c_str());
    const core::string nested = AppendPathName(root, core::string("a/b/c"));
    EXPECT_TRUE(CreateDirectoryRecursive(nested));
    EXPECT_TRUE(IsDirectoryCreated(nested));
    EXPECT_FALSE(IsFileCreated(nested));
    EXPECT_TRUE(IsFileOrDirectoryCreated(nested));
    EXPECT_FALSE(IsFileOrDirectoryCreated(core::string()));

    WriteFile(PathOf("a/file"), "12345");
    const core::string file(PathOf("a/file").c_str());
    EXPECT_TRUE(IsFileCreated(file));
    EXPECT_EQ(GetFileLength(file), 5);
    // A missing file gives -1, because 0 is a valid length for an empty one.
    EXPECT_EQ(GetFileLength(core::string(PathOf("a/none").c_str())), -1);
    EXPECT_TRUE(CreateDirectory(nested));  // already there
    EXPECT_FALSE(CreateDirectory(file));   // a file is in the way
    EXPECT_FALSE(CreateDirectoryRecursive(AppendPathName(file, core::string("below"))));

    // "x" does not exist and CreateDirectory makes a single level only; creating the parents is
    // left to CreateDirectoryRecursive.
    EXPECT_FALSE(CreateDirectory(core::string(PathOf("x/y").c_str())));

    FilePathSet contents;
    ASSERT_TRUE(GetFolderContentsAtPath(core::string(PathOf("a").c_str()), contents, kFolderPathRelativeToRoot, root));
    // Only direct children are listed: "a/b/c" exists too but is not in the set.
    EXPECT_EQ(contents, (FilePathSet{core::string("a/b"), core::string("a/file")}));
    // Emptied between calls because the checks compare the whole set, so a leftover path would
    // fail them.
    contents.clear();
    FileSystem::SetCurrentDirectory(PathOf("a").c_str());
    // "b" is looked up below the current directory "<root>/a", and its child comes back relative
    // to that directory again, as "b/c".
    ASSERT_TRUE(GetFolderContentsAtPath(core::string("b"), contents, kFolderPathRelativeToCurrentDirectory));
    EXPECT_EQ(contents, (FilePathSet{core::string("b/c")}));
    contents.clear();
    ASSERT_TRUE(GetFolderContentsAtPath(core::string("b"), contents, kFolderPathFull));
    EXPECT_EQ(contents, (FilePathSet{core::string(PathOf("a/b/c").c_str())}));
    contents.clear();
    // A root that is only a text prefix ("<root>/a" of "<root>/ab") is not cut off.
    MakeDirectory(PathOf("ab"));
    // Of the root's children, "a" is the given root itself and shrinks to an empty string, while
    // "ab" merely begins with the same text and keeps its full path.
    ASSERT_TRUE(GetFolderContentsAtPath(root, contents, kFolderPathRelativeToRoot, core::string(PathOf("a").c_str())));
    EXPECT_EQ(contents.count(core::string(PathOf("ab").c_str())), 1u);
    EXPECT_EQ(contents.count(core::string()), 1u);  // the root itself

    // The folder still holds "b/c" and "file", so this checks that deletion takes the contents
    // along.
    EXPECT_TRUE(DeleteFileOrDirectory(core::string(PathOf("a").c_str())));
    EXPECT_FALSE(PathExists(PathOf("a")));
}
}  // namespace file_system_front_tests
