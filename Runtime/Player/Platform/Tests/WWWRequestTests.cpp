// The web request driver and the platform's download object over a recording
// connection table: what reaches the connection (method, URL, headers, body,
// time-out), the URLs that are refused, what the hand-offs do to the handlers,
// time-outs and refused blocks, upload progress, the remaining-time estimate,
// cancel and destruction, and the stream feed at the end of a transfer.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/OnlineServices/WebRequest/Tests/WebRequestTestFixture.h"
#include "Runtime/Player/Platform/WWW/iPhoneWWW.h"
#include "Runtime/Player/Platform/WWW/iPhoneWWWRequest.h"

namespace www_request_tests
{
// --- the recording connection table ---------------------------------------------------------------

struct RecordedConnection
{
    // The request's own pointer, kept as it was given to RecordCreate. The hand-offs need it to
    // reach the request again.
    void* request = nullptr;
    std::string method;
    std::optional<WWWHeaders> headers;
    std::string url;
    std::optional<std::string> body;  // nullopt: started without body
    bool synchronous = false;
    uint64_t timeoutSeconds = 0;
    bool started = false;
    // Set by an abort or by Connection::Finish, and reported back through RecordIsDone.
    bool ended = false;
    int aborts = 0;
    bool destroyed = false;
};

// The records are held by pointer because their addresses are handed out as connections. They must
// not move when the vector grows.
std::vector<std::unique_ptr<RecordedConnection>> s_Connections;

// Undoes the cast in RecordCreate, so it holds only for pointers that came from there.
RecordedConnection& Of(WWWConnection* connection)
{
    return *reinterpret_cast<RecordedConnection*>(connection);
}

WWWConnection* RecordCreate(void* request, const char* method, const WWWHeaders* headers, const char* url)
{
    auto connection = std::make_unique<RecordedConnection>();
    connection->request = request;
    connection->method = method;
    // A null map stays nullopt, which lets a test tell "no headers given" from an empty map.
    if (headers != nullptr)
        connection->headers = *headers;
    connection->url = url;
    s_Connections.push_back(std::move(connection));
    return reinterpret_cast<WWWConnection*>(s_Connections.back().get());
}

void RecordStart(WWWConnection* connection, const void* body, size_t length, bool synchronous, uint64_t timeout)
{
    RecordedConnection& recorded = Of(connection);
    recorded.started = true;
    // The length is given, so a body with zero bytes in it is recorded whole.
    if (body != nullptr)
        recorded.body = std::string(static_cast<const char*>(body), length);
    recorded.synchronous = synchronous;
    recorded.timeoutSeconds = timeout;
}

// Nothing runs in the background here. A transfer moves on when the test calls a hand-off.
void RecordWait(WWWConnection*) {}

bool RecordIsDone(WWWConnection* connection)
{
    return Of(connection).ended;
}

// Counts the calls instead of setting a flag, so a second abort of the same connection would show
// up.
void RecordAbort(WWWConnection* connection)
{
    ++Of(connection).aborts;
    Of(connection).ended = true;
}

// The record is marked but not freed. Tests read it after the request has gone, and it lives until
// s_Connections is cleared.
void RecordDestroy(WWWConnection* connection)
{
    Of(connection).destroyed = true;
}

constexpr WWWConnectionEntries kRecordingEntries = {&RecordCreate, &RecordStart, &RecordWait,
                                                    &RecordIsDone, &RecordAbort, &RecordDestroy};

// The time the requests see. Tests move it forward by hand, so the time-out and remaining-time
// checks need no waiting.
double s_Now = 0.0;
double FakeClock()
{
    return s_Now;
}

// The platform's end of a connection: its hand-offs, as the shell makes them.
struct Connection
{
    // Refers into s_Connections, so it is valid until the list is cleared.
    RecordedConnection& recorded;

