#pragma once
// The game screen in the running player: the application controller started
// on a command line of the test's (AppStartPlayerTest) with the game's
// content (its fonts included, which the HUD needs), the HUD's shared meshes
// and the tween manager reset for each player, and fingers on the engine's
// screen reaching the game through the touch manager.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Screens/GameScreen.h"
#include "Game/Hud/ButtonMarker.h"
#include "Game/Hud/ClockWidget.h"
#include "Game/Hud/KindButton.h"
#include "Game/Scene2D/Input/TouchManager.h"
#include "Game/Tests/Support/AppStartPlayer.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/TweenPlayerTest.h"

namespace GameTests::game_screen_player
{

using Game::AppMain;
using Game::GameScreen;
using Game::SceneFramework;
using OmbraEngine::Vector2;
using quarn::Ref;

class GameScreenInPlayer : public AppStartPlayerTest
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::GameContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        // The tween manager of the player before this one stopped with it,
        // and so did the HUD's shared meshes and marker frame.
        ResetTweenManager();
        Game::ClockWidget::RingMesh = nullptr;
        Game::ClockWidget::TicksMesh = nullptr;
        Game::ClockWidget::HandMesh = nullptr;
        Game::KindButton::RingMesh = nullptr;
        Game::ButtonMarker::s_Image = nullptr;
        AppStartPlayerTest::SetUp();
    }
    void TearDown() override
    {
        AppStartPlayerTest::TearDown();
        ResetTweenManager();
    }

    // Frames until `done` holds, at most `limit`; whether it came.
    template <typename Done>
    bool RunUntil(Done done, int limit)
    {
        for (int frame = 0; frame < limit; ++frame)
        {
            if (done())
                return true;
            Rest(1);
        }
        return done();
    }

    static Ref<quarn::Array<Ref<quarn::String>>> Arguments(const std::vector<std::string>& line)
    {
        auto arguments = quarn::Array<Ref<quarn::String>>::New(static_cast<std::int32_t>(line.size()));
        for (std::size_t i = 0; i < line.size(); ++i)
            (*arguments)[static_cast<std::int32_t>(i)] = quarn::Str(line[i]);
        return arguments;
    }

    // The engine's finger at a point of the stage (global coordinates).
    static ::Touch FingerAtGlobal(std::int32_t id, Vector2 global, std::int32_t phase)
    {
        const Vector2 origin = Game::TouchManager::ScreenToGlobal(true, 0.0f, 0.0f);
        const float pixels = SceneFramework::pixelsPerPoint;
        return ScriptedFinger(id, phase, (global.x - origin.x) * pixels, (global.y - origin.y) * pixels);
    }

    // The game opened on Vessmouth from the command line, running (past
    // the engine's frame 3).
    Ref<Game::GameController> StartGame(Ref<AppMain>& app)
    {
        app = StartApp({"ombra", "-game-map=vessmouth", "-game-seed=11"});
        Ref<GameScreen> screen = quarn::As<GameScreen>(app->GetCurrentScreenObject());
        if (!screen)
            return nullptr;
        RunFrames(3);
        return screen->GetController();
    }

    // One finger from `from` to `to` (stage points) in steps of at most
    // `step`, resting a frame after going down; the frames after it lifts.
    void Drag(Vector2 from, Vector2 to, float step)
    {
        Frame({FingerAtGlobal(0, from, TouchPhase::Began)});
        Frame({FingerAtGlobal(0, from, TouchPhase::Stationary)});
        const int steps = std::max(1, static_cast<int>(std::ceil(Vector2::Distance(from, to) / step)));
        for (int s = 1; s <= steps; ++s)
            Frame({FingerAtGlobal(0, from + (to - from) * (static_cast<float>(s) / static_cast<float>(steps)),
                                  TouchPhase::Moved)});
        Frame({FingerAtGlobal(0, to, TouchPhase::Ended)});
        Rest(2);
    }

    // Frames without a finger on the screen.
    void Rest(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Frame({});
    }
};

}  // namespace GameTests::game_screen_player
