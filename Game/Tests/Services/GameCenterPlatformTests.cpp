// The game's platform over the game-service plug-in and the local game
// service: its state through the sign-in modes update by update, the
// request queue (refused while signed out, three boards served one request
// at a time, a failed board's other requests dropped, a score's settling
// time, a request without an answer), cleaned row names, achievements whose
// report failed, the cloud merge of two devices' profiles, the share queue:
// two screenshots shared one per update, an animated image with its texts
// in order, the history's animation through the queue, and the store's
// reachability.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonList.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/NativePlugins/GameCenterContext.h"
#include "Game/NativePlugins/GameCenterEntries.h"
#include "Game/NativePlugins/GifUpload.h"
#include "Game/NativePlugins/ShareSheets.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Services/GameCenterPlatform.h"
#include "Game/Services/PlayerProfile.h"
#include "Game/Tests/Services/ServicesTestSupport.h"
#include "Platform/GameService/GameService.h"
#include "Platform/GameService/GameServiceControl.h"
#include "Platform/GameService/Tests/GameServiceTestSupport.h"
#include "Platform/Host/ActivityViewController.h"
#include "Platform/Host/Tests/HostTestSupport.h"
#include "Platform/Host/Tests/Support/ShareSheetTestSupport.h"
#include "Platform/Host/View.h"
#include "Platform/Host/ViewController.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace GameTests::game_center_platform_tests
{

using Game::GameCenterPlatform;
using Game::Leaderboard;
using Game::LeaderboardState;
using Game::PlatformState;
using Game::ServiceRequestKind;
using gameservice_test::ServiceScope;
using quarn::Ref;
using quarn::Str;

// Five players on "high" (100..500 points) and on "low"; G:2 is a friend.
constexpr const char* kScores = R"({"scores": [
  {"leaderboard": "high", "playerID": "G:1", "alias": "Ann", "value": 100, "context": 0, "date": 1700000000},
  {"leaderboard": "high", "playerID": "G:2", "alias": "\u200eBo\u202b\u0007b", "value": 200, "context": 0, "date": 1700000000},
  {"leaderboard": "high", "playerID": "G:3", "alias": "\u200f\u202c", "value": 300, "context": 0, "date": 1700000000},
  {"leaderboard": "low", "playerID": "G:1", "alias": "Ann", "value": 40, "context": 0, "date": 1700000000}
]})";
// The only friend is the player whose score row carries the dirty alias. The friend mark must
// therefore come from matching playerID: the alias here is clean, while the score row's alias
// still has its marks in it.
constexpr const char* kFriends = R"({"friends": [{"playerID": "G:2", "alias": "Bob"}]})";

// Gives each test its own storage folder and service scope, and starts platforms from a fresh
// plug-in context. The platform is not started in SetUp, because several tests must first set a
// sign-in mode, add a saved game or switch cloud saves off.
class GameCenterPlatformTest : public services::ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        m_Service = std::make_unique<ServiceScope>();
        // Both files are written before the service is pointed at the folder, so whatever it reads
        // from there on already finds the scores and the friend.
        m_Service->WriteStorageFile("Scores.json", kScores);
        m_Service->WriteStorageFile("Friends.json", kFriends);
        gameservice::SetStorageFolder(m_Service->Storage());
        NativePlugins::GameCenterContext::ResetShared();
        // The callback is static, so it is called without a platform and what it stores can
        // outlive one. Setting 1 here gives each test a reachable store, whatever the test before
        // it left.
        GameCenterPlatform::OnStoreReachableChanged(1);
    }
    // Undoes SetUp in reverse: the shared context is reset while the service scope still exists,
    // then the scope goes, then the base fixture's state.
    void TearDown() override
    {
        NativePlugins::GameCenterContext::ResetShared();
        m_Service.reset();
        ServicesTest::TearDown();
    }

    // Returns a platform that has been initialised but not updated. The mode is set before Init,
    // so it already holds when the sign-in begins. The state is still Starting on return: a test
    // must let the service answer and then update the platform to see the result.
    Ref<GameCenterPlatform> Start(gameservice::SignIn mode = gameservice::SignIn::Silent)
    {
        gameservice::SetSignIn(mode);
        Ref<GameCenterPlatform> platform = quarn::New<GameCenterPlatform>();
        EXPECT_TRUE(platform->Init());
        return platform;
    }
    // One update of the game, then the service's answers.
    static void Step(const Ref<GameCenterPlatform>& platform)
    {
        platform->Update();
        // The answers arrive after the update, so the platform can act on them in the next Step at
        // the earliest. This is why many tests need two steps: one that starts a request and one
        // that finishes it.
        ServiceScope::Settle();
    }
    // A started platform, signed in, achievements loaded, cloud merged.
    Ref<GameCenterPlatform> SignedIn()
    {
        // The Settle after Start delivers the sign-in's answer, and the Step's update takes it up.
        // The Step's own Settle then delivers the answers to whatever that update asked for. The
        // check is an EXPECT because ASSERT macros cannot be used in a function that returns a
        // value.
        Ref<GameCenterPlatform> platform = Start();
        ServiceScope::Settle();
        Step(platform);
        EXPECT_EQ(platform->get_State(), PlatformState::SignedIn);
        return platform;
    }

    // "kind:board" of the request in flight, "-" for none.
    static std::string Current(const Ref<GameCenterPlatform>& platform)
    {
        // The kind is printed as the enum's number: 0 is a submitted score, 1 the top entry, 2 the
        // local player's entry and 3 the friends' entries. "3:high" thus means the friends of
        // board "high". A request in flight must have a board when this is called, because its id
        // is read without a check.
        const Ref<Game::ServiceRequest>& request = platform->currentRequest;
        if (!request)
            return "-";
        return std::to_string(std::int32_t(request->kind)) + ":" + Utf8(request->board->GetId());
    }

    // Gives the board's rows in the board's own order as "name:kind:score", so that one comparison
    // covers order, cleaned name, friend mark and value. Bob's row reads "Bob:2:200".
    static std::vector<std::string> Rows(const Ref<Leaderboard>& board)
    {
        std::vector<std::string> rows;
        for (std::int32_t i = 0; i < board->GetEntryCount(); ++i)
            rows.push_back(Utf8(board->GetEntry(i)->GetPlayerName()) + ":" +
                           std::to_string(board->GetEntry(i)->GetKind()) + ":" +
                           std::to_string(board->GetEntry(i)->GetScore()));
        return rows;
    }

    // Owned by the fixture and held by pointer, so that SetUp can create it after the base
    // fixture's set-up and TearDown can drop it before the base's tear-down.
    std::unique_ptr<ServiceScope> m_Service;
};

