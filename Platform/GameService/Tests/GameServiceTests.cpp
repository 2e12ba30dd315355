// The local game service: sign-in and its identifier, completions on the
// run loop with scripted failures and delays, achievements, scores and
// leaderboard queries, photos and pictures, the state files (round trips and
// damaged files) and the views' Done button.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/GameService/GameService.h"
#include "Platform/GameService/GameServiceControl.h"
#include "Platform/GameService/GameServiceViews.h"
#include "Platform/GameService/Tests/GameServiceTestSupport.h"
#include "Platform/Host/Tests/HostTestSupport.h"

using namespace gameservice;
using gameservice_test::ServiceScope;

namespace game_service_tests
{
// Drives the game service through its public calls and checks what comes back through their
// completions. The helpers share one pattern: start an operation with a lambda that writes to a
// local variable, settle the run loop so that the completion runs, then return what it wrote. This
// works only while no delay is scripted, because settling does not move the virtual clock. Tests
// that script delays start the operations themselves and advance the clock. Each test gets a new
// fixture, and with it a new storage folder and catalogue. A restart of the program is played by
// resetting the control and setting the storage folder again.
class GameServiceTest : public ::testing::Test
{
protected:
    // Signs the local player in and waits for it.
    static void SignIn()
    {
        // The lambda refers to this local, so the completion has to run before the helper returns.
        // ASSERT needs a void function and leaves only this helper: a failed sign-in is recorded,
        // but the calling test runs on.
        bool done = false;
        LocalPlayer::Local().AuthenticateWithCompletionHandler([&](OptionalError) { done = true; });
        ServiceScope::Settle();
        ASSERT_TRUE(done);
        ASSERT_TRUE(LocalPlayer::Local().IsAuthenticated());
    }

    // Reports one achievement and returns the service's answer: empty for success, otherwise the
    // error.
    static OptionalError Report(const std::string& identifier, double percent, bool banner = false)
    {
        auto achievement = std::make_shared<Achievement>(identifier);
        achievement->SetPercentComplete(percent);
        achievement->SetShowsCompletionBanner(banner);
        // Two layers: the outer optional tells whether the completion ran, the inner one whether
        // it brought an error. A success is thus a set outer value holding an empty inner one.
        std::optional<OptionalError> answer;
        Achievement::ReportAchievements({achievement}, [&](OptionalError error) { answer = error; });
        ServiceScope::Settle();
        EXPECT_TRUE(answer.has_value());
        // A completion that never ran must not pass for a success, so it comes back as an error of
        // its own.
        return answer.value_or(Error{"no answer"});
    }

    // Expects success, so the player has to be signed in first. An empty result means that no
    // progress is recorded.
    static std::vector<AchievementPtr> LoadAchievements()
    {
        std::vector<AchievementPtr> loaded;
        Achievement::LoadAchievements([&](std::vector<AchievementPtr> achievements, OptionalError error) {
            EXPECT_FALSE(error.has_value());
            loaded = std::move(achievements);
        });
        ServiceScope::Settle();
        return loaded;
    }

    // Like Report, but a missing completion shows only in the "no answer" error that is returned,
    // which fails a caller that expects success.
    static OptionalError ReportScore(const std::string& leaderboard, std::int64_t value)
    {
        auto score = Score::InitWithLeaderboardIdentifier(leaderboard);
        score->SetValue(value);
        std::optional<OptionalError> answer;
        score->Report([&](OptionalError error) { answer = error; });
        ServiceScope::Settle();
        return answer.value_or(Error{"no answer"});
    }

    // What one leaderboard query answered. Load does not judge the error, so callers that expect
    // scores see a failure as an empty list, and callers that expect a refusal check the error.
    struct Query
    {
        std::vector<ScorePtr> scores;
        OptionalError error;
    };
    // Runs one query and checks the loading flag around it. The same leaderboard can be loaded
    // again afterwards, as the test of damaged files does.
    static Query Load(const LeaderboardPtr& leaderboard)
    {
        Query query;
        bool answered = false;
        leaderboard->LoadScores([&](std::vector<ScorePtr> scores, OptionalError error) {
            query = {std::move(scores), std::move(error)};
            answered = true;
        });
        // The completion arrives from the run loop and not inside the call, so the query must
        // still count as loading here, even one that will be refused.
        EXPECT_TRUE(leaderboard->IsLoading());
        ServiceScope::Settle();
        EXPECT_TRUE(answered);
        EXPECT_FALSE(leaderboard->IsLoading());
        return query;
    }

