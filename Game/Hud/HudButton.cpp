/*
 * Drives a panel button that slides in and out across its panel and can pulse. IsRevealed records
 * the wanted side, RevealOffset the sliding part of the position, and ExtraOffset a shift added on
 * top. The slide comes either from a tween started by SetRevealed or StaggeredReveal, or from a
 * caller feeding positions to FollowPosition, which gives way to a running hide tween in some
 * cases. Pulsing is separate: a CountdownEntry on the button's body, fed with time by Update.
 */
#include "Game/Hud/HudButton.h"

#include <algorithm>

#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Hud/HudPanel.h"
#include "Game/Hud/HudSlot.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

void HudButton::QuarnDescribe(quarn::ClassBuilder<HudButton>& quarnBuilder)
{
    using quarn::FieldFlags;
    using quarn::MethodFlags;
    QUARN_FIELD(Panel, FieldFlags::Private);
    QUARN_FIELD(IsRevealed, FieldFlags::Private);
    QUARN_FIELD(IsPulsing, FieldFlags::Private);
    QUARN_FIELD(IsSuspended, FieldFlags::Private);
    QUARN_FIELD(RevealOffset, FieldFlags::Private);
    QUARN_FIELD(ExtraOffset, FieldFlags::Private);
    QUARN_FIELD(RevealTween, FieldFlags::Private);
    QUARN_FIELD(Slot, FieldFlags::Private);
    QUARN_FIELD(Pulse, FieldFlags::Private);
    QUARN_METHOD(Reset, MethodFlags::Virtual);
    QUARN_METHOD(Update, MethodFlags::Virtual);
    QUARN_METHOD(OnSuspendedChanged, MethodFlags::Virtual);
    QUARN_METHOD(OnPulsingChanged, MethodFlags::Virtual);
    QUARN_METHOD(OnPulse, MethodFlags::Virtual);
    QUARN_METHOD(Layout, MethodFlags::Virtual);
    QUARN_METHOD(Redraw, MethodFlags::Virtual);
    QUARN_METHOD(SetRevealed);
    QUARN_METHOD(StaggeredReveal);
    QUARN_METHOD(GetRemainingReveal);
    QUARN_METHOD(IsFullyIn);
    QUARN_METHOD(IsFullyOut);
    QUARN_METHOD(FollowPosition);
    QUARN_METHOD(SetPulsing);
    QUARN_METHOD(TickPulseTimer);
    QUARN_METHOD(FirePulseIfDue);
    QUARN_METHOD(PulseOnce);
    QUARN_METHOD(PulseUnless);
    QUARN_METHOD(GetCrossPosition);
    QUARN_METHOD(SetCrossPosition);
    QUARN_METHOD(GetGlobalPosition);
    QUARN_METHOD(get_RevealOffset);
    QUARN_METHOD(set_RevealOffset);
    QUARN_METHOD(get_Panel);
    QUARN_METHOD(get_Slot);
    QUARN_METHOD(set_Slot);
    QUARN_METHOD(get_ExtraOffset);
    QUARN_METHOD(set_ExtraOffset);
    QUARN_METHOD(get_IsRevealed);
    QUARN_METHOD(get_IsPulsing);
    QUARN_METHOD(get_IsSuspended);
    QUARN_METHOD(set_IsSuspended);
    QUARN_METHOD(get_RevealTween);
    QUARN_METHOD(get_Pulse);
    QUARN_METHOD(AsHudButton);
}

// The panel must not be null: the base class arguments already read it, before the Panel field is
// set.
HudButton::HudButton(Ref<HudPanel> panel, Ref<FocusGroup> group)
    : CircleButton(panel->GetThemeContext(), group, 1, -1, !panel->IsHorizontal())
{
    Panel = panel;
    set_TouchMargin(0.0f);
    Pulse = New<CountdownEntry>(Body);
    // One delegate serves both the peak and the done callback, so OnPulse runs for either and is
    // not told which.
    auto hook = quarn::MakeDelegate<void()>([self = Ref<HudButton>(this)]() { self->OnPulse(); });
    Pulse->SetPeakCallback(hook);
    Pulse->SetDoneCallback(hook);
    Pulse->set_BaseScale(Radius);
}

void HudButton::Reset()
{
    SetInteractable(true);
    set_IsSelected(false);
    // Sets the position directly, so ExtraOffset is not added here; its stored value survives the
    // reset.
    SetCrossPosition(0.0f);
    RevealOffset = 0.0f;
    IsRevealed = false;
    Stop(RevealTween);
}

void HudButton::Update(Ref<TimeStep> step)
{
    // Update is virtual; an override that leaves this call out stops feeding time to the pulse.
    Pulse->Update(step->GetRealDelta());
}

void HudButton::OnRadiusChanged()
{
    AnimateRadius();
    // The pulse scales from this base, so it has to follow the radius just as the constructor
    // first set it.
    Pulse->set_BaseScale(Radius);
}

void HudButton::set_IsSuspended(bool value)
{
    if (value == IsSuspended)
        return;
    // Stored before the hook runs, so an override of OnSuspendedChanged can read the new state.
    IsSuspended = value;
    OnSuspendedChanged(value);
}

// ---- Cross position and the reveal offset ----

float HudButton::GetCrossPosition()
{
    return Panel->IsHorizontal() ? get_Y() : get_X();
}

void HudButton::SetCrossPosition(float value)
{
    if (Panel->IsHorizontal())
        set_Y(value);
    else
        set_X(value);
}

