// Saved games of the local game service: versions per name written under
// the device name and the service's clock, two devices that both write and
// are resolved into one version, bounds, held completions, scripted
// failures, and the files across a restart (damaged ones set aside).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/GameService/GameService.h"
#include "Platform/GameService/GameServiceControl.h"
#include "Platform/GameService/Tests/GameServiceTestSupport.h"

using namespace gameservice;
using gameservice_test::ServiceScope;

namespace saved_games_tests
{
using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Each test starts with an authenticated player. The helpers turn the service's callbacks into
// return values by settling the service after each request, so a test reads as straight code and
// never sees a completion still pending.
class SavedGamesTest : public ::testing::Test
{
protected:
    SavedGamesTest()
    {
        // Members are constructed before this body runs, so m_Service is in place before the
        // player authenticates, although it is declared last.
        LocalPlayer::Local().AuthenticateWithCompletionHandler([](OptionalError) {});
        ServiceScope::Settle();
    }

    // Without `error`, a failed fetch and a service with no saved games both come back as an empty
    // list. A test that has to tell them apart passes `error`, which is overwritten with nullopt
    // on success.
    static std::vector<SavedGamePtr> Fetch(OptionalError* error = nullptr)
    {
        std::optional<std::vector<SavedGamePtr>> fetched;
        LocalPlayer::Local().FetchSavedGames([&](std::vector<SavedGamePtr> games, OptionalError failure) {
            fetched = std::move(games);
            if (error != nullptr)
                *error = failure;
        });
        ServiceScope::Settle();
        // A completion that never ran fails the test here, and the empty list returned after it
        // lets the test go on without reading an unset optional.
        EXPECT_TRUE(fetched.has_value());
        return fetched.value_or(std::vector<SavedGamePtr>{});
    }

    static OptionalError Save(const std::string& name, const Bytes& data)
    {
        // The outer optional says whether the completion ran, the inner one whether it carried an
        // error. A missing answer therefore comes back as the error "no answer" and can't pass for
        // a successful save.
        std::optional<OptionalError> answer;
        LocalPlayer::Local().SaveGameData(data, name, [&](SavedGamePtr game, OptionalError error) {
            // The answer must hold a game or an error, never both and never neither.
            EXPECT_EQ(game == nullptr, error.has_value());
            answer = error;
        });
        ServiceScope::Settle();
        return answer.value_or(Error{"no answer"});
    }

    static OptionalError Resolve(const std::vector<SavedGamePtr>& games, const Bytes& data)
    {
        std::optional<OptionalError> answer;
        LocalPlayer::Local().ResolveConflictingSavedGames(games, data,
                                                          [&](std::vector<SavedGamePtr> resolved, OptionalError error) {
                                                              // Success must return at least one game, and a
                                                              // failure must return none.
                                                              EXPECT_EQ(resolved.empty(), error.has_value());
                                                              answer = error;
                                                          });
        ServiceScope::Settle();
        return answer.value_or(Error{"no answer"});
    }

    // The three outcomes share one string: the bytes, "error: " with the description, or "no
    // answer". One comparison in a test then covers them all.
    static std::string Load(const SavedGamePtr& game)
    {
        std::string text = "no answer";
        game->LoadData([&](Bytes data, OptionalError error) {
            text = error.has_value() ? "error: " + error->localizedDescription : std::string(data.begin(), data.end());
        });
        ServiceScope::Settle();
        return text;
    }

    // "device:bytes" of each version of `name`, oldest first.
    static std::vector<std::string> Versions(const std::vector<SavedGamePtr>& games, const std::string& name)
    {
        // Nothing is sorted here, so the expected lists also check the order in which the service
        // returns the games. A version that can't be loaded still takes its place, as
        // "Linux:error: ...".
        std::vector<std::string> versions;
        for (const SavedGamePtr& game : games)
            if (game->GetName() == name)
                versions.push_back(game->GetDeviceName() + ":" + Load(game));
        return versions;
    }

