#pragma once
// The HUD's panels in the running player: the HUD's player (HudPlayer.h)
// with a game whose map has four line colours (red, green, blue, yellow in
// its theme), stations to start lines at, and the game's tally and world
// at hand.

#include <string>

#include "Game/App/Control/KindTally.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/HudPlayer.h"

namespace GameTests::hud_panel_player
{

using namespace hud_player;
using Game::TransitLine;

inline constexpr std::int32_t kLineColours = 4;

inline Color32 LineColour(std::int32_t slot)
{
    static const Color32 colours[kLineColours] = {Color32(220, 60, 50, 255), Color32(60, 170, 80, 255),
                                                  Color32(50, 100, 210, 255), Color32(230, 200, 40, 255)};
    return colours[slot];
}

class HudPanelPlayerTest : public HudPlayerTest
{
protected:
    void SetUp() override
    {
        HudPlayerTest::SetUp();
        m_Game = MakeLinesGame(false);
    }

    static Ref<GameController> MakeLinesGame(bool dark)
    {
        auto map = New<Game::MapDefinition>();
        Ref<MapTheme> theme = ThemeFor(dark);
        theme->lineColours = quarn::Array<Ref<ColorPair>>::New(kLineColours);
        for (std::int32_t slot = 0; slot < kLineColours; ++slot)
            (*theme->lineColours)[slot] = New<ColorPair>(LineColour(slot), LineColour(slot));
        map->SetTheme(theme);
        map->itemStyle = 1;
        map->lineColourCount = kLineColours;
        return New<GameController>(New<WorldController>(map, nullptr, 0, false));
    }

    Ref<WorldController> World() { return GameInProgress()->GetWorld(); }
    Ref<Game::KindTally> Tally() { return GameInProgress()->GetKindTally(); }
    void Grant(std::int32_t kind, std::int32_t count = 1)
    {
        for (std::int32_t i = 0; i < count; ++i)
            Tally()->Increment(kind, false);
    }

    // A line of colour `slot` in the world, started at a new station.
    Ref<TransitLine> AddLine(std::int32_t slot)
    {
        Ref<Game::Station> station =
            World()->AddStation(1, 0, false, -1, true, OmbraEngine::Vector2(100.0f * (slot + 1), 0.0f));
        auto line = New<TransitLine>(World(), slot, station, true);
        World()->lines->Add(line);
        return line;
    }
};

}  // namespace GameTests::hud_panel_player
