// The Game Center back end's players, achievements and leaderboards against
// the scripted game service: what managed code hears, in which frame, for
// the newer and the older forms of the service's operations, with failures,
// overlapping loads, the views and a GcLeaderboard disposed while it loads.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/GameCenter/AchievementWrapper.h"
#include "Classes/GameCenter/LeaderboardWrapper.h"
#include "Classes/Tests/GameCenter/GameCenterTestSupport.h"
#include "Platform/GameService/GameService.h"
#include "Platform/GameService/GameServiceControl.h"
#include "Platform/GameService/GameServiceViews.h"
#include "Platform/Host/Tests/HostTestSupport.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"

using namespace game_center_test;
using GameCenterTests::Calls;
using Strings = std::vector<std::string>;

namespace game_center_wrapper_tests
{
// The PNG bytes as a string, the form WriteStorageFile takes for the photo files. The iterators
// come from two SmallPng calls and form a range only if both calls name the same object.
const std::string kPng(gameservice_test::SmallPng().begin(), gameservice_test::SmallPng().end());
const std::string kPhoto = "tex 3x2/5";
const std::string kPlaceholder = "tex 76x76/5";

// A GcLeaderboard that starts a (slow) load and is disposed at once; a weak
// handle watches it. Made in a function of its own that has returned, so no
// stale copy on the test's stack keeps it.
[[gnu::noinline]] uint32_t StartADisposedLoad()
{
    // The one strong reference in this function. Once it goes out of scope, only the running load
    // can keep the object alive, which is what the dispose test checks.
    quarn::Ref<GameCenterTests::Leaderboard> loading = quarn::New<GameCenterTests::Leaderboard>();
    // Must come before the load, because the delay applies to the next LoadScores call. 0.1 s
    // spans several frames, so Dispose surely runs while the answer is still outstanding.
    gameservice::DelayNext(gameservice::Call::LoadScores, 0.1);
    // Callback 2 exists to be missed: were the interrupted load to answer, its call would turn up
    // in the recording, which the test expects to be empty.
    Calls::LeaderboardLoadScores(loading.Get(), "high", 1, 10, nullptr, 0, 2, GameCenterTest::MakeCallback(2).Get());
    Calls::LeaderboardDispose(loading.Get());
    // The caller owns the handle and has to free it. Being weak, it yields null once the object is
    // collected and does not itself delay that.
    return quarn::ScriptingGCHandleNewWeak(loading.Get(), false);
}

// Fixture with a fixed cast of players. The expected strings below spell out names, ranks, values
// and frame numbers that follow from this data, so a change to a file written in SetUp changes
// expectations in many tests.
class GameCenterWrappers : public GameCenterTest
{
protected:
    void SetUp() override
    {
        GameCenterTest::SetUp();
        // Friends Ann (with a photo) and Bea; Cid (with a photo) and Dan have
        // scores; the local player signs in.
        m_Service.WriteStorageFile("Friends.json", R"({"friends": [{"playerID": "G:1", "alias": "Ann"},
                                                                    {"playerID": "G:2", "alias": "Bea"}]})");
        // The "low" values test the split of a 64-bit score into two 32-bit halves: -1 becomes low
        // -1 high -1, and 4294967301, which is 2^32 + 5, becomes low 5 high 1. That board ranks
        // the smallest value first, so its order is Eve, Gus, Fay. "high" ranks the largest first.
        m_Service.WriteStorageFile("Scores.json", R"({"scores": [
            {"leaderboard": "high", "playerID": "G:3", "alias": "Cid", "value": 500, "context": 0, "date": 1699990000},
            {"leaderboard": "high", "playerID": "G:2", "alias": "Bea", "value": 300, "context": 0, "date": 1699990000},
            {"leaderboard": "low", "playerID": "G:5", "alias": "Eve", "value": -1, "context": 0, "date": 0},
            {"leaderboard": "low", "playerID": "G:6", "alias": "Fay", "value": 4294967301, "context": 0, "date": 0},
            {"leaderboard": "low", "playerID": "G:7", "alias": "Gus", "value": 7, "context": 0, "date": 0}]})");
        // The colon of a player id becomes an underscore in the file name. G:2 gets no file on
        // purpose, so loading Bea's photo has to end in the placeholder.
        m_Service.WriteStorageFile("Photos/G_1.png", kPng);
        m_Service.WriteStorageFile("Photos/G_3.png", kPng);
        SignIn();
        // Recorded calls end in "@" and the frame they came in. Resetting the counter after the
        // sign-in makes those numbers count from the start of the test body, whatever the sign-in
        // took.
        GetRecording().frame = 0;
    }

    // Keeps the calls that begin with the prefix, in their recorded order. rfind with position 0
    // can match at the very start and nowhere else, so "Progress" does not pick up a call that has
    // the word further in.
    static Strings Matching(const Strings& calls, const std::string& prefix)
    {
        Strings found;
        for (const std::string& call : calls)
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }

    // The raw text of the service's stored achievements. Comparing it before and after a report
    // shows whether the service accepted anything, independently of what the callback said.
    std::string AchievementsFile() const { return m_Service.ReadFile(m_Service.StorageFile("Achievements.json")); }
};
}  // namespace game_center_wrapper_tests
using namespace game_center_wrapper_tests;