    // "alias:value:rank" of each score.
    static std::vector<std::string> Entries(const std::vector<ScorePtr>& scores)
    {
        // One string per score lets a test compare order, value and rank at once: Bea's 300 in
        // second place gives "Bea:300:2".
        std::vector<std::string> entries;
        for (const ScorePtr& score : scores)
            entries.push_back(score->GetPlayer()->GetAlias() + ":" + std::to_string(score->GetValue()) + ":" +
                              std::to_string(score->GetRank()));
        return entries;
    }

    // Its constructor sets up the service before the test body runs, and its destructor drops the
    // tasks still queued, so no completion of one test can run in the next.
    ServiceScope m_Service;
};
}  // namespace game_service_tests
using namespace game_service_tests;

// The identifier is checked for its form, for being written to Player.json, and for belonging to
// the storage folder: the same folder gives the same identifier, a new folder a new one.
TEST_F(GameServiceTest, SignInMakesTheLocalPlayerOnceAndKeepsItsIdentifier)
{
    LocalPlayer& local = LocalPlayer::Local();
    EXPECT_FALSE(local.IsAuthenticated());
    EXPECT_EQ(local.GetAlias(), "");
    EXPECT_EQ(local.GetPlayerID(), "");

    SignIn();
    EXPECT_EQ(local.GetAlias(), "Player");
    const std::string identifier = local.GetPlayerID();
    // The prefix "L:" and 36 characters in the textual form of a UUID, whose first hyphen stands
    // at index 8, so at 10 in the whole string. This is an ASSERT because the lines below index
    // into the string.
    ASSERT_EQ(identifier.size(), 2u + 36u);
    EXPECT_EQ(identifier.substr(0, 2), "L:");
    EXPECT_EQ(identifier[2 + 8], '-');
    EXPECT_NE(ServiceScope::ReadFile(m_Service.StorageFile("Player.json")).find(identifier), std::string::npos);

    // A later run (the process signed out, the files read again) finds it.
    ResetControl();
    // Setting the same folder again makes the service read its files anew, so the identifier can
    // only match if it came back from Player.json.
    SetStorageFolder(m_Service.Storage());
    SignIn();
    EXPECT_EQ(local.GetPlayerID(), identifier);

    // Another installation makes another one.
    ResetControl();
    // A sibling folder with no Player.json in it, so the sign-in has to make a new identifier.
    SetStorageFolder(m_Service.Storage() + "-other");
    SignIn();
    EXPECT_NE(local.GetPlayerID(), identifier);
    EXPECT_EQ(local.GetPlayerID().substr(0, 2), "L:");
}

TEST_F(GameServiceTest, CompletionsArriveLaterOnTheRunLoopWithScriptedDelaysAndFailures)
{
    std::vector<std::string> answers;
    // Makes a completion that notes its name, and the error text after a colon if there is one.
    // The inner lambda outlives the call of listen, so it refers to the test's vector and copies
    // the name pointer, which points to a literal.
    auto listen = [&](const char* name) {
        return [&answers, name](OptionalError error) {
            answers.push_back(std::string(name) + (error ? ": " + error->localizedDescription : ""));
        };
    };
    // Both scripts apply to the next sign-in only, and they are taken when the call is made, not
    // when it completes: "first" keeps its failure and its delay although "second" completes
    // before it.
    FailNext(Call::Authenticate, "no network");
    DelayNext(Call::Authenticate, 0.5);
    LocalPlayer::Local().AuthenticateWithCompletionHandler(listen("first"));
    LocalPlayer::Local().AuthenticateWithCompletionHandler(listen("second"));
    EXPECT_TRUE(answers.empty()) << "never inside the call";
    // Advancing by zero runs what is due at time 0. "second" is due then, "first" only at 0.5.
    ServiceScope::Advance(0.0);
    EXPECT_EQ(answers, (std::vector<std::string>{"second"})) << "the delayed one waits";
    ServiceScope::Advance(0.5);
    EXPECT_EQ(answers, (std::vector<std::string>{"second", "first: no network"}));

    // One-shot per kind: the next one of the kind succeeds again.
    answers.clear();
    FailNext(Call::ReportScores, "full");
    // Reporting needs a signed-in player. "second" signed in before "first" failed, and the
    // success of the next report shows that the late failure did not sign the player out.
    EXPECT_EQ(ReportScore("high", 1)->localizedDescription, "full");
    EXPECT_FALSE(ReportScore("high", 2).has_value());

    // A default delay for every kind.
    SetCompletionDelay(1.0);
    // The clock stands at 0.5, so with a delay of 1.0 this completion is due at 1.5: nothing runs
    // at 1.0, and it arrives with the second half second.
    LocalPlayer::Local().AuthenticateWithCompletionHandler(listen("late"));
    ServiceScope::Advance(0.5);
    EXPECT_TRUE(answers.empty());
    ServiceScope::Advance(0.5);
    EXPECT_EQ(answers, (std::vector<std::string>{"late"}));
}

