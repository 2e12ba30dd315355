// URL connections against the loopback server: what the delegate hears
// (responses with their fields in order, bodies in pieces, the end), methods
// and bodies, redirects and their limits, challenges, time limits, cancel,
// bounds on what a server sends, file URLs, refused URLs and proxies from
// the environment, framing faults and encoded bodies.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>

#include "Platform/Host/Foundation/OperationQueue.h"
#include "Platform/Host/Foundation/URLConnection.h"
#include "Platform/Host/Tests/HostTestSupport.h"
#include "Platform/Host/Tests/Support/LoopbackHttpServer.h"
#include "Platform/Host/Tests/Support/LoopbackTlsServer.h"

namespace url_connection_tests
{
using host::URLConnection;
using host::URLRequest;
using host::URLResponse;
using loopback_http::Compressed;
using loopback_http::Fields;
using loopback_http::Request;
using loopback_http::Response;
using loopback_http::Server;

// Tells whether a case brings a field of its own by this name; false for an empty list.
bool FindField(const Fields& fields, const char* name)
{
    return std::any_of(fields.begin(), fields.end(),
                       [&](const auto& field) { return loopback_http::SameName(field.first, name); });
}

// Records what a connection tells its delegate, as lines, and lets a test
// answer redirects, challenges and data.
class Recorder : public host::URLConnectionDelegate
{
public:
    // Heard before the first request, with no redirect, and again before a redirect is followed,
    // with the response that caused it. The request returned is the one that goes out; returning
    // none declines the redirect. A hop is noted as "redirect 301 to /two as GET".
    std::optional<URLRequest> WillSendRequest(URLConnection& connection, const URLRequest& request,
                                              const URLResponse* redirect) override
    {
        Add(redirect == nullptr ? "send " + request.httpMethod
                                : "redirect " + std::to_string(redirect->statusCode) + " to " + request.url.GetPath() +
                                      " as " + request.httpMethod);
        // The hook is left out for the first request, so a test that declines redirects still gets
        // its first request sent.
        if (onRedirect && redirect != nullptr)
            return onRedirect(connection, request);
        return request;
    }
    // Notes the realm and how many credentials have failed so far, as in "challenge vault 1". With
    // no hook it asks for the default handling, since a challenge left without an answer ends the
    // load as cancelled.
    void WillSendRequestForAuthenticationChallenge(URLConnection& connection,
                                                   host::AuthenticationChallenge& challenge) override
    {
        Add("challenge " + challenge.realm + " " + std::to_string(challenge.previousFailureCount));
        if (onChallenge)
            onChallenge(challenge);
        else
            challenge.PerformDefaultHandling();
    }
    void DidReceiveResponse(URLConnection&, const URLResponse& received) override
    {
        Add("response " + std::to_string(received.statusCode));
        // Taken only after Add has returned: Add locks the same mutex, and that mutex cannot be
        // locked twice by one thread.
        std::lock_guard lock(m_Mutex);
        response = received;
        // Notes which queue the call runs on, so that a test can check the delegate queue was
        // used; empty when it runs on none.
        queueName = host::OperationQueue::Current() ? host::OperationQueue::Current()->GetName() : "";
    }
    // Collects the bytes first and then asks the hook whether to go on. A refused block is
    // therefore in `body` and in `blocks` as well.
    bool DidReceiveData(URLConnection& connection, const uint8_t* bytes, size_t length) override
    {
        {
            // The inner braces release the lock before the hook runs, so a hook may take its time,
            // cancel the connection or read the lines without blocking on this mutex.
            std::lock_guard lock(m_Mutex);
            body.append(reinterpret_cast<const char*>(bytes), length);
            ++blocks;
        }
        return onData ? onData(connection, length) : true;
    }
    // Adds up the single pieces beside the running total the connection reports; at the end both
    // must equal the body's length.
    void DidSendBodyData(URLConnection&, int64_t written, int64_t total, int64_t expected) override
    {
        std::lock_guard lock(m_Mutex);
        sentTotal = total;
        sentExpected = expected;
        sentSum += written;
    }
    // Code and text go into one line, such as "fail -1002 unsupported URL", so tests check both at
    // once.
    void DidFailWithError(URLConnection&, const host::URLError& failure) override
    {
        Add("fail " + std::to_string(failure.code) + " " + failure.description);
    }
    void DidFinishLoading(URLConnection&) override { Add("finish"); }

    // The delegate's calls come on the queue's threads while the test's own thread may be reading,
    // hence the lock.
    void Add(std::string line)
    {
        std::lock_guard lock(m_Mutex);
        lines.push_back(std::move(line));
    }
    // Returns a copy made under the lock. This is the way to look at the lines while a load is
    // still running.
    std::vector<std::string> Lines()
    {
        std::lock_guard lock(m_Mutex);
        return lines;
    }

    // Hooks for a single test; an empty one means the default behaviour. They are read without the
    // lock, so they must be set before the connection starts.
    std::function<std::optional<URLRequest>(URLConnection&, const URLRequest&)> onRedirect;
    std::function<void(host::AuthenticationChallenge&)> onChallenge;
    std::function<bool(URLConnection&, size_t)> onData;