    void Response(int status, int64_t expected, const char* headerText = nullptr)
    {
        OmbraWWWReportResponse(recorded.request, status, expected, headerText);
    }
    // Passes on the request's answer: false means that the block was refused, as after an abort or
    // a time-out.
    bool Data(const std::string& bytes, int64_t expected = 0)
    {
        return OmbraWWWReportData(recorded.request, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                  expected);
    }
    void Error(int code, const char* message) { OmbraWWWReportError(recorded.request, code, message); }
    // The request hears of the end first. The connection counts as ended only after that call has
    // returned.
    void Finish()
    {
        OmbraWWWReportFinished(recorded.request);
        recorded.ended = true;
    }
    void Sent(int64_t written, int64_t expected) { OmbraWWWReportBytesSent(recorded.request, written, expected); }
};

class WWWRequestTest : public web_request_test::WebRequestTest
{
protected:
    void SetUp() override
    {
        WebRequestTest::SetUp();
        s_Connections.clear();
        // Starts away from zero, so a start time of 100 cannot be mistaken for an unset one.
        s_Now = 100.0;
        // Set gives back the table that was there before. TearDown puts it back, so other tests do
        // not run against the recorder.
        m_PreviousEntries = g_WWWConnectionEntries.Set(&kRecordingEntries);
        // The test holds its own reference to the handler and gives it up in TearDown, so the
        // handler can be read after a request has ended.
        m_Download = OMBRA_NEW(DownloadHandlerBuffer, kMemWebRequest)();
    }
    void TearDown() override
    {
        m_Download->Release();
        g_WWWConnectionEntries.Set(m_PreviousEntries);
        s_Connections.clear();
        WebRequestTest::TearDown();
    }

    // The connection made last. With two requests in one test, hand-offs reach the newer one. At
    // least one connection must exist.
    RecordedConnection& Last() { return *s_Connections.back(); }
    Connection Platform() { return Connection{Last()}; }

    // A request record of the test's with its ended function counted.
    struct Record
    {
        iPhoneWWWRequest request{&FakeClock};
        StatusHelper status;
        int ended = 0;
        Record()
        {
            // The lambda captures nothing, so the record itself travels as the `self` argument. A
            // Record must therefore stay at its address while the request can end.
            request.SetEndedFunction([](void* self) { ++static_cast<Record*>(self)->ended; }, this);
        }
    };
    // Uses the fixture's shared handler. A test that needs one in its starting state after an
    // earlier request makes its own.
    void StartGet(Record& record, const std::string& url, uint64_t timeout = iPhoneWWWRequest::kNoTimeout)
    {
        record.request.Start(url.c_str(), timeout, iPhoneWWWRequest::kMethodGet, core::string(), nullptr, nullptr,
                             m_Download, &record.status, false);
    }