void HudButton::set_RevealOffset(float value)
{
    RevealOffset = value;
    // With an ExtraOffset of 5, a value of 20 puts the button at 25 while RevealOffset stays 20.
    SetCrossPosition(ExtraOffset + value);
}

Vector2 HudButton::GetGlobalPosition()
{
    // The button's position is in the container's coordinates, so the container does the
    // conversion.
    return Panel->get_ButtonContainer()->LocalToGlobal(GetPosition());
}

Ref<Tween> HudButton::TweenOffset(float to, float duration, float delay, std::int32_t easeType)
{
    Ref<TweenConfig> config = New<TweenConfig>()
                                  ->AddFloatProperty(quarn::Str(kRevealProperty), false, to)
                                  ->SetDelay(delay)
                                  ->SetEaseType(easeType);
    return TweenManager::To(Ref<HudButton>(this), duration, config);
}

// ---- Revealing and hiding ----

void HudButton::StaggeredReveal(bool revealed, float referenceY, float delay)
{
    if (IsRevealed == revealed)
        return;
    // The old tween ends even if no new one follows, as happens when hiding a button that is not
    // beyond referenceY.
    Stop(RevealTween);
    if (revealed)
        RevealTween = TweenOffset(Panel->get_SlideInY(), RevealTime, delay, EaseType::ElasticOut);
    else if (referenceY < GetCrossPosition())
        RevealTween = TweenOffset(Panel->get_SlideOutY(), HideTime, delay, EaseType::BackOut);
    // Changes even when no hide tween was started. With referenceY at 30, a button at 50 slides
    // out, while one at 20 stays put and is merely marked as hidden.
    IsRevealed = revealed;
}

void HudButton::SetRevealed(bool revealed)
{
    if (revealed == IsRevealed)
        return;
    IsRevealed = revealed;
    const float in = Panel->get_SlideInY();
    if (revealed)
    {
        // Stopped, not dropped: a later hide slides the button out again.
        if (RevealTween)
            RevealTween->Destroy();
        // A button already at or past its resting place is put there at once. With in at 40, one
        // standing at 55 moves to 40 and no tween starts.
        if (GetCrossPosition() >= in)
        {
            SetCrossPosition(in);
            RevealOffset = GetCrossPosition();
            return;
        }
        RevealTween = TweenOffset(in, RevealTime, 0.0f, EaseType::ElasticOut);
        return;
    }
    // Without an earlier tween, hiding changes the flag alone and leaves the button where it
    // stands.
    if (!RevealTween)
        return;
    RevealTween->Destroy();
    RevealTween = TweenOffset(Panel->get_SlideOutY(), HideTime, 0.0f, EaseType::BackOut);
}

float HudButton::GetRemainingReveal()
{
    if (!IsRevealed)
        return -1.0f;
    if (!RevealTween)
        return 0.0f;
    const float duration = RevealTween->GetDuration();
    if (RevealTween->didBegin)
        return duration - RevealTween->elapsedTime;
    return duration + (RevealTween->GetDelay() - RevealTween->elapsedDelay);
}

bool HudButton::IsFullyIn()
{
    // An elastic ease swings around its target, so during a reveal this can turn true, false and
    // true again.
    return GetCrossPosition() >= Panel->get_SlideInY();
}

bool HudButton::IsFullyOut()
{
    return GetCrossPosition() <= Panel->get_SlideOutY();
}

void HudButton::FollowPosition(float value)
{
    // Finished tweens are dropped first; otherwise the hidden branch below would take one for a
    // running slide and ignore value.
    if (RevealTween)
    {
        const TweenState state = RevealTween->GetState();
        if (state == TweenState::Complete || state == TweenState::Destroyed)
            RevealTween = nullptr;
    }
    float offset;
    if (IsRevealed)
        offset = std::max(RevealOffset, value);
    else
    {
        // While hidden, a value at or beyond the button's Y takes over from the tween. A smaller
        // value is ignored until a running tween has finished.
        if (value >= get_Y())
            Stop(RevealTween);
        else if (RevealTween)
            return;
        RevealOffset = value;
        offset = value;
    }
    SetCrossPosition(offset + ExtraOffset);
}

// ---- Pulsing ----

void HudButton::SetPulsing(bool on)
{
    if (on == IsPulsing)
        return;
    IsPulsing = on;
    // The hook runs before the pulse restarts or stops, so it sees the new IsPulsing but the old
    // pulse.
    OnPulsingChanged();
    if (on)
        Pulse->Restart(true, -1);
    else
        Pulse->Stop();
}

void HudButton::FirePulseIfDue()
{
    Pulse->FireIfDue();
}

void HudButton::TickPulseTimer(float duration)
{
    if (!Pulse->EndsWithin(duration))
        return;
    Ref<GameEvent> event = GameEvent::CreateUiEvent(kHourlyCue, Ref<HudButton>(this), nullptr, -1, false, -1.0f);
    SoundDirector::GetInstance()->PostEvent(event);
}

void HudButton::PulseOnce()
{
    // A pulse in progress is left alone. Testing for a count other than 0 also covers negative
    // ones, such as the -1 that SetPulsing passes.
    if (Pulse->timer > 0.0f || Pulse->repeats != 0)
        return;
    Pulse->Restart(false, 1);
}

void HudButton::PulseUnless(bool flag)
{
    if (!flag)
        PulseOnce();
}

}  // namespace Game

QUARN_DEFINE(Game::HudButton);
