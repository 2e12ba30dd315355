#pragma once
// WeeklyChallengePage: the main menu's page of the weekly challenge (slot
// 6): a row of seven day buttons named after the days of the locale's week,
// the player's result beside each played day, the selected day's
// leaderboard and a toggle for the profile's friends-only filter. It reads
// the weekly challenge service (RemoteFetch), follows its StateChanged
// event and hears locale changes.
//
// Contract:
// - Built (menu) on the menu map at (1300, 600), turned 45 degrees, scale
//   0.7; the result labels at (0, -304) of the results panel, the
//   leaderboard view at (0, 270), the filter toggle disabled. It refreshes
//   once, then follows the service until Detach (Dispose detaches too).
// - Refresh by the service's state S:
//     0 (fetching): every result label empty, no day buttons.
//     otherwise, with a schedule: S 1 removes the day buttons (built again
//     at once); the result handlers follow the daily boards from the first
//     day to today (those of an earlier schedule are dropped); missing day
//     buttons are made (the day-name key of their position, font choice 2)
//     and the row is laid out.
//     5, 6: earlier days take the past style, today the today style and is
//     selected with its board shown, later days are disabled.
// - Row layout (LayoutRow): every button takes font choice 2 and the widest
//   is measured; wider than (screen width - 8 x spacing) / 7, all take font
//   choice 3. Buttons stand w + spacing apart, centred on x 0; right to left
//   the position of day j goes to day 6 - j.
// - Result labels follow their buttons every frame: the button's scale, its
//   left edge left-aligned (right to left: its right edge, right-aligned).
// - A board's result is its player row's score in the current locale's
//   number style. Showing a day binds its board to the view; the toggle is
//   enabled while that board is loaded or stale.
// Layout values (index: phone, tablet): 0 spacing 9, 20; 1-3 font slots
// 28/26, 11/9, 11/11; 4 the pair 1.4, 3.0; 5 the pair 1.5, 0.5.
// Needs AppMain's instance (layout mode, UI scale, stage layers), the scene
// framework's screen manager and the shape library. Main thread only.

#include <cstdint>

#include "Game/App/Localisation/LocaleChangeListener.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/MenuPage.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/Services/Leaderboard.h"
#include "Game/Services/LeaderboardPanel.h"
#include "Game/UI/Widgets/Buttons/IconButton.h"
#include "Game/UI/Widgets/Buttons/ToggleTextButton.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "Game/UI/Widgets/Core/TextLabel.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class WeeklyChallengePage final : public MenuPage, public LocaleChangeListener
{
public:
    static constexpr std::int32_t kDays = RemoteFetch::kDays;
    static constexpr float kMapX = 1300.0f;
    static constexpr float kMapY = 600.0f;
    static constexpr float kMapRotation = 45.0f;
    static constexpr float kMapScale = 0.7f;
    static constexpr float kResultsY = -304.0f;
    static constexpr float kButtonsY = -300.0f;
    static constexpr float kViewY = 270.0f;
    static constexpr std::int32_t kFilterIcon = 4;
    // Layout value indices.
    static constexpr std::int32_t kSpacing = 0;
    static constexpr std::int32_t kResultFont = 1;
    static constexpr std::int32_t kDayFont = 2;
    static constexpr std::int32_t kSmallDayFont = 3;
    static constexpr std::int32_t kPanelWidthFactor = 5;

    using ButtonArray = quarn::Array<quarn::Ref<ToggleTextButton>>;
    using LabelArray = quarn::Array<quarn::Ref<TextLabel>>;
    using BoardArray = quarn::Array<quarn::Ref<Leaderboard>>;

    quarn::Ref<ButtonArray> DayButtons = ButtonArray::New(kDays);
    quarn::Ref<LabelArray> ResultLabels = LabelArray::New(kDays);
    // The boards the result handler follows, by day.
    quarn::Ref<BoardArray> AttachedBoards = BoardArray::New(kDays);
    quarn::Ref<FocusGroup> Focus;
    quarn::Ref<ScrollPanel> ButtonsPanel;
    quarn::Ref<LeaderboardPanel> LeaderboardView;
    quarn::Ref<IconButton> FilterToggle;
    quarn::Ref<ScrollPanel> ResultsPanel;
    quarn::Ref<ScrollPanel> FilterPanel;
    bool Attached = false;
    // The font choice the row uses now (kDayFont or kSmallDayFont).
    std::int32_t RowFont = kDayFont;
    // The day whose board the view shows; -1 none.
    std::int32_t ShownDay = -1;
    quarn::Ref<RemoteFetchHandler> StateHandler;
    quarn::Ref<LeaderboardHandler> ResultHandler;

    explicit WeeklyChallengePage(quarn::Ref<MainMenu> menu);

    void Update(quarn::Ref<TimeStep> step) override;
    void Enter(quarn::Ref<MenuPage> previous) override;
    void Dispose() override { Detach(); }
    // A turned screen: the row is laid out again and the view rebuilt.
    void OnOrientationChanged() override;
    void OnLocaleChanged(quarn::Ref<LocaleInfo> locale) override;
    void Detach();
    void Refresh();
    // Lays the row out for a screen of that width (in page units).
    void LayoutRow(float screenWidth);
    void LayoutRowForScreen();
    void LayoutResults();
    void ShowDay(std::int32_t index);
    void EnableFilter();
    std::int32_t GetButtonCount();

    void OnDayPressed(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OnFilterPressed(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OnStateChanged(quarn::Ref<RemoteFetch> fetch);
    void OnBoardChanged(quarn::Ref<Leaderboard> board);

    // A layout value by index for the application's layout mode.
    static float LayoutValue(std::int32_t index);
    static std::int32_t LayoutFont(std::int32_t index) { return static_cast<std::int32_t>(LayoutValue(index)); }

    QUARN_CLASS("Game", WeeklyChallengePage, MenuPage);

private:
    void RemoveDayButtons();
    void FollowBoards();
    void ShowResult(std::int32_t index);
};

}  // namespace Game
