// The game-service context over a scripted local game service: sign-in in
// its three modes, achievements complete at once (and taken back when the
// report fails), the three page requests with their scopes and ranges, the
// pool of 100 entries and their names, cloud fetch states, resolving writes
// and retried writes, the achievements view and the log buffer.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Game/NativePlugins/GameCenterContext.h"
#include "Platform/GameService/GameService.h"
#include "Platform/GameService/GameServiceControl.h"
#include "Platform/GameService/GameServiceViews.h"
#include "Platform/GameService/Tests/GameServiceTestSupport.h"
#include "Platform/Host/View.h"
#include "Platform/Host/ViewController.h"

using namespace NativePlugins;
using gameservice_test::ServiceScope;

namespace game_center_context_tests
{
using Bytes = std::vector<std::uint8_t>;

// Twelve players "P1".."P12" with 100..1200 points on "high", scored now;
// P3 and P5 are the local player's friends.
std::string ScoresFile()
{
    // The entries are joined by hand, with a comma before each entry but the first. For i = 3 the
    // entry has playerID "G:3", alias "P3" and value 300.
    std::string scores;
    for (int i = 1; i <= 12; ++i)
        scores += std::string(i > 1 ? "," : "") + R"({"leaderboard": "high", "playerID": "G:)" + std::to_string(i) +
                  R"(", "alias": "P)" + std::to_string(i) + R"(", "value": )" + std::to_string(i * 100) +
                  R"(, "context": 0, "date": 1700000000})";
    return R"({"scores": [)" + scores + "]}";
}
// The IDs have the same "G:" form as those in ScoresFile. That link is what makes P3 and P5 come
// back marked "F" when scores are loaded, so a change to the form must be made in both places.
constexpr const char* kFriendsFile =
    R"({"friends": [{"playerID": "G:3", "alias": "P3"}, {"playerID": "G:5", "alias": "P5"}]})";

