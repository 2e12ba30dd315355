/*
 * Keeps a menu page of day buttons, result labels and one leaderboard in step with the weekly
 * fetch service. A state or locale change leads to Refresh, which follows the boards up to today,
 * fills in missing buttons, lays out the row and, once the state is 5 or 6, opens today's board.
 * Score changes come back through one shared handler, which finds its day by comparing boards.
 * DayButtons, ResultLabels and AttachedBoards share the day as their index, and a button slot is
 * null while no row is shown. Detach undoes the subscriptions the constructor and Refresh made.
 */
#include "Game/App/Screens/WeeklyChallengePage.h"

#include <algorithm>

#include "Game/App/AppMain.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Widgets/Core/IconWidget.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

namespace
{
// Label alignments (LabelNode): 1 left, 2 right.
constexpr std::int32_t kWeeklyLeft = 1;
constexpr std::int32_t kWeeklyRight = 2;
// Interface palette entries: ink, light, accent, muted.
constexpr std::int32_t kWeeklyInkEntry = 2;
constexpr std::int32_t kWeeklyLightEntry = 0;
constexpr std::int32_t kWeeklyAccentEntry = 4;
// The back colour of the days before today; today's button takes the light entry instead.
constexpr std::int32_t kWeeklyPastEntry = 3;
// The layout mode of a tablet-like layout (AppMain).
constexpr std::int32_t kWeeklyTabletMode = 4;

// One layout value in its two forms; LayoutValue picks the field by the application's layout mode.
struct WeeklyLayoutPair
{
    float phone;
    float tablet;
};
// The order is fixed by the index constants in the class: entry 0 is the spacing, 1 to 3 the font
// slots, 5 the panel width factor. A new pair belongs at the end, or those constants point at the
// wrong values.
constexpr WeeklyLayoutPair kWeeklyLayout[] = {
    {9.0f, 20.0f}, {28.0f, 26.0f}, {11.0f, 9.0f}, {11.0f, 11.0f}, {1.4f, 3.0f}, {1.5f, 0.5f},
};

Ref<RemoteFetch> WeeklyFetch()
{
    return RemoteFetch::GetInstance();
}

// Callers divide by this value, so a missing application or a scale of 0 gives 1 instead.
float WeeklyUiScale()
{
    Ref<AppMain> app = AppMain::GetInstance();
    const float scale = app ? app->GetUiScale() : 1.0f;
    return scale != 0.0f ? scale : 1.0f;
}

// Without a current locale table the page is laid out left to right.
bool WeeklyRightToLeft()
{
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    return locale && locale->IsRightToLeft();
}

LocalizedString WeeklyEmptyText()
{
    return LocalizedString(LocalisationManager::GetInstance()->GetDefaultLocale(), quarn::String::Empty());
}
}  // namespace

void WeeklyChallengePage::QuarnDescribe(quarn::ClassBuilder<WeeklyChallengePage>& quarnBuilder)
{
    QUARN_IMPLEMENTS(LocaleChangeListener);
    QUARN_FIELD(DayButtons);
    QUARN_FIELD(ResultLabels);
    QUARN_FIELD(AttachedBoards);
    QUARN_FIELD(Focus);
    QUARN_FIELD(ButtonsPanel);
    QUARN_FIELD(LeaderboardView);
    QUARN_FIELD(FilterToggle);
    QUARN_FIELD(ResultsPanel);
    QUARN_FIELD(FilterPanel);
    QUARN_FIELD(Attached);
    QUARN_FIELD(RowFont);
    QUARN_FIELD(ShownDay);
    QUARN_FIELD(StateHandler);
    QUARN_FIELD(ResultHandler);
    QUARN_METHOD(OnLocaleChanged);
    QUARN_METHOD(Detach);
    QUARN_METHOD(Refresh);
    QUARN_METHOD(LayoutRow);
    QUARN_METHOD(LayoutRowForScreen);
    QUARN_METHOD(LayoutResults);
    QUARN_METHOD(ShowDay);
    QUARN_METHOD(EnableFilter);
    QUARN_METHOD(GetButtonCount);
    QUARN_METHOD(OnDayPressed);
    QUARN_METHOD(OnFilterPressed);
    QUARN_METHOD(OnStateChanged);
    QUARN_METHOD(OnBoardChanged);
    QUARN_METHOD(LayoutValue);
    QUARN_METHOD(LayoutFont);
}

