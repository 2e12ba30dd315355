/*
 * Shows the leaderboard of one game mode on a main-menu page, with a list for switching modes.
 * Each opening makes a new header panel, binds it to the board of the profile's mode and then
 * updates the list; picking a row stores the mode and goes through the same Show step. The page
 * listens only to the board in Shown, so BoardHandler is removed from the old board before another
 * is taken. Board changes come back through OnBoardChanged, which realigns the header and updates
 * the rows.
 */
#include "Game/App/Screens/LeaderboardMenuPage.h"

#include "Game/App/Data/UiPalette.h"
#include "Game/App/Screens/ChallengePage.h"
#include "Game/Foundation/VectorMath.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Services/ProfileStore.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

namespace
{
// The mode rows' colour when selected (UiPalette entry).
constexpr std::int32_t kBoardPageSelectedEntry = 4;

float BoardPageUiScale()
{
    const float scale = g_ApplicationHooks.GetUiScale ? g_ApplicationHooks.GetUiScale() : 1.0f;
    return scale != 0.0f ? scale : 1.0f;
}

std::int32_t BoardPageProfileMode()
{
    return ProfileStore::HasInstance() ? ProfileStore::GetInstance()->GetMode() : 0;
}
}  // namespace

void LeaderboardMenuPage::QuarnDescribe(quarn::ClassBuilder<LeaderboardMenuPage>& quarnBuilder)
{
    QUARN_FIELD(Shown);
    QUARN_FIELD(Header);
    QUARN_FIELD(ModeList);
    QUARN_FIELD(ModeRows);
    QUARN_FIELD(BoardHandler, quarn::FieldFlags::Private);
    QUARN_FIELD(ShownMode);
    QUARN_METHOD(Open);
    QUARN_METHOD(OnModeSelected);
    QUARN_METHOD(OnBoardChanged);
    QUARN_METHOD(ModeOfRow);
    QUARN_METHOD(ListEnabledFor);
    QUARN_METHOD(GetShown);
    QUARN_METHOD(GetHeader);
    QUARN_METHOD(GetModeList);
    QUARN_METHOD(GetModeRow);
    QUARN_METHOD(GetShownMode);
}

LeaderboardMenuPage::LeaderboardMenuPage(Ref<MainMenu> menu) : MenuPage(menu), ModeRows(New<RowList>())
{
    SetCornerTarget(MainMenu::kMapPage, kCornerIcon, kEscapeKey);
    // Kept as a member because the same delegate that was added must be handed to RemoveChanged
    // later.
    BoardHandler = quarn::MakeDelegate(Ref<LeaderboardMenuPage>(this), &LeaderboardMenuPage::OnBoardChanged);
}

void LeaderboardMenuPage::Enter(Ref<MenuPage> /*previous*/)
{
    Activate();
    Open(Menu->GetPage(MainMenu::kMapPage));
}

void LeaderboardMenuPage::Open(Ref<MenuPage> beside)
{
    if (beside && beside.Get() != this)
    {
        const float aspect = g_ApplicationHooks.GetAspectRatio ? g_ApplicationHooks.GetAspectRatio() : kNarrowAspect;
        // n is 0 at the narrow aspect and 1 one kAspectSpan above it, with no clamping, so halfway
        // the offset has half of the wide extra. Turning it by the neighbour's rotation keeps the
        // page on the same side of a tilted neighbour.
        const float n = (aspect - kNarrowAspect) / kAspectSpan;
        const Vector2 offset =
            VectorMath::RotateDegrees(kBesideX + kBesideWideX * n, kBesideY + kBesideWideY * n, -beside->GetRotation());
        const Vector2 at = beside->GetPosition() + offset;
        SetPosition(at.x, at.y);
        SetRotation(beside->GetRotation() - kBesideTurn);
        SetScale(beside->GetScaleX());
    }

    // A new header for every opening, bound to the board of the profile's
    // mode; the old one leaves its board.
    if (Header)
    {
        get_Front()->RemovePanel(Header, false);
        Header->DisposeGroup();
    }
    // Show binds to Header, so the new header must exist before it is called.
    Header = New<LeaderboardPanel>(Theme, nullptr, false);
    Show(BoardPageProfileMode());
    get_Front()->AddPanelAt(Header, kHeaderX, kHeaderY);

    if (!ModeList)
        BuildModeList();
    RefreshModeList();
}

