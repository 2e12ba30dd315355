#pragma once
// The shell's side of every web request of the engine: one URL connection of
// the platform (host::URLConnection) per request, driven by one
// OmbraWWWConnectionDelegate that hands everything it learns back to the
// engine's request record (iPhoneWWWRequest) through the OmbraWWWReport...
// hand-offs, and the six OmbraWWW...Connection entries the engine calls
// (installed as its connection table while the engine runs).
//
// Contract:
// - Classes by name: the delegate and the request provider are made from two
//   configurable class names (defaults "OmbraWWWConnectionDelegate" and
//   "OmbraWWWRequestDefaultProvider", OmbraClassRegistry.h). A name whose
//   class is not a subclass of OmbraWWWConnectionDelegate, or does not
//   implement OmbraWWWRequestProvider, stops the process with "You MUST
//   subclass OmbraWWWConnectionDelegate" or "You MUST implement
//   OmbraWWWRequestProvider protocol".
// - Queues: connections to file URLs run on the file queue (one operation
//   per processor), all others on the web queue (five per processor); both
//   are made once per process, together, and never destroyed.
// - User information: a URL's "user:password@" is taken off before anything
//   is sent (the query and the fragment stay). The pair answers the first
//   authentication challenge only, and only when the password is not empty,
//   the challenge comes from the URL's own scheme, host and port, and that
//   is https or a loopback host; every other challenge is cancelled. The pair
//   appears in no log and no error text.
// - Time limits: the engine's time-out covers the whole request; a request
//   without one is still ended (status -1001) when connecting takes longer
//   than the connect limit or no byte moves for the stall limit (60 s each).
//   Nothing else bounds a request without a time-out: a download that keeps
//   moving, however slowly, runs until it ends or the engine disposes of it
//   (a slow link to a large file looks the same as a server that trickles).
// - Threads: the delegate's connection callbacks run on the queue's thread;
//   the entries on the engine's. The end of a connection is signalled under
//   the delegate's lock, so a wait that begins after it returns at once.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Classes/Ombra/OmbraClassRegistry.h"
#include "Platform/Host/Foundation/URLConnection.h"
#include "Runtime/Player/Platform/WWW/WWWConnectionEntries.h"

namespace host
{
class OperationQueue;
}

// The protocol of the class that makes the request of a connection.
class OmbraWWWRequestProvider
{
public:
    virtual ~OmbraWWWRequestProvider() = default;
    virtual host::URLRequest AllocRequestForHTTPMethod(const std::string& method, const host::URL& url,
                                                       const host::HTTPHeaderFields* headers) = 0;
};

// A request with that URL, that method and exactly those header fields.
class OmbraWWWRequestDefaultProvider final : public OmbraObject, public OmbraWWWRequestProvider
{
public:
    host::URLRequest AllocRequestForHTTPMethod(const std::string& method, const host::URL& url,
                                               const host::HTTPHeaderFields* headers) override;
};

