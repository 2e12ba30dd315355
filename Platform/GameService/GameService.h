#pragma once
// The platform's game service, kept in local files: the local player's
// sign-in, players and friends with their photos, achievements with their
// descriptions, leaderboards and scores. Its object model follows the
// platform framework the engine's back end is written against: a local
// player with an authentication handler, player lookups, achievement and
// score objects that report themselves, leaderboard queries with scopes and
// a range, and the Game Center view controller (GameServiceViews.h).
//
// Contract:
// - Main thread only. Every operation that answers through a completion
//   answers later, never inside the call: the completion runs on the main
//   thread from host::RunLoop::Main() (after the scripted delay, see
//   GameServiceControl.h), also when the operation failed. An operation's
//   effect on the stored state happens when its completion is delivered.
// - Everything but the sign-in needs the local player signed in; before
//   that operations fail with kNotAuthenticatedText.
// - Failures carry an Error with the platform's localized description;
//   results of a failed operation are empty.
// - Operations whose Offers(...) is false still work when called: the back
//   end asks Offers to choose between the newer and the older form of a
//   call, as the platform's code asks whether an object responds to one.
// - State: the local player, friends, achievements and scores are JSON files
//   in the storage folder; titles, texts, points, hidden flags, images and
//   the leaderboards come from the catalogue (GameServiceControl.h has both
//   folders). Nothing here ever uses the system's user name or machine id.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host
{
class ViewController;
}

namespace gameservice
{

// --- common types ------------------------------------------------------------------------------------

struct Error
{
    std::string localizedDescription;
};
using OptionalError = std::optional<Error>;

inline constexpr const char* kNotAuthenticatedText =
    "The requested operation could not be completed because local player has not been authenticated.";
inline constexpr const char* kCancelledText = "The requested operation has been cancelled or disabled by the user.";

// A picture as the service hands it out: its size in points and its PNG
// encoding.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> png;
};
using ImagePtr = std::shared_ptr<const Image>;

enum class PhotoSize
{
    Small = 0,
    Normal = 1,
};

// Operations that exist in a newer and an older form; the back end asks
// which one the service offers.
enum class Operation
{
    SetAuthenticateHandler,      // LocalPlayer: the settable handler (else AuthenticateWithCompletionHandler)
    LoadFriendPlayers,           // LocalPlayer: friends as players (else LoadFriends: identifiers)
    LoadPlayersForIdentifiers,   // the player lookup (else leaderboards are made from identifiers)
    ReportAchievements,          // the batch report (else Achievement::Report)
    ReportScores,                // the batch report (else Score::Report)
    ScoreLeaderboardIdentifier,  // Score: InitWithLeaderboardIdentifier and its property (else the category)
    LeaderboardIdentifier,       // Leaderboard: SetIdentifier (else SetCategory)
    ScorePlayer,                 // Score: the player object (else its player identifier)
    ViewLeaderboardIdentifier,   // the view controller's leaderboard identifier (else its category)
    Count,
};
bool Offers(Operation operation);

// Whether the service is there at all (GameServiceControl.h turns it off).
bool IsAvailable();

class SavedGame;
using SavedGamePtr = std::shared_ptr<const SavedGame>;

// --- players -------------------------------------------------------------------------------------------

class Player
{
public:
    Player(std::string playerID, std::string alias, bool isFriend)
        : m_PlayerID(std::move(playerID)), m_Alias(std::move(alias)), m_IsFriend(isFriend)
    {
    }
    virtual ~Player() = default;

    const std::string& GetPlayerID() const { return m_PlayerID; }
    const std::string& GetAlias() const { return m_Alias; }
    const std::string& GetDisplayName() const { return m_Alias; }
    // The older property: whether the player is a friend of the local player.
    bool IsFriend() const { return m_IsFriend; }

    // The player's photo; fails when the player has none.
    void LoadPhoto(PhotoSize size, std::function<void(ImagePtr, OptionalError)> completion) const;

protected:
    std::string m_PlayerID;
    std::string m_Alias;
    bool m_IsFriend = false;
};
using PlayerPtr = std::shared_ptr<const Player>;

// The players known for the identifiers (local player, friends, players
// with scores), in the order asked; unknown identifiers are left out.
void LoadPlayersForIdentifiers(std::vector<std::string> identifiers,
                               std::function<void(std::vector<PlayerPtr>, OptionalError)> completion);

// The player of this device. Signing in makes it (alias "Player", an
// identifier "L:" followed by a UUID made once and kept in the storage
// folder); before that its identifier and alias are empty.
class LocalPlayer final : public Player
{
public:
    static LocalPlayer& Local();

    bool IsAuthenticated() const { return m_Authenticated; }
    bool IsUnderage() const { return m_Underage; }

    // The handler gets the sign-in view controller when one must be shown
    // (the caller presents it; signing in there calls the handler again
    // without one), otherwise no view controller and the outcome: an error,
    // or none with the player signed in. Setting it starts a sign-in.
    using AuthenticateHandler = std::function<void(std::shared_ptr<host::ViewController>, OptionalError)>;
    void SetAuthenticateHandler(AuthenticateHandler handler);
    // The older form: signs in without a view.
    void AuthenticateWithCompletionHandler(std::function<void(OptionalError)> completion);

