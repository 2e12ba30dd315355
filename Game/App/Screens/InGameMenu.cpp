/*
 * Drives the menu a running game lays over its own map, from first layout to the resuming of play.
 * Enter and Leave lead to Open and Close, which set the pause and lock state, build a curved
 * camera path and start a glide along it. Update steps that glide, copies it to the map view and,
 * once it has finished, has Land complete what was begun. The flags open and resumeOnLanding carry
 * the decision from a glide's start to its landing. Switches write to the profile store at once;
 * values noted at opening decide whether closing saves it.
 */
#include "Game/App/Screens/InGameMenu.h"

#include <cmath>

#include "Game/App/AppMain.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/AnalyticsLog.h"
#include "Game/Foundation/VectorMath.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Services/Platform.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Services/ScreenRecorder.h"
#include "Game/UI/Widgets/Buttons/IconButton.h"
#include "Game/UI/Widgets/Core/IconWidget.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

namespace in_game_menu
{
OmbraEngine::Vector2 Turned(OmbraEngine::Vector2 v, float degrees)
{
    return VectorMath::RotateDegrees(v.x, v.y, degrees);
}

bool IsRightToLeft()
{
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    return locale && locale->IsRightToLeft();
}

Ref<ProfileStore> Store()
{
    return ProfileStore::GetInstance();
}
}  // namespace in_game_menu

using in_game_menu::Store;
using in_game_menu::Turned;

// The entries repeat the member names of the header, so a member renamed or removed there must be
// changed here too.
void InGameMenu::QuarnDescribe(quarn::ClassBuilder<InGameMenu>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_IMPLEMENTS(InteractionPanel);
    QUARN_FIELD(controller, FieldFlags::Private);
    QUARN_FIELD(menuScale, FieldFlags::Private);
    QUARN_FIELD(rows, FieldFlags::Private);
    QUARN_FIELD(row2, FieldFlags::Private);
    QUARN_FIELD(toggles, FieldFlags::Private);
    QUARN_FIELD(paletteToggle, FieldFlags::Private);
    QUARN_FIELD(soundToggle, FieldFlags::Private);
    QUARN_FIELD(flight, FieldFlags::Private);
    QUARN_FIELD(cameraPath, FieldFlags::Private);
    QUARN_FIELD(closing, FieldFlags::Private);
    QUARN_FIELD(open, FieldFlags::Private);
    QUARN_FIELD(resumeOnLanding, FieldFlags::Private);
    QUARN_FIELD(paletteAtOpen, FieldFlags::Private);
    QUARN_FIELD(soundAtOpen, FieldFlags::Private);
    QUARN_FIELD(playedAtOpen, FieldFlags::Private);
    QUARN_METHOD(Enter);
    QUARN_METHOD(Leave);
    QUARN_METHOD(OnProfileChanged);
    QUARN_METHOD(Open);
    QUARN_METHOD(Close);
    QUARN_METHOD(BuildCameraPath);
    QUARN_METHOD(RefreshToggles);
    QUARN_METHOD(RefreshPaletteToggle);
    QUARN_METHOD(RefreshSoundToggle);
    QUARN_METHOD(OnPaletteToggle);
    QUARN_METHOD(OnSoundToggle);
    QUARN_METHOD(SetSoundFromToggle);
    QUARN_METHOD(SetPaletteFromToggle);
    QUARN_METHOD(SaveProfileIfChanged);
    QUARN_METHOD(ExitMode);
    QUARN_METHOD(RestartGame);
    QUARN_METHOD(LeaveToMenu);
    QUARN_METHOD(IsOpen);
    QUARN_METHOD(IsClosing);
    QUARN_METHOD(GetFlight);
    QUARN_METHOD(GetCameraPath);
    QUARN_METHOD(GetRows);
    QUARN_METHOD(GetRow2);
    QUARN_METHOD(GetPaletteToggle);
    QUARN_METHOD(GetSoundToggle);
    QUARN_METHOD(GetMenuScale);
}

// ---- Construction ----

InGameMenu::InGameMenu(Ref<GameController> game) : TwinLayerPanel(game->GetWorld()->GetTheme()), controller(game)
{
    AttachToGame(Ref<quarn::Object>(game), false);
    cameraPath = New<PointPath>(false);
    for (std::int32_t i = 0; i < 4; ++i)
        cameraPath->AddPoint(0.0f, 0.0f);
    // Hidden until opened: off the map view, so it neither draws nor takes
    // keys.
    RemoveLayers();
}

