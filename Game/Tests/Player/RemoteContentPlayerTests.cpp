// The downloads of remote content in the running player, against a
// loopback server: the notices and the weekly schedule a good reply gives,
// and nothing (the schedule: the failure state) from a failed, cut-short,
// oversized or non-JSON reply.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Services/NoticeFeed.h"
#include "Game/Services/Platform.h"
#include "Game/Tests/Support/LoopbackWWWConnection.h"
#include "Game/Tests/Support/OverlayPlayer.h"
#include "Platform/Host/Tests/Support/LoopbackHttpServer.h"
#include "ScriptingApi/Core/WWW.h"

namespace GameTests::overlay_player
{
namespace
{

using Game::NoticeFeed;
using Game::RemoteFetch;

// Runs the downloads of notices and of the weekly schedule against a loopback HTTP server and
// checks what each reply leaves behind. The first two tests drive a download routine directly
// through RunRoutine, one fresh downloader per table row. The derived fixture points the
// schedule's settings at the same server, calls Start and runs frames until the fetching flag
// clears. Replies are built by hand as JSON text, mostly so that one property at a time makes a
// reply bad.
class RemoteContentInPlayer : public OverlayInPlayer
{
protected:
    void SetUp() override
    {
        OverlayInPlayer::SetUp();
        // The daily boards follow the platform's state: AppMain starts the
        // schedule after the platform object exists.
        m_Platform = quarn::New<Game::Platform>();
    }
    void TearDown() override
    {
        // The server stops while the player still exists; the base class takes the player down
        // only afterwards.
        m_Server.Stop();
        OverlayInPlayer::TearDown();
    }

    // Drives the routine to its end on the calling thread, with one player frame run each time the
    // helper asks for it. The checks after it therefore see a finished download.
    void RunRoutine(Ref<quarn::Enumerator> routine)
    {
        loopback_www::RunWebRoutine(routine, [this] { RunFrames(1); });
    }

