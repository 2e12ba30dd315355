#pragma once
// The player fixture for tween tests: the tween manager's statics start and
// end empty around every booted player, so each test makes its own manager.

#include "Game/Tests/Support/GamePlayer.h"
#include "Game/UI/Tween/TweenManager.h"

namespace GameTests
{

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
    static void ResetManager()
    {
        using Game::TweenManager;
        TweenManager::tweens = nullptr;
        TweenManager::instance = nullptr;
        TweenManager::applicationIsQuitting = false;
        TweenManager::quitRefusalReported = false;
    }
};

}  // namespace GameTests
