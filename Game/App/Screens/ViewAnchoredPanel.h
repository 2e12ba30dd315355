#pragma once
// ViewAnchoredPanel: the base of the game's panels that sit in its view
// (the interaction panels entered from the in-game menu). Its two layers
// hang in the map view's panel layer and it follows the view, so it keeps
// its place and size on the screen; its front layer fades in when the panel
// opens and out when it leaves, and each fade is heard (UI event 512
// carrying the fade's length to the sound director). The corner button
// (icon 6, Escape) closes it.
//
// Contract:
// - Built (game): the world's map theme, bound to the game's world (its
//   view's panel layer is the panel's stack), the corner button; hidden,
//   its layers on no container until it opens.
// - Entered as a mode of the controller (Enter): returnMode becomes the
//   slot of the panel the game came from (-1: none), then Open.
// - Open (previous): shown and activated (input locked). fromOther: the
//   previous panel is not of the class of the game's first panel (the
//   in-game menu). The screen overlay dims (mode 1) over kDimSeconds, at
//   once with skipped transitions. The fade: (FadeDuration, FadeDelay),
//   class-wide (1, 1); in game mode 1, or coming from the first panel's
//   class, (0.5, 0.5); in mode 1 from another panel the front is shown and
//   placed at once. Skipped transitions: front alpha 255 and DisableFront,
//   no event. Otherwise front alpha 0 tweened to 255 (ease 0) after the
//   delay over the duration, DisableFront at its end, and the UI event 512
//   with delay + duration when that is above 0.
// - DisableFront: the front layer's input lock off (its widgets take
//   touches once it has faded in).
// - Hide (the controller left the mode): both layers locked; the fade out
//   over GetCloseDuration (half of it in mode 1): skipped transitions:
//   alpha 0 and OnHidden at once; otherwise 255 tweened to 0 (ease 0),
//   OnHidden at its end, and the UI event 512 with the duration when above
//   0. OnHidden takes the panel off the screen.
// - Close (the corner button): the front's lock off, and the controller's
//   mode becomes returnMode (which makes it leave this panel).
// - FollowView: position -o / z and scale 1 / z, o and z the map view's
//   offset and zoom (a zoom of 0 changes nothing); Update calls it every
//   frame while the panel is shown.
// - Rebind (the game's restart built a new world): the panel's stack is
//   the new world's view's panel layer, its layers there only while shown,
//   and it is placed.
// Needs AppMain's instance (stage layers, screen overlay) and a sound
// director for the events. Main thread only.

#include <cstdint>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/InteractionPanel.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Widgets/Panels/TwinLayerPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ScreenOverlay;

class ViewAnchoredPanel : public TwinLayerPanel, public InteractionPanel
{
public:
    // The fade's length and delay, for every view-anchored panel.
    static inline float FadeDuration = 1.0f;
    static inline float FadeDelay = 1.0f;
    // The quick fade of game mode 1 and of panels opened from the menu.
    static constexpr float kQuickFade = 0.5f;
    static constexpr float kDimSeconds = 2.0f;
    static constexpr std::int32_t kCornerIcon = 6;
    static constexpr std::int32_t kEscapeKey = 27;
    static constexpr std::int32_t kFadeEvent = 512;
    static constexpr std::int32_t kFadeEase = 0;

    quarn::Ref<GameController> game;
    // The running front-layer fade, or null.
    quarn::Ref<Tween> fadeTween;
    // The controller's mode to go back to on Close.
    std::int32_t returnMode = -1;
    // Between Hide and the end of its fade.
    bool hiding = false;

    explicit ViewAnchoredPanel(quarn::Ref<GameController> owner);

    virtual void Open(quarn::Ref<quarn::Object> previous);
    virtual void Close();
    virtual void Hide();
    // How long the front layer fades out when the panel leaves.
    virtual float GetCloseDuration() { return FadeDuration; }
    // The fade out ended: the panel leaves the screen.
    virtual void OnHidden();
    void FollowView();
    void DisableFront();
    void Rebind();

    void Update(quarn::Ref<TimeStep> step) override;
    void OnCornerPressed() override { Close(); }

    // ---- InteractionPanel ----
    void Enter(quarn::Ref<quarn::Object> previous) override;
    void Leave(quarn::Ref<quarn::Object> next) override;
    void OnProfileChanged() override {}

    quarn::Ref<GameController> GetGame() { return game; }
    quarn::Ref<Tween> GetFadeTween() { return fadeTween; }
    std::int32_t GetReturnMode() { return returnMode; }

    QUARN_CLASS("Game", ViewAnchoredPanel, TwinLayerPanel);

protected:
    // Whether the panel the game came from is of its first panel's class.
    bool IsFromFirstPanel(const quarn::Ref<quarn::Object>& previous);
    static bool SkipTransitions();
    static quarn::Ref<ScreenOverlay> Overlay();
    static void PostFadeEvent(float seconds);

private:
    void FadeFront(std::int32_t to, float duration, float delay, quarn::Ref<TweenCallback> done);
    void OnShowDone(quarn::Ref<TweenBase> tween);
    void OnHideDone(quarn::Ref<TweenBase> tween);
};

}  // namespace Game
