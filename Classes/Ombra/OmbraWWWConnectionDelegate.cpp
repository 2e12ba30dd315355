/*
 * Runs each engine web request as one URL connection. The create entry makes a delegate of the
 * configured class, gives it a request from the configured provider and returns an opaque pointer,
 * kept alive by the delegate's reference to itself. Start sends a copy of that request on the file
 * or the web queue, and the connection's callbacks pass status, data and errors on to the engine.
 * The stored request doubles as the running flag: clearing it under the condition mutex ends the
 * connection for waiters and pollers. Callers create, start, wait or poll, then destroy.
 */
#include "Classes/Ombra/OmbraWWWConnectionDelegate.h"

#include "Platform/Host/Foundation/OperationQueue.h"
#include "Platform/Host/Log.h"
#include "Platform/System/PlatformSystem.h"

// Sections: configuration and classes; the queues; the delegate (creation,
// responses, the connection's callbacks, start and end); the entries.

namespace
{
// ---------------------------------------------------------------------------
// Configuration and classes

constexpr const char* kDefaultDelegateClassName = "OmbraWWWConnectionDelegate";
constexpr const char* kDefaultProviderClassName = "OmbraWWWRequestDefaultProvider";
constexpr const char* kHttpAdvice =
    "You are using download over http. Currently ombra adds NSAllowsArbitraryLoads to Info.plist to simplify "
    "transition, but it will be removed soon. Please consider updating to https.";

// One mutex covers both names and the limits. The accessors pass copies in and out, so no caller
// holds a reference to guarded data.
struct Settings
{
    std::mutex mutex;
    std::string delegateClass = kDefaultDelegateClassName;
    std::string providerClass = kDefaultProviderClassName;
    OmbraWWWDeadRequestLimits limits;
};

Settings& GetSettings()
{
    static Settings settings;
    return settings;
}

std::shared_ptr<OmbraObject> NewConnectionDelegate()
{
    return std::make_shared<OmbraWWWConnectionDelegate>();
}

std::shared_ptr<OmbraObject> NewDefaultProvider()
{
    return std::make_shared<OmbraWWWRequestDefaultProvider>();
}

// Registered during static initialisation, so the default names resolve without a setup call.
OmbraClassRegistration s_DelegateClass(kDefaultDelegateClassName, &NewConnectionDelegate);
OmbraClassRegistration s_ProviderClass(kDefaultProviderClassName, &NewDefaultProvider);

// ---------------------------------------------------------------------------
// The queues

struct Queues
{
    host::OperationQueue* web;
    host::OperationQueue* file;
};

// Made together on first use (thread-safe) and kept for the process: a
// connection may still run on them while the process ends.
const Queues& GetQueues()
{
    static const Queues queues = [] {
        // With 4 processors the web queue gets 20 and the file queue 4. Nothing deletes the two
        // objects, so no queue destructor runs at exit.
        const int processors = GetProcessorCount();
        return Queues{new host::OperationQueue("org.ombra.WebOperationQueue", processors * 5),
                      new host::OperationQueue("org.ombra.FileOperationQueue", processors)};
    }();
    return queues;
}

// Undoes the cast made in OmbraWWWCreateConnection. The pointer must come from there, be non-null
// and not yet have been passed to OmbraWWWDestroyConnection.
OmbraWWWConnectionDelegate& DelegateOf(WWWConnection* connection)
{
    return *reinterpret_cast<OmbraWWWConnectionDelegate*>(connection);
}

// A negative port means the URL names none: https then gives 443 and any other scheme 80, while an
// explicit 8443 is returned as it is.
int PortOrDefault(const host::URL& url)
{
    if (url.GetPort() >= 0)
        return url.GetPort();
    return url.GetScheme() == "https" ? 443 : 80;
}
}  // namespace

// Applies to delegates created afterwards. The name is not checked here; an unusable one stops the
// process at the next creation.
void OmbraWWWSetConnectionDelegateClassName(std::string name)
{
    std::lock_guard lock(GetSettings().mutex);
    GetSettings().delegateClass = std::move(name);
}