// --- players and friends ---------------------------------------------------------------------------------------

TEST_F(GameCenterWrappers, ThreeUsersArriveAsAClearRecordsPicturesInArrivalOrderThenTheTrigger)
{
    // The newer form asks the friends in one more answer than the older one.
    for (const bool older : {false, true})
    {
        const int f = older ? 1 : 2;  // the frame the players are processed in
        auto at = [](int frame) { return "@" + std::to_string(frame); };
        // Withdrawing the newer operation is what pushes the wrapper onto the older path. The
        // setting outlives the round, so code added after the loop would run in the older form
        // unless it offers the operation again.
        gameservice::SetOffered(gameservice::Operation::LoadFriendPlayers, !older);
        GetRecording().frame = 0;
        // Photo answers after 0.04 s, at once and after 0.02 s: they arrive as 1, 2, 0.
        gameservice::DelayNext(gameservice::Call::LoadPhoto, 0.04);
        // The zero delay is not redundant: delays are handed out to photo requests in order, so
        // without it the 0.02 s would go to the second player instead of the third.
        gameservice::DelayNext(gameservice::Call::LoadPhoto, 0.0);
        // With frames of about 1/60 s, an answer due after 0.02 s needs two frames and one due
        // after 0.04 s needs three, which gives the f + 2 and f + 3 below. Even an answer without
        // delay waits for the next frame, f + 1.
        gameservice::DelayNext(gameservice::Call::LoadPhoto, 0.02);
        Calls::LoadUsers(ManagedStrings({"G:1", "G:2", "G:3"}).Get(), MakeCallback(1).Get());
        // No callback may run inside the call that starts the load; managed code hears of it in a
        // later frame at the earliest.
        EXPECT_TRUE(TakeCalls().empty());
        Frames(f + 3);
        // All records come in one frame and already carry the placeholder, so the list is complete
        // before any picture replaces one. The index in SetUserImage ties a picture to its record
        // whatever the arrival order. The trigger follows the last picture in the same frame. Cid
        // has a photo but is not in the friends file, hence friend 0.
        EXPECT_EQ(TakeCalls(), (Strings{
                                   "ClearUsers(3)" + at(f),
                                   "SetUser({\"Ann\" \"G:1\" friend 1 " + kPlaceholder + "}, 0)" + at(f),
                                   "SetUser({\"Bea\" \"G:2\" friend 1 " + kPlaceholder + "}, 1)" + at(f),
                                   "SetUser({\"Cid\" \"G:3\" friend 0 " + kPlaceholder + "}, 2)" + at(f),
                                   "SetUserImage(" + kPlaceholder + ", 1)" + at(f + 1),
                                   "SetUserImage(" + kPhoto + ", 2)" + at(f + 2),
                                   "SetUserImage(" + kPhoto + ", 0)" + at(f + 3),
                                   "TriggerUsersCallbackWrapper(cb1)" + at(f + 3),
                               }))
            << (older ? "older form" : "newer form");
    }
}

TEST_F(GameCenterWrappers, UserLoadsWithoutPlayersGoStraightToTheTrigger)
{
    // With no identifiers there is no ClearUsers either, just the trigger.
    Calls::LoadUsers(ManagedStrings({}).Get(), MakeCallback(1).Get());
    EXPECT_TRUE(TakeCalls().empty()) << "a later frame";
    Frame();
    EXPECT_EQ(TakeCalls(), Strings{"TriggerUsersCallbackWrapper(cb1)@1"});

    // A failed lookup looks the same to managed code as an empty request: no clear, no records,
    // and a trigger without any error mark.
    gameservice::FailNext(gameservice::Call::LoadPlayers, "unreachable");
    Calls::LoadUsers(ManagedStrings({"G:1"}).Get(), MakeCallback(2).Get());
    Frame();
    EXPECT_EQ(TakeCalls(), Strings{"TriggerUsersCallbackWrapper(cb2)@2"});

    // An unknown id is not a failure. The lookup succeeds with nobody in it, so the load takes the
    // normal path through the friends request and ends in a clear with 0. It starts in frame 2 and
    // needs the newer form's two frames, hence @4.
    Calls::LoadUsers(ManagedStrings({"G:404"}).Get(), MakeCallback(3).Get());
    Frames(2);
    EXPECT_EQ(TakeCalls(), (Strings{"ClearUsers(0)@4", "TriggerUsersCallbackWrapper(cb3)@4"}));
}

