#pragma once
// The in-game HUD in the running player: the HUD's player (HudPlayer.h) with
// the game's speed, pause, menu and mode calls answered by a scripted game
// (FakeGame) instead of the game controller: the HUD's calls are traced as
// text ("paused 1", "panel paused 1", "speed 2", "menu 1", "mode 3",
// "zoom 0") in the order they come; the interface events without a source
// widget that reach the sound director are traced as "ui 1024/6"
// (sub-type/value). The screen overlay is the application's. The hooks are
// put back after each test.

#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Hud/HudGameHooks.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Tests/Support/HudPlayer.h"

namespace GameTests::hud_screen_player
{

using namespace hud_player;
using Game::TimeScale;

inline std::int32_t PresetIndex(const Ref<TimeScale>& scale)
{
    for (std::int32_t i = 0; i < 4; ++i)
        if (TimeScale::Presets()[i].Get() == scale.Get())
            return i;
    return -1;
}

// What the scripted game answers, and what it was told.
struct FakeGame
{
    std::int32_t targetSpeed = 0;  // preset index
    std::int32_t timeScale = 0;
    bool paused = false;
    bool scripted = false;
    std::int32_t activeMode = -1;
    std::int32_t endState = -1;
    std::int32_t gameMode = 0;
    std::int32_t playedMaps = 0;
    std::int32_t modeEntries = 0;
    std::vector<std::string> calls;
};

class HudScreenPlayerTest : public HudPlayerTest
{
protected:
    void SetUp() override
    {
        HudPlayerTest::SetUp();
        s_Fake = FakeGame();
        m_SavedHud = Game::g_HudGameHooks;
        m_SavedPaused = Game::g_GameControllerHooks.IsGamePaused;
        m_SavedMode = Game::g_GameControllerHooks.GetGameMode;
        InstallFakeGame();
        s_UiEvents.clear();
        Game::EventPattern everything;
        everything.Init(~std::uint64_t{0});
        m_UiListener = Game::SoundDirector::GetInstance()->AddEventListener(
            Game::GameEventCallback::FromCallable([](Ref<Game::GameEvent> event) {
                if (event->kind == Game::GameEvent::kUiKind && !event->widget)
                    s_UiEvents.push_back("ui " + std::to_string(event->uiKind) + "/" + std::to_string(event->uiValue));
            }),
            everything);
    }
    void TearDown() override
    {
        Game::SoundDirector::GetInstance()->RemoveEventListener(m_UiListener);
        Game::g_HudGameHooks = m_SavedHud;
        Game::g_GameControllerHooks.IsGamePaused = m_SavedPaused;
        Game::g_GameControllerHooks.GetGameMode = m_SavedMode;
        HudPlayerTest::TearDown();
    }

    static void InstallFakeGame()
    {
        using Ref = quarn::Ref<quarn::Object>;
        Game::HudGameHooks& hooks = Game::g_HudGameHooks;
        hooks.GetTargetSpeed = [](Ref) -> quarn::Ref<TimeScale> { return TimeScale::Presets()[s_Fake.targetSpeed]; };
        hooks.HasScriptedActions = [](Ref) { return s_Fake.scripted; };
        hooks.SetPaused = [](Ref, bool paused) {
            s_Fake.paused = paused;
            s_Fake.calls.push_back("paused " + std::to_string(paused));
        };
        // As the controller does: a changed setting goes to the director.
        hooks.SetTimeScale = [](Ref, quarn::Ref<TimeScale> scale) {
            s_Fake.calls.push_back("speed " + std::to_string(PresetIndex(scale)));
            if (PresetIndex(scale) != s_Fake.timeScale)
                Game::SoundDirector::GetInstance()->SetTimeScale(scale);
            s_Fake.timeScale = PresetIndex(scale);
            s_Fake.targetSpeed = s_Fake.timeScale;
        };
        hooks.SetPausedByPanel = [](Ref, bool paused) {
            s_Fake.paused = paused;
            s_Fake.calls.push_back("panel paused " + std::to_string(paused));
        };
        hooks.SetMenuOpen = [](Ref, bool open) { s_Fake.calls.push_back("menu " + std::to_string(open)); };
        hooks.GetActiveMode = [](Ref) { return s_Fake.activeMode; };
        hooks.SetActiveMode = [](Ref, std::int32_t mode) { s_Fake.calls.push_back("mode " + std::to_string(mode)); };
        hooks.GetEndState = [](Ref) { return s_Fake.endState; };
        hooks.GetPlayedMapCount = [](Ref) { return s_Fake.playedMaps; };
        hooks.GetModeEntryCount = [](Ref) { return s_Fake.modeEntries; };
        hooks.ResetZoomRange = [](Ref, bool apply) { s_Fake.calls.push_back("zoom " + std::to_string(apply)); };
        hooks.GetScreenOverlay = []() { return Game::AppMain::GetInstance()->GetScreenOverlay(); };
        Game::g_GameControllerHooks.IsGamePaused = [](Ref) { return s_Fake.paused; };
        Game::g_GameControllerHooks.GetGameMode = [](Ref) { return s_Fake.gameMode; };
    }

    // The director's speed as its preset index.
    static std::int32_t DirectorSpeed() { return PresetIndex(Game::SoundDirector::GetInstance()->GetTimeScale()); }

    static inline FakeGame s_Fake;
    static inline std::vector<std::string> s_UiEvents;

private:
    std::int32_t m_UiListener = 0;
    Game::HudGameHooks m_SavedHud{};
    bool (*m_SavedPaused)(quarn::Ref<quarn::Object>) = nullptr;
    std::int32_t (*m_SavedMode)(quarn::Ref<quarn::Object>) = nullptr;
};

}  // namespace GameTests::hud_screen_player