// Fixture with a fresh context, a key window with an empty root controller, and a service whose
// storage holds the scores and friends above. Tests arm failures or delays on the service, call
// the context, then let time run through ServiceScope.
class GameCenterContextTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the context exists before the storage is
    // filled. That works because the tests start it later, by which time the files and the storage
    // folder are in place. The two statics outlive a test and are reset here, or lines from the
    // previous test would satisfy Logged.
    GameCenterContextTest()
    {
        m_Service.WriteStorageFile("Scores.json", ScoresFile());
        m_Service.WriteStorageFile("Friends.json", kFriendsFile);
        gameservice::SetStorageFolder(m_Service.Storage());
        m_Window->SetRootViewController(m_Root);
        m_Window->MakeKeyAndVisible();
        s_Logs.clear();
        s_Current = m_Context.get();
    }
    // The context goes first, while the window and the service it works with are still alive.
    // s_Current is cleared so that it doesn't point at the destroyed context between tests.
    ~GameCenterContextTest() override
    {
        m_Context.reset();
        s_Current = nullptr;
        m_Window->SetRootViewController(nullptr);
    }

    void Start()
    {
        // The start only sets requests going; their answers arrive in Settle. A test that needs to
        // see a state in between calls the parts itself or holds the completions.
        m_Context->StartWithLog(&Log);
        ServiceScope::Settle();
    }

    // The lines the context logged (without its prefix).
    static void Log()
    {
        // The log function takes no arguments, so it finds the context through s_Current and reads
        // the line from its buffer. Whoever replaces m_Context must therefore set s_Current before
        // the next start. The prefix "GameCenterContext: " is 19 characters long; a line without
        // it is kept with a marker, so an exact comparison in Logged fails visibly.
        const std::string line = s_Current->GetLogBuffer();
        s_Logs.push_back(line.rfind("GameCenterContext: ", 0) == 0 ? line.substr(19) : "<no prefix> " + line);
    }
    // Matches whole lines, not parts of them, among those gathered since the last clear. It says
    // nothing about order or how often a line came.
    static bool Logged(const std::string& line)
    {
        return std::find(s_Logs.begin(), s_Logs.end(), line) != s_Logs.end();
    }

    // "name:score:rank:L/F/-" of the entries of the last load.
    std::vector<std::string> Entries() const
    {
        // After a failed load the count is -1, so the loop doesn't run and the result is empty,
        // the same as for a load without entries. Tests that must tell these apart read the count
        // itself.
        std::vector<std::string> rows;
        for (int i = 0; i < m_Context->GetLeaderboardEntryCount(); ++i)
        {
            // The entry belongs to the context's pool, so its values are copied into strings here.
            // The local mark wins over the friend mark if both are set.
            const LeaderboardEntry* entry = m_Context->GetRetrievedLeaderboardEntry(i);
            rows.push_back(std::string(entry->name) + ":" + std::to_string(entry->score) + ":" +
                           std::to_string(entry->rank) + ":" +
                           (entry->isLocal    ? "L"
                            : entry->isFriend ? "F"
                                              : "-"));
        }
        return rows;
    }

    // "device:bytes" of the service's versions of `name`.
    static std::vector<std::string> ServiceVersions(const std::string& name)
    {
        // Asks the service directly, past the context, to see what is really stored and not what
        // the context believes.
        std::vector<std::string> versions;
        gameservice::LocalPlayer::Local().FetchSavedGames([&](std::vector<gameservice::SavedGamePtr> games,
                                                              gameservice::OptionalError) {
            // Loading the data is a second asynchronous step inside the first. The device name is
            // captured by value because the game list is gone by the time the data arrives.
            for (const gameservice::SavedGamePtr& game : games)
                if (game->GetName() == name)
                    game->LoadData([&versions, device = game->GetDeviceName()](Bytes data, gameservice::OptionalError) {
                        versions.push_back(device + ":" + std::string(data.begin(), data.end()));
                    });
        });
        // The callbacks hold references to `versions` and `name`, so they have to run before this
        // function returns. Settle runs both steps, the list and the data.
        ServiceScope::Settle();
        return versions;
    }

    // Declared first so that it is built before the context and destroyed after it; the order of
    // these members matters.
    ServiceScope m_Service;
    std::shared_ptr<host::Window> m_Window = std::make_shared<host::Window>(host::Rect{{0, 0}, {480, 320}});
    std::shared_ptr<host::ViewController> m_Root = std::make_shared<host::ViewController>();
    std::unique_ptr<GameCenterContext> m_Context = std::make_unique<GameCenterContext>();
    // Static because the log function is a plain function pointer and can't carry an object.
    static inline GameCenterContext* s_Current = nullptr;
    static inline std::vector<std::string> s_Logs;
};