// Ten operations are started without a sign-in, and each has to answer with the same error through
// its own completion.
TEST_F(GameServiceTest, EveryOperationButTheSignInNeedsTheLocalPlayer)
{
    std::vector<std::string> errors;
    auto note = [&errors](const OptionalError& error) { errors.push_back(error ? error->localizedDescription : ""); };
    LocalPlayer::Local().LoadFriendPlayers([&](std::vector<PlayerPtr>, OptionalError e) { note(e); });
    LocalPlayer::Local().LoadFriends([&](std::vector<std::string>, OptionalError e) { note(e); });
    LoadPlayersForIdentifiers({"x"}, [&](std::vector<PlayerPtr>, OptionalError e) { note(e); });
    LocalPlayer::Local().LoadPhoto(PhotoSize::Small, [&](ImagePtr, OptionalError e) { note(e); });
    Achievement::LoadAchievements([&](std::vector<AchievementPtr>, OptionalError e) { note(e); });
    // The achievement is a temporary that is gone at the end of this statement, before the run
    // loop delivers the answer, so the completion must not depend on the object. The same holds
    // for the temporary score below.
    Achievement("a").Report([&](OptionalError e) { note(e); });
    Achievement::ResetAchievements([&](OptionalError e) { note(e); });
    AchievementDescription::LoadAchievementDescriptions(
        [&](std::vector<AchievementDescriptionPtr>, OptionalError e) { note(e); });
    Score("high").Report([&](OptionalError e) { note(e); });
    auto leaderboard = std::make_shared<Leaderboard>();
    leaderboard->SetIdentifier("high");
    leaderboard->LoadScores([&](std::vector<ScorePtr>, OptionalError e) { note(e); });
    ServiceScope::Settle();
    // Comparing the whole vector checks the number of answers too: a completion that is lost or
    // runs twice fails as surely as a wrong text. A new operation added above needs this count
    // raised.
    EXPECT_EQ(errors, std::vector<std::string>(10, kNotAuthenticatedText));

    // Without the service everything fails, the sign-in too.
    SetAvailable(false);
    errors.clear();
    LocalPlayer::Local().AuthenticateWithCompletionHandler([&](OptionalError e) { note(e); });
    ServiceScope::Settle();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("not available"), std::string::npos);
    EXPECT_FALSE(LocalPlayer::Local().IsAuthenticated());
    EXPECT_EQ(GameCenterViewController::Make(), nullptr);
}

// Plays the sign-in with a view from the handler's first call to the tap on Done, then the older
// call under the same setting, then a refusal.
TEST_F(GameServiceTest, TheSignInViewSignsInWithItsDoneButtonAndARefusalNamesTheCancel)
{
    // One call of the handler: whether it brought a view, and its error text. Inside this test the
    // name hides the service's own Call.
    struct Call
    {
        bool view;
        std::string error;
    };
    std::vector<Call> calls;
    // Keeps the controller alive after the handler returns, since the test works on it through a
    // plain pointer below. The handler's second call brings no view and leaves this reference as
    // it is.
    std::shared_ptr<host::ViewController> shown;
    auto handler = [&](std::shared_ptr<host::ViewController> view, OptionalError error) {
        calls.push_back({view != nullptr, error ? error->localizedDescription : ""});
        if (view != nullptr)
            shown = view;
    };

    // The fixture has a SignIn function too, but a name before "::" is looked up among types and
    // namespaces only, so this finds the one from gameservice.
    SetSignIn(SignIn::WithView);
    LocalPlayer::Local().SetAuthenticateHandler(handler);
    ServiceScope::Settle();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].view);
    EXPECT_FALSE(LocalPlayer::Local().IsAuthenticated());
    auto* signIn = dynamic_cast<SignInViewController*>(shown.get());
    ASSERT_NE(signIn, nullptr);
    // The view has to be asked for before the button: GetDoneButton returns null until LoadView
    // has made the button.
    ASSERT_NE(signIn->GetView(), nullptr);
    // Runs the button's action directly, without touches. It leads to SignInViewController::Done,
    // which dismisses the view and completes the sign-in.
    signIn->GetDoneButton()->SendAction();
    EXPECT_EQ(calls.size(), 1u) << "the handler hears of it later";
    ServiceScope::Settle();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[1].view);
    EXPECT_EQ(calls[1].error, "");
    EXPECT_TRUE(LocalPlayer::Local().IsAuthenticated());

    // The view comes once per process; the older form never hands it out.
    ResetControl();
    SetSignIn(SignIn::WithView);
    bool done = false;
    LocalPlayer::Local().AuthenticateWithCompletionHandler([&](OptionalError error) { done = !error; });
    ServiceScope::Settle();
    EXPECT_TRUE(done);

    ResetControl();
    // A refusal is a single call with no view and the cancel text, and the player stays signed
    // out. The calls are cleared first so that the count starts from zero.
    SetSignIn(SignIn::Refused);
    calls.clear();
    LocalPlayer::Local().SetAuthenticateHandler(handler);
    ServiceScope::Settle();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].view);
    EXPECT_EQ(calls[0].error, kCancelledText);
    EXPECT_FALSE(LocalPlayer::Local().IsAuthenticated());
}