    ServiceScope m_Service;
};

// Resolving replaces exactly the versions handed in, not whatever is stored under the name at that
// moment. Both halves of the test depend on this difference.
TEST_F(SavedGamesTest, TwoDevicesWriteAndTheNextWriteResolvesThemIntoOne)
{
    ASSERT_FALSE(Save("Profile", BytesOf("mine")).has_value());
    AddSavedGameVersion("Profile", "Tablet", BytesOf("theirs"));
    // A second name shows that resolving "Profile" leaves the versions of other games alone.
    AddSavedGameVersion("Other", "Tablet", BytesOf("unrelated"));

    const std::vector<SavedGamePtr> fetched = Fetch();
    EXPECT_EQ(Versions(fetched, "Profile"), (std::vector<std::string>{"Linux:mine", "Tablet:theirs"}));
    std::vector<SavedGamePtr> conflicting;
    for (const SavedGamePtr& game : fetched)
        if (game->GetName() == "Profile")
            conflicting.push_back(game);

    ASSERT_FALSE(Resolve(conflicting, BytesOf("mine+theirs")).has_value());
    EXPECT_EQ(Versions(Fetch(), "Profile"), (std::vector<std::string>{"Linux:mine+theirs"}));
    EXPECT_EQ(Versions(Fetch(), "Other"), (std::vector<std::string>{"Tablet:unrelated"}));
    // A replaced version is gone.
    EXPECT_EQ(Load(conflicting[1]), "error: The saved game could not be found.");

    // A version another device wrote after the fetch is not part of the
    // resolution and stays beside the resolved one.
    const std::vector<SavedGamePtr> again = Fetch();
    // Added after `again` was fetched, so `known` holds just "Linux:mine+theirs". Resolving
    // replaces that one with "final", which is now the newest and is therefore listed after
    // "Phone:late".
    AddSavedGameVersion("Profile", "Phone", BytesOf("late"));
    std::vector<SavedGamePtr> known;
    for (const SavedGamePtr& game : again)
        if (game->GetName() == "Profile")
            known.push_back(game);
    ASSERT_FALSE(Resolve(known, BytesOf("final")).has_value());
    EXPECT_EQ(Versions(Fetch(), "Profile"), (std::vector<std::string>{"Phone:late", "Linux:final"}));
}

// Replacement goes by device and name together: "second" removes "first", but neither the tablet's
// version of "Profile" nor this device's "Other" is touched.
TEST_F(SavedGamesTest, ASaveTakesThePlaceOfThisDevicesEarlierVersion)
{
    AddSavedGameVersion("Profile", "Tablet", BytesOf("theirs"));
    ASSERT_FALSE(Save("Profile", BytesOf("first")).has_value());
    ASSERT_FALSE(Save("Profile", BytesOf("second")).has_value());
    ASSERT_FALSE(Save("Other", BytesOf("other")).has_value());
    EXPECT_EQ(Versions(Fetch(), "Profile"), (std::vector<std::string>{"Tablet:theirs", "Linux:second"}));
    EXPECT_EQ(Versions(Fetch(), "Other"), (std::vector<std::string>{"Linux:other"}));
}

TEST_F(SavedGamesTest, VersionsCarryTheDeviceNameAndTheServicesClock)
{
    // Clock and device name are set before the save because the version is stamped with them. The
    // extra 60 makes a date of plain kTestNow fail the check.
    SetNow(gameservice_test::kTestNow + 60.0);
    SetDeviceName("Desk");
    ASSERT_FALSE(Save("Profile", BytesOf("a")).has_value());
    const std::vector<SavedGamePtr> games = Fetch();
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0]->GetDeviceName(), "Desk");
    EXPECT_DOUBLE_EQ(games[0]->GetModificationDate(), gameservice_test::kTestNow + 60.0);
    // Resetting the control restores the name "Linux", which the other tests expect in their
    // version strings.
    ResetControl();
    EXPECT_EQ(GetDeviceName(), "Linux");
}