// Checks that the state changes only in an update that follows the service's answer. A silent
// sign-in ends in SignedIn and one that has a view to show in SignInAvailable, while a refusal
// leaves the platform in Starting.
TEST_F(GameCenterPlatformTest, TheStateFollowsTheSignInUpdateByUpdate)
{
    struct Case
    {
        gameservice::SignIn mode;
        std::vector<PlatformState> trace;  // after Init, after two updates with the service's answers between
    };
    const Case cases[] = {
        {gameservice::SignIn::Silent, {PlatformState::Starting, PlatformState::Starting, PlatformState::SignedIn}},
        {gameservice::SignIn::WithView,
         {PlatformState::Starting, PlatformState::Starting, PlatformState::SignInAvailable}},
        {gameservice::SignIn::Refused, {PlatformState::Starting, PlatformState::Starting, PlatformState::Starting}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        // All three modes run within one test, so SetUp does not run between them and the control
        // and the shared context are reset by hand. Both resets come before Start, which sets the
        // mode for this round.
        gameservice::ResetControl();
        NativePlugins::GameCenterContext::ResetShared();
        Ref<GameCenterPlatform> platform = Start(c.mode);
        std::vector<PlatformState> trace = {platform->get_State()};
        // Update and Settle are called separately here instead of through Step, because the state
        // has to be read between them. This first update has no answer to work on, so each mode
        // still shows Starting.
        platform->Update();
        trace.push_back(platform->get_State());
        ServiceScope::Settle();
        platform->Update();
        trace.push_back(platform->get_State());
        EXPECT_EQ(trace, c.trace);
    }
}

// A refused sign-in must turn away all four kinds of request at the call itself. A false return
// alone would not show that, so the queue is checked as well.
TEST_F(GameCenterPlatformTest, SubmittingWhileSignedOutQueuesNothing)
{
    Ref<GameCenterPlatform> platform = Start(gameservice::SignIn::Refused);
    // The refusal is delivered and then taken up by an update before anything is requested. The
    // requests thus meet a sign-in that has been answered, not one that is still pending.
    ServiceScope::Settle();
    Step(platform);
    auto board = quarn::New<Leaderboard>(Str("high"), nullptr);
    EXPECT_FALSE(platform->SubmitScore(board, 10, 0, false, true));
    EXPECT_FALSE(platform->RequestBoard(board));
    EXPECT_FALSE(platform->RequestLocalEntry(board, false));
    EXPECT_FALSE(platform->ReportAchievement(quarn::New<Game::AchievementState>(Str("a")), false));
    EXPECT_EQ(platform->requestQueue->Count(), 0);
}

// Follows the queue through a board that loads, one that fails and another that loads, to show
// that a failure in the middle neither stops the queue nor touches its neighbours.
TEST_F(GameCenterPlatformTest, BoardsAreServedOneRequestPerCompletionAndFinishAfterTheirLast)
{
    Ref<GameCenterPlatform> platform = SignedIn();
    auto high = quarn::New<Leaderboard>(Str("high"), nullptr);
    auto missing = quarn::New<Leaderboard>(Str("missing"), nullptr);
    auto low = quarn::New<Leaderboard>(Str("low"), nullptr);
    for (const Ref<Leaderboard>& board : {high, missing, low})
        ASSERT_TRUE(platform->RequestBoard(board));
    // One RequestBoard call queues three requests (top, friends, local), so three boards make 9.
    // The missing board is accepted as well: that it does not exist shows only when the service
    // answers.
    EXPECT_EQ(platform->requestQueue->Count(), 9);

    // Per update: the request in flight and the three boards' states.
    std::vector<std::string> trace;
    // Nine updates cover the whole run: high uses three requests, missing one and low three, which
    // makes 7 in flight. The eighth update finishes low's last request, and the ninth shows that
    // an idle queue stays idle.
    for (int update = 0; update < 9; ++update)
    {
        Step(platform);
        // The three digits are the states of high, missing and low: 0 until the board is finished,
        // 3 when loaded and 5 when failed. In "1:low 350" a single update has marked the missing
        // board failed, dropped its two waiting requests and started low's first.
        trace.push_back(Current(platform) + " " + std::to_string(std::int32_t(high->GetState())) +
                        std::to_string(std::int32_t(missing->GetState())) +
                        std::to_string(std::int32_t(low->GetState())));
    }
    // Top 1, friends 3, local 2; the missing board's first request fails
    // and drops its other two.
    EXPECT_EQ(trace, (std::vector<std::string>{"1:high 000", "3:high 000", "2:high 000", "1:missing 300", "1:low 350",
                                               "3:low 350", "2:low 350", "- 353", "- 353"}));
    // The total counts the board's scores, three on high and one on low. The failed board reports
    // -1, which keeps "never loaded" apart from a loaded board that has no scores.
    EXPECT_EQ(high->GetTotal(), 3);
    EXPECT_EQ(missing->GetTotal(), -1);
    EXPECT_EQ(low->GetTotal(), 1);
    // Rows by rank; names without direction marks and controls, an empty
    // name still a row; the friend marked 2.
    EXPECT_EQ(Rows(high), (std::vector<std::string>{":0:300", "Bob:2:200", "Ann:0:100"}));
}

// Drives the two waits that depend on the clock by setting the engine's real time by hand, so
// nothing sleeps. The clock must be set before the Step whose update is to see it.
TEST_F(GameCenterPlatformTest, AScoreFinishesOnlyAfterItsSettlingTimeAndASilentRequestFailsAfterThirtySeconds)
{
    Ref<GameCenterPlatform> platform = SignedIn();
    auto board = quarn::New<Leaderboard>(Str("high"), nullptr);
    EngineDouble::s_RealTime = 10.0f;
    // The false does not mean that the score was dropped: the next step finds it in flight as
    // "0:high". The return value must not be read as "queued" when the last argument is false.
    EXPECT_FALSE(platform->SubmitScore(board, 250, 0, false, false));
    Step(platform);  // starts; the native answer arrives
    ASSERT_EQ(Current(platform), "0:high");
    // The request was started and answered at 10.0. It is still held at 11.4 and gone at 11.6, so
    // the settling time lies between 1.4 and 1.6 seconds. The row at 10.0 shows that an answer
    // alone does not finish a score.
    for (const auto& [time, inFlight] :
         std::vector<std::pair<float, bool>>{{10.0f, true}, {11.4f, true}, {11.6f, false}})
    {
        EngineDouble::s_RealTime = time;
        Step(platform);
        EXPECT_EQ(Current(platform) != "-", inFlight) << time;
    }
    // A submitted score also ends with its board in Loaded, although none of the board's three
    // load requests was made.
    EXPECT_EQ(board->GetState(), LeaderboardState::Loaded);

    // An answer that never comes: the board fails after 30 s.
    gameservice::HoldCompletions(true);
    platform->RequestBoard(quarn::New<Leaderboard>(Str("low"), nullptr));
    // The board was created inside the call above, so it is fetched from the queue's head, where
    // its first request waits. This must happen before the Step, which moves that request out of
    // the queue and into flight.
    auto held = platform->requestQueue->Count() > 0 ? (*platform->requestQueue)[0]->board : nullptr;
    Step(platform);
    // The clock still stood at 11.6 when the request was started. At 41.0 it has waited 29.4
    // seconds and stays in flight; at 42.0 it has waited 30.4 seconds and fails.
    EngineDouble::s_RealTime = 41.0f;
    Step(platform);
    EXPECT_EQ(Current(platform), "1:low");
    EngineDouble::s_RealTime = 42.0f;
    Step(platform);
    EXPECT_EQ(held->GetState(), LeaderboardState::Failed);
    // Only the first of the board's three requests was ever started. The timeout drops the two
    // waiting ones too, just as an error answer does for the missing board.
    EXPECT_EQ(platform->requestQueue->Count(), 0);
    // The hold belongs to the service, not to the platform, so it is lifted here before the
    // fixture tears down.
    gameservice::HoldCompletions(false);
}

TEST_F(GameCenterPlatformTest, RowNamesLoseDirectionMarksAndControls)
{
    // Characters are removed, not replaced: a tab or line break leaves no space, so "tab\tnew"
    // becomes "tabnew". A control of two bytes (\xc2\x85) goes as a whole, and bytes that are not
    // valid UTF-8 are dropped, even a lead byte cut off at the end. Ordinary spaces, accents and
    // four-byte characters stay. A name made only of marks becomes empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Ann", "Ann"},
        {"\u200eA\u200fB\u202aC\u202bD\u202cE", "ABCDE"},
        {"\u2066x\u2069\u202d\u202e\u061c", "x"},
        {"tab\tnew\nline\x7f", "tabnewline"},
        {"c1\xc2\x85here", "c1here"},
        {"caf\xc3\xa9 \xf0\x9f\x9a\x87", "caf\xc3\xa9 \xf0\x9f\x9a\x87"},
        {"bad\xff\xc3", "bad"},
        {"\u200e\u200f", ""},
    };
    for (const auto& [name, cleaned] : cases)
        EXPECT_EQ(Utf8(GameCenterPlatform::CleanPlayerName(name.c_str())), cleaned) << name;
}

