/*
 * Passes the bytes of a downloaded bundle to a stream load operation as they arrive, and keeps the
 * feeds in a shared list until they finish or fail. Create lists a feed, Feed hands over the
 * pieces and finishes the stream after the last, and ConnectionEnded fails a feed that never got
 * that piece. SweepStreamFeeds or CompleteIfFinished then completes a successful feed and unlinks
 * it. The list's mutex guards membership; each feed's m_StateMutex guards its error text and the
 * signal that feeding ended.
 */
#include "Runtime/OnlineServices/WebRequest/AssetBundleStreamFeed.h"

#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleCache.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleStreamLoadOperation.h"

// Sections: the feed list; life cycle; feeding; completion.

namespace
{
// ---------------------------------------------------------------------------
// The feed list

struct StreamFeedList
{
    Mutex mutex;
    AssetBundleStreamFeed* head = nullptr;
    int count = 0;
};

std::atomic<StreamFeedList*> s_StreamFeeds{nullptr};

void InitializeStreamFeedsEntry(void*)
{
    InitializeStreamFeeds();
}

void CleanupStreamFeedsEntry(void*)
{
    CleanupStreamFeeds();
}

StaticInitCleanupRegistration s_StreamFeedsRegistration(&InitializeStreamFeedsEntry, &CleanupStreamFeedsEntry, 0);

constexpr const char* kUnreadableBundleError = "The downloaded AssetBundle could not be read";
}  // namespace

void InitializeStreamFeeds()
{
    if (s_StreamFeeds.load(std::memory_order_acquire) != nullptr)
        return;
    StreamFeedList* list = OMBRA_NEW(StreamFeedList, kMemFile)();
    StreamFeedList* expected = nullptr;
    if (!s_StreamFeeds.compare_exchange_strong(expected, list, std::memory_order_acq_rel))
        OMBRA_DELETE(list, kMemFile);  // another thread made it first
}

void CleanupStreamFeeds()
{
    // The exchange gives the list to one caller: a second clean-up gets null and returns, and
    // InitializeStreamFeeds can install a new list later.
    StreamFeedList* list = s_StreamFeeds.exchange(nullptr, std::memory_order_acq_rel);
    if (list == nullptr)
        return;
    std::vector<AssetBundleStreamFeed*> left;
    {
        Mutex::AutoLock lock(list->mutex);
        for (AssetBundleStreamFeed* feed = list->head; feed != nullptr; feed = feed->m_Next)
        {
            // With the flag cleared, UnlinkLocked refuses this feed, so the list's reference
            // cannot be dropped a second time elsewhere.
            feed->m_Listed = false;
            left.push_back(feed);
        }
        list->head = nullptr;
        list->count = 0;
    }
    for (AssetBundleStreamFeed* feed : left)
    {
        feed->m_Previous = feed->m_Next = nullptr;
        // Released outside the mutex, since the last reference deletes the feed and, with it, its
        // load operation.
        feed->Release();
    }
    OMBRA_DELETE(list, kMemFile);
}

int GetListedStreamFeedCount()
{
    StreamFeedList* list = s_StreamFeeds.load(std::memory_order_acquire);
    if (list == nullptr)
        return 0;
    Mutex::AutoLock lock(list->mutex);
    return list->count;
}

void SweepStreamFeeds()
{
    StreamFeedList* list = s_StreamFeeds.load(std::memory_order_acquire);
    if (list == nullptr)
        return;
    std::vector<AssetBundleStreamFeed*> retired;
    {
        Mutex::AutoLock lock(list->mutex);
        for (AssetBundleStreamFeed* feed = list->head; feed != nullptr;)
        {
            AssetBundleStreamFeed* next = feed->m_Next;
            // Failure is tested first because a failed feed also reaches the end of feeding. In
            // the other order it would be marked completed.
            if (feed->HasFailed())
                retired.push_back(feed);
            else if (feed->HasFinishedFeeding())
            {
                feed->m_Completed.store(true, std::memory_order_release);
                retired.push_back(feed);
            }
            feed = next;
        }
        for (AssetBundleStreamFeed* feed : retired)
            feed->UnlinkLocked();
    }
    for (AssetBundleStreamFeed* feed : retired)
        feed->Release();
}

// The caller must hold the list's mutex. True means the list's reference has passed to the caller,
// who must release it; false means the feed was not listed and there is nothing to release.
bool AssetBundleStreamFeed::UnlinkLocked()
{
    StreamFeedList* list = s_StreamFeeds.load(std::memory_order_acquire);
    if (!m_Listed || list == nullptr)
        return false;
    // With A, B and C listed, unlinking A makes B the head with a null m_Previous, and unlinking B
    // joins A and C in both directions.
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        list->head = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_Previous = m_Next = nullptr;
    m_Listed = false;
    --list->count;
    return true;
}

bool AssetBundleStreamFeed::IsListed() const
{
    StreamFeedList* list = s_StreamFeeds.load(std::memory_order_acquire);
    if (list == nullptr)
        return false;
    Mutex::AutoLock lock(list->mutex);
    return m_Listed;
}

// ---------------------------------------------------------------------------
// Life cycle

