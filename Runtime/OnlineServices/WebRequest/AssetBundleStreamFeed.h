#pragma once
// AssetBundleStreamFeed: hands a downloading asset-bundle archive to a bundle
// stream load operation while it arrives. The download object (WWW) creates
// one when the first received bytes carry the archive signature and feeds it
// every later byte; the operation converts the archive, checks its CRC and,
// when asked to, stores it in the bundle cache. The operation is never queued
// with the preload manager: a downloaded bundle is converted, verified and
// cached, not loaded, so IsBundleReady stays false.
//
// Contract:
// - Create returns the feed with one reference for its caller; the feed also
//   joins the process-wide feed list, which holds a reference of its own.
//   The count is atomic; list membership changes under the feed mutex, and
//   a feed leaves the list before the list's reference is dropped outside
//   the mutex. The last Release destroys the feed and its operation, on
//   whichever thread it runs.
// - Threads: Feed and ConnectionEnded run on the thread that delivers the
//   bytes (one at a time); the queries may be called from any thread.
//   SweepStreamFeeds runs on the main thread once per frame (the player
//   loop's platform step): it retires every finished feed from the list --
//   a completed one and, so that a failed download does not keep its
//   operation until shutdown, a failed one.
// - Done: failed, or all bytes fed and completed (by a sweep or by
//   WaitForCompletion). The error text is the operation's, or the feed's own
//   when the connection ended before the last chunk.
// - WaitForCompletion blocks until the last chunk was fed or the connection
//   ended, then completes the feed.
// - The feed list and its mutex exist from the start-up registration
//   (InitializeStreamFeeds) to clean-up (CleanupStreamFeeds, which releases
//   the list's reference of every feed still in it). The registry runs its
//   inits once per process, so a feed made after a clean-up makes the list
//   again. Clean-up runs when no download is left running.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

class AssetBundleLoadFromStreamAsyncOperation;

// The error of a download whose connection ended before its last chunk.
inline constexpr const char* kStreamEndedEarlyError = "The connection ended before the whole AssetBundle had arrived";

class AssetBundleStreamFeed
{
public:
    // displayName names the bundle in the operation's messages (a URL
    // without user information); url and cacheVersion name the cache item
    // when useCache is set; crc 0 means the data is not verified.
    static AssetBundleStreamFeed* Create(const core::string& displayName, const core::string& url,
                                         const Hash128& cacheVersion, uint32_t crc, bool useCache);
    // Only the last Release destroys a feed.
    ~AssetBundleStreamFeed();

    void AddRef();
    void Release();

    // Hands the bytes to the operation; with last, finishes the stream.
    // Nothing is taken after the last chunk or after a failure.
    void Feed(const void* bytes, size_t size, bool last);
    // The connection ended; without a last chunk fed, the feed fails.
    void ConnectionEnded();

    bool IsDone() const;
    bool IsBundleReady() const { return m_BundleReady.load(std::memory_order_acquire); }
    bool HasFailed() const { return m_Failed.load(std::memory_order_acquire); }
    bool IsCompleted() const { return m_Completed.load(std::memory_order_acquire); }
    bool HasFinishedFeeding() const { return m_FinishedFeeding.load(std::memory_order_acquire); }
    // Empty while the feed has not failed.
    core::string GetError() const;
    // Whether the stream is to be written into the bundle cache.
    bool IsCached() const { return m_UseCache; }
    uint64_t GetTotalBytesFed() const { return m_TotalFed.load(std::memory_order_relaxed); }
    // The size the archive's header records, once the header was read; else 0.
    uint64_t GetArchiveSize();
    void SetPriority(int priority);

    // Without an error, once feeding finished: marks the feed completed and
    // takes it out of the feed list (dropping the list's reference).
    void CompleteIfFinished();
    void WaitForCompletion();

    // Whether the feed list holds this feed.
    bool IsListed() const;

private:
    friend void SweepStreamFeeds();
    friend void CleanupStreamFeeds();

    AssetBundleStreamFeed(const core::string& displayName, bool useCache);

    void Fail(const core::string& error);
    void MarkFinishedFeeding();
    // Under the feed mutex: takes the feed out of the list; true when it was
    // listed (the caller then drops the list's reference after unlocking).
    bool UnlinkLocked();

    AssetBundleStreamFeed* m_Previous = nullptr;
    AssetBundleStreamFeed* m_Next = nullptr;
    bool m_Listed = false;  // under the feed mutex
    std::atomic<int> m_RefCount{1};

    AssetBundleLoadFromStreamAsyncOperation* m_Operation = nullptr;
    bool m_UseCache;

    std::atomic<bool> m_Completed{false};
    std::atomic<bool> m_Failed{false};
    std::atomic<bool> m_BundleReady{false};
    std::atomic<bool> m_FinishedFeeding{false};
    std::atomic<uint64_t> m_TotalFed{0};

    // The error text and the wait for the end of feeding.
    mutable std::mutex m_StateMutex;
    std::condition_variable m_FeedingEnded;
    core::string m_Error;
};

// The player loop's platform step: retires finished feeds (main thread).
void SweepStreamFeeds();
// The start-up registration's pair: makes the feed mutex and an empty list;
// releases the list's reference of every feed left and deletes the list.
void InitializeStreamFeeds();
void CleanupStreamFeeds();
// Feeds in the list (tests and diagnostics).
int GetListedStreamFeedCount();