// The reported mark is set by the test, in the caller's place. The platform has to clear it when
// the report fails, so that the achievement counts as unreported and can be sent again.
TEST_F(GameCenterPlatformTest, AFailedAchievementReportClearsTheReportedMark)
{
    Ref<GameCenterPlatform> platform = SignedIn();
    auto progress = quarn::New<Game::AchievementState>(Str("a"));
    progress->reported = true;
    // Applies to the next report only. The second half of the test therefore sends the same
    // achievement object through a working service without undoing anything.
    gameservice::FailNext(gameservice::Call::ReportAchievements, "offline");
    ASSERT_TRUE(platform->ReportAchievement(progress, true));
    // The first step starts the report and lets the service answer. The second takes the answer,
    // ends the request and, on failure, clears the mark.
    Step(platform);
    Step(platform);
    EXPECT_EQ(Current(platform), "-");
    EXPECT_FALSE(progress->reported);
    EXPECT_EQ(GameCenterIsAchievementComplete("a"), 0);

    // The failure cleared the mark, so it is set again before the retry. A successful report
    // leaves it as it is, and the plug-in now counts the achievement as complete.
    progress->reported = true;
    platform->ReportAchievement(progress, true);
    Step(platform);
    Step(platform);
    EXPECT_TRUE(progress->reported);
    EXPECT_EQ(GameCenterIsAchievementComplete("a"), 1);
}