TEST_F(GameCenterWrappers, AFriendLoadMarksEveryRecordAFriendInBothForms)
{
    for (const bool older : {false, true})
    {
        // The reverse of the user loads: here the older form is the one that takes a frame more,
        // so the two tests cannot share this number.
        const int f = older ? 2 : 1;
        auto at = [](int frame) { return "@" + std::to_string(frame); };
        gameservice::SetOffered(gameservice::Operation::LoadFriendPlayers, !older);
        GetRecording().frame = 0;
        Calls::LoadFriends(MakeCallback(1).Get());
        Frames(f + 1);
        // Neither photo is delayed, so both arrive one frame after the records, in request order.
        // Bea's missing photo still produces a picture call, and the trigger waits for that one
        // too.
        EXPECT_EQ(TakeCalls(), (Strings{
                                   "ClearFriends(2)" + at(f),
                                   "SetFriends({\"Ann\" \"G:1\" friend 1 " + kPlaceholder + "}, 0)" + at(f),
                                   "SetFriends({\"Bea\" \"G:2\" friend 1 " + kPlaceholder + "}, 1)" + at(f),
                                   "SetFriendImage(" + kPhoto + ", 0)" + at(f + 1),
                                   "SetFriendImage(" + kPlaceholder + ", 1)" + at(f + 1),
                                   "TriggerFriendsCallbackWrapper(cb1, 1)" + at(f + 1),
                               }))
            << (older ? "older form" : "newer form");
    }

    // A failed friends load: a clear with 0, then the trigger.
    gameservice::SetOffered(gameservice::Operation::LoadFriendPlayers, true);
    // The counter still holds the frames of the loop's last round; the @1 expected below needs it
    // back at 0.
    GetRecording().frame = 0;
    gameservice::FailNext(gameservice::Call::LoadFriends, "no friends today");
    Calls::LoadFriends(MakeCallback(2).Get());
    // One frame more than the answer needs, so that a second trigger would be recorded and break
    // the comparison. The trigger carries 1 after a failure as well, which leaves the clear with 0
    // as the sign that nothing was loaded.
    Frames(2);
    EXPECT_EQ(TakeCalls(), (Strings{"ClearFriends(0)@1", "TriggerFriendsCallbackWrapper(cb2, 1)@1"}));
}

TEST_F(GameCenterWrappers, OverlappingLoadsEachFireTheirTriggerOnce)
{
    // Holds back the first photo asked for, so that one load is still waiting for its picture
    // while the others run to their end. State shared between loads would then lose a trigger or
    // fire one twice.
    gameservice::DelayNext(gameservice::Call::LoadPhoto, 0.05);
    Calls::LoadUsers(ManagedStrings({"G:1", "G:3"}).Get(), MakeCallback(1).Get());
    Calls::LoadUsers(ManagedStrings({"G:2"}).Get(), MakeCallback(2).Get());
    Calls::LoadFriends(MakeCallback(3).Get());
    // Twelve frames are about 0.2 s, well past the 0.05 s delay, which leaves room for a stray
    // extra trigger to show up.
    Frames(12);
    const Strings triggers = Matching(TakeCalls(), "Trigger");
    ASSERT_EQ(triggers.size(), 3u) << ::testing::PrintToString(triggers);
    // The total of three and exactly one hit per callback belong together: the total alone would
    // accept cb1 twice and cb2 never.
    for (const char* callback : {"(cb1)", "(cb2)", "(cb3, 1)"})
        EXPECT_EQ(std::count_if(triggers.begin(), triggers.end(),
                                [&](const std::string& t) { return t.find(callback) != std::string::npos; }),
                  1)
            << callback;
}

// --- achievements ------------------------------------------------------------------------------------------------