// Withdrawing one operation leaves the others offered, withdrawing the newer ones takes away all
// that the enumeration lists, and a reset offers them again.
TEST_F(GameServiceTest, NewerOperationsCanBeWithdrawn)
{
    EXPECT_TRUE(Offers(Operation::SetAuthenticateHandler));
    SetOffered(Operation::LoadFriendPlayers, false);
    EXPECT_FALSE(Offers(Operation::LoadFriendPlayers));
    EXPECT_TRUE(Offers(Operation::ReportScores));
    WithdrawNewerOperations();
    // Walks the enumeration by number, so its values have to run from 0 without gaps and Count has
    // to stay last.
    for (int i = 0; i < int(Operation::Count); ++i)
        EXPECT_FALSE(Offers(Operation(i))) << i;
    ResetControl();
    EXPECT_TRUE(Offers(Operation::LoadFriendPlayers));
}

// Progress only rises and is limited to 100: 50 followed by 30 stays 50, and 140 becomes 100. An
// identifier that the catalogue lacks is refused and leaves no record, so two achievements are
// loaded after four reports.
TEST_F(GameServiceTest, AchievementsKeepTheirHighestProgressAndBannersShowOnCompletion)
{
    SignIn();
    EXPECT_FALSE(Report("a", 50).has_value());
    EXPECT_FALSE(Report("a", 30).has_value());
    EXPECT_FALSE(Report("b", 140).has_value());
    EXPECT_EQ(Report("nope", 10)->localizedDescription, "The requested achievement could not be found.");
    std::vector<AchievementPtr> loaded = LoadAchievements();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0]->GetIdentifier(), "a");
    EXPECT_EQ(loaded[0]->GetPercentComplete(), 50.0);
    EXPECT_FALSE(loaded[0]->IsCompleted());
    EXPECT_EQ(loaded[0]->GetLastReportedDate(), gameservice_test::kTestNow);
    EXPECT_EQ(loaded[1]->GetPercentComplete(), 100.0) << "kept within 0-100";
    EXPECT_TRUE(loaded[1]->IsCompleted());
    EXPECT_TRUE(GetShownBanners().empty()) << "no banner asked for";

    // A banner shows when an achievement becomes complete, once.
    EXPECT_FALSE(Report("a", 100, true).has_value());
    // The first of these two reports takes "a" from 50 to 100 and shows the banner. The second
    // finds it complete already and shows none.
    EXPECT_FALSE(Report("a", 100, true).has_value());
    EXPECT_EQ(GetShownBanners(), (std::vector<std::string>{"a"}));

    bool reset = false;
    Achievement::ResetAchievements([&](OptionalError error) { reset = !error; });
    ServiceScope::Settle();
    EXPECT_TRUE(reset);
    // A reset removes the records themselves; it does not leave them behind at zero.
    EXPECT_TRUE(LoadAchievements().empty());
}

// The descriptions come in the catalogue's order, the hidden one included, so the indexes below
// follow kTestCatalogue.
TEST_F(GameServiceTest, DescriptionsComeFromTheCatalogueWithTheirPictures)
{
    SignIn();
    std::vector<AchievementDescriptionPtr> descriptions;
    AchievementDescription::LoadAchievementDescriptions(
        [&](std::vector<AchievementDescriptionPtr> loaded, OptionalError) { descriptions = std::move(loaded); });
    ServiceScope::Settle();
    ASSERT_EQ(descriptions.size(), 3u);
    EXPECT_EQ(descriptions[0]->title, "Alpha");
    EXPECT_EQ(descriptions[1]->maximumPoints, 20);
    EXPECT_TRUE(descriptions[2]->hidden);

    ImagePtr picture;
    descriptions[0]->LoadImage([&](ImagePtr image, OptionalError) { picture = std::move(image); });
    // Three outcomes stay apart: unset if the completion never ran, "none" if it ran without an
    // error, otherwise the error text.
    std::optional<std::string> noPicture;
    descriptions[2]->LoadImage([&](ImagePtr image, OptionalError error) {
        noPicture = error ? error->localizedDescription : "none";
        EXPECT_EQ(image, nullptr);
    });
    ServiceScope::Settle();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 3);
    EXPECT_EQ(picture->height, 2);
    // The image carries the bytes of the file unchanged, next to the size read from them.
    EXPECT_EQ(picture->png, gameservice_test::SmallPng());
    EXPECT_EQ(noPicture, "The requested image could not be loaded.");
}