    DownloadHandlerBuffer* m_Download = nullptr;

private:
    const WWWConnectionEntries* m_PreviousEntries = nullptr;
};

// Copies up to the first zero byte, so that results can be compared with standard strings.
std::string Text(const core::string& text)
{
    return text.c_str();
}

// --- what reaches the connection ------------------------------------------------------------------

TEST_F(WWWRequestTest, MethodsHeadersBodiesAndTimeOutsReachTheConnection)
{
    struct Method
    {
        int kind;
        const char* custom;
        const char* sent;
    };
    const WWWHeaders headers = {{"A", "1"}, {"B", "2"}};
    // The custom text matters for kind 4. Kind 7 matches none of the known methods and is sent as
    // "unknown" without the request being refused.
    for (const Method& m : {Method{0, "", "GET"}, Method{1, "", "POST"}, Method{2, "", "PUT"}, Method{3, "", "HEAD"},
                            Method{4, "PATCH", "PATCH"}, Method{7, "", "unknown"}})
    {
        Record record;
        record.request.Start("https://h.example/p?q=1", iPhoneWWWRequest::kNoTimeout, m.kind, m.custom, &headers,
                             nullptr, m_Download, &record.status, false);
        EXPECT_EQ(Last().method, m.sent) << m.kind;
        EXPECT_EQ(Last().url, "https://h.example/p?q=1");
        EXPECT_EQ(Last().headers, headers);
        EXPECT_FALSE(Last().body.has_value()) << "no upload handler, no body";
        // The request's own mark for no time-out arrives as the connection's mark for it.
        EXPECT_EQ(Last().timeoutSeconds, kWWWConnectionNoTimeout);
        EXPECT_TRUE(Last().started);
    }

    struct TimeOut
    {
        uint64_t milliseconds;
        uint64_t seconds;
    };
    // Milliseconds become whole seconds, and the fractions in these cases go up: 1500 gives 2 and
    // 500 gives 1, so a short limit does not turn into 0. A limit of 0 means none at all.
    for (const TimeOut& t : {TimeOut{1500, 2}, TimeOut{500, 1}, TimeOut{3000, 3}, TimeOut{0, kWWWConnectionNoTimeout}})
    {
        Record record;
        StartGet(record, "http://127.0.0.1/x", t.milliseconds);
        EXPECT_EQ(Last().timeoutSeconds, t.seconds) << t.milliseconds;
        EXPECT_EQ(Last().headers, std::nullopt) << "no header map, no headers";
    }

    // Bodies: gathered from the upload handler; one with nothing left sends none.
    for (const std::string& body : {std::string("a=1&b=2"), std::string()})
    {
        auto* upload = OMBRA_NEW(UploadHandlerRaw, kMemWebRequest)(body.data(), body.size());
        Record record;
        record.request.Start("https://h/post", iPhoneWWWRequest::kNoTimeout, iPhoneWWWRequest::kMethodPost,
                             core::string(), nullptr, upload, m_Download, &record.status, true);
        // An upload handler with nothing left gives the connection a null body, not an empty one.
        EXPECT_EQ(Last().body, body.empty() ? std::nullopt : std::optional<std::string>(body));
        EXPECT_TRUE(Last().synchronous);
        upload->Release();
    }
}

// An upload handler that claims a body it cannot give.
class UnreadableUpload final : public UploadHandler
{
public:
    void ResetPosition() override {}
    // Both ways to the bytes are closed: GetData has no block to offer and Read fails.
    uint64_t Read(void*, uint64_t, uint64_t) override { return kReadFailed; }
    // A remaining count above zero makes the request try to gather a body. With 0 it would be sent
    // without one.
    uint64_t GetRemaining() override { return 10; }
    const uint8_t* GetData() override { return nullptr; }
    uint64_t GetPosition() override { return 0; }
    float GetProgress() override { return 0.0f; }
};

TEST_F(WWWRequestTest, ABodyThatCannotBeReadEndsTheRequestUnsent)
{
    auto* upload = OMBRA_NEW(UnreadableUpload, kMemWebRequest)();
    Record record;
    record.request.Start("https://h/post", iPhoneWWWRequest::kNoTimeout, iPhoneWWWRequest::kMethodPost, core::string(),
                         nullptr, upload, m_Download, &record.status, false);
    // The connection had already been made when the body failed, so there is a record to look at,
    // but it never got as far as a start.
    EXPECT_FALSE(Last().started);
    EXPECT_EQ(Last().aborts, 1) << "the connection made for it is ended";
    EXPECT_EQ(record.request.GetResultCode(), 17);
    EXPECT_TRUE(record.request.IsAborted());
    EXPECT_EQ(Text(record.request.GetError()), kWWWBodyUnreadableError);
    // The ended function runs on this path too, so an owner waiting for it is told although
    // nothing was sent.
    EXPECT_EQ(record.ended, 1);
    upload->Release();
}

TEST_F(WWWRequestTest, OnlyHttpHttpsAndFilesInsideTheAppFoldersAreRequested)
{
    const std::string persistent = GetPersistentDataPath().c_str();
    ASSERT_FALSE(persistent.empty());
    WriteText(persistent + "/saves/a b.txt", "saved");
    WriteText(PathOf("outside.txt"), "not yours");
    // The link lies inside the folder while its target lies outside. Comparing the path text alone
    // would let it through, so links have to be resolved first.
    std::filesystem::create_symlink(PathOf("outside.txt"), persistent + "/link.txt");

    struct Refused
    {
        std::string url;
        int code;
        const char* error;
    };
    // The codes separate the reasons: a scheme that is not supported, text that is no URL, a file
    // outside the folders, and a file inside them that does not exist. The path with ../../ starts
    // with the permitted folder and still climbs out of it.
    const Refused refused[] = {
        {"ftp://127.0.0.1/x", -1002, kWWWUnsupportedURLError},
        {"gopher://127.0.0.1/x", -1002, kWWWUnsupportedURLError},
        {"no scheme at all", -1000, "bad URL"},
        {"file:///etc/hostname", -1102, kWWWFileOutsideFoldersError},
        {"file://" + persistent + "/../../outside.txt", -1102, kWWWFileOutsideFoldersError},
        {"file://" + persistent + "/link.txt", -1102, kWWWFileOutsideFoldersError},
        {"file://" + persistent + "/missing.txt", -1100, "The requested file does not exist."},
    };
    for (const Refused& r : refused)
    {
        // A refusal completes the download handler, so each case needs a new one.
        DownloadHandlerBuffer* download = OMBRA_NEW(DownloadHandlerBuffer, kMemWebRequest)();
        Record record;
        record.request.Start(r.url.c_str(), iPhoneWWWRequest::kNoTimeout, iPhoneWWWRequest::kMethodGet, core::string(),
                             nullptr, nullptr, download, &record.status, false);
        // The refusal comes before a connection is created, so there is nothing to abort or give
        // back.
        EXPECT_TRUE(s_Connections.empty()) << r.url << ": nothing is sent";
        EXPECT_EQ(record.status.GetStatusCode(), r.code) << r.url;
        EXPECT_EQ(Text(record.request.GetError()), r.error) << r.url;
        // A refused request still looks finished from outside: the download is done, the
        // connection counts as done and the ended function has run once. Callers that poll do not
        // hang.
        EXPECT_TRUE(download->IsDone()) << r.url;
        EXPECT_TRUE(record.request.IsConnectionDone()) << r.url;
        EXPECT_EQ(record.ended, 1) << r.url;
        download->Release();
    }

    // A file inside: the connection gets its canonical URL.
    Record record;
    // The .. step is removed, and %20 is read as a space to find "a b.txt" and written as %20
    // again in the URL that is passed on.
    StartGet(record, "file://" + persistent + "/saves/../saves/a%20b.txt");
    ASSERT_EQ(s_Connections.size(), 1u);
    EXPECT_EQ(Last().url, "file://" + persistent + "/saves/a%20b.txt");

    // Without the shell's connection nothing can be sent.
    g_WWWConnectionEntries.Set(nullptr);
    // The scheme is a supported one, so the error can only come from the empty connection table.
    Record unconnected;
    StartGet(unconnected, "https://h/x");
    EXPECT_EQ(Text(unconnected.request.GetError()), kWWWNoConnectionError);
    EXPECT_EQ(unconnected.ended, 1);
    // The table goes back while `record` is still alive, because that request has a connection to
    // give back when it is destroyed.
    g_WWWConnectionEntries.Set(&kRecordingEntries);
}

// --- the hand-offs --------------------------------------------------------------------------------

TEST_F(WWWRequestTest, TheResponseAndTheBodyFillTheHandlers)
{
    Record record;
    StartGet(record, "https://h/page");
    Platform().Response(200, 1000, "Status: HTTP/1.1 200 no error\nContent-Type: text/plain\nX-A: 1\n");
    EXPECT_EQ(record.status.GetStatusCode(), 200);
    EXPECT_TRUE(m_Download->HasResponseArrived());
    EXPECT_EQ(m_Download->GetContentLength(), 1000u);
    // The header lines come in with a plain line feed and in the order sent. They come out ordered
    // by name and ended with a carriage return and line feed.
    EXPECT_EQ(Text(record.status.GetResponseHeaderString()),
              "Content-Type: text/plain\r\nStatus: HTTP/1.1 200 no error\r\nX-A: 1\r\n");
    EXPECT_TRUE(Platform().Data("hello", 1000));
    EXPECT_TRUE(Platform().Data(" world", 1000));
    // Blocks alone do not complete the download. It takes the finish hand-off, which completes it
    // here with 11 bytes although 1000 were announced.
    EXPECT_FALSE(m_Download->IsDone());
    Platform().Finish();
    EXPECT_TRUE(m_Download->IsDone());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_Download->GetData()), m_Download->GetDataSize()),
              "hello world");
    EXPECT_EQ(Text(record.request.GetError()), "");
    EXPECT_EQ(record.ended, 1);

    // An expected length of 0 announces none.
    DownloadHandlerBuffer* unknown = OMBRA_NEW(DownloadHandlerBuffer, kMemWebRequest)();
    Record second;
    second.request.Start("https://h/x", iPhoneWWWRequest::kNoTimeout, iPhoneWWWRequest::kMethodGet, core::string(),
                         nullptr, nullptr, unknown, &second.status, false);
    // The newest connection is now that of `second`, so this response does not touch the first
    // request.
    Platform().Response(200, 0, nullptr);
    EXPECT_EQ(unknown->GetContentLength(), 0u);
    EXPECT_FALSE(unknown->HasResponseArrived()) << "no header text (a file), no headers";
    unknown->Release();
}

