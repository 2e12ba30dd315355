// The data dispatcher end to end, through a service handler, over the
// platform's real requests to loopback servers: blocks and bodies, the post
// headers, refusals and retries in virtual time, the continuous-request
// limit, expiry, mode-3 addresses, deletion failures and their report, and
// TLS with the right and a wrong authority.

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cmath>

#include "Platform/Host/Foundation/URLConnection.h"
#include "Platform/Host/Tests/Support/LoopbackTlsServer.h"
#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Hashing/SpookyHash.h"
#include "Runtime/OnlineServices/CloudService/CloudServiceHandler.h"
#include "Runtime/OnlineServices/CloudService/Tests/CloudServiceTestSupport.h"

namespace data_dispatcher_tests
{
using namespace cloud_service_test;
using loopback_http::Request;
using loopback_http::Response;

// Tests the dispatcher from outside: events are queued, or sessions are written straight into the
// archive folder, and the manager is stepped until the loopback server has seen the expected
// posts. The requests received and the folders left on disk are then compared with what was put
// in. Two kinds of time run side by side: pumping waits in real time, while retries and expiry
// follow virtual clocks that move when a test sets them. The fixture's handler, archive path and
// server are shared by its helpers. Headers are read through a function that turns a missing one
// into a marker text, so a comparison fails instead of reading a null pointer.
std::string HeaderOf(const Request& request, const char* name)
{
    const std::string* value = request.Header(name);
    return value != nullptr ? *value : std::string("(absent)");
}

class DataDispatcherTest : public CloudServiceTest
{
protected:
    void SetUp() override
    {
        CloudServiceTest::SetUp();
        m_Handler = GetCloudWebServicesManager().GetServiceHandler(kCloudServiceAnalytics);
        ASSERT_NE(m_Handler, nullptr);
        // Set before Initialize, so due times are counted from the virtual 1000.0 and tests can
        // state them exactly.
        m_Handler->SetClock(&EngineTime);
        ASSERT_TRUE(m_Handler->Initialize("com.ombra.tests", 0));
        m_Archive = m_Handler->GetArchiveFolder().c_str();
        // Both ordinary addresses accept everything; a test adds a route only for an answer or a
        // path of another kind.
        for (const char* path : {"/collect", "/common"})
            m_Server.Route(path, [](const Request&) { return loopback_http::TextResponse(200, "OK", "{}"); });
    }
    // The authority file is a setting outside the fixture, so it is put back or the next test
    // would inherit it. The handler goes before the server it posts to, and both before the base
    // class removes the folder. The handler is null when SetUp stopped early.
    void TearDown() override
    {
        host::SetTrustedAuthoritiesFile("");
        if (m_Handler != nullptr)
            m_Handler->Release();  // the manager's reference: the handler goes
        m_Server.Stop();
        CloudServiceTest::TearDown();
    }

