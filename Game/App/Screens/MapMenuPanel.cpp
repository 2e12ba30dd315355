/*
 * Holds a menu panel in place over the map and takes the game into and out of its paused state.
 * The scroller sits inside the content container; its moves reach Slide through OnScrolled, and
 * Slide leaves an offset that FollowMap adds when it next places the panel. Slide starts from the
 * map offset saved by the first Activate, so that call has to come before any scrolling. Resume
 * undoes what Open set on the controller, the hints and the HUD.
 */
#include "Game/App/Screens/MapMenuPanel.h"

#include <algorithm>

#include "Game/App/AppMain.h"
#include "Game/App/Hints/HintController.h"
#include "Game/App/Screens/GameOverPanel.h"
#include "Game/Foundation/AnalyticsLog.h"
#include "Game/Foundation/VectorMath.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Services/ScreenRecorder.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/UI/Screens/InGame/HudScreen.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

namespace
{
constexpr const char* kAnalyticsCategory = "Menu";
constexpr const char* kResumeAction = "Resume";

Ref<ScreenOverlay> MapMenuOverlay()
{
    Ref<AppMain> app = AppMain::GetInstance();
    return app ? app->GetScreenOverlay() : nullptr;
}
}  // namespace

void MapMenuPanel::QuarnDescribe(quarn::ClassBuilder<MapMenuPanel>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_IMPLEMENTS(InteractionPanel);
    QUARN_STATIC_FIELD(kSlideDistance);
    QUARN_FIELD(controller, FieldFlags::Private);
    QUARN_FIELD(anchorStation, FieldFlags::Private);
    QUARN_FIELD(anchorOffset, FieldFlags::Private);
    QUARN_FIELD(content, FieldFlags::Private);
    QUARN_FIELD(scroller, FieldFlags::Private);
    QUARN_FIELD(scrollLimit, FieldFlags::Private);
    QUARN_FIELD(savedMapOffset, FieldFlags::Private);
    QUARN_FIELD(slideOffset, FieldFlags::Private);
    QUARN_FIELD(stayPut, FieldFlags::Private);
    QUARN_FIELD(activated, FieldFlags::Private);
    QUARN_METHOD(get_Content);
    QUARN_METHOD(set_Content);
    QUARN_METHOD(get_StayPut);
    QUARN_METHOD(set_StayPut);
    QUARN_METHOD(get_ScrollLimit);
    QUARN_METHOD(set_ScrollLimit);
    QUARN_METHOD(get_Scroller);
    QUARN_METHOD(SetAnchor);
    QUARN_METHOD(Open);
    QUARN_METHOD(Activate);
    QUARN_METHOD(FollowMap);
    QUARN_METHOD(Slide);
    QUARN_METHOD(OnScrolled);
    QUARN_METHOD(OnModeButton);
    QUARN_METHOD(OnMode3Button);
    QUARN_METHOD(OnMode4Button);
    QUARN_METHOD(OnMode5Button);
    QUARN_METHOD(Resume);
    QUARN_METHOD(QuitToMainMenu);
}

// Without the application the scale is 1, so the scroller bounds can still be divided by it.
float MapMenuPanel::UiScale()
{
    Ref<AppMain> app = AppMain::GetInstance();
    return app ? app->GetUiScale() : 1.0f;
}

float MapMenuPanel::ScreenHeight()
{
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    return screen ? screen->get_Height() : 0.0f;
}

// ---- Construction ----

MapMenuPanel::MapMenuPanel(Ref<GameController> game) : TwinLayerPanel(game->GetWorld()->GetTheme()), controller(game)
{
    AttachToGame(Ref<quarn::Object>(game), false);
    // Update feeds the scroller only while the front layer is unlocked, so a locked layer would
    // not scroll.
    Front->set_InputLocked(false);
    content = New<SceneContainer>();
    auto holder = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    holder->GetContent()->AddChild(content);
    holder->UpdateContentPosition(0.5f, 0.5f);
    Front->AddPanelAt(holder, 0.0f, 0.0f);

    auto scrollPanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    // This range holds only until the first Activate or a new scroll limit sets other bounds.
    scroller = scrollPanel->AddSnapScroller(0.0f, 0.0f, 0.0f, ScreenHeight());
    Ref<MapMenuPanel> self(this);
    scroller->add_Moved(ScrollMovedHandler::FromCallable(
        [self](bool fast, Vector2 point, float fraction) { self->OnScrolled(fast, point, fraction); }));
    content->AddChild(scrollPanel);
}