TEST_F(WWWRequestTest, RedirectStatusesDeliverNoBodyBytes)
{
    struct Case
    {
        int status;
        size_t delivered;
    };
    // 304 and 306 lie in the middle of the redirect range but are not treated as redirects, so
    // their bytes are delivered like those of a 200.
    for (const Case& c : {Case{300, 0}, Case{301, 0}, Case{302, 0}, Case{303, 0}, Case{304, 4}, Case{305, 0},
                          Case{306, 4}, Case{307, 0}, Case{308, 0}, Case{200, 4}})
    {
        DownloadHandlerBuffer* download = OMBRA_NEW(DownloadHandlerBuffer, kMemWebRequest)();
        Record record;
        record.request.Start("https://h/x", iPhoneWWWRequest::kNoTimeout, iPhoneWWWRequest::kMethodGet, core::string(),
                             nullptr, nullptr, download, &record.status, false);
        Platform().Response(c.status, 0, nullptr);
        // The block is accepted even when its bytes are dropped. A false here would stop the
        // transfer before the redirect is followed.
        EXPECT_TRUE(Platform().Data("body"));
        EXPECT_EQ(download->GetDataSize(), c.delivered) << c.status;
        download->Release();
    }
}

TEST_F(WWWRequestTest, ErrorsKeepTheCodeAndTheTextAndTheBodyStillArrives)
{
    Record record;
    StartGet(record, "https://h/x");
    // The error arrives before the response. The response that follows must not wipe out its text.
    Platform().Error(500, "internal server error");
    Platform().Response(500, 0, "Status: HTTP/1.1 500 internal server error\n");
    EXPECT_TRUE(Platform().Data("oops"));
    Platform().Finish();
    EXPECT_EQ(record.status.GetStatusCode(), 500);
    EXPECT_EQ(Text(record.request.GetError()), "internal server error");
    EXPECT_EQ(m_Download->GetDataSize(), 4u);
    EXPECT_TRUE(m_Download->IsDone());
    EXPECT_FALSE(record.request.HasTransferFailed()) << "an HTTP error is an answer, not a failed transfer";

    // A second request with its own handler, since m_Download was completed by the first one.
    Record failed;
    DownloadHandlerBuffer* download = OMBRA_NEW(DownloadHandlerBuffer, kMemWebRequest)();
    failed.request.Start("https://h/x", iPhoneWWWRequest::kNoTimeout, iPhoneWWWRequest::kMethodGet, core::string(),
                         nullptr, nullptr, download, &failed.status, false);
    // No response came, and the code is negative, not an HTTP status. This is what counts as a
    // failed transfer, unlike the 500 above.
    Platform().Error(-1004, "Could not connect to the server.");
    Platform().Finish();
    EXPECT_EQ(failed.status.GetStatusCode(), -1004);
    EXPECT_EQ(Text(failed.request.GetError()), "Could not connect to the server.");
    EXPECT_TRUE(download->IsDone()) << "a failure completes the download too";
    EXPECT_TRUE(failed.request.HasTransferFailed());
    download->Release();
}

