#pragma once
// URLConnection: the platform's URL loading -- one request (http, https or a
// file URL) sent over libcurl on a thread of an OperationQueue, its answer
// handed to a delegate as it arrives.
//
// Contract:
// - Create, then SetDelegateQueue, then Start once. The whole transfer runs
//   as one operation of that queue; every delegate call is made on that
//   operation's thread, one at a time, in this order: WillSendRequest (first
//   for the request itself, then for each redirect), challenges and
//   responses as they come, DidReceiveData per block and DidSendBodyData as
//   the body goes out, then exactly one of DidFinishLoading or
//   DidFailWithError -- unless the connection was cancelled.
// - Cancel may be called from any thread, a delegate call included. When it
//   returns, no delegate call runs (one running on another thread has
//   returned) and none will come; the transfer stops within one wake-up of
//   its thread (its socket wait is interrupted), and the connection drops
//   its reference of the delegate when its operation ends.
// - The connection keeps itself alive while its operation runs: the caller
//   may drop its reference at any time (a started transfer then runs on to
//   its end or its cancel).
// - Redirects are followed by the connection itself, each one offered to
//   the delegate first: the returned request is sent (a 303, and a 301 or 302
//   of a POST, become a GET without body), no request delivers the redirect
//   response itself as the answer. At most kMaxRedirects are followed, to
//   http or https only. The delegate sees the final response only.
// - A 401 with a WWW-Authenticate field is a challenge (its body is not
//   delivered) unless the delegate answers it with default handling or
//   without credential, which deliver the 401. A credential is sent with
//   Basic authentication (other schemes cannot take one: their 401 is
//   delivered); a cancelled challenge fails the connection with
//   kURLErrorUserCancelledAuthentication. Answer before returning: an
//   unanswered challenge is cancelled. The server's certificate is always
//   verified by libcurl against the system's authorities, or against the
//   authorities of SetTrustedAuthoritiesFile when one is set (no server-trust
//   challenge is raised, and nothing turns the check off).
// - Time limits (seconds, infinity for none): the request's time-out for the
//   whole transfer, a limit for establishing a connection and a limit on how
//   long no byte moves either way; each ends the transfer with
//   kURLErrorTimedOut. Without a time-out nothing bounds the whole transfer:
//   a server that sends a byte now and then keeps it alive for as long as it
//   likes (a slow link to a large body looks the same); a caller that needs
//   an end sets the time-out or cancels. Proxies come from the environment
//   (libcurl's http_proxy, https_proxy, no_proxy).
// - Framing: a response whose Content-Length does not parse as a decimal
//   number, or that holds two different ones, fails the connection with
//   kURLErrorBadServerResponse, as does a header block larger than
//   kMaxHeaderBlockSize or with more than kMaxFoldedHeaderLines folded
//   lines. Requests offer the gzip and deflate content codings; a body in
//   one of them is delivered decoded, with an unknown expectedContentLength
//   (other codings come as they were sent). One that does not decode, or
//   whose compressed stream stops short, fails with
//   kURLErrorCannotDecodeContentData. A DidReceiveData answer of false
//   stops the transfer: it fails with kURLErrorDataLengthExceedsMaximum, so
//   a delegate's bound on the bytes it takes holds for decoded bytes.
// - A file URL answers with a response that is not HTTP (no status, no
//   header fields) and its length.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Host/Foundation/URL.h"
#include "Platform/Host/Foundation/URLErrors.h"

namespace host
{

class OperationQueue;
class URLConnection;

// Header fields in their order; names are unique without regard to case.
using HTTPHeaderFields = std::vector<std::pair<std::string, std::string>>;
// The value of a field (any case of its name), or null.
const std::string* FindHeaderField(const HTTPHeaderFields& fields, std::string_view name);
// Replaces the field's value (keeping its place), or adds it at the end.
void SetHeaderField(HTTPHeaderFields& fields, std::string name, std::string value);

// A PEM file of certificate authorities that verify servers in place of the
// system's (a private deployment's own authority; the tests' servers); empty
// goes back to the system's. Connections started afterwards use it. The check
// itself stays on either way.
void SetTrustedAuthoritiesFile(const std::string& pemFile);
std::string GetTrustedAuthoritiesFile();

inline constexpr double kNoTimeLimit = std::numeric_limits<double>::infinity();

struct URLRequest
{
    URL url;
    std::string httpMethod = "GET";
    HTTPHeaderFields headerFields;
    // Sent as is; curl states its length ("Content-Length" fields are not
    // copied: a wrong one would break the message's framing).
    std::vector<uint8_t> httpBody;
    double timeoutInterval = kNoTimeLimit;
    double connectTimeLimit = kNoTimeLimit;
    double stallTimeLimit = kNoTimeLimit;
};

struct URLResponse
{
    URL url;
    bool isHTTP = false;
    int statusCode = 0;
    HTTPHeaderFields allHeaderFields;    // repeated names joined with ", "
    int64_t expectedContentLength = -1;  // -1: unknown
};

enum class AuthenticationMethod
{
    Default,
    HTTPBasic,
    HTTPDigest,
    ServerTrust,
};

class AuthenticationChallenge
{
public:
    enum class Disposition
    {
        Unanswered,
        UseCredential,
        PerformDefaultHandling,
        ContinueWithoutCredential,
        Cancel,
    };

