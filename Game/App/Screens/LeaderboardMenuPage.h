#pragma once
// LeaderboardMenuPage: the main menu's page of one map's score boards (slot
// 4), opened from the map selection (MainMenu::ShowScores). Its front layer
// shows the board of the map for the profile's game mode (a LeaderboardPanel
// header bound to it); its back layer holds the list of the game modes, one
// toggle row each, through which the player picks the board shown.
//
// Contract:
// - Built (menu) with the corner button to the map selection (slot 2, icon
//   kCornerIcon, Escape).
// - Enter (previous): activates the layers and opens the page beside the
//   map selection page (Open); without one it keeps its place.
// - Open (beside): with n = (aspect - 4/3) / (16/9 - 4/3), the page stands
//   at beside's position plus (50 + 87 n, 460 + 40 n) rotated by minus
//   beside's rotation, turned 45 degrees further than beside, at its scale.
//   The board of the menu's scores map (GetScoresMap) for the profile's mode
//   (Leaderboard::ForMap: null for a mode or map without one) is refreshed
//   and bound to a new header on the front layer at (0, 270). The mode list
//   is built on the first opening only; every opening selects the
//   profile's mode in it.
// - The mode list: one toggle row per mode 0-2 with the mode's name; a row
//   is enabled when the map has a board for its mode and the shown board is
//   neither waiting for the service nor loading (a failed board leaves the
//   other modes reachable); the rows follow the board's Changed event.
// - OnModeSelected (row): another mode than the profile's is stored in the
//   profile (ProfileStore::SetMode, which tells the mode listeners) and its
//   board is refreshed and bound to the header; the profile's own mode does
//   nothing.
// - Update passes the menu's time step to the header's spinner; Dispose
//   unbinds the header and leaves the board's event.
// Needs the scene framework's screen manager and the profile store. Main
// thread only.

#include <array>
#include <cstdint>

#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/MenuPage.h"
#include "Game/Services/Leaderboard.h"
#include "Game/Services/LeaderboardPanel.h"
#include "Game/UI/Widgets/Buttons/ToggleTextButton.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LeaderboardMenuPage final : public MenuPage
{
public:
    using RowList = quarn::List<quarn::Ref<ToggleTextButton>>;

    static constexpr std::int32_t kModeCount = 3;
    static constexpr std::int32_t kCornerIcon = 6;
    static constexpr std::int32_t kEscapeKey = 27;
    // The mode rows' button style (ScrollPanel's flags) and their keys.
    static constexpr std::int32_t kRowStyle = 0x11;
    static constexpr std::array<std::int32_t, kModeCount> kRowKeys = {49, 50, 51};
    // Where the page stands beside the map selection page: the offset at
    // 4:3 and what a 16:9 screen adds, and the turn.
    static constexpr float kBesideX = 50.0f;
    static constexpr float kBesideWideX = 87.0f;
    static constexpr float kBesideY = 460.0f;
    static constexpr float kBesideWideY = 40.0f;
    static constexpr float kBesideTurn = 45.0f;
    static constexpr float kNarrowAspect = 1.3333334f;
    static constexpr float kAspectSpan = 0.44444445f;
    static constexpr float kHeaderX = 0.0f;
    static constexpr float kHeaderY = 270.0f;
    // The mode list's place (its content centred on its origin): the origin
    // this share of the list's width left of the screen's right edge and of
    // its height above the screen's foot, so every row stands on the screen
    // with the same margin on both sides.
    static constexpr float kListWidthShare = 0.8f;
    static constexpr float kListHeightShare = 0.8f;

    quarn::Ref<Leaderboard> Shown;
    quarn::Ref<LeaderboardPanel> Header;
    quarn::Ref<ScrollPanel> ModeList;
    quarn::Ref<RowList> ModeRows;
    quarn::Ref<LeaderboardHandler> BoardHandler;
    std::int32_t ShownMode = -1;

    explicit LeaderboardMenuPage(quarn::Ref<MainMenu> menu);

    void Enter(quarn::Ref<MenuPage> previous) override;
    void Update(quarn::Ref<TimeStep> step) override;
    void Dispose() override;

    void Open(quarn::Ref<MenuPage> beside);
    void OnModeSelected(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OnBoardChanged(quarn::Ref<Leaderboard> board);
    // The mode of a row of the list, -1 for another button.
    std::int32_t ModeOfRow(quarn::Ref<Button> button);
    // Whether the list takes touches with the shown board's state.
    static bool ListEnabledFor(quarn::Ref<Leaderboard> board);

    quarn::Ref<Leaderboard> GetShown() { return Shown; }
    quarn::Ref<LeaderboardPanel> GetHeader() { return Header; }
    quarn::Ref<ScrollPanel> GetModeList() { return ModeList; }
    quarn::Ref<ToggleTextButton> GetModeRow(std::int32_t mode) { return (*ModeRows)[mode]; }
    std::int32_t GetShownMode() { return ShownMode; }

    QUARN_CLASS("Game", LeaderboardMenuPage, MenuPage);

private:
    void Show(std::int32_t mode);
    void BuildModeList();
    void PlaceModeList();
    void RefreshModeList();
};

}  // namespace Game
