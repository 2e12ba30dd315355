/*
 * Carries one web request from a URL to a platform connection and passes what the connection
 * reports on to the handlers and the status helper. Start checks the URL, creates the connection,
 * gathers the body and starts the transfer; a refused URL ends through EndWithoutConnection before
 * a connection is made. The connection's reports come in through the plain functions at the
 * bottom. The ending paths meet in NotifyEnded. m_Aborted carries the stop signal between the
 * owner's thread and the connection's, and m_ErrorMutex guards the error text both can touch.
 */
#include "Runtime/Player/Platform/WWW/iPhoneWWWRequest.h"

#include <cstdlib>

#include "Platform/Host/Foundation/URL.h"
#include "Platform/Host/Foundation/URLErrors.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/OnlineServices/WebRequest/DownloadHandler.h"
#include "Runtime/OnlineServices/WebRequest/StatusHelper.h"
#include "Runtime/OnlineServices/WebRequest/UploadHandler.h"

// Sections: the connection table; what may be requested; start and end; the
// hand-offs.

InstalledSlot<const WWWConnectionEntries> g_WWWConnectionEntries;

namespace
{
// ---------------------------------------------------------------------------
// What may be requested

struct RequestTarget
{
    core::string url;  // what the connection is given
    int32_t errorCode = 0;
    const char* error = nullptr;  // null: the URL may be requested
};

// The canonical form of a path (links, "." and ".." resolved); empty when
// the path does not exist.
std::string CanonicalPath(const std::string& path)
{
    if (path.empty())
        return std::string();
    // With a null buffer realpath allocates the result itself, so it has to be copied and then
    // freed here.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string canonical(resolved);
    std::free(resolved);
    return canonical;
}

// The path must already be canonical; the folder is made so here, since the two are compared byte
// by byte. A folder that does not exist contains nothing.
bool IsInsideFolder(const std::string& path, const core::string& folder)
{
    const std::string canonicalFolder = CanonicalPath(folder.c_str());
    if (canonicalFolder.empty())
        return false;
    // The root is the one canonical path that ends in a slash, so the separator test below would
    // look one character too far: for "/etc" it would find 'e'.
    if (canonicalFolder == "/")
        return true;
    // The character after the prefix must be a slash, or a sibling folder would match. With the
    // folder "/data/app" (9 characters), "/data/app2/x" shares the prefix but has '2' at index 9
    // and is refused.
    return path == canonicalFolder ||
           (path.size() > canonicalFolder.size() && path.compare(0, canonicalFolder.size(), canonicalFolder) == 0 &&
            path[canonicalFolder.size()] == '/');
}

// Fills either url or error, and Start tells the two outcomes apart by error being null.
RequestTarget ResolveRequestTarget(const core::string& url)
{
    RequestTarget target;
    const std::optional<host::URL> parsed = host::URL::Parse(url.c_str());
    if (!parsed)
    {
        target.errorCode = host::kURLErrorBadURL;
        target.error = host::GetURLErrorDescription(host::kURLErrorBadURL);
        return target;
    }
    if (parsed->IsHTTPOrHTTPS())
    {
        target.url = parsed->GetAbsoluteString().c_str();
        return target;
    }
    if (!parsed->IsFileURL())
    {
        target.errorCode = host::kURLErrorUnsupportedURL;
        target.error = kWWWUnsupportedURLError;
        return target;
    }
    // Resolving comes before the folder test, so a link or ".." inside a permitted folder is
    // judged by where it leads. The URL built at the end uses this same resolved path, not the
    // caller's text.
    const std::string path = CanonicalPath(parsed->GetFilePath());
    if (path.empty())
    {
        target.errorCode = host::kURLErrorFileDoesNotExist;
        target.error = host::GetURLErrorDescription(host::kURLErrorFileDoesNotExist);
    }
    else if (!IsInsideFolder(path, GetApplicationDataPath()) && !IsInsideFolder(path, GetPersistentDataPath()))
    {
        target.errorCode = host::kURLErrorNoPermissionsToReadFile;
        target.error = kWWWFileOutsideFoldersError;
    }
    else
        target.url = host::URL::FileURLWithPath(path).GetAbsoluteString().c_str();
    return target;
}

// For the custom kind the pointer belongs to customMethod and is valid only as long as that string
// is.
const char* MethodText(int methodKind, const core::string& customMethod)
{
    switch (methodKind)
    {
    case iPhoneWWWRequest::kMethodGet: return "GET";
    case iPhoneWWWRequest::kMethodPost: return "POST";
    case iPhoneWWWRequest::kMethodPut: return "PUT";
    case iPhoneWWWRequest::kMethodHead: return "HEAD";
    case iPhoneWWWRequest::kMethodCustom: return customMethod.c_str();
    default: return "unknown";
    }
}

// 302 gives true; 304 gives false, because it answers a conditional request and does not redirect.
// The -1 that ReportData uses when there is no status helper gives false as well.
bool IsRedirectStatus(int64_t status)
{
    return status >= 300 && status <= 308 && status != 304 && status != 306;
}
}  // namespace

