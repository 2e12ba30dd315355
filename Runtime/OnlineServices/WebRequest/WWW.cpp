/*
 * Makes web requests through the installed platform constructor and holds the behaviour they
 * share. Create checks the headers and returns either the platform's request or one that has
 * already failed. Arriving bytes pass through ProcessReceivedData, which publishes a stream feed
 * when they start with the archive signature; from then on completion, caching state and priority
 * go through that feed. A coroutine wait polls the request from a repeating delayed call and keeps
 * its own reference until its clean-up runs, so the request outlives a Dispose made meanwhile.
 */
#include "Runtime/OnlineServices/WebRequest/WWW.h"

#include <algorithm>
#include <cstring>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/EngineVersion.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/OnlineServices/WebRequest/AssetBundleStreamFeed.h"
#include "Runtime/OnlineServices/WebRequest/DownloadHandler.h"
#include "Runtime/OnlineServices/WebRequest/UploadHandler.h"

// Sections: the constructor slot and failed requests; creation and disposal;
// the base's operations; received data; the remaining-time estimate; the
// coroutine wait; URL helpers.

InstalledFunctionSlot<WWWConstructorFunction> g_WWWConstructorSlot;

namespace
{
// ---------------------------------------------------------------------------
// Failed requests

constexpr const char* kNoPlatformRequestError = "Web requests are not available: no platform request is installed";
constexpr char kArchiveSignature[] = "OmbraFS";  // examined with its NUL: 8 bytes
constexpr size_t kArchiveSignatureSize = sizeof kArchiveSignature;

// A request that failed before anything was sent: done at once, no data.
class FailedWWW final : public WWW
{
public:
    // No handlers are set, so the base's partial-data lock does nothing, and with no feed IsDone
    // falls through to IsRequestDone, which is true.
    FailedWWW(const core::string& url, const core::string& error) : WWW(false, Hash128(), 0)
    {
        SetUrl(url);
        SetError(error);
    }

    const uint8_t* GetData() override { return nullptr; }
    const uint8_t* GetPartialData() override { return nullptr; }
    size_t GetSize() override { return 0; }
    size_t GetPartialSize() override { return 0; }
    double GetETA() override { return 0.0; }
    void Cancel() override {}
    float GetProgress() override { return 1.0f; }
    float GetUploadProgress() override { return 0.0f; }
    bool IsDownloadComplete() override { return true; }
    void BlockUntilDone() override {}
    int GetType() override { return kWWWTypePlain; }
    bool IsRequestDone() override { return true; }
    uint64_t GetContentLength() override { return 0; }
};

// The scan goes by the string's length, not to a terminator, so a NUL in the middle is found too.
bool HoldsLineBreakOrNul(const core::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// The reason headers cannot be sent, or empty. A name or value with a line
// break would let a caller's text add headers or end the request early.
core::string FindHeaderError(const WWWHeaders& headers)
{
    for (const auto& [name, value] : headers)
    {
        // The name is tested before the value, so the message about a bad value can quote a name
        // that holds none of these bytes.
        if (HoldsLineBreakOrNul(name))
            return core::string("A request header name holds a CR, LF or NUL byte: the request was not sent");
        if (HoldsLineBreakOrNul(value))
            return Format("The value of the request header \"%s\" holds a CR, LF or NUL byte: the request was not sent",
                          name.c_str());
    }
    return core::string();
}

bool BeginsWithHttp(const core::string& url)
{
    // The size test comes first because memcmp would read past the end of a URL shorter than 4
    // bytes.
    return url.size() >= 4 && std::memcmp(url.data(), "http", 4) == 0;
}

void DisposeJob(void* userData)
{
    WWW* request = static_cast<WWW*>(userData);
    // Cancel has to come before Release, which may destroy the request.
    request->Cancel();
    request->Release();
}

void ReleaseJob(void* userData)
{
    static_cast<WWW*>(userData)->Release();
}
}  // namespace

// ---------------------------------------------------------------------------
// Creation and disposal

WWW* WWW::Create(const core::string& url, const void* body, int bodyLength, const WWWHeaders& headers, bool cached,
                 const Hash128& cacheVersion, uint32_t bundleCheckValue)
{
    WWWHeaders sent(headers);
    if (BeginsWithHttp(url))
        sent[core::string(kWWWVersionHeader)] = kEngineVersionString;

    core::string error = FindHeaderError(sent);
    // The slot is read once, so the pointer tested for null is the one called below.
    const WWWConstructorFunction construct = g_WWWConstructorSlot.Get();
    if (error.empty() && construct == nullptr)
        error = kNoPlatformRequestError;
    // The caller gets an object here, not null, and learns of the failure from GetError.
    if (!error.empty())
        return OMBRA_NEW(FailedWWW, kMemWebRequest)(url, error);
    return construct(url, body, bodyLength, sent, cached, cacheVersion, bundleCheckValue);
}

// Uses up the caller's reference on every path, so the caller must not touch the request
// afterwards. With cancel set, even a finished request takes the job path, because the shortcut
// below applies only without it.
void WWW::Dispose(WWW* request, bool cancel)
{
    if (request == nullptr)
        return;
    // A finished request is destroyed without waiting for anything.
    if (!cancel && request->IsDone())
    {
        request->Release();
        return;
    }
    const JobFunc job = cancel ? &DisposeJob : &ReleaseJob;
    if (GetJobQueue() == nullptr)
    {
        job(request);
        return;
    }
    // Nobody waits on the fence: the job owns the reference it releases.
    JobFence fence;
    ScheduleJob(fence, job, request, kJobScheduleImmediate);
}

void WWW::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last holder. The
    // acquire-release order makes the other holders' earlier writes visible to the thread that
    // deletes.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        OMBRA_DELETE(this, kMemWebRequest);
}