TEST_F(GameCenterWrappers, ProgressReportsGoThroughTheCacheAndAnswerInALaterFrame)
{
    m_Service.WriteStorageFile(
        "Achievements.json",
        R"({"achievements": [{"identifier": "a", "percentComplete": 50, "lastReportedDate": 5}]})");
    // The file was replaced after SetUp had signed in, so the folder is set again and the player
    // signs in anew before the service is asked for achievements.
    gameservice::SetStorageFolder(m_Service.Storage());
    SignIn();
    GetRecording().frame = 0;
    // One report and what must come of it. The steps share one cache and one service, so each
    // depends on those before it and they cannot be reordered.
    struct Step
    {
        const char* name;
        const char* identifier;
        double progress;
        // Call::Count is no real operation; it serves as the "nothing fails" value and must not
        // reach FailNext.
        gameservice::Call failing;  // Count: none
        int answer;
        // Whether a report goes out to the service. The file changes only if it is sent and also
        // succeeds, so the last step has true here and still expects an unchanged file.
        bool sent;
    };
    // Traced for "a": the first step leaves no cache, the second loads it with 50 and refuses an
    // equal 50, the third raises it to 60, and the last sends 70 but the service fails it. "b" is
    // not cached at first, so any progress counts as new, and after 100 the 120 is refused.
    const Step steps[] = {
        // Without a cache the achievements are loaded first (here that fails: 0, nothing sent).
        {"load failed", "a", 55, gameservice::Call::LoadAchievements, 0, false},
        {"not above the cached 50", "a", 50, gameservice::Call::Count, 0, false},
        {"above it", "a", 60, gameservice::Call::Count, 1, true},
        {"a new one", "b", 100, gameservice::Call::Count, 1, true},
        {"cached at 100", "b", 120, gameservice::Call::Count, 0, false},
        {"the report fails", "a", 70, gameservice::Call::ReportAchievements, 0, true},
    };
    double now = gameservice_test::kTestNow;
    for (const Step& step : steps)
    {
        // Armed just before the report it is meant for. A failure waits for the next call of its
        // kind, so one left unused would hit a later step.
        if (step.failing != gameservice::Call::Count)
            gameservice::FailNext(step.failing, "no");
        gameservice::SetNow(now += 10);
        const std::string before = AchievementsFile();
        Calls::ReportProgress(step.identifier, step.progress, MakeCallback(1).Get());
        EXPECT_TRUE(TakeCalls().empty()) << step.name;
        // A step that has to load the cache first needs an answer for the load and another for the
        // report. Three frames cover both and would also reveal a second callback.
        Frames(3);
        const Strings calls = TakeCalls();
        ASSERT_EQ(calls.size(), 1u) << step.name;
        // The frame suffix is cut off because steps take different numbers of frames, depending on
        // whether they load, send or refuse.
        EXPECT_EQ(calls[0].substr(0, calls[0].find('@')),
                  "ProgressCallbackWrapper(cb1, " + std::to_string(step.answer) + ")")
            << step.name;
        EXPECT_EQ(AchievementsFile() != before, step.sent && step.failing == gameservice::Call::Count) << step.name;
    }
    // The cache was built once: a failing load is not asked again.
    gameservice::FailNext(gameservice::Call::LoadAchievements, "would fail");
    // The answer 1 proves that no load was made, as the armed failure would have turned it into 0.
    // 80 lies above both 60 and 70, so this holds whether or not the failed 70 stayed in the
    // cache.
    Calls::ReportProgress("a", 80, MakeCallback(2).Get());
    Frames(2);
    EXPECT_EQ(Matching(TakeCalls(), "ProgressCallbackWrapper(cb2, 1)").size(), 1u);
    EXPECT_NE(AchievementsFile().find("80"), std::string::npos);
}

TEST_F(GameCenterWrappers, AfterAResetTheCacheKeepsTheOldProgressUntilTheNextLoad)
{
    // Fills the cache with "a" at 60. The frame numbers below add up from here: three frames now,
    // so the reset starts in frame 3 and answers in 4, and the next report starts in 5 and answers
    // in 6.
    Calls::ReportProgress("a", 60, MakeCallback(1).Get());
    Frames(3);
    Calls::ResetAllAchievements();
    Frames(2);
    EXPECT_EQ(Matching(TakeCalls(), "TriggerResetAchievementCallback"),
              Strings{"TriggerResetAchievementCallback(1)@4"});
    EXPECT_EQ(AchievementsFile().find("\"a\""), std::string::npos) << "the service forgot it";

    // The service no longer knows "a", so it would take 50; the refusal can only come from the
    // cached 60.
    Calls::ReportProgress("a", 50, MakeCallback(2).Get());
    Frames(2);
    EXPECT_EQ(Matching(TakeCalls(), "Progress"), Strings{"ProgressCallbackWrapper(cb2, 0)@6"}) << "cache at 60";

    // An explicit load replaces the cached progress with what the service returns, here nothing.
    // That makes "a" a new achievement again, and the same 50 refused above is now sent and
    // answered with 1.
    Calls::LoadAchievements(MakeCallback(3).Get());
    Frame();
    EXPECT_EQ(TakeCalls(), Strings{"AchievementCallbackWrapper(cb3, [])@8"});
    Calls::ReportProgress("a", 50, MakeCallback(4).Get());
    Frames(2);
    EXPECT_EQ(Matching(TakeCalls(), "Progress"), Strings{"ProgressCallbackWrapper(cb4, 1)@9"});

    // A failed reset is still answered, with 0 in place of 1, so managed code is not left waiting.
    gameservice::FailNext(gameservice::Call::ResetAchievements, "no");
    Calls::ResetAllAchievements();
    Frame();
    EXPECT_EQ(TakeCalls(), Strings{"TriggerResetAchievementCallback(0)@11"});
}