TEST_F(SavedGamesTest, BadRequestsAndScriptedFailuresChangeNothing)
{
    ASSERT_FALSE(Save("Profile", BytesOf("kept")).has_value());
    const std::vector<SavedGamePtr> kept = Fetch();
    const std::vector<SavedGamePtr> none;

    // One refused request and its expected text. `call` does everything the case needs, including
    // arming a scripted failure, and refers to `kept` and `none`, which outlive the table.
    struct Case
    {
        const char* what;
        std::function<OptionalError()> call;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"too large", [] { return Save("Profile", Bytes(kMaxSavedGameBytes + 1, 'x')); },
         "The saved game data is too large."},
        {"no name", [] { return Save("", BytesOf("x")); }, "The saved game needs a name."},
        {"nothing to resolve", [&] { return Resolve(none, BytesOf("x")); }, "There are no saved games to resolve."},
        {"scripted save failure",
         [] {
             // Armed inside the case, right before its request. Armed while the table is built, it
             // could be spent on the too large or the nameless save, which go through the same
             // call.
             FailNext(Call::SaveGameData, "offline");
             return Save("Profile", BytesOf("x"));
         },
         "offline"},
        {"scripted resolve failure",
         [&] {
             FailNext(Call::ResolveSavedGames, "offline");
             return Resolve(kept, BytesOf("x"));
         },
         "offline"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const OptionalError error = c.call();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->localizedDescription, c.error);
        // Checked after each case rather than once at the end, so the trace names the request that
        // changed the stored version.
        EXPECT_EQ(Versions(Fetch(), "Profile"), (std::vector<std::string>{"Linux:kept"}));
    }
    // Exactly 1 MiB is still a saved game.
    EXPECT_FALSE(Save("Big", Bytes(kMaxSavedGameBytes, 'x')).has_value());

    FailNext(Call::FetchSavedGames, "no network");
    OptionalError fetchError;
    // The empty list alone would also fit a service without saved games, so the error is taken and
    // checked too.
    EXPECT_TRUE(Fetch(&fetchError).empty());
    ASSERT_TRUE(fetchError.has_value());
    EXPECT_EQ(fetchError->localizedDescription, "no network");
    FailNext(Call::LoadGameData, "no network");
    EXPECT_EQ(Load(kept[0]), "error: no network");

    // This comes last because the player is no longer authenticated afterwards, and the saves and
    // fetches above need that.
    LocalPlayer::Local().Reset();
    EXPECT_EQ(Save("Profile", BytesOf("x"))->localizedDescription, kNotAuthenticatedText);
}

TEST_F(SavedGamesTest, HeldCompletionsWaitUntilReleasedInTheirOrder)
{
    // The requests below are made directly: the Save and Fetch helpers settle at once and expect
    // their answer, which can't arrive while completions are held.
    HoldCompletions(true);
    std::vector<std::string> answers;
    LocalPlayer::Local().SaveGameData(BytesOf("1"), "Profile",
                                      [&](SavedGamePtr, OptionalError) { answers.push_back("save"); });
    LocalPlayer::Local().FetchSavedGames([&](std::vector<SavedGamePtr> games, OptionalError) {
        // The count shows that the fetch saw the save requested before it, although the save's
        // completion had not run yet.
        answers.push_back("fetch " + std::to_string(games.size()));
    });
    ServiceScope::Advance(10.0);
    EXPECT_TRUE(answers.empty());
    HoldCompletions(false);
    EXPECT_TRUE(answers.empty());  // never inside the call
    ServiceScope::Settle();
    EXPECT_EQ(answers, (std::vector<std::string>{"save", "fetch 1"}));
}

TEST_F(SavedGamesTest, VersionsSurviveARestartAndDamagedFilesAreSetAside)
{
    ASSERT_FALSE(Save("Profile", BytesOf("one")).has_value());
    AddSavedGameVersion("Profile", "Tablet", BytesOf("two"));
    // Setting the same folder again stands for the restart: what the next fetch returns has to
    // come from the files.
    SetStorageFolder(m_Service.Storage());  // drops what was read
    EXPECT_EQ(Versions(Fetch(), "Profile"), (std::vector<std::string>{"Linux:one", "Tablet:two"}));

    // A missing data file leaves only its version out.
    std::filesystem::remove(m_Service.StorageFile("SavedGames/1.bin"));
    // The removed file held the first version written, "Linux:one", so the list read back has only
    // the tablet's version left.
    SetStorageFolder(m_Service.Storage());
    EXPECT_EQ(Versions(Fetch(), "Profile"), (std::vector<std::string>{"Tablet:two"}));

    // A damaged list is kept aside; the service goes on without saved games
    // and a new save starts a new list.
    m_Service.WriteStorageFile("SavedGames.json", R"({"nextVersion": 1, "savedGames": [{"version": 5}]})");
    // The text just written is valid JSON, so it is the content of the list that gets refused
    // here, not its syntax.
    SetStorageFolder(m_Service.Storage());
    EXPECT_TRUE(Fetch().empty());
    EXPECT_EQ(m_Service.StorageFilesStartingWith("SavedGames.json.damaged-").size(), 1u);
    ASSERT_FALSE(Save("Profile", BytesOf("fresh")).has_value());
    // Reading the folder once more proves that the fresh save reached the new list on disk and
    // that the versions from before the damage don't come back.
    SetStorageFolder(m_Service.Storage());
    EXPECT_EQ(Versions(Fetch(), "Profile"), (std::vector<std::string>{"Linux:fresh"}));
}
}  // namespace saved_games_tests