// ---------------------------------------------------------------------------
// Start and end

iPhoneWWWRequest::iPhoneWWWRequest(Clock clock) : m_Clock(clock != nullptr ? clock : &GetTimeSinceStartup) {}

// If the request has not ended yet, Abort calls the ended function from here, so its user data
// must still be alive at this point.
iPhoneWWWRequest::~iPhoneWWWRequest()
{
    if (m_Connection == nullptr)
        return;
    Abort();
    m_Entries->destroyConnection(m_Connection);
    m_Connection = nullptr;
}

void iPhoneWWWRequest::SetEndedFunction(EndedFunction function, void* userData)
{
    m_Ended = function;
    m_EndedUserData = userData;
}

void iPhoneWWWRequest::Start(const core::string& url, uint64_t timeoutMilliseconds, int methodKind,
                             const core::string& customMethod, const WWWHeaders* headers, UploadHandler* upload,
                             DownloadHandler* download, StatusHelper* status, bool synchronous)
{
    if (IsAborted() || m_Connection != nullptr)
        return;
    // The clock reading, handlers and flags are stored before the URL is checked, because
    // EndWithoutConnection reports through them.
    m_StartTime = m_Clock();
    // A time-out of 0 milliseconds also gives 0.0, which TimedOut and the connection treat as
    // none, but the next flag is set for kNoTimeout alone.
    m_Timeout = timeoutMilliseconds == kNoTimeout ? 0.0 : double(timeoutMilliseconds) / 1000.0;
    m_UploadHandler = upload;
    m_DownloadHandler = download;
    m_StatusHelper = status;
    m_CompleteOnFinish = download != nullptr && timeoutMilliseconds == kNoTimeout;
    m_ResultCode = 0;

    const RequestTarget target = ResolveRequestTarget(url);
    if (target.error != nullptr)
    {
        EndWithoutConnection(target.errorCode, target.error);
        return;
    }
    m_Entries = g_WWWConnectionEntries.Get();
    if (m_Entries == nullptr)
    {
        EndWithoutConnection(host::kURLErrorUnknown, kWWWNoConnectionError);
        return;
    }
    m_Connection = m_Entries->createConnection(this, MethodText(methodKind, customMethod), headers, target.url.c_str());

    // The body, gathered once (a read of 0 ends it early).
    dynamic_array<uint8_t> body(kMemTempAlloc);
    size_t gathered = 0;
    if (upload != nullptr)
    {
        const size_t size = size_t(upload->GetRemaining());
        body.resize_uninitialized(size, true);
        // A read may return less than was asked for: with a size of 10, reads of 6 and 4 land at
        // offsets 0 and 6. kReadFailed is a marker and not a count, so it is tested before the
        // sum.
        while (gathered < size)
        {
            const uint64_t read = upload->Read(body.data() + gathered, 1, size - gathered);
            if (read == UploadHandler::kReadFailed)
            {
                // Nothing to send: the connection made for it ends unstarted.
                m_ResultCode = 17;
                AbortWithError(host::kURLErrorUnknown, kWWWBodyUnreadableError);
                return;
            }
            if (read == 0)
                break;
            gathered += size_t(read);
        }
    }
    // Whole seconds, rounded up: a time-out under a second must not become
    // none (nor 0, which would end the connection at once).
    const uint64_t timeoutSeconds = m_Timeout <= 0.0 ? kWWWConnectionNoTimeout : (timeoutMilliseconds + 999) / 1000;
    // An empty body is passed as null with length 0. For the time-out, 1500 ms becomes (1500 +
    // 999) / 1000 = 2 seconds, while TimedOut still compares against 1.5.
    m_Entries->startConnection(m_Connection, gathered == 0 ? nullptr : body.data(), gathered, synchronous,
                               timeoutSeconds);
}