WWW::WWW(bool cached, const Hash128& cacheVersion, uint32_t bundleCheckValue)
    : m_Cached(cached), m_CacheVersion(cacheVersion), m_BundleCheckValue(bundleCheckValue)
{
}

// The derived platform part is already destroyed when this body runs, so its transfer must have
// stopped using the feed and the handlers by then.
WWW::~WWW()
{
    if (AssetBundleStreamFeed* feed = m_StreamFeed.exchange(nullptr, std::memory_order_acq_rel))
        feed->Release();
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
}

void WWW::SetHandlers(DownloadHandlerBuffer* download, UploadHandler* upload)
{
    // Earlier pointers are overwritten without being released, so this is to be called at most
    // once per request.
    m_DownloadHandler = download;
    m_UploadHandler = upload;
}

// ---------------------------------------------------------------------------
// The base's operations

void WWW::LockPartialData()
{
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->LockData();
}

void WWW::UnlockPartialData()
{
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->UnlockData();
}

bool WWW::IsDone()
{
    if (AssetBundleStreamFeed* feed = GetAssetBundleStream())
        return feed->IsDone();
    return IsRequestDone();
}

core::string WWW::GetError()
{
    // The lock covers both the search and the store, so two callers cannot settle on different
    // texts. m_Error is assigned directly because SetError would take the same lock again.
    Mutex::AutoLock lock(m_ErrorMutex);
    if (!m_Error.empty())
        return m_Error;
    if (m_DownloadHandler != nullptr && m_DownloadHandler->HasExceededMaximumSize())
        m_Error = kDownloadTooLargeError;
    else if (AssetBundleStreamFeed* feed = GetAssetBundleStream(); feed != nullptr && feed->HasFailed())
    {
        m_Error = feed->GetError();
        m_Error += " URL: ";
        m_Error += RemoveUserInfoFromUrl(GetUrl());
    }
    return m_Error;
}

void WWW::SetError(const core::string& error)
{
    Mutex::AutoLock lock(m_ErrorMutex);
    // Replaces a text that GetError has stored; an empty one makes GetError search again.
    m_Error = error;
}

