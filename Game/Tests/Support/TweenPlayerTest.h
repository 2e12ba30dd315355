#pragma once
// The player fixture for tween tests: the tween manager's statics start and
// end empty around every booted player, so each test makes its own manager.

#include "Game/Tests/Support/GamePlayer.h"
#include "Game/UI/Tween/TweenManager.h"

namespace GameTests
{

// The manager's class-wide registry and instance forgotten (they belong to
// the player that just stopped, or to none yet).
inline void ResetTweenManager()
{
    using Game::TweenManager;
    TweenManager::tweens = nullptr;
    TweenManager::instance = nullptr;
    TweenManager::applicationIsQuitting = false;
    TweenManager::quitRefusalReported = false;
}

class TweenPlayerTest : public GamePlayerTest
{
protected:
    void SetUp() override
    {
        ResetManager();
        GamePlayerTest::SetUp();
    }
    void TearDown() override
    {
        GamePlayerTest::TearDown();
        ResetManager();
    }
    static void ResetManager() { ResetTweenManager(); }
};

}  // namespace GameTests