TEST_F(GameCenterWrappers, AchievementLoadsFillTheRecordsOrLogTheFailure)
{
    // Dates reach the record as 32-bit whole seconds. 1700000000.7 loses its fraction, and
    // 4294967301 keeps only its low 32 bits, which is 5. Completed follows from the percentage:
    // 100 gives 1 and 60 gives 0.
    m_Service.WriteStorageFile("Achievements.json", R"({"achievements": [
        {"identifier": "a", "percentComplete": 60, "lastReportedDate": 1700000000.7},
        {"identifier": "b", "percentComplete": 100, "lastReportedDate": 4294967301}]})");
    gameservice::SetStorageFolder(m_Service.Storage());
    SignIn();
    GetRecording().frame = 0;
    Calls::LoadAchievements(MakeCallback(1).Get());
    Frame();
    EXPECT_EQ(TakeCalls(), Strings{"AchievementCallbackWrapper(cb1, [{\"a\" 60% completed 0 hidden 0 date 1700000000} "
                                   "{\"b\" 100% completed 1 hidden 0 date 5}])@1"});

    host_test::HostLogCapture log;
    gameservice::FailNext(gameservice::Call::LoadAchievements, "The server is busy.");
    Calls::LoadAchievements(MakeCallback(2).Get());
    Frame();
    // The callback has no error argument. A failure arrives as an empty array, just like a player
    // without achievements, and the reason is found in the log alone.
    EXPECT_EQ(TakeCalls(), Strings{"AchievementCallbackWrapper(cb2, [])@2"});
    EXPECT_TRUE(log.Contains("Failed to load achievements The server is busy."));
}

TEST_F(GameCenterWrappers, DescriptionsArriveAsAClearRecordsPicturesThenTheTrigger)
{
    Calls::LoadAchievementDescriptions(MakeCallback(1).Get());
    Frames(3);
    // Unlike users, descriptions start with a null picture instead of a placeholder. "secret" gets
    // no picture call at all, and the trigger follows the two pictures that do arrive without
    // waiting for a third.
    EXPECT_EQ(TakeCalls(), (Strings{
                               "ClearAchievementDescriptions(3)@1",
                               "SetAchievementDescription({\"a\" \"Alpha\" null \"A done\" \"Do A\" hidden 0 points "
                               "10}, 0)@1",
                               "SetAchievementDescription({\"b\" \"Beta\" null \"B done\" \"Do B\" hidden 0 points "
                               "20}, 1)@1",
                               "SetAchievementDescription({\"secret\" \"Secret\" null \"\" \"\" hidden 1 points 5}, "
                               "2)@1",
                               "SetAchievementDescriptionImage(" + kPhoto + ", 0)@2",
                               "SetAchievementDescriptionImage(" + kPhoto + ", 1)@2",
                               "TriggerAchievementDescriptionCallback(cb1)@2",
                           }));

    // A failed load: logged, a clear with 0 and the trigger, queued.
    host_test::HostLogCapture log;
    gameservice::FailNext(gameservice::Call::LoadAchievementDescriptions, "Not today.");
    Calls::LoadAchievementDescriptions(MakeCallback(2).Get());
    Frames(3);
    // The load starts in frame 3. Its clear comes in 4 and the trigger a frame later, while the
    // empty catalogue further down gives both in one frame; the two paths are not interchangeable
    // in timing.
    EXPECT_EQ(TakeCalls(),
              (Strings{"ClearAchievementDescriptions(0)@4", "TriggerAchievementDescriptionCallback(cb2)@5"}));
    EXPECT_TRUE(log.Contains("Failed to load achievement descriptions Not today."));

    // No descriptions: the clear with 0 at once, the trigger queued.
    m_Service.WriteCatalogueFile(gameservice::kCatalogueFileName, R"({"achievements": [], "leaderboards": []})");
    // Same order as for a replaced storage file: write, set the folder again, sign in, then reset
    // the frame counter.
    gameservice::SetCatalogueFolder(m_Service.Catalogue());
    SignIn();
    GetRecording().frame = 0;
    Calls::LoadAchievementDescriptions(MakeCallback(3).Get());
    Frames(2);
    EXPECT_EQ(TakeCalls(),
              (Strings{"ClearAchievementDescriptions(0)@1", "TriggerAchievementDescriptionCallback(cb3)@1"}));
}

TEST_F(GameCenterWrappers, OverlappingDescriptionLoadsEachFireTheirTriggerOnce)
{
    // Keeps one load waiting for its first picture while the other finishes. Eight frames are
    // about 0.13 s, enough for the 0.05 s delay and for a surplus trigger to be counted.
    gameservice::DelayNext(gameservice::Call::LoadAchievementImage, 0.05);
    Calls::LoadAchievementDescriptions(MakeCallback(1).Get());
    Calls::LoadAchievementDescriptions(MakeCallback(2).Get());
    Frames(8);
    EXPECT_EQ(Matching(TakeCalls(), "Trigger").size(), 2u);
}

TEST_F(GameCenterWrappers, ReportsCarryTheBannerOnlyWhenItWasAskedFor)
{
    // Completes "a" before banners are switched on. The shown list is not emptied in between, so
    // finding just "b" at the end also proves that the switch does not bring up a banner for an
    // earlier report.
    Calls::ReportProgress("a", 100, MakeCallback(1).Get());
    Frames(3);
    EXPECT_TRUE(gameservice::GetShownBanners().empty());
    Calls::ShowDefaultAchievementBanner(true);
    Calls::ReportProgress("b", 100, MakeCallback(2).Get());
    Frames(3);
    EXPECT_EQ(gameservice::GetShownBanners(), Strings{"b"});
    // The calls of both rounds are still in the recording, as nothing has taken them: a report is
    // answered with or without its banner.
    EXPECT_EQ(Matching(TakeCalls(), "Progress").size(), 2u);
}