bool WWW::IsCached() const
{
    if (AssetBundleStreamFeed* feed = GetAssetBundleStream())
        return feed->IsCached();
    return m_Cached;
}

void WWW::SetPriority(int priority)
{
    // The stored value is also what CreateStreamFeed gives to a feed made later.
    m_Priority.store(priority, std::memory_order_relaxed);
    if (AssetBundleStreamFeed* feed = GetAssetBundleStream())
        feed->SetPriority(priority);
}

uint64_t WWW::GetStreamExpectedSize() const
{
    AssetBundleStreamFeed* feed = GetAssetBundleStream();
    return feed != nullptr ? feed->GetArchiveSize() : 0;
}

// ---------------------------------------------------------------------------
// Received data

void WWW::ProcessReceivedData(bool done)
{
    // The lock is held to the end because the pointer from GetPartialData is used until Feed
    // returns. Suppose calls see 5, 20 and 50 bytes of an archive: the first is too short to
    // examine, the second creates the feed and hands over bytes 0 to 19, the third hands over the
    // 30 from offset 20.
    LockPartialData();
    const size_t size = GetPartialSize();
    if (!m_ArchiveExamined && (size >= kArchiveSignatureSize || done))
    {
        // The whole signature must be there: a short first network read must
        // not turn a bundle into a plain download.
        const uint8_t* data = GetPartialData();
        // The size is tested again because done can lead here with fewer than 8 bytes, which are
        // then never taken for an archive.
        if (size >= kArchiveSignatureSize && std::memcmp(data, kArchiveSignature, kArchiveSignatureSize) == 0)
            CreateStreamFeed();
        m_ArchiveExamined = true;
    }
    // done forces a call even when no new bytes came, since the feed must still be told that its
    // data is complete.
    if (AssetBundleStreamFeed* feed = GetAssetBundleStream(); feed != nullptr && (size > m_BytesFed || done))
    {
        feed->Feed(GetPartialData() + m_BytesFed, size - m_BytesFed, done);
        m_BytesFed = size;
    }
    UnlockPartialData();
}

void WWW::CreateStreamFeed()
{
    const core::string url = GetUrl();
    AssetBundleStreamFeed* feed =
        AssetBundleStreamFeed::Create(RemoveUserInfoFromUrl(url), url, m_CacheVersion, m_BundleCheckValue, m_Cached);
    // The priority is set before the pointer is published: the release store pairs with the
    // acquire load in GetAssetBundleStream, so another thread that sees the feed sees it set up.
    feed->SetPriority(GetPriority());
    m_StreamFeed.store(feed, std::memory_order_release);
}

void WWW::ConnectionEnded()
{
    if (AssetBundleStreamFeed* feed = GetAssetBundleStream())
        feed->ConnectionEnded();
}

// ---------------------------------------------------------------------------
// The remaining-time estimate

double EstimateRemainingTime(uint64_t received, uint64_t expected, double start, double now)
{
    // Comparing first keeps the unsigned subtraction from wrapping when more arrived than
    // expected.
    const double remaining = expected > received ? double(expected - received) : 0.0;
    const double elapsed = std::max(now - start, 0.1);
    const double rate = double(received) / elapsed;
    // With 250 of 1000 bytes after 2 s the rate is 125 per second, and the remaining 750 need 6 s.
    // With nothing received the division by 0 gives infinity, or NaN if nothing is expected
    // either.
    return remaining / rate;
}

double EstimateRemainingTime(uint64_t received, uint64_t expected, double start)
{
    return EstimateRemainingTime(received, expected, start, GetTimeSinceStartup());
}

// ---------------------------------------------------------------------------
// The coroutine wait

