// Downloads that turn out to be asset-bundle archives: the signature check,
// bundles streamed into the bundle load while they arrive (whole, cut short,
// with a wrong CRC, cached, in memory), the error texts, and the feed list
// with its per-frame sweep, its wait and its clean-up.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/OnlineServices/WebRequest/Tests/WebRequestTestFixture.h"

namespace asset_bundle_stream_feed_tests
{
using AssetBundleLoadTestSupport::BundleSpec;
using AssetBundleLoadTestSupport::WriteBundle;
using AssetBundleLoadTestSupport::WrittenBundle;
using web_request_test::WebRequestTest;
using www_test_support::ChunkFeeder;
using www_test_support::CreateTestRequest;
using www_test_support::TestWWW;

// The user information must never reach an error text.
const char* const kUrl = "https://user:secret@downloads.example.com/bundles/town.bundle?token=1";
const char* const kShownUrl = "https://downloads.example.com/bundles/town.bundle?token=1";

std::string Text(const core::string& text)
{
    return text.c_str();
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

class StreamFeedTest : public WebRequestTest
{
protected:
    // Streams the body into a new request from a feeder thread while this
    // thread reads the request as a script would; returns the request once
    // the connection has ended.
    TestWWW* Download(const std::vector<uint8_t>& body, bool cached, uint32_t crc, uint32_t seed, size_t maxChunk,
                      bool endEarly = false)
    {
        TestWWW* request = CreateTestRequest(kUrl, cached, crc);
        testsupport::DeadlockGuard guard("a bundle download");
        ChunkFeeder feeder(*request, body, seed, maxChunk, endEarly);
        while (!request->IsRequestDone() && !request->IsDone())
        {
            request->GetProgress();
            request->GetError();
            request->GetStreamExpectedSize();
            request->LockPartialData();
            const size_t size = request->GetPartialSize();
            if (size > 0)
            {
                EXPECT_EQ(request->GetPartialData()[size - 1], body[size - 1]);
            }
            request->UnlockPartialData();
            std::this_thread::yield();
        }
        feeder.Join();
        return request;
    }

    // The cache item of kUrl: the engine's path and the file system's.
    static core::string ItemFolder()
    {
        const core::string item = Cache::GetItemName(core::string(kUrl), Hash128());
        return GetCachingManager()->GetCurrentCache()->GetFolderPath(item, false);
    }
    static std::string ItemFolderOnDisk() { return GetAbsolutePath(ItemFolder()).c_str(); }
};

// The archive signature with its NUL decides, once its 8 bytes are there
// (or the download ends): a short first read does not make a bundle a plain
// download.
TEST_F(StreamFeedTest, TheSignatureIsExaminedOnceItsEightBytesHaveArrived)
{
    const std::string signature("OmbraFS\0", 8);
    struct Case
    {
        const char* what;
        std::string body;
        std::vector<size_t> blocks;
        bool streams;
    };
    const Case cases[] = {
        {"signature in one block", signature + "junk after it", {21}, true},
        {"signature over three small reads", signature + "junk", {3, 2, 7}, true},
        {"exactly the signature, then the end", signature, {8}, true},
        {"no NUL after the name", "OmbraFSx more bytes", {19}, false},
        {"another archive layout", std::string("OmbraWeb\0", 9) + "...", {12}, false},
        {"a body shorter than the signature", "Ombra", {5}, false},
        {"a page", "<html></html>", {4, 9}, false},
    };
    ReportCapture capture;  // the converter reports the junk it is fed
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestWWW* request = CreateTestRequest(kUrl);
        size_t at = 0;
        for (size_t block : c.blocks)
        {
            request->Deliver(c.body.data() + at, block);
            at += block;
        }
        request->Complete();
        AssetBundleStreamFeed* feed = request->GetAssetBundleStream();
        ASSERT_EQ(feed != nullptr, c.streams);
        EXPECT_TRUE(request->IsDone());
        if (c.streams)
        {
            EXPECT_EQ(feed->GetTotalBytesFed(), c.body.size()) << "every byte once";
            EXPECT_TRUE(feed->HasFailed()) << "junk is no archive";
        }
        else
        {
            EXPECT_TRUE(request->GetError().empty());
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(request->GetData()), request->GetSize()), c.body);
        }
        request->Release();
    }
}

