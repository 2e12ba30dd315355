#pragma once
// WWW: the engine's object for one HTTP request -- a URL, an optional body
// and request headers; on the answer side the received bytes, progress,
// status, response headers and an error text. The platform layer derives the
// class that performs the transfer and installs its constructor in
// g_WWWConstructorSlot; WWW::Create makes requests through it.
//
// Index: the header list and the constructor slot; the class (life cycle,
// the platform's operations, the base's operations, received data); the
// remaining-time estimate; the coroutine wait; URL helpers.
//
// Contract:
// - Reference counted: Create returns a request with one reference (the
//   caller's). Each holder releases its own: the managed object through
//   Dispose, each coroutine wait record, any other owner through Release.
//   The last release destroys the request on that thread. Requests are made
//   with OMBRA_NEW(..., kMemWebRequest) and freed with that label.
// - Dispose never blocks its caller: with cancel, one job of the engine's job
//   queue runs Cancel and then the release; without cancel, a request that
//   is not done is released by a job too (its destruction ends and waits for
//   its connection), a done one at once. Without a job queue all of it runs
//   inline.
// - Threads: the platform's connection thread delivers the bytes into the
//   download buffer and then calls ProcessReceivedData (after every block,
//   and once more with done when the download completes) and, once its
//   connection has ended for whatever reason (finished, failed, aborted),
//   ConnectionEnded -- one call at a time, never two threads at once. The
//   main thread reads. The error text is guarded by the request's lock; the
//   partial-data lock is the download buffer's data lock, held while partial
//   data is read (and while it is handed to the stream feed).
// - Received data that begins with the archive signature ("OmbraFS" and its
//   NUL, examined once 8 bytes or the end have arrived) goes to an
//   AssetBundleStreamFeed, exactly once and in order; the request is then
//   done when the feed is.
// - Header names and values holding CR, LF or NUL make Create return a
//   request that has already failed with an error text and sends nothing;
//   so does a missing platform constructor.
// - A URL's user information never appears in an error text or log: the
//   error's URL and the stream's messages use RemoveUserInfoFromUrl.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"

class AssetBundleStreamFeed;
class DownloadHandlerBuffer;
class UploadHandler;
class WWW;
struct ScriptCoroutine;

// --- the header list and the constructor slot ------------------------------------------------------

// Request headers: name to value, in byte order of the names (case-sensitive).
using WWWHeaders = std::map<core::string, core::string>;

// The header every http(s) request carries, with the engine's version.
inline constexpr const char* kWWWVersionHeader = "X-Ombra-Version";

// The platform request: starts the transfer at once. cached, cacheVersion and
// bundleCheckValue go to the WWW base constructor.
using WWWConstructorFunction = WWW* (*)(const core::string& url, const void* body, int bodyLength,
                                        const WWWHeaders& headers, bool cached, const Hash128& cacheVersion,
                                        uint32_t bundleCheckValue);
extern InstalledFunctionSlot<WWWConstructorFunction> g_WWWConstructorSlot;

// --- the class -------------------------------------------------------------------------------------

// GetType: a plain download, whose bytes may be read, or a request through
// the bundle cache, whose data only the bundle gives.
enum WWWType : int
{
    kWWWTypePlain = 1,
    kWWWTypeCached = 2,
};

class WWW
{
public:
    // The request: the URL gets the version header when it begins with
    // "http" (lower case; https too), replacing any value the caller gave.
    // body null (length -1) makes a GET.
    static WWW* Create(const core::string& url, const void* body, int bodyLength, const WWWHeaders& headers,
                       bool cached = false, const Hash128& cacheVersion = Hash128(), uint32_t bundleCheckValue = 0);
    // The end of the managed object's use (see the contract).
    static void Dispose(WWW* request, bool cancel);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;
    // Releases the stream feed and the handlers. Only the last release
    // destroys a request.
    virtual ~WWW();

    // --- the platform's operations -------------------------------------------
    virtual const uint8_t* GetData() = 0;
    // Read between LockPartialData and UnlockPartialData.
    virtual const uint8_t* GetPartialData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() = 0;
    // Seconds still needed; 0 once the download is complete.
    virtual double GetETA() = 0;
    virtual void Cancel() = 0;
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    virtual bool IsDownloadComplete() = 0;
    // Waits for the transfer, then for the stream feed when there is one.
    virtual void BlockUntilDone() = 0;
    virtual int GetType() = 0;
    // The transfer's own completion (failed, aborted, or finished with the
    // download buffer done).
    virtual bool IsRequestDone() = 0;
    // The announced length of the body (the download buffer's).
    virtual uint64_t GetContentLength() = 0;