// Runs once, from the first Open, so the layout keeps the locale, screen size and UI scale of that
// moment.
void InGameMenu::BuildContent()
{
    BuildRows();
    BuildToggles();
    // The close button: Escape's second way out, in the screen's
    // bottom-right corner.
    BuildCorner(kCloseIcon, kEscapeKey, 0, IconButton::CurrentFaceSize(IconSwitch::kIconFontSlot));
    if (Corner)
    {
        Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
        const float margin = TwinLayerPanel::CornerMargin;
        // Screen sizes are divided by the UI scale to give panel units. With halfWidth 960, a
        // margin of 20 and a scale of 2, x is (960 - 20) / 2 = 470.
        Corner->SetPosition((screen->halfWidth - margin) / UiScale(), (margin - screen->halfHeight) / UiScale());
    }
}

void InGameMenu::BuildRows()
{
    // A right-to-left locale hangs the rows from their right ends.
    const bool rightToLeft = in_game_menu::IsRightToLeft();
    const float align = rightToLeft ? 1.0f : 0.0f;
    Ref<InGameMenu> self(this);
    rows = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    auto add = [&](TextId id, std::int32_t icon, std::int32_t key,
                   void (InGameMenu::*action)(Ref<Button>, Ref<SceneTouch>)) {
        auto side = New<IconWidget>(Theme, icon, ScrollPanel::ButtonTextColour(kRowFlags), false, 0, 0.0f);
        return rows->AddButton(StringKey::FromTextId(id), kRowFlags, side, quarn::MakeDelegate(self, action), key, 1,
                               align);
    };
    Ref<TextButton> row1 = add(TextId::Continue, kContinueIcon, kEscapeKey, &InGameMenu::ExitMode);
    row2 = add(TextId::PlayAgain, kRestartIcon, 0, &InGameMenu::RestartGame);
    add(TextId::MainMenu, kLeaveIcon, 0, &InGameMenu::LeaveToMenu);
    const OmbraEngine::Rect first = row1->GetBounds();
    const OmbraEngine::Rect second = row2->GetBounds();
    // The width beyond the row's height is taken from the first two rows only, and the larger
    // value shifts the panel in a right-to-left locale. Rows of 300 x 60 and 260 x 60 give
    // max(240, 200) = 240; left-to-right the shift stays 0.
    const float w1 = std::max(first.width - first.height, second.width - second.height);
    rows->UpdateContentPosition(0.0f, 0.5f);
    Front->AddPanelAt(rows, rightToLeft ? w1 : 0.0f, 0.0f);
}

void InGameMenu::BuildToggles()
{
    Ref<InGameMenu> self(this);
    toggles = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    auto add = [&](std::int32_t offKind, std::int32_t onKind, float x, void (InGameMenu::*action)(Ref<SwitchButton>)) {
        auto icon = New<IconWidget>(Theme, offKind, UiPalette::Get(IconSwitch::kColourEntry), false, 0, 0.0f);
        auto toggle = New<IconSwitch>(Theme, icon, false, nullptr);
        toggle->SetOnIcon(New<IconWidget>(Theme, onKind, UiPalette::Get(IconSwitch::kColourEntry), false, 0, 0.0f));
        toggle->set_Scale(kToggleScale);
        toggle->add_Switched(quarn::MakeDelegate(self, action));
        toggles->AddItemAt(toggle, x, 0.0f);
        return toggle;
    };
    paletteToggle = add(kPaletteOffIcon, kPaletteOnIcon, 0.0f, &InGameMenu::OnPaletteToggle);
    RefreshPaletteToggle();
    soundToggle = add(kSoundOffIcon, kSoundOnIcon, kSoundToggleX, &InGameMenu::OnSoundToggle);
    RefreshSoundToggle();
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float margin = TwinLayerPanel::CornerMargin;
    Front->AddPanelAt(toggles, (screen->halfWidth - margin - kToggleInsetX) / UiScale(),
                      (screen->halfHeight - margin - kToggleInsetY) / UiScale());
}

// ---- The controller's panel calls ----

void InGameMenu::Enter(Ref<quarn::Object> previous)
{
    Open(static_cast<bool>(previous));
}

void InGameMenu::Leave(Ref<quarn::Object> next)
{
    Close(static_cast<bool>(next));
}

