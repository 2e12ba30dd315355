#pragma once
// The game-service context of the game's native plug-in: one object that
// signs the local player in to the game service (Platform/GameService),
// keeps the completed achievements and the friends' ids, reports
// achievements and scores, loads leaderboard pages into a fixed pool of 100
// entries, remembers leaderboard sizes, and fetches, loads, writes and
// resolves the saved games (cloud files). Every service call answers later;
// the context turns the answers into flags and counters that the game polls
// through the plain entries (GameCenterEntries.h). It calls the game only
// through its log function.
//
// Contract:
// - Main thread only; the service delivers its completions there too.
// - Cloud states: 0 never fetched, 1 fetch running, 2 list known and data
//   loading, 3 ready (all data loaded, the fetch failed or found nothing).
// - Writes answer true at once; their outcome is logged and kept
//   (GetCloudWriteState). A failed write is tried again after 1, 2, 4, ...
//   seconds (at most kMaxWriteAttempts tries) unless a newer write of the
//   same name took its place. A write resolves the versions of the last
//   fetch that loaded, so a version that could not be read is never thrown
//   away unmerged.
// - A failed achievement report takes the identifier out of the completed
//   set again.
// - A fetch that failed because the player was not signed in yet (the one
//   the start makes) is made again when the sign-in succeeds.
// - Log lines carry neither player nor device names nor player ids; lines
//   with scores and leaderboard ids are written only with SetVerboseLog.
// - The log text travels through one 1024-byte buffer: it is written, then
//   the log function is called, which reads it back (GameCenterCopyString).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/GameService/GameService.h"
#include "Platform/GameService/GameServiceViews.h"

namespace host
{
class ViewController;
}

namespace NativePlugins
{

using GameCenterLogFunction = void (*)();

inline constexpr int kLeaderboardPoolSize = 100;
inline constexpr std::size_t kLogBufferSize = 1024;
inline constexpr std::size_t kEntryNameSize = 1024;
inline constexpr int kMaxWriteAttempts = 6;

// One row of a loaded leaderboard page.
struct LeaderboardEntry
{
    char name[kEntryNameSize] = {};
    int score = 0;
    int rank = 0;
    bool isLocal = false;
    bool isFriend = false;

    // Refills the entry in place: at most kEntryNameSize - 1 bytes of the
    // name (cut before a UTF-8 sequence that would not fit), always
    // terminated; no name gives the empty text.
    void Refill(const std::string* newName, int newScore, int newRank, bool local, bool isAFriend);
};

// One fetched version of a saved game and its bytes once loaded.
struct CloudFile
{
    gameservice::SavedGamePtr savedGame;
    std::optional<std::vector<std::uint8_t>> data;
    bool isLoaded = false;
};

enum class CloudWriteState
{
    None,       // nothing written under the name
    Pending,    // a write is on its way (or waits to be tried again)
    Succeeded,  // the last write was stored
    Failed,     // every try of the last write failed
};

class GameCenterContext final : private gameservice::GameCenterViewController::Delegate
{
public:
    GameCenterContext();
    ~GameCenterContext() override;
    GameCenterContext(const GameCenterContext&) = delete;
    GameCenterContext& operator=(const GameCenterContext&) = delete;

    // The one context the plain entries use; ResetShared replaces it with a
    // new one (a fresh start of the process, for tests).
    static GameCenterContext& Shared();
    static void ResetShared();

    bool StartWithLog(GameCenterLogFunction logFunction);
    void Stop();
    bool Authenticate();
    bool CanAuthenticate() const { return m_AuthenticationViewController != nullptr; }

    bool IsAchievementComplete(const std::string& identifier) const;
    bool CompleteAchievement(const std::string& identifier, bool banner);

    bool SetScore(int score, int time, const std::string& leaderboard);
    bool RequestTopEntries(const std::string& leaderboard, bool oneWeek);
    bool RequestFriendsEntries(const std::string& leaderboard, bool oneWeek);
    bool RequestLocalEntry(const std::string& leaderboard, bool oneWeek);
    bool RequestEntries(const gameservice::LeaderboardPtr& leaderboard);
    // The pool entry, null at 100 or above (or below 0).
    const LeaderboardEntry* GetRetrievedLeaderboardEntry(int index) const;
    int GetSizeOfLeaderboard(const std::string& leaderboard) const;
    // Fills the next pool entry from a score (null is ignored; a full pool
    // takes nothing more).
    void AddScore(const gameservice::ScorePtr& score);