// The order matters: Refresh writes to the result labels, attaches ResultHandler to boards and may
// bind the leaderboard view, so these must exist before it is called.
WeeklyChallengePage::WeeklyChallengePage(Ref<MainMenu> menu) : MenuPage(menu)
{
    Focus = New<FocusGroup>();
    // Kept in a field because Detach and FollowBoards must hand the same delegate back to
    // RemoveChanged.
    ResultHandler = quarn::MakeDelegate(Ref<WeeklyChallengePage>(this), &WeeklyChallengePage::OnBoardChanged);

    ButtonsPanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    get_Root()->AddPanel(ButtonsPanel);

    ResultsPanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    const std::int32_t layer = ShapeLibrary::Layers()->GetLayer25Index();
    // The labels are made once and stay for the page's life, while the day buttons are removed and
    // built again; LayoutResults brings the two together.
    for (std::int32_t i = 0; i < kDays; ++i)
    {
        Ref<LocaleInfo> fallback = LocalisationManager::GetInstance()->GetDefaultLocale();
        auto label = New<TextLabel>(Theme, fallback, quarn::String::Empty(), FontSlots::Get(LayoutFont(kResultFont)),
                                    UiPalette::Get(kWeeklyInkEntry), false, layer, TextLabel::kNoWrap, 0, nullptr);
        label->set_Alignment(kWeeklyLeft);
        label->set_AnchorY(1.0f);
        ResultsPanel->AddLabelAt(label, 0.0f, kResultsY);
        (*ResultLabels)[i] = label;
    }
    get_Root()->AddPanel(ResultsPanel);

    FilterPanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    auto icon = New<IconWidget>(Theme, kFilterIcon, UiPalette::Get(kWeeklyInkEntry), false, 0, 0.0f);
    FilterToggle = New<IconButton>(icon, nullptr, 0.0f);
    FilterToggle->set_IsToggle(true);
    FilterToggle->set_CanDeselect(true);
    FilterToggle->set_IsSelected(ProfileStore::GetInstance()->GetFriendsOnly());
    // No board is bound yet; EnableFilter turns the toggle on once the shown board has entries to
    // filter.
    FilterToggle->set_IsEnabled(false);
    FilterToggle->add_Activated(
        quarn::MakeDelegate(Ref<WeeklyChallengePage>(this), &WeeklyChallengePage::OnFilterPressed));
    FilterPanel->AddItemAt(FilterToggle, 0.0f, 0.0f);
    get_Root()->AddPanel(FilterPanel);

    LeaderboardView = New<LeaderboardPanel>(Theme, nullptr, false);
    get_Root()->AddPanelAt(LeaderboardView, 0.0f, kViewY);

    SetPosition(kMapX, kMapY);
    SetRotation(kMapRotation);
    SetScale(kMapScale);
    // Called directly because the service may already hold a schedule, for which no further state
    // event need come.
    Refresh();
    StateHandler = quarn::MakeDelegate(Ref<WeeklyChallengePage>(this), &WeeklyChallengePage::OnStateChanged);
    WeeklyFetch()->add_StateChanged(StateHandler);
    LocalisationManager::GetInstance()->AddListener(Ref<quarn::Object>(this));
}

// Without an application the phone value is used.
float WeeklyChallengePage::LayoutValue(std::int32_t index)
{
    Ref<AppMain> app = AppMain::GetInstance();
    const bool tablet = app && app->GetLayoutMode() == kWeeklyTabletMode;
    // The index is clamped to the table, so -1 reads entry 0 and 9 reads entry 5.
    const WeeklyLayoutPair& pair = kWeeklyLayout[std::clamp(index, 0, std::int32_t(std::size(kWeeklyLayout)) - 1)];
    return tablet ? pair.tablet : pair.phone;
}

// Each part is checked or cleared as it goes, so a second call, as when Dispose follows an
// explicit Detach, finds no state handler, no boards and no bound query left to release.
void WeeklyChallengePage::Detach()
{
    if (StateHandler)
        WeeklyFetch()->remove_StateChanged(StateHandler);
    StateHandler = nullptr;
    LocalisationManager::GetInstance()->RemoveListener(Ref<quarn::Object>(this));
    for (std::int32_t i = 0; i < kDays; ++i)
    {
        if (Ref<Leaderboard> board = (*AttachedBoards)[i])
            board->RemoveChanged(ResultHandler);
        (*AttachedBoards)[i] = nullptr;
    }
    if (LeaderboardView && LeaderboardView->GetQuery())
        LeaderboardView->Bind(nullptr);
}

