#pragma once
// iPhoneWWWRequest: the engine's half of one web request. It turns a request
// description (URL, method, headers, upload handler, download handler, status
// helper) into a connection of the shell (WWWConnectionEntries.h) and
// forwards the connection's hand-offs into those handlers.
//
// Contract:
// - A plain record embedded in its download object, for that object's life.
//   Start, Abort, Wait and destruction run on the owner's thread; the
//   hand-offs (Report...) on the connection's thread.
// - What may be requested: http and https URLs, and file URLs that name a
//   file inside the data folder or the persistent data folder (after "..",
//   links and percent escapes are resolved; the connection is given that
//   file's canonical URL). Anything else -- and a start without an installed
//   connection table -- sends nothing: the status helper gets the error code,
//   the error text says why, the download handler is completed and the
//   request counts as ended.
// - Method kinds: 0 "GET", 1 "POST", 2 "PUT", 3 "HEAD", 4 the custom text,
//   any other "unknown".
// - The time-out (milliseconds, kNoTimeout for none) runs from the start. The
//   connection is given it in whole seconds rounded up and ends a request
//   that hears nothing with -1001; each data and upload hand-off checks it
//   too. A request that times out is aborted with status -1001 and the error
//   "The connection timed out.". Only a request without a time-out completes
//   its download handler at the end.
// - Redirect statuses (300-308 but 304 and 306) deliver no body bytes.
// - A body block the download handler refuses (past its maximum size) aborts
//   the request with kDownloadTooLargeError.
// - Abort is the way to end a request early: afterwards no hand-off runs or
//   comes, and the ended function has been called. The ended function runs
//   exactly once per started request, on whichever thread ends it: the end
//   hand-off, a time-out, a refused block, an abort, or a start that sent
//   nothing.
// - Destruction aborts (a stalled server cannot hold it), then gives the
//   connection back.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/OnlineServices/WebRequest/WWW.h"
#include "Runtime/Player/Platform/WWW/WWWConnectionEntries.h"

class DownloadHandler;
class StatusHelper;
class UploadHandler;

// The texts of requests that cannot be sent.
inline constexpr const char* kWWWUnsupportedURLError =
    "unsupported URL: only http, https and file URLs can be requested";
inline constexpr const char* kWWWFileOutsideFoldersError =
    "A file URL may only name a file inside the data folder or the persistent data folder";
inline constexpr const char* kWWWNoConnectionError =
    "Web requests are not available: no platform connection is installed";
inline constexpr const char* kWWWBodyUnreadableError = "The request's body could not be read";
inline constexpr const char* kWWWTimedOutError = "The connection timed out.";

class iPhoneWWWRequest
{
public:
    using Clock = double (*)();
    using EndedFunction = void (*)(void* userData);
    static constexpr uint64_t kNoTimeout = ~uint64_t(0);
    enum MethodKind
    {
        kMethodGet = 0,
        kMethodPost = 1,
        kMethodPut = 2,
        kMethodHead = 3,
        kMethodCustom = 4,
    };

    explicit iPhoneWWWRequest(Clock clock = &GetTimeSinceStartup);
    ~iPhoneWWWRequest();
    iPhoneWWWRequest(const iPhoneWWWRequest&) = delete;
    iPhoneWWWRequest& operator=(const iPhoneWWWRequest&) = delete;

    // Before Start: what runs when the request has ended.
    void SetEndedFunction(EndedFunction function, void* userData);
    void Start(const core::string& url, uint64_t timeoutMilliseconds, int methodKind, const core::string& customMethod,
               const WWWHeaders* headers, UploadHandler* upload, DownloadHandler* download, StatusHelper* status,
               bool synchronous);
    void Abort();
    void Wait();
    bool IsConnectionDone() const;
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire); }
    // A failure of the transfer itself (a negative code) was reported.
    bool HasTransferFailed() const { return m_TransferFailed.load(std::memory_order_acquire); }
    core::string GetError() const;
    // 17 when the upload handler held no body; else 0.
    int GetResultCode() const { return m_ResultCode; }
    Clock GetClock() const { return m_Clock; }

    // --- hand-offs (the connection's thread) ---------------------------------
    void ReportResponse(int32_t status, int64_t expectedLength, const char* headerText);
    bool ReportData(const uint8_t* bytes, size_t length, int64_t expectedLength);
    void ReportError(int32_t code, const char* message);
    void ReportFinished();
    void ReportBytesSent(int64_t bytesWritten, int64_t bytesExpected);

private:
    bool TimedOut();
    // Ends a request from inside (a time-out, a refused block): the connection
    // is aborted and the failure applied.
    void AbortWithError(int32_t code, const char* message);
    void EndWithoutConnection(int32_t code, const char* message);
    void NotifyEnded();

    UploadHandler* m_UploadHandler = nullptr;
    DownloadHandler* m_DownloadHandler = nullptr;
    StatusHelper* m_StatusHelper = nullptr;
    mutable Mutex m_ErrorMutex;
    core::string m_Error;
    const WWWConnectionEntries* m_Entries = nullptr;
    WWWConnection* m_Connection = nullptr;
    std::atomic<bool> m_Aborted{false};
    std::atomic<bool> m_TransferFailed{false};
    bool m_CompleteOnFinish = false;
    int m_ResultCode = 0;
    double m_StartTime = 0.0;
    double m_Timeout = 0.0;  // seconds; 0: none
    Clock m_Clock;
    EndedFunction m_Ended = nullptr;
    void* m_EndedUserData = nullptr;
    std::atomic<bool> m_EndNotified{false};
};