// A screen height of 768, a limit of 168 and a UI scale of 2 give an end of (768 - 168) / 2 = 300.
// The stored limit starts at 0, so setting 0 first leaves the scroller's range as it was. The
// first Activate sets bounds of its own over any set here earlier.
void MapMenuPanel::set_ScrollLimit(float value)
{
    if (value == scrollLimit)
        return;
    scrollLimit = value;
    if (scroller)
        scroller->SetBounds(0.0f, 0.0f, 0.0f, (ScreenHeight() - value) / UiScale());
}

void MapMenuPanel::SetAnchor(Ref<Station> station, Vector2 offset)
{
    anchorStation = station;
    anchorOffset = offset;
}

// ---- Opening and activation ----

void MapMenuPanel::Open(Ref<quarn::Object> request)
{
    // The request is only tested for null; with any other value the scroll position and the slide
    // stay as they were.
    if (!request && scroller)
    {
        // A fresh opening: no drag carried over, the content back in place.
        scroller->IsDragging = false;
        // Start and current position are made equal, so no drag distance is left over from the
        // last visit.
        scroller->DragStartPosition = scroller->get_Position();
        scroller->ClearSamples();
        slideOffset = Vector2(0.0f, 0.0f);
        content->SetPosition(0.0f, 0.0f);
    }
    SetShown(true);
    controller->SetMenuOpen(true);
    controller->SetPaused(true);
    if (Ref<HintController> hints = controller->GetHintController())
    {
        hints->ClearAll();
        hints->SetOnMap(true);
    }
    // The HUD stays on screen, still (the open menu locks its input).
    if (Ref<HudScreen> hud = controller->GetHud())
    {
        hud->set_Pinned(true);
        hud->SetShown(true);
    }
}

void MapMenuPanel::Activate()
{
    TwinLayerPanel::Activate();
    // The view is stopped before its offset is saved below, so that the saved value is not taken
    // in the middle of a motion.
    controller->StopViewMotion(false);
    if (ScreenRecorder::IsRecording())
        ScreenRecorder::StopRecording(false);
    // What stands above runs on each entry, what follows only on the first.
    if (activated)
        return;
    if (scroller)
    {
        const float h = SceneFramework::ScreenManager ? SceneFramework::ScreenManager->get_HalfHeight() : 0.0f;
        // The range is centred on zero: a half height of 384 at UI scale 2 runs from 192 to -192,
        // which is one screen height in UI units.
        scroller->SetBounds(0.0f, h / UiScale(), 0.0f, -h / UiScale());
        scroller->SetEvenSnapPoints(kScrollPages);
    }
    // Later entries do not refresh this offset; each slide is measured from the one saved here.
    savedMapOffset = controller->GetWorld()->GetView()->GetPosition();
    activated = true;
}

// ---- Per frame ----

void MapMenuPanel::Update(Ref<TimeStep> step)
{
    TwinLayerPanel::Update(step);
    // FollowMap runs before the scroller, so a slide raised by the scroller's update shifts the
    // map at once and the panel's own position only at the next FollowMap.
    if (Front->get_IsVisible() && Front->get_Container() && !stayPut)
        FollowMap();
    if (scroller && !Front->get_InputLocked())
        scroller->Update(step);
}

void MapMenuPanel::FollowMap()
{
    // An anchored panel gets a position but no scale, so the view's zoom is not undone for it.
    if (anchorStation)
    {
        const Vector2 at = anchorStation->GetPosition() + anchorOffset + slideOffset;
        SetPosition(at.x, at.y);
        return;
    }
    Ref<MapView> view = controller->GetWorld()->GetView();
    const float z = view->GetZoom();
    // A zoom of zero would divide by zero below; the panel keeps its last place and scale.
    if (z == 0.0f)
        return;
    const Vector2 o = view->GetPosition();
    // With the view at (100, -40) and zoom 2, the panel goes to (-50, 20) at scale 0.5. The view
    // then maps it to -50 * 2 + 100 = 0 and 20 * 2 - 40 = 0, so it stays at the screen origin at
    // its normal size.
    SetPosition(-o.x / z + slideOffset.x, -o.y / z + slideOffset.y);
    SetScale(1.0f / z);
}