TEST_F(WWWRequestTest, ATimeOutAbortsTheRequestWithMinus1001)
{
    Record record;
    StartGet(record, "https://h/x", 2000);
    Platform().Response(200, 0, nullptr);
    // One second into a limit of two, so the block is taken.
    s_Now += 1.0;
    EXPECT_TRUE(Platform().Data("early"));
    // 2.5 seconds since the start, past the limit of 2. The time is compared when a hand-off
    // arrives, so the late block itself sets off the abort.
    s_Now += 1.5;
    EXPECT_FALSE(Platform().Data("late"));
    EXPECT_EQ(Last().aborts, 1);
    EXPECT_TRUE(record.request.IsAborted());
    EXPECT_EQ(record.status.GetStatusCode(), -1001);
    EXPECT_EQ(Text(record.request.GetError()), "The connection timed out.");
    // Just the five bytes of "early": the late block is not stored.
    EXPECT_EQ(m_Download->GetDataSize(), 5u);
    EXPECT_FALSE(m_Download->IsDone()) << "a timed request does not complete its download";
    EXPECT_EQ(record.ended, 1);

    // The bytes-sent hand-off checks it too.
    Record upload;
    // The limit counts from this request's own start, not from the clock's first value. 200 ms
    // pass against a limit of 100 ms.
    StartGet(upload, "https://h/y", 100);
    s_Now += 0.2;
    Platform().Sent(10, 100);
    EXPECT_TRUE(upload.request.IsAborted());
    EXPECT_EQ(upload.status.GetStatusCode(), -1001);
}