void InGameMenu::OnCornerPressed()
{
    if (open)
        controller->SetActiveMode(-1);
}

// ---- Opening and closing ----

void InGameMenu::Open(bool reopen)
{
    // Built with the first open: a game whose menu never opens lays out no
    // text for it.
    if (!rows)
        BuildContent();
    SetShown(true);
    Activate();
    row2->set_IsEnabled(!controller->HasScript());
    RefreshToggles();
    Ref<ProfileStore> store = Store();
    paletteAtOpen = store->GetAlternatePalette();
    soundAtOpen = store->GetSoundOn();
    playedAtOpen = store->HasPlayed();
    // The menu must be in place before the path and the glide are made: BuildCameraPath ends at
    // its position, and the target zoom below is derived from menuScale.
    PlaceOnMap();
    // PauseForMenu is balanced by ResumeAfterMenu in Land. A close that kept the game paused does
    // not reach that call, so a reopening must not pause again.
    if (!reopen)
        controller->PauseForMenu();
    SetHudInputLocked(true);
    controller->SetPaused(true);
    controller->SetMenuOpen(true);
    // Clearing these marks also takes over from a close still gliding back: its flight is replaced
    // below, and Land then sees an open menu and does not resume the game. The open flag has to be
    // set before BuildCameraPath, which picks its starting point by it.
    closing = false;
    open = true;
    resumeOnLanding = false;
    BuildCameraPath();
    // The view's zoom includes the UI scale, while the flight works in the units
    // WorldController::SetZoom takes. A view zoom of 3 at a UI scale of 1.5 starts the glide at 2.
    const float zoom = controller->GetWorld()->GetView()->GetZoom() / UiScale();
    StartGlide(false, zoom, 1.0f / menuScale, 0.0f, kViewRotation);
    if (Ref<ScreenOverlay> overlay = AppMain::GetInstance()->GetScreenOverlay())
        overlay->FadeTo(1, 1.0f, 1.0f, SkipTransitions() ? 0.0f : kOverlayInSeconds, 0.0f);
    PostGlideEvents(kOpenedEvent, false);
}

void InGameMenu::PlaceOnMap()
{
    Ref<WorldController> world = controller->GetWorld();
    const OmbraEngine::Rect visible = world->VisibleRectAt(-1.0f);
    // With a visible map 400 wide and 300 high the arm is (400 + 300) / 2 = 350, which at 45
    // degrees moves the anchor about 247.5 along each axis from the top-left corner.
    const Vector2 anchor = Vector2(visible.get_xMin(), visible.get_yMax()) +
                           Turned(Vector2(0.0f, (visible.width + visible.height) * 0.5f), kViewRotation);
    const float zoom = controller->GetZoomValue();
    // The scale is the inverse of the game's zoom: zoom 2 gives 0.5, and the glides get the 2 back
    // as 1 / menuScale. The fallback of 1 for zoom 0 keeps that division valid.
    menuScale = zoom != 0.0f ? 1.0f / zoom : 1.0f;
    SetPosition(anchor.x, anchor.y);
    SetRotation(kPanelRotation);
    SetScale(menuScale);
}

// Only starts the way back; hiding the menu and resuming are left to Land. When another panel
// follows, resumeOnLanding stays false, so Land leaves the HUD locked and the menu mark set.
void InGameMenu::Close(bool keepPaused)
{
    SetInputLocked(true);
    Front->ClearToggleGroups(false);
    SaveProfileIfChanged();
    closing = !keepPaused;
    resumeOnLanding = !keepPaused;
    if (!keepPaused)
        controller->ResetZoomRange(true);
    // Cleared before the path is built, so that the glide back ends at the centre of the visible
    // map, not at the view's present place.
    open = false;
    BuildCameraPath();
    const float zoom = controller->GetWorld()->GetView()->GetZoom() / UiScale();
    // The glide back replaces one still under way: one glide writes the view.
    StartGlide(true, 1.0f / menuScale, zoom, kViewRotation, 0.0f);
    if (Ref<ScreenOverlay> overlay = AppMain::GetInstance()->GetScreenOverlay())
        overlay->FadeTo(2, 0.0f, 1.0f, SkipTransitions() ? 0.0f : kOverlayOutSeconds, 0.0f);
    PostGlideEvents(kClosedEvent, keepPaused);
}