// A bundle reaches the stream load byte for byte, whatever the chunking:
// with matching compression the cache item's data is the downloaded archive
// itself. The request is done when the frame's sweep has completed the feed.
TEST_F(StreamFeedTest, AWholeBundleIsConvertedVerifiedAndCachedOrKeptInMemory)
{
    GetCachingManager()->SetCompression(true);
    const WrittenBundle written = WriteBundle(PathOf("town.bundle"), BundleSpec());
    struct Case
    {
        bool cached;
        uint32_t seed;
        size_t maxChunk;
    };
    for (const Case& c : {Case{true, 1, 7}, Case{true, 2, 4096}, Case{false, 3, 97}, Case{false, 4, 65536}})
    {
        SCOPED_TRACE(Format("cached %d seed %u", int(c.cached), c.seed).c_str());
        TestWWW* request = Download(written.archive, c.cached, written.dataCrc, c.seed, c.maxChunk);
        AssetBundleStreamFeed* feed = request->GetAssetBundleStream();
        ASSERT_NE(feed, nullptr);
        EXPECT_TRUE(feed->HasFinishedFeeding());
        EXPECT_FALSE(request->IsDone()) << "not before the sweep";
        EXPECT_TRUE(feed->IsListed());
        SweepStreamFeeds();
        EXPECT_TRUE(request->IsDone());
        EXPECT_FALSE(feed->IsListed());
        EXPECT_TRUE(feed->IsCompleted());
        EXPECT_TRUE(request->GetError().empty()) << request->GetError().c_str();
        EXPECT_FALSE(feed->IsBundleReady()) << "a downloaded bundle is cached, not loaded";
        EXPECT_EQ(request->IsCached(), c.cached);
        EXPECT_EQ(feed->GetTotalBytesFed(), written.archive.size());
        EXPECT_EQ(request->GetSize(), written.archive.size());
        if (c.cached)
        {
            EXPECT_EQ(Bytes(ReadText(ItemFolderOnDisk() + "/__data")), written.archive);
        }
        else
        {
            EXPECT_FALSE(std::filesystem::exists(ItemFolderOnDisk()));
        }
        request->Release();
        if (c.cached)
        {
            ASSERT_TRUE(DeleteFileOrDirectory(ItemFolder()));
        }
    }
}

TEST_F(StreamFeedTest, AFailedBundleIsDoneAtOnceWithTheLoadsErrorAndTheUrlWithoutUserInformation)
{
    const WrittenBundle written = WriteBundle(PathOf("town.bundle"), BundleSpec());
    const std::vector<uint8_t> cut(written.archive.begin(), written.archive.end() - 100);
    const std::string url = std::string(" URL: ") + kShownUrl;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> body;
        uint32_t crc;
        bool endEarly;
        std::string error;
    };
    const Case cases[] = {
        {"cut short", cut, 0, false,
         Format("Failed to decompress data for the AssetBundle '%s'.", kShownUrl).c_str() + url},
        {"wrong CRC", written.archive, 0x1234abcd, false,
         Format("CRC Mismatch. Provided 1234abcd, calculated %x from data. Will not load AssetBundle '%s'",
                written.dataCrc, kShownUrl)
                 .c_str() +
             url},
        {"the connection ended early", cut, 0, true, std::string(kStreamEndedEarlyError) + url},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ReportCapture capture;  // the converter reports what it refuses
        TestWWW* request = Download(c.body, true, c.crc, 5, 512, c.endEarly);
        EXPECT_TRUE(request->IsDone()) << "a failed feed needs no sweep";
        const std::string first = Text(request->GetError());
        EXPECT_EQ(first, c.error);
        EXPECT_EQ(Text(request->GetError()), first);
        EXPECT_EQ(Occurrences(first, " URL: "), 1u);
        EXPECT_EQ(first.find("secret"), std::string::npos);
        request->BlockUntilDone();  // returns: the connection has ended
        SweepStreamFeeds();
        EXPECT_FALSE(request->GetAssetBundleStream()->IsListed()) << "the sweep retires failed feeds";
        EXPECT_EQ(Text(request->GetError()), first) << "the first error sticks";
        request->Release();
        EXPECT_FALSE(std::filesystem::exists(ItemFolderOnDisk()));
    }
}