std::string OmbraWWWGetConnectionDelegateClassName()
{
    std::lock_guard lock(GetSettings().mutex);
    return GetSettings().delegateClass;
}

// The name is read again for each request made, so a change applies from the next created
// connection.
void OmbraWWWSetRequestProviderClassName(std::string name)
{
    std::lock_guard lock(GetSettings().mutex);
    GetSettings().providerClass = std::move(name);
}

std::string OmbraWWWGetRequestProviderClassName()
{
    std::lock_guard lock(GetSettings().mutex);
    return GetSettings().providerClass;
}

// Start copies the limits once, so a connection already started keeps its own.
void OmbraWWWSetDeadRequestLimits(OmbraWWWDeadRequestLimits limits)
{
    std::lock_guard lock(GetSettings().mutex);
    GetSettings().limits = limits;
}

OmbraWWWDeadRequestLimits OmbraWWWGetDeadRequestLimits()
{
    std::lock_guard lock(GetSettings().mutex);
    return GetSettings().limits;
}

host::OperationQueue& OmbraWWWGetWebOperationQueue()
{
    return *GetQueues().web;
}

host::OperationQueue& OmbraWWWGetFileOperationQueue()
{
    return *GetQueues().file;
}

host::URLRequest OmbraWWWRequestDefaultProvider::AllocRequestForHTTPMethod(const std::string& method,
                                                                           const host::URL& url,
                                                                           const host::HTTPHeaderFields* headers)
{
    host::URLRequest request;
    request.url = url;
    request.httpMethod = method;
    // Null leaves the new request's fields as constructed; an empty list replaces them.
    if (headers != nullptr)
        request.headerFields = *headers;
    return request;
}

// ---------------------------------------------------------------------------
// The delegate: creation

std::shared_ptr<OmbraWWWConnectionDelegate> OmbraWWWConnectionDelegate::NewDelegateWithURL(const host::URL& url,
                                                                                           void* udata)
{
    // The registry gives null for an unknown name and the cast gives null for an unrelated class,
    // so one check catches both.
    auto delegate = std::dynamic_pointer_cast<OmbraWWWConnectionDelegate>(
        OmbraNewObjectOfClass(OmbraWWWGetConnectionDelegateClassName()));
    if (delegate == nullptr)
        host::HostFatal("You MUST subclass OmbraWWWConnectionDelegate");
    // Virtual, and called once construction is complete, so a subclass's override runs.
    delegate->InitWithURL(url, udata);
    return delegate;
}

std::shared_ptr<OmbraWWWConnectionDelegate> OmbraWWWConnectionDelegate::NewDelegateWithCStringURL(const char* url,
                                                                                                  void* udata)
{
    return NewDelegateWithURL(host::URL::Parse(url != nullptr ? url : "").value_or(host::URL()), udata);
}

host::URLRequest OmbraWWWConnectionDelegate::NewRequestForHTTPMethod(const std::string& method, const host::URL& url,
                                                                     const host::HTTPHeaderFields* headers)
{
    // This local owns the provider until the request has been returned by value. The provider
    // interface does not derive from OmbraObject, hence the dynamic cast across to it.
    const std::shared_ptr<OmbraObject> object = OmbraNewObjectOfClass(OmbraWWWGetRequestProviderClassName());
    auto* provider = dynamic_cast<OmbraWWWRequestProvider*>(object.get());
    if (provider == nullptr)
        host::HostFatal("You MUST implement OmbraWWWRequestProvider protocol");
    return provider->AllocRequestForHTTPMethod(method, url, headers);
}

void OmbraWWWConnectionDelegate::InitWithURL(const host::URL& url, void* udata)
{
    m_RetryCount = 0;
    // Either half is enough: a URL with a user but no password must still lose its user part,
    // because m_URL is what the request is built from.
    m_URL = url.GetUser() || url.GetPassword() ? ExtractUserPassFromUrl(url) : url;
    m_UData = udata;
    if (url.GetScheme() == "http")
        host::Log("%s", kHttpAdvice);
}