TEST_F(GameCenterContextTest, SignInModesSetTheFlagsTheGamePolls)
{
    // One row per sign-in mode. `waitsWithView` is expected of both CanAuthenticate and
    // Authenticate, and `signedIn` of the three availability flags, so a mode can't set one flag
    // without the others.
    struct Case
    {
        gameservice::SignIn mode;
        bool waitsWithView;
        bool signedIn;
        const char* line;
    };
    const Case cases[] = {
        {gameservice::SignIn::Silent, false, true, "GKLocalPlayer.authenticateHandler: local player is authenticated."},
        {gameservice::SignIn::WithView, true, false,
         "GKLocalPlayer.authenticateHandler: UIViewController present, not logged in."},
        {gameservice::SignIn::Refused, false, false,
         "GKLocalPlayer.authenticateHandler: local player is not authenticated."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        // Each mode needs a service and a context without traces of the mode before. The clock is
        // set again after the reset so that the times stay fixed.
        gameservice::ResetControl();
        gameservice::SetNow(gameservice_test::kTestNow);
        // The new context is built before the old one is destroyed, and s_Current points at the
        // old one until the next line.
        m_Context = std::make_unique<GameCenterContext>();
        s_Current = m_Context.get();
        s_Logs.clear();
        // The mode has to be chosen before Start, since the start is what begins the sign-in.
        gameservice::SetSignIn(c.mode);
        // Before a start with a log function there is no buffer, which is told by null and not by
        // an empty string.
        EXPECT_EQ(m_Context->GetLogBuffer(), nullptr);
        Start();
        EXPECT_TRUE(Logged(c.line));
        EXPECT_EQ(m_Context->CanAuthenticate(), c.waitsWithView);
        EXPECT_EQ(m_Context->IsAvailable(), c.signedIn);
        EXPECT_EQ(m_Context->AreAchievementsAvailable(), c.signedIn);
        EXPECT_EQ(m_Context->AreFriendsAvailable(), c.signedIn);
        // The two friends come from Friends.json and are there only once the player is signed in.
        EXPECT_EQ(m_Context->GetFriendIds().size(), c.signedIn ? 2u : 0u);
        // True means that a waiting view was presented. With the player signed in or refused there
        // is nothing to present, and the answer is false.
        EXPECT_EQ(m_Context->Authenticate(), c.waitsWithView);
        if (!c.waitsWithView)
            continue;
        // The waiting view is presented on the root controller; its Done
        // button signs the player in.
        auto* view = dynamic_cast<gameservice::SignInViewController*>(m_Root->GetPresentedViewController());
        ASSERT_NE(view, nullptr);
        // Stands for the player pressing the button. The context learns of the sign-in through the
        // service's answer, so the flags are read after Settle.
        view->GetDoneButton()->SendAction();
        ServiceScope::Settle();
        EXPECT_TRUE(m_Context->IsAvailable());
        EXPECT_FALSE(m_Context->CanAuthenticate());
        EXPECT_TRUE(m_Context->AreAchievementsAvailable());
    }
}

TEST_F(GameCenterContextTest, AchievementsAreCompleteAtOnceAndAFailedReportTakesThemBack)
{
    Start();
    // Before the first report nothing counts as complete, so a game can't take the initial state
    // for a finished request.
    EXPECT_FALSE(m_Context->IsAchievementRequestComplete());
    // The achievement counts as complete before the service has answered, while the request flag
    // stays false until the answer is in. The two questions are independent.
    EXPECT_TRUE(m_Context->CompleteAchievement("a", true));
    EXPECT_TRUE(m_Context->IsAchievementComplete("a"));
    EXPECT_FALSE(m_Context->IsAchievementRequestComplete());
    ServiceScope::Settle();
    EXPECT_TRUE(m_Context->IsAchievementRequestComplete());
    // The second argument asks for the banner: "a" was completed with true and shows one.
    EXPECT_EQ(gameservice::GetShownBanners(), (std::vector<std::string>{"a"}));

    // The failure is armed before the call and used up by the next report. "b" is complete for a
    // moment, and the answer then takes it back, while the request itself still ends as complete.
    gameservice::FailNext(gameservice::Call::ReportAchievements, "offline");
    m_Context->CompleteAchievement("b", false);
    EXPECT_TRUE(m_Context->IsAchievementComplete("b"));
    ServiceScope::Settle();
    EXPECT_TRUE(m_Context->IsAchievementRequestComplete());
    EXPECT_FALSE(m_Context->IsAchievementComplete("b"));
    EXPECT_TRUE(Logged("completeAchievement failed.\noffline"));

    // A new sign-in loads the completed set from the service.
    m_Context = std::make_unique<GameCenterContext>();
    s_Current = m_Context.get();
    // Clears the controls left by the steps above before the new context starts. The stored
    // achievements survive this, as the check of "a" below shows.
    gameservice::ResetControl();
    Start();
    EXPECT_TRUE(m_Context->IsAchievementComplete("a"));
    EXPECT_FALSE(m_Context->IsAchievementComplete("b"));
}

TEST_F(GameCenterContextTest, PageRequestsAskTheirScopesAndRanges)
{
    Start();
    // The local player gets a score of 650 between P7 and P6. Sending a score uses the same
    // completion flag as the page requests, so it has to finish before the first of them is made.
    m_Context->SetScore(650, 0, "high");
    ServiceScope::Settle();
    ASSERT_TRUE(m_Context->IsLeaderboardRequestComplete());
    // Ranks: P12 1200 ... P7 700, the player 650 (rank 7), P6 600 ...
    struct Case
    {
        const char* what;
        std::function<bool()> request;
        std::vector<std::string> entries;
        int size;  // the stored size afterwards
    };
    // The rows run in turn on one context, and their order counts for the size. It is stored under
    // the leaderboard's key and stays 0 until the third row sets it: twelve players and the local
    // one make 13. Ranks count within the scope asked for, so 650 is rank 1 among friends and rank
    // 7 among everyone.
    const std::vector<Case> cases = {
        {"friends, all time",
         [&] { return m_Context->RequestFriendsEntries("high", false); },
         {"Player:650:1:L", "P5:500:2:F", "P3:300:3:F"},
         0},
        {"local, week", [&] { return m_Context->RequestLocalEntry("high", true); }, {"P12:1200:1:-"}, 0},
        {"local, all time", [&] { return m_Context->RequestLocalEntry("high", false); }, {"Player:650:7:L"}, 13},
        {"top, week",
         [&] { return m_Context->RequestTopEntries("high", true); },
         {"P12:1200:1:-", "P11:1100:2:-", "P10:1000:3:-", "P9:900:4:-", "P8:800:5:-", "P7:700:6:-", "Player:650:7:L",
          "P6:600:8:-", "P5:500:9:F", "P4:400:10:-"},
         13},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.request());
        EXPECT_FALSE(m_Context->IsLeaderboardRequestComplete());
        // A new request empties the pool at once, so the entries of the page before can't be read
        // as its result while it runs.
        EXPECT_EQ(m_Context->GetLeaderboardEntryCount(), 0);
        ServiceScope::Settle();
        EXPECT_TRUE(m_Context->IsLeaderboardRequestComplete());
        EXPECT_EQ(Entries(), c.entries);
        EXPECT_EQ(m_Context->GetSizeOfLeaderboard("high"), c.size);
    }
    EXPECT_TRUE(Logged("requestTopEntriesForLeaderboard"));
    EXPECT_FALSE(Logged("setScore 650 on leaderboard high")) << "scores and keys only in the verbose log";

    // A failed load is told by a count of -1, which sets it apart from 0, a request still running
    // or a page without entries.
    gameservice::FailNext(gameservice::Call::LoadScores, "no network");
    m_Context->RequestTopEntries("high", false);
    ServiceScope::Settle();
    EXPECT_EQ(m_Context->GetLeaderboardEntryCount(), -1);
    EXPECT_TRUE(Logged("GKLeaderboard loadScores: no network"));
}