TEST_F(GameCenterWrappers, TheAchievementsViewTakesTheFocusUntilItsDoneButton)
{
    // The view is presented within the call itself, so no frame has to pass before the root is
    // asked for it.
    Calls::ShowAchievementsUI();
    auto* view = dynamic_cast<gameservice::GameCenterViewController*>(Root().GetPresentedViewController());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetViewState(), gameservice::GameCenterViewController::kAchievements);
    // The recording holds one entry per focus message: false when the view takes the focus away,
    // true when it comes back.
    EXPECT_EQ(GetRecording().focus, std::vector<bool>{false});
    ASSERT_NE(AchievementWrapper::GetShown(), nullptr);
    // One view at a time: the leaderboards wait, the focus is not told again.
    Calls::ShowLeaderboardUI();
    // The second show is dropped, not queued: after Done the root presents nothing.
    EXPECT_EQ(Root().GetPresentedViewController(), view);
    EXPECT_EQ(GetRecording().focus, std::vector<bool>{false});
    // Stands in for the user's tap. Dismissing the view, giving back the focus and letting go of
    // the wrapper all happen before SendAction returns.
    view->GetDoneButton()->SendAction();
    EXPECT_EQ(Root().GetPresentedViewController(), nullptr);
    EXPECT_EQ(GetRecording().focus, (std::vector<bool>{false, true}));
    EXPECT_EQ(AchievementWrapper::GetShown(), nullptr) << "the next show makes a new one";
}

// --- scores and leaderboards ------------------------------------------------------------------------------------

TEST_F(GameCenterWrappers, ScoreReportsAnswerInALaterFrameInBothForms)
{
    for (const bool older : {false, true})
    {
        // Both operations are withdrawn together, so one round runs with the newer calls
        // throughout and the other with neither of them.
        gameservice::SetOffered(gameservice::Operation::ReportScores, !older);
        gameservice::SetOffered(gameservice::Operation::ScoreLeaderboardIdentifier, !older);
        GetRecording().frame = 0;
        Calls::ReportScore(10, "high", MakeCallback(1).Get());
        // Sits between two reports on purpose. The first has already reached the service, so the
        // failure falls on the second, and callback 2 is the one that gets 0.
        gameservice::FailNext(gameservice::Call::ReportScores, "full");
        Calls::ReportScore(20, "high", MakeCallback(2).Get());
        Calls::ReportScore(30, "no such board", MakeCallback(3).Get());
        EXPECT_TRUE(TakeCalls().empty());
        Frames(3);
        // All three reports start in frame 0, yet the answers come one per frame in the order of
        // the calls. An unknown board is answered with 0 like any failure.
        EXPECT_EQ(TakeCalls(), (Strings{"ScoreCallbackWrapper(cb1, 1)@1", "ScoreCallbackWrapper(cb2, 0)@2",
                                        "ScoreCallbackWrapper(cb3, 0)@3"}))
            << (older ? "older form" : "newer form");
    }
}

TEST_F(GameCenterWrappers, ThePlatformsScoreLoadAnswersTheAllTimeFirstOnly)
{
    // Moves the clock 30 days on, so the date in the expected record can only be that of the score
    // reported next, not one from the scores file.
    gameservice::SetNow(gameservice_test::kTestNow + 30 * 86400.0);
    // 2^32 + 5 does not fit 32 bits. The record must show it as low 5 and high 1, while the
    // formatted text keeps the whole 4294967301.
    Calls::ReportScore((std::int64_t(1) << 32) + 5, "high", MakeCallback(1).Get());
    Frame();
    Calls::LoadScores("high", MakeCallback(2).Get());
    Frame();
    const std::string date = std::to_string(std::int32_t(gameservice_test::kTestNow + 30 * 86400.0));
    // By now "high" holds three scores: this one, 500 and 300. The answer has one record, the top
    // one, where the GcLeaderboard load below returns a range.
    EXPECT_EQ(TakeCalls(), (Strings{"ScoreCallbackWrapper(cb1, 1)@1",
                                    "ScoreLoaderCallbackWrapper(cb2, [{\"high\" low 5 high 1 date " + date +
                                        " \"4294967301\" \"me\" rank 1}])@2"}));

    host_test::HostLogCapture log;
    gameservice::FailNext(gameservice::Call::LoadScores, "No scores.");
    Calls::LoadScores("high", MakeCallback(3).Get());
    Frame();
    EXPECT_EQ(TakeCalls(), Strings{"ScoreLoaderCallbackWrapper(cb3, [])@3"});
    EXPECT_TRUE(log.Contains("Failed to load scores No scores."));
}