// BlockUntilDone waits for the connection and then for the feed, without a
// frame's sweep; a connection that ends without the last chunk ends the wait
// too.
TEST_F(StreamFeedTest, BlockingUntilDoneCompletesTheFeedOrEndsWithTheConnection)
{
    const WrittenBundle written = WriteBundle(PathOf("town.bundle"), BundleSpec());
    for (bool endEarly : {false, true})
    {
        SCOPED_TRACE(endEarly ? "ended early" : "complete");
        TestWWW* request = CreateTestRequest(kUrl, false, written.dataCrc);
        testsupport::DeadlockGuard guard("blocking until done");
        const std::vector<uint8_t> head(written.archive.begin(), written.archive.begin() + 64);
        request->Deliver(head.data(), head.size());
        ASSERT_NE(request->GetAssetBundleStream(), nullptr);
        std::thread connection([&] {
            if (endEarly)
                request->EndConnection();
            else
            {
                request->Deliver(written.archive.data() + 64, written.archive.size() - 64);
                request->Complete();
            }
        });
        request->BlockUntilDone();
        connection.join();
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(request->GetError().empty(), !endEarly) << request->GetError().c_str();
        EXPECT_EQ(request->GetAssetBundleStream()->IsListed(), endEarly)
            << "a completed feed leaves the list at once, a failed one at the next sweep";
        request->Release();
    }
}

TEST_F(StreamFeedTest, AFeedWhoseLastChunkFailsToFinishIsDoneWithTheOperationsError)
{
    AssetBundleStreamFeed* feed = AssetBundleStreamFeed::Create("bundle", "bundle", Hash128(), 0, false);
    const std::string junk(100, 'x');
    feed->Feed(junk.data(), 40, false);
    feed->Feed(junk.data() + 40, 60, true);
    EXPECT_TRUE(feed->IsDone());
    EXPECT_EQ(Text(feed->GetError()), "Failed to decompress data for the AssetBundle 'bundle'.");
    feed->Feed(junk.data(), 10, true);
    EXPECT_EQ(feed->GetTotalBytesFed(), 100u) << "nothing is taken after the last chunk";
    feed->Release();
}

TEST_F(StreamFeedTest, TheSweepRetiresFinishedFeedsAndCleanUpReleasesTheRest)
{
    AssetBundleStreamFeed* running = AssetBundleStreamFeed::Create("running", "running", Hash128(), 0, false);
    AssetBundleStreamFeed* failed = AssetBundleStreamFeed::Create("failed", "failed", Hash128(), 0, false);
    AssetBundleStreamFeed* ended = AssetBundleStreamFeed::Create("ended", "ended", Hash128(), 0, false);
    EXPECT_EQ(GetListedStreamFeedCount(), 3);
    failed->Feed(nullptr, 0, true);
    ended->ConnectionEnded();
    EXPECT_TRUE(ended->IsDone());
    EXPECT_EQ(Text(ended->GetError()), kStreamEndedEarlyError);
    failed->Release();  // the list keeps it until the sweep
    ended->Release();
    SweepStreamFeeds();
    EXPECT_EQ(GetListedStreamFeedCount(), 1);
    EXPECT_TRUE(running->IsListed());

    // Clean-up drops the list's references; the creator's stays usable.
    CleanupStreamFeeds();
    EXPECT_EQ(GetListedStreamFeedCount(), 0);
    EXPECT_FALSE(running->IsListed());
    EXPECT_FALSE(running->IsDone());
    running->Release();

    // A feed made after a clean-up makes the list again.
    AssetBundleStreamFeed* later = AssetBundleStreamFeed::Create("later", "later", Hash128(), 0, false);
    EXPECT_EQ(GetListedStreamFeedCount(), 1);
    later->Release();
}

// The feed's wait and the main thread's sweep race for the same feed: it is
// completed and leaves the list exactly once.
TEST_F(StreamFeedTest, WaitingAndSweepingCompleteAFeedOnce)
{
    GetCachingManager()->SetCompression(true);
    const WrittenBundle written = WriteBundle(PathOf("town.bundle"), BundleSpec());
    for (uint32_t round = 0; round < 8; ++round)
    {
        AssetBundleStreamFeed* feed = AssetBundleStreamFeed::Create("town", "town", Hash128(), written.dataCrc, false);
        testsupport::DeadlockGuard guard("waiting for a feed");
        std::thread waiter([feed] { feed->WaitForCompletion(); });
        std::thread connection([&] {
            for (size_t at = 0; at < written.archive.size(); at += 300)
                feed->Feed(written.archive.data() + at, std::min<size_t>(300, written.archive.size() - at),
                           at + 300 >= written.archive.size());
        });
        while (GetListedStreamFeedCount() > 0)
            SweepStreamFeeds();
        connection.join();
        waiter.join();
        EXPECT_TRUE(feed->IsDone());
        EXPECT_TRUE(feed->GetError().empty()) << feed->GetError().c_str();
        feed->Release();
    }
}
}  // namespace asset_bundle_stream_feed_tests