    loopback_www::LoopbackWWWScope m_Connections;
    loopback_http::Server m_Server;
    // A handle, as in the other player fixtures, because the collector does not look into the
    // fixture's memory.
    quarn::Handle<Game::Platform> m_Platform;
};

TEST_F(RemoteContentInPlayer, ADownloadedReplyGivesItsNoticesAndABadOneNone)
{
    // The texts of a notice are keyed by locale name, so the reply is built with the locale the
    // player is running in.
    const std::string locale = Game::LocalisationManager::GetInstance()->GetCurrentLocaleName()->ToUtf8();
    // Notice 42 has an end of 5, long past, and must be dropped; notice 41 has no end and stays.
    // That is why the good row expects 41 alone.
    const std::string good = R"({"notices": [{"id": 41, "texts": {")" + locale +
                             R"(": "New maps"}}, {"id": 42, "end": 5, "texts": {")" + locale + R"(": "Old"}}]})";
    // Takes off the closing brace, adds a pad member of kMaxReplyBytes characters and closes the
    // object again. The text is still well-formed JSON and its length is above the limit by the
    // rest of the reply, so size is the only ground for refusing it.
    const std::string large =
        good.substr(0, good.size() - 1) + R"(, "pad": ")" + std::string(NoticeFeed::kMaxReplyBytes, 'x') + "\"}";
    struct Case
    {
        const char* name;
        int status;
        std::string body;
        std::vector<std::int32_t> ids;
    };
    // The server error row sends the good body with status 500, so the status alone has to reject
    // it. The cut short row sends the first half of the same text with status 200, so there the
    // parsing has to fail.
    const Case cases[] = {
        {"good", 200, good, {41}},
        {"server error", 500, good, {}},
        {"cut short", 200, good.substr(0, good.size() / 2), {}},
        {"not json", 200, "notices: none", {}},
        {"too large", 200, large, {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A new feed for each row, so notices from the good reply cannot be counted in a later
        // one.
        auto feed = quarn::New<NoticeFeed>();
        // The handler takes its own copy of the row, as it is kept by the server and runs later,
        // when the request arrives.
        m_Server.Route("/notices.json", [test](const loopback_http::Request&) {
            return loopback_http::TextResponse(test.status, "Answer", test.body);
        });
        RunRoutine(feed->DownloadRoutine(quarn::Str(m_Server.Url("/notices.json"))));
        EXPECT_FALSE(feed->IsLoading());
        std::vector<std::int32_t> ids;
        for (std::int32_t i = 0; i < feed->GetNoticeCount(); ++i)
            ids.push_back(feed->GetNotice(i)->get_Id());
        EXPECT_EQ(ids, test.ids);
    }
}

TEST_F(RemoteContentInPlayer, ADownloadedScheduleIsAppliedAndABadReplyFails)
{
    // The schedule names its map by id, so a map with that id has to be in the catalog before the
    // reply is read.
    auto challengeMap = quarn::New<Game::MapDefinition>();
    challengeMap->id = quarn::Str("loopback-harbour");
    Game::MapCatalog::GetInstance()->Add(challengeMap);
    const std::string map = "loopback-harbour";
    const std::string seven = R"(["a", "b", "c", "d", "e", "f", "g"])";
    const std::string good = R"({"day": 4, "version": 3, "gameMode": 1, "ends": 1800000000, "map": {"id": ")" + map +
                             R"(", "displayName": {"en": "Week"}}, "leaderboards": )" + seven + R"(, "names": )" +
                             seven + "}";
    const std::string large =
        good.substr(0, good.size() - 1) + R"(, "pad": ")" + std::string(RemoteFetch::kMaxReplyBytes, 'x') + "\"}";
    struct Case
    {
        const char* name;
        int status;
        std::string body;
        bool schedule;
    };
    const Case cases[] = {
        {"good", 200, good, true},
        {"server error", 500, good, false},
        {"cut short", 200, good.substr(0, good.size() / 2), false},
        {"not json", 200, "day four", false},
        {"too large", 200, large, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        auto fetch = quarn::New<RemoteFetch>();
        m_Server.Route("/schedule.json", [test](const loopback_http::Request&) {
            return loopback_http::TextResponse(test.status, "Answer", test.body);
        });
        RunRoutine(fetch->DownloadRoutine(quarn::Str(m_Server.Url("/schedule.json"))));
        // The flag must clear after a failure as well as after a success.
        EXPECT_FALSE(fetch->fetching);
        EXPECT_EQ(fetch->HasSchedule(), test.schedule);
        if (test.schedule)
        {
            EXPECT_EQ(fetch->GetDay(), 4);
            // The day is a zero-based index into the leaderboard ids: day 4 of a to g is e.
            EXPECT_EQ(fetch->GetTodayEntry()->GetId()->ToUtf8(), "e");
            EXPECT_NE(fetch->GetState(), 3);
        }
        else
        {
            // State 3 is the failure state; the good reply above is only required not to end in
            // it.
            EXPECT_EQ(fetch->GetState(), 3);
        }
    }
}

// The service's own start: the request runs as a coroutine on the
// application controller; the frames run until it ends.
class ScheduleStartInPlayer : public RemoteContentInPlayer
{
protected:
    void SetUp() override
    {
        RemoteContentInPlayer::SetUp();
        auto challengeMap = quarn::New<Game::MapDefinition>();
        challengeMap->id = quarn::Str("loopback-start");
        Game::MapCatalog::GetInstance()->Add(challengeMap);
        // The override is static and outlives the test, so TearDown has to clear it; otherwise a
        // later test would be sent to this server's address.
        RemoteFetch::SetSettingsOverride(Game::RemoteFetchSettings{m_Server.Url("/week.json"), true});
    }
    void TearDown() override
    {
        RemoteFetch::SetSettingsOverride(std::nullopt);
        RemoteContentInPlayer::TearDown();
    }

    // Splices the given members in before the closing brace. They follow a comma, so top must hold
    // at least one member and have no comma at its end.
    static std::string Schedule(int version, const std::string& top)
    {
        return R"({"version": )" + std::to_string(version) + R"(, "gameMode": 2, "ends": 1,
                   "map": {"id": "loopback-start", "displayName": {}}, )" +
               top + "}";
    }
    // Gives the members that Schedule takes as its top. The number of ids varies while the names
    // stay at seven, so Lists(4, 6) gives w0 to w5 and only the leaderboard list is short.
    static std::string Lists(int day, int boards, const std::string& prefix = "w")
    {
        std::string ids;
        std::string names;
        for (int i = 0; i < boards; ++i)
            ids += std::string(i ? ", " : "") + "\"" + prefix + std::to_string(i) + "\"";
        for (int i = 0; i < 7; ++i)
            names += std::string(i ? ", " : "") + "\"day " + std::to_string(i) + "\"";
        return R"("day": )" + std::to_string(day) + R"(, "leaderboards": [)" + ids + R"(], "names": [)" + names + "]";
    }
    // Can be called again within a test to change the answer for later requests. Status and body
    // are captured by value because the handler runs after this call has returned.
    void Serve(int status, std::string body)
    {
        m_Server.Route("/week.json", [status, body](const loopback_http::Request&) {
            return loopback_http::TextResponse(status, "Answer", body);
        });
    }
    // Waits at most 500 rounds, each a frame and a 5 ms sleep, so about 2.5 seconds or more. The
    // sleep gives the reply real time to arrive, which frames alone might not.
    void RunUntilFetched(const Ref<RemoteFetch>& fetch)
    {
        for (int i = 0; i < 500 && fetch->fetching; ++i)
        {
            RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(fetch->fetching);
    }
};