    // The tests read the members from here on directly, without the lock, and do so only after
    // waiting for the connection's end.
    std::vector<std::string> lines;
    URLResponse response;
    std::string queueName;
    std::string body;
    int blocks = 0;
    int64_t sentTotal = 0;
    int64_t sentExpected = 0;
    int64_t sentSum = 0;

private:
    // Guards the recorded members above, not the hooks.
    std::mutex m_Mutex;
};

// Gives each test a loopback server, a delegate queue and the steps to run a request: Get builds
// it, Start sends it off, and Load also waits for the end and returns the recorder with all it
// heard.
class HostURLConnection : public ::testing::Test
{
protected:
    // Proxy settings in the tester's environment could lead the requests away from the loopback
    // server.
    void SetUp() override { loopback_http::ClearProxyEnvironment(); }

    // A text that is no URL becomes an empty URL instead of stopping the test, so the connection
    // itself has to refuse it.
    static URLRequest Get(const std::string& url)
    {
        URLRequest request;
        request.url = host::URL::Parse(url).value_or(host::URL());
        return request;
    }
    // Returns at once, while the load is under way. The queue is set before the start, so the
    // first call to the delegate already runs on it.
    std::shared_ptr<URLConnection> Start(URLRequest request, const std::shared_ptr<Recorder>& recorder)
    {
        std::shared_ptr<URLConnection> connection = URLConnection::Create(std::move(request), recorder);
        connection->SetDelegateQueue(&m_Queue);
        connection->Start();
        return connection;
    }
    // Sends the request and waits for the connection's end.
    std::shared_ptr<Recorder> Load(URLRequest request, std::shared_ptr<Recorder> recorder = nullptr)
    {
        // A test passes its own recorder when it needs hooks; otherwise a fresh one keeps the
        // loads apart.
        if (recorder == nullptr)
            recorder = std::make_shared<Recorder>();
        // The connection is held by a temporary until the wait is over, and after that the
        // recorder can be read without a lock.
        Start(std::move(request), recorder)->WaitUntilFinished();
        return recorder;
    }