TEST_F(GameCenterContextTest, ThePoolHoldsOneHundredEntriesWithTerminatedNames)
{
    EXPECT_EQ(m_Context->GetLeaderboardEntryCount(), 0);
    EXPECT_FALSE(m_Context->IsLeaderboardRequestComplete());
    // Scores go straight into the pool here, without a start or a request. Score i lands at index
    // i, so a value of 99 at index 99 shows that the fifty surplus scores were dropped and didn't
    // overwrite earlier ones.
    for (int i = 0; i < 150; ++i)
    {
        auto score = std::make_shared<gameservice::Score>("high");
        score->SetValue(i);
        score->SetEntry(std::make_shared<gameservice::Player>("G:x", "X", false), 0.0, i + 1);
        m_Context->AddScore(score);
    }
    // A null score is accepted and changes nothing.
    m_Context->AddScore(nullptr);
    EXPECT_EQ(m_Context->GetLeaderboardEntryCount(), 100);
    EXPECT_EQ(m_Context->GetRetrievedLeaderboardEntry(99)->score, 99);
    // An index equal to the count is already outside, and a negative one gives null as well.
    EXPECT_EQ(m_Context->GetRetrievedLeaderboardEntry(100), nullptr);
    EXPECT_EQ(m_Context->GetRetrievedLeaderboardEntry(-1), nullptr);

    // The letter takes two bytes in UTF-8, so 600 of them make 1200 bytes, too many for a name. A
    // name holds 1023 bytes, and cutting there would split the 512th letter; the cut goes back to
    // 511 whole letters, 1022 bytes.
    const std::string eAcute = "\xc3\xa9";
    std::string accented;
    for (int i = 0; i < 600; ++i)
        accented += eAcute;
    struct Case
    {
        const char* what;
        std::optional<std::string> name;
        std::size_t length;
    };
    const Case cases[] = {
        {"short", std::string("Ann"), 3},
        {"1023 bytes", std::string(1023, 'a'), 1023},
        {"2000 bytes", std::string(2000, 'a'), 1023},
        {"two-byte letters across the end", accented, 1022},
        {"none", std::nullopt, 0},
    };
    LeaderboardEntry entry;
    // Filled without a zero byte, so a terminator that Refill didn't write would show. The cases
    // reuse the entry without clearing it, so remains of a longer name would show too.
    std::memset(entry.name, 'z', sizeof entry.name);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A missing name is passed as null and gives an empty string.
        entry.Refill(c.name ? &*c.name : nullptr, 5, 2, true, false);
        EXPECT_EQ(std::strlen(entry.name), c.length);
        // The last byte is zero even after the short "Ann" over the filled buffer, so Refill
        // writes it whatever the length of the name.
        EXPECT_EQ(entry.name[kEntryNameSize - 1], '\0');
        EXPECT_EQ(std::string(entry.name), c.name.value_or("").substr(0, c.length));
        EXPECT_EQ(entry.score, 5);
        EXPECT_TRUE(entry.isLocal);
    }
}