    AuthenticationMethod method = AuthenticationMethod::Default;
    // The protection space: where the challenge comes from.
    std::string scheme;
    std::string host;
    int port = -1;
    std::string realm;
    // Challenges of this connection answered before this one.
    int previousFailureCount = 0;
    URLResponse failureResponse;

    void UseCredential(std::string user, std::string password);
    void PerformDefaultHandling() { m_Disposition = Disposition::PerformDefaultHandling; }
    void ContinueWithoutCredential() { m_Disposition = Disposition::ContinueWithoutCredential; }
    void Cancel() { m_Disposition = Disposition::Cancel; }

    Disposition GetDisposition() const { return m_Disposition; }
    const std::string& GetUser() const { return m_User; }
    const std::string& GetPassword() const { return m_Password; }

private:
    Disposition m_Disposition = Disposition::Unanswered;
    std::string m_User;
    std::string m_Password;
};

class URLConnectionDelegate
{
public:
    virtual ~URLConnectionDelegate() = default;

    // The request to send: the first one (redirectResponse null) and each
    // redirect's proposal. nullopt: the first request is not sent (the
    // connection ends without further calls); a redirect is not followed.
    virtual std::optional<URLRequest> WillSendRequest(URLConnection&, const URLRequest& request,
                                                      const URLResponse* redirectResponse)
    {
        return request;
    }
    virtual void WillSendRequestForAuthenticationChallenge(URLConnection&, AuthenticationChallenge& challenge)
    {
        challenge.PerformDefaultHandling();
    }
    virtual void DidReceiveResponse(URLConnection&, const URLResponse&) {}
    // false: the bytes were not taken; the transfer stops.
    virtual bool DidReceiveData(URLConnection&, const uint8_t* bytes, size_t length) { return true; }
    virtual void DidSendBodyData(URLConnection&, int64_t bytesWritten, int64_t totalBytesWritten,
                                 int64_t totalBytesExpectedToWrite)
    {
    }
    virtual void DidFailWithError(URLConnection&, const URLError&) {}
    virtual void DidFinishLoading(URLConnection&) {}
};

class URLConnection : public std::enable_shared_from_this<URLConnection>
{
public:
    static constexpr int kMaxRedirects = 16;
    static constexpr size_t kMaxHeaderBlockSize = 64 * 1024;
    static constexpr int kMaxFoldedHeaderLines = 100;

    static std::shared_ptr<URLConnection> Create(URLRequest request, std::shared_ptr<URLConnectionDelegate> delegate);
    ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    void SetDelegateQueue(OperationQueue* queue);
    void Start();
    void Cancel();
    bool IsCancelled() const { return m_Cancelled.load(std::memory_order_acquire); }
    // Blocks until the operation has ended (at once when it never started).
    void WaitUntilFinished();
    bool IsFinished() const;

    const URLRequest& GetOriginalRequest() const { return m_Request; }

    // Sends the request on the calling thread and returns the body; the
    // response and the error (code 0 on success) go to the given places.
    static std::vector<uint8_t> SendSynchronousRequest(const URLRequest& request, URLResponse* response,
                                                       URLError* error);

private:
    class Transfer;
    friend class Transfer;

    URLConnection(URLRequest request, std::shared_ptr<URLConnectionDelegate> delegate);
    void Run();
    void MarkFinished();

    // Runs `call` on the delegate unless the connection was cancelled; false
    // when it was (the caller stops).
    template <class Call>
    bool Deliver(Call&& call);

    const URLRequest m_Request;
    std::shared_ptr<URLConnectionDelegate> m_Delegate;
    OperationQueue* m_Queue = nullptr;
    std::atomic<bool> m_Started{false};
    std::atomic<bool> m_Cancelled{false};
    // Held around every delegate call; Cancel takes it to wait for a running one.
    std::recursive_mutex m_DeliveryMutex;
    // The running transfer's socket wait, which Cancel interrupts.
    std::mutex m_WakeMutex;
    void* m_Multi = nullptr;
    mutable std::mutex m_FinishedMutex;
    std::condition_variable m_FinishedSignal;
    bool m_Finished = false;
};

template <class Call>
bool URLConnection::Deliver(Call&& call)
{
    std::lock_guard lock(m_DeliveryMutex);
    if (IsCancelled() || m_Delegate == nullptr)
        return false;
    call(*m_Delegate);
    return !IsCancelled();
}

}  // namespace host