AssetBundleStreamFeed* AssetBundleStreamFeed::Create(const core::string& displayName, const core::string& url,
                                                     const Hash128& cacheVersion, uint32_t crc, bool useCache)
{
    AssetBundleStreamFeed* feed = OMBRA_NEW(AssetBundleStreamFeed, kMemFile)(displayName, useCache);
    AssetBundleLoadFromStreamAsyncOperation& operation = *feed->m_Operation;
    if (useCache)
        operation.SetCacheEntryPath(Cache::GetItemName(url, cacheVersion));
    operation.SetExpectedCrc(crc);
    // The archive converts on the operation's own thread, so a slow
    // conversion does not hold up the connection that delivers the bytes.
    operation.SetBackgroundConversion(true);

    // The start-up registration makes the list; a process that starts the
    // engine again after a clean-up (the registry's inits run once) gets it
    // here.
    InitializeStreamFeeds();
    StreamFeedList* list = s_StreamFeeds.load(std::memory_order_acquire);
    if (list != nullptr)
    {
        Mutex::AutoLock lock(list->mutex);
        // The list's own reference, given back by whichever of the sweep, the completion or the
        // clean-up takes the feed out.
        feed->m_RefCount.fetch_add(1, std::memory_order_relaxed);
        feed->m_Next = list->head;
        if (list->head != nullptr)
            list->head->m_Previous = feed;
        list->head = feed;
        feed->m_Listed = true;
        ++list->count;
    }
    return feed;
}

AssetBundleStreamFeed::AssetBundleStreamFeed(const core::string& displayName, bool useCache)
    : m_Operation(new AssetBundleLoadFromStreamAsyncOperation(displayName)), m_UseCache(useCache)
{
}

AssetBundleStreamFeed::~AssetBundleStreamFeed()
{
    // The operation was made with two references, both the feed's.
    m_Operation->Release();
    m_Operation->Release();
}

void AssetBundleStreamFeed::AddRef()
{
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void AssetBundleStreamFeed::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The object must not be touched after this call.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        OMBRA_DELETE(this, kMemFile);
}

// ---------------------------------------------------------------------------
// Feeding

void AssetBundleStreamFeed::Feed(const void* bytes, size_t size, bool last)
{
    // Pieces that arrive after the last one, or after ConnectionEnded, are ignored and not
    // counted.
    if (HasFinishedFeeding())
        return;
    // Counts the bytes delivered, including those the operation rejects or that arrive after a
    // failure.
    m_TotalFed.fetch_add(size, std::memory_order_relaxed);
    // After a failure the operation gets no more bytes, but the feed still runs on to its last
    // piece so that MarkFinishedFeeding wakes a waiter.
    if (!HasFailed() && size > 0 && !m_Operation->FeedStream(bytes, size))
        Fail(m_Operation->CopyResultMessage());
    if (!last)
        return;
    if (!HasFailed())
    {
        // A stream can finish without a bundle instance: the feed then counts as successful but
        // m_BundleReady stays false.
        if (m_Operation->FinishStream())
            m_BundleReady.store(m_Operation->GetBundleInstanceID() != 0, std::memory_order_release);
        else
            Fail(m_Operation->CopyResultMessage());
    }
    MarkFinishedFeeding();
}

void AssetBundleStreamFeed::ConnectionEnded()
{
    {
        // The lock ends with this block because Fail and MarkFinishedFeeding take the same mutex,
        // which is not recursive.
        std::lock_guard<std::mutex> lock(m_StateMutex);
        if (m_FinishedFeeding.load(std::memory_order_relaxed))
            return;
    }
    Fail(core::string(kStreamEndedEarlyError));
    MarkFinishedFeeding();
}

void AssetBundleStreamFeed::Fail(const core::string& error)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    // The first error wins, and an empty message is replaced by the general text. The flag is set
    // after the text, so a reader who sees the failure finds its message.
    if (m_Error.empty())
        m_Error = error.empty() ? core::string(kUnreadableBundleError) : error;
    m_Failed.store(true, std::memory_order_release);
}

void AssetBundleStreamFeed::MarkFinishedFeeding()
{
    {
        // Stored under the waiter's mutex. Otherwise the flag could change between the waiter's
        // check and its sleep, and the notification would be lost.
        std::lock_guard<std::mutex> lock(m_StateMutex);
        m_FinishedFeeding.store(true, std::memory_order_release);
    }
    m_FeedingEnded.notify_all();
}

core::string AssetBundleStreamFeed::GetError() const
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    return m_Error;
}

uint64_t AssetBundleStreamFeed::GetArchiveSize()
{
    return m_Operation->GetArchiveSize();
}

void AssetBundleStreamFeed::SetPriority(int priority)
{
    m_Operation->SetPriority(priority);
}

// ---------------------------------------------------------------------------
// Completion

bool AssetBundleStreamFeed::IsDone() const
{
    // A failure counts as done at once, even while bytes still arrive. A success also needs
    // m_Completed, set by the sweep or by CompleteIfFinished.
    return HasFailed() || (HasFinishedFeeding() && IsCompleted());
}

void AssetBundleStreamFeed::CompleteIfFinished()
{
    // A failed feed is left in the list here; the sweep or the clean-up drops it.
    if (HasFailed() || !HasFinishedFeeding())
        return;
    m_Completed.store(true, std::memory_order_release);
    StreamFeedList* list = s_StreamFeeds.load(std::memory_order_acquire);
    if (list == nullptr)
        return;
    bool unlinked = false;
    {
        Mutex::AutoLock lock(list->mutex);
        unlinked = UnlinkLocked();
    }
    // A sweep may have unlinked the feed first and taken over the list's reference, so only a
    // successful unlink releases it.
    if (unlinked)
        Release();
}

void AssetBundleStreamFeed::WaitForCompletion()
{
    {
        // Waits for the end of feeding, not for the first failure, so it must not run on the
        // thread that delivers the bytes. Completing the feed below saves the caller from waiting
        // for a sweep.
        std::unique_lock<std::mutex> lock(m_StateMutex);
        m_FeedingEnded.wait(lock, [this] { return m_FinishedFeeding.load(std::memory_order_relaxed); });
    }
    CompleteIfFinished();
}