TEST_F(GameCenterContextTest, FetchStatesAndWritesThatResolveTheFetchedVersions)
{
    // No games: state 3 with nothing.
    Start();
    // An empty list ends the fetch straight away; without data to wait for, no poll by UpdateCloud
    // is needed.
    EXPECT_EQ(m_Context->GetCloudState(), 3);
    EXPECT_TRUE(Logged("fetchSavedGames found no games."));

    // Two versions of one name from different devices form the conflict that the write further
    // down resolves.
    gameservice::AddSavedGameVersion("Profile", "Tablet", Bytes{'t'});
    gameservice::AddSavedGameVersion("Profile", "Phone", Bytes{'p'});
    // Holding the answers keeps the fetch in state 1 long enough to be seen. A second sync is
    // refused meanwhile.
    gameservice::HoldCompletions(true);
    EXPECT_TRUE(m_Context->SyncCloud());
    EXPECT_EQ(m_Context->GetCloudState(), 1);
    EXPECT_FALSE(m_Context->SyncCloud()) << "a fetch is running";
    gameservice::HoldCompletions(false);
    ServiceScope::Advance(0.0);  // the list, not yet the data
    EXPECT_EQ(m_Context->GetCloudState(), 2);
    EXPECT_EQ(m_Context->GetCloudFileCount("Profile"), 2);
    // In state 2 the versions can be counted and looked up, but isLoaded must be asked before
    // their data is used.
    EXPECT_FALSE(m_Context->GetCloudFile("Profile", 0)->isLoaded);
    EXPECT_TRUE(Logged("fetchSavedGames found 2 games."));
    EXPECT_TRUE(Logged("found Profile, saved on 2023-11-14 22:13:20 +0000."));
    for (const std::string& line : s_Logs)
        EXPECT_EQ(line.find("Tablet"), std::string::npos) << "no device names in the log: " << line;
    ServiceScope::Settle();
    // With the data of both versions in, the poll leaves the state at 3, where the files can be
    // used.
    m_Context->UpdateCloud();
    EXPECT_EQ(m_Context->GetCloudState(), 3);
    EXPECT_EQ(m_Context->GetCloudFile("Profile", 1)->data, Bytes{'p'});
    EXPECT_EQ(m_Context->GetCloudFile("Profile", 2), nullptr);
    EXPECT_EQ(m_Context->GetCloudFile("Profile", -1), nullptr);

    // The fetched versions are resolved with the new bytes and leave the context's list at once,
    // before the service has answered. The service then holds one version, from this device, in
    // place of two.
    EXPECT_TRUE(m_Context->WriteCloudFile("Profile", Bytes{'m'}));
    EXPECT_EQ(m_Context->GetCloudFileCount("Profile"), 0);
    ServiceScope::Settle();
    EXPECT_TRUE(Logged("resolveConflictingSavedGames succeeded."));
    EXPECT_EQ(ServiceVersions("Profile"), (std::vector<std::string>{"Linux:m"}));
    EXPECT_EQ(m_Context->GetCloudWriteState("Profile"), CloudWriteState::Succeeded);

    // With no fetched versions left to resolve, the second write takes the plain save path, which
    // its log line shows.
    EXPECT_TRUE(m_Context->WriteCloudFile("Profile", Bytes{'n'}));
    ServiceScope::Settle();
    EXPECT_TRUE(Logged("saveGameData succeeded."));
    EXPECT_EQ(ServiceVersions("Profile"), (std::vector<std::string>{"Linux:n"}));
}