// Point 0 is the game side and point 3 the menu, also for a glide back: StartGlide then has the
// flight run the same path in reverse.
void InGameMenu::BuildCameraPath()
{
    Ref<WorldController> world = controller->GetWorld();
    Vector2 s;
    if (open)
    {
        Ref<MapView> view = world->GetView();
        const float zoom = view->GetZoom();
        // The view's position is the map centre times the negative zoom, so this division undoes
        // it: position (-200, 100) at zoom 2 gives the centre (100, -50).
        s = zoom != 0.0f ? view->GetPosition() * (-1.0f / zoom) : Vector2(0.0f, 0.0f);
    }
    else
    {
        s = world->VisibleRectAt(-1.0f).get_center();
    }
    const Vector2 e = GetPosition();
    const Vector2 v = s - e;
    // The two inner points lie on the same side of the straight line from s to e, so the path bows
    // one way. For s = (100, 0) and e = (0, 0) each is about 21.2 in from its end and 21.2 off the
    // line.
    const Vector2 b = s - Turned(v, -45.0f) * kPathBend;
    const Vector2 c = e + Turned(v, 45.0f) * kPathBend;
    cameraPath->SetPoint(0, s.x, s.y);
    cameraPath->SetPoint(1, b.x, b.y);
    cameraPath->SetPoint(2, c.x, c.y);
    cameraPath->SetPoint(3, e.x, e.y);
}

void InGameMenu::StartGlide(bool back, float zoomFrom, float zoomTo, float rotationFrom, float rotationTo)
{
    const Vector2 first = cameraPath->GetPoint(0);
    const Vector2 menu = GetPosition();
    const Vector2 from = back ? menu : first;
    const Vector2 to = back ? first : menu;
    flight = New<CameraFlight>(cameraPath, back, from.x, from.y, to.x, to.y, 0.0f, 0.0f, 0.0f, kPathRatio);
    flight->SetZoomFrom(zoomFrom);
    flight->SetZoomTo(zoomTo);
    flight->SetRotationFrom(rotationFrom);
    flight->SetRotationTo(rotationTo);
    if (SkipTransitions())
    {
        // Transition factors 0: the first step lands.
        flight->SetDelay(0.0f);
        flight->SetDuration(0.0f);
        flight->SetZoomRampTime(0.0f);
        flight->SetRatioTime(0.0f);
    }
}

// ---- The frame ----

void InGameMenu::Update(Ref<TimeStep> step)
{
    TwinLayerPanel::Update(step);
    if (!flight)
        return;
    flight->Update(step);
    ApplyGlide();
    if (flight->IsFinished())
        Land();
}

void InGameMenu::ApplyGlide()
{
    Ref<WorldController> world = controller->GetWorld();
    world->GetView()->SetRotation(flight->GetRotation());
    world->SetZoom(flight->GetZoom());
    const Vector2 centre = Turned(flight->GetPoint(), -flight->GetRotation());
    world->CentreViewOn(centre.x, centre.y, false);
}

// Finishes whichever glide was under way. An open menu only gets its input back; a closed one is
// hidden, and the game is released only if the close was not made in favour of another panel.
void InGameMenu::Land()
{
    flight = nullptr;
    if (open)
    {
        SetInputLocked(false);
        return;
    }
    SetShown(false);
    if (!resumeOnLanding)
        return;
    closing = false;
    resumeOnLanding = false;
    controller->SetMenuOpen(false);
    SetHudInputLocked(false);
    controller->ResumeAfterMenu();
}

// ---- Switches ----

void InGameMenu::RefreshToggles()
{
    // A profile change can arrive before the first open, when no switch exists. Both are made
    // together in BuildToggles, so one test covers them.
    if (!paletteToggle)
        return;
    RefreshPaletteToggle();
    RefreshSoundToggle();
}

void InGameMenu::RefreshPaletteToggle()
{
    paletteToggle->set_IsOn(Store()->GetAlternatePalette());
}

void InGameMenu::RefreshSoundToggle()
{
    soundToggle->set_IsOn(Store()->GetSoundOn());
}

void InGameMenu::OnPaletteToggle(Ref<SwitchButton>)
{
    Ref<ProfileStore> store = Store();
    store->SetAlternatePalette(!store->GetAlternatePalette());
    // The switch itself posts its interface event (32 on, 64 off) with
    // the state refreshed here, so the sound is heard once.
    RefreshPaletteToggle();
}