TEST_F(WWWRequestTest, ABlockPastTheMaximumSizeAbortsTheRequest)
{
    m_Download->SetMaximumBodySize(8);
    Record record;
    StartGet(record, "https://h/x");
    EXPECT_TRUE(Platform().Data("12345"));
    // 5 bytes are held and 4 more would make 9, over the limit of 8. The block is refused whole
    // and not cut to the 3 bytes that would fit, so the size stays 5.
    EXPECT_FALSE(Platform().Data("6789"));
    EXPECT_EQ(Last().aborts, 1);
    EXPECT_TRUE(record.request.IsAborted());
    EXPECT_EQ(Text(record.request.GetError()), kDownloadTooLargeError);
    EXPECT_EQ(m_Download->GetDataSize(), 5u);
    EXPECT_EQ(record.ended, 1);
}

TEST_F(WWWRequestTest, AbortEndsOnceAndDestructionGivesTheConnectionBack)
{
    RecordedConnection* connection = nullptr;
    {
        Record record;
        StartGet(record, "https://h/x");
        // Taken now because the request is gone by the time `destroyed` is checked. The record
        // itself stays in s_Connections.
        connection = &Last();
        record.request.Abort();
        // The second call changes nothing: the ended function has still run just once.
        record.request.Abort();
        EXPECT_TRUE(record.request.IsAborted());
        EXPECT_EQ(record.ended, 1);
        EXPECT_FALSE(Platform().Data("after")) << "nothing is taken after an abort";
        EXPECT_EQ(m_Download->GetDataSize(), 0u);
        // An abort is final for the request object. A new transfer needs a new object.
        record.request.Start("https://h/again", iPhoneWWWRequest::kNoTimeout, 0, core::string(), nullptr, nullptr,
                             m_Download, &record.status, false);
        EXPECT_EQ(s_Connections.size(), 1u) << "an aborted request does not start again";
    }
    EXPECT_TRUE(connection->destroyed);

    // Destruction of a running request aborts it first.
    {
        Record running;
        StartGet(running, "https://h/y");
    }
    // Last is the connection of the second block, whose request went out of scope without an
    // explicit abort.
    EXPECT_EQ(Last().aborts, 1);
    EXPECT_TRUE(Last().destroyed);
}