TEST_F(GameCenterContextTest, AVersionThatDidNotLoadIsNotResolvedAway)
{
    gameservice::AddSavedGameVersion("Profile", "Tablet", Bytes{'t'});
    gameservice::AddSavedGameVersion("Profile", "Phone", Bytes{'p'});
    Start();  // the sign-in comes after the start's fetch, which then runs again
    m_Context->UpdateCloud();
    ASSERT_EQ(m_Context->GetCloudState(), 3);
    ASSERT_EQ(m_Context->GetCloudFileCount("Profile"), 2);

    // A failed fetch also ends in state 3, and the two versions from the earlier fetch are
    // dropped. State 3 therefore means that the fetch is over, not that it succeeded.
    gameservice::FailNext(gameservice::Call::FetchSavedGames, "offline");
    m_Context->SyncCloud();
    ServiceScope::Settle();
    EXPECT_EQ(m_Context->GetCloudState(), 3);
    EXPECT_EQ(m_Context->GetCloudFileCount("Profile"), 0);
    EXPECT_TRUE(Logged("fetchSavedGames failed.\noffline"));

    // One failure is armed and two versions load, so it hits the first, Tablet, and Phone loads
    // normally.
    gameservice::FailNext(gameservice::Call::LoadGameData, "damaged");
    m_Context->SyncCloud();
    ServiceScope::Settle();
    m_Context->UpdateCloud();
    ASSERT_EQ(m_Context->GetCloudState(), 3);
    // isLoaded says that the attempt has ended; only `data` tells whether it brought anything. A
    // reader has to check both.
    EXPECT_FALSE(m_Context->GetCloudFile("Profile", 0)->data.has_value());
    EXPECT_TRUE(m_Context->GetCloudFile("Profile", 0)->isLoaded);
    m_Context->WriteCloudFile("Profile", Bytes{'m'});
    ServiceScope::Settle();
    // The write replaces Phone, whose bytes were known, and leaves Tablet, whose bytes nobody has
    // seen. Resolving it as well would lose that player's progress.
    EXPECT_EQ(ServiceVersions("Profile"), (std::vector<std::string>{"Tablet:t", "Linux:m"}));
}

