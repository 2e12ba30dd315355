#pragma once
// The HUD's buttons in the running player: the widget kit's player (the
// application controller, every font slot an engine-font face of its size,
// interface events traced as "tag:subtype") with a game in progress on a
// small map of the given theme and item style, and its panels made as the
// HUD makes them: the right side panel (edge 2) and the single bottom
// panel (edge 4).

#include <string>

#include "Game/App/Control/GameController.h"
#include "Game/Hud/ButtonMarker.h"
#include "Game/Hud/ClockWidget.h"
#include "Game/Hud/HudPanel.h"
#include "Game/Hud/HudSlot.h"
#include "Game/Hud/KindButton.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"

namespace GameTests::hud_player
{

using namespace widget_kit_player;
using Game::GameController;
using Game::HudPanel;
using Game::HudSlot;
using Game::WorldController;

class HudPlayerTest : public WidgetKitPlayerTest
{
protected:
    void SetUp() override
    {
        WidgetKitPlayerTest::SetUp();
        // The marker frame, the ring's engine mesh and the clock's shared
        // meshes (every game makes its HUD's clock) belong to the player
        // they were made in: each test's player makes its own.
        Game::ButtonMarker::s_Image = nullptr;
        Game::KindButton::RingMesh = nullptr;
        Game::ClockWidget::RingMesh = nullptr;
        Game::ClockWidget::TicksMesh = nullptr;
        Game::ClockWidget::HandMesh = nullptr;
        m_Game = MakeGame(false, 1);
    }

    // The game's own HUD ended: the tests make the HUD's pieces (and a HUD
    // screen) of their own on the game, which alone take the touches and
    // draw.
    static Ref<GameController> WithoutItsHud(Ref<GameController> game)
    {
        game->CloseHud();
        return game;
    }

    static Ref<GameController> MakeGame(bool dark, std::int32_t itemStyle)
    {
        auto map = New<Game::MapDefinition>();
        map->SetTheme(ThemeFor(dark));
        map->itemStyle = itemStyle;
        // The game's zoom schedule holds the view at zoom 1.
        map->startZoom = map->endZoom = 1.0f;
        return WithoutItsHud(
            New<GameController>(0, nullptr, New<WorldController>(map, nullptr, 0, false), nullptr, false, nullptr));
    }

    Ref<HudPanel> SidePanel()
    {
        return New<HudPanel>(GameInProgress(), HudPanel::kRoleKinds, HudPanel::kEdgeRight, true);
    }
    Ref<HudPanel> BottomPanel()
    {
        return New<HudPanel>(GameInProgress(), HudPanel::kRoleKinds | HudPanel::kRoleLines, HudPanel::kEdgeBottom,
                             false);
    }

    // A frame's time step of `seconds` real time.
    static Ref<Game::TimeStep> Step(float seconds)
    {
        auto step = New<Game::TimeStep>();
        step->SetRealDelta(seconds);
        step->SetGameDelta(seconds);
        return step;
    }

    // The fixture lives outside the collected heap: it holds the game
    // through a handle.
    Ref<GameController> GameInProgress() { return m_Game.Get(); }
    quarn::Handle<GameController> m_Game;
};

}  // namespace GameTests::hud_player
