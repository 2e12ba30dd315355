#pragma once
// The HUD's panels in the running player: the HUD's player (HudPlayer.h)
// with a game whose map has four line colours (red, green, blue, yellow in
// its theme), stations to start lines at, the game's tally and world at
// hand, and the HUD's own events traced as they reach the sound director:
// "added N" and "removed" for a line added to or given up by slot N (with
// its pan and volume when they are not 0.5 and 1), "ui N" for an interface
// event of sub-type N without a source widget.

#include <string>
#include <vector>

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
        // The panels are followed as on a first run, before any profile: the
        // application's start-up loaded one, which is forgotten here.
        Game::ProfileStore::ResetInstance();
        m_Game = MakeLinesGame(false);
        s_HudEvents.clear();
        Game::EventPattern everything;
        everything.Init(~std::uint64_t{0});
        m_HudListener = Game::SoundDirector::GetInstance()->AddEventListener(
            Game::GameEventCallback::FromCallable([](Ref<Game::GameEvent> event) {
                std::string text;
                if (event->kind == HudPanel::kLineAddedEvent)
                    text = "added " + std::to_string(event->line ? event->line->GetColorSlot() : -1);
                else if (event->kind == HudPanel::kLineRemovedEvent)
                    text = event->line ? "removed with a line" : "removed";
                else if (event->kind == Game::GameEvent::kUiKind && !event->widget)
                    text = "ui " + std::to_string(event->uiKind);
                else
                    return;
                if (event->pan != 0.5f || event->volume != 1.0f)
                    text += " (" + std::to_string(event->pan) + ", " + std::to_string(event->volume) + ")";
                s_HudEvents.push_back(text);
            }),
            everything);
    }
    void TearDown() override
    {
        Game::SoundDirector::GetInstance()->RemoveEventListener(m_HudListener);
        HudPlayerTest::TearDown();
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
        // The game's zoom schedule holds the view at zoom 1.
        map->startZoom = map->endZoom = 1.0f;
        return WithoutItsHud(
            New<GameController>(0, nullptr, New<WorldController>(map, nullptr, 0, false), nullptr, false, nullptr));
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

    // The two panels of the split layout, and the single bottom one.
    Ref<HudPanel> KindsPanel()
    {
        return New<HudPanel>(GameInProgress(), HudPanel::kRoleKinds, HudPanel::kEdgeLeft, true);
    }
    Ref<HudPanel> LinesPanel()
    {
        return New<HudPanel>(GameInProgress(), HudPanel::kRoleLines, HudPanel::kEdgeRight, true);
    }

    static inline std::vector<std::string> s_HudEvents;

private:
    std::int32_t m_HudListener = 0;
};

}  // namespace GameTests::hud_panel_player