// Two profiles that differ in numbers, theme and palette meet. Numbers are united and the theme
// override is taken over, while the palette stays local. Counting the hooks shows what each merge
// announces.
TEST_F(GameCenterPlatformTest, TwoDevicesProfilesAreMergedAndTheNextWriteLeavesOneVersion)
{
    // The other device's profile: number 2 and the theme override.
    auto other = quarn::New<Game::PlayerProfile>();
    other->AddNumber(2);
    other->ThemeOverride = true;
    other->AlternatePalette = true;
    const std::string otherJson = Game::JsonAccess::Serialize(other->ToJson())->ToUtf8();
    // The saved game's name is how the platform finds this version, so it must be "Profile" here.
    // The device name only tells the versions apart in the check further down.
    gameservice::AddSavedGameVersion("Profile", "Tablet",
                                     std::vector<std::uint8_t>(otherJson.begin(), otherJson.end()));
    Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
    store->GetProfile()->AddNumber(1);

    // The counters are static so that the hook lambdas can reach them without a capture. Being
    // static they also outlive the test, so they are set to 0 before the hooks are installed, in
    // case the test is run again in the same process.
    static int s_Refreshes;
    static int s_Merges;
    s_Refreshes = s_Merges = 0;
    Game::g_ScreenRefreshHook = [] { ++s_Refreshes; };
    Game::g_CloudMergedHook = [] { ++s_Merges; };

    Ref<GameCenterPlatform> platform = Start();
    // Written before the merge: held, not sent (it would resolve the
    // tablet's copy unread).
    store->SaveProfile();
    // Settle has not run since Start, so the list of saved games has not arrived and the save can
    // only be held.
    ASSERT_TRUE(platform->heldCloudProfile);
    ServiceScope::Settle();
    // The answers have been delivered, yet nothing is merged: the merge runs in an update, not in
    // the service's completion. A test must call Step before it looks at the merged profile.
    EXPECT_FALSE(platform->cloudMerged);
    Step(platform);
    EXPECT_TRUE(platform->cloudMerged);
    EXPECT_FALSE(platform->heldCloudProfile);
    EXPECT_TRUE(store->GetProfile()->ContainsNumber(1));
    EXPECT_TRUE(store->GetProfile()->ContainsNumber(2));
    EXPECT_TRUE(store->GetProfile()->ThemeOverride);
    EXPECT_FALSE(store->GetProfile()->AlternatePalette) << "the palette stays this device's";
    EXPECT_EQ(s_Refreshes, 1) << "the theme changed";
    EXPECT_EQ(s_Merges, 1);

    // The merge's save resolved the tablet's version into this one.
    std::vector<std::string> devices;
    // The callback fills a local vector by reference and runs only during the Settle below. That
    // Settle must come before the vector is read, and before the function ends and the reference
    // dangles.
    gameservice::LocalPlayer::Local().FetchSavedGames(
        [&](std::vector<gameservice::SavedGamePtr> games, gameservice::OptionalError) {
            for (const gameservice::SavedGamePtr& game : games)
                devices.push_back(game->GetDeviceName());
        });
    ServiceScope::Settle();
    // "Linux" is this device's name. Had the tablet's version not been resolved, the list would
    // hold a second entry.
    EXPECT_EQ(devices, std::vector<std::string>{"Linux"});

    // A resume fetches again and merges again.
    platform->SetAppActive(true);
    EXPECT_FALSE(platform->cloudMerged);
    ServiceScope::Settle();
    Step(platform);
    EXPECT_TRUE(platform->cloudMerged);
    EXPECT_EQ(s_Refreshes, 1) << "nothing changed the second time";
    EXPECT_EQ(s_Merges, 2);
    // Both hooks are globals, so they are cleared before another test's merge could call them.
    Game::g_ScreenRefreshHook = nullptr;
    Game::g_CloudMergedHook = nullptr;
}