void iPhoneWWWRequest::Abort()
{
    // Without a connection nothing is marked, so an Abort before Start does not block that Start.
    if (m_Connection == nullptr)
        return;
    // Set first: a hand-off running on the connection's thread stops taking bytes.
    m_Aborted.store(true, std::memory_order_release);
    m_Entries->abortConnection(m_Connection);
    NotifyEnded();
}

void iPhoneWWWRequest::Wait()
{
    if (m_Connection != nullptr)
        m_Entries->waitForConnection(m_Connection);
}

// A request that ended without a connection counts as done, so a caller polling this does not wait
// for something that was never started.
bool iPhoneWWWRequest::IsConnectionDone() const
{
    return m_Connection == nullptr || m_Entries->isConnectionDone(m_Connection);
}

core::string iPhoneWWWRequest::GetError() const
{
    Mutex::AutoLock lock(m_ErrorMutex);
    return m_Error;
}

// The error and status are in place before NotifyEnded, so the ended function can read them. This
// path does not pass through ReportFinished and so does not complete the download handler itself.
void iPhoneWWWRequest::AbortWithError(int32_t code, const char* message)
{
    m_Aborted.store(true, std::memory_order_release);
    if (m_Connection != nullptr)
        m_Entries->abortConnection(m_Connection);
    ReportError(code, message);
    NotifyEnded();
}

// ReportError goes first: completing the content depends on whether the transfer failed, and that
// flag is set there.
void iPhoneWWWRequest::EndWithoutConnection(int32_t code, const char* message)
{
    ReportError(code, message);
    ReportFinished();
}

void iPhoneWWWRequest::NotifyEnded()
{
    // The connection's end and the owner's Abort can get here at the same moment; the exchange
    // gives false to the first caller only. The flag is used up even when no function is set, so
    // one installed after the end is not called.
    if (!m_EndNotified.exchange(true, std::memory_order_acq_rel) && m_Ended != nullptr)
        m_Ended(m_EndedUserData);
}

// A true result has already aborted the request, so the caller only has to stop. Exactly reaching
// the limit counts as timed out.
bool iPhoneWWWRequest::TimedOut()
{
    if (m_Timeout <= 0.0 || m_Clock() - m_StartTime < m_Timeout)
        return false;
    AbortWithError(host::kURLErrorTimedOut, kWWWTimedOutError);
    return true;
}

// ---------------------------------------------------------------------------
// The hand-offs

void iPhoneWWWRequest::ReportResponse(int32_t status, int64_t expectedLength, const char* headerText)
{
    if (m_StatusHelper != nullptr)
    {
        m_StatusHelper->SetStatusCode(status);
        if (headerText != nullptr)
        {
            m_StatusHelper->ParseResponseHeaders(headerText);
            if (m_DownloadHandler != nullptr)
                m_DownloadHandler->SetResponseArrived();
        }
    }
    // An unknown length (zero or negative) is not announced here; ReportData announces it as 0
    // with the first block it delivers.
    if (expectedLength > 0 && m_DownloadHandler != nullptr)
        m_DownloadHandler->ReceiveContentLength(uint64_t(expectedLength));
}

