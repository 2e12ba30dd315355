/*
 * Checks the disk cache of asset bundles by laying out item folders, letting the cache read or
 * change them, and comparing its index with what is left on disk. The caching manager is made on
 * first use and its cache reads the index on another thread, so a test about reading lays out its
 * items first and waits for the index before looking. Items made later are unknown to the cache
 * until AddEntry. Other tests cover the item names, the two kinds of "__info" file, folder moves,
 * and the clean-up of temporary folders, which respects locks held by other processes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Hashing/SHA1.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleCache.h"
#include "Runtime/FileSystem/AssetBundles/Tests/AssetBundleTestFixture.h"

namespace asset_bundle_cache_tests
{
namespace fs = std::filesystem;

class AssetBundleCacheTest : public AssetBundleTestSupport::AssetBundleTest
{
protected:
    // Spelled out here instead of taken from GetCachingRoot, so that the path test has something
    // independent to compare with.
    std::string CacheRoot() const { return PathOf("app/Library/OmbraCache"); }
    std::string SharedPath(const std::string& item) const { return CacheRoot() + "/Shared/" + item; }

    // An item folder with a data file of `size` bytes and, unless lastUse is
    // negative, entry information saying it was last used then.
    void MakeItem(const std::string& name, size_t size, int64_t lastUse)
    {
        WriteText(SharedPath(name) + "/__data", std::string(size, 'd'));
        if (lastUse < 0)
            return;
        // WriteEntryInfo returns the number of bytes written, so a positive result means success.
        // A failing ASSERT leaves only this helper; the test itself runs on.
        ASSERT_GT(Cache::WriteEntryInfo(core::string(SharedPath(name).c_str()), {core::string("__data")}, lastUse), 0);
    }

    // The default cache over what is on disk now, its index read.
    Cache& ReadIndex()
    {
        // The first call makes the manager and starts the reading, so items meant for the index
        // have to be on disk by now.
        Cache& cache = *GetCachingManager()->GetCurrentCache();
        cache.WaitForIndex();
        return cache;
    }

    // Keeps the order of the index, least recently used first, so comparing the result checks the
    // order as well as the contents.
    static std::vector<std::string> ItemNames(Cache& cache)
    {
        std::vector<std::string> names;
        for (const Cache::Item& item : cache.GetItems())
            names.push_back(fs::path(item.folder.c_str()).filename().string());
        return names;
    }
};

TEST_F(AssetBundleCacheTest, PathsLieBelowTheLibraryFolder)
{
    EXPECT_EQ(GetCachingRoot(), core::string(CacheRoot().c_str()));
    // An empty name stands for the root itself.
    EXPECT_EQ(GetCachingPath("", false), core::string(CacheRoot().c_str()));
    // Passing true creates the folder, which the directory check below relies on.
    const core::string shared = GetCachingPath("Shared", true);
    EXPECT_EQ(shared, core::string((CacheRoot() + "/Shared").c_str()));
    EXPECT_TRUE(fs::is_directory(shared.c_str()));

    const core::string temp = GetCachingTempDirectory();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(fs::path(temp.c_str()).parent_path().string(), CacheRoot() + "/Temp");
    EXPECT_EQ(fs::path(temp.c_str()).filename().string().size(), 32u);
    EXPECT_TRUE(fs::is_directory(temp.c_str()));

    WriteText(std::string(temp.c_str()) + "/a", std::string(10, 'a'));
    WriteText(std::string(temp.c_str()) + "/sub/b", std::string(25, 'b'));
    // 10 + 25 = 35: files in subfolders count, the folders themselves add nothing.
    EXPECT_EQ(GetDirectorySize(temp), 35);
    // The path of a file gives 0, not the file's 10 bytes.
    EXPECT_EQ(GetDirectorySize(temp + "/a"), 0);
}

// Without an absolute Library folder nothing is cached, and the clean-up
// never touches the current (data) folder.
TEST_F(AssetBundleCacheTest, NoLibraryFolderMeansNoCaching)
{
    SetApplicationFoldersRoot("");
    // This file lies where a relative "Temp" would lead if the clean-up worked from an empty root.
    // Its contents are read back at the end, which is the proof that nothing was deleted.
    WriteText(PathOf("Temp/stale/file"), "data the player needs");
    ReportCapture reports;
    EXPECT_TRUE(GetCachingRoot().empty());
    EXPECT_TRUE(GetCachingPath("Shared", true).empty());
    EXPECT_TRUE(GetCachingTempDirectory().empty());
    EXPECT_TRUE(reports.Contains("Failed to get Caching Temp directory!"));
    CleanCachingTempDirectory();
    // With no folder to read, the index must still become ready, or this wait would not end.
    GetCachingManager()->GetCurrentCache()->WaitForIndex();
    EXPECT_TRUE(GetCachingManager()->GetCurrentCache()->GetFolderPath("item", false).empty());
    EXPECT_EQ(ReadText(PathOf("Temp/stale/file")), "data the player needs");
}

TEST_F(AssetBundleCacheTest, ItemNamesHashTheWholeAddressWithoutItsQuery)
{
    // A zero hash means the bundle has no version, and the name then depends on the address alone.
    const Hash128 zero;
    const Hash128 version(0x1122334455667788ull, 0x99aabbccddeeff00ull);
    const core::string plain = Cache::GetItemName("http://a.example/b/town.bundle", zero);
    // The address has 30 characters, and the SHA-1 digest written in hexadecimal has 40.
    EXPECT_EQ(plain, Sha1HexDigest("http://a.example/b/town.bundle", 30));
    EXPECT_EQ(plain.size(), 40u);
    // Everything from the "?" on is dropped before hashing, so changing query values still finds
    // the same item.
    EXPECT_EQ(Cache::GetItemName("http://a.example/b/town.bundle?v=2&t=9", zero), plain);
    // The host is part of the hashed text, so equal paths on two servers get different items.
    EXPECT_NE(Cache::GetItemName("http://other.example/b/town.bundle", zero), plain);
    const core::string versioned = Cache::GetItemName("http://a.example/b/town.bundle", version);
    // A version's text is appended to the address with no separator, and the joined text is hashed
    // as one.
    const std::string text = std::string("http://a.example/b/town.bundle") + Hash128ToString(version).c_str();
    EXPECT_EQ(versioned, Sha1HexDigest(text.c_str(), text.size()));
}

TEST_F(AssetBundleCacheTest, EntryInformationFiles)
{
    const core::string folder = GetCachingPath("Shared/item", true);
    // The result is the file's size: "-1" takes 3 bytes with its line end, "1234" 5, "2" 2,
    // "__data" 7 and "extra" 6, together 23.
    EXPECT_EQ(Cache::WriteEntryInfo(folder, {core::string("__data"), core::string("extra")}, 1234), 23);
    EXPECT_EQ(ReadText(std::string(folder.c_str()) + "/__info"), "-1\n1234\n2\n__data\nextra\n");

    struct Case
    {
        const char* name;
        const char* text;
        // When false, null is passed for the names, and a wrong count then goes unnoticed.
        bool withNames;
        bool result;
        int64_t lastUse;
        size_t names;
    };
    // A file holds the marker -1, the time of last use, the number of names and the names. The
    // time is stored as soon as it is read, so "no count" fails and still yields 77. With three
    // names announced and two present the list comes back empty, not partly filled.
    const Case cases[] = {
        {"complete", "-1\n77\n2\na\nb\n", true, true, 77, 2},
        {"fewer names than announced, names asked", "-1\n77\n3\na\nb\n", true, false, 77, 0},
        {"fewer names than announced, time only", "-1\n77\n3\na\nb\n", false, true, 77, 0},
        {"empty lines dropped", "-1\n\n77\n\n1\n\na\n", true, true, 77, 1},
        {"not the entry format", "5\n77\n1\na\n", true, false, -5, 0},
        {"no count", "-1\n77\n", false, false, 77, 0},
        {"empty", "", false, false, -5, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        WriteText(std::string(folder.c_str()) + "/__info", test.text);
        // The starting value -5 occurs in none of the texts, so finding it afterwards shows that
        // the time was left untouched.
        int64_t lastUse = -5;
        std::vector<core::string> names;
        EXPECT_EQ(Cache::ReadEntryInfo(folder, &lastUse, test.withNames ? &names : nullptr), test.result);
        EXPECT_EQ(lastUse, test.lastUse);
        EXPECT_EQ(names.size(), test.names);
    }
}

TEST_F(AssetBundleCacheTest, CacheInformationFiles)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool result;
        int64_t expiry;
        int64_t oldest;
    };
    // The lines are the expiry, a marker that must be 1, and the oldest time of use. A file that
    // ends after the expiry is accepted, while one that goes on must be complete. The expiry is
    // stored before the marker is looked at, so the two damaged files fail and still yield 900.
    const Case cases[] = {
        {"complete", "900\n1\n55\n", true, 900, 55},
        {"expiry only", "900\n", true, 900, -1},
        {"bad marker", "900\n0\n55\n", false, 900, -1},
        {"marker without oldest", "900\n1\n", false, 900, -1},
        {"empty", "", false, -1, -1},
    };
    const core::string folder = GetCachingPath("Other", true);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        WriteText(std::string(folder.c_str()) + "/__info", test.text);
        // A value still at -1 afterwards was not written by the read.
        int64_t expiry = -1, oldest = -1;
        EXPECT_EQ(Cache::ReadCacheInfo(folder, expiry, oldest), test.result);
        EXPECT_EQ(expiry, test.expiry);
        EXPECT_EQ(oldest, test.oldest);
    }
}

// Reading the index deletes an item unused since 1970, indexes the rest least
// recently used first (an item without information first of all), and writes
// the cache information.
TEST_F(AssetBundleCacheTest, ReadingTheIndexExpiresOldItems)
{
    const int64_t now = GetCacheTimeNow();
    MakeItem("expired", 50, 1);
    MakeItem("noinfo", 100, -1);
    MakeItem("recent", 200, now);
    MakeItem("older", 300, now - 10);
    Cache& cache = ReadIndex();
    EXPECT_TRUE(cache.IsIndexReady());
    EXPECT_FALSE(fs::exists(SharedPath("expired")));
    // An item without information counts as last used at time 0, which puts it ahead of "older" at
    // now - 10.
    EXPECT_EQ(ItemNames(cache), (std::vector<std::string>{"noinfo", "older", "recent"}));
    // An "__info" file here has 23 bytes: 3 for the marker, 11 for a ten-digit time, 2 for the
    // count and 7 for "__data", line ends included. "noinfo" has no such file, so the sum is 600 +
    // 46 = 646.
    EXPECT_EQ(cache.GetUsedSpace(), 100 + 300 + 200 + 2 * 23);  // data files and two "__info" files
    int64_t expiry = 0, oldest = -1;
    ASSERT_TRUE(Cache::ReadCacheInfo(core::string((CacheRoot() + "/Shared").c_str()), expiry, oldest));
    // The 0 comes from "noinfo"; without that item the oldest time would be now - 10.
    EXPECT_EQ(oldest, 0);
    // `now` was taken before the index was read, so the expiry written then can only be equal or
    // later.
    EXPECT_GE(expiry, now + Cache::kDefaultExpirationDelay);
}

// Eviction takes the least recently used items first and never one in use.
TEST_F(AssetBundleCacheTest, EvictionSkipsItemsInUse)
{
    const int64_t now = GetCacheTimeNow();
    MakeItem("noinfo", 100, -1);
    MakeItem("older", 300, now - 10);
    MakeItem("recent", 200, now);
    Cache& cache = ReadIndex();
    // The limit is set to the 646 bytes in use, so the cache is exactly full and any further need
    // forces an eviction.
    cache.SetMaximumSpace(cache.GetUsedSpace());
    cache.MarkInUse(core::string(SharedPath("older").c_str()));

    // Dropping "noinfo" frees 100 bytes, too few for 150. "older" is next in line but in use, so
    // "recent" goes instead and frees 223 more, leaving 323 in use.
    EXPECT_TRUE(cache.EnsureQuota(150));
    EXPECT_FALSE(fs::exists(SharedPath("noinfo")));
    EXPECT_TRUE(fs::exists(SharedPath("older")));
    EXPECT_FALSE(fs::exists(SharedPath("recent")));
    EXPECT_EQ(ItemNames(cache), (std::vector<std::string>{"older"}));

    // Only the item in use is left: the need cannot be met.
    EXPECT_FALSE(cache.EnsureQuota(1000));
    // Asks for more than the cache can hold. The result is false because the item in use stays
    // behind.
    EXPECT_FALSE(cache.FreeSpace(INT64_MAX));
    EXPECT_TRUE(fs::exists(SharedPath("older")));
    cache.ReleaseInUse(core::string(SharedPath("older").c_str()));
    // Only 323 of the 646 bytes are free at this point, so the need for 600 is met by evicting
    // "older", which is no longer protected.
    EXPECT_TRUE(cache.EnsureQuota(600));
    EXPECT_FALSE(fs::exists(SharedPath("older")));
    EXPECT_EQ(cache.GetUsedSpace(), 0);
}

TEST_F(AssetBundleCacheTest, NewEntriesAndTheirTimes)
{
    // The index is read while the cache is still empty, so the items made below enter it through
    // AddEntry alone.
    Cache& cache = ReadIndex();
    const int64_t now = GetCacheTimeNow();
    MakeItem("a", 10, now - 100);
    MakeItem("b", 10, now - 200);
    cache.AddEntry(core::string(SharedPath("a").c_str()), 10);
    cache.AddEntry(core::string(SharedPath("b").c_str()), 10);
    // "b" was added second but comes first: the order follows the times in the information files,
    // not the order of adding.
    EXPECT_EQ(ItemNames(cache), (std::vector<std::string>{"b", "a"}));
    cache.UpdateEntryTime(core::string(SharedPath("b").c_str()), now);
    EXPECT_EQ(ItemNames(cache), (std::vector<std::string>{"a", "b"}));
    // The cache counts the sizes given to AddEntry, 10 + 10. It does not measure the folders,
    // whose "__info" files would add to the sum.
    EXPECT_EQ(cache.GetUsedSpace(), 20);
    // An entry whose information says it expired is deleted instead of indexed.
    MakeItem("stale", 10, 1);
    cache.AddEntry(core::string(SharedPath("stale").c_str()), 10);
    EXPECT_FALSE(fs::exists(SharedPath("stale")));
    // The refused entry's 10 bytes were not counted either.
    EXPECT_EQ(cache.GetUsedSpace(), 20);
}

TEST_F(AssetBundleCacheTest, MovingOntoAnExistingFolderFails)
{
    WriteText(PathOf("from/__data"), "new");
    WriteText(PathOf("to/__data"), "old");
    ReportCapture reports;
    EXPECT_FALSE(MoveCacheFolder(core::string(PathOf("from").c_str()), core::string(PathOf("to").c_str())));
    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_EQ(reports.Reports()[0].message,
              "Unable to move cache folder '" + PathOf("from") + "' to '" + PathOf("to") + "': destination exists");
    // Both folders must be unchanged after the refusal: nothing merged, nothing overwritten.
    EXPECT_EQ(ReadText(PathOf("from/__data")), "new");
    EXPECT_EQ(ReadText(PathOf("to/__data")), "old");

    // The same source folder then moves to a free name, so the refusal did not spoil it.
    EXPECT_TRUE(MoveCacheFolder(core::string(PathOf("from").c_str()), core::string(PathOf("moved").c_str())));
    EXPECT_EQ(ReadText(PathOf("moved/__data")), "new");
    EXPECT_FALSE(fs::exists(PathOf("from")));
}

// A temporary folder whose "__lock" another process holds survives the
// clean-up; one without a lock file, or with one nobody holds, goes.
TEST_F(AssetBundleCacheTest, CleanUpKeepsFoldersLockedByAnotherProcess)
{
    // The parent and the child wait for each other through pipes, so a mistake here would hang;
    // the guard is there for that case.
    testsupport::DeadlockGuard guard("cache clean-up with a locking child");
    const std::string temp = CacheRoot() + "/Temp/";
    WriteText(temp + "nolock/__data", "x");
    WriteText(temp + "unlocked/__lock", "");
    WriteText(temp + "held/__lock", "");
    WriteText(temp + "held/__data", "downloading");

    // `locked` carries the child's word that it holds the lock. `release` keeps the child alive,
    // and with it the lock, until the parent writes to it.
    int locked[2], release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::string lockPath = temp + "held/__lock";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Only async-signal-safe calls in the child.
        const int file = open(lockPath.c_str(), O_RDWR);
        // The lock lasts as long as the child's open file, so the child then blocks in read
        // instead of going on.
        const char ok = file >= 0 && flock(file, LOCK_EX) == 0 ? 1 : 0;
        (void)!write(locked[1], &ok, 1);
        char byte;
        (void)!read(release[0], &byte, 1);
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be written twice.
        _exit(0);
    }
    char ok = 0;
    // Waiting for this byte ensures that the clean-up below does not start before the lock is
    // held. A 0 means the child could not open or lock the file.
    ASSERT_EQ(read(locked[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);

    CleanCachingTempDirectory();
    EXPECT_FALSE(fs::exists(temp + "nolock"));
    EXPECT_FALSE(fs::exists(temp + "unlocked"));
    EXPECT_EQ(ReadText(temp + "held/__data"), "downloading");

    (void)!write(release[1], "x", 1);
    int status = 0;
    // The system drops the lock when the child ends, so the second clean-up has to come after this
    // wait.
    waitpid(child, &status, 0);
    for (int fd : {locked[0], locked[1], release[0], release[1]})
        close(fd);
    // The "__lock" file is still there, but nobody holds it now, and that alone lets the folder
    // go.
    CleanCachingTempDirectory();
    EXPECT_FALSE(fs::exists(temp + "held"));
}

TEST_F(AssetBundleCacheTest, ManagerStartsWithTheSharedCache)
{
    WriteText(CacheRoot() + "/Temp/stale/__data", "x");
    // Making the manager also cleans the temporary folder, so the stale folder had to be written
    // before this call.
    CachingManager* manager = GetCachingManager();
    EXPECT_TRUE(manager->IsReady());
    EXPECT_TRUE(manager->GetCompression());
    EXPECT_EQ(manager->GetCurrentCache()->GetName(), core::string("Shared"));
    EXPECT_EQ(manager->GetCurrentCache()->GetMaximumSpace(), Cache::kUnlimitedSpace);
    EXPECT_FALSE(fs::exists(CacheRoot() + "/Temp/stale"));
    // A second call returns the same manager and doesn't make another.
    EXPECT_EQ(GetCachingManager(), manager);

    // Choosing an existing cache refreshes its information file.
    WriteText(CacheRoot() + "/Small/__info", "5\n1\n0\n");
    // The name selects a folder beside "Shared" below the root, and the number becomes the new
    // cache's maximum space.
    ASSERT_TRUE(manager->SetCurrentCache("Small", 1000));
    manager->GetCurrentCache()->WaitForIndex();
    int64_t expiry = 0, oldest = 0;
    ASSERT_TRUE(Cache::ReadCacheInfo(core::string((CacheRoot() + "/Small").c_str()), expiry, oldest));
    // The information was written a little before this clock reading, so the comparison allows 5
    // units for the time in between.
    EXPECT_GE(expiry, GetCacheTimeNow() + Cache::kDefaultExpirationDelay - 5);
    EXPECT_EQ(manager->GetCurrentCache()->GetMaximumSpace(), 1000);
}
}  // namespace asset_bundle_cache_tests