host::URL OmbraWWWConnectionDelegate::ExtractUserPassFromUrl(const host::URL& url)
{
    m_User = url.GetUser();
    m_Password = url.GetPassword();
    return url.WithoutUserInfo();
}

// ---------------------------------------------------------------------------
// The delegate: responses and the connection's callbacks (the queue's thread)

void OmbraWWWConnectionDelegate::HandleResponse(const host::URLResponse& response)
{
    // Non-HTTP responses, such as those of file URLs, carry no status code and are reported as
    // 200.
    m_Status = 200;
    if (response.isHTTP)
    {
        m_Status = response.statusCode;
        const char* statusText = host::LocalizedStringForStatusCode(response.statusCode);
        std::string header;
        header.reserve(1024);
        header += "Status: HTTP/1.1 " + std::to_string(response.statusCode) + " " + statusText + "\n";
        for (const auto& [name, value] : response.allHeaderFields)
            header += name + ": " + value + "\n";
        m_ResponseHeader = std::move(header);
        const bool redirect = m_Status >= 300 && m_Status <= 399;
        // An unknown length and a redirect's body both count as 0. A 200 expecting 5000 bytes
        // gives 5000, a 302 expecting 154 gives 0. The test for a positive value also keeps a
        // negative length from turning into a huge unsigned one.
        m_EstimatedLength =
            response.expectedContentLength > 0 && !redirect ? uint64_t(response.expectedContentLength) : 0;
        m_DataReceived = 0;
        // A status of 400 or more is reported as an error first and then, like all others, as a
        // response below.
        if (m_Status >= 400)
            OmbraWWWReportError(m_UData, int32_t(m_Status), statusText);
    }
    // The header pointer refers to m_ResponseHeader's own text, which the next HTTP response
    // replaces. It is null if no HTTP response has come yet.
    OmbraWWWReportResponse(m_UData, int32_t(m_Status), int64_t(m_EstimatedLength),
                           m_ResponseHeader ? m_ResponseHeader->c_str() : nullptr);
}

bool OmbraWWWConnectionDelegate::HandleAuthenticationChallenge(host::URLConnection&, host::AuthenticationChallenge&)
{
    // Declining here lets the stored user and password have their turn.
    return false;
}

std::optional<host::URLRequest> OmbraWWWConnectionDelegate::WillSendRequest(host::URLConnection& connection,
                                                                            const host::URLRequest& request,
                                                                            const host::URLResponse* redirectResponse)
{
    // Without a redirect response this is no redirect, and the request goes out unchanged.
    // Redirects are followed the same way unless manual handling is on, which Start sets for
    // synchronous requests.
    if (redirectResponse == nullptr || !m_ManuallyHandleRedirect)
        return request;
    if (redirectResponse->isHTTP)
    {
        // The redirect as the answer, with where it leads.
        host::URLResponse reported;
        // Built as a new response because the one passed in is const. Location gets the absolute
        // URL of the proposed request, so the engine need not resolve a relative one.
        reported.url = redirectResponse->url;
        reported.isHTTP = true;
        reported.statusCode = redirectResponse->statusCode;
        reported.allHeaderFields = redirectResponse->allHeaderFields;
        host::SetHeaderField(reported.allHeaderFields, "Location", request.url.GetAbsoluteString());
        reported.expectedContentLength = redirectResponse->expectedContentLength;
        HandleResponse(reported);
    }
    else
        HandleResponse(*redirectResponse);
    // The redirect is the final answer here, so waiters are released and the connection is
    // cancelled instead of moving on to the new URL.
    SignalConnectionEnded();
    connection.Cancel();
    return std::nullopt;
}