TEST_F(GameCenterContextTest, AFailedWriteIsTriedAgainWithGrowingPauses)
{
    Start();
    // Two armed failures make the first and second try fail and let the third through.
    gameservice::FailNext(gameservice::Call::SaveGameData, "offline");
    gameservice::FailNext(gameservice::Call::SaveGameData, "offline");
    EXPECT_TRUE(m_Context->WriteCloudFile("Profile", Bytes{'1'})) << "writes answer true at once";
    ServiceScope::Settle();
    // Settle delivers answers but doesn't reach the retry a second later, so the write is still
    // pending.
    EXPECT_EQ(m_Context->GetCloudWriteState("Profile"), CloudWriteState::Pending);
    // At 0.9 s the first pause isn't over; with 0.2 s more the second try runs. The next pause is
    // 2 s: 1.5 s falls short of it and a further 0.6 s passes it.
    ServiceScope::Advance(0.9);
    EXPECT_TRUE(ServiceVersions("Profile").empty());
    ServiceScope::Advance(0.2);  // the second try after 1 s fails too
    ServiceScope::Settle();
    ServiceScope::Advance(1.5);
    EXPECT_TRUE(ServiceVersions("Profile").empty());
    ServiceScope::Advance(0.6);  // the third after 2 s more
    ServiceScope::Settle();
    EXPECT_EQ(m_Context->GetCloudWriteState("Profile"), CloudWriteState::Succeeded);
    EXPECT_EQ(ServiceVersions("Profile"), (std::vector<std::string>{"Linux:1"}));

    // A newer write takes the place of one waiting for its next try.
    gameservice::FailNext(gameservice::Call::SaveGameData, "offline");
    m_Context->WriteCloudFile("Profile", Bytes{'2'});
    ServiceScope::Settle();
    m_Context->WriteCloudFile("Profile", Bytes{'3'});
    ServiceScope::Settle();
    ServiceScope::Advance(5.0);
    ServiceScope::Settle();
    EXPECT_EQ(ServiceVersions("Profile"), (std::vector<std::string>{"Linux:3"}));

    // Every try failing ends in the failed state.
    for (int i = 0; i < kMaxWriteAttempts; ++i)
        gameservice::FailNext(gameservice::Call::SaveGameData, "offline");
    m_Context->WriteCloudFile("Profile", Bytes{'4'});
    // Each round delivers the answer to one try and then lets 64 s pass for the next. The earlier
    // bytes '3' stay in the service when the write is given up.
    for (int i = 0; i < 10; ++i)
    {
        ServiceScope::Settle();
        ServiceScope::Advance(64.0);
    }
    EXPECT_EQ(m_Context->GetCloudWriteState("Profile"), CloudWriteState::Failed);
    EXPECT_EQ(ServiceVersions("Profile"), (std::vector<std::string>{"Linux:3"}));
}

TEST_F(GameCenterContextTest, TheAchievementsViewIsPresentedAndDoneDismissesIt)
{
    Start();
    EXPECT_TRUE(m_Context->ShowAchievementsView());
    // The view is expected on the root controller of the window that the fixture made key.
    auto* view = dynamic_cast<gameservice::GameCenterViewController*>(m_Root->GetPresentedViewController());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetViewState(), gameservice::GameCenterViewController::kAchievements);
    view->GetDoneButton()->SendAction();
    // The dismissal is complete after Settle, and the root controller then presents nothing.
    ServiceScope::Settle();
    EXPECT_EQ(m_Root->GetPresentedViewController(), nullptr);
}

TEST_F(GameCenterContextTest, TheLogBufferIsCutAndTheFunctionReadsItInTheCall)
{
    m_Context->DebugString("before any start");  // no log function: nothing
    EXPECT_TRUE(s_Logs.empty());
    Start();
    // The start writes lines of its own, which would spoil the count below.
    s_Logs.clear();
    m_Context->DebugString(std::string(2000, 'x'));
    // The log function runs during DebugString, once per line, so no Settle is needed.
    ASSERT_EQ(s_Logs.size(), 1u);
    // The prefix counts against the 1023 characters, so 1004 of the 2000 are left.
    EXPECT_EQ(s_Logs[0], std::string(1023 - 19, 'x'));
    m_Context->DebugString("short");
    EXPECT_EQ(s_Logs.back(), "short");
    // The buffer stays readable after the call, and nothing of the longer line before remains in
    // it.
    EXPECT_STREQ(m_Context->GetLogBuffer(), "GameCenterContext: short");
}
}  // namespace game_center_context_tests