// --- the download object --------------------------------------------------------------------------

class iPhoneWWWTest : public WWWRequestTest
{
protected:
    // An empty body is passed as null, which makes the object a GET, and other bodies make it a
    // POST. The caller owns the result and must call Release.
    iPhoneWWW* Make(const char* url, const std::string& body = std::string(), WWWHeaders headers = {})
    {
        return OMBRA_NEW(iPhoneWWW, kMemWebRequest)(url, body.empty() ? nullptr : body.data(), int(body.size()),
                                                    headers, false, Hash128(), 0, &FakeClock);
    }
};

TEST_F(iPhoneWWWTest, AGetOrAPostStartsAtOnce)
{
    iPhoneWWW* get = Make("https://h/get", "", {{"X-A", "1"}});
    EXPECT_EQ(Last().method, "GET");
    EXPECT_EQ(Last().headers, (WWWHeaders{{"X-A", "1"}}));
    EXPECT_EQ(get->GetType(), 1);
    // Without a body there is nothing to send, so no upload handler is created.
    EXPECT_EQ(get->GetUploadHandler(), nullptr);
    EXPECT_EQ(Text(get->GetUrl()), "https://h/get");
    get->Release();

    iPhoneWWW* post = Make("https://h/post", std::string(1000, 'p'));
    EXPECT_EQ(Last().method, "POST");
    // The body arrives whole at the connection during construction, since the transfer starts
    // inside the constructor.
    EXPECT_EQ(Last().body, std::string(1000, 'p'));
    post->Release();

    // The factory makes one through WWW::Create.
    g_WWWConstructorSlot.Set(&iPhoneWWW::Create);
    WWW* created = WWW::Create("https://h/made", nullptr, -1, WWWHeaders());
    // The cast shows that WWW::Create went through the constructor set in the slot and did not
    // make some other kind of WWW object.
    EXPECT_NE(dynamic_cast<iPhoneWWW*>(created), nullptr);
    EXPECT_EQ(Last().url, "https://h/made");
    created->Release();
}

