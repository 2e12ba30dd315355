// The shell's web connections end to end: the platform's download object and
// request driver over the shell's connection delegate against the loopback
// server -- user information and challenges, redirects (followed, and
// reported in synchronous mode), error statuses with their header text, file
// URLs on the file queue, bodies, time-outs and dead requests, bounded
// downloads, cancel, the http advice in the log, the queues, class selection
// by name and the platform's asynchronous send.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Classes/Ombra/OmbraWWWConnectionDelegate.h"
#include "Platform/Host/Foundation/OperationQueue.h"
#include "Platform/Host/Log.h"
#include "Platform/Host/Tests/Support/LoopbackHttpServer.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/Player/Platform/WWW/iPhoneWWW.h"

namespace shell_www_tests
{
using loopback_http::Request;
using loopback_http::Response;

// Goes through a C string, so the result ends at the first zero byte; enough for header and error
// text. Bodies use Data instead.
std::string Text(const core::string& text)
{
    return text.c_str();
}

// --- the shell's entries, with the delegates they make kept for the test -------------------------

std::vector<std::shared_ptr<OmbraWWWConnectionDelegate>> s_Delegates;
std::mutex s_DelegatesMutex;

// Calls the shell's own creation and keeps a shared reference to the delegate behind the returned
// handle. A test can then look at the delegate after its download has been released, but the
// reference also keeps the delegate alive, so a test of its lifetime must clear the list.
WWWConnection* SpyCreate(void* request, const char* method, const WWWHeaders* headers, const char* url)
{
    WWWConnection* connection = OmbraWWWCreateConnection(request, method, headers, url);
    std::lock_guard lock(s_DelegatesMutex);
    // The handle is the delegate's own address, which is why it can be cast back.
    s_Delegates.push_back(reinterpret_cast<OmbraWWWConnectionDelegate*>(connection)->shared_from_this());
    return connection;
}

// Only creation is replaced; the other entries are the shell's, so connections behave as they do
// outside the tests.
const WWWConnectionEntries kSpyEntries = {&SpyCreate,
                                          &OmbraWWWStartConnection,
                                          &OmbraWWWWaitForConnection,
                                          &OmbraWWWIsConnectionDone,
                                          &OmbraWWWAbortConnection,
                                          &OmbraWWWDestroyConnection};

// The host log's lines while the test runs.
std::vector<std::string> s_LogLines;
std::mutex s_LogMutex;
// The sink is a plain function and can't reach the fixture, so the lines go to a global. The lock
// is needed because connections work on queue threads while the test thread counts lines.
void CaptureLog(host::LogLevel, const char* line)
{
    std::lock_guard lock(s_LogMutex);
    s_LogLines.push_back(line);
}

class ShellWWW : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without this a proxy set in the environment could take the requests meant for the
        // loopback server.
        loopback_http::ClearProxyEnvironment();
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X characters.
        char pattern[] = "/tmp/ombra-shell-www-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_SavedRoot = GetApplicationFoldersRoot();
        SetApplicationFoldersRoot(m_Root);
        // The file system step starts after the root has been moved, so the folders it deals with
        // lie under the temporary directory.
        m_Startup = std::make_unique<StartupScope>(StartupStep::FileSystem);
        m_PreviousEntries = g_WWWConnectionEntries.Set(&kSpyEntries);
        m_PreviousSink = host::SetLogSink(&CaptureLog);
        // The globals outlive a test, so each one starts by dropping what an earlier one left.
        s_LogLines.clear();
        s_Delegates.clear();
    }
    void TearDown() override
    {
        // The server stops first, then the previous sink and entries come back, and the root is
        // restored and the directory deleted only after the file system step has ended.
        m_Server.Stop();
        s_Delegates.clear();
        host::SetLogSink(m_PreviousSink);
        g_WWWConnectionEntries.Set(m_PreviousEntries);
        // A default-built value puts back the limits that the time-out test shortens.
        OmbraWWWSetDeadRequestLimits(OmbraWWWDeadRequestLimits());
        m_Startup.reset();
        SetApplicationFoldersRoot(m_SavedRoot);
        std::filesystem::remove_all(m_Root);
    }

    // Starts a download that the caller must end with Release. An empty body is passed as null
    // with length 0 and makes a GET; any other body makes a POST, as the form test shows.
    static iPhoneWWW* Make(const std::string& url, const std::string& body = std::string())
    {
        return OMBRA_NEW(iPhoneWWW, kMemWebRequest)(url.c_str(), body.empty() ? nullptr : body.data(), int(body.size()),
                                                    WWWHeaders(), false, Hash128(), 0);
    }
    // Waits (boundedly) until the download object is done.
    static void WaitForDone(WWW& www)
    {
        // The limit turns a hanging transfer into a failed expectation instead of a stuck run. The
        // assertion macro returns from the function it is in, so this helper has to be void.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!www.IsDone() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(www.IsDone()) << "the download did not end";
    }
    static std::string Data(WWW& www)
    {
        // Built with an explicit length, so zero bytes in a body are kept.
        return std::string(reinterpret_cast<const char*>(www.GetData()), www.GetSize());
    }
    // Gives the delegate of the newest connection; at least one must have been created since the
    // list was last cleared.
    static OmbraWWWConnectionDelegate& LastDelegate()
    {
        std::lock_guard lock(s_DelegatesMutex);
        return *s_Delegates.back();
    }
    static int LogLinesContaining(const std::string& text)
    {
        std::lock_guard lock(s_LogMutex);
        // Counts lines that contain the text, so a line holding it twice counts once.
        return int(std::count_if(s_LogLines.begin(), s_LogLines.end(),
                                 [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    std::string PersistentFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = std::string(GetPersistentDataPath().c_str()) + "/" + name;
        // The stream is a temporary and closes at the end of this statement, so the bytes are on
        // disk before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    loopback_http::Server m_Server;

private:
    std::string m_Root;
    std::string m_SavedRoot;
    std::unique_ptr<StartupScope> m_Startup;
    const WWWConnectionEntries* m_PreviousEntries = nullptr;
    host::LogSink m_PreviousSink = nullptr;
};

// A missing header and a wrong one are treated alike: both get the challenge again. Only Basic
// authorization for u and p gets the body.
Response Vault(const Request& request)
{
    const std::string* authorization = request.Header("Authorization");
    if (authorization != nullptr && *authorization == loopback_http::BasicAuthorization("u", "p"))
        return loopback_http::TextResponse(200, "OK", "secret");
    return loopback_http::BasicChallengeResponse();
}

// --- user information and challenges ---------------------------------------------------------------

TEST_F(ShellWWW, UserInformationIsTakenOffAndAnswersTheFirstChallenge)
{
    m_Server.Route("/a/b", &Vault);
    const std::string port = std::to_string(m_Server.Port());
    iPhoneWWW* www = Make("http://u:p@127.0.0.1:" + port + "/a/b?x=1#top");
    WaitForDone(*www);
    EXPECT_EQ(Data(*www), "secret");
    EXPECT_EQ(www->GetStatusHelper().GetStatusCode(), 200);
    EXPECT_EQ(Text(www->GetError()), "");

    const std::vector<Request> requests = m_Server.Requests();
    // Two requests: the first is challenged and the second carries the answer.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/a/b?x=1") << "the query stays";
    EXPECT_EQ(requests[0].Header("Authorization"), nullptr) << "the first request carries no credential";
    ASSERT_NE(requests[1].Header("Authorization"), nullptr);
    const OmbraWWWConnectionDelegate& delegate = LastDelegate();
    EXPECT_EQ(delegate.GetUser(), "u");
    EXPECT_EQ(delegate.GetPassword(), "p");
    // The user information is gone but the fragment stays in the delegate's URL, while the request
    // line above ends at the query, because a fragment isn't sent to a server.
    EXPECT_EQ(delegate.GetURL().GetAbsoluteString(), "http://127.0.0.1:" + port + "/a/b?x=1#top");
    // The search text is the end of the user information as it stood in the URL, so any log line
    // with the full address would be found.
    EXPECT_EQ(LogLinesContaining(":p@"), 0) << "the password is never logged";
    www->Release();
}

TEST_F(ShellWWW, ChallengesWithoutAUsableCredentialAreCancelled)
{
    m_Server.Route("/vault", &Vault);
    m_Server.Route("/never", [](const Request&) { return loopback_http::BasicChallengeResponse(); });
    struct Case
    {
        const char* userInfo;
        const char* path;
        size_t requests;
    };
    // A user without a password, an empty password and no user information at all can't answer, so
    // the first challenge ends the download after 1 request. With u:p the answer is tried once,
    // /never challenges again, and the second challenge ends it after 2.
    for (const Case& c :
         {Case{"u@", "/vault", 1}, Case{"u:@", "/vault", 1}, Case{"", "/vault", 1}, Case{"u:p@", "/never", 2}})
    {
        // The server counts over the whole test, so each case is measured as a difference.
        const size_t before = m_Server.RequestCount();
        iPhoneWWW* www =
            Make(std::string("http://") + c.userInfo + "127.0.0.1:" + std::to_string(m_Server.Port()) + c.path);
        WaitForDone(*www);
        EXPECT_EQ(www->GetStatusHelper().GetStatusCode(), -1012) << c.userInfo << c.path;
        EXPECT_EQ(Text(www->GetError()), "authentication was cancelled") << c.userInfo << c.path;
        EXPECT_EQ(m_Server.RequestCount() - before, c.requests) << c.userInfo << c.path;
        www->Release();
    }
}

TEST_F(ShellWWW, CredentialsGoOnlyToTheirOwnServerOverHttpsOrLoopback)
{
    struct Case
    {
        const char* url;
        const char* scheme;
        const char* host;
        int port;
        bool sent;
    };
    // A port left out of the URL follows the scheme, 443 for https and 80 for http. The second row
    // matches its server in everything and is still refused, since plain http is accepted only for
    // loopback hosts. The last three rows each differ from the URL in a single part: host, port,
    // then scheme.
    const Case cases[] = {
        {"https://u:p@example.com/x", "https", "example.com", 443, true},
        {"http://u:p@example.com/x", "http", "example.com", 80, false},
        {"http://u:p@127.0.0.1:8080/x", "http", "127.0.0.1", 8080, true},
        {"http://u:p@localhost:8080/x", "http", "localhost", 8080, true},
        {"https://u:p@example.com/x", "https", "other.example", 443, false},
        {"https://u:p@example.com/x", "https", "example.com", 8443, false},
        {"https://u:p@example.com/x", "http", "example.com", 443, false},
    };
    for (const Case& c : cases)
    {
        auto delegate = OmbraWWWConnectionDelegate::NewDelegateWithCStringURL(c.url, nullptr);
        // The connection has an empty request and no delegate. It only fills the parameter, and
        // the challenge is handed to the delegate directly, so no network is used for the
        // example.com rows.
        auto connection = host::URLConnection::Create(host::URLRequest(), nullptr);
        host::AuthenticationChallenge challenge;
        challenge.method = host::AuthenticationMethod::HTTPBasic;
        challenge.scheme = c.scheme;
        challenge.host = c.host;
        challenge.port = c.port;
        delegate->WillSendRequestForAuthenticationChallenge(*connection, challenge);
        // Every disposition other than UseCredential counts as not sent.
        EXPECT_EQ(challenge.GetDisposition() == host::AuthenticationChallenge::Disposition::UseCredential, c.sent)
            << c.url << " answering " << c.scheme << "://" << c.host << ":" << c.port;

        // A server-trust challenge always gets the platform's own handling.
        host::AuthenticationChallenge trust;
        trust.method = host::AuthenticationMethod::ServerTrust;
        delegate->WillSendRequestForAuthenticationChallenge(*connection, trust);
        EXPECT_EQ(trust.GetDisposition(), host::AuthenticationChallenge::Disposition::PerformDefaultHandling);
    }
}

// --- responses ---------------------------------------------------------------------------------------

TEST_F(ShellWWW, ARedirectIsFollowedSilently)
{
    m_Server.Route("/old", [](const Request&) { return loopback_http::RedirectResponse(301, "/new"); });
    m_Server.Route("/new", [](const Request&) {
        return loopback_http::TextResponse(200, "OK", "fresh", {{"X-Final", "1"}});
    });
    iPhoneWWW* www = Make(m_Server.Url("/old"));
    WaitForDone(*www);
    EXPECT_EQ(Data(*www), "fresh");
    EXPECT_EQ(www->GetStatusHelper().GetStatusCode(), 200);
    // The lines are in order of name and end in CR LF. The status line says "no error" although
    // the server sent "OK", so its text comes from the code and not from the server.
    EXPECT_EQ(Text(www->GetResponseHeaders()), "Content-Length: 5\r\nStatus: HTTP/1.1 200 no error\r\nX-Final: 1\r\n");
    www->Release();
}

TEST_F(ShellWWW, ASynchronousRequestReportsARedirectInsteadOfFollowingIt)
{
    m_Server.Route("/found",
                   [](const Request&) { return loopback_http::RedirectResponse(302, "/elsewhere", "moved here"); });
    StatusHelper status;
    DownloadHandlerBuffer* download = OMBRA_NEW(DownloadHandlerBuffer, kMemWebRequest)();
    {
        // The inner block destroys the request before the status and the buffer are read and
        // before the buffer is released.
        iPhoneWWWRequest request;
        request.Start(m_Server.Url("/found").c_str(), iPhoneWWWRequest::kNoTimeout, iPhoneWWWRequest::kMethodGet,
                      core::string(), nullptr, nullptr, download, &status, true);
        EXPECT_TRUE(request.IsConnectionDone()) << "a synchronous start returns at the end";
    }
    EXPECT_EQ(status.GetStatusCode(), 302);
    const ResponseHeaderMap headers = status.GetResponseHeaders();
    // Checked first because at() below would throw on a missing key.
    ASSERT_EQ(headers.count("Location"), 1u);
    // The server sent the relative "/elsewhere"; the reported header holds the absolute address.
    EXPECT_EQ(Text(headers.at("Location")), m_Server.Url("/elsewhere"));
    EXPECT_EQ(download->GetContentLength(), 0u) << "a redirect's length is not announced";
    // The redirect did have a body, "moved here", and none of it reaches the handler.
    EXPECT_EQ(download->GetDataSize(), 0u);
    EXPECT_EQ(m_Server.RequestCount(), 1u);
    download->Release();
}

TEST_F(ShellWWW, AnErrorStatusReportsItsTextAndTheBodyStillArrives)
{
    m_Server.Route("/missing", [](const Request&) {
        return loopback_http::TextResponse(404, "Not Found", "nothing here", {{"X-Why", "gone"}});
    });
    m_Server.Route("/broken", [](const Request&) { return loopback_http::TextResponse(500, "Oops", "stack trace"); });
    iPhoneWWW* www = Make(m_Server.Url("/missing"));
    WaitForDone(*www);
    EXPECT_EQ(Text(www->GetError()), "not found");
    EXPECT_EQ(www->GetStatusHelper().GetStatusCode(), 404);
    EXPECT_EQ(Data(*www), "nothing here");
    // The delegate keeps its own header text with the status first and bare line feeds, unlike the
    // sorted CR LF form of the download object. 12 is the length of "nothing here".
    EXPECT_EQ(LastDelegate().GetResponseHeader(), "Status: HTTP/1.1 404 not found\nX-Why: gone\nContent-Length: 12\n");
    www->Release();

    www = Make(m_Server.Url("/broken"));
    WaitForDone(*www);
    // The server's reason was "Oops", so the error text again follows from the code 500.
    EXPECT_EQ(Text(www->GetError()), "internal server error");
    EXPECT_EQ(www->GetStatusHelper().GetStatusCode(), 500);
    EXPECT_EQ(Data(*www), "stack trace");
    www->Release();
}

// A delegate class of the test's, chosen by name: it notes the queue its
// callbacks run on.
std::string s_ResponseQueue;
class QueueNotingDelegate final : public OmbraWWWConnectionDelegate
{
public:
    // Notes the queue and then hands the response to the base class, which the transfer needs to
    // go on. Off any queue the name is left empty.
    void DidReceiveResponse(host::URLConnection& connection, const host::URLResponse& response) override
    {
        s_ResponseQueue = host::OperationQueue::Current() != nullptr ? host::OperationQueue::Current()->GetName() : "";
        OmbraWWWConnectionDelegate::DidReceiveResponse(connection, response);
    }
};
// Registers the class during static initialization, so its name can be looked up by the time a
// test asks for it.
OmbraClassRegistration s_QueueNotingDelegate("QueueNotingDelegate", [] {
    return std::shared_ptr<OmbraObject>(std::make_shared<QueueNotingDelegate>());
});

TEST_F(ShellWWW, FileURLsRunOnTheFileQueueWithoutHeaders)
{
    // The space in the name has to be escaped in the file URL and turned back before the file is
    // opened, so the path is tested in both directions.
    const std::string path = PersistentFile("level data.bin", "file contents");
    m_Server.Route("/web", [](const Request&) { return loopback_http::TextResponse(200, "OK", "web"); });
    // The class name is global. It holds for connections created from here on and is put back
    // below, so that later tests get the shell's own delegate.
    OmbraWWWSetConnectionDelegateClassName("QueueNotingDelegate");
    iPhoneWWW* file = Make(host::URL::FileURLWithPath(path).GetAbsoluteString());
    WaitForDone(*file);
    EXPECT_EQ(s_ResponseQueue, "org.ombra.FileOperationQueue");
    EXPECT_EQ(Data(*file), "file contents");
    EXPECT_EQ(file->GetStatusHelper().GetStatusCode(), 200);
    EXPECT_EQ(Text(file->GetResponseHeaders()), "");
    file->Release();

    iPhoneWWW* web = Make(m_Server.Url("/web"));
    WaitForDone(*web);
    // The same delegate class now reports the other queue, so the URL chooses the queue and not
    // the class.
    EXPECT_EQ(s_ResponseQueue, "org.ombra.WebOperationQueue");
    web->Release();
    OmbraWWWSetConnectionDelegateClassName("OmbraWWWConnectionDelegate");

    // The web queue allows five operations per processor and the file queue one: 40 and 8 on a
    // machine with 8 processors.
    EXPECT_EQ(OmbraWWWGetWebOperationQueue().GetMaxConcurrentOperationCount(), GetProcessorCount() * 5);
    EXPECT_EQ(OmbraWWWGetFileOperationQueue().GetMaxConcurrentOperationCount(), GetProcessorCount());
}

TEST_F(ShellWWW, AnEmptyBodySendsNoLengthAndAPostSendsItsBody)
{
    m_Server.Route("/form", [](const Request& request) {
        return loopback_http::TextResponse(200, "OK", request.method + " " + request.body);
    });
    iPhoneWWW* get = Make(m_Server.Url("/form"));
    WaitForDone(*get);
    // The server echoes the method, a space and the body, so the trailing space means an empty
    // body.
    EXPECT_EQ(Data(*get), "GET ");
    EXPECT_EQ(m_Server.Requests().back().Header("Content-Length"), nullptr);
    get->Release();

    iPhoneWWW* post = Make(m_Server.Url("/form"), "score=12");
    WaitForDone(*post);
    EXPECT_EQ(Data(*post), "POST score=12");
    // "score=12" is 8 bytes.
    EXPECT_EQ(*m_Server.Requests().back().Header("Content-Length"), "8");
    EXPECT_EQ(post->GetUploadProgress(), 1.0f);
    post->Release();
}

// --- ends that are not answers -----------------------------------------------------------------------

TEST_F(ShellWWW, TimeOutsAndDeadRequestsEndWithMinus1001)
{
    m_Server.Route("/silent", [](const Request&) { return loopback_http::SilentResponse(); });
    // Announces 1000 bytes, sends 10 and then goes quiet, so this request has had an answer,
    // unlike the silent one.
    m_Server.Route("/stall", [](const Request&) { return loopback_http::StallingResponse(1000, 10); });

    // A time-out under a second still ends a request that hears nothing.
    StatusHelper status;
    DownloadHandlerBuffer* download = OMBRA_NEW(DownloadHandlerBuffer, kMemWebRequest)();
    {
        iPhoneWWWRequest request;
        request.Start(m_Server.Url("/silent").c_str(), 300, iPhoneWWWRequest::kMethodGet, core::string(), nullptr,
                      nullptr, download, &status, false);
        // The start was asynchronous, so the test has to wait before it reads the status.
        request.Wait();
        EXPECT_EQ(status.GetStatusCode(), -1001);
        EXPECT_EQ(Text(request.GetError()), "The connection timed out.");
    }
    download->Release();

    // A download object has no time-out: the stall limit ends it.
    OmbraWWWSetDeadRequestLimits({5.0, 0.3});
    iPhoneWWW* www = Make(m_Server.Url("/stall"));
    WaitForDone(*www);
    EXPECT_EQ(www->GetStatusHelper().GetStatusCode(), -1001);
    EXPECT_EQ(Text(www->GetError()), "The connection timed out.");
    // The bytes that came before the stall stay readable after the error.
    EXPECT_EQ(www->GetSize(), 10u);
    www->Release();
}

TEST_F(ShellWWW, DownloadsAreBoundedWhateverTheServerAnnounces)
{
    m_Server.Route("/huge", [](const Request&) {
        Response response;
        response.generatedSize = 1000;
        // 100 << 30 is 100 GiB, about 107 billion bytes, while only 1000 are sent before the
        // connection closes. The announced length is reported as it came, and the size counts just
        // what arrived.
        response.announcedLength = uint64_t(100) << 30;
        response.closeAfter = true;
        return response;
    });
    iPhoneWWW* www = Make(m_Server.Url("/huge"));
    WaitForDone(*www);
    EXPECT_EQ(www->GetContentLength(), uint64_t(100) << 30);
    EXPECT_EQ(www->GetSize(), 1000u);
    EXPECT_EQ(Text(www->GetError()), "The network connection was lost.");
    www->Release();

    // A body past the download's maximum stops the transfer.
    std::atomic<bool> release{false};
    // The download starts as soon as it is made, before the test can set its maximum. The handler
    // therefore holds the answer back until release is set, so no byte arrives ahead of the limit.
    m_Server.Route("/big", [&](const Request&) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Response response;
        // 1 << 20 is 1 MiB, 256 times the maximum of 4096 bytes set below.
        response.generatedSize = 1 << 20;
        return response;
    });
    www = Make(m_Server.Url("/big"));
    www->GetDownloadHandler()->SetMaximumBodySize(4096);
    release = true;
    WaitForDone(*www);
    EXPECT_EQ(Text(www->GetError()), kDownloadTooLargeError);
    EXPECT_LE(www->GetSize(), 4096u);
    www->Release();

    // The maximum holds for decoded bytes: 64 MiB of zeros sent as 64 KiB of gzip.
    const std::string bomb = loopback_http::Compressed(std::string(64 << 20, '\0'), 31);
    // Set back before the download is made, or the second handler would answer at once.
    release = false;
    m_Server.Route("/bomb", [&](const Request&) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return loopback_http::TextResponse(200, "OK", bomb, {{"Content-Encoding", "gzip"}});
    });
    www = Make(m_Server.Url("/bomb"));
    // The compressed body would fit well within this 1 MiB, so the error can come only from
    // counting bytes after decoding.
    www->GetDownloadHandler()->SetMaximumBodySize(1 << 20);
    release = true;
    WaitForDone(*www);
    EXPECT_EQ(Text(www->GetError()), kDownloadTooLargeError);
    EXPECT_LE(www->GetSize(), 1u << 20);
    www->Release();
}

TEST_F(ShellWWW, ACancelEndsAStalledDownloadAtOnce)
{
    m_Server.Route("/stall", [](const Request&) { return loopback_http::StallingResponse(1 << 20, 100); });
    iPhoneWWW* www = Make(m_Server.Url("/stall"));
    // Waiting for the first 100 bytes makes sure that the cancel meets a transfer in progress and
    // not one that has yet to start.
    while (www->GetSize() < 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(www->IsDone());
    www->Cancel();
    EXPECT_TRUE(www->IsDone());
    // A cancel isn't reported as a failure: the download is done at once and its error text is
    // empty.
    EXPECT_EQ(Text(www->GetError()), "");
    // Taken before the list is cleared. The list holds a strong reference that would otherwise
    // keep the delegate alive, and then the wait below could not succeed.
    std::weak_ptr<OmbraWWWConnectionDelegate> delegate = LastDelegate().shared_from_this();
    s_Delegates.clear();
    www->Release();
    // The connection lets go of its delegate once its transfer has stopped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The transfer winds down on another thread after Release has returned, so the last reference
    // may go a little later.
    while (!delegate.expired() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(delegate.expired());
}

TEST_F(ShellWWW, AnHttpURLLogsTheAdviceOncePerConnection)
{
    m_Server.Route("/page", [](const Request&) { return loopback_http::TextResponse(200, "OK", "page"); });
    const char* advice = "You are using download over http. Currently ombra adds NSAllowsArbitraryLoads to Info.plist "
                         "to simplify transition, but it will be removed soon. Please consider updating to https.";
    for (int i = 1; i <= 2; ++i)
    {
        iPhoneWWW* www = Make(m_Server.Url("/page"));
        WaitForDone(*www);
        www->Release();
        // The running count must equal the number of downloads so far, which rules out both a
        // single line per process and two lines for one connection.
        EXPECT_EQ(LogLinesContaining(advice), i);
    }
    iPhoneWWW* file = Make(host::URL::FileURLWithPath(PersistentFile("f", "x")).GetAbsoluteString());
    WaitForDone(*file);
    file->Release();
    EXPECT_EQ(LogLinesContaining(advice), 2) << "a file URL is no http download";
}

TEST_F(ShellWWW, TheAsynchronousSendCompletesOnTheQueue)
{
    m_Server.Route("/ping", [](const Request&) { return loopback_http::TextResponse(200, "OK", "pong"); });
    // The test's own queue has a name of its own, so the check at the end can tell it from the
    // shell's web and file queues.
    host::OperationQueue queue("org.ombra.tests.SendQueue", 1);
    host::URLRequest request;
    request.url = *host::URL::Parse(m_Server.Url("/ping"));
    std::string body;
    std::string onQueue;
    // The callback writes to locals by reference, so the wait below is needed before they are read
    // and before they go out of scope.
    OmbraURLConnectionCustomSendAsynchronousRequest(
        request, queue,
        [&](const host::URLResponse& response, const std::vector<uint8_t>& data, const host::URLError& error) {
            body = std::to_string(response.statusCode) + " " + std::string(data.begin(), data.end()) + " " +
                   std::to_string(error.code);
            onQueue = host::OperationQueue::Current() != nullptr ? host::OperationQueue::Current()->GetName() : "";
        });
    queue.WaitUntilAllOperationsAreFinished();
    // Status 200, the body, and error code 0 for a send that succeeded.
    EXPECT_EQ(body, "200 pong 0");
    EXPECT_EQ(onQueue, "org.ombra.tests.SendQueue");
}

// --- class selection --------------------------------------------------------------------------------

class NotAConnectionClass final : public OmbraObject
{
};
// This name is registered, so looking it up succeeds and the check on the kind of class is what
// fails. "NoSuchClass" below is not registered and must end in the same message.
OmbraClassRegistration s_NotAConnectionClass("NotAConnectionClass", [] {
    return std::shared_ptr<OmbraObject>(std::make_shared<NotAConnectionClass>());
});

TEST(ShellWWWDeathTest, AMisconfiguredClassNameStopsTheProcess)
{
    // The threadsafe style runs the test program afresh for the child instead of forking a process
    // whose queue threads may be in the middle of something.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* delegateClass;
        const char* providerClass;
        const char* message;
    };
    // The first two rows pair a wrong delegate class with a good provider, and the last two a good
    // delegate with a wrong provider, so each message can be traced to one setting. The last row
    // names a registered class that is a connection delegate but no request provider.
    for (const Case& c :
         {Case{"NotAConnectionClass", "OmbraWWWRequestDefaultProvider", "You MUST subclass OmbraWWWConnectionDelegate"},
          Case{"NoSuchClass", "OmbraWWWRequestDefaultProvider", "You MUST subclass OmbraWWWConnectionDelegate"},
          Case{"OmbraWWWConnectionDelegate", "NotAConnectionClass",
               "You MUST implement OmbraWWWRequestProvider protocol"},
          Case{"OmbraWWWConnectionDelegate", "OmbraWWWConnectionDelegate",
               "You MUST implement OmbraWWWRequestProvider protocol"}})
    {
        // The names are set inside the statement, which runs in the child process, so the parent
        // keeps its own selection and needs no reset. The expected text has to appear somewhere in
        // what the child writes to standard error.
        EXPECT_DEATH(
            {
                OmbraWWWSetConnectionDelegateClassName(c.delegateClass);
                OmbraWWWSetRequestProviderClassName(c.providerClass);
                OmbraWWWCreateConnection(nullptr, "GET", nullptr, "https://h/x");
            },
            c.message);
    }
}
}  // namespace shell_www_tests