// For an https URL without a port, a challenge from the same host on 443 matches and one on 8443
// does not. m_URL stays the original URL, so after a redirect to another host the pair is
// withheld.
bool OmbraWWWConnectionDelegate::MaySendCredential(const host::AuthenticationChallenge& challenge) const
{
    // Only to the server the URL names, and never in the clear over a network.
    if (challenge.scheme != m_URL.GetScheme() || challenge.host != m_URL.GetHost() ||
        challenge.port != PortOrDefault(m_URL))
        return false;
    return m_URL.GetScheme() == "https" || m_URL.HasLoopbackHost();
}

void OmbraWWWConnectionDelegate::WillSendRequestForAuthenticationChallenge(host::URLConnection& connection,
                                                                           host::AuthenticationChallenge& challenge)
{
    // Server trust is left to the platform and returns before the counter, so it does not use up
    // the single attempt with the pair.
    if (challenge.method == host::AuthenticationMethod::ServerTrust)
    {
        challenge.PerformDefaultHandling();
        return;
    }
    if (HandleAuthenticationChallenge(connection, challenge))
        return;
    // Counts just the challenges that a subclass has not answered. On the second one the count is
    // 2, so the same pair is not sent again and the challenge is cancelled.
    ++m_RetryCount;
    if (m_RetryCount == 1 && m_User && !m_User->empty() && m_Password && !m_Password->empty() &&
        MaySendCredential(challenge))
    {
        challenge.UseCredential(*m_User, *m_Password);
        return;
    }
    challenge.Cancel();
}

void OmbraWWWConnectionDelegate::DidReceiveResponse(host::URLConnection&, const host::URLResponse& response)
{
    HandleResponse(response);
}

bool OmbraWWWConnectionDelegate::DidReceiveData(host::URLConnection&, const uint8_t* bytes, size_t length)
{
    m_DataReceived += length;
    // The engine's answer goes back to the connection as the callback's result.
    return OmbraWWWReportData(m_UData, bytes, length, int64_t(m_EstimatedLength));
}

void OmbraWWWConnectionDelegate::DidSendBodyData(host::URLConnection&, int64_t, int64_t totalBytesWritten,
                                                 int64_t totalBytesExpectedToWrite)
{
    // The running total and the expected total are passed on; the size of the single write is
    // dropped.
    OmbraWWWReportBytesSent(m_UData, totalBytesWritten, totalBytesExpectedToWrite);
}

void OmbraWWWConnectionDelegate::DidFailWithError(host::URLConnection&, const host::URLError& error)
{
    // The order matters: the error comes before the finish, and the signal comes last, so a waiter
    // released by it finds both reports already made.
    OmbraWWWReportError(m_UData, error.code, error.description.c_str());
    OmbraWWWReportFinished(m_UData);
    SignalConnectionEnded();
}

void OmbraWWWConnectionDelegate::DidFinishLoading(host::URLConnection&)
{
    OmbraWWWReportFinished(m_UData);
    SignalConnectionEnded();
}

// ---------------------------------------------------------------------------
// The delegate: start and end

void OmbraWWWConnectionDelegate::SetRequest(host::URLRequest request)
{
    std::lock_guard lock(m_ConditionMutex);
    m_Request = std::move(request);
}

