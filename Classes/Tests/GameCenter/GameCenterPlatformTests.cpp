// The managed social API over the Game Center back end and the scripted game
// service, as a script uses it: the local user before and after sign-in, a
// Leaderboard's load with its loading state, a load whose GcLeaderboard is
// disposed while it runs, loaders that go once their load answered, and a
// null one-argument callback whose exception the bridge logs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Tests/GameCenter/GameCenterTestSupport.h"
#include "Platform/GameService/GameServiceControl.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "ScriptingApi/Player/SocialPlatform.h"

using namespace game_center_test;
using Strings = std::vector<std::string>;
namespace Social = OmbraEngine::SocialPlatforms;
using Social::GameCenter::GameCenterPlatform;

namespace game_center_platform_tests
{
std::string Text(const quarn::Ref<quarn::String>& text)
{
    return text ? text->ToUtf8() : "null";
}

// Runs the script-side platform on top of the back end's fixture, with two scores by other players
// already on the board "high". The local player has none, so Cid's 500 is rank 1 and Bea's 300 is
// rank 2.
class GameCenterPlatformOverTheService : public GameCenterTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the storage files are written through its m_Service.
        // The scores are in place before anything signs in or loads.
        GameCenterTest::SetUp();
        m_Service.WriteStorageFile("Scores.json", R"({"scores": [
            {"leaderboard": "high", "playerID": "G:3", "alias": "Cid", "value": 500, "context": 0, "date": 1699990000},
            {"leaderboard": "high", "playerID": "G:2", "alias": "Bea", "value": 300, "context": 0, "date": 1699990000}]})");
        m_Platform = quarn::New<GameCenterPlatform>();
    }
    void TearDown() override
    {
        // The handle is let go before the base fixture takes down what the platform runs on.
        m_Platform.Reset();
        GameCenterTest::TearDown();
    }

    // Signs in the way a script would, then clears the recorded answers and calls so that a test
    // sees only what it causes itself. The player ID is noted because the service chooses it.
    void ScriptSignsIn()
    {
        m_Platform->Authenticate(m_Platform->get_localUser(), MakeCallback(9)->AsSuccess());
        Settle();
        GetRecording().localPlayerID = gameservice::LocalPlayer::Local().GetPlayerID();
        ASSERT_EQ(GetRecording().answers, Strings{"cb9(True)"});
        GetRecording().answers.clear();
        TakeCalls();
    }

    // The fixture lives in memory the collector does not scan: a handle.
    quarn::Handle<GameCenterPlatform> m_Platform;
};

// A load through the platform whose GcLeaderboard only the load holds; made
// in a function of its own that has returned, so no stale copy on the test's
// stack keeps it.
[[gnu::noinline]] void StartALoad(GameCenterPlatform& platform, const char* board)
{
    quarn::Ref<Social::Leaderboard> leaderboard = platform.CreateLeaderboard();
    leaderboard->set_id(quarn::Str(board));
    platform.LoadScores(leaderboard, nullptr);
}
}  // namespace game_center_platform_tests
using namespace game_center_platform_tests;

TEST_F(GameCenterPlatformOverTheService, TheLocalUserIsAPlaceholderUntilTheServiceSignsThePlayerIn)
{
    quarn::Ref<Social::LocalUser> user = m_Platform->get_localUser();
    EXPECT_EQ(Text(user->get_userID()), "0");
    EXPECT_FALSE(user->get_authenticated());
    EXPECT_EQ(DescribeTexture(user->get_image().Get()), "tex 32x32/5")
        << "a fresh profile's picture from the back end's texture routine";

    ScriptSignsIn();
    // Sign-in fills in the same object, so a script that took the local user beforehand sees the
    // new values without asking again.
    EXPECT_EQ(m_Platform->get_localUser().Get(), user.Get());
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_EQ(Text(user->get_userName()), "Player");
    EXPECT_EQ(Text(user->get_userID()), GetRecording().localPlayerID);
    EXPECT_FALSE(user->get_underage());
    // The size tells the two placeholders apart: 32×32 before sign-in, 76×76 from the signed-in
    // player without a photo.
    EXPECT_EQ(DescribeTexture(user->get_image().Get()), "tex 76x76/5") << "no photo: a placeholder";
}

