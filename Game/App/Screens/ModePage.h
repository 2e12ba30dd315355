#pragma once
// ModePage: the main menu's page on which the player chooses the game mode
// (slot 3): three toggle rows, one per mode, each with its station symbol,
// and the selected mode's description under them. The page stands on the
// menu map beside the page the player came from, turned by 45 degrees, and
// carries two preview stations with demo line 0 between them, which shows
// the colour of the stored mode.
//
// Contract:
// - Rows 0-2 store modes 0-2 in the profile when pressed (ProfileStore::
//   SetMode, which tells the mode listeners only of a changed value: the
//   stored mode's row notifies nobody). The page is such a listener: a
//   change recolours demo line 0 (ShowModeColour); the preview recolours
//   lines 1-3 itself.
// - GetRow (mode): row 0, 1 (row 0 when there is no row 1), 2; null for any
//   other mode. Built, and on OnProfileChanged, the stored mode's row is
//   selected; a stored mode outside 0-2 selects no row.
// - RefreshDescription: the selected row's description; with no row
//   selected the stored mode's; for any other mode the empty text.
// - Enter (previous page or null): activated (input locked until the menu
//   unlocks it); with a previous page the page moves to its position plus
//   the placement offset turned by minus its rotation, at its rotation + 45;
//   without one the page keeps its place. Either way the two stations move
//   to their page offsets and line 0 is rebuilt between them, and each row's
//   marker shows whether any catalogue map's progress records its mode: a
//   pure lookup of the profile (ProfileStore::FindEntry), which never adds
//   an entry.
// - Leave: both layers locked, the profile saved.
// - The two stations are the menu map's "menu-13" and "menu-14" (the ends
//   of demo line 0); they stop spawning when the page is built. A menu map
//   without them raises the runtime's NullReferenceException.
// Needs AppMain's instance (stage layers) and the profile store. Main thread
// only.

#include <array>
#include <cstdint>

#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/MenuPage.h"
#include "Game/Foundation/ProfileModeListener.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/UI/Widgets/Buttons/ToggleTextButton.h"
#include "Game/UI/Widgets/Core/TextLabel.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class ModePage final : public MenuPage, public ProfileModeListener
{
public:
    // A page-local offset (Vector2 has no constant constructor).
    struct Point
    {
        float x;
        float y;
    };

    static constexpr std::int32_t kModeCount = 3;
    static constexpr std::int32_t kBackTarget = 2;
    static constexpr std::int32_t kBackIcon = 0;
    static constexpr std::int32_t kBackKey = 27;
    static constexpr std::int32_t kRowFlags = 130;
    static constexpr std::int32_t kFirstRowKey = 13;
    static constexpr float kItemScale = 0.5f;
    // The selected row's background (UiPalette entry).
    static constexpr std::int32_t kSelectedEntry = 3;
    static constexpr std::int32_t kDescriptionFont = 17;
    static constexpr float kDescriptionSpace = 30.0f;
    static constexpr float kDescriptionGap = 4.0f;
    static constexpr float kDescriptionWidth = 640.0f;
    static constexpr float kPageScale = 0.4f;
    static constexpr float kTurn = 45.0f;
    static constexpr Point kPlacementOffset{-375.0f, -575.0f};
    static constexpr Point kPanelPosition{0.0f, 70.0f};
    static constexpr Point kStationAOffset{0.0f, -300.0f};
    static constexpr Point kStationBOffset{0.0f, -700.0f};
    // The menu map's names of the two stations (MapDataKeys::kMenuStationNames).
    static constexpr std::int32_t kStationAName = 12;
    static constexpr std::int32_t kStationBName = 13;
    // Demo line 0's link: the slots of its ends at station A and at B.
    static constexpr std::int32_t kSlotAtA = 6;
    static constexpr std::int32_t kSlotAtB = 2;
    static constexpr std::array<TextId, kModeCount> kRowTexts = {TextId::ModeClassic, TextId::ModeEndless,
                                                                 TextId::ModeExpert};
    static constexpr std::array<TextId, kModeCount> kDescriptions = {TextId::ModeClassicInfo, TextId::ModeEndlessInfo,
                                                                     TextId::ModeExpertInfo};

    quarn::Ref<quarn::Array<quarn::Ref<ToggleTextButton>>> rows;
    quarn::Ref<quarn::Array<quarn::Ref<SceneContainer>>> icons;
    quarn::Ref<TextLabel> description;
    quarn::Ref<ScrollPanel> panel;
    quarn::Ref<Station> stationA;
    quarn::Ref<Station> stationB;

    explicit ModePage(quarn::Ref<MainMenu> menu);

    void Enter(quarn::Ref<MenuPage> previous) override;
    void Leave(quarn::Ref<MenuPage> next) override;
    void ApplyTheme(quarn::Ref<MapTheme> theme) override;
    void OnProfileChanged() override;
    void Dispose() override;
    // The profile's mode listener.
    void OnModeChanged(std::int32_t mode) override { ShowModeColour(mode); }

    quarn::Ref<ToggleTextButton> GetRow(std::int32_t mode);
    void SelectMode0(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void SelectMode1(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void SelectMode2(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OnRowToggled(quarn::Ref<Button> button);
    void ShowModeColour(std::int32_t mode);
    void RefreshDescription();

    quarn::Ref<TextLabel> GetDescription() { return description; }
    quarn::Ref<Station> GetStationA() { return stationA; }
    quarn::Ref<Station> GetStationB() { return stationB; }
    // Whether the row's marker (its badge) shows.
    bool IsMarkerShown(std::int32_t mode);

    QUARN_CLASS("Game", ModePage, MenuPage);

private:
    void SelectStoredMode();
    void RebuildLine();
    void ShowMarkers();
    void SetIcon(std::int32_t mode, quarn::Ref<SceneContainer> icon);
};

}  // namespace Game