void WeeklyChallengePage::OnStateChanged(Ref<RemoteFetch> /*fetch*/)
{
    Refresh();
}

void WeeklyChallengePage::OnLocaleChanged(Ref<LocaleInfo> /*locale*/)
{
    Refresh();
}

// LayoutRow compares this with kDays to tell a complete row from a missing or partial one.
std::int32_t WeeklyChallengePage::GetButtonCount()
{
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < kDays; ++i)
        count += (*DayButtons)[i] ? 1 : 0;
    return count;
}

// Leaves each slot null, which is what makes Refresh build that day's button again.
void WeeklyChallengePage::RemoveDayButtons()
{
    for (std::int32_t i = 0; i < kDays; ++i)
    {
        if (Ref<ToggleTextButton> button = (*DayButtons)[i])
            ButtonsPanel->RemoveItem(button);
        (*DayButtons)[i] = nullptr;
    }
    // The buttons were built with this focus group, so it is emptied together with them.
    Focus->Clear();
}

void WeeklyChallengePage::FollowBoards()
{
    // The boards of the current schedule from the first day to today; a
    // new schedule's boards replace the earlier ones, whose results would
    // otherwise never show.
    Ref<RemoteFetch> fetch = WeeklyFetch();
    const std::int32_t today = fetch->GetDay();
    for (std::int32_t i = 0; i < kDays; ++i)
    {
        // A day after today wants no board, so one still held there is let go. With today at 2,
        // days 0 to 2 are followed and days 3 to 6 end up null.
        Ref<Leaderboard> wanted = i <= today ? fetch->GetEntry(i) : nullptr;
        Ref<Leaderboard> held = (*AttachedBoards)[i];
        // The same board is already followed; adding the handler again would subscribe it twice.
        if (held.Get() == wanted.Get())
            continue;
        if (held)
            held->RemoveChanged(ResultHandler);
        if (wanted)
            wanted->AddChanged(ResultHandler);
        (*AttachedBoards)[i] = wanted;
    }
    Attached = true;
}

// Can be called at any time and repeatedly: boards already followed and buttons already built are
// kept, so only what is missing or changed is replaced.
void WeeklyChallengePage::Refresh()
{
    Ref<RemoteFetch> fetch = WeeklyFetch();
    const std::int32_t state = fetch->GetState();
    if (state == 0 || !fetch->HasSchedule())
    {
        // While fetching (or without a schedule) there is no day to show:
        // the buttons of an earlier schedule go with its boards.
        for (std::int32_t i = 0; i < kDays; ++i)
            (*ResultLabels)[i]->SetText(WeeklyEmptyText());
        RemoveDayButtons();
        return;
    }
    // Empties the row so that the loop below builds each button afresh with the current day names.
    if (state == 1)
        RemoveDayButtons();
    FollowBoards();
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    for (std::int32_t i = 0; i < kDays; ++i)
    {
        if ((*DayButtons)[i])
            continue;
        // Without a locale table the caption falls back to text id -1.
        const StringKey caption = StringKey::FromTextId(locale ? locale->GetDayNameKey(i) : TextId{-1});
        auto button = New<ToggleTextButton>(Theme, caption, FontSlots::Get(LayoutFont(kDayFont)),
                                            UiPalette::Get(kWeeklyInkEntry), UiPalette::Get(kWeeklyLightEntry),
                                            UiPalette::Get(kWeeklyAccentEntry), Focus, 0.5f, 0.5f);
        button->set_IsToggle(true);
        button->add_Activated(quarn::MakeDelegate(Ref<WeeklyChallengePage>(this), &WeeklyChallengePage::OnDayPressed));
        ButtonsPanel->AddItemAt(button, 0.0f, kButtonsY);
        (*DayButtons)[i] = button;
    }
    // Needs the loop above to have filled every slot, since LayoutRow does nothing for an
    // incomplete row.
    LayoutRowForScreen();
    // A board may have had its scores before the handler was attached, so the results are read now
    // and not only on a change.
    for (std::int32_t i = 0; i < kDays; ++i)
        ShowResult(i);

    // In the other states the buttons keep the enabled state and colour they have.
    if (state != 5 && state != 6)
        return;
    const std::int32_t today = fetch->GetDay();
    // With today at 3, days 0 to 2 can be pressed in the past colour, day 3 is selected and its
    // board bound, and days 4 to 6 are disabled.
    for (std::int32_t j = 0; j < kDays; ++j)
    {
        Ref<ToggleTextButton> button = (*DayButtons)[j];
        if (j < today)
        {
            button->set_IsEnabled(true);
            button->set_BackColour(UiPalette::Get(kWeeklyPastEntry));
        }
        else if (j == today)
        {
            button->set_IsEnabled(true);
            button->set_BackColour(UiPalette::Get(kWeeklyLightEntry));
            button->set_IsSelected(true);
            ShowDay(j);
        }
        else
        {
            button->set_IsEnabled(false);
        }
    }
}