// The players come from three sources: Bea from the friends file, Cid only from a score entry, and
// the local player from the sign-in.
TEST_F(GameServiceTest, PlayersAreFoundAmongFriendsAndScoresAndPhotosAreTheirPictures)
{
    m_Service.WriteStorageFile("Friends.json", R"({"friends": [{"playerID": "G:2", "alias": "Bea"}]})");
    m_Service.WriteStorageFile("Scores.json", R"({"scores": [{"leaderboard": "high", "playerID": "G:3",
        "alias": "Cid", "value": 7, "context": 0, "date": 1700000000}]})");
    // A photo file is named after the player's identifier with the colon turned into an
    // underscore: "G:2" has its photo in G_2.png.
    m_Service.WriteStorageFile("Photos/G_2.png",
                               std::string(gameservice_test::SmallPng().begin(), gameservice_test::SmallPng().end()));
    m_Service.WriteStorageFile("Photos/G_3.png", "not a picture");
    SignIn();

    std::vector<PlayerPtr> players;
    LoadPlayersForIdentifiers({"G:3", "unknown", "G:2", LocalPlayer::Local().GetPlayerID()},
                              [&](std::vector<PlayerPtr> found, OptionalError) { players = std::move(found); });
    ServiceScope::Settle();
    // Four identifiers give three players. The unknown one is left out without failing the
    // request, and the others keep the order in which they were asked for.
    ASSERT_EQ(players.size(), 3u);
    EXPECT_EQ(players[0]->GetAlias(), "Cid");
    EXPECT_FALSE(players[0]->IsFriend());
    EXPECT_EQ(players[1]->GetAlias(), "Bea");
    EXPECT_TRUE(players[1]->IsFriend());
    EXPECT_EQ(players[2]->GetAlias(), "Player");

    std::vector<std::string> friendIDs;
    LocalPlayer::Local().LoadFriends([&](std::vector<std::string> ids, OptionalError) { friendIDs = ids; });
    ServiceScope::Settle();
    EXPECT_EQ(friendIDs, (std::vector<std::string>{"G:2"}));

    std::vector<std::string> photos;
    for (const PlayerPtr& player : players)
        player->LoadPhoto(PhotoSize::Small, [&photos](ImagePtr photo, OptionalError error) {
            // Without a photo the error is read unchecked, so this relies on the service giving
            // one with each null photo.
            photos.push_back(photo != nullptr ? std::to_string(photo->width) + "x" + std::to_string(photo->height)
                                              : error->localizedDescription);
        });
    ServiceScope::Settle();
    const std::string none = "The requested photo could not be loaded.";
    // Cid's file is no picture and the local player has no file; both end in the same error. Only
    // Bea's 3 by 2 picture loads.
    EXPECT_EQ(photos, (std::vector<std::string>{none, "3x2", none}));
}