class OmbraWWWConnectionDelegate : public OmbraObject,
                                   public host::URLConnectionDelegate,
                                   public std::enable_shared_from_this<OmbraWWWConnectionDelegate>
{
public:
    // A new delegate of the configured class, made with InitWithURL.
    static std::shared_ptr<OmbraWWWConnectionDelegate> NewDelegateWithURL(const host::URL& url, void* udata);
    // The URL parsed from the text (an unparsable text gives an empty URL:
    // the connection then fails with "bad URL").
    static std::shared_ptr<OmbraWWWConnectionDelegate> NewDelegateWithCStringURL(const char* url, void* udata);
    // The configured provider's request.
    static host::URLRequest NewRequestForHTTPMethod(const std::string& method, const host::URL& url,
                                                    const host::HTTPHeaderFields* headers);

    // Keeps the URL without its user information; an http URL logs the
    // platform's advice to use https.
    virtual void InitWithURL(const host::URL& url, void* udata);
    // Takes the user and password into the delegate; returns the URL without them.
    host::URL ExtractUserPassFromUrl(const host::URL& url);
    // Ends the connection (waiters return), then cancels it.
    void Abort();
    // Cancels the connection and lets go of it and of the request.
    void Cleanup();
    void HandleResponse(const host::URLResponse& response);
    // A subclass's own answer to a challenge: true when it answered.
    virtual bool HandleAuthenticationChallenge(host::URLConnection& connection,
                                               host::AuthenticationChallenge& challenge);

    // --- host::URLConnectionDelegate -------------------------------------------
    std::optional<host::URLRequest> WillSendRequest(host::URLConnection& connection, const host::URLRequest& request,
                                                    const host::URLResponse* redirectResponse) override;
    void WillSendRequestForAuthenticationChallenge(host::URLConnection& connection,
                                                   host::AuthenticationChallenge& challenge) override;
    void DidReceiveResponse(host::URLConnection& connection, const host::URLResponse& response) override;
    bool DidReceiveData(host::URLConnection& connection, const uint8_t* bytes, size_t length) override;
    void DidSendBodyData(host::URLConnection& connection, int64_t bytesWritten, int64_t totalBytesWritten,
                         int64_t totalBytesExpectedToWrite) override;
    void DidFailWithError(host::URLConnection& connection, const host::URLError& error) override;
    void DidFinishLoading(host::URLConnection& connection) override;

    // --- the entries' side -------------------------------------------------------
    // The request to send; the connection counts as running until it ends.
    void SetRequest(host::URLRequest request);
    void Start(const void* body, size_t bodyLength, bool synchronous, uint64_t timeoutSeconds);
    void WaitForEnd();
    bool HasEnded() const;
    // Clears the request and wakes every waiter (the end of every connection).
    void SignalConnectionEnded();
    // The caller's reference, held from creation to OmbraWWWDestroyConnection.
    void RetainForCaller() { m_CallerReference = shared_from_this(); }
    std::shared_ptr<OmbraWWWConnectionDelegate> ReleaseForCaller() { return std::move(m_CallerReference); }

    const host::URL& GetURL() const { return m_URL; }
    // The header text of the last HTTP response (read once the connection ended).
    const std::optional<std::string>& GetResponseHeader() const { return m_ResponseHeader; }
    const std::optional<std::string>& GetUser() const { return m_User; }
    const std::optional<std::string>& GetPassword() const { return m_Password; }
    void* GetUData() const { return m_UData; }
    bool GetManuallyHandleRedirect() const { return m_ManuallyHandleRedirect; }
    void SetManuallyHandleRedirect(bool manual) { m_ManuallyHandleRedirect = manual; }
    bool GetShouldAbort() const { return m_ShouldAbort; }
    void SetShouldAbort(bool abort) { m_ShouldAbort = abort; }
    std::shared_ptr<host::URLConnection> GetConnection() const;

private:
    bool MaySendCredential(const host::AuthenticationChallenge& challenge) const;

    void* m_UData = nullptr;
    host::URL m_URL;
    std::optional<std::string> m_User;
    std::optional<std::string> m_Password;
    // On the connection's thread only.
    std::optional<std::string> m_ResponseHeader;
    int64_t m_Status = 200;
    uint64_t m_EstimatedLength = 0;
    uint64_t m_DataReceived = 0;
    int32_t m_RetryCount = 0;
    bool m_ShouldAbort = false;
    bool m_ManuallyHandleRedirect = false;

    mutable std::mutex m_ConnectionMutex;
    std::shared_ptr<host::URLConnection> m_Connection;
    // The condition: the request is set from creation until the end.
    mutable std::mutex m_ConditionMutex;
    std::condition_variable m_Condition;
    std::optional<host::URLRequest> m_Request;
    std::shared_ptr<OmbraWWWConnectionDelegate> m_CallerReference;
};

// --- configuration ---------------------------------------------------------------------------------

void OmbraWWWSetConnectionDelegateClassName(std::string name);
std::string OmbraWWWGetConnectionDelegateClassName();
void OmbraWWWSetRequestProviderClassName(std::string name);
std::string OmbraWWWGetRequestProviderClassName();

// The limits that end a request without time-out (seconds; 60 and 60).
struct OmbraWWWDeadRequestLimits
{
    double connect = 60.0;
    double stall = 60.0;
};
void OmbraWWWSetDeadRequestLimits(OmbraWWWDeadRequestLimits limits);
OmbraWWWDeadRequestLimits OmbraWWWGetDeadRequestLimits();

host::OperationQueue& OmbraWWWGetWebOperationQueue();
host::OperationQueue& OmbraWWWGetFileOperationQueue();

// --- the entries ------------------------------------------------------------------------------------

WWWConnection* OmbraWWWCreateConnection(void* udata, const char* method, const WWWHeaders* headers, const char* url);
void OmbraWWWStartConnection(WWWConnection* connection, const void* body, size_t bodyLength, bool synchronous,
                             uint64_t timeoutSeconds);
void OmbraWWWWaitForConnection(WWWConnection* connection);
bool OmbraWWWIsConnectionDone(WWWConnection* connection);
void OmbraWWWAbortConnection(WWWConnection* connection);
void OmbraWWWDestroyConnection(WWWConnection* connection);

// The table of the six entries, installed while the engine runs.
const WWWConnectionEntries& OmbraWWWGetConnectionEntries();
void OmbraWWWInstallConnectionEntries();
void OmbraWWWRemoveConnectionEntries();

// The engine's header map as header fields.
host::HTTPHeaderFields HeaderMapToDictionary(const WWWHeaders& headers);

// Sends the request from one operation of the queue (synchronously there)
// and calls the completion on that operation's thread.
using OmbraURLConnectionCompletion =
    std::function<void(const host::URLResponse&, const std::vector<uint8_t>&, const host::URLError&)>;
void OmbraURLConnectionCustomSendAsynchronousRequest(const host::URLRequest& request, host::OperationQueue& queue,
                                                     OmbraURLConnectionCompletion completion);
