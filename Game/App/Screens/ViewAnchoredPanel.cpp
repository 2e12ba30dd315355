/*
 * Gives a panel that hangs on the game's view, cancels that view's movement and zoom, and fades in
 * and out. Enter notes the mode to return to and calls Open; Close activates that mode again.
 * Leave starts Hide, which ends in OnHidden either at once or when the fade is over. The flag
 * hiding tells a finished fade whether the panel is still meant to go, and FollowView keeps the
 * panel in place while it is shown, the fade out included.
 */
#include "Game/App/Screens/ViewAnchoredPanel.h"

#include "Game/App/AppMain.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Services/ProfileStore.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using quarn::Ref;

void ViewAnchoredPanel::QuarnDescribe(quarn::ClassBuilder<ViewAnchoredPanel>& quarnBuilder)
{
    using quarn::FieldFlags;
    using quarn::MethodFlags;
    QUARN_IMPLEMENTS(InteractionPanel);
    QUARN_STATIC_FIELD(FadeDuration);
    QUARN_STATIC_FIELD(FadeDelay);
    QUARN_FIELD(game, FieldFlags::Private);
    QUARN_FIELD(fadeTween, FieldFlags::Private);
    QUARN_FIELD(returnMode, FieldFlags::Private);
    QUARN_FIELD(hiding, FieldFlags::Private);
    QUARN_METHOD(Open, MethodFlags::Virtual);
    QUARN_METHOD(Close, MethodFlags::Virtual);
    QUARN_METHOD(Hide, MethodFlags::Virtual);
    QUARN_METHOD(GetCloseDuration, MethodFlags::Virtual);
    QUARN_METHOD(OnHidden, MethodFlags::Virtual);
    QUARN_METHOD(FollowView);
    QUARN_METHOD(DisableFront);
    QUARN_METHOD(Rebind);
    QUARN_METHOD(Update, MethodFlags::Virtual);
    QUARN_METHOD(OnCornerPressed, MethodFlags::Virtual);
    QUARN_METHOD(Enter);
    QUARN_METHOD(Leave);
    QUARN_METHOD(OnProfileChanged);
    QUARN_METHOD(GetGame);
    QUARN_METHOD(GetFadeTween);
    QUARN_METHOD(GetReturnMode);
    QUARN_METHOD(OnShowDone, MethodFlags::Private);
    QUARN_METHOD(OnHideDone, MethodFlags::Private);
}

// The owner's world must already exist, as its theme is read for the base class.
ViewAnchoredPanel::ViewAnchoredPanel(Ref<GameController> owner)
    : TwinLayerPanel(owner->GetWorld()->GetTheme()), game(owner)
{
    // Bound to the world's view, but off it until it opens.
    AttachToGame(Ref<quarn::Object>(owner), false);
    RemoveLayers();
    SetCornerIcon(kCornerIcon);
}

bool ViewAnchoredPanel::SkipTransitions()
{
    return ProfileStore::GetInstance()->GetSkipTransitions();
}

Ref<ScreenOverlay> ViewAnchoredPanel::Overlay()
{
    Ref<AppMain> app = AppMain::GetInstance();
    return app ? app->GetScreenOverlay() : nullptr;
}

// The event carries the length of the whole fade, delay included, so the sound can be matched to
// it.
void ViewAnchoredPanel::PostFadeEvent(float seconds)
{
    if (Ref<SoundDirector> director = SoundDirector::GetInstance())
        director->PostEvent(GameEvent::CreateUiEvent(kFadeEvent, nullptr, nullptr, 0, false, seconds));
}

// Compares classes, not instances. No previous panel or an empty panel list counts as not coming
// from the first panel.
bool ViewAnchoredPanel::IsFromFirstPanel(const Ref<quarn::Object>& previous)
{
    Ref<GameController::PanelList> panels = game->GetPanels();
    Ref<quarn::Object> first = panels && panels->Count() > 0 ? (*panels)[0] : nullptr;
    return previous && first && previous->GetClass() == first->GetClass();
}

// ---- Opening ----

void ViewAnchoredPanel::Enter(Ref<quarn::Object> previous)
{
    // Stored before Open runs, because Close reads it later. Without a previous panel it is -1,
    // the value that stands for no panel.
    returnMode = previous ? game->GetPanels()->IndexOf(previous) : -1;
    Open(previous);
}