// Builds a profile whose three lists each exceed what is read from a copy, and checks that each
// one is cut, that the cuts share one log line and that the rest is still merged.
TEST_F(GameCenterPlatformTest, AHostileCloudCopyIsMergedWithinTheBoundsAndReportedOnce)
{
    // Every list beyond its bound (far beyond real use), an achievement
    // without an id first.
    std::string hostile = R"({"numbers":[)";
    // Writes 4196 numbers, from 0 to 4195, where 4096 are read. Only the first goes without a
    // comma. The achievements below need no such case, because the entry without an id already
    // opens their list.
    for (std::int32_t i = 0; i < Game::PlayerProfile::kMaxReadNumbers + 100; ++i)
        hostile += (i == 0 ? "" : ",") + std::to_string(i);
    hostile += R"(],"achievements":[{"unlocked":true})";
    for (std::int32_t i = 0; i < Game::PlayerProfile::kMaxReadAchievements + 50; ++i)
        hostile += R"(,{"id":"a)" + std::to_string(i) + R"(","unlocked":true})";
    hostile += R"(],"weekly":{)";
    for (std::int32_t i = 0; i < Game::PlayerProfile::kMaxReadWeeklyResults + 20; ++i)
        hostile += (i == 0 ? "\"w" : ",\"w") + std::to_string(i) + R"(":{"score":1})";
    hostile += "}}";
    // The copy must stay under the size limit for whole profiles. Otherwise its size could get it
    // turned away, and the limits on the single lists would never be reached.
    ASSERT_LT(hostile.size(), std::size_t(GameCenterPlatform::kMaxCloudProfileBytes));
    gameservice::AddSavedGameVersion("Profile", "Tablet", std::vector<std::uint8_t>(hostile.begin(), hostile.end()));

    Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
    Ref<GameCenterPlatform> platform = Start();
    ServiceScope::Settle();
    {
        // The capture surrounds only the Step in which the merge runs, so the count is not
        // disturbed by lines logged during the start.
        LogCapture log;
        Step(platform);
        std::vector<std::string> cut;
        for (const std::string& line : log.Texts())
            if (line.find("A cloud profile") != std::string::npos)
                cut.push_back(line);
        // An ASSERT, because the next check reads the first element.
        ASSERT_EQ(cut.size(), 1u) << "one report for the copy";
        EXPECT_NE(cut[0].find("numbers beyond 4096, achievements beyond 1024, weekly beyond 256"), std::string::npos)
            << cut[0];
    }
    EXPECT_TRUE(platform->cloudMerged);
    Ref<Game::PlayerProfile> merged = store->GetProfile();
    // The numbers kept are 0 to 4095. Of the achievements 1024 entries are read, and the one
    // without an id is among them because it comes first: it uses up a place and is then dropped,
    // which leaves 1023, a0 to a1022.
    EXPECT_EQ(merged->numbers->Count(), Game::PlayerProfile::kMaxReadNumbers);
    EXPECT_EQ(merged->achievements->Count(), Game::PlayerProfile::kMaxReadAchievements - 1)
        << "less the one without id";
    // The weekly results are checked against another constant than the reading limit of 256: how
    // many are read from a copy and how many a profile keeps are two separate bounds.
    EXPECT_EQ(merged->weekly->Count(), Game::PlayerProfile::kMaxWeeklyResults);
    EXPECT_FALSE(merged->FindAchievement(nullptr)) << "an entry without an id was not taken";
}

// Covers both ends of readiness: with cloud saves off nothing is waited for, and with them on a
// new player's platform waits until the saved games have been listed.
TEST_F(GameCenterPlatformTest, WithCloudSavesOffTheMergeIsSkippedAndReadyAtOnce)
{
    Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
    store->SetCloudEnabled(false);
    gameservice::AddSavedGameVersion("Profile", "Tablet", std::vector<std::uint8_t>{'{', '}'});
    Ref<GameCenterPlatform> platform = Start();
    // Asked before any answer or update, so readiness cannot depend on the service when cloud
    // saves are off.
    EXPECT_TRUE(platform->IsReady());
    ServiceScope::Settle();
    Step(platform);
    // The flag is set although nothing was merged. It means that no merge is outstanding, not that
    // a cloud copy was read.
    EXPECT_TRUE(platform->cloudMerged);
    EXPECT_EQ(GameCenterGetCloudFileCount("Profile"), 1) << "nothing written, nothing resolved";

    // With cloud saves on, a fresh player waits for the list.
    store->SetCloudEnabled(true);
    // Without a fresh context the second platform would find the sign-in the first one has already
    // completed, and would not go through the start again.
    NativePlugins::GameCenterContext::ResetShared();
    gameservice::HoldCompletions(true);
    Ref<GameCenterPlatform> fresh = Start();
    EXPECT_FALSE(fresh->IsReady());
    gameservice::HoldCompletions(false);
    ServiceScope::Settle();
    // Settle alone is enough here: readiness follows the arrival of the list, while the merge
    // itself still waits for an update.
    EXPECT_TRUE(fresh->IsReady());
    EXPECT_TRUE(store->HasPlayed()) << "a cloud profile exists";
}

// The static callback only records the value, which CanReachStore shows at once. Subscribers are
// told from the platform's own update, so their code does not run inside the native callback.
TEST_F(GameCenterPlatformTest, TheStoreReachableEventFollowsAtTheNextUpdate)
{
    Ref<GameCenterPlatform> platform = SignedIn();
    std::vector<bool> events;
    platform->add_StoreReachableChanged(quarn::MakeDelegate<void(Ref<Game::Platform>, bool)>(
        [&events](Ref<Game::Platform>, bool reachable) { events.push_back(reachable); }));
    GameCenterPlatform::OnStoreReachableChanged(0);
    EXPECT_FALSE(platform->CanReachStore());
    EXPECT_TRUE(events.empty());
    platform->Update();
    GameCenterPlatform::OnStoreReachableChanged(1);
    // The same value twice between two updates gives a single event, and the last update, with
    // nothing changed, gives none. Two events therefore come out of three callbacks and three
    // updates.
    GameCenterPlatform::OnStoreReachableChanged(1);
    platform->Update();
    platform->Update();
    EXPECT_EQ(events, (std::vector<bool>{false, true}));
}