    // The first end point takes the default mode's posts and the second those of mode 2. Other
    // settings, the retry list among them, keep their defaults.
    DispatchConfig Config(uint32_t eventsPerPost, const std::string& path = "/collect")
    {
        DispatchConfig config;
        config.eventsPerPost = eventsPerPost;
        config.endPoint1 = m_Server.Url(path).c_str();
        config.endPoint2 = m_Server.Url("/common").c_str();
        return config;
    }
    void Queue(const std::string& text, uint32_t flags = 0, int32_t kind = kEventKindPlain,
               const std::string& group = std::string())
    {
        EventRecord* record = Event(text, flags, kind, group);
        ASSERT_TRUE(m_Handler->QueueEvent(record));
        record->Release();
    }
    // Numbers the events from 0, so that a test can check their order and find gaps or repeats.
    void QueueNumbered(int count)
    {
        for (int i = 0; i < count; ++i)
            Queue("{\"n\":" + std::to_string(i) + "}");
    }
    // Hides the free function of the same name, hence the qualified call inside. It steps the
    // manager rather than the handler, so the manager's own Update is tested too.
    bool PumpUntil(const std::function<bool()>& done)
    {
        return cloud_service_test::PumpUntil([this] { GetCloudWebServicesManager().Update(); }, done);
    }
    // Satisfied by more requests than asked for; tests that need an exact number check it
    // separately.
    bool PumpUntilRequests(size_t count)
    {
        return PumpUntil([&] { return m_Server.RequestCount() >= count; });
    }
    // Pumps a while and answers whether no request arrived meanwhile.
    bool PumpQuietly(size_t count)
    {
        // A hundred steps with 2 ms between them give a wrong post at least 200 ms to show up. The
        // count is the total since the server started, not the number of new requests.
        for (int i = 0; i < 100; ++i)
        {
            GetCloudWebServicesManager().Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return m_Server.RequestCount() == count;
    }
    // Asks for an idle dispatcher as well, because the folder can be empty while a pass is still
    // under way.
    bool PumpUntilArchiveEmpty()
    {
        return PumpUntil([&] { return FolderNames(m_Archive).empty() && m_Handler->GetDispatcher().IsIdle(); });
    }
    // HUGE_VAL is the due time while no retry is planned, so any other value means that a wait has
    // begun.
    bool PumpUntilRetryDue()
    {
        return PumpUntil([&] { return m_Handler->GetDispatcher().GetRetryDueTime() != HUGE_VAL; });
    }
    // An archived session written as an earlier run left it.
    void Archive(const std::string& name, const std::string& lines, const std::string& header = "{\"h\":0}")
    {
        // A session is a folder with its header in "s" and its events, one per line, in "e".
        WriteWhole(m_Archive + "/" + name + "/s", header);
        WriteWhole(m_Archive + "/" + name + "/e", lines);
    }
    // The seconds and a five-digit counter form one number: 1699999000 and 1 give
    // "169999900000001.00000000". A counter of 100000 or more would run into the seconds.
    static std::string IdName(uint64_t seconds, uint32_t counter)
    {
        return std::to_string(seconds * 100000 + counter) + ".00000000";
    }

    CloudServiceHandler* m_Handler = nullptr;
    std::string m_Archive;
    loopback_http::Server m_Server;
};

TEST_F(DataDispatcherTest, SeventyFiveEventsGoAsThirtyThirtyAndFifteen)
{
    // Headers of the caller's own, expected on each post beside the dispatcher's.
    const WWWRestHeaderMap extra = {{"debug_device", "true"}};
    ASSERT_TRUE(m_Handler->SetDispatchConfig(Config(30), extra));
    // The count of 75 equals the number of events queued next, so the last of them completes the
    // session and no Flush is needed.
    ASSERT_TRUE(m_Handler->StartEventQueue("{\"appid\":\"tests\"}", 75, 0));
    QueueNumbered(75);
    ASSERT_TRUE(PumpUntilRequests(3));
    ASSERT_TRUE(PumpUntilArchiveEmpty()) << "the session folder goes once everything was delivered";
    const std::vector<Request> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Runs on across the three posts, so they must hold 0 to 29, 30 to 59 and 60 to 74 in that
    // order.
    int next = 0;
    for (size_t i = 0; i < 3; ++i)
    {
        const Request& post = requests[i];
        const size_t count = i < 2 ? 30 : 15;
        EXPECT_EQ(post.method, "POST");
        EXPECT_EQ(post.Path(), "/collect");
        EXPECT_EQ(HeaderOf(post, "event_count"), std::to_string(count));
        EXPECT_EQ(HeaderOf(post, "Accept"), "*/*");
        EXPECT_EQ(HeaderOf(post, "Content-Type"), "application/json");
        // The first attempt already counts as 1, while continuous_request starts from 0.
        EXPECT_EQ(HeaderOf(post, "data_retry_count"), "1");
        EXPECT_EQ(HeaderOf(post, "continuous_request"), std::to_string(i));
        EXPECT_EQ(HeaderOf(post, "expired_session_dropped"), "0");
        EXPECT_EQ(HeaderOf(post, "debug_device"), "true");
        // The block id is the hash of the body exactly as sent, so it can be worked out again from
        // the received bytes.
        Hash128 id;
        SpookyHash::Hash128(post.body.data(), post.body.size(), &id.u64[0], &id.u64[1]);
        EXPECT_EQ(HeaderOf(post, "data_block_id"), Hash128ToString(id).c_str());

        rapidjson::Document body;
        ASSERT_FALSE(body.Parse(post.body.c_str()).HasParseError()) << post.body;
        EXPECT_EQ(body.MemberBegin()->name.GetString(), std::string("header")) << "the header comes first";
        EXPECT_STREQ(body["header"]["appid"].GetString(), "tests");
        ASSERT_EQ(body["events"].Size(), count);
        for (const auto& event : body["events"].GetArray())
            EXPECT_EQ(event["n"].GetInt(), next++);
    }
}

TEST_F(DataDispatcherTest, BodiesOfTheTwoModes)
{
    // With 0 events per post the session is not split: both events travel in one body.
    DispatchConfig config = Config(0);
    ASSERT_TRUE(m_Handler->SetDispatchConfig(config, {}));
    ASSERT_TRUE(m_Handler->StartEventQueue("", 2, 0));
    QueueNumbered(2);
    ASSERT_TRUE(PumpUntilRequests(1));
    EXPECT_EQ(m_Server.Requests()[0].body, R"({"events":[{"n":0},{"n":1}]})") << "no header: the events member";

    config.mode = 2;
    ASSERT_TRUE(m_Handler->SetDispatchConfig(config, {}));
    // The queue is started anew because the header is given at its start; the first session had
    // none.
    ASSERT_TRUE(m_Handler->StopEventQueue());
    ASSERT_TRUE(m_Handler->StartEventQueue("{\"h\":1}", 2, 0));
    QueueNumbered(2);
    ASSERT_TRUE(PumpUntilRequests(2));
    const Request second = m_Server.Requests()[1];
    EXPECT_EQ(second.Path(), "/common");
    // Mode 2 writes one JSON value per line, the shared header first, and ends the last line with
    // a newline as well.
    EXPECT_EQ(second.body, "{\"common\":{\"h\":1}}\n{\"n\":0}\n{\"n\":1}\n");
    ASSERT_TRUE(PumpUntilArchiveEmpty());
}

TEST_F(DataDispatcherTest, InvalidEventsAreSkippedAndRemoved)
{
    // Only the middle line is valid JSON. The id lies 1000 s before the virtual now, so the
    // session is young enough to be sent.
    Archive(IdName(1699999000, 1), "(a)not json\n{\"ok\":1}\n{broken\n");
    // Nothing is queued in this test: a configuration is enough for the dispatcher to pick up a
    // session already on disk.
    ASSERT_TRUE(m_Handler->SetDispatchConfig(Config(0), {}));
    ASSERT_TRUE(PumpUntilRequests(1));
    ASSERT_TRUE(PumpUntilArchiveEmpty());
    const Request post = m_Server.Requests()[0];
    EXPECT_EQ(post.body, R"({"header":{"h":0},"events":[{"ok":1}]})");
    // Counts the events that were sent, not the three lines that were read.
    EXPECT_EQ(HeaderOf(post, "event_count"), "1");
}

TEST_F(DataDispatcherTest, RefusalsDropTheirEventsAndServerFailuresRetryInVirtualTime)
{
    std::atomic<int> answers{0};
    m_Server.Route("/refuse", [](const Request&) { return loopback_http::TextResponse(400, "Bad Request", "no"); });
    m_Server.Route("/flaky", [&](const Request&) {
        // The first two requests get a 503 and the third a 200, which makes two waits before the
        // delivery.
        return answers.fetch_add(1) < 2 ? loopback_http::TextResponse(503, "Busy", "later")
                                        : loopback_http::TextResponse(200, "OK", "{}");
    });
    ASSERT_TRUE(m_Handler->SetDispatchConfig(Config(0, "/refuse"), {}));
    ASSERT_TRUE(m_Handler->StartEventQueue("{}", 3, 0));
    QueueNumbered(3);
    ASSERT_TRUE(PumpUntilRequests(1));
    ASSERT_TRUE(PumpUntilArchiveEmpty()) << "a 4xx drops the block";
    EXPECT_TRUE(PumpQuietly(1)) << "and nothing is sent again";

    DispatchConfig config = Config(0, "/flaky");
    config.retryList.push_back(10);
    config.retryList.push_back(20);
    config.retryList.push_back(40);
    ASSERT_TRUE(m_Handler->SetDispatchConfig(config, {}));
    // The queue started above is still running with its count of 3, so three more events complete
    // another session, now under the new settings.
    QueueNumbered(3);
    ASSERT_TRUE(PumpUntilRequests(2));
    ASSERT_TRUE(PumpUntilRetryDue());
    // The index steps forward before the delay is taken: 20 s, then 40 s.
    EXPECT_EQ(m_Handler->GetDispatcher().GetRetryDelay(), 20u);
    // 1000 on the virtual clock plus the delay of 20.
    EXPECT_EQ(m_Handler->GetDispatcher().GetRetryDueTime(), 1020.0);
    s_EngineTime.store(1019.5);
    EXPECT_TRUE(PumpQuietly(2)) << "not before the delay";
    s_EngineTime.store(1020.0);
    ASSERT_TRUE(PumpUntilRequests(3));
    // The clock may move only after the second 503 has been handled. If it jumped to 1060 earlier,
    // the 40 s would be counted from there, and the retry would be due at 1100, which this test
    // never reaches.
    ASSERT_TRUE(PumpUntil([&] { return m_Handler->GetDispatcher().GetRetryDelay() == 40u; }));
    // The second failure came at 1020, and 40 s later is 1060.
    s_EngineTime.store(1060.0);
    ASSERT_TRUE(PumpUntilRequests(4));
    ASSERT_TRUE(PumpUntilArchiveEmpty());
    const std::vector<Request> requests = m_Server.Requests();
    // Request 0 went to the refusing address, so the flaky block's attempts are 1 to 3 and the
    // index equals its retry count.
    for (size_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ(requests[i].body, requests[1].body) << "the same block each time";
        EXPECT_EQ(HeaderOf(requests[i], "data_retry_count"), std::to_string(i)) << i;
    }
    // The delivery clears the delay, so a later failure does not go on from 40 s.
    EXPECT_EQ(m_Handler->GetDispatcher().GetRetryDelay(), 0u);
}

TEST_F(DataDispatcherTest, TheTwentyFirstPostInARowWaits)
{
    // One event per post turns the 22 events into 22 posts, two more than go out in a row.
    ASSERT_TRUE(m_Handler->SetDispatchConfig(Config(1), {}));
    ASSERT_TRUE(m_Handler->StartEventQueue("{}", 22, 0));
    QueueNumbered(22);
    ASSERT_TRUE(PumpUntilRequests(20));
    ASSERT_TRUE(PumpUntilRetryDue());
    EXPECT_TRUE(PumpQuietly(20)) << "the 21st is prepared, not sent";
    // The wait is 60 s from the virtual 1000; no retry list was set here.
    EXPECT_EQ(m_Handler->GetDispatcher().GetRetryDueTime(), 1060.0);
    s_EngineTime.store(1060.0);
    ASSERT_TRUE(PumpUntilRequests(22));
    ASSERT_TRUE(PumpUntilArchiveEmpty());
    const std::vector<Request> requests = m_Server.Requests();
    EXPECT_EQ(HeaderOf(requests[19], "continuous_request"), "19");
    EXPECT_EQ(HeaderOf(requests[20], "continuous_request"), "20") << "prepared before the wait";
    // The waiting post keeps the count of 20 it was prepared with, so the restarted count first
    // shows on the post after it.
    EXPECT_EQ(HeaderOf(requests[21], "continuous_request"), "1") << "counted afresh after it";
}

TEST_F(DataDispatcherTest, ExpiredSessionsAreDroppedAndCountedOnce)
{
    const uint64_t now = UnixTime();
    // An age of exactly 2592000 s is already expired; one second less is still sent.
    const std::string expired = IdName(now - 2592000, 1);
    const std::string young = IdName(now - 2591999, 2);
    const std::string future = IdName(now + 100, 3);
    // An id without a time is sent like the others rather than taken for a very old one, and so is
    // one from the future.
    const std::string noTime = "0.00000000";
    // Each event carries its session's name, so a body shows which session it came from.
    for (const std::string& name : {expired, young, future, noTime})
        Archive(name, "{\"from\":\"" + name + "\"}\n");
    ASSERT_TRUE(m_Handler->SetDispatchConfig(Config(0), {}));
    ASSERT_TRUE(PumpUntilRequests(3));
    ASSERT_TRUE(PumpUntilArchiveEmpty());
    EXPECT_TRUE(PumpQuietly(3));
    // Summed over the posts because the test does not care which of them carries the count; a sum
    // of 1 means it was reported once and not repeated.
    int dropped = 0;
    for (const Request& post : m_Server.Requests())
    {
        EXPECT_EQ(post.body.find(expired), std::string::npos) << "the expired session is not sent";
        dropped += std::stoi(HeaderOf(post, "expired_session_dropped"));
    }
    EXPECT_EQ(dropped, 1);
}

TEST_F(DataDispatcherTest, ModeThreeSendsEachEventAloneToItsOwnAddress)
{
    m_Server.Route("/alone", [](const Request&) { return loopback_http::TextResponse(200, "OK", ""); });
    ASSERT_TRUE(m_Handler->SetDispatchConfig(Config(30), {}));
    ASSERT_TRUE(m_Handler->StartEventQueue("{\"h\":1}", 30, 0));
    const std::string alone = m_Server.Url("/alone");
    // For this kind the group text is the address to post to.
    Queue("{\"a\":1}", 0, kEventKindAlone, alone);
    Queue("{\"a\":2}", 0, kEventKindAlone, alone);
    // Another host and another scheme than the configured end point's. The archive must still
    // become empty below, so these events are dropped and not kept for a retry.
    Queue("{\"far\":1}", 0, kEventKindAlone, "http://elsewhere.invalid/collect");
    Queue("{\"far\":2}", 0, kEventKindAlone, "file:///etc/passwd");
    // Four events are far below the queue's count of 30, so the session has to be closed by hand.
    ASSERT_TRUE(m_Handler->Flush());
    ASSERT_TRUE(PumpUntilRequests(2));
    ASSERT_TRUE(PumpUntilArchiveEmpty());
    EXPECT_TRUE(PumpQuietly(2)) << "addresses of other hosts or schemes get nothing";
    const std::vector<Request> requests = m_Server.Requests();
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(requests[i].Path(), "/alone");
        // The body is the event itself, without the header or the events member, and the 30 events
        // per post do not apply.
        EXPECT_EQ(requests[i].body, "{\"a\":" + std::to_string(i + 1) + "}");
        EXPECT_EQ(HeaderOf(requests[i], "event_count"), "1");
    }
}

TEST_F(DataDispatcherTest, AnEmptyEndPointFailsBeforeAnyRequest)
{
    // No request can be made, yet the case is handled as a failure to retry: a wait of 60 s begins
    // and the session is kept.
    DispatchConfig config;  // the settings' defaults: no end points
    ASSERT_TRUE(m_Handler->SetDispatchConfig(config, {}));
    ASSERT_TRUE(m_Handler->StartEventQueue("{}", 1, 0));
    QueueNumbered(1);
    ASSERT_TRUE(PumpUntilRetryDue());
    EXPECT_EQ(m_Handler->GetDispatcher().GetRetryDelay(), 60u);
    EXPECT_EQ(m_Server.RequestCount(), 0u);
    EXPECT_EQ(FolderNames(m_Archive).size(), 1u) << "the session waits on disk";
}

TEST_F(DataDispatcherTest, AFolderThatCannotBeDeletedIsMarkedReportedAndRetried)
{
    RefusingDeletionHandler& refusing = RefuseDeletionsBelow(m_Archive);
    // Refuses just the events file, so the rest of the session folder can still be deleted.
    refusing.refused = {"e"};
    ASSERT_TRUE(m_Handler->SetDispatchConfig(Config(0), {}));
    ASSERT_TRUE(m_Handler->StartEventQueue("{\"h\":1}", 2, 0));
    QueueNumbered(2);
    // The first request carries the two events, the second the report that their folder could not
    // be deleted.
    ASSERT_TRUE(PumpUntilRequests(2));
    // The report's outcome, and the passes after it, which retry the deletion.
    EXPECT_TRUE(PumpQuietly(2));
    // Lets the scheduler's jobs finish before another pass is asked for and before the folder is
    // looked at.
    DrainScheduler(m_Handler->GetScheduler());
    ASSERT_TRUE(m_Handler->Flush());
    EXPECT_TRUE(PumpQuietly(2));
    DrainScheduler(m_Handler->GetScheduler());
    const std::set<std::string> folders = FolderNames(m_Archive);
    ASSERT_EQ(folders.size(), 1u);
    const std::string name = *folders.begin();
    // "s" is gone, "e" was refused and "d" marks the session as sent. Without the marker a later
    // pass would find the events again and post them twice.
    EXPECT_EQ(FolderNames(m_Archive + "/" + name), (std::set<std::string>{"d", "e"}))
        << "marked as sent; the marker stays while a file is left";
    // A lower bound, because the number of passes while pumping is not fixed; two failures prove
    // that the deletion was tried again.
    EXPECT_GE(m_Handler->GetDispatcher().GetFailedDeletions().at(core::string(name.c_str())), 2u);

    const Request report = m_Server.Requests()[1];
    EXPECT_EQ(HeaderOf(report, "event_count"), "1");
    rapidjson::Document body;
    ASSERT_FALSE(body.Parse(report.body.c_str()).HasParseError()) << report.body;
    const auto& event = body["events"][0];
    EXPECT_STREQ(event["type"].GetString(), "error");
    EXPECT_STREQ(event["name"].GetString(), "delete_failed");
    EXPECT_STREQ(event["custom_params"]["path"].GetString(), "ArchivedEvents") << "relative to the service folder";
    EXPECT_EQ(event["custom_params"]["folder"].GetString(), name);
    EXPECT_EQ(event["custom_params"]["files"][0]["result"].GetInt(), 0);
    EXPECT_EQ(event["custom_params"]["files"][1]["result"].GetInt(), 1);

    // A later pass deletes it once it can, without sending it again.
    refusing.refused.clear();
    ASSERT_TRUE(m_Handler->Flush());
    ASSERT_TRUE(PumpUntilArchiveEmpty());
    // Still the same two requests: neither the events nor a second report went out.
    EXPECT_TRUE(PumpQuietly(2));
}

TEST_F(DataDispatcherTest, HttpsEndPointsAreVerified)
{
    // Two servers with certificates of their own; the second is there to supply an authority that
    // did not sign the first.
    loopback_http::TlsServer trusted;
    loopback_http::TlsServer stranger;
    const std::string authority = Folder("authorities") + "/trusted.pem";
    WriteWhole(authority, trusted.CertificatePem());
    const std::string wrong = Folder("authorities") + "/wrong.pem";
    WriteWhole(wrong, stranger.CertificatePem());

    DispatchConfig config;
    config.eventsPerPost = 0;
    config.endPoint1 = trusted.Url("/collect").c_str();
    // The wrong authority comes first, so the event must survive a failed connection before it can
    // be delivered.
    host::SetTrustedAuthoritiesFile(wrong);
    ASSERT_TRUE(m_Handler->SetDispatchConfig(config, {}));
    ASSERT_TRUE(m_Handler->StartEventQueue("{}", 1, 0));
    QueueNumbered(1);
    ASSERT_TRUE(PumpUntilRetryDue()) << "a server signed by another authority is refused";
    // The refusal came before the handshake was complete, so no post could have reached the
    // server.
    EXPECT_EQ(trusted.Handshakes(), 0);
    EXPECT_EQ(FolderNames(m_Archive).size(), 1u);

    host::SetTrustedAuthoritiesFile(authority);
    // Far past the 60 s wait that began at 1000, so the retry is due at the next step.
    s_EngineTime.store(2000.0);
    ASSERT_TRUE(PumpUntilArchiveEmpty()) << "its own authority lets the post through";
    // One in all: the refused attempt added nothing, and the retry needed a single connection.
    EXPECT_EQ(trusted.Handshakes(), 1);
}
}  // namespace data_dispatcher_tests