TEST_F(GameServiceTest, LeaderboardsRankTheBestEntryOfEachPlayerWithinTheirScopes)
{
    const double day = 86400.0;
    const double now = gameservice_test::kTestNow;
    // Builds one score entry as JSON text. to_string writes the date with six decimals and no
    // exponent, so whole seconds are read back exactly, which the date check further down needs.
    auto entry = [](const char* board, const char* id, const char* alias, int value, double date) {
        return std::string("{\"leaderboard\": \"") + board + "\", \"playerID\": \"" + id + "\", \"alias\": \"" + alias +
               "\", \"value\": " + std::to_string(value) + ", \"context\": 0, \"date\": " + std::to_string(date) + "}";
    };
    m_Service.WriteStorageFile("Friends.json", R"({"friends": [{"playerID": "G:2", "alias": "Bea"}]})");
    // The ages decide what each time scope sees. On "high", Cid's 500 is ten days old, Bea's 300
    // three days and her 90 half a day, and Dan's 200 a quarter of a day.
    m_Service.WriteStorageFile("Scores.json", "{\"scores\": [" + entry("high", "G:2", "Bea", 300, now - 3 * day) +
                                                  ", " + entry("high", "G:2", "Bea", 90, now - day / 2) + ", " +
                                                  entry("high", "G:3", "Cid", 500, now - 10 * day) + ", " +
                                                  entry("high", "G:4", "Dan", 200, now - day / 4) + ", " +
                                                  entry("low", "G:3", "Cid", 40, now) + ", " +
                                                  entry("low", "G:4", "Dan", 30, now) + "]}");
    SignIn();
    // The local player's entry is reported instead of written to the file, because its identifier
    // is made only at the sign-in.
    EXPECT_FALSE(ReportScore("high", 250).has_value());
    EXPECT_EQ(ReportScore("nope", 1)->localizedDescription, "The requested leaderboard does not exist.");

    struct Row
    {
        const char* name;
        TimeScope time;
        PlayerScope players;
        std::int64_t location, length;
        std::vector<std::string> entries;
        // The number of players ranked within the scopes, before the range cuts the list.
        std::int64_t maxRange;
        std::string local;  // the local player's entry ("" for none)
    };
    // Scopes are applied before each player's best is chosen. For today Bea's 300 is too old, so
    // her 90 counts and she comes third. The range cuts last and changes no rank: location 2 with
    // length 2 gives ranks 2 and 3. A start at 5 among four players gives an empty list and no
    // error, while the count and the local player's score are still filled in.
    const Row rows[] = {
        {"all time",
         TimeScope::AllTime,
         PlayerScope::Global,
         1,
         10,
         {"Cid:500:1", "Bea:300:2", "Player:250:3", "Dan:200:4"},
         4,
         "Player:250:3"},
        {"the range", TimeScope::AllTime, PlayerScope::Global, 2, 2, {"Bea:300:2", "Player:250:3"}, 4, "Player:250:3"},
        {"this week",
         TimeScope::Week,
         PlayerScope::Global,
         1,
         10,
         {"Bea:300:1", "Player:250:2", "Dan:200:3"},
         3,
         "Player:250:2"},
        {"today",
         TimeScope::Today,
         PlayerScope::Global,
         1,
         10,
         {"Player:250:1", "Dan:200:2", "Bea:90:3"},
         3,
         "Player:250:1"},
        {"friends",
         TimeScope::AllTime,
         PlayerScope::FriendsOnly,
         1,
         10,
         {"Bea:300:1", "Player:250:2"},
         2,
         "Player:250:2"},
        {"beyond the end", TimeScope::AllTime, PlayerScope::Global, 5, 10, {}, 4, "Player:250:3"},
    };
    for (const Row& row : rows)
    {
        auto leaderboard = std::make_shared<Leaderboard>();
        leaderboard->SetIdentifier("high");
        leaderboard->SetTimeScope(row.time);
        leaderboard->SetPlayerScope(row.players);
        leaderboard->SetRange(row.location, row.length);
        const Query query = Load(leaderboard);
        EXPECT_FALSE(query.error.has_value()) << row.name;
        EXPECT_EQ(Entries(query.scores), row.entries) << row.name;
        EXPECT_EQ(leaderboard->GetMaxRange(), row.maxRange) << row.name;
        EXPECT_EQ(leaderboard->GetTitle(), "High Scores") << row.name;
        const ScorePtr& local = leaderboard->GetLocalPlayerScore();
        EXPECT_EQ(local != nullptr ? Entries({local}).front() : "", row.local) << row.name;
    }

    // Made with players: only theirs, whatever the player scope.
    auto chosen = Leaderboard::InitWithPlayerIDs({"G:4", "G:3"});
    chosen->SetIdentifier("high");
    // Ranks count among the chosen players only: Dan is fourth on the whole board but second here.
    // The order follows the scores, not the order of the identifiers given.
    EXPECT_EQ(Entries(Load(chosen).scores), (std::vector<std::string>{"Cid:500:1", "Dan:200:2"}));

    // Lower values first on an ascending board; entries carry their details.
    auto fastest = std::make_shared<Leaderboard>();
    fastest->SetCategory("low");
    const Query low = Load(fastest);
    // The catalogue marks "low" as ascending, so 30 ranks before 40. The board is chosen through
    // SetCategory here, which has to work like SetIdentifier.
    EXPECT_EQ(Entries(low.scores), (std::vector<std::string>{"Dan:30:1", "Cid:40:2"}));
    EXPECT_EQ(low.scores[0]->GetFormattedValue(), "30");
    EXPECT_EQ(low.scores[0]->GetPlayerID(), "G:4");
    EXPECT_EQ(low.scores[0]->GetLeaderboardIdentifier(), "low");
    EXPECT_EQ(low.scores[0]->GetDate(), now);

    // Queries the service refuses.
    for (const auto& [identifier, location, length] :
         {std::tuple{"nope", 1, 10}, std::tuple{"high", 0, 10}, std::tuple{"high", 1, 101}})
    {
        // The three refusals are an unknown board, a location of 0, since ranges start at 1, and a
        // length of 101. Each must answer with an error, unlike a range that merely starts beyond
        // the end.
        auto refused = std::make_shared<Leaderboard>();
        refused->SetIdentifier(identifier);
        refused->SetRange(location, length);
        EXPECT_TRUE(Load(refused).error.has_value()) << identifier << " " << location << " " << length;
    }
}