TEST_F(GameCenterPlatformOverTheService, ALeaderboardLoadsItsRangeAndIsLoadingUntilTheAnswer)
{
    ScriptSignsIn();
    quarn::Ref<Social::Leaderboard> board = m_Platform->CreateLeaderboard();
    board->set_id(quarn::Str("high"));
    // Starts at rank 2 and allows up to 5 scores. The board holds two, so one comes back, Bea's
    // 300, while get_maxRange still reports 2 for the whole board.
    board->set_range(Social::Range(2, 5));
    EXPECT_FALSE(m_Platform->GetLoading(board)) << "never loaded";
    // Has to be set before the load starts. The answer then waits 0.1 s, which leaves time to see
    // the loading state, and the 0.2 s frame goes past it.
    gameservice::DelayNext(gameservice::Call::LoadScores, 0.1);
    m_Platform->LoadScores(board, MakeCallback(1)->AsSuccess());
    EXPECT_TRUE(m_Platform->GetLoading(board));
    Frame(0.2);
    Settle();
    EXPECT_FALSE(m_Platform->GetLoading(board));
    EXPECT_EQ(GetRecording().answers, Strings{"cb1(True)"});
    EXPECT_EQ(Text(board->get_title()), "High Scores");
    EXPECT_EQ(board->get_maxRange(), 2u);
    ASSERT_EQ(board->get_scores()->Length(), 1);
    // The stored date 1699990000 counts seconds since 1970 and reads 11/14/2023 19:26:40 in UTC.
    EXPECT_EQ(Text((*board->get_scores())[0]->ToString()),
              "Rank: 2, value: 300, leaderboard: high, user: G:2, date: 11/14/2023 19:26:40");
}

TEST_F(GameCenterPlatformOverTheService, ALoadDisposedWhileItRunsChangesNothingWhenItsAnswerComes)
{
    ScriptSignsIn();
    quarn::Ref<Social::Leaderboard> board = m_Platform->CreateLeaderboard();
    board->set_id(quarn::Str("high"));
    auto loader = quarn::New<Social::GameCenter::GcLeaderboard>(board);
    gameservice::DelayNext(gameservice::Call::LoadScores, 0.1);
    // The range from 1 with 10 scores would take in both stored scores, so an empty board
    // afterwards means the answer was dropped and not that it had nothing to bring.
    loader->Internal_LoadScores(board->get_id(), 1, 10, nullptr, 0, 2, MakeCallback(1)->AsSuccess());
    // What its finaliser does.
    loader->Dispose();
    // Loading ends with the dispose, although the service still has its answer to give.
    EXPECT_FALSE(loader->Loading());
    Frame(0.2);
    Settle();
    EXPECT_EQ(TakeCalls(), Strings{}) << "the late answer is dropped";
    EXPECT_EQ(GetRecording().answers, Strings{});
    EXPECT_EQ(board->get_scores()->Length(), 0);
    EXPECT_EQ(Text(board->get_title()), "Unknown leaderboard");
    // A second dispose must do nothing, since the finaliser may still run after an explicit one.
    loader->Dispose();
}

TEST_F(GameCenterPlatformOverTheService, ALoaderGoesOnceItsLoadAnsweredAndTheListDoesNotGrow)
{
    ScriptSignsIn();
    gameservice::DelayNext(gameservice::Call::LoadScores, 0.1);
    StartALoad(*m_Platform.Get(), "high");
    // Overwrites old stack contents before collecting, so that a leftover pointer cannot keep the
    // GcLeaderboard and make the count of 1 pass for the wrong reason.
    quarn::testing::ClobberStack();
    quarn::Collect();
    EXPECT_EQ(GameCenterPlatform::GetLoaderCounts().live, 1u) << "the running load keeps its GcLeaderboard";
    Frame(0.2);
    Settle();
    EXPECT_TRUE(quarn::testing::CollectUntil([] { return GameCenterPlatform::GetLoaderCounts().live == 0; }));
    for (int i = 0; i < 3; ++i)
        StartALoad(*m_Platform.Get(), "high");
    Settle();
    EXPECT_TRUE(quarn::testing::CollectUntil([] { return GameCenterPlatform::GetLoaderCounts().live == 0; }));
    StartALoad(*m_Platform.Get(), "low");
    // Five loads have been started by now, yet the list holds only the newest: entries whose
    // loader is gone are dropped and do not pile up.
    EXPECT_EQ(GameCenterPlatform::GetLoaderCounts().held, 1u);
    // Lets the last load answer before the fixture is taken down.
    Settle();
}

TEST_F(GameCenterPlatformOverTheService, ANullOneArgumentCallbackIsLoggedAndPlayGoesOn)
{
    // Must exist before the sign-in, because the exception is raised and logged while Settle
    // delivers the answer.
    ReportCapture reports;
    m_Platform->Authenticate(nullptr, quarn::Ref<Social::SuccessCallback>());
    Settle();
    bool logged = false;
    for (const std::string& message : reports.Messages())
        logged = logged || message.find("NullReferenceException") != std::string::npos;
    EXPECT_TRUE(logged) << ::testing::PrintToString(reports.Messages());

    // A second call that still gets its answer shows that the exception did not stop the delivery
    // of later callbacks.
    m_Platform->ReportScore(10, quarn::Str("high"), MakeCallback(1)->AsSuccess());
    Settle();
    EXPECT_EQ(GetRecording().answers, Strings{"cb1(True)"});
}