TEST_F(GameCenterWrappers, AGcLeaderboardLoadSetsItsOwnerThenQueuesTheCallback)
{
    quarn::Ref<GameCenterTests::Leaderboard> owner = quarn::New<GameCenterTests::Leaderboard>();
    // The two numbers after the name are the first rank and the count; the null stands for no
    // restriction to certain players.
    Calls::LeaderboardLoadScores(owner.Get(), "low", 1, 10, nullptr, 0, 2, MakeCallback(1).Get());
    // The load creates the native leaderboard and stores it in the managed object, where it stays
    // until Dispose.
    EXPECT_NE(owner->m_InternalLeaderboard, nullptr);
    EXPECT_TRUE(Calls::LeaderboardLoading(owner.Get())) << "no players to look up";
    Frame();
    EXPECT_FALSE(Calls::LeaderboardLoading(owner.Get()));
    // The setters come first and the callback last, so managed code finds the object complete when
    // it is called. There is no SetLocalScore, because the local player has no score on "low".
    EXPECT_EQ(TakeCalls(), (Strings{
                               "SetScores([{\"low\" low -1 high -1 date 0 \"-1\" \"G:5\" rank 1} "
                               "{\"low\" low 7 high 0 date 0 \"7\" \"G:7\" rank 2} "
                               "{\"low\" low 5 high 1 date 0 \"4294967301\" \"G:6\" rank 3}])@1",
                               "SetMaxRange(3)@1",
                               "SetTitle(\"Fastest\")@1",
                               "LeaderboardCallbackWrapper(cb1, 1)@1",
                           }));
    EXPECT_EQ(owner->scoreCount, 3) << "the owner's own methods ran";
    EXPECT_EQ(owner->maxRange, 3u);
    EXPECT_EQ(ScriptingStringToCore(owner->title.Get()), "Fastest");

    // The local player's score comes as its own record.
    Calls::ReportScore(400, "high", MakeCallback(2).Get());
    Frame();
    // Drops the report's own answer, which came in frame 2, so that the next comparison sees the
    // load alone.
    TakeCalls();
    // Asks for one score from rank 2. The board reads 500, 400, 300, so the local 400 comes back.
    // SetMaxRange still says 3: it counts the whole board, not the part that was loaded.
    Calls::LeaderboardLoadScores(owner.Get(), "high", 2, 1, nullptr, 0, 2, MakeCallback(3).Get());
    Frame();
    EXPECT_EQ(TakeCalls(), (Strings{
                               "SetScores([{\"high\" low 400 high 0 date 1700000000 \"400\" \"me\" rank 2}])@3",
                               "SetLocalScore({\"high\" low 400 high 0 date 1700000000 \"400\" \"me\" rank 2})@3",
                               "SetMaxRange(3)@3",
                               "SetTitle(\"High Scores\")@3",
                               "LeaderboardCallbackWrapper(cb3, 1)@3",
                           }));

    // After a failure only the callback, with 0.
    host_test::HostLogCapture log;
    gameservice::FailNext(gameservice::Call::LoadScores, "Try later.");
    Calls::LeaderboardLoadScores(owner.Get(), "high", 1, 10, nullptr, 0, 2, MakeCallback(4).Get());
    Frame();
    // No setter runs after a failure, so the owner keeps what the previous load gave it.
    EXPECT_EQ(TakeCalls(), Strings{"LeaderboardCallbackWrapper(cb4, 0)@4"});
    EXPECT_TRUE(log.Contains("Failed to load scores Try later."));
    Calls::LeaderboardDispose(owner.Get());
}

TEST_F(GameCenterWrappers, AGcLeaderboardWithPlayersIsNotLoadingWhileTheyAreLookedUp)
{
    // One way the player list can be turned into a restriction, and what loading reports before
    // any frame has passed.
    struct Row
    {
        const char* name;
        bool lookup;          // the service offers the player lookup
        const char* failure;  // of the lookup
        bool loadingAtOnce;
        size_t entries;
    };
    // "high" has scores by Cid (G:3) and Bea. Restricted to G:3 the load returns one entry; when
    // the lookup fails it goes on without the restriction and returns both. Where no lookup is
    // offered the load can begin at once, so this is the one row that reports loading straight
    // away.
    const Row rows[] = {
        {"looked up", true, nullptr, false, 1},
        {"lookup failed: no restriction", true, "Who?", false, 2},
        {"made from the identifiers", false, nullptr, true, 1},
    };
    for (const Row& row : rows)
    {
        gameservice::SetOffered(gameservice::Operation::LoadPlayersForIdentifiers, row.lookup);
        gameservice::DelayNext(gameservice::Call::LoadPlayers, 0.05);
        // The delay and the failure apply to the same lookup: it fails, but only after 0.05 s.
        if (row.failure != nullptr)
            gameservice::FailNext(gameservice::Call::LoadPlayers, row.failure);
        // A new capture for each row, so a message from one row cannot satisfy the check of
        // another.
        host_test::HostLogCapture log;
        quarn::Ref<GameCenterTests::Leaderboard> owner = quarn::New<GameCenterTests::Leaderboard>();
        Calls::LeaderboardLoadScores(owner.Get(), "high", 1, 10, ManagedStrings({"G:3"}).Get(), 0, 2,
                                     MakeCallback(1).Get());
        EXPECT_EQ(Calls::LeaderboardLoading(owner.Get()), row.loadingAtOnce) << row.name;
        // About 0.1 s: the lookup takes 0.05 s, and the score load that starts after it needs an
        // answer of its own.
        Frames(6);
        EXPECT_EQ(owner->scoreCount, int(row.entries)) << row.name;
        EXPECT_EQ(log.Contains("Failed to init leaderboard with player ids Who?"), row.failure != nullptr) << row.name;
        // The callback gets 1 even after a failed lookup, because the score load itself went
        // through. Only the log tells the difference.
        EXPECT_EQ(Matching(TakeCalls(), "LeaderboardCallbackWrapper(cb1, 1)").size(), 1u) << row.name;
        Calls::LeaderboardDispose(owner.Get());
    }
}