    Server m_Server;
    // The name is read back by the first test to show that the delegate is called on this queue.
    host::OperationQueue m_Queue{"org.ombra.tests.URLConnectionQueue", 4};
};

using Lines = std::vector<std::string>;

// Sends one chunked response in spaced pieces and checks the order of the calls, the merged
// fields, the body and the request line the server saw.
TEST_F(HostURLConnection, AResponseArrivesWithItsFieldsInOrderAndItsBodyInPieces)
{
    m_Server.Route("/page", [](const Request&) {
        Response response = loopback_http::TextResponse(
            200, "OK", "", {{"X-Second", "b"}, {"X-First", "a"}, {"set-cookie", "one"}, {"Set-Cookie", "two"}});
        // 5003 bytes in pieces of 1000 make six pieces, the last one being "end" alone.
        response.body = std::string(5000, 'x') + "end";
        response.chunked = true;
        response.pieceSize = 1000;
        // The pause keeps the pieces from running together into a single read.
        response.pieceDelay = std::chrono::milliseconds(5);
        return response;
    });
    const auto recorder = Load(Get(m_Server.Url("/page?q=1")));
    EXPECT_EQ(recorder->Lines(), (Lines{"send GET", "response 200", "finish"}));
    EXPECT_EQ(recorder->body, std::string(5000, 'x') + "end");
    // At least two and not exactly six, because the network may still join neighbouring pieces.
    EXPECT_GE(recorder->blocks, 2) << "pieces that arrive apart are handed over apart";
    EXPECT_TRUE(recorder->response.isHTTP);
    EXPECT_EQ(recorder->response.expectedContentLength, -1) << "a chunked body announces no length";
    // The order is the server's, not sorted. The two cookie fields differ only in case and become
    // one, with the first one's spelling and place and the values joined by a comma.
    const host::HTTPHeaderFields expected = {
        {"X-Second", "b"}, {"X-First", "a"}, {"set-cookie", "one, two"}, {"Transfer-Encoding", "chunked"}};
    EXPECT_EQ(recorder->response.allHeaderFields, expected);
    EXPECT_EQ(recorder->queueName, "org.ombra.tests.URLConnectionQueue");
    ASSERT_EQ(m_Server.RequestCount(), 1u);
    // The query must reach the server together with the path.
    EXPECT_EQ(m_Server.Requests()[0].target, "/page?q=1");
}

// Sends each method to an echo route and compares both ends: what the delegate got back and what
// the server received.
TEST_F(HostURLConnection, MethodsAndBodiesGoAsAsked)
{
    m_Server.Route("/echo", [](const Request& request) {
        return loopback_http::TextResponse(200, "OK", request.method + ":" + request.body);
    });
    struct Case
    {
        const char* method;
        std::string body;
        const char* received;  // what the server answered
    };
    // HEAD is the odd one: the route answers it like the others, but a response to HEAD has no
    // body, so nothing may be delivered.
    const Case cases[] = {
        {"GET", "", "GET:"},       {"POST", "a=1&b=2", "POST:a=1&b=2"},
        {"POST", "", "POST:"},     {"PUT", "put this", "PUT:put this"},
        {"HEAD", "", ""},          {"DELETE", "", "DELETE:"},
        {"PATCH", "p", "PATCH:p"},
    };
    for (const Case& c : cases)
    {
        URLRequest request = Get(m_Server.Url("/echo"));
        request.httpMethod = c.method;
        request.httpBody.assign(c.body.begin(), c.body.end());
        // A wrong length of the caller's does not reach the server.
        host::SetHeaderField(request.headerFields, "Content-Length", "999");
        // A field with an empty value is still a field; it must not be dropped on the way.
        host::SetHeaderField(request.headerFields, "X-Empty", "");
        const auto recorder = Load(request);
        EXPECT_EQ(recorder->Lines(), (Lines{std::string("send ") + c.method, "response 200", "finish"})) << c.method;
        EXPECT_EQ(recorder->body, c.received) << c.method;
        // A copy of the newest request, since the server keeps those of the earlier cases as well.
        const Request seen = m_Server.Requests().back();
        EXPECT_EQ(seen.method, c.method);
        // Stops the test on a missing field, because the next line follows the pointer.
        ASSERT_NE(seen.Header("X-Empty"), nullptr) << "an empty field is sent";
        EXPECT_EQ(*seen.Header("X-Empty"), "");
        EXPECT_EQ(seen.Header("Expect"), nullptr) << "the body goes without waiting for 100 Continue";
        // Without a body there are no upload counts to compare. For "a=1&b=2" the header, the
        // total, the sum and the expected length must all be 7, whatever length the caller had
        // set.
        if (!c.body.empty())
        {
            EXPECT_EQ(*seen.Header("Content-Length"), std::to_string(c.body.size())) << c.method;
            EXPECT_EQ(recorder->sentTotal, int64_t(c.body.size())) << c.method;
            EXPECT_EQ(recorder->sentSum, int64_t(c.body.size())) << c.method;
            EXPECT_EQ(recorder->sentExpected, int64_t(c.body.size())) << c.method;
        }
    }
}

// Each case breaks one part of the request, and the connection must refuse it by itself, before
// the network is used.
TEST_F(HostURLConnection, RequestsThatCannotBeSentFailWithoutReachingTheServer)
{
    struct Case
    {
        std::string url;
        const char* method;
        std::pair<std::string, std::string> field;
        const char* line;
    };
    const std::string page = m_Server.Url("/page");
    // The harmless field "A: 1" fills the rows that test something else. A line break in the
    // method or in a field's value would otherwise let the caller's text add lines of its own to
    // the request, and a space is not allowed in a field's name.
    const Case cases[] = {
        {"", "GET", {"A", "1"}, "fail -1000 bad URL"},
        {"ftp://127.0.0.1/x", "GET", {"A", "1"}, "fail -1002 unsupported URL"},
        {page, "GET /x HTTP/1.0\r\n", {"A", "1"}, "fail -1 the request's method is not a valid HTTP method"},
        {page,
         "GET",
         {"A", "1\r\nInjected: yes"},
         "fail -1 a request header field has an invalid name or holds a line break"},
        {page, "GET", {"Bad Name", "1"}, "fail -1 a request header field has an invalid name or holds a line break"},
    };
    for (const Case& c : cases)
    {
        URLRequest request = Get(c.url);
        request.httpMethod = c.method;
        request.headerFields.push_back(c.field);
        const auto recorder = Load(request);
        // The delegate is still asked about the request first, and sees the bad method unchanged;
        // the refusal comes after that.
        EXPECT_EQ(recorder->Lines(), (Lines{std::string("send ") + c.method, c.line})) << c.url;
    }
    // Counted over all the cases: not one of them got as far as the server.
    EXPECT_EQ(m_Server.RequestCount(), 0u);
}

// Follows a chain of two redirects, then compares how a 303 and a 307 treat a POST.
TEST_F(HostURLConnection, RedirectsAreFollowedAndOnlyTheFinalResponseIsDelivered)
{
    // The target is relative, so it must be resolved against the URL of the request; the next hop
    // gives a full URL instead.
    m_Server.Route("/one", [](const Request&) { return loopback_http::RedirectResponse(301, "/two?k=v"); });
    m_Server.Route("/two",
                   [this](const Request&) { return loopback_http::RedirectResponse(302, m_Server.Url("/end")); });
    m_Server.Route("/end", [](const Request& request) {
        return loopback_http::TextResponse(200, "OK", request.method + ":" + request.body);
    });
    m_Server.Route("/see-other", [](const Request&) { return loopback_http::RedirectResponse(303, "/end"); });
    m_Server.Route("/keep", [](const Request&) { return loopback_http::RedirectResponse(307, "/end"); });

    auto recorder = Load(Get(m_Server.Url("/one")));
    // The delegate hears of both hops, but "response" comes once, for the last answer; the bodies
    // of the 301 and 302 are not delivered.
    EXPECT_EQ(recorder->Lines(), (Lines{"send GET", "redirect 301 to /two as GET", "redirect 302 to /end as GET",
                                        "response 200", "finish"}));
    EXPECT_EQ(recorder->body, "GET:");
    // The response carries the URL that was reached in the end, not the one that was asked for.
    EXPECT_EQ(recorder->response.url.GetPath(), "/end");
    EXPECT_EQ(m_Server.Requests()[1].target, "/two?k=v");

    // A 303 turns a POST into a GET without body; a 307 keeps both.
    struct Case
    {
        const char* path;
        const char* method;
        const char* body;
    };
    // Both paths lead to the same echo route, so its answer shows the method and the body that
    // arrived after the redirect.
    for (const Case& c : {Case{"/see-other", "GET", "GET:"}, Case{"/keep", "POST", "POST:data"}})
    {
        URLRequest post = Get(m_Server.Url(c.path));
        post.httpMethod = "POST";
        post.httpBody = {'d', 'a', 't', 'a'};
        host::SetHeaderField(post.headerFields, "Content-Type", "text/plain");
        recorder = Load(post);
        EXPECT_EQ(recorder->body, c.body) << c.path;
        // Takes the last word of the second line: "redirect 303 to /end as GET" gives "GET". The
        // delegate must be shown the method that is really used.
        EXPECT_EQ(recorder->Lines()[1].substr(recorder->Lines()[1].rfind(' ') + 1), c.method) << c.path;
    }
}

// Checks the two ends of following redirects: too many hops, and a target whose scheme is not
// allowed.
TEST_F(HostURLConnection, RedirectsEndAtTheLimitAndAtOtherSchemes)
{
    // Reads the number behind "=" and redirects to the next one: "/loop?n=4" leads to "/loop?n=5".
    // Since every URL is new, only the count can stop the chain.
    m_Server.Route("/loop", [](const Request& request) {
        const int hop = std::stoi(request.target.substr(request.target.find('=') + 1));
        return loopback_http::RedirectResponse(302, "/loop?n=" + std::to_string(hop + 1));
    });
    m_Server.Route("/elsewhere",
                   [](const Request&) { return loopback_http::RedirectResponse(301, "ftp://127.0.0.1/x"); });
    // A remote server must not be able to send a client to a local file, though file URLs do load
    // when asked for directly.
    m_Server.Route("/file", [](const Request&) { return loopback_http::RedirectResponse(302, "file:///etc/passwd"); });

    auto recorder = Load(Get(m_Server.Url("/loop?n=0")));
    EXPECT_EQ(recorder->Lines().back(), "fail -1007 too many HTTP redirects");
    // The first request and then one for each redirect allowed; the redirect after those is no
    // longer followed.
    EXPECT_EQ(m_Server.RequestCount(), size_t(URLConnection::kMaxRedirects + 1));
    for (const char* path : {"/elsewhere", "/file"})
    {
        recorder = Load(Get(m_Server.Url(path)));
        // There is no "redirect" line: the scheme is refused before the delegate is asked, so a
        // delegate cannot let it through.
        EXPECT_EQ(recorder->Lines(), (Lines{"send GET", "fail -1002 unsupported URL"})) << path;
    }
}

// When the delegate returns no request, the 302 itself becomes the result, with its fields and its
// body, and the load ends without an error.
TEST_F(HostURLConnection, ARedirectTheDelegateDeclinesIsTheAnswer)
{
    m_Server.Route("/moved", [](const Request&) { return loopback_http::RedirectResponse(302, "/end", "moved body"); });
    auto recorder = std::make_shared<Recorder>();
    // Only redirects reach this hook, so the first request still goes out.
    recorder->onRedirect = [](URLConnection&, const URLRequest&) { return std::nullopt; };
    Load(Get(m_Server.Url("/moved")), recorder);
    EXPECT_EQ(recorder->Lines(), (Lines{"send GET", "redirect 302 to /end as GET", "response 302", "finish"}));
    EXPECT_EQ(recorder->body, "moved body");
    EXPECT_EQ(*host::FindHeaderField(recorder->response.allHeaderFields, "location"), "/end");
    // Nothing was sent to "/end".
    EXPECT_EQ(m_Server.RequestCount(), 1u);
}

// Runs the four ways of answering a challenge against one protected route.
TEST_F(HostURLConnection, AChallengeIsAnsweredWithACredentialOnce)
{
    // Any request without exactly the right credential is challenged again, so a wrong one leads
    // to a second challenge.
    m_Server.Route("/private", [](const Request& request) {
        const std::string* authorization = request.Header("Authorization");
        if (authorization != nullptr && *authorization == loopback_http::BasicAuthorization("u", "p"))
            return loopback_http::TextResponse(200, "OK", "secret");
        return loopback_http::BasicChallengeResponse("vault");
    });

    struct Case
    {
        const char* name;
        std::function<void(host::AuthenticationChallenge&)> answer;
        Lines lines;
        std::string body;
    };
    // The count of earlier failures starts at 0 and is 1 after the wrong credential; the second
    // case uses it to choose its answer. Default handling accepts the 401 as a normal response
    // with its body, while giving no answer ends like a cancel.
    const Case cases[] = {
        {"the right credential",
         [](host::AuthenticationChallenge& challenge) { challenge.UseCredential("u", "p"); },
         {"send GET", "challenge vault 0", "response 200", "finish"},
         "secret"},
        {"a wrong credential, then cancel",
         [](host::AuthenticationChallenge& challenge) {
             // This runs twice in one load. Without the switch to Cancel it would go on offering
             // the same wrong credential.
             if (challenge.previousFailureCount == 0)
                 challenge.UseCredential("u", "wrong");
             else
                 challenge.Cancel();
         },
         {"send GET", "challenge vault 0", "challenge vault 1", "fail -1012 authentication was cancelled"},
         ""},
        {"default handling",
         [](host::AuthenticationChallenge& challenge) { challenge.PerformDefaultHandling(); },
         {"send GET", "challenge vault 0", "response 401", "finish"},
         "who are you?"},
        {"no answer",
         [](host::AuthenticationChallenge&) {},
         {"send GET", "challenge vault 0", "fail -1012 authentication was cancelled"},
         ""},
    };
    for (const Case& c : cases)
    {
        auto recorder = std::make_shared<Recorder>();
        recorder->onChallenge = c.answer;
        Load(Get(m_Server.Url("/private")), recorder);
        EXPECT_EQ(recorder->Lines(), c.lines) << c.name;
        EXPECT_EQ(recorder->body, c.body) << c.name;
    }
    // The credential is sent only after the server has asked for it. Index 0 is the first request
    // of the first case.
    EXPECT_EQ(m_Server.Requests()[0].Header("Authorization"), nullptr) << "the first request carries no credential";
}

// Crosses two kinds of silence, before the response and in the middle of the body, with the two
// limits a request can have.
TEST_F(HostURLConnection, TimeLimitsEndDeadRequests)
{
    m_Server.Route("/silent", [](const Request&) { return loopback_http::SilentResponse(); });
    m_Server.Route("/stall", [](const Request&) { return loopback_http::StallingResponse(1000, 10); });
    // `timeout` limits the whole request, `stall` the time without progress, both in seconds.
    struct Case
    {
        const char* path;
        double timeout;
        double stall;
        Lines lines;
    };
    // One limit is switched off in each row, so the other must be the one that ended the load.
    // Both report the same error; "response 200" shows whether the silence came before or after
    // the header.
    const Case cases[] = {
        {"/silent", 0.3, host::kNoTimeLimit, {"send GET", "fail -1001 The connection timed out."}},
        {"/silent", host::kNoTimeLimit, 0.3, {"send GET", "fail -1001 The connection timed out."}},
        {"/stall", host::kNoTimeLimit, 0.3, {"send GET", "response 200", "fail -1001 The connection timed out."}},
        {"/stall", 0.3, host::kNoTimeLimit, {"send GET", "response 200", "fail -1001 The connection timed out."}},
    };
    for (const Case& c : cases)
    {
        URLRequest request = Get(m_Server.Url(c.path));
        request.timeoutInterval = c.timeout;
        request.stallTimeLimit = c.stall;
        const auto recorder = Load(request);
        EXPECT_EQ(recorder->Lines(), c.lines) << c.path << " " << c.timeout;
    }
}

// A body that keeps moving, however slowly, outlives the stall limit; only
// the request's time-out ends it.
TEST_F(HostURLConnection, OnlyTheTimeOutEndsATrickle)
{
    // Ten bytes, one every 100 ms, take about a second. Each gap of 0.1 s is well within the stall
    // limit of 0.3 s, while the whole is well past the time-out of 0.5 s.
    m_Server.Route("/trickle", [](const Request&) {
        Response response = loopback_http::TextResponse(200, "OK", "0123456789");
        response.pieceSize = 1;
        response.pieceDelay = std::chrono::milliseconds(100);
        return response;
    });
    struct Case
    {
        double timeout;
        double stall;
        Lines lines;
    };
    // The stall limit is the same in both rows; only the time-out differs, and it alone decides
    // the outcome.
    const Case cases[] = {
        {host::kNoTimeLimit, 0.3, {"send GET", "response 200", "finish"}},
        {0.5, 0.3, {"send GET", "response 200", "fail -1001 The connection timed out."}},
    };
    for (const Case& c : cases)
    {
        URLRequest request = Get(m_Server.Url("/trickle"));
        request.timeoutInterval = c.timeout;
        request.stallTimeLimit = c.stall;
        const auto recorder = Load(request);
        EXPECT_EQ(recorder->Lines(), c.lines) << c.timeout;
    }
}

// Answers whose end cannot be told fail; encoded bodies arrive decoded.
TEST_F(HostURLConnection, FramingFaultsFailAndEncodedBodiesArriveDecoded)
{
    // 1010 bytes, mostly one letter, so the compressed form is much shorter and cannot be mistaken
    // for the text.
    const std::string text = "the body, " + std::string(1000, 'b');
    // A marker and not real content: how much is decoded before a cut is not fixed, so such a case
    // is checked by its beginning only.
    const std::string kSomeOfTheText = "(the start of the text)";
    // Builds one field value that runs on over 200 continuation lines, each begun with a space.
    std::string folded = "a";
    for (int i = 0; i < 200; ++i)
        folded += "\r\n b";
    struct Case
    {
        const char* name;
        Fields headers;
        std::string body;
        // What the delegate hears. A bad length fails before any response, while a bad encoding
        // shows only in the body, after "response 200".
        Lines lines;
        std::string delivered;
    };
    // The second argument of Compressed picks the wrapping, as zlib's window bits do: 31 for gzip,
    // 15 for zlib, -15 for none. "deflate" must work with both of the latter. Equal lengths given
    // twice are accepted and different ones are not. Bytes after a complete gzip member fail
    // unless they form another member, yet what was decoded before is still delivered.
    const Case cases[] = {
        {"two different lengths",
         {{"Content-Length", "3"}, {"Content-Length", "10"}},
         "0123456789",
         {"send GET", "fail -1011 bad server response"},
         ""},
        {"a length that is no number",
         {{"Content-Length", "ten"}},
         "0123456789",
         {"send GET", "fail -1011 bad server response"},
         ""},
        {"a negative length",
         {{"Content-Length", "-5"}},
         "0123456789",
         {"send GET", "fail -1011 bad server response"},
         ""},
        {"a length past 64 bits",
         {{"Content-Length", "99999999999999999999999"}},
         "0123456789",
         {"send GET", "fail -1011 bad server response"},
         ""},
        {"the same length twice",
         {{"Content-Length", "10"}, {"Content-Length", "10"}},
         "0123456789",
         {"send GET", "response 200", "finish"},
         "0123456789"},
        {"many folded lines", {{"X-Folded", folded}}, "q", {"send GET", "fail -1011 bad server response"}, ""},
        {"gzip", {{"Content-Encoding", "gzip"}}, Compressed(text, 31), {"send GET", "response 200", "finish"}, text},
        {"deflate",
         {{"Content-Encoding", "deflate"}},
         Compressed(text, 15),
         {"send GET", "response 200", "finish"},
         text},
        {"gzip that does not decode",
         {{"Content-Encoding", "gzip"}},
         "\x1f\x8b\x08\x00garbage",
         {"send GET", "response 200", "fail -1016 cannot decode raw data"},
         ""},
        {"gzip cut short",
         {{"Content-Encoding", "gzip"}},
         Compressed(text, 31).substr(0, 20),
         {"send GET", "response 200", "fail -1016 cannot decode raw data"},
         kSomeOfTheText},
        {"gzip followed by other bytes",
         {{"Content-Encoding", "gzip"}},
         Compressed(text, 31) + "junk",
         {"send GET", "response 200", "fail -1016 cannot decode raw data"},
         text},
        {"two gzip members",
         {{"Content-Encoding", "gzip"}},
         Compressed("one ", 31) + Compressed("two", 31),
         {"send GET", "response 200", "finish"},
         "one two"},
        {"bare deflate data",
         {{"Content-Encoding", "deflate"}},
         Compressed(text, -15),
         {"send GET", "response 200", "finish"},
         text},
        {"a coding not offered",
         {{"Content-Encoding", "br"}},
         "as sent",
         {"send GET", "response 200", "finish"},
         "as sent"},
    };
    for (const Case& c : cases)
    {
        // The route is set again for each case and refers to that case; Load waits for the end, so
        // the two stay in step.
        m_Server.Route("/answer", [&](const Request&) {
            Response response = loopback_http::TextResponse(200, "OK", c.body, c.headers);
            // Lengths of the case's own only (a body without one ends with the connection).
            response.noLength = FindField(c.headers, "Content-Length");
            return response;
        });
        const auto recorder = Load(Get(m_Server.Url("/answer")));
        EXPECT_EQ(recorder->Lines(), c.lines) << c.name;
        if (c.delivered == kSomeOfTheText)
        {
            // rfind from position 0 can match only at the very start, so this asks whether the
            // text begins with what was delivered. An empty body passes too.
            EXPECT_EQ(text.rfind(recorder->body, 0), 0u) << c.name << ": what decoded before the end";
        }
        else
            EXPECT_EQ(recorder->body, c.delivered) << c.name;
        // Picks the loads whose bytes were really decoded: the delivered text differs from what
        // was sent. For those, a length from the header would count the compressed bytes.
        if (c.lines.back() == "finish" && !c.delivered.empty() && c.delivered != c.body)
        {
            EXPECT_EQ(recorder->response.expectedContentLength, -1) << c.name << ": decoded bytes have no length";
        }
    }
    EXPECT_NE(m_Server.Requests().back().Header("Accept-Encoding"), nullptr);

    // A delegate's bound holds for the decoded bytes: a bomb of 64 MiB of
    // zeros in 64 KiB stops at the bound.
    const std::string bomb = Compressed(std::string(64 << 20, '\0'), 31);
    // The server sends only the small compressed form; the size appears on the client's side,
    // while decoding.
    m_Server.Route("/bomb", [&](const Request&) {
        return loopback_http::TextResponse(200, "OK", bomb, {{"Content-Encoding", "gzip"}});
    });
    auto recorder = std::make_shared<Recorder>();
    size_t taken = 0;
    // The shift is done before the comparison, so the bound is 1048576 bytes. The running sum
    // includes the present block, and the block that passes the bound is the one refused.
    recorder->onData = [&](URLConnection&, size_t length) { return (taken += length) <= 1 << 20; };
    Load(Get(m_Server.Url("/bomb")), recorder);
    EXPECT_EQ(recorder->Lines(), (Lines{"send GET", "response 200", "fail -1103 resource exceeds maximum size"}));
    // The recorder keeps a block before it asks the hook, so the body may exceed 1 MiB by that
    // last block. The check leaves room for it but stays far below the 64 MiB.
    EXPECT_LE(recorder->body.size(), size_t(2) << 20);
}

TEST_F(HostURLConnection, ARefusedConnectionFails)
{
    int port = 0;
    {
        // The server lives only inside these braces. Its port was free a moment ago and now nobody
        // listens on it, so a connection to it is refused.
        Server closed;
        port = closed.Port();
    }
    const auto recorder = Load(Get("http://127.0.0.1:" + std::to_string(port) + "/x"));
    EXPECT_EQ(recorder->Lines(), (Lines{"send GET", "fail -1004 Could not connect to the server."}));
}

// Cancels a load from outside, while it waits for more bytes, and then from inside one of the
// delegate's calls.
TEST_F(HostURLConnection, ACancelStopsAStalledTransferAndSilencesTheDelegate)
{
    m_Server.Route("/stall", [](const Request&) { return loopback_http::StallingResponse(100000, 100); });
    auto recorder = std::make_shared<Recorder>();
    std::shared_ptr<URLConnection> connection = Start(Get(m_Server.Url("/stall")), recorder);
    // Waits for "send GET" and "response 200", so that the cancel meets a transfer in progress and
    // not one that has yet to start.
    while (recorder->Lines().size() < 2)
        std::this_thread::yield();
    connection->Cancel();
    // Must return although the server never completes the body; a cancel that did not wake the
    // transfer would hang here.
    connection->WaitUntilFinished();
    EXPECT_TRUE(connection->IsFinished());
    // Neither "fail" nor "finish" may follow: a cancelled connection tells its delegate nothing
    // more.
    EXPECT_EQ(recorder->Lines(), (Lines{"send GET", "response 200"}));
    // The connection object still exists here, so the count shows that it dropped the delegate at
    // its end and not only in its destructor.
    EXPECT_EQ(recorder.use_count(), 1) << "the connection let go of its delegate";

    // A cancel from inside a delegate call ends the transfer at once too.
    recorder = std::make_shared<Recorder>();
    // Returns true on purpose. With false the load would end with "resource exceeds maximum size",
    // and the cancel would not be what stopped it.
    recorder->onData = [](URLConnection& self, size_t) {
        self.Cancel();
        return true;
    };
    Load(Get(m_Server.Url("/stall")), recorder);
    EXPECT_EQ(recorder->Lines(), (Lines{"send GET", "response 200"}));
}

// Checks two bounds: one the connection sets on the header, and one the delegate sets on the body.
TEST_F(HostURLConnection, WhatAServerSendsIsBounded)
{
    // One field of 71680 bytes. The body is a single byte, so only the header can be the reason
    // for the failure.
    m_Server.Route("/fat-headers", [](const Request&) {
        return loopback_http::TextResponse(200, "OK", "x", {{"X-Huge", std::string(70 * 1024, 'h')}});
    });
    // 4 MiB, far more than one block, so that a transfer which ignored the delegate would show in
    // the count of blocks.
    m_Server.Route("/big", [](const Request&) {
        Response response;
        response.generatedSize = 4 * 1024 * 1024;
        return response;
    });
    auto recorder = Load(Get(m_Server.Url("/fat-headers")));
    EXPECT_EQ(recorder->Lines(), (Lines{"send GET", "fail -1011 bad server response"}));

    // A delegate that takes no more bytes stops the transfer.
    recorder = std::make_shared<Recorder>();
    recorder->onData = [](URLConnection&, size_t) { return false; };
    Load(Get(m_Server.Url("/big")), recorder);
    EXPECT_EQ(recorder->Lines(), (Lines{"send GET", "response 200", "fail -1103 resource exceeds maximum size"}));
    // After the first refusal the delegate is not offered another block.
    EXPECT_EQ(recorder->blocks, 1);
}

// Loads a file, an empty file, a folder and a missing path through the same calls as an HTTP
// request.
TEST_F(HostURLConnection, FileURLsAnswerWithoutHTTP)
{
    host_test::TemporaryFolder folder;
    // The name holds a space, so it also has to survive the way into a URL text and back.
    const std::string path = folder.Write("a file.txt", "file bytes");
    folder.Write("empty", "");
    std::filesystem::create_directory(folder.Path() + "/sub");

    auto recorder = Load(Get(host::URL::FileURLWithPath(path).GetAbsoluteString()));
    // There is no HTTP status for a file, so the code stays 0; isHTTP tells such a response from
    // an HTTP one.
    EXPECT_EQ(recorder->Lines(), (Lines{"send GET", "response 0", "finish"}));
    EXPECT_FALSE(recorder->response.isHTTP);
    EXPECT_TRUE(recorder->response.allHeaderFields.empty());
    // The size of the file, known before its bytes are delivered: "file bytes" is 10 long.
    EXPECT_EQ(recorder->response.expectedContentLength, 10);
    EXPECT_EQ(recorder->body, "file bytes");

    recorder = Load(Get(host::URL::FileURLWithPath(folder.Path() + "/empty").GetAbsoluteString()));
    // An empty file is a success with no data, not an error.
    EXPECT_EQ(recorder->Lines(), (Lines{"send GET", "response 0", "finish"}));
    recorder = Load(Get(host::URL::FileURLWithPath(folder.Path() + "/sub").GetAbsoluteString()));
    // A folder and a missing file fail before any response, each with a code of its own.
    EXPECT_EQ(recorder->Lines(), (Lines{"send GET", "fail -1101 file is directory"}));
    recorder = Load(Get(host::URL::FileURLWithPath(folder.Path() + "/missing").GetAbsoluteString()));
    EXPECT_EQ(recorder->Lines(), (Lines{"send GET", "fail -1100 The requested file does not exist."}));
}

// Three parts: a certificate that cannot be trusted, a server without TLS, and a proxy named by
// the environment.
TEST_F(HostURLConnection, TLSIsVerifiedAndProxiesComeFromTheEnvironment)
{
    // A certificate nobody vouches for is refused before anything is sent.
    loopback_http::TlsServer tls;
    auto recorder = Load(Get(tls.Url("/x")));
    EXPECT_EQ(recorder->Lines(), (Lines{"send GET", "fail -1202 The certificate for this server is invalid."}));
    // Counts handshakes the client completed, so 0 shows that it turned away before it could send
    // its request.
    EXPECT_EQ(tls.Handshakes(), 0);

    // A server that does not speak TLS: the handshake fails, nothing is read as an answer.
    m_Server.Route("/x", [](const Request&) { return loopback_http::TextResponse(200, "OK", "plain"); });
    // The route exists and would answer over plain HTTP, so a client that fell back to it would
    // get a response here.
    recorder = Load(Get("https://127.0.0.1:" + std::to_string(m_Server.Port()) + "/x"));
    // The next line reads the second entry, so a wrong count has to stop the test first.
    ASSERT_EQ(recorder->Lines().size(), 2u);
    // Only the code is fixed; the rest of the message is left open and printed when the check
    // fails.
    EXPECT_EQ(recorder->Lines()[1].rfind("fail -1200 ", 0), 0u) << recorder->Lines()[1];

    // The loopback server as the proxy of a name that resolves nowhere.
    m_Server.Route("http://origin.invalid/page",
                   [](const Request&) { return loopback_http::TextResponse(200, "OK", "via proxy"); });
    // The variable counts for the whole process, so it is set just for this load and cleared right
    // after it.
    setenv("http_proxy", m_Server.Url("").c_str(), 1);
    recorder = Load(Get("http://origin.invalid/page"));
    loopback_http::ClearProxyEnvironment();
    EXPECT_EQ(recorder->body, "via proxy");
    // A proxy is sent the full URL instead of only the path, which is also why the route above is
    // registered under the full URL.
    EXPECT_EQ(m_Server.Requests().back().target, "http://origin.invalid/page");
}

// The call without a delegate: it blocks, returns the body and fills in the response and the error
// through pointers.
TEST_F(HostURLConnection, ASynchronousSendReturnsTheBody)
{
    m_Server.Route("/sync", [](const Request&) { return loopback_http::TextResponse(201, "Created", "made"); });
    URLResponse response;
    host::URLError error;
    const std::vector<uint8_t> data =
        URLConnection::SendSynchronousRequest(Get(m_Server.Url("/sync")), &response, &error);
    EXPECT_EQ(std::string(data.begin(), data.end()), "made");
    EXPECT_EQ(response.statusCode, 201);
    // Code 0 stands for no error; a status other than 200 does not make one.
    EXPECT_EQ(error.code, 0);
    // The same error object is used again, so the code must come from this call: the one before
    // left it at 0.
    URLConnection::SendSynchronousRequest(Get("ftp://127.0.0.1/"), &response, &error);
    EXPECT_EQ(error.code, host::kURLErrorUnsupportedURL);
}
}  // namespace url_connection_tests
