#pragma once
// HudScreen: the in-game heads-up display of one game. It owns the HUD's
// panel group, the clock with its speed buttons, one counter of the game's
// kind (the countdown badge in game mode 1, the counter widget otherwise),
// a focus group for keyboard and hover focus and a container for transient
// nodes, all on its front layer. It sits on the map view's panel layer and
// cancels the view's zoom and pan so that it stays fixed on the screen (or
// on the overlay stack, where nothing needs cancelling); it routes touches
// to its parts and turns speed choices into pause and game-speed changes.
//
// Contract:
// - Made attached to its game (the map view's panel layer, where its layers
//   go at once) and registered as a single-touch target of the framework's
//   touch manager; whoever ends the game ends the HUD: it leaves the touch
//   manager and takes its layers down (the game controller's CloseHud).
// - Touches: a new touch goes to the panels first (PanelGroup::
//   FindTouchTarget), then to the clock; the part that takes it is Touched
//   and alone hears the touch's later phases; ended and cancelled clear it.
//   Later phases with nothing Touched do nothing. While the front layer's
//   input is locked (an overlay menu is open) the HUD takes no new touch.
// - ApplyViewCorrection, while FollowsView: position -offset / zoom and
//   scale 1 / zoom of the world's map view (the zoom is never 0 while a
//   game is shown); otherwise position (0, 0) and scale 1. The frame update
//   applies it unless Pinned. set_FollowsView with the current value does
//   nothing.
// - OnSpeedSelected: 2 unpauses and sets the fast setting, 1 unpauses and
//   sets the normal one, 0 pauses and hands the sound director the pause
//   counterpart of the setting it runs at (normal or fast; any other it
//   keeps); other indices do nothing.
// - At most one of Counter and Badge exists (EnsureCounter).
// - The front layer's vertical tweens drive its "Y" property.
// Needs AppMain's instance, the game's world (its theme, map view and
// clock) and the sound director. Main thread only.

#include <cstdint>

#include "Game/Hud/ClockWidget.h"
#include "Game/Hud/PanelGroup.h"
#include "Game/Scene2D/Input/TouchManager.h"
#include "Game/Services/Presentation/CounterWidget.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "Game/UI/Widgets/Panels/CountdownBadge.h"
#include "Game/UI/Widgets/Panels/TwinLayerPanel.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class LocaleInfo;

class HudScreen : public TwinLayerPanel, public SingleTouchTarget
{
public:
    static constexpr float kMobileScale = 1.3023256f;
    static constexpr float kMobileCounterScale = 1.4685799f;
    static constexpr float kRestMargin = 37.0f;
    static constexpr std::int32_t kCornerIcon = 6;
    static constexpr std::int32_t kCornerKey = 27;
    static constexpr std::int32_t kCornerFontSlot = 8;
    static constexpr std::int32_t kBadgeMode = 1;
    static constexpr std::int32_t kSelectorSuspendedState = 1;
    static constexpr float kRevealSeconds = 0.65f;
    static constexpr float kConcealSeconds = 0.45f;

    quarn::Ref<quarn::Object> Controller;
    quarn::Ref<FocusGroup> Focus;
    quarn::Ref<PanelGroup> Panels;
    quarn::Ref<SceneContainer> ExtraLayer;
    quarn::Ref<ClockWidget> Clock;
    quarn::Ref<CounterWidget> Counter;
    quarn::Ref<CountdownBadge> Badge;
    quarn::Ref<SceneNode> Touched;
    OmbraEngine::Vector2 RestPosition;
    bool FollowsView = true;
    bool Pinned = false;
    bool FocusFrozen = false;
    float Scale = 1.0f;
    float CounterScale = 1.0f;
    bool MobileLayout = false;
    // The screen's half height the top-edge widgets were placed for.
    float LaidOutHalfHeight = 0.0f;

    explicit HudScreen(quarn::Ref<quarn::Object> game);

    // ---- Accessors ----
    quarn::Ref<PanelGroup> get_Panels() { return Panels; }
    quarn::Ref<ClockWidget> get_Clock() { return Clock; }
    quarn::Ref<CounterWidget> get_Counter() { return Counter; }
    quarn::Ref<CountdownBadge> get_Badge() { return Badge; }
    quarn::Ref<SceneContainer> get_ExtraLayer() { return ExtraLayer; }
    bool get_MobileLayout() { return MobileLayout; }
    bool get_FollowsView() { return FollowsView; }
    bool get_Pinned() { return Pinned; }
    void set_Pinned(bool pinned) { Pinned = pinned; }
    bool get_FocusFrozen() { return FocusFrozen; }
    void set_FocusFrozen(bool frozen) { FocusFrozen = frozen; }

    // ---- Operations ----
    void set_FollowsView(bool follows);
    void ApplyViewCorrection();
    void Reset(quarn::Ref<GameClock> clock);
    void ShowClockAndPanels();
    // A new screen size: the panels take their edges and rows again
    // (PanelGroup::Resize), the corner button its corner (OnResize); the
    // clock, counter and badge keep their distance to the top edge when
    // shown and to the screen's height when slid out, and one moving in or
    // out goes on to its place on the new screen; the phone layout's rest
    // position follows the top-left corner, and a reveal or conceal under
    // way goes on to the new rest or past the new top.
    void Resize();
    void Reveal(bool animated);
    void Conceal(bool animated);
    void SlideInFromEdge();
    void EnsureCounter();
    void SetCounterValue(std::int32_t value);
    void SetBadge(std::int32_t total, std::int32_t start, float value);
    void OnSpeedSelected(std::int32_t index);
    void OnLanguageChanged(quarn::Ref<LocaleInfo> table);
    void FollowSlide();
    void CancelLineSelectors(quarn::Ref<quarn::Object> argument);

    // ---- Overrides ----
    void OnCornerPressed() override;
    void Update(quarn::Ref<TimeStep> step) override;
    void SetTheme(quarn::Ref<MapTheme> theme) override;
    bool TouchBegan(quarn::Ref<SceneTouch> touch) override;
    void TouchMoved(quarn::Ref<SceneTouch> touch) override;
    void TouchEnded(quarn::Ref<SceneTouch> touch) override;
    void TouchCanceled(quarn::Ref<SceneTouch> touch) override;

    QUARN_CLASS("Game", HudScreen, TwinLayerPanel);

private:
    // The front layer's y driven to `y` by a new tween, after its others
    // were killed.
    void TweenFrontY(float y, std::int32_t ease, float seconds);
    // A top-edge widget laid out again after the screen's half height
    // changed by `shift` from `oldTop` (Resize).
    void FollowTopEdge(const quarn::Ref<SceneNode>& widget, float oldTop, float shift);
    // The node's y tweens carried through the two maps of a y of the old
    // layout (FloatPropertyTween::Carry); whether it had one.
    template <typename Start, typename End>
    bool CarryYTweens(const quarn::Ref<SceneNode>& node, Start start, End end);
};

}  // namespace Game