// Does nothing if the request is already cleared. Otherwise it completes the stored request, sends
// a copy of it and, when synchronous, blocks until the end is signalled.
void OmbraWWWConnectionDelegate::Start(const void* body, size_t bodyLength, bool synchronous, uint64_t timeoutSeconds)
{
    // Read before taking the condition mutex, so the settings mutex and this one are not held
    // together.
    const OmbraWWWDeadRequestLimits limits = OmbraWWWGetDeadRequestLimits();
    host::URLRequest request;
    {
        std::lock_guard lock(m_ConditionMutex);
        if (!m_Request)
            return;  // ended before it started (an abort)
        // Without a body, the provider's own body and Content-Length stay untouched. With one, the
        // bytes are copied, so the caller's buffer need not outlive this call.
        if (body != nullptr && bodyLength != 0)
        {
            const auto* bytes = static_cast<const uint8_t*>(body);
            m_Request->httpBody.assign(bytes, bytes + bodyLength);
            host::SetHeaderField(m_Request->headerFields, "Content-Length", std::to_string(bodyLength));
        }
        // Without a time-out the connect and stall limits apply; with one, such as 30, the whole
        // request gets 30.0 seconds and those limits are not set here.
        if (timeoutSeconds == kWWWConnectionNoTimeout)
        {
            m_Request->connectTimeLimit = limits.connect;
            m_Request->stallTimeLimit = limits.stall;
        }
        else
            m_Request->timeoutInterval = double(timeoutSeconds);
        // Copied, not moved: m_Request must stay set, because its presence means the connection is
        // running.
        request = *m_Request;
    }
    host::OperationQueue& queue =
        request.url.IsFileURL() ? OmbraWWWGetFileOperationQueue() : OmbraWWWGetWebOperationQueue();
    // Set before the connection runs: its first redirect may come at once.
    if (synchronous)
        m_ManuallyHandleRedirect = true;
    // The condition mutex is free by now. The callbacks take it to signal the end and would
    // otherwise block.
    std::shared_ptr<host::URLConnection> connection =
        host::URLConnection::Create(std::move(request), shared_from_this());
    {
        // Stored before the connection starts, so that an abort or destroy from then on finds
        // something to cancel.
        std::lock_guard lock(m_ConnectionMutex);
        m_Connection = connection;
    }
    connection->SetDelegateQueue(&queue);
    connection->Start();
    if (synchronous)
        WaitForEnd();
}

void OmbraWWWConnectionDelegate::WaitForEnd()
{
    std::unique_lock lock(m_ConditionMutex);
    // The predicate handles spurious wake-ups and an end signalled before the wait began. It also
    // holds when no request was ever set.
    m_Condition.wait(lock, [this] { return !m_Request.has_value(); });
}

bool OmbraWWWConnectionDelegate::HasEnded() const
{
    std::lock_guard lock(m_ConditionMutex);
    return !m_Request.has_value();
}

void OmbraWWWConnectionDelegate::SignalConnectionEnded()
{
    // Clearing the flag under the mutex means a waiter cannot miss the change between its test and
    // its sleep. Repeated calls are harmless.
    std::lock_guard lock(m_ConditionMutex);
    m_Request.reset();
    m_Condition.notify_all();
}

std::shared_ptr<host::URLConnection> OmbraWWWConnectionDelegate::GetConnection() const
{
    // The returned copy shares ownership, so callers can cancel the connection without holding
    // this mutex, even while Cleanup lets go of it.
    std::lock_guard lock(m_ConnectionMutex);
    return m_Connection;
}

void OmbraWWWConnectionDelegate::Abort()
{
    // Before Start there is no connection to cancel; the cleared request alone then makes a later
    // Start return early.
    SignalConnectionEnded();
    if (const std::shared_ptr<host::URLConnection> connection = GetConnection())
        connection->Cancel();
}

void OmbraWWWConnectionDelegate::Cleanup()
{
    std::shared_ptr<host::URLConnection> connection;
    {
        std::lock_guard lock(m_ConnectionMutex);
        // Moving the pointer out leaves the member null, so a second call has nothing to cancel,
        // and Cancel itself runs outside the lock.
        connection = std::move(m_Connection);
    }
    if (connection != nullptr)
        connection->Cancel();
    SignalConnectionEnded();
}

// ---------------------------------------------------------------------------
// The entries

host::HTTPHeaderFields HeaderMapToDictionary(const WWWHeaders& headers)
{
    host::HTTPHeaderFields fields;
    fields.reserve(headers.size());
    for (const auto& [name, value] : headers)
        fields.emplace_back(name.c_str(), value.c_str());
    return fields;
}