    void LoadFriendPlayers(std::function<void(std::vector<PlayerPtr>, OptionalError)> completion);
    // The older form: the friends' player identifiers.
    void LoadFriends(std::function<void(std::vector<std::string>, OptionalError)> completion);

    // Saved games (SavedGame below): every version of every name, oldest
    // first, at most one per device and name; saving adds a version of this
    // device in place of its earlier one; resolving replaces the listed
    // versions (all of one name) with one new version of the data.
    void FetchSavedGames(std::function<void(std::vector<SavedGamePtr>, OptionalError)> completion);
    void SaveGameData(std::vector<std::uint8_t> data, std::string name,
                      std::function<void(SavedGamePtr, OptionalError)> completion);
    void ResolveConflictingSavedGames(std::vector<SavedGamePtr> conflicting, std::vector<std::uint8_t> data,
                                      std::function<void(std::vector<SavedGamePtr>, OptionalError)> completion);

    // --- the service itself ---------------------------------------------------------------------
    // The sign-in made by the view or a handler; signs the player out of
    // the process (the stored identifier stays).
    void CompleteSignIn();
    void Reset();

private:
    LocalPlayer() : Player("", "", false) {}
    // One sign-in attempt; `notify` hears its outcome.
    void Attempt(bool viewAllowed, AuthenticateHandler notify);
    void SignIn();

    AuthenticateHandler m_Handler;
    bool m_Authenticated = false;
    bool m_Underage = false;
};

// --- saved games ---------------------------------------------------------------------------------------

inline constexpr std::size_t kMaxSavedGameBytes = 1u << 20;

// One stored version of a saved game: its name, the name of the device that
// wrote it and when (seconds since 1970-01-01 UTC). Versions are numbered
// by the service; a number is never given out twice.
class SavedGame
{
public:
    SavedGame(std::uint64_t version, std::string name, std::string deviceName, double modificationDate)
        : m_Version(version), m_Name(std::move(name)), m_DeviceName(std::move(deviceName)),
          m_ModificationDate(modificationDate)
    {
    }

    std::uint64_t GetVersion() const { return m_Version; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetDeviceName() const { return m_DeviceName; }
    double GetModificationDate() const { return m_ModificationDate; }

    // The version's bytes; fails when the version was replaced meanwhile.
    void LoadData(std::function<void(std::vector<std::uint8_t>, OptionalError)> completion) const;

private:
    std::uint64_t m_Version = 0;
    std::string m_Name;
    std::string m_DeviceName;
    double m_ModificationDate = 0.0;
};

// --- achievements ------------------------------------------------------------------------------------

class Achievement
{
public:
    explicit Achievement(std::string identifier) : m_Identifier(std::move(identifier)) {}

    const std::string& GetIdentifier() const { return m_Identifier; }
    double GetPercentComplete() const { return m_PercentComplete; }
    void SetPercentComplete(double percent) { m_PercentComplete = percent; }
    bool IsCompleted() const { return m_PercentComplete >= 100.0; }
    bool IsHidden() const { return m_Hidden; }
    // Seconds since 1970-01-01 UTC of the last report (0 before one).
    double GetLastReportedDate() const { return m_LastReportedDate; }
    bool GetShowsCompletionBanner() const { return m_ShowsCompletionBanner; }
    void SetShowsCompletionBanner(bool show) { m_ShowsCompletionBanner = show; }

    // Reports the progress as it is now. The service keeps the highest
    // progress reported (0-100); a completion banner shows when an
    // achievement becomes complete and the report asked for one.
    void Report(std::function<void(OptionalError)> completion) const;
    static void ReportAchievements(const std::vector<std::shared_ptr<Achievement>>& achievements,
                                   std::function<void(OptionalError)> completion);
    // The local player's reported achievements.
    static void LoadAchievements(
        std::function<void(std::vector<std::shared_ptr<Achievement>>, OptionalError)> completion);
    static void ResetAchievements(std::function<void(OptionalError)> completion);

    // --- the service itself ---------------------------------------------------------------------
    void SetReported(double percent, bool hidden, double date)
    {
        m_PercentComplete = percent;
        m_Hidden = hidden;
        m_LastReportedDate = date;
    }

private:
    std::string m_Identifier;
    double m_PercentComplete = 0.0;
    bool m_Hidden = false;
    double m_LastReportedDate = 0.0;
    bool m_ShowsCompletionBanner = false;
};
using AchievementPtr = std::shared_ptr<Achievement>;

struct AchievementDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    std::int32_t maximumPoints = 0;
    std::string imageName;  // relative to the catalogue folder; empty for none

    // The description's picture; fails when it has none or it is damaged.
    void LoadImage(std::function<void(ImagePtr, OptionalError)> completion) const;
    static void LoadAchievementDescriptions(
        std::function<void(std::vector<std::shared_ptr<const AchievementDescription>>, OptionalError)> completion);
};
using AchievementDescriptionPtr = std::shared_ptr<const AchievementDescription>;