// An entry can go once another is at least as new and better, or once it has left the time windows
// and is not the player's best. Four reports thus never leave more than two entries in the file.
TEST_F(GameServiceTest, ReportsKeepOnlyTheEntriesAQueryCanStillAnswer)
{
    SignIn();
    const double day = 86400.0;
    // Counts the entries in the file's text by their "leaderboard" key, which each entry has once.
    // It reads the file on each call, so it sees what the last report wrote.
    auto count = [&] {
        const std::string text = ServiceScope::ReadFile(m_Service.StorageFile("Scores.json"));
        size_t entries = 0;
        for (size_t at = text.find("\"leaderboard\""); at != std::string::npos;
             at = text.find("\"leaderboard\"", at + 1))
            ++entries;
        return entries;
    };
    const double now = gameservice_test::kTestNow;
    SetNow(now);
    ReportScore("high", 100);
    SetNow(now + 1);
    ReportScore("high", 50);  // today's best later on, once 100 is a day old
    EXPECT_EQ(count(), 2u);
    SetNow(now + 2);
    ReportScore("high", 80);  // beats the 50, which no window needs any more
    EXPECT_EQ(count(), 2u);
    SetNow(now + 8 * day);
    ReportScore("high", 10);  // 80 is older than a week; 100 stays as the best
    EXPECT_EQ(count(), 2u);

    auto week = std::make_shared<Leaderboard>();
    week->SetIdentifier("high");
    week->SetTimeScope(TimeScope::Week);
    // The count alone does not tell which entries survived. These two queries do: the week finds
    // the new 10, and all time still finds the 100 from eight days before.
    EXPECT_EQ(Entries(Load(week).scores), (std::vector<std::string>{"Player:10:1"}));
    auto allTime = std::make_shared<Leaderboard>();
    allTime->SetIdentifier("high");
    EXPECT_EQ(Entries(Load(allTime).scores), (std::vector<std::string>{"Player:100:1"}));
}

// First the undamaged files are read back, then each row replaces one file with damaged content.
// The service has to log it, move the file aside and carry on with empty or new state.
TEST_F(GameServiceTest, StateFilesRoundTripAndDamagedOnesAreKeptAside)
{
    SignIn();
    Report("a", 40);
    ReportScore("high", 7);
    // Read back by a fresh start.
    ResetControl();
    SetStorageFolder(m_Service.Storage());
    SignIn();
    std::vector<AchievementPtr> loaded = LoadAchievements();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->GetPercentComplete(), 40.0);
    auto leaderboard = std::make_shared<Leaderboard>();
    leaderboard->SetIdentifier("high");
    EXPECT_EQ(Entries(Load(leaderboard).scores), (std::vector<std::string>{"Player:7:1"}));

    struct Row
    {
        const char* file;
        std::string content;
    };
    // Some rows are broken JSON, others are well formed but break a rule of the content. A
    // percentage of 140 is limited when it is reported but counts as damage in a file. Other rows
    // have an empty identifier, a fractional score, an object in place of a list, a friend without
    // an alias, or a local identifier of the wrong form. The two long ones are 9 << 20 = 9437184
    // blanks and 100000 open brackets.
    const Row rows[] = {
        {"Achievements.json", "{\"achievements\": ["},
        {"Achievements.json", "[1, 2]"},
        {"Achievements.json",
         R"({"achievements": [{"identifier": "a", "percentComplete": 140, "lastReportedDate": 0}]})"},
        {"Achievements.json", R"({"achievements": [{"identifier": "", "percentComplete": 1, "lastReportedDate": 0}]})"},
        {"Scores.json", R"({"scores": [{"leaderboard": "high", "playerID": "x", "alias": "y", "value": 1.5,
                            "context": 0, "date": 0}]})"},
        {"Scores.json", R"({"scores": {}})"},
        {"Scores.json", std::string(9u << 20, ' ')},
        {"Friends.json", R"({"friends": [{"playerID": "G:1"}]})"},
        {"Player.json", R"({"playerID": "G:1", "alias": "Player"})"},
        {"Player.json", std::string(100000, '[')},
    };
    for (const Row& row : rows)
    {
        // Files set aside by earlier rows have to go, or the check for exactly one below would
        // count them too. The names were collected beforehand, so removing files does not disturb
        // the directory walk.
        for (const std::string& name : m_Service.StorageFilesStartingWith(std::string(row.file) + ".damaged"))
            std::filesystem::remove(m_Service.StorageFile(name));
        m_Service.WriteStorageFile(row.file, row.content);
        ResetControl();
        SetStorageFolder(m_Service.Storage());
        // The capture has to start before the sign-in, since the damage is logged when a file is
        // read. The calls that follow touch the player, achievement, score and friend files in
        // turn, so whichever one the row damaged gets read.
        host_test::HostLogCapture log;
        SignIn();
        LoadAchievements();
        Load(leaderboard);
        std::vector<std::string> friends;
        LocalPlayer::Local().LoadFriends([&](std::vector<std::string> ids, OptionalError) { friends = ids; });
        ServiceScope::Settle();
        const std::string what = std::string(row.file) + ": " + row.content.substr(0, 60);
        EXPECT_TRUE(log.Contains("is damaged")) << what;
        EXPECT_EQ(m_Service.StorageFilesStartingWith(std::string(row.file) + ".damaged-").size(), 1u) << what;
        EXPECT_TRUE(friends.empty()) << what;
        EXPECT_EQ(LocalPlayer::Local().GetAlias(), "Player") << "the service goes on: " << what;
    }
}

