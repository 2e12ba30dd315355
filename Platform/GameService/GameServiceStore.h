#pragma once
// Inside the local game service: its state files and its catalogue, and the
// scripted control the operations consult. Not for callers of the service.
//
// The state files, in the storage folder (all JSON objects):
//   "Player.json"        {"playerID": "L:<UUID>", "alias": "Player", "underage": false}
//   "Friends.json"       {"friends": [{"playerID": "...", "alias": "..."}]}
//   "Achievements.json"  {"achievements": [{"identifier": "...", "percentComplete": 60.0,
//                                           "lastReportedDate": <seconds since 1970>}]}
//   "Scores.json"        {"scores": [{"leaderboard": "...", "playerID": "...", "alias": "...",
//                                     "value": <integer>, "context": <integer>, "date": <seconds>}]}
//   "SavedGames.json"    {"nextVersion": <integer>, "savedGames": [{"version": <integer>, "name": "...",
//                                     "deviceName": "...", "modificationDate": <seconds>}]}
//   "SavedGames/<version>.bin"  the bytes of one saved-game version (at most kMaxSavedGameBytes)
//   "Photos/<id>.png"    a player's photo (the identifier with every character but letters,
//                        digits, '-' and '_' written as '_')
// The catalogue, "Catalogue.json" in the catalogue folder:
//   {"achievements": [{"identifier", "title", "achievedDescription", "unachievedDescription",
//                      "points", "hidden", "image": "<path in the catalogue folder>"}],
//    "leaderboards": [{"identifier", "title", "order": "descending" | "ascending"}]}
//
// Files are outside input: each is read with a size bound and checked as a
// whole. A damaged state file is reported (host log), set aside beside
// itself ("<file>.damaged-<time>") and the service goes on without its
// content; a damaged catalogue (part of the application) is reported and
// read as empty. State files are written atomically after every change.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/GameService/GameServiceControl.h"

namespace gameservice::detail
{

inline constexpr std::size_t kMaxStateFileBytes = 8u << 20;
inline constexpr std::size_t kMaxCatalogueBytes = 1u << 20;
inline constexpr std::size_t kMaxImageBytes = 4u << 20;
inline constexpr std::size_t kMaxTextBytes = 1024;
inline constexpr double kSecondsPerDay = 86400.0;

struct StoredLocalPlayer
{
    std::string playerID;
    std::string alias;
    bool underage = false;
};

struct StoredPlayer
{
    std::string playerID;
    std::string alias;
};

struct StoredAchievement
{
    std::string identifier;
    double percentComplete = 0.0;
    double lastReportedDate = 0.0;
};

struct StoredScore
{
    std::string leaderboard;
    std::string playerID;
    std::string alias;
    std::int64_t value = 0;
    std::int64_t context = 0;
    double date = 0.0;
};

struct StoredSavedGame
{
    std::uint64_t version = 0;
    std::string name;
    std::string deviceName;
    double modificationDate = 0.0;
    std::vector<std::uint8_t> data;
};

struct StoredSavedGames
{
    std::uint64_t nextVersion = 1;
    std::vector<StoredSavedGame> versions;
};

struct CatalogueLeaderboard
{
    std::string identifier;
    std::string title;
    bool ascending = false;  // lower values rank first
};

struct Catalogue
{
    std::vector<AchievementDescription> achievements;
    std::vector<CatalogueLeaderboard> leaderboards;

    const AchievementDescription* FindAchievement(const std::string& identifier) const;
    const CatalogueLeaderboard* FindLeaderboard(const std::string& identifier) const;
};

class Store
{
public:
    static Store& Get();

    // What the files hold (read on first use).
    const std::optional<StoredLocalPlayer>& LocalPlayerRecord();
    // The local player's record, made (and saved) on the first sign-in.
    const StoredLocalPlayer& MakeLocalPlayerRecord();
    const std::vector<StoredPlayer>& Friends();
    std::vector<StoredAchievement>& Achievements();
    std::vector<StoredScore>& Scores();
    const Catalogue& GetCatalogue();
    StoredSavedGames& SavedGames();

    void SaveAchievements();
    void SaveScores();
    // Writes the data files of `added` versions first, then the list, then
    // removes the files of `removed` versions: a stop half-way leaves the
    // old list whole.
    bool SaveSavedGames(const std::vector<std::uint64_t>& added, const std::vector<std::uint64_t>& removed,
                        std::string& error);

    // A photo or catalogue image; null (with the reason) when there is none
    // or it is no PNG picture.
    ImagePtr ReadPhoto(const std::string& playerID, std::string& error);
    ImagePtr ReadCatalogueImage(const std::string& name, std::string& error);

    // Forgets what was read (the folders changed).
    void Drop();

private:
    std::optional<StoredLocalPlayer> m_LocalPlayer;
    std::vector<StoredPlayer> m_Friends;
    std::vector<StoredAchievement> m_Achievements;
    std::vector<StoredScore> m_Scores;
    Catalogue m_Catalogue;
    StoredSavedGames m_SavedGames;
    bool m_SavedGamesRead = false;
    bool m_LocalPlayerRead = false;
    bool m_FriendsRead = false;
    bool m_AchievementsRead = false;
    bool m_ScoresRead = false;
    bool m_CatalogueRead = false;
};

// The scripted behaviour (GameServiceControl.h).
struct Control
{
    std::string storageFolder;
    std::string catalogueFolder;
    bool available = true;
    std::deque<std::string> failures[int(Call::Count)];
    std::deque<double> delays[int(Call::Count)];
    double completionDelay = 0.0;
    SignIn signIn = SignIn::Silent;
    bool signInViewShown = false;
    bool withdrawn[int(Operation::Count)] = {};
    double now = -1.0;
    std::vector<std::string> banners;
    std::string deviceName = "Linux";
    bool hold = false;
    std::vector<std::function<void()>> held;
};
Control& GetControl();

double Now();

// Runs `task` later on the main thread, after the scripted (or the default)
// delay of its kind, with the scripted failure of its kind (if any). A
// missing service and, unless `anonymous`, a local player who is not signed
// in become failures too.
void Deliver(Call call, bool anonymous, std::function<void(OptionalError)> task);

}  // namespace gameservice::detail