WWWConnection* OmbraWWWCreateConnection(void* udata, const char* method, const WWWHeaders* headers, const char* url)
{
    std::shared_ptr<OmbraWWWConnectionDelegate> delegate =
        OmbraWWWConnectionDelegate::NewDelegateWithCStringURL(url, udata);
    const host::HTTPHeaderFields fields =
        headers != nullptr ? HeaderMapToDictionary(*headers) : host::HTTPHeaderFields();
    // Uses the delegate's URL, not the url argument, because user information has already been
    // removed from it.
    delegate->SetRequest(OmbraWWWConnectionDelegate::NewRequestForHTTPMethod(
        method != nullptr ? method : "", delegate->GetURL(), headers != nullptr ? &fields : nullptr));
    // The delegate now holds a shared pointer to itself and lives until OmbraWWWDestroyConnection
    // releases it, so each created connection needs exactly one destroy.
    delegate->RetainForCaller();
    return reinterpret_cast<WWWConnection*>(delegate.get());
}

// A synchronous call returns once the connection finishes, fails, is redirected or is aborted.
void OmbraWWWStartConnection(WWWConnection* connection, const void* body, size_t bodyLength, bool synchronous,
                             uint64_t timeoutSeconds)
{
    DelegateOf(connection).Start(body, bodyLength, synchronous, timeoutSeconds);
}

void OmbraWWWWaitForConnection(WWWConnection* connection)
{
    DelegateOf(connection).WaitForEnd();
}

bool OmbraWWWIsConnectionDone(WWWConnection* connection)
{
    return DelegateOf(connection).HasEnded();
}

// Keeps the delegate and its connection object; the caller still has to destroy the connection.
void OmbraWWWAbortConnection(WWWConnection* connection)
{
    OmbraWWWConnectionDelegate& delegate = DelegateOf(connection);
    if (const std::shared_ptr<host::URLConnection> urlConnection = delegate.GetConnection())
        urlConnection->Cancel();
    delegate.SignalConnectionEnded();
}

void OmbraWWWDestroyConnection(WWWConnection* connection)
{
    OmbraWWWConnectionDelegate& delegate = DelegateOf(connection);
    // Cancels and wakes waiters while the caller's reference still keeps the delegate alive.
    delegate.Cleanup();
    // The caller's reference goes last: it may be the delegate's last one.
    const std::shared_ptr<OmbraWWWConnectionDelegate> released = delegate.ReleaseForCaller();
}

const WWWConnectionEntries& OmbraWWWGetConnectionEntries()
{
    // Static storage gives the table one fixed address, which the removal below compares against.
    static constexpr WWWConnectionEntries kEntries = {
        &OmbraWWWCreateConnection, &OmbraWWWStartConnection, &OmbraWWWWaitForConnection,
        &OmbraWWWIsConnectionDone, &OmbraWWWAbortConnection, &OmbraWWWDestroyConnection,
    };
    return kEntries;
}

void OmbraWWWInstallConnectionEntries()
{
    g_WWWConnectionEntries.Set(&OmbraWWWGetConnectionEntries());
}

void OmbraWWWRemoveConnectionEntries()
{
    // Clears the slot only while it holds this table, so a table installed by other code stays.
    if (g_WWWConnectionEntries.GetInstalled() == &OmbraWWWGetConnectionEntries())
        g_WWWConnectionEntries.Set(nullptr);
}

void OmbraURLConnectionCustomSendAsynchronousRequest(const host::URLRequest& request, host::OperationQueue& queue,
                                                     OmbraURLConnectionCompletion completion)
{
    // Request and completion are captured by value, so the caller's copies may go away. The
    // operation occupies its queue thread for the whole transfer, and the completion runs on
    // success and failure alike.
    queue.AddOperation([request, completion = std::move(completion)] {
        host::URLResponse response;
        host::URLError error;
        const std::vector<uint8_t> data = host::URLConnection::SendSynchronousRequest(request, &response, &error);
        completion(response, data, error);
    });
}