TEST_F(ScheduleStartInPlayer, StartDownloadsTheScheduleAndItsReplyGivesTheState)
{
    struct Case
    {
        const char* name;
        int status;
        std::string body;
        std::int32_t state;
        std::string today;
    };
    // Days run from 0 to 6, so 7 fails, as do six ids. An unknown map is a different outcome:
    // state 4, with the schedule kept, so day 1 still gives w1.
    const Case cases[] = {
        {"good", 200, Schedule(3, Lists(4, 7)), 6, "w4"},
        {"six leaderboard ids", 200, Schedule(3, Lists(4, 6)), 3, ""},
        {"day past the week", 200, Schedule(3, Lists(7, 7)), 3, ""},
        {"unknown map", 200,
         R"({"version": 3, "gameMode": 2, "ends": 1, "map": {"id": "elsewhere", "displayName": {}}, )" + Lists(1, 7) +
             "}",
         4, "w1"},
        {"not found", 404, Schedule(3, Lists(4, 7)), 3, ""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Serve(test.status, test.body);
        auto fetch = quarn::New<RemoteFetch>();
        fetch->Start();
        EXPECT_EQ(fetch->GetState(), 0) << "the download runs in the frames";
        RunUntilFetched(fetch);
        EXPECT_EQ(fetch->GetState(), test.state);
        Ref<Game::Leaderboard> today = fetch->GetTodayEntry();
        // A failed download has no entry for today, which the table writes as an empty string.
        EXPECT_EQ(today ? today->GetId()->ToUtf8() : "", test.today);
    }
}

TEST_F(ScheduleStartInPlayer, AnOldVersionAfterTheDaysEndIsFetchedAgainEveryHalfHourNotEveryFrame)
{
    Serve(200, Schedule(3, Lists(2, 7)));
    auto fetch = quarn::New<RemoteFetch>();
    fetch->Start();
    RunUntilFetched(fetch);
    ASSERT_TRUE(fetch->HasSchedule());
    // The baseline for the counts below: each further request to the server adds one.
    ASSERT_EQ(m_Server.RequestCount(), 1u);

    // The day ended long ago ("ends": 1): the next check fetches, and the
    // server still has version 3.
    fetch->Update(0.1f);
    RunUntilFetched(fetch);
    EXPECT_EQ(m_Server.RequestCount(), 2u);
    // Version 3 came again, so the full wait is set. The exact comparison also needs the frames
    // run while waiting not to count it down; only the test's own Update calls do.
    EXPECT_EQ(fetch->GetHoldOff(), RemoteFetch::kHoldOff);
    // Thirty updates of one second each use up 30 seconds of the half hour, so no request may go
    // out yet.
    for (int frame = 0; frame < 30; ++frame)
        fetch->Update(1.0f);
    EXPECT_EQ(m_Server.RequestCount(), 2u) << "held off";

    // Half an hour later a new version has come.
    Serve(200, Schedule(4, Lists(3, 7)));
    // With the 30 seconds already counted, this step goes past the end of the wait. The short
    // update after it gives the service another check before the test waits for the reply.
    fetch->Update(RemoteFetch::kHoldOff);
    fetch->Update(0.1f);
    RunUntilFetched(fetch);
    EXPECT_EQ(m_Server.RequestCount(), 3u);
    EXPECT_EQ(fetch->GetVersion(), 4);
    // A newer version ends the waiting: -1 stands for no hold-off, in contrast to the full value
    // set after the repeated version 3.
    EXPECT_EQ(fetch->GetHoldOff(), -1.0f);
    EXPECT_EQ(fetch->GetTodayEntry()->GetId()->ToUtf8(), "w3");
}

}  // namespace
}  // namespace GameTests::overlay_player
