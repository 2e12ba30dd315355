/*
 * Checks that an asset bundle fed in as a stream of bytes ends up in the cache or in a memory
 * folder and can be loaded, or fails with a defined result and message. SetUp works out the cache
 * item that belongs to kUrl; a test then gets an operation from Make, lets a feeder thread push
 * the bytes and, as a rule, inspects the outcome once that thread has joined. LoadAndUnload turns
 * a good stream into a live bundle on the calling thread. Finish comes last for an operation,
 * because it gives up the references the test holds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleCache.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleStreamLoadOperation.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleUnload.h"
#include "Runtime/FileSystem/AssetBundles/Tests/AssetBundleLoadTestSupport.h"
#include "Runtime/FileSystem/AssetBundles/Tests/AssetBundleTestFixture.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Player/Preload/PreloadManager.h"

namespace asset_bundle_stream_load_tests
{
using AssetBundleLoadTestSupport::BundleSpec;
using AssetBundleLoadTestSupport::StreamFeeder;
using AssetBundleLoadTestSupport::WriteBundle;
using AssetBundleLoadTestSupport::WrittenBundle;

// The same string is passed to the operation, gives the cache item its name and appears whole,
// query included, in the expected failure messages.
const char* const kUrl = "https://downloads.example.com/bundles/town.bundle?token=1";

class AssetBundleStreamLoadTest : public AssetBundleTestSupport::AssetBundleTest
{
protected:
    void SetUp() override
    {
        // The base fixture starts the engine, so it has to run before the loader and the caching
        // manager are used.
        AssetBundleTest::SetUp();
        InitPersistentObjectLoader();
        ClearReportErrorOnceMessages();
        m_Cache = GetCachingManager()->GetCurrentCache();
        ASSERT_NE(m_Cache, nullptr);
        m_Cache->WaitForIndex();
        // Make hands this name to the operation, so m_ItemFolder is the folder where a cached
        // download is expected to appear.
        m_ItemName = Cache::GetItemName(core::string(kUrl), Hash128());
        m_ItemFolder = m_Cache->GetFolderPath(m_ItemName, false);
        ASSERT_FALSE(m_ItemFolder.empty());
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the loader goes while the engine started by the
        // base fixture is still up.
        CleanupPersistentObjectLoader();
        AssetBundleTest::TearDown();
    }

    // A streaming operation for the cache item of kUrl (two references: Finish releases them).
    AssetBundleLoadFromStreamAsyncOperation* Make(bool background, uint32_t crc = 0, bool cached = true)
    {
        auto* operation = new AssetBundleLoadFromStreamAsyncOperation(kUrl);
        // Without a cache entry path the operation unpacks to a "mem:/" folder even when the cache
        // has room.
        if (cached)
            operation->SetCacheEntryPath(m_ItemName);
        operation->SetExpectedCrc(crc);
        operation->SetBackgroundConversion(background);
        return operation;
    }

    static void Finish(AssetBundleLoadFromStreamAsyncOperation* operation)
    {
        // The pointer must not be used after this, so tests copy what they still need, such as the
        // bundle path, beforehand.
        operation->Release();
        operation->Release();
    }

    // Feeds the bytes from a feeder thread in random chunks; whether FinishStream succeeded.
    static bool Stream(AssetBundleLoadFromStreamAsyncOperation& operation, std::vector<uint8_t> bytes, uint32_t seed,
                       size_t maxChunk = 4096)
    {
        // The guard lives until the function returns, so it also covers the wait in Join.
        testsupport::DeadlockGuard guard("streaming a bundle");
        StreamFeeder feeder(operation, std::move(bytes), seed, maxChunk);
        feeder.Start();
        feeder.Join();
        // Read only after Join, when the feeder thread can no longer change it.
        return feeder.Finished();
    }

    // Integrates the operation, checks the bundle is there and unloads it.
    static void LoadAndUnload(AssetBundleLoadFromStreamAsyncOperation& operation)
    {
        // Called directly rather than through a PreloadManager, so the operation is never queued;
        // progress goes from 0.9 after streaming to 1.0 here.
        operation.IntegrateMainThread();
        // A failed ASSERT leaves only this helper; the calling test carries on and still reaches
        // its Finish.
        ASSERT_EQ(operation.GetResult(), kAssetBundleLoadNone) << operation.CopyResultMessage().c_str();
        EXPECT_FLOAT_EQ(operation.GetProgress(), 1.0f);
        // The cast gives null both for an ID that resolves to no object and for an object of
        // another type.
        AssetBundle* bundle = dynamic_cast<AssetBundle*>(InstanceIDToObject(operation.GetBundleInstanceID()));
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->GetAssetBundleName(), std::string("town"));
        UnloadAssetBundle(bundle, true);
    }

    static std::vector<uint8_t> ReadBytes(const std::string& path)
    {
        // ReadText opens the file in binary mode, so no byte is translated. A missing file reads
        // as empty and fails a comparison with an archive.
        const std::string text = ReadText(path);
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    // Borrowed from the caching manager; the fixture never deletes it.
    Cache* m_Cache = nullptr;
    core::string m_ItemName;
    core::string m_ItemFolder;
};

// A bundle whose blocks already have the cache's compression is copied byte
// for byte into the item folder, whatever the chunking and on either thread.
// Its data was checked against the CRC: the log never calls it unverified.
TEST_F(AssetBundleStreamLoadTest, BundleFedInRandomChunksIsCachedByteForByteAndLoads)
{
    GetCachingManager()->SetCompression(true);
    const WrittenBundle written = WriteBundle(PathOf("town.bundle"), BundleSpec());
    struct Case
    {
        bool background;
        uint32_t seed;
        size_t maxChunk;
    };
    // The chunk limits decide how the archive is split: with a limit of 1, no multi-byte field
    // arrives in one piece, while 4096 lets a chunk span several fields.
    for (const Case& test : {Case{false, 1, 97}, Case{true, 2, 4096}, Case{true, 3, 1}})
    {
        SCOPED_TRACE(Format("background %d seed %u", int(test.background), test.seed).c_str());
        AssetBundleLoadFromStreamAsyncOperation* operation = Make(test.background, written.dataCrc);
        ReportCapture capture;
        ASSERT_TRUE(Stream(*operation, written.archive, test.seed, test.maxChunk));
        EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);  // not queued: the preload share stays 0
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_EQ(capture.Reports().size(), 0u) << capture.Messages().front();

        EXPECT_EQ(operation->GetBundlePath(), m_ItemFolder);
        EXPECT_TRUE(operation->IsStoredInCache());
        const std::string folder = GetAbsolutePath(m_ItemFolder).c_str();
        EXPECT_EQ(ReadBytes(folder + "/__data"), written.archive);
        EXPECT_TRUE(std::filesystem::exists(folder + "/__info"));
        EXPECT_FALSE(std::filesystem::exists(folder + "/__lock"));
        // The item is already marked in use when streaming ends, before anything is loaded; the
        // mark must be gone once the bundle is unloaded and the operation finished.
        EXPECT_TRUE(m_Cache->IsInUse(m_ItemFolder));

        LoadAndUnload(*operation);
        Finish(operation);
        EXPECT_FALSE(m_Cache->IsInUse(m_ItemFolder));
        EXPECT_TRUE(std::filesystem::exists(folder + "/__data"));  // the item stays cached
        // Removes the item so that the next case starts without a cached copy instead of taking
        // the path that replaces one.
        ASSERT_TRUE(DeleteFileOrDirectory(m_ItemFolder));
    }
}

TEST_F(AssetBundleStreamLoadTest, FullCacheSendsTheBundleToMemory)
{
    const WrittenBundle written = WriteBundle(PathOf("town.bundle"), BundleSpec());
    // The limit has to stay below the size of the archive, or the bundle would be cached and no
    // warning given.
    m_Cache->SetMaximumSpace(100);
    AssetBundleLoadFromStreamAsyncOperation* operation = Make(true);
    ReportCapture capture;
    ASSERT_TRUE(Stream(*operation, written.archive, 7));
    // Running out of space is a warning and not a failure: the stream above still succeeded.
    const ReportCapture::Report* warning = capture.Find("Not enough space in cache to write file.");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->type, kLogTypeWarning);

    const core::string folder = operation->GetBundlePath();
    // find returning 0 means that the path starts with "mem:/", not merely that it contains it.
    EXPECT_EQ(folder.find("mem:/"), 0u) << folder.c_str();
    EXPECT_EQ(folder.find("CAB"), core::string::npos);  // named by a digest, not by the bundle's contents
    EXPECT_FALSE(operation->IsStoredInCache());
    EXPECT_FALSE(IsDirectoryCreated(m_ItemFolder));
    // A "mem:/" path exists only in the engine's file system, so the engine's own functions are
    // used here instead of std::filesystem.
    EXPECT_TRUE(IsFileCreated(AppendPathName(folder, core::string("__data"))));

    LoadAndUnload(*operation);
    // Checked before Finish, which shows that unloading the bundle removes the folder, not
    // releasing the operation.
    EXPECT_FALSE(IsDirectoryCreated(folder));  // the bundle's memory folder goes with it
    Finish(operation);
}

TEST_F(AssetBundleStreamLoadTest, DroppedMemoryBundleFreesItsFolder)
{
    const WrittenBundle written = WriteBundle(PathOf("town.bundle"), BundleSpec());
    // The last argument leaves out the cache entry, so the bundle goes to memory although the
    // cache is not full.
    AssetBundleLoadFromStreamAsyncOperation* operation = Make(false, 0, false);
    ASSERT_TRUE(Stream(*operation, written.archive, 8));
    const core::string folder = operation->GetBundlePath();
    EXPECT_EQ(folder.find("mem:/"), 0u);
    EXPECT_TRUE(IsDirectoryCreated(folder));
    Finish(operation);  // never queued: nothing loads, the folder is deleted
    EXPECT_FALSE(IsDirectoryCreated(folder));
}

// An older copy of the item is replaced; one that a loaded bundle still
// reads from is kept, and the new download goes to memory.
TEST_F(AssetBundleStreamLoadTest, ExistingItemIsReplacedUnlessInUse)
{
    GetCachingManager()->SetCompression(true);
    const WrittenBundle written = WriteBundle(PathOf("town.bundle"), BundleSpec());
    const std::string folder = GetAbsolutePath(m_ItemFolder).c_str();
    // WriteText also creates the item folder, which then holds a __data file but no __info.
    WriteText(folder + "/__data", "an older download");

    AssetBundleLoadFromStreamAsyncOperation* replacing = Make(false);
    ASSERT_TRUE(Stream(*replacing, written.archive, 9));
    EXPECT_EQ(replacing->GetBundlePath(), m_ItemFolder);
    EXPECT_EQ(ReadBytes(folder + "/__data"), written.archive);
    Finish(replacing);

    WriteText(folder + "/__data", "an older download");
    // Stands in for a loaded bundle that reads from the item; ReleaseInUse at the end of the test
    // balances it.
    m_Cache->MarkInUse(m_ItemFolder);
    AssetBundleLoadFromStreamAsyncOperation* kept = Make(false);
    ReportCapture capture;
    // Failing to remove the old item does not fail the download, it only changes where the data
    // goes.
    ASSERT_TRUE(Stream(*kept, written.archive, 10));
    EXPECT_TRUE(capture.Contains(Format("Couldn't remove existing cached file '%s'.", m_ItemFolder.c_str()).c_str()));
    EXPECT_EQ(kept->GetBundlePath().find("mem:/"), 0u);
    EXPECT_EQ(ReadText(folder + "/__data"), "an older download");
    Finish(kept);
    m_Cache->ReleaseInUse(m_ItemFolder);
}

TEST_F(AssetBundleStreamLoadTest, BadStreamsFailWithTheirResult)
{
    BundleSpec noSerialized;
    // The archive itself stays well formed, so the expected result is "not an AssetBundle" rather
    // than a decompression failure.
    noSerialized.serializedFlag = false;
    const WrittenBundle good = WriteBundle(PathOf("town.bundle"), BundleSpec());
    const WrittenBundle plain = WriteBundle(PathOf("plain.bundle"), noSerialized);
    const std::string text(5000, 'x');
    // Only the provided CRC is fixed here: 0x1234abcd prints as 1234abcd. The cases fill %x with
    // the CRC of the good data and %s with the URL.
    const std::string mismatch =
        "CRC Mismatch. Provided 1234abcd, calculated %x from data. Will not load AssetBundle '%s'";
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool compression;  // true: copied as it is; false: re-packed without compression
        uint32_t crc;
        int32_t result;
        std::string message;
    };
    // The wrong CRC appears once per storage path, and both expect the same calculated value,
    // good.dataCrc: re-packing the blocks must not change the CRC.
    const Case cases[] = {
        {"not an archive", std::vector<uint8_t>(text.begin(), text.end()), false, 0, kAssetBundleLoadDecompressFailed,
         Format("Failed to decompress data for the AssetBundle '%s'.", kUrl).c_str()},
        {"no serialized file", plain.archive, false, 0, kAssetBundleLoadNotAnAssetBundle,
         Format("The '%s' file is not a valid AssetBundle.", kUrl).c_str()},
        {"cut short", std::vector<uint8_t>(good.archive.begin(), good.archive.end() - 100), true, 0,
         kAssetBundleLoadDecompressFailed, Format("Failed to decompress data for the AssetBundle '%s'.", kUrl).c_str()},
        {"wrong CRC, re-packed", good.archive, false, 0x1234abcd, kAssetBundleLoadInvalidCrc,
         Format(mismatch.c_str(), good.dataCrc, kUrl).c_str()},
        {"wrong CRC, copied", good.archive, true, 0x1234abcd, kAssetBundleLoadInvalidCrc,
         Format(mismatch.c_str(), good.dataCrc, kUrl).c_str()},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        ReportCapture capture;  // the converter and reader report what they refuse
        // Set before Make, so that the operation runs under the compression mode of its case.
        GetCachingManager()->SetCompression(test.compression);
        for (bool background : {false, true})
        {
            AssetBundleLoadFromStreamAsyncOperation* operation = Make(background, test.crc);
            // EXPECT lets the loop go on to Finish when a bad stream is wrongly accepted.
            EXPECT_FALSE(Stream(*operation, test.bytes, 11));
            EXPECT_EQ(operation->GetResult(), test.result);
            EXPECT_EQ(operation->CopyResultMessage(), core::string(test.message.c_str()));
            const uint8_t byte = 0;
            EXPECT_FALSE(operation->FeedStream(&byte, 1));  // no more bytes once failed
            EXPECT_FALSE(operation->FinishStream());
            EXPECT_EQ(operation->GetArchiveReader(), nullptr);
            Finish(operation);
            // A failed download must leave no partial item behind, which also gives the next pass
            // an empty cache folder.
            EXPECT_FALSE(IsDirectoryCreated(m_ItemFolder));
        }
    }
}

// With the background flag the result comes from the converter's thread; the
// main thread sees it once (the integration reports it once).
TEST_F(AssetBundleStreamLoadTest, ResultFromTheConverterThreadIsReportedOnce)
{
    BundleSpec noSerialized;
    noSerialized.serializedFlag = false;
    const WrittenBundle plain = WriteBundle(PathOf("plain.bundle"), noSerialized);
    const std::string message = Format("The '%s' file is not a valid AssetBundle.", kUrl).c_str();
    // The seeds run from 100 to 119, so the chunking differs between rounds and the failure can
    // meet the feeder at different points.
    for (uint32_t round = 0; round < 20; ++round)
    {
        AssetBundleLoadFromStreamAsyncOperation* operation = Make(true);
        testsupport::DeadlockGuard guard("a failing stream");
        StreamFeeder feeder(*operation, plain.archive, 100 + round, 512);
        feeder.Start();
        // Waits while the feeder may still be pushing bytes; the message must be readable as soon
        // as IsDone returns true, before the join.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return operation->IsDone(); }));
        EXPECT_EQ(operation->CopyResultMessage(), core::string(message.c_str()));
        // The feeder holds a reference to the operation, so it has to end before the operation is
        // queued and released.
        feeder.Join();

        // Starts after the stream has failed, so the count below covers only what the integration
        // reports.
        ReportCapture capture;
        {
            // The inner scope destroys the manager before the reports are counted and the
            // operation is released.
            PreloadManager preload;
            preload.AddToQueue(operation);
            preload.WaitForAllOperations();
        }
        EXPECT_EQ(capture.Count(message), 1);
        EXPECT_EQ(operation->GetResult(), kAssetBundleLoadNotAnAssetBundle);
        Finish(operation);
    }
}
}  // namespace asset_bundle_stream_load_tests