TEST_F(GameCenterPlatformTest, KeepAwakeAndTheLogCallback)
{
    Ref<GameCenterPlatform> platform = SignedIn();
    platform->set_KeepAwake(true);
    EXPECT_TRUE(platform->get_KeepAwake());
    platform->set_KeepAwake(false);
    EXPECT_FALSE(platform->get_KeepAwake());
    // The log entry reads the plug-in's buffer, also from a thread the
    // runtime does not know.
    std::thread logger([] { GameCenterPlatform::OnNativeLog(); });
    // The thread is joined before the buffer is read, so the log entry has finished with it by
    // then.
    logger.join();
    // The returned string belongs to the caller and is released with free, not delete. It is
    // checked for null first, because building a std::string from a null pointer is undefined.
    char* copy = GameCenterCopyString();
    ASSERT_NE(copy, nullptr);
    // With a start position of 0, rfind can match only at the very beginning, so this checks for a
    // prefix.
    EXPECT_EQ(std::string(copy).rfind("GameCenterContext: ", 0), 0u);
    std::free(copy);
}

// Kept outside the tests because the query is handed over as the plain function OutboxPath, which
// cannot carry a test's local path. A test sets it before installing the query.
std::string s_OutboxPath;
std::string OutboxPath()
{
    return s_OutboxPath;
}

// A test's outbox query for its scope; the game's own is put back for the
// tests that follow (they ask the game's query).
struct OutboxQueryScope
{
    // Installing returns the query that was in place, so one call both sets the new one and
    // remembers the old one for the destructor.
    explicit OutboxQueryScope(host::OutboxFolderQuery query) : previous(host::SetOutboxFolderQuery(query)) {}
    ~OutboxQueryScope() { host::SetOutboxFolderQuery(previous); }
    // Copying is ruled out because a copy's destructor would put the old query back while the
    // first scope is still in use.
    OutboxQueryScope(const OutboxQueryScope&) = delete;
    OutboxQueryScope& operator=(const OutboxQueryScope&) = delete;
    host::OutboxFolderQuery previous;
};

TEST_F(GameCenterPlatformTest, TwoScreenshotsTakenBetweenTwoUpdatesAreSharedByTheNextTwo)
{
    host_test::TemporaryFolder outbox;
    s_OutboxPath = outbox.Path() + "/Shared";
    // The helpers that list and read the outbox have a path of their own. It must equal the one
    // the query answers, or they would look in another folder than the one the share writes to.
    share_sheet_test::s_Outbox = s_OutboxPath;
    const OutboxQueryScope outboxQuery(&OutboxPath);
    // With an activity chosen in advance the share completes without anyone picking from the
    // sheet, so the test only has to drain until it is done.
    host::SetChosenActivity(std::string(host::kActivityTypeSaveToCameraRoll));
    auto window = std::make_shared<host::Window>(host::Rect{{0, 0}, {480, 320}});  // quarn-lint: allow (host objects)
    auto root = std::make_shared<host::ViewController>();                          // quarn-lint: allow (host objects)
    window->SetRootViewController(root);
    window->MakeKeyAndVisible();

    Ref<GameCenterPlatform> platform = SignedIn();
    for (char which : {'1', '2'})
    {
        // The length 9 covers the signature and the dash, and the last byte becomes '1' or '2'.
        // That byte is what later tells the two files apart.
        const std::string png = std::string("\x89PNG\r\n\x1a\n-", 9) + which;
        auto media = quarn::New<Game::SharedMedia>();
        media->bytes = quarn::Array<std::uint8_t>::New(std::int32_t(png.size()));
        std::memcpy(media->bytes->Data(), png.data(), png.size());
        // Both go into the queue with no update between them, as two screenshots in the same frame
        // would.
        platform->shareQueue->Add(media);
    }
    std::vector<std::size_t> shared;
    for (int update = 0; update < 3; ++update)
    {
        platform->Update();
        // Waits until sharing is possible again before the next update, so the counts show the
        // queue's pace and not an unfinished share. One file appears in each of the first two
        // updates, and the third finds the queue empty.
        EXPECT_TRUE(share_sheet_test::DrainUntil([] { return CanShareImage() == 1; }));
        shared.push_back(share_sheet_test::OutboxFiles().size());
    }
    EXPECT_EQ(shared, (std::vector<std::size_t>{1, 2, 2}));
    EXPECT_EQ(share_sheet_test::Read(s_OutboxPath + "/" + share_sheet_test::OutboxFiles()[1]).back(), '2');

    window->SetRootViewController(nullptr);
}

std::string s_CachePath;
// Reads the path at the moment of the call, so a test changes the engine's answer just by
// assigning s_CachePath.
quarn::String* TemporaryCachePath()
{
    return quarn::Str(s_CachePath).Get();
}

void AnswerTemporaryCachePath()
{
    // The static initialiser registers the call once per process, however many tests ask for it.
    // The registration stays in place afterwards, so a test that relies on the path has to set
    // s_CachePath itself.
    static const bool s_Registered = [] {
        quarn::ScriptingAddInternalCall("OmbraEngine.Application::get_temporaryCachePath", &TemporaryCachePath);
        return true;
    }();
    (void)s_Registered;
}