    int GetCloudFileCount(const std::string& name) const;
    const CloudFile* GetCloudFile(const std::string& name, int index) const;
    bool SyncCloud();
    void UpdateCloud();
    bool WriteCloudFile(const std::string& name, std::vector<std::uint8_t> data);
    CloudWriteState GetCloudWriteState(const std::string& name) const;

    bool ShowAchievementsView();
    void DebugString(const std::string& text);
    void SetVerboseLog(bool verbose) { m_VerboseLog = verbose; }

    // The log buffer, null until a start with a log function made it.
    const char* GetLogBuffer() const { return m_LogBuffer ? m_LogBuffer->data() : nullptr; }

    bool IsAvailable() const { return m_IsAvailable; }
    bool AreFriendsAvailable() const { return m_AreFriendsAvailable; }
    bool AreAchievementsAvailable() const { return m_AreAchievementsAvailable; }
    bool IsAchievementRequestComplete() const { return m_IsAchievementRequestComplete; }
    int GetLeaderboardEntryCount() const { return m_LeaderboardEntryCount; }
    bool IsLeaderboardRequestComplete() const { return m_IsLeaderboardRequestComplete; }
    int GetCloudState() const { return m_CloudState; }
    const std::set<std::string>& GetFriendIds() const { return m_FriendIds; }
    host::ViewController* GetAuthenticationViewController() const { return m_AuthenticationViewController.get(); }

private:
    struct PendingWrite
    {
        std::uint64_t serial = 0;
        std::vector<std::uint8_t> data;
        std::vector<gameservice::SavedGamePtr> resolved;
        int attempts = 0;
        CloudWriteState state = CloudWriteState::None;
    };

    void OnAuthenticate(std::shared_ptr<host::ViewController> viewController, gameservice::OptionalError error);
    void OnScoresLoaded(const gameservice::LeaderboardPtr& leaderboard, std::uint64_t serial,
                        std::vector<gameservice::ScorePtr> scores, gameservice::OptionalError error);
    void TryWrite(const std::string& name);
    void OnWritten(const std::string& name, std::uint64_t serial, gameservice::OptionalError error);
    void VerboseString(const std::string& text);
    void GameCenterViewControllerDidFinish(gameservice::GameCenterViewController& controller) override;

    // Completions hold a weak reference to this, so none runs after the
    // context is gone.
    std::shared_ptr<GameCenterContext*> m_Self;
    std::weak_ptr<GameCenterContext*> Weak() const { return m_Self; }

    std::set<std::string> m_FriendIds;
    std::set<std::string> m_CompletedAchievements;
    std::map<std::string, int> m_LeaderboardSizes;
    std::vector<LeaderboardEntry> m_LeaderboardEntries;
    std::shared_ptr<host::ViewController> m_AuthenticationViewController;
    std::shared_ptr<gameservice::GameCenterViewController> m_AchievementsView;
    GameCenterLogFunction m_LogFunction = nullptr;
    bool m_IsAvailable = false;
    bool m_AreFriendsAvailable = false;
    bool m_AreAchievementsAvailable = false;
    bool m_IsAchievementRequestComplete = false;
    int m_LeaderboardEntryCount = 0;
    bool m_IsLeaderboardRequestComplete = false;
    std::map<std::string, std::vector<CloudFile>> m_CloudFiles;
    int m_CloudState = 0;

    std::unique_ptr<std::vector<char>> m_LogBuffer;
    bool m_VerboseLog = false;
    bool m_FetchFailedSignedOut = false;
    std::uint64_t m_AchievementSerial = 0;
    std::uint64_t m_LoadSerial = 0;
    std::uint64_t m_FetchSerial = 0;
    std::uint64_t m_WriteSerial = 0;
    std::map<std::string, PendingWrite> m_Writes;
};

}  // namespace NativePlugins