void MapMenuPanel::Slide(float x, float y, float progress)
{
    content->SetPosition(x, y);
    Ref<MapView> view = controller->GetWorld()->GetView();
    view->SetPosition(savedMapOffset.x, savedMapOffset.y + kSlideDistance * progress);
    const float z = view->GetZoom();
    // The offset is divided by the zoom because it is in map units: at zoom 2 without rotation a
    // full slide gives (0, -87.5). FollowMap also subtracts the map's own shift of 175, so on the
    // screen the panel moves 175 one way while the map moves 175 the other.
    const Vector2 turned = VectorMath::RotateDegrees(0.0f, z == 0.0f ? 0.0f : -kSlideDistance / z, view->GetRotation());
    slideOffset = turned * progress;
    // The effect is gone by the middle of the slide: progress 0.25 gives 0.5, and from 0.5 onwards
    // the value is 0.
    if (Ref<ScreenOverlay> overlay = MapMenuOverlay())
        overlay->SetEffectValue(1.0f - std::min(2.0f * progress, 1.0f));
}

void MapMenuPanel::OnScrolled(bool, Vector2 point, float fraction)
{
    Slide(point.x, point.y, fraction);
}

// ---- Buttons and leaving ----

void MapMenuPanel::OnModeButton(std::int32_t mode)
{
    // The press must not also start a drag of the menu in this frame.
    if (scroller)
        scroller->set_IgnoreFrame(OmbraEngine::Time::get_frameCount());
    controller->SetActiveMode(mode);
}

void MapMenuPanel::Resume()
{
    ScreenRecorder::Discard();
    if (scroller)
    {
        // The frame stamp and the ended drag keep the touch that pressed the button from scrolling
        // the menu while it snaps back.
        scroller->set_IgnoreFrame(OmbraEngine::Time::get_frameCount());
        scroller->IsDragging = false;
        scroller->SnapTo(0, true, 0.0f);
    }
    AnalyticsLog::LogEvent(quarn::Str(kAnalyticsCategory), quarn::Str(kResumeAction), quarn::Str(""), -1);
    if (Ref<ScreenOverlay> overlay = MapMenuOverlay())
    {
        overlay->FadeLevel(1.0f, 0.0f, 0.0f);
        overlay->FadeTo(2, 0.0f, 1.0f, 0.0f, 0.0f);
    }
    Ref<MapView> view = controller->GetWorld()->GetView();
    view->SetRotation(0.0f);
    controller->RestorePlayState();
    // Mode -1 is none of the button modes 3 to 5; clearing the toggle groups next leaves no mode
    // button marked for the following opening.
    controller->SetActiveMode(-1);
    Front->ClearToggleGroups(false);
    if (Ref<HintController> hints = controller->GetHintController())
        hints->SetOnMap(false);
    if (Ref<HudScreen> hud = controller->GetHud())
        hud->set_Pinned(false);
    controller->SetMenuOpen(false);
    controller->SetPaused(false);
    if (Ref<HudScreen> hud = controller->GetHud())
        hud->SetShown(true);
    // The view returns to (0, 0) and not to savedMapOffset, which serves the slides alone.
    view->SetPosition(0.0f, 0.0f);
}

void MapMenuPanel::QuitToMainMenu()
{
    ScreenRecorder::Discard();
    // The game is marked as ended before control passes to the menu. The hook takes precedence
    // over AppMain, and with neither present only this mark and the input unlock take effect.
    controller->SetGameEnded(true);
    // The application's way back to the menu, the one the game-over panel
    // leaves by.
    if (GameOverPanel::ShowMainMenuHook)
        GameOverPanel::ShowMainMenuHook(controller);
    else if (Ref<AppMain> app = AppMain::GetInstance())
        app->ShowMainMenu(controller);
    Front->set_InputLocked(false);
}

}  // namespace Game

QUARN_DEFINE(Game::MapMenuPanel);