// Turns the screen's width into page units by dividing by the UI scale; LayoutRow expects that
// unit.
void WeeklyChallengePage::LayoutRowForScreen()
{
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    LayoutRow(screen ? screen->width / WeeklyUiScale() : 0.0f);
}

// Example for a phone, spacing 9 and a width of 800: the limit is (800 - 72) / 7 = 104. Eight
// spacings are counted, six between the buttons and one at each edge. If the widest caption needs
// 120 in both fonts, w becomes 104.
void WeeklyChallengePage::LayoutRow(float screenWidth)
{
    // The measuring below uses every slot without a null check, so an incomplete row must stop
    // here.
    if (GetButtonCount() != kDays)
        return;
    const float spacing = LayoutValue(kSpacing);
    const float limit = (screenWidth - 8.0f * spacing) / 7.0f;
    // Measuring also sets the font, so the row keeps whichever font was measured last.
    auto widest = [this](std::int32_t font) {
        float w = 0.0f;
        for (std::int32_t i = 0; i < kDays; ++i)
        {
            (*DayButtons)[i]->SetFont(FontSlots::Get(LayoutFont(font)));
            w = std::max(w, (*DayButtons)[i]->GetBounds().width);
        }
        return w;
    };
    RowFont = kDayFont;
    float w = widest(kDayFont);
    if (w > limit)
    {
        // One font for the whole row: never a single smaller button.
        RowFont = kSmallDayFont;
        w = widest(kSmallDayFont);
    }
    // If even the second font is too wide, the capped value still keeps the button positions
    // within the screen's width.
    w = std::min(w, limit);
    // With w 104 and spacing 9 this is -(728 + 54) / 2 = -391, so the button centres run from -339
    // to 339 in steps of 113.
    const float left = -(7.0f * w + 6.0f * spacing) / 2.0f;
    const bool mirrored = WeeklyRightToLeft();
    for (std::int32_t j = 0; j < kDays; ++j)
    {
        // A button's position is its centre, hence the added w / 2. Mirrored, the leftmost place
        // goes to the last day and day 0 stands at the right end.
        const float x = left + static_cast<float>(j) * (w + spacing) + w / 2.0f;
        (*DayButtons)[mirrored ? kDays - 1 - j : j]->SetPosition(x, kButtonsY);
    }
}

void WeeklyChallengePage::LayoutResults()
{
    const bool mirrored = WeeklyRightToLeft();
    for (std::int32_t i = 0; i < kDays; ++i)
    {
        Ref<ToggleTextButton> button = (*DayButtons)[i];
        if (!button)
            continue;
        Ref<TextLabel> label = (*ResultLabels)[i];
        const float scale = button->get_Scale();
        // Half the width as drawn. A button at x -339, 104 wide at scale 1, puts its label at
        // -391; at scale 1.2 the half is 62.4 and the label moves to -401.4.
        const float half = 0.5f * button->GetBounds().width * scale;
        label->set_Scale(scale);
        label->set_Alignment(mirrored ? kWeeklyRight : kWeeklyLeft);
        label->SetPosition(mirrored ? button->get_X() + half : button->get_X() - half, kResultsY);
    }
}