void ViewAnchoredPanel::Open(Ref<quarn::Object> previous)
{
    // Cancels a fade out in progress: should its completion still arrive, OnHideDone finds the
    // flag cleared and leaves the panel shown.
    hiding = false;
    SetShown(true);
    Activate();
    Front->set_IsVisible(true);
    const bool skip = SkipTransitions();
    const bool fromOther = !IsFromFirstPanel(previous);
    if (Ref<ScreenOverlay> overlay = Overlay())
        overlay->FadeTo(1, 1.0f, 1.0f, skip ? 0.0f : kDimSeconds, 0.0f);
    float duration = FadeDuration;
    float delay = FadeDelay;
    const bool modeOne = game->GetGameMode() == 1;
    // In game mode 1, or when coming from the first panel, delay and duration both become
    // kQuickFade, so the opening takes twice that value in total.
    if (modeOne || !fromOther)
        duration = delay = kQuickFade;
    // Placed before the fade starts, so the first visible frame already has the right position and
    // size.
    FollowView();
    if (skip)
    {
        // Without a transition the end state is set directly, and an older fade must not go on
        // changing the alpha afterwards.
        TweenManager::KillTweensOf(Front);
        fadeTween = nullptr;
        Front->set_Alpha(255);
        DisableFront();
        return;
    }
    Front->set_Alpha(0);
    FadeFront(255, duration, delay, quarn::MakeDelegate(Ref<ViewAnchoredPanel>(this), &ViewAnchoredPanel::OnShowDone));
    if (delay + duration > 0.0f)
        PostFadeEvent(delay + duration);
}

// Both directions of the fade run through here. Earlier tweens on the front layer are killed
// first, since two of them would pull the alpha to different ends.
void ViewAnchoredPanel::FadeFront(std::int32_t to, float duration, float delay, Ref<TweenCallback> done)
{
    TweenManager::KillTweensOf(Front);
    Ref<TweenConfig> config = quarn::New<TweenConfig>()
                                  ->AddIntProperty(quarn::Str(NodeTweens::kAlpha), to, false)
                                  ->SetEaseType(kFadeEase)
                                  ->SetDelay(delay)
                                  ->SetOnComplete(done);
    fadeTween = TweenManager::To(Front, duration, config);
}

void ViewAnchoredPanel::OnShowDone(Ref<TweenBase>)
{
    fadeTween = nullptr;
    DisableFront();
}

// Unlocks the front layer's input. Open reaches it at the end of the fade, or at once when
// transitions are skipped.
void ViewAnchoredPanel::DisableFront()
{
    Front->set_InputLocked(false);
}

// ---- Leaving ----

void ViewAnchoredPanel::Leave(Ref<quarn::Object>)
{
    if (get_IsShown())
        Hide();
}

void ViewAnchoredPanel::Hide()
{
    hiding = true;
    // Locked for the length of the fade, so the buttons cannot be pressed on a panel that is
    // leaving.
    LockInput();
    float duration = GetCloseDuration();
    // A close duration of 0.6 seconds becomes 0.3 in game mode 1.
    if (game->GetGameMode() == 1)
        duration *= 0.5f;
    if (SkipTransitions())
    {
        TweenManager::KillTweensOf(Front);
        fadeTween = nullptr;
        Front->set_Alpha(0);
        OnHidden();
        return;
    }
    // Starts from full alpha even when a fade in was cut short, so the fade out has its whole
    // range.
    Front->set_Alpha(255);
    FadeFront(0, duration, 0.0f, quarn::MakeDelegate(Ref<ViewAnchoredPanel>(this), &ViewAnchoredPanel::OnHideDone));
    if (duration > 0.0f)
        PostFadeEvent(duration);
}

void ViewAnchoredPanel::OnHideDone(Ref<TweenBase>)
{
    fadeTween = nullptr;
    // Opened again while it faded out: the new opening holds.
    if (hiding)
        OnHidden();
}

// The panel counts as shown until this point, which is why Update still follows the view during
// the fade out.
void ViewAnchoredPanel::OnHidden()
{
    hiding = false;
    SetShown(false);
    SetActive(false);
}

void ViewAnchoredPanel::Close()
{
    Front->set_InputLocked(false);
    game->SetActiveMode(returnMode);
}

// ---- Following the view ----

void ViewAnchoredPanel::Update(Ref<TimeStep> step)
{
    TwinLayerPanel::Update(step);
    if (get_IsShown())
        FollowView();
}

// The panel inherits the view's offset o and zoom z, so its own transform is the inverse. With the
// view at (100, -50) and a zoom of 2 it gets position (-50, 25) and scale 0.5; the view's
// transform then brings it back to (0, 0) at scale 1.
void ViewAnchoredPanel::FollowView()
{
    Ref<WorldController> world = game->GetWorld();
    Ref<MapView> view = world ? world->GetView() : nullptr;
    if (!view)
        return;
    const float z = view->GetZoom();
    // A zoom of zero has no inverse; the last placement is kept.
    if (z == 0.0f)
        return;
    const OmbraEngine::Vector2 o = view->GetPosition();
    SetPosition(-o.x / z, -o.y / z);
    SetScale(1.0f / z);
}

void ViewAnchoredPanel::Rebind()
{
    ReattachToGame(false);
    // Attaching again would leave a closed panel's layers on the view, so they are taken off as in
    // the constructor.
    if (!get_IsShown())
        RemoveLayers();
    FollowView();
}

}  // namespace Game

QUARN_DEFINE(Game::ViewAnchoredPanel);
