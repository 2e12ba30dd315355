// The notice feed's download in the running player, against a loopback
// server: the notices a reply gives, and nothing from a failed, cut-short,
// oversized or non-JSON reply.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Services/NoticeFeed.h"
#include "Game/Tests/Support/LoopbackWWWConnection.h"
#include "Game/Tests/Support/OverlayPlayer.h"
#include "Platform/Host/Tests/Support/LoopbackHttpServer.h"
#include "ScriptingApi/Core/WWW.h"

namespace GameTests::overlay_player
{
namespace
{

using Game::NoticeFeed;

class NoticeFeedInPlayer : public OverlayInPlayer
{
protected:
    // The server stops first, so no request is still being answered while the player is taken
    // down.
    void TearDown() override
    {
        m_Server.Stop();
        OverlayInPlayer::TearDown();
    }

    // Drives the download routine by hand: its first step must yield the web request, which is
    // then waited for before the routine goes on to read the reply. A failed assertion returns
    // from this helper only; the test itself carries on with its checks.
    void RunRoutine(Ref<quarn::Enumerator> routine)
    {
        ASSERT_TRUE(routine->MoveNext());
        Ref<OmbraEngine::WWW> request = quarn::Cast<OmbraEngine::WWW>(routine->get_Current());
        ASSERT_TRUE(request);
        // Each round runs a frame and sleeps 10 ms of real time, so a request that never finishes
        // fails after 500 rounds, at least 5 seconds.
        for (int i = 0; i < 500 && !request->get_isDone(); ++i)
        {
            RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(request->get_isDone());
        // The routine may yield at most three more times after the request; a fourth fails instead
        // of looping forever.
        for (int steps = 0; routine->MoveNext(); ++steps)
            ASSERT_LT(steps, 3);
    }

    loopback_www::LoopbackWWWScope m_Connections;
    loopback_http::Server m_Server;
};

TEST_F(NoticeFeedInPlayer, ADownloadedReplyGivesItsNoticesAndABadOneNone)
{
    // The texts are keyed by the current locale, so a missing notice can't be put down to a
    // missing translation. Notice 42 has an `end` of 5 and must be left out even of the good
    // reply.
    const std::string locale = Game::LocalisationManager::GetInstance()->GetCurrentLocaleName()->ToUtf8();
    const std::string good = R"({"notices": [{"id": 41, "texts": {")" + locale +
                             R"(": "New maps"}}, {"id": 42, "end": 5, "texts": {")" + locale + R"(": "Old"}}]})";
    // Replaces the closing brace with a padding field as long as the whole limit and closes the
    // object again. The reply stays valid JSON, so its size is the one reason to refuse it.
    const std::string large =
        good.substr(0, good.size() - 1) + R"(, "pad": ")" + std::string(NoticeFeed::kMaxReplyBytes, 'x') + "\"}";
    struct Case
    {
        const char* name;
        int status;
        std::string body;
        std::vector<std::int32_t> ids;
    };
    // The server error sends the good body, so the status alone must cause the refusal.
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
        // A new feed for each case, so notices from the good reply can't show up in a later one.
        auto feed = quarn::New<NoticeFeed>();
        m_Server.Route("/notices.json", [test](const loopback_http::Request&) {
            return loopback_http::TextResponse(test.status, "Answer", test.body);
        });
        RunRoutine(feed->DownloadRoutine(quarn::Str(m_Server.Url("/notices.json"))));
        // Loading must have ended after the failed replies as well.
        EXPECT_FALSE(feed->IsLoading());
        std::vector<std::int32_t> ids;
        for (std::int32_t i = 0; i < feed->GetNoticeCount(); ++i)
            ids.push_back(feed->GetNotice(i)->get_Id());
        EXPECT_EQ(ids, test.ids);
    }
}

}  // namespace
}  // namespace GameTests::overlay_player