void WeeklyChallengePage::ShowResult(std::int32_t index)
{
    Ref<Leaderboard> board = (*AttachedBoards)[index];
    Ref<LeaderboardEntry> own = board ? board->FindPlayerEntry() : nullptr;
    if (!own)
        return;
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    Ref<quarn::String> text = locale ? locale->FormatNumber(own->GetScore()) : quarn::String::Empty();
    (*ResultLabels)[index]->SetText(LocalizedString(LocalisationManager::GetInstance()->GetDefaultLocale(), text));
}

// One handler serves all followed boards, so the day is found by identity. If the changed board is
// the one in the view, its new state may also switch the filter toggle.
void WeeklyChallengePage::OnBoardChanged(Ref<Leaderboard> board)
{
    for (std::int32_t i = 0; i < kDays; ++i)
        if ((*AttachedBoards)[i].Get() == board.Get())
            ShowResult(i);
    if (board.Get() == LeaderboardView->GetQuery().Get())
        EnableFilter();
}

// An index outside the week or a missing schedule leaves the present view untouched.
void WeeklyChallengePage::ShowDay(std::int32_t index)
{
    Ref<RemoteFetch> fetch = WeeklyFetch();
    if (index < 0 || index >= kDays || !fetch->HasSchedule())
        return;
    Ref<Leaderboard> board = fetch->GetEntry(index);
    ShownDay = index;
    LeaderboardView->Bind(board);
    // Must follow Bind, because it reads the state of the board the view now holds.
    EnableFilter();
}

void WeeklyChallengePage::EnableFilter()
{
    Ref<Leaderboard> board = LeaderboardView->GetQuery();
    // With no board bound the state counts as idle, which disables the toggle.
    const LeaderboardState state = board ? board->GetState() : LeaderboardState::Idle;
    FilterToggle->set_IsEnabled(state == LeaderboardState::Loaded || state == LeaderboardState::Stale);
}

void WeeklyChallengePage::OnDayPressed(Ref<Button> button, Ref<SceneTouch> /*touch*/)
{
    for (std::int32_t i = 0; i < kDays; ++i)
    {
        // The handler receives only the button, so its day is found by looking it up in the row.
        if ((*DayButtons)[i].Get() != button.Get())
            continue;
        Focus->SelectExclusive(button);
        ShowDay(i);
        return;
    }
}

void WeeklyChallengePage::OnFilterPressed(Ref<Button> button, Ref<SceneTouch> /*touch*/)
{
    // Stored before the rebuild, so that the list is rebuilt with the new setting in the profile.
    ProfileStore::GetInstance()->SetFriendsOnly(button->get_IsSelected());
    if (LeaderboardView->GetQuery())
        LeaderboardView->Rebuild();
}

void WeeklyChallengePage::Enter(Ref<MenuPage> /*previous*/)
{
    Ref<RemoteFetch> fetch = WeeklyFetch();
    // Asks the boards up to today for new data; the second bound keeps the index within the week
    // should the service's day lie beyond it.
    if (fetch->HasSchedule())
        for (std::int32_t i = 0; i <= fetch->GetDay() && i < kDays; ++i)
            if (Ref<Leaderboard> board = fetch->GetEntry(i))
                board->Refresh();
    if (LeaderboardView->GetQuery())
        LeaderboardView->Rebuild();
    // Takes the setting from the profile again, as it may have changed since the page was built.
    FilterToggle->set_IsSelected(ProfileStore::GetInstance()->GetFriendsOnly());
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float screenWidth = screen ? screen->width : 0.0f;
    // The factor decides how much of the panel's width is kept free at the right. At UI scale 1, a
    // screen of 1000 and a panel of 80 give x 880 on a phone (1.5) and 960 on a tablet (0.5).
    FilterPanel->SetPosition((screenWidth - FilterPanel->get_Width() * LayoutValue(kPanelWidthFactor)) /
                                 WeeklyUiScale(),
                             LayoutValue(kSpacing) - 300.0f);
}

void WeeklyChallengePage::OnOrientationChanged()
{
    LayoutRowForScreen();
    if (LeaderboardView->GetQuery())
        LeaderboardView->Rebuild();
}

void WeeklyChallengePage::Update(Ref<TimeStep> step)
{
    MenuPage::Update(step);
    Focus->UpdateFocus();
    LeaderboardView->UpdateSpinner(step);
    // Comes last so that the labels take the buttons' scale and position as this frame's updates
    // left them.
    LayoutResults();
}

}  // namespace Game

QUARN_DEFINE(Game::WeeklyChallengePage);