// --- scores and leaderboards ---------------------------------------------------------------------------

class Score
{
public:
    static std::shared_ptr<Score> InitWithLeaderboardIdentifier(std::string identifier);
    // The older form.
    static std::shared_ptr<Score> InitWithCategory(std::string category);

    const std::string& GetLeaderboardIdentifier() const { return m_Leaderboard; }
    const std::string& GetCategory() const { return m_Leaderboard; }
    std::int64_t GetValue() const { return m_Value; }
    void SetValue(std::int64_t value) { m_Value = value; }
    std::uint64_t GetContext() const { return m_Context; }
    void SetContext(std::uint64_t context) { m_Context = context; }
    // Seconds since 1970-01-01 UTC.
    double GetDate() const { return m_Date; }
    const std::string& GetFormattedValue() const { return m_FormattedValue; }
    const PlayerPtr& GetPlayer() const { return m_Player; }
    // The older property: the player's identifier.
    const std::string& GetPlayerID() const { return m_PlayerID; }
    std::int64_t GetRank() const { return m_Rank; }

    // Reports the value for the local player (the date is the report's).
    void Report(std::function<void(OptionalError)> completion) const;
    static void ReportScores(const std::vector<std::shared_ptr<Score>>& scores,
                             std::function<void(OptionalError)> completion);

    // --- the service itself ---------------------------------------------------------------------
    explicit Score(std::string leaderboard) : m_Leaderboard(std::move(leaderboard)) {}
    void SetEntry(PlayerPtr player, double date, std::int64_t rank);

private:
    std::string m_Leaderboard;
    std::int64_t m_Value = 0;
    std::uint64_t m_Context = 0;
    double m_Date = 0.0;
    std::string m_FormattedValue;
    PlayerPtr m_Player;
    std::string m_PlayerID;
    std::int64_t m_Rank = 0;
};
using ScorePtr = std::shared_ptr<Score>;

enum class TimeScope : std::int32_t
{
    Today = 0,
    Week = 1,
    AllTime = 2,
};

enum class PlayerScope : std::int32_t
{
    Global = 0,
    FriendsOnly = 1,
};

// A query of one leaderboard: the entries of its players (all, friends, or
// the players it was made with) within the time scope, best first, one per
// player, ranked from 1; LoadScores answers those within the range.
class Leaderboard : public std::enable_shared_from_this<Leaderboard>
{
public:
    Leaderboard() = default;
    static std::shared_ptr<Leaderboard> InitWithPlayers(const std::vector<PlayerPtr>& players);
    // The older form.
    static std::shared_ptr<Leaderboard> InitWithPlayerIDs(std::vector<std::string> identifiers);

    void SetIdentifier(std::string identifier) { m_Identifier = std::move(identifier); }
    void SetCategory(std::string category) { m_Identifier = std::move(category); }
    const std::string& GetIdentifier() const { return m_Identifier; }
    void SetTimeScope(TimeScope scope) { m_TimeScope = scope; }
    TimeScope GetTimeScope() const { return m_TimeScope; }
    void SetPlayerScope(PlayerScope scope) { m_PlayerScope = scope; }
    PlayerScope GetPlayerScope() const { return m_PlayerScope; }
    // 1-based location; at most 100 entries.
    void SetRange(std::int64_t location, std::int64_t length)
    {
        m_RangeLocation = location;
        m_RangeLength = length;
    }
    std::int64_t GetRangeLocation() const { return m_RangeLocation; }
    std::int64_t GetRangeLength() const { return m_RangeLength; }
    // Null when the leaderboard is not restricted to players.
    const std::vector<std::string>* GetPlayerIDs() const { return m_PlayerIDs ? &*m_PlayerIDs : nullptr; }

    bool IsLoading() const { return m_Loading; }
    // Filled by a load: the leaderboard's title, its number of entries in
    // the scopes, and the local player's entry (null when it has none).
    const std::string& GetTitle() const { return m_Title; }
    std::int64_t GetMaxRange() const { return m_MaxRange; }
    const ScorePtr& GetLocalPlayerScore() const { return m_LocalPlayerScore; }

    // Made with a shared pointer (the load keeps the leaderboard).
    void LoadScores(std::function<void(std::vector<ScorePtr>, OptionalError)> completion);

private:
    std::string m_Identifier;
    TimeScope m_TimeScope = TimeScope::AllTime;
    PlayerScope m_PlayerScope = PlayerScope::Global;
    std::int64_t m_RangeLocation = 1;
    std::int64_t m_RangeLength = 10;
    std::optional<std::vector<std::string>> m_PlayerIDs;
    bool m_Loading = false;
    std::string m_Title;
    std::int64_t m_MaxRange = 0;
    ScorePtr m_LocalPlayerScore;
};
using LeaderboardPtr = std::shared_ptr<Leaderboard>;

}  // namespace gameservice
