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
        m_Server.Stop();
        OverlayInPlayer::TearDown();
    }

    void RunRoutine(Ref<quarn::Enumerator> routine)
    {
        loopback_www::RunWebRoutine(routine, [this] { RunFrames(1); });
    }

    loopback_www::LoopbackWWWScope m_Connections;
    loopback_http::Server m_Server;
    quarn::Handle<Game::Platform> m_Platform;
};

TEST_F(RemoteContentInPlayer, ADownloadedReplyGivesItsNoticesAndABadOneNone)
{
    const std::string locale = Game::LocalisationManager::GetInstance()->GetCurrentLocaleName()->ToUtf8();
    const std::string good = R"({"notices": [{"id": 41, "texts": {")" + locale +
                             R"(": "New maps"}}, {"id": 42, "end": 5, "texts": {")" + locale + R"(": "Old"}}]})";
    const std::string large =
        good.substr(0, good.size() - 1) + R"(, "pad": ")" + std::string(NoticeFeed::kMaxReplyBytes, 'x') + "\"}";
    struct Case
    {
        const char* name;
        int status;
        std::string body;
        std::vector<std::int32_t> ids;
    };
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
        auto feed = quarn::New<NoticeFeed>();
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
        EXPECT_FALSE(fetch->fetching);
        EXPECT_EQ(fetch->HasSchedule(), test.schedule);
        if (test.schedule)
        {
            EXPECT_EQ(fetch->GetDay(), 4);
            EXPECT_EQ(fetch->GetTodayEntry()->GetId()->ToUtf8(), "e");
            EXPECT_NE(fetch->GetState(), 3);
        }
        else
        {
            EXPECT_EQ(fetch->GetState(), 3);
        }
    }
}

}  // namespace
}  // namespace GameTests::overlay_player
