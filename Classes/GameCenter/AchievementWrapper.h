#pragma once
// AchievementWrapper: the achievements of the managed GameCenterPlatform:
// descriptions with their pictures, the player's achievements, progress
// reports through a process-wide cache, the reset and the achievements view.
//
// The cache maps identifiers to the service's achievement objects. The first
// successful achievements load (or the first report) builds it; every later
// successful load replaces it; a reset leaves it as it is. A report that is
// not above the cached progress, or for an achievement already complete, is
// not sent and answers 0.
//
// Contract: main thread (GameCenterBridge.h). Each description load counts
// its own pictures, so loads that overlap each fire their trigger once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Classes/GameCenter/GameCenterBridge.h"
#include "Platform/GameService/GameServiceViews.h"

class AchievementWrapper final : public gameservice::GameCenterViewController::Delegate
{
public:
    // Gets 1 when the report went through, 0 otherwise.
    using UserCallback = std::function<void(int32_t success)>;

    static void LoadAchievementDescriptions(GameCenterCallback callback);
    static void LoadAchievements(GameCenterCallback callback);
    static void ReportProgress(double progress, const std::string& identifier, UserCallback userCallback);
    static void ReportProgressWithCache(double progress, const std::string& identifier, UserCallback userCallback);
    static void ReportSingleAchievement(const gameservice::AchievementPtr& achievement,
                                        std::function<void(gameservice::OptionalError)> completion);

    // The achievements view on the root view controller (focus lost until Done).
    void ShowAchievementsUI();
    void GameCenterViewControllerDidFinish(gameservice::GameCenterViewController& controller) override;
    gameservice::GameCenterViewController* GetAchievementsView() const { return m_AchievementsView.get(); }

    // The wrapper of the view that is up, or null.
    static AchievementWrapper* GetShown();
    // Drops the cache and the view (the back end's shutdown).
    static void Reset();

private:
    std::shared_ptr<gameservice::GameCenterViewController> m_AchievementsView;
};

// The internal calls.
void GameCenterLoadAchievementDescriptions(ScriptingManagedObject callback);
void GameCenterLoadAchievements(ScriptingManagedObject callback);
void GameCenterReportProgress(const std::string& identifier, double progress, ScriptingManagedObject callback);
void GameCenterResetAllAchievements();
void GameCenterShowAchievementsUI();