namespace
{
// One pending wait. It owns a reference of the request and, through cleanup, whatever userData
// keeps; DeleteWaitRecord gives up both.
struct WWWWaitRecord
{
    WWW* request;
    WWWContinueFunction continuation;
    void* userData;
    WWWCleanupFunction cleanup;
    WWWOwnerTestFunction ownerTest;
    int32_t ownerID;
    // The continuation runs: a wait ended meanwhile (the coroutine stopped
    // its behaviour's waits, the owner went) leaves freeing the record to
    // the step, which still reads it.
    bool continuing = false;
    bool ended = false;
};

// Matches by identity, so ending one wait leaves others under the same owner id running.
bool SameRecord(void* record, void* match)
{
    return record == match;
}

bool StillOwned(const WWWWaitRecord& record)
{
    return record.ownerTest == nullptr || record.ownerTest(record.userData);
}

void DeleteWaitRecord(void* userData)
{
    auto* record = static_cast<WWWWaitRecord*>(userData);
    // The request and the user data are given up at once even while the continuation runs; only
    // the record's memory waits, so the step may then read nothing but its flags.
    record->request->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    if (record->continuing)
        record->ended = true;
    else
        OMBRA_DELETE(record, kMemWebRequest);
}
}  // namespace

void WaitForWWW(WWW* request, WWWContinueFunction continuation, Object* owner, void* userData,
                WWWCleanupFunction cleanup, WWWOwnerTestFunction ownerTest)
{
    // This is the record's own reference, balanced by the Release in DeleteWaitRecord.
    request->AddRef();
    const int32_t ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    auto* record = OMBRA_NEW(WWWWaitRecord, kMemWebRequest)(
        WWWWaitRecord{request, continuation, userData, cleanup, ownerTest, ownerID, false, false});
    CallDelayed(&WWWWaitStep, ownerID, record, &DeleteWaitRecord, kDelayedCallModeCoroutine, 0.0f, -1.0f);
}

int WWWWaitStep(Object* owner, void* userData)
{
    auto* record = static_cast<WWWWaitRecord*>(userData);
    // Cancelling does not end the wait; that still needs IsDone. Until then each firing cancels
    // again, so Cancel must bear repeated calls.
    if (!StillOwned(*record))
        record->request->Cancel();
    if (!record->request->IsDone())
        return 0;
    // Ownership is tested again so that a request cancelled above never resumes its coroutine.
    if (StillOwned(*record) && record->continuation != nullptr)
    {
        record->continuing = true;
        record->continuation(owner, record->userData);
        record->continuing = false;
        // The clean-up has already run during the continuation, so only the memory is left to free
        // and there is no call to cancel.
        if (record->ended)
        {
            OMBRA_DELETE(record, kMemWebRequest);
            return 0;
        }
    }
    // Ends the wait: the manager runs the record's clean-up.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(record->ownerID, &WWWWaitStep, &SameRecord, record);
    // The clean-up may have freed the record by now, so nothing here may read it.
    return 0;
}

bool WWWWaitMatchesUserData(void* record, void* userData)
{
    return static_cast<WWWWaitRecord*>(record)->userData == userData;
}

// ---------------------------------------------------------------------------
// URL helpers

core::string RemoveUserInfoFromUrl(const core::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == core::string::npos)
        return url;
    // Skips the three characters of "://". The search for '@' stops at the first '/', '?' or '#',
    // so an '@' in a path or query stays.
    const size_t authority = scheme + 3;
    size_t authorityEnd = url.size();
    for (size_t i = authority; i < url.size(); ++i)
        if (url[i] == '/' || url[i] == '?' || url[i] == '#')
        {
            authorityEnd = i;
            break;
        }
    // The last '@' of the authority counts, so a password that holds one is removed whole:
    // u:p@q@host/a@b after the scheme becomes host/a@b.
    size_t at = core::string::npos;
    for (size_t i = authority; i < authorityEnd; ++i)
        if (url[i] == '@')
            at = i;
    if (at == core::string::npos)
        return url;
    core::string stripped(url.data(), authority);
    stripped.append(url.data() + at + 1, url.size() - at - 1);
    return stripped;
}