// One bad entry discards the whole catalogue. The rows are text that is not JSON, a missing list
// of leaderboards, a picture path that leaves the folder, an identifier used twice and an unknown
// order.
TEST_F(GameServiceTest, ADamagedCatalogueOffersNothing)
{
    const std::string rows[] = {
        "not json",
        R"({"achievements": []})",
        R"({"achievements": [{"identifier": "a", "title": "A", "achievedDescription": "", "unachievedDescription": "",
            "points": 1, "image": "../outside.png"}], "leaderboards": []})",
        R"({"achievements": [], "leaderboards": [{"identifier": "x", "title": "X"}, {"identifier": "x", "title": "Y"}]})",
        R"({"achievements": [], "leaderboards": [{"identifier": "x", "title": "X", "order": "sideways"}]})",
    };
    for (const std::string& catalogue : rows)
    {
        m_Service.WriteCatalogueFile(kCatalogueFileName, catalogue);
        // Setting the folder again makes the service read the file just written; the capture below
        // then has to be in place before the first use.
        SetCatalogueFolder(m_Service.Catalogue());
        host_test::HostLogCapture log;
        SignIn();
        // Left unset if the completion never runs, which the comparison with 0 tells apart from an
        // empty list.
        std::optional<size_t> count;
        AchievementDescription::LoadAchievementDescriptions(
            [&](std::vector<AchievementDescriptionPtr> loaded, OptionalError) { count = loaded.size(); });
        ServiceScope::Settle();
        EXPECT_EQ(count, 0u) << catalogue;
        EXPECT_TRUE(log.Contains("the catalogue")) << catalogue;
        // Two rows do name a board "x", so this shows that nothing of a damaged catalogue is kept,
        // not even its first entry.
        EXPECT_TRUE(ReportScore("x", 1).has_value()) << catalogue;
    }
}

// Done without a delegate must do nothing, and with one must tell it once per tap. The second half
// checks where the button lies after a resize.
TEST_F(GameServiceTest, TheGameCenterViewsDoneButtonTellsItsDelegate)
{
    // Declared before the controller, so it is destroyed after it: the controller keeps a plain
    // pointer and does not own its delegate.
    struct Delegate : GameCenterViewController::Delegate
    {
        void GameCenterViewControllerDidFinish(GameCenterViewController&) override { ++finished; }
        int finished = 0;
    } delegate;
    auto controller = GameCenterViewController::Make();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->GetView(), nullptr);
    controller->GetDoneButton()->SendAction();
    EXPECT_EQ(delegate.finished, 0);
    controller->SetGameCenterDelegate(&delegate);
    EXPECT_FALSE(controller->GetLeaderboardTimeScope().has_value());
    controller->GetDoneButton()->SendAction();
    EXPECT_EQ(delegate.finished, 1);

    // The button keeps the top right corner of the view.
    controller->GetView()->SetFrame({{0, 0}, {500, 300}});
    // The button's place is computed in the view's LayoutSubviews, so a layout pass has to run
    // before the frame is read.
    controller->GetView()->LayoutIfNeeded();
    const host::Rect button = controller->GetDoneButton()->GetFrame();
    // In a view 500 wide the button starts at 500 - 80 - 8 = 412 and ends at 492, which leaves the
    // margin of 8. Its top is at 20, so the hit test below asks at (413, 21), just inside its
    // corner.
    EXPECT_EQ(button.origin.x + button.size.width, 492);
    EXPECT_EQ(controller->GetView()->HitTest({button.origin.x + 1, button.origin.y + 1}), controller->GetDoneButton());
}