    // --- the base's operations ------------------------------------------------
    // The download buffer's data lock; nothing without a buffer.
    virtual void LockPartialData();
    virtual void UnlockPartialData();
    // With a stream feed, its state; otherwise IsRequestDone.
    virtual bool IsDone();
    // The first error text; else a download refused past the maximum size;
    // else a failed stream's error, " URL: " and the URL. Empty: no error.
    // The first text found sticks.
    virtual core::string GetError();
    virtual void SetError(const core::string& error);
    virtual core::string GetUrl() const { return m_Url; }
    virtual core::string GetResponseHeaders() { return m_ResponseHeaders; }
    // With a stream feed, whether it writes into the bundle cache; otherwise
    // the cached argument.
    virtual bool IsCached() const;
    AssetBundleStreamFeed* GetAssetBundleStream() const { return m_StreamFeed.load(std::memory_order_acquire); }
    int GetPriority() const { return m_Priority.load(std::memory_order_relaxed); }
    // Also the stream's load priority when there is a stream.
    void SetPriority(int priority);
    // The coroutine that waits on this request (the coroutine scheduler's, main thread).
    ScriptCoroutine* GetYieldingCoroutine() const { return m_YieldingCoroutine; }
    void SetYieldingCoroutine(ScriptCoroutine* coroutine) { m_YieldingCoroutine = coroutine; }
    // The size the streamed archive's header records; 0 without a stream.
    uint64_t GetStreamExpectedSize() const;
    DownloadHandlerBuffer* GetDownloadHandler() const { return m_DownloadHandler; }
    UploadHandler* GetUploadHandler() const { return m_UploadHandler; }

    // --- received data (the connection thread) -------------------------------
    // Examines the first bytes for the archive signature once, then hands the
    // bytes received since the last call to the stream feed, with done.
    void ProcessReceivedData(bool done);
    // The connection ended: a stream feed that did not get its last chunk fails.
    void ConnectionEnded();

protected:
    WWW(bool cached, const Hash128& cacheVersion, uint32_t bundleCheckValue);

    void SetUrl(const core::string& url) { m_Url = url; }
    // Takes over the creator's reference of each handler.
    void SetHandlers(DownloadHandlerBuffer* download, UploadHandler* upload);

private:
    void CreateStreamFeed();

    std::atomic<AssetBundleStreamFeed*> m_StreamFeed{nullptr};
    bool m_ArchiveExamined = false;  // under the partial-data lock
    size_t m_BytesFed = 0;           // under the partial-data lock
    ScriptCoroutine* m_YieldingCoroutine = nullptr;
    core::string m_Url;
    Mutex m_ErrorMutex;
    core::string m_Error;
    bool m_Cached;
    Hash128 m_CacheVersion;
    uint32_t m_BundleCheckValue;
    std::atomic<int> m_Priority{2};
    core::string m_ResponseHeaders;
    DownloadHandlerBuffer* m_DownloadHandler = nullptr;
    UploadHandler* m_UploadHandler = nullptr;
    std::atomic<int> m_RefCount{1};
};

// --- the remaining-time estimate -------------------------------------------------------------------

// Seconds still needed for `expected` bytes when `received` arrived since
// `start` (seconds since startup): the bytes left (0 when more arrived) over
// the rate so far, the elapsed time counting at least 0.1 s. Not finite with
// nothing received.
double EstimateRemainingTime(uint64_t received, uint64_t expected, double start, double now);
double EstimateRemainingTime(uint64_t received, uint64_t expected, double start);

// --- the coroutine wait ----------------------------------------------------------------------------

// Resumes the coroutine on its owner (the object's behaviour).
using WWWContinueFunction = void (*)(Object* owner, void* userData);
// Releases what the wait keeps in the user data.
using WWWCleanupFunction = void (*)(void* userData);
// Whether the coroutine in the user data still has its behaviour.
using WWWOwnerTestFunction = bool (*)(void* userData);

// Lets a coroutine resume once the request is done: a repeating delayed call
// (mode 10, once per frame after Update) under the owner's instance id (0
// without owner) holds one more reference of the request. Each firing cancels
// the request when the coroutine has lost its behaviour (ownerTest; null:
// never); once the request is done it calls continuation(owner, userData) if
// the coroutine still has its behaviour and ends the wait. Ending the wait
// (also by cancelling the delayed call, or when the owner is gone) releases
// the request and calls cleanup(userData) when one was given. Main thread.
void WaitForWWW(WWW* request, WWWContinueFunction continuation, Object* owner, void* userData,
                WWWCleanupFunction cleanup, WWWOwnerTestFunction ownerTest = nullptr);
// The delayed-call function of WaitForWWW's records (to cancel or find them).
int WWWWaitStep(Object* owner, void* userData);
// Whether a WaitForWWW record belongs to the coroutine `userData` (a match
// function for the delayed-call manager).
bool WWWWaitMatchesUserData(void* record, void* userData);

// --- URL helpers -----------------------------------------------------------------------------------

// The URL without the user information of its authority ("user:password@").
core::string RemoveUserInfoFromUrl(const core::string& url);