void LeaderboardMenuPage::Show(std::int32_t mode)
{
    Ref<Leaderboard> board = Leaderboard::ForMap(Menu->GetScoresMap(), mode);
    // The handler is taken off and put back even when the board is the same, so reopening does not
    // register it twice.
    if (Shown)
        Shown->RemoveChanged(BoardHandler);
    Shown = board;
    ShownMode = mode;
    // Refreshed first, so that the header's first rows show the load. The
    // header hears the board first and rebuilds; this page then aligns the
    // new rows and updates the list (OnBoardChanged).
    if (board)
        board->Refresh();
    Header->Bind(board);
    if (board)
        board->AddChanged(BoardHandler);
    Header->UpdateContentPosition(0.5f, 0.0f);
}

// Runs once, guarded by Open. Rows are added in mode order, and RefreshModeList and ModeOfRow rely
// on a row's index being its mode.
void LeaderboardMenuPage::BuildModeList()
{
    ModeList = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    Ref<ColorPair> selected = UiPalette::Get(kBoardPageSelectedEntry);
    auto handler = quarn::MakeDelegate(Ref<LeaderboardMenuPage>(this), &LeaderboardMenuPage::OnModeSelected);
    for (std::int32_t mode = 0; mode < kModeCount; ++mode)
    {
        const auto caption = static_cast<TextId>(ChallengePage::ModeTextId(mode));
        ModeRows->Add(ModeList->AddToggleButton(StringKey::FromTextId(caption), selected, kRowStyle, handler,
                                                kRowKeys[static_cast<std::size_t>(mode)], 0.5f));
    }
    ModeList->UpdateContentPosition(0.5f, 0.5f);
    get_Back()->AddPanel(ModeList);
    PlaceModeList();
}

void LeaderboardMenuPage::PlaceModeList()
{
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    if (!screen)
        return;
    const float scale = BoardPageUiScale();
    const OmbraEngine::Rect frame = ModeList->get_Bounds();
    // The scale cancels out of the frame part: with halfWidth 900, scale 1.5 and a width share of
    // 100 units, x is (900 - 150) / 1.5 = 500.
    ModeList->SetPosition((screen->halfWidth - frame.width * kListWidthShare * scale) / scale,
                          -(screen->halfHeight - frame.height * kListHeightShare * scale) / scale);
}

void LeaderboardMenuPage::RefreshModeList()
{
    // Open calls Show before the list is built, so a board change can arrive while there is none.
    if (!ModeList)
        return;
    // Row by row: the page's layers are locked and unlocked as a whole by
    // the menu.
    Ref<MapDefinition> map = Menu->GetScoresMap();
    const bool listEnabled = ListEnabledFor(Shown);
    for (std::int32_t mode = 0; mode < ModeRows->Count(); ++mode)
    {
        Ref<ToggleTextButton> row = (*ModeRows)[mode];
        row->set_IsEnabled(listEnabled && map && map->GetLeaderboard(mode));
        row->set_IsSelected(mode == ShownMode);
    }
}

// The rows are held back while a board is waiting or loading. Without a board they stay enabled,
// so another mode can still be picked.
bool LeaderboardMenuPage::ListEnabledFor(Ref<Leaderboard> board)
{
    if (!board)
        return true;
    const LeaderboardState state = board->GetState();
    return state != LeaderboardState::WaitingForService && state != LeaderboardState::Loading;
}

std::int32_t LeaderboardMenuPage::ModeOfRow(Ref<Button> button)
{
    for (std::int32_t mode = 0; mode < ModeRows->Count(); ++mode)
        if ((*ModeRows)[mode].Get() == button.Get())
            return mode;
    return -1;
}

void LeaderboardMenuPage::OnModeSelected(Ref<Button> button, Ref<SceneTouch> /*touch*/)
{
    const std::int32_t mode = ModeOfRow(button);
    // -1 stands for a button that is not a row; a press on the current mode is dropped so that its
    // board is not refreshed again.
    if (mode < 0 || mode == ShownMode)
        return;
    if (ProfileStore::HasInstance())
        ProfileStore::GetInstance()->SetMode(mode);
    Show(mode);
    RefreshModeList();
}

void LeaderboardMenuPage::OnBoardChanged(Ref<Leaderboard> board)
{
    // A late call from a board no longer shown must not touch the new header.
    if (board.Get() != Shown.Get())
        return;
    if (Header)
        Header->UpdateContentPosition(0.5f, 0.0f);
    RefreshModeList();
}

void LeaderboardMenuPage::Update(Ref<TimeStep> step)
{
    if (Header)
        Header->UpdateSpinner(step);
}

void LeaderboardMenuPage::Dispose()
{
    // The board may live on after the page, so it must not keep a handler into it.
    if (Shown)
        Shown->RemoveChanged(BoardHandler);
    Shown = nullptr;
    if (Header)
        Header->DisposeGroup();
}

}  // namespace Game

QUARN_DEFINE(Game::LeaderboardMenuPage);