TEST_F(iPhoneWWWTest, UploadProgressAndTheRemainingTime)
{
    iPhoneWWW* get = Make("https://h/get");
    EXPECT_EQ(get->GetUploadProgress(), 0.0f);
    Platform().Response(200, 1000, "Status: HTTP/1.1 200 no error\n");
    // A response alone does not count as proof that the body was sent, so the progress stays at 0.
    EXPECT_EQ(get->GetUploadProgress(), 0.0f);
    // Start and response share the clock value 100, so the 250 bytes below are measured over
    // exactly one second.
    s_Now += 1.0;
    EXPECT_TRUE(Platform().Data(std::string(250, 'd'), 1000));
    EXPECT_EQ(get->GetUploadProgress(), 1.0f) << "the first data block means the body was sent";
    EXPECT_DOUBLE_EQ(get->GetETA(), 3.0) << "750 bytes left at 250 bytes per second";
    EXPECT_EQ(get->GetContentLength(), 1000u);
    // 250 of the 1000 bytes that the response announced.
    EXPECT_FLOAT_EQ(get->GetProgress(), 0.25f);
    EXPECT_FALSE(get->IsDone());
    Platform().Finish();
    EXPECT_TRUE(get->IsDone());
    EXPECT_TRUE(get->IsDownloadComplete());
    // Once the transfer is finished no time remains, even though 750 of the announced bytes never
    // came.
    EXPECT_EQ(get->GetETA(), 0.0);
    EXPECT_EQ(get->GetSize(), 250u);
    EXPECT_EQ(Text(get->GetResponseHeaders()), "Status: HTTP/1.1 200 no error\r\n");
    get->Release();

    iPhoneWWW* post = Make("https://h/post", std::string(1000, 'p'));
    // Here the progress comes from the bytes-sent counts: 500 of 1000 is one half, before a
    // response or a data block has arrived.
    Platform().Sent(500, 1000);
    EXPECT_FLOAT_EQ(post->GetUploadProgress(), 0.5f);
    Platform().Sent(1000, 1000);
    EXPECT_FLOAT_EQ(post->GetUploadProgress(), 1.0f);
    post->Release();
}

TEST_F(iPhoneWWWTest, ACancelledRequestIsDoneAtOnce)
{
    iPhoneWWW* www = Make("https://h/x");
    EXPECT_TRUE(Platform().Data("part"));
    EXPECT_FALSE(www->IsDone());
    www->Cancel();
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(Text(www->GetError()), "") << "a cancel is no error";
    // The four bytes of "part" that came before the cancel can still be read.
    EXPECT_EQ(www->GetSize(), 4u);
    www->Release();

    // A failure that came first keeps its text.
    www = Make("https://h/y");
    Platform().Error(-1005, "The network connection was lost.");
    // The cancel comes second, so it must not clear the error that is already there.
    www->Cancel();
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(Text(www->GetError()), "The network connection was lost.");
    // The record belongs to s_Connections and outlives the object, so the reference can still be
    // read after Release.
    RecordedConnection& connection = Last();
    www->Release();
    EXPECT_TRUE(connection.destroyed);
}

TEST_F(iPhoneWWWTest, TheBundleStreamGetsTheLastChunkOnlyFromACompleteTransfer)
{
    // The length is given because the text has zero bytes in it, and 18 includes the literal's own
    // closing zero. The literal is split so that the 5 is not read as another hex digit of \x07.
    const std::string archiveStart("OmbraFS\0\0\0\0\x07"
                                   "5.x.x",
                                   18);
    // Both rounds send the same bytes and both end with Finish. An error reported before that is
    // the one difference.
    for (const bool fails : {true, false})
    {
        iPhoneWWW* www = Make("https://h/bundle");
        Platform().Response(200, 0, nullptr);
        EXPECT_TRUE(Platform().Data(archiveStart));
        // The stream is asked for after the first block, so it has the start of the archive to
        // work on.
        AssetBundleStreamFeed* feed = www->GetAssetBundleStream();
        ASSERT_NE(feed, nullptr);
        if (fails)
            Platform().Error(-1005, "The network connection was lost.");
        Platform().Finish();
        if (fails)
        {
            EXPECT_TRUE(feed->HasFailed());
            EXPECT_EQ(Text(feed->GetError()), kStreamEndedEarlyError) << "the feed learns of the early end";
        }
        else
        {
            EXPECT_TRUE(feed->HasFinishedFeeding()) << "a whole transfer feeds its last chunk";
            // These few bytes are no whole archive, so the feed may well report some other error.
            // What must not appear is the one for an early end.
            EXPECT_NE(Text(feed->GetError()), kStreamEndedEarlyError);
        }
        www->Release();
    }
}
}  // namespace www_request_tests