TEST_F(GameCenterWrappers, DisposeReleasesOnceAndALoadItInterruptsChangesNothing)
{
    quarn::Ref<GameCenterTests::Leaderboard> owner = quarn::New<GameCenterTests::Leaderboard>();
    Calls::LeaderboardDispose(owner.Get());  // never loaded: nothing to release
    Calls::LeaderboardLoadScores(owner.Get(), "high", 1, 10, nullptr, 0, 2, MakeCallback(1).Get());
    Frame();
    TakeCalls();
    Calls::LeaderboardDispose(owner.Get());
    // Dispose clears the field. That is why the second Dispose finds nothing to release and why
    // asking a disposed object whether it is loading gives false.
    EXPECT_EQ(owner->m_InternalLeaderboard, nullptr);
    Calls::LeaderboardDispose(owner.Get());
    EXPECT_FALSE(Calls::LeaderboardLoading(owner.Get()));

    // Disposed while its load runs: the owner stays alive until the answer,
    // which then changes nothing.
    const uint32_t watched = StartADisposedLoad();
    auto gone = [&] { return quarn::ScriptingGCHandleGetTarget(watched) == nullptr; };
    // Must fail at this point: the pending load still holds the object, although the test has no
    // strong reference to it.
    EXPECT_FALSE(quarn::testing::CollectUntil(gone, 2));
    // Ten frames are about 0.17 s, beyond the 0.1 s delay of that load. Its answer has then
    // arrived and given up its hold, so the next collection succeeds.
    Frames(10);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_TRUE(quarn::testing::CollectUntil(gone));
    // Only after the last use of gone, which reads through this handle.
    quarn::ScriptingGCHandleFree(watched);

    // A second load of one object: the first still answers.
    gameservice::DelayNext(gameservice::Call::LoadScores, 0.05);
    // Also shows that a disposed object can load again. The delay falls on this first load, so the
    // second one starts while it is still running.
    Calls::LeaderboardLoadScores(owner.Get(), "high", 1, 10, nullptr, 0, 2, MakeCallback(3).Get());
    Calls::LeaderboardLoadScores(owner.Get(), "low", 1, 10, nullptr, 0, 2, MakeCallback(4).Get());
    Frames(6);
    const Strings answers = Matching(TakeCalls(), "LeaderboardCallbackWrapper");
    EXPECT_EQ(answers.size(), 2u) << ::testing::PrintToString(answers);
    Calls::LeaderboardDispose(owner.Get());
}

TEST_F(GameCenterWrappers, TheLeaderboardViewGetsATimeScopeOnlyWithAnIdentifier)
{
    Calls::ShowLeaderboardUI();
    auto* view = dynamic_cast<gameservice::GameCenterViewController*>(Root().GetPresentedViewController());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetViewState(), gameservice::GameCenterViewController::kLeaderboards);
    // Shown without a board, the view has an empty identifier and an unset time scope, which is
    // not the same as scope 0.
    EXPECT_EQ(view->GetLeaderboardIdentifier(), "");
    EXPECT_FALSE(view->GetLeaderboardTimeScope().has_value());
    view->GetDoneButton()->SendAction();
    EXPECT_EQ(Root().GetPresentedViewController(), nullptr);
    EXPECT_EQ(GetRecording().focus, (std::vector<bool>{false, true}));
    EXPECT_EQ(LeaderboardWrapper::GetShown(), nullptr);

    for (const bool older : {false, true})
    {
        // The identifier has a newer and an older way into the view; both must end in the same
        // identifier and scope.
        gameservice::SetOffered(gameservice::Operation::ViewLeaderboardIdentifier, !older);
        Calls::ShowSpecificLeaderboardUI("high", 1);
        view = dynamic_cast<gameservice::GameCenterViewController*>(Root().GetPresentedViewController());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetLeaderboardIdentifier(), "high");
        EXPECT_EQ(view->GetLeaderboardTimeScope(), 1);
        // Needed for the next round: while a view is up, another show is ignored, and the older
        // form would be checked against the view of the newer one.
        view->GetDoneButton()->SendAction();
    }
}