// False means no more bytes are wanted. Bytes of a redirect, or bytes with no handler to take
// them, are dropped with true, so the transfer goes on.
bool iPhoneWWWRequest::ReportData(const uint8_t* bytes, size_t length, int64_t expectedLength)
{
    if (IsAborted() || TimedOut())
        return false;
    // The status comes from the helper, so ReportResponse must have run before the first block for
    // redirect bodies to be recognised.
    const int64_t status = m_StatusHelper != nullptr ? m_StatusHelper->GetStatusCode() : -1;
    if (IsRedirectStatus(status) || m_DownloadHandler == nullptr)
        return true;
    m_DownloadHandler->ReceiveContentLength(expectedLength > 0 ? uint64_t(expectedLength) : 0);
    // Taking part of a block counts as refusal: if 1000 of 4096 bytes are accepted, the request is
    // aborted.
    if (length > 0 && m_DownloadHandler->ReceiveData(bytes, length) < length)
    {
        AbortWithError(host::kURLErrorDataLengthExceedsMaximum, kDownloadTooLargeError);
        return false;
    }
    return true;
}

// The code replaces any HTTP status already in the helper. A null message leaves the earlier error
// text as it was.
void iPhoneWWWRequest::ReportError(int32_t code, const char* message)
{
    if (code < 0)
        m_TransferFailed.store(true, std::memory_order_release);
    if (m_StatusHelper != nullptr)
        m_StatusHelper->SetStatusCode(code);
    if (message != nullptr)
    {
        Mutex::AutoLock lock(m_ErrorMutex);
        m_Error = message;
    }
}

void iPhoneWWWRequest::ReportFinished()
{
    // The flag is set only together with a non-null handler, which is why the handler is not
    // tested here. Clearing it keeps a second call from completing the content again.
    if (m_CompleteOnFinish)
    {
        m_CompleteOnFinish = false;
        m_DownloadHandler->CompleteContent();
    }
    // Later blocks find no handler and are dropped. The ended function runs last, when the content
    // is already complete.
    m_DownloadHandler = nullptr;
    NotifyEnded();
}

void iPhoneWWWRequest::ReportBytesSent(int64_t bytesWritten, int64_t bytesExpected)
{
    if (TimedOut())
        return;
    // A negative count is skipped because the unsigned cast would turn -1 into an enormous number.
    if (m_UploadHandler != nullptr && bytesWritten >= 0)
        m_UploadHandler->ReportBytesSent(uint64_t(bytesWritten));
}

// --- the plain hand-offs the shell calls -----------------------------------------------------------

void OmbraWWWReportResponse(void* request, int32_t status, int64_t expectedLength, const char* headerText)
{
    // The pointer must be the one Start gave to createConnection; the cast back from void* is
    // valid for that exact type only, here and in the functions below.
    static_cast<iPhoneWWWRequest*>(request)->ReportResponse(status, expectedLength, headerText);
}

bool OmbraWWWReportData(void* request, const uint8_t* bytes, size_t length, int64_t expectedLength)
{
    return static_cast<iPhoneWWWRequest*>(request)->ReportData(bytes, length, expectedLength);
}

void OmbraWWWReportError(void* request, int32_t code, const char* message)
{
    static_cast<iPhoneWWWRequest*>(request)->ReportError(code, message);
}

void OmbraWWWReportFinished(void* request)
{
    static_cast<iPhoneWWWRequest*>(request)->ReportFinished();
}

void OmbraWWWReportBytesSent(void* request, int64_t bytesWritten, int64_t bytesExpected)
{
    static_cast<iPhoneWWWRequest*>(request)->ReportBytesSent(bytesWritten, bytesExpected);
}