void InGameMenu::OnSoundToggle(Ref<SwitchButton>)
{
    Ref<ProfileStore> store = Store();
    store->SetSoundOn(!store->GetSoundOn());
    RefreshSoundToggle();
}

void InGameMenu::SetSoundFromToggle(Ref<SwitchButton> toggle)
{
    Ref<ProfileStore> store = Store();
    if (store->GetSoundOn() != toggle->get_IsOn())
        store->SetSoundOn(toggle->get_IsOn());
}

void InGameMenu::SetPaletteFromToggle(Ref<SwitchButton> toggle)
{
    Store()->SetAlternatePalette(toggle->get_IsOn());
}

// Compares end states, not presses: sound switched off and on again equals soundAtOpen and causes
// no write. The noted values are not updated by a save.
void InGameMenu::SaveProfileIfChanged()
{
    Ref<ProfileStore> store = Store();
    if (store->GetAlternatePalette() != paletteAtOpen || store->GetSoundOn() != soundAtOpen ||
        store->HasPlayed() != playedAtOpen)
        store->SaveProfile();
}

// ---- Row actions ----

void InGameMenu::ExitMode(Ref<Button>, Ref<SceneTouch>)
{
    Store()->SaveProfile();
    controller->SetActiveMode(-1);
}

void InGameMenu::RestartGame(Ref<Button>, Ref<SceneTouch>)
{
    if (AnalyticsLog::instance)
        AnalyticsLog::LogEvent(quarn::Str("Game"), quarn::Str("Restart"), controller->GetWorld()->GetMap()->GetId(),
                               -1);
    if (Ref<Platform> platform = Platform::GetCurrent())
        platform->set_KeepAwake(true);
    controller->SetGameEnded(true);
    // Holding the old world keeps it alive across Restart, so the comparison below is between two
    // live objects and tells reliably whether the world was replaced.
    Ref<WorldController> before = controller->GetWorld();
    controller->Restart();
    // A restart on another map plays a new world: the menu follows its view.
    if (controller->GetWorld() != before)
        ReattachToGame(false);
    controller->SetActiveMode(-1);
}

void InGameMenu::LeaveToMenu(Ref<Button>, Ref<SceneTouch>)
{
    Ref<ProfileStore> store = Store();
    // This path does not call Close itself, so the save check is made in place. In a first game
    // playedAtOpen is false and the mark is now true, which brings about the write; in later games
    // only a changed option does.
    store->SetHasPlayed(true);
    SaveProfileIfChanged();
    controller->SetGameEnded(true);
    Front->set_InputLocked(false);
    if (Ref<AppMain> app = AppMain::GetInstance())
        app->ShowMainMenu(controller);
    ScreenRecorder::StopRecording(false);
}

// ---- Helpers ----

void InGameMenu::PostGlideEvents(std::int32_t kind, bool flag)
{
    // Must follow StartGlide, as the duration is read from the flight it made.
    if (!SkipTransitions())
        PostUiEvent(kGlideEvent, nullptr, false, flight->GetDuration());
    PostUiEvent(kind, nullptr, flag, -1.0f);
}

void InGameMenu::PostUiEvent(std::int32_t kind, Ref<quarn::Object> source, bool flag, float amount)
{
    if (Ref<SoundDirector> director = SoundDirector::GetInstance())
        director->PostEvent(GameEvent::CreateUiEvent(kind, source, nullptr, 0, flag, amount));
}

void InGameMenu::SetInputLocked(bool locked)
{
    Front->set_InputLocked(locked);
    Back->set_InputLocked(locked);
}

void InGameMenu::SetHudInputLocked(bool locked)
{
    // The HUD under the menu takes no touch and no key: Escape is the
    // menu's while it is open.
    if (Ref<HudScreen> hud = controller->GetHud())
        hud->Front->set_InputLocked(locked);
}

bool InGameMenu::SkipTransitions()
{
    return Store()->GetSkipTransitions();
}

// Its result is used as a divisor, so a missing app or a scale of 0 counts as 1.
float InGameMenu::UiScale()
{
    Ref<AppMain> app = AppMain::GetInstance();
    const float scale = app ? app->GetUiScale() : 1.0f;
    return scale != 0.0f ? scale : 1.0f;
}

}  // namespace Game

QUARN_DEFINE(Game::InGameMenu);
