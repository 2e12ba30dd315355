#pragma once
// HudButton: the circle button of a HUD panel. It knows its panel, is
// revealed (slid in across the panel) and hidden with tweens, follows the
// panel's slide container, can pulse again and again to call attention, and
// sits in a layout cell (HudSlot) of the panel.
//
// Contract:
// - Cross position: the button's x in a side panel, its y in the bottom
//   panel. The reveal tweens drive the registered float property
//   RevealOffset (kRevealProperty): its getter reads the cross position, its
//   setter stores RevealOffset and puts the button at ExtraOffset + value.
// - Revealing tweens the offset to the panel's in offset (y of
//   SlideInOffset) over RevealTime (0.75 s, ease 23); hiding to the out
//   offset (y of SlideOutOffset) over HideTime (0.5 s, ease 26).
//   StaggeredReveal waits out its delay first; hiding it with a reference y
//   not below the cross position only clears IsRevealed. SetRevealed (true)
//   on a button already at or beyond the in offset puts it there without a
//   tween; SetRevealed (false) without a reveal tween only clears the flag.
// - GetRemainingReveal: -1 when hidden, 0 without a tween, else the tween's
//   time left (its whole duration plus the delay left before it starts).
// - FollowPosition: a revealed button goes to max(RevealOffset, value); a
//   hidden one follows the value unless a reveal tween still runs (a value
//   not below its y stops that tween first). Finished or killed tweens are
//   dropped first. ExtraOffset is always added.
// - Pulsing (CountdownEntry on Body, base scale = Radius): SetPulsing (true)
//   repeats pulses without end, the first when FirePulseIfDue next runs;
//   SetPulsing (false) lets the current pulse end and starts no other.
//   PulseOnce starts one pulse at once unless one runs or more are due.
//   TickPulseTimer (the length of a game hour) posts the interface event
//   0x4000 with the button as source when repeats are left and the running
//   pulse ends within that time (an idle pulse counts as ending at once).
//   The pulse hook runs at every pulse's peak and when the last one ends.
// - IsSuspended: while set, appearance changes are stored, not applied; the
//   suspended-changed hook runs on every change.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/TimeStep.h"
#include "Game/Scene2D/Nodes/CountdownEntry.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Widgets/Buttons/CircleButton.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class HudPanel;
class HudSlot;

class HudButton : public CircleButton
{
public:
    static constexpr float RevealTime = 0.75f;
    static constexpr float HideTime = 0.5f;
    static constexpr const char* kRevealProperty = "RevealOffset";
    // The interface event of a pulsing button's hourly cue.
    static constexpr std::int32_t kHourlyCue = 0x4000;

    quarn::Ref<HudPanel> Panel;
    bool IsRevealed = false;
    bool IsPulsing = false;
    bool IsSuspended = false;
    float RevealOffset = 0.0f;
    float ExtraOffset = 0.0f;
    quarn::Ref<Tween> RevealTween;
    quarn::Ref<HudSlot> Slot;
    quarn::Ref<CountdownEntry> Pulse;

    // Large style in a side panel; no touch margin.
    HudButton(quarn::Ref<HudPanel> panel, quarn::Ref<FocusGroup> group);

    // ---- Virtual operations added after CircleButton's, in slot order ----
    virtual void Reset();
    // The per-frame operation: the pulse follows the step's real time.
    virtual void Update(quarn::Ref<TimeStep> step);
    virtual void OnSuspendedChanged(bool /*suspended*/) {}
    virtual void OnPulsingChanged() {}
    // At every pulse's peak and at the end of the last pulse.
    virtual void OnPulse() {}
    virtual void Layout(quarn::Ref<quarn::Object> /*controller*/) {}
    // Draws what changed (the subclasses' counts).
    virtual void Redraw() {}

    void OnRadiusChanged() override;

    void SetRevealed(bool revealed);
    void StaggeredReveal(bool revealed, float referenceY, float delay);
    float GetRemainingReveal();
    bool IsFullyIn();
    bool IsFullyOut();
    void FollowPosition(float value);

    void SetPulsing(bool on);
    void TickPulseTimer(float duration);
    void FirePulseIfDue();
    void PulseOnce();
    void PulseUnless(bool flag);

    float GetCrossPosition();
    void SetCrossPosition(float value);
    // The button's position from the panel's button container to the stage.
    OmbraEngine::Vector2 GetGlobalPosition();

    // The reveal property.
    float get_RevealOffset() { return GetCrossPosition(); }
    void set_RevealOffset(float value);

    quarn::Ref<HudPanel> get_Panel() { return Panel; }
    quarn::Ref<HudSlot> get_Slot() { return Slot; }
    void set_Slot(quarn::Ref<HudSlot> value) { Slot = value; }
    float get_ExtraOffset() { return ExtraOffset; }
    void set_ExtraOffset(float value) { ExtraOffset = value; }
    bool get_IsRevealed() { return IsRevealed; }
    bool get_IsPulsing() { return IsPulsing; }
    bool get_IsSuspended() { return IsSuspended; }
    void set_IsSuspended(bool value);
    quarn::Ref<Tween> get_RevealTween() { return RevealTween; }
    quarn::Ref<CountdownEntry> get_Pulse() { return Pulse; }
    quarn::Ref<HudButton> AsHudButton() { return this; }

    QUARN_CLASS("Game", HudButton, CircleButton);

private:
    // A tween of the reveal offset to the value.
    quarn::Ref<Tween> TweenOffset(float to, float duration, float delay, std::int32_t easeType);
};

}  // namespace Game
