/*
 * Runs a menu page's timed fades by pairing one countdown with a front-layer alpha tween and an
 * optional overlay hook of the same length. Opening and fading out both set Timer and leave the
 * layers locked; Update counts it down and, depending on CloseWhenDone, unlocks the layers or
 * takes the page down.
 */
#include "Game/UI/Widgets/Panels/TimedTwinLayerPanel.h"

#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/MainMenuHooks.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void TimedTwinLayerPanel::QuarnDescribe(quarn::ClassBuilder<TimedTwinLayerPanel>& quarnBuilder)
{
    QUARN_FIELD(Timer);
    QUARN_FIELD(CloseWhenDone);
    QUARN_METHOD(OpenFrom);
    QUARN_METHOD(Open);
    QUARN_METHOD(Close);
    QUARN_METHOD(FadeOut);
    QUARN_METHOD(IsInTransition);
    QUARN_METHOD(GetTimer);
    QUARN_METHOD(GetCloseWhenDone);
}

TimedTwinLayerPanel::TimedTwinLayerPanel(Ref<MainMenu> menu) : MenuPage(menu)
{
    SetActive(false);
}

void TimedTwinLayerPanel::OpenFrom(Ref<MenuPage> other)
{
    Activate();
    LockInput();
    if (other)
    {
        // A stack the page already has is kept; the other page's is only borrowed when there is
        // none.
        if (!Stack)
            Stack = other->Stack;
        const OmbraEngine::Vector2 at = other->GetPosition();
        SetPosition(at.x, at.y);
        SetRotation(other->GetRotation());
    }
    if (Stack)
        SetShown(true);
    FadeOverlay(1, 1.0f, 1.0f);
    Timer = kTransitionSeconds;
    FadeFront(0, 255, 0);
}

void TimedTwinLayerPanel::Open()
{
    // Left true by an earlier Close, this would make Update close the page as soon as it had faded
    // in.
    CloseWhenDone = false;
    SetActive(true);
    if (Menu)
        Menu->SetOverlayPage(Ref<MenuPage>(this));
}

void TimedTwinLayerPanel::Close()
{
    CloseWhenDone = true;
    FadeOut();
}

void TimedTwinLayerPanel::FadeOut()
{
    LockInput();
    FadeOverlay(2, 0.0f, 1.0f);
    Timer = kTransitionSeconds;
    FadeFront(255, 0, kFadeOutEase);
    LockInput();
}

void TimedTwinLayerPanel::Update(Ref<TimeStep> step)
{
    MenuPage::Update(step);
    if (!(Timer > 0.0f))
        return;
    // With 0.2 to run and steps of 0.15, Timer goes to 0.05, then below 0, so the second step ends
    // the transition.
    Timer -= step->GetRealDelta();
    if (Timer > 0.0f)
        return;
    Timer = -1.0f;
    if (!CloseWhenDone)
    {
        Front->set_InputLocked(false);
        Back->set_InputLocked(false);
        return;
    }
    // The menu's slot is cleared only if it still holds this page, so another overlay page set
    // meanwhile stays.
    if (Menu && Menu->GetOverlayPage().Get() == this)
        Menu->SetOverlayPage(nullptr);
    SetShown(false);
    SetActive(false);
}

void TimedTwinLayerPanel::FadeFront(std::int32_t from, std::int32_t to, std::int32_t ease)
{
    // A fade still running would go on writing alpha against the new one.
    TweenManager::KillTweensOf(Front);
    Front->set_Alpha(from);
    Ref<TweenConfig> config =
        New<TweenConfig>()->AddIntProperty(quarn::Str(NodeTweens::kAlpha), to, false)->SetEaseType(ease);
    TweenManager::To(Front, kTransitionSeconds, config);
}

void TimedTwinLayerPanel::FadeOverlay(std::int32_t mode, float first, float second)
{
    if (g_MainMenuHooks.OverlayFade)
        g_MainMenuHooks.OverlayFade(mode, first, second, kTransitionSeconds);
}

}  // namespace Game

QUARN_DEFINE(Game::TimedTwinLayerPanel);