TEST_F(GameCenterPlatformTest, AnAnimatedImageIsWrittenToTheCacheAndSharedWithItsTextsInOrder)
{
    AnswerTemporaryCachePath();
    host_test::TemporaryFolder folder;
    host_test::ApplicationFoldersScope folders{folder.Path() + "/root"};
    s_CachePath = folder.Path();
    auto window = std::make_shared<host::Window>(host::Rect{{0, 0}, {480, 320}});  // quarn-lint: allow (host objects)
    auto root = std::make_shared<host::ViewController>();                          // quarn-lint: allow (host objects)
    window->SetRootViewController(root);
    window->MakeKeyAndVisible();
    // No activity is chosen in advance, so the sheet stays open and its texts can be checked
    // before the test closes it.
    host::SetChosenActivity(std::nullopt);
    Ref<Game::LocalisationManager> manager = Game::LocalisationManager::GetInstance();
    // The localisation manager is shared, so its table is kept here and put back at the end. The
    // replacement gives each text a different word, so two texts swapped on the way to the sheet
    // would be noticed.
    Ref<Game::LocaleInfo> saved = manager->GetCurrentTable();
    manager->SetCurrentTable(Game::LocaleInfo::FromJson(Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(
        Str(R"({"id": "en", "texts": {"ShareMessage": "look", "ShareDone": "done", "ShareCancel": "cancel",
                "ShareFailedTitle": "failed", "ShareFailedMessage": "not sent"}})")))));

    Ref<GameCenterPlatform> platform = SignedIn();
    // The lengths 10 and 6 are needed because the data contains zero bytes, at which a plain
    // literal would end. The zero, the line break and the dashes must all reach the file
    // unchanged, which the comparison of the 16 bytes checks.
    const std::string gif = std::string("GIF89a\x01\x00\x01\x00", 10) + std::string("\x00\r\n--\x3b", 6);
    auto bytes = quarn::Array<std::uint8_t>::New(std::int32_t(gif.size()));
    std::memcpy(bytes->Data(), gif.data(), gif.size());
    EXPECT_TRUE(platform->SaveAnimatedImage(bytes, Str("clip.gif")));
    EXPECT_FALSE(platform->GetAnimatedImageSavedText().text) << "no saved-file notice";
    // One update both writes the file and opens the sheet, so no draining is needed before the
    // checks. The file gets the platform's fixed name, not the "clip.gif" that was passed in.
    platform->Update();
    EXPECT_EQ(share_sheet_test::Read(folder.Path() + "/" + std::string(GameCenterPlatform::kGifFileName)), gif);
    EXPECT_TRUE(NativePlugins::IsGifSheetOpen());
    const NativePlugins::GifShareTexts& texts = NativePlugins::GetShareGifTexts();
    EXPECT_EQ(texts.cancelTitle, "cancel");
    EXPECT_EQ(texts.dismissTitle, "done");
    EXPECT_EQ(texts.failureTitle, "failed");
    EXPECT_EQ(texts.failureMessage, "not sent");
    // The entry has left the queue although its sheet is still open.
    EXPECT_EQ(platform->shareQueue->Count(), 0);

    // An empty activity closes the sheet without a choice. The drain then waits until the plug-in
    // no longer counts it as open, so the next test does not start with a sheet in the way.
    if (auto* sheet = dynamic_cast<host::ActivityViewController*>(root->GetPresentedViewController()))
        sheet->ChooseActivity("");
    share_sheet_test::DrainUntil([] { return !NativePlugins::IsGifSheetOpen(); });
    manager->SetCurrentTable(saved);
    host::SetChosenActivity(std::string(host::kActivityTypeSaveToCameraRoll));
    window->SetRootViewController(nullptr);
}

TEST_F(GameCenterPlatformTest, AnAnimatedImageWithoutACachesFolderIsDroppedUnwritten)
{
    // The engine answers an empty path when it cannot make the folder: the
    // file would otherwise go to "/share.gif".
    AnswerTemporaryCachePath();
    s_CachePath.clear();
    // A sheet could be presented: only the missing folder stops the share.
    auto window = std::make_shared<host::Window>(host::Rect{{0, 0}, {480, 320}});  // quarn-lint: allow (host objects)
    auto root = std::make_shared<host::ViewController>();                          // quarn-lint: allow (host objects)
    window->SetRootViewController(root);
    window->MakeKeyAndVisible();
    Ref<GameCenterPlatform> platform = SignedIn();
    const std::string gif = "GIF89a";
    auto bytes = quarn::Array<std::uint8_t>::New(std::int32_t(gif.size()));
    std::memcpy(bytes->Data(), gif.data(), gif.size());
    // True means only that the image was queued. The missing folder is noticed in the update,
    // which drops the entry instead of keeping it for another try.
    EXPECT_TRUE(platform->SaveAnimatedImage(bytes, Str("clip.gif")));
    platform->Update();
    EXPECT_EQ(platform->shareQueue->Count(), 0);
    EXPECT_FALSE(NativePlugins::IsGifSheetOpen());
    EXPECT_FALSE(root->GetPresentedViewController());
    window->SetRootViewController(nullptr);
}

// The history's animation goes to the share queue on the game service's
// platform (the outbox is written only once the sheet takes it), and into
// the outbox at once on the base platform; nothing is shared without bytes.
TEST_F(GameCenterPlatformTest, AnAnimationSharedFromTheHistoryWaitsInTheServicePlatformsQueue)
{
    host_test::TemporaryFolder outbox;
    s_OutboxPath = outbox.Path() + "/Shared";
    share_sheet_test::s_Outbox = s_OutboxPath;
    const OutboxQueryScope outboxQuery(&OutboxPath);
    const std::string gif = "GIF89a-history";
    auto bytes = quarn::Array<std::uint8_t>::New(std::int32_t(gif.size()));
    std::memcpy(bytes->Data(), gif.data(), gif.size());

    Ref<GameCenterPlatform> platform = SignedIn();
    // Without bytes the call is refused before anything enters the queue, even though a caption
    // was given.
    EXPECT_FALSE(platform->ShareAnimatedImage(nullptr, Str("caption")));
    EXPECT_EQ(platform->shareQueue->Count(), 0);
    EXPECT_TRUE(platform->ShareAnimatedImage(bytes, Str("caption")));
    ASSERT_EQ(platform->shareQueue->Count(), 1);
    EXPECT_TRUE((*platform->shareQueue)[0]->isAnimated);
    // The queue holds the very array that was passed in, not a copy, so a caller that changed the
    // bytes before the next update would change what is shared.
    EXPECT_EQ((*platform->shareQueue)[0]->bytes.Get(), bytes.Get());
    EXPECT_TRUE(share_sheet_test::OutboxFiles().empty()) << "the sheet writes it, not the platform";

    Ref<Game::Platform> base = quarn::New<Game::Platform>();
    EXPECT_TRUE(base->ShareAnimatedImage(bytes, Str("caption")));
    // The base platform has no queue, so both files exist as soon as the call returns. The caption
    // goes into a text file with the animation's own stem, which is how the two belong together.
    EXPECT_EQ(share_sheet_test::OutboxFiles(), (std::vector<std::string>{"network-1.gif", "network-1.txt"}));
    EXPECT_EQ(share_sheet_test::Read(s_OutboxPath + "/network-1.txt"), "caption");
    EXPECT_EQ(platform->shareQueue->Count(), 1);
}

// The service refuses reports of ids its catalogue does not list: every
// achievement the game reports (its catalogue's and the two challenge ones)
// is in the catalogue the game's data folder carries.
TEST(GameServiceCatalogue, ListsEveryAchievementTheGameReports)
{
    // A file that cannot be opened leaves the text empty and does not throw. The lambda below
    // accepts a missing dictionary and returns an empty set, so the failure shows in the checks on
    // the sets.
    auto read = [](const std::string& path) {
        std::ifstream file(std::string(OMBRA_ASSETS_FOLDER) + "/" + path);
        std::stringstream text;
        text << file.rdbuf();
        return Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(Str(text.str())));
    };
    // The key is a parameter because the two files name the same thing differently: "id" in the
    // game's list, "identifier" in the catalogue.
    auto ids = [](const Ref<Game::JsonDict>& file, const char* key) {
        std::set<std::string> found;
        Ref<Game::JsonList> list = file ? file->GetList(Str("achievements")) : nullptr;
        for (std::int32_t i = 0; list && i < list->Count(); ++i)
            found.insert(Utf8(list->GetDict(i)->GetString(Str(key))));
        return found;
    };
    std::set<std::string> reported = ids(read("Game/Achievements/achievements.json"), "id");
    // With an empty set the loop below would check next to nothing and the test would pass, so a
    // missing or unreadable list has to stop it here.
    ASSERT_FALSE(reported.empty());
    reported.insert(Game::RemoteFetch::kDailyAchievement);
    reported.insert(Game::RemoteFetch::kWeekdayAchievement);
    const std::set<std::string> listed = ids(read("Game/GameService/Catalogue.json"), "identifier");
    // Checked in one direction only: the catalogue may list achievements the game does not report.
    for (const std::string& id : reported)
        EXPECT_EQ(listed.count(id), 1u) << id;
}

