#pragma once
// LeaderboardWrapper and GcLeaderboardHolder: the scores of the managed
// GameCenterPlatform (reporting, the best score of a leaderboard, the
// leaderboard view) and the score loads of a managed GcLeaderboard (a range
// with player and time scopes and an optional set of players).
//
// A GcLeaderboard's load lives in a GcLeaderboardHolder stored in the managed
// object's first field (m_InternalLeaderboard). The holder is reference
// counted: the field holds one reference, a load in flight another, and the
// holder keeps its owner alive by a strong GC handle until the load's answer
// has run. Dispose (and a new load) gives the field's reference up; the
// answer of a disposed holder changes nothing.
//
// Contract: main thread (GameCenterBridge.h).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/GameCenter/GameCenterBridge.h"
#include "Platform/GameService/GameServiceViews.h"

class GcLeaderboardHolder
{
public:
    // With one reference (the field's).
    static GcLeaderboardHolder* Create(ScriptingManagedObject owner);
    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    gameservice::LeaderboardPtr leaderboard;  // null until it has been created
    GameCenterCallback owner;                 // until the load's answer has run
    bool disposed = false;

private:
    GcLeaderboardHolder() = default;
    std::atomic<int32_t> m_References{1};
};

class LeaderboardWrapper final : public gameservice::GameCenterViewController::Delegate
{
public:
    // Makes the platform leaderboard of a GcLeaderboard load: without
    // identifiers a plain one, else one restricted to those players.
    static void PerformCreateLeaderboard(const std::optional<std::vector<std::string>>& identifiers,
                                         std::function<void(gameservice::LeaderboardPtr)> receive);

    // The leaderboard view; with an identifier it opens that leaderboard in
    // the time scope.
    void ShowLeaderboardUI(const std::string* identifier, int32_t timeScope);
    void GameCenterViewControllerDidFinish(gameservice::GameCenterViewController& controller) override;
    gameservice::GameCenterViewController* GetLeaderboardController() const { return m_LeaderboardController.get(); }

    static LeaderboardWrapper* GetShown();
    static void Reset();

private:
    std::shared_ptr<gameservice::GameCenterViewController> m_LeaderboardController;
};

// The internal calls of GameCenterPlatform.
void GameCenterReportScore(int64_t score, const std::string& identifier, ScriptingManagedObject callback);
void GameCenterLoadScores(const std::string& identifier, ScriptingManagedObject callback);
void GameCenterShowLeaderboardUI();
void GameCenterShowSpecificLeaderboardUI(const std::string& identifier, int32_t timeScope);

// The internal calls of GcLeaderboard (`self` is the managed object).
void GcLeaderboardLoadScores(ScriptingManagedObject self, const std::string& identifier, int32_t from, int32_t count,
                             const std::optional<std::vector<std::string>>& userIdentifiers, int32_t playerScope,
                             int32_t timeScope, ScriptingManagedObject callback);
bool GcLeaderboardLoading(ScriptingManagedObject self);
void GcLeaderboardDispose(ScriptingManagedObject self);