// A board the catalogue does not list fails to load: every score board of
// the shipped maps (classic and expert, the ids the maps make of their
// board names) is in the catalogue.
TEST(GameServiceCatalogue, ListsEveryBoardOfTheShippedMaps)
{
    auto read = [](const std::filesystem::path& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(Str(text.str())));
    };
    std::set<std::string> listed;
    Ref<Game::JsonDict> catalogue = read(std::string(OMBRA_ASSETS_FOLDER) + "/Game/GameService/Catalogue.json");
    Ref<Game::JsonList> boards = catalogue ? catalogue->GetList(Str("leaderboards")) : nullptr;
    for (std::int32_t i = 0; boards && i < boards->Count(); ++i)
        listed.insert(Utf8(boards->GetDict(i)->GetString(Str("identifier"))));
    std::set<std::string> needed;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(OMBRA_ASSETS_FOLDER) + "/Game/Maps"))
    {
        Ref<Game::JsonDict> map = read(entry.path());
        Ref<quarn::String> name = map ? map->GetString(Str("leaderboard")) : nullptr;
        // An entry that does not parse as a dictionary, or a map without a leaderboard name, needs
        // no board and is passed over.
        if (!name)
            continue;
        auto definition = quarn::New<Game::MapDefinition>();
        // Only the name is filled in, and the game's own GetLeaderboardId makes the ids from it. A
        // change to how ids are formed is thus checked against the catalogue without touching this
        // test.
        definition->leaderboardName = name;
        for (std::int32_t mode : {Game::MapDefinition::kClassicBoardMode, Game::MapDefinition::kExpertBoardMode})
            needed.insert(Utf8(definition->GetLeaderboardId(mode)));
    }
    // Guards against a loop over nothing: if the maps were not found, the set would be empty and
    // the check below would pass.
    EXPECT_GE(needed.size(), 6u) << "three maps with boards, two modes each";
    for (const std::string& id : needed)
        EXPECT_EQ(listed.count(id), 1u) << id;
}

}  // namespace GameTests::game_center_platform_tests
