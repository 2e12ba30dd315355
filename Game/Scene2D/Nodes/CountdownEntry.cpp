/*
 * Drives a node's pulses from two numbers, the seconds left in the current pulse and the count of
 * pulses to come. Restart and FireIfDue lead to Fire, which takes one pulse off the count and arms
 * the timer; Update then drains the timer, scales the node through ScaleAt and ends in Finish. A
 * timer at or below zero means that no pulse is running.
 */
#include "Game/Scene2D/Nodes/CountdownEntry.h"

#include "Game/Foundation/EaseFunctions.h"

namespace Game
{

using quarn::Ref;

void CountdownEntry::QuarnDescribe(quarn::ClassBuilder<CountdownEntry>& quarnBuilder)
{
    QUARN_FIELD(node);
    QUARN_FIELD(baseScale);
    QUARN_FIELD(timer);
    QUARN_FIELD(repeats);
    QUARN_FIELD(startScale);
    QUARN_FIELD(peakReached);
    QUARN_FIELD(peakCallback);
    QUARN_FIELD(doneCallback);
    QUARN_METHOD(Reset);
    QUARN_METHOD(Restart);
    QUARN_METHOD(Fire);
    QUARN_METHOD(Stop);
    QUARN_METHOD(FireIfDue);
    QUARN_METHOD(EndsWithin);
    QUARN_METHOD(IsActive);
    QUARN_METHOD(Update);
    QUARN_METHOD(get_BaseScale);
    QUARN_METHOD(set_BaseScale);
    QUARN_METHOD(SetPeakCallback);
    QUARN_METHOD(SetDoneCallback);
    QUARN_METHOD(Finish, quarn::MethodFlags::Private);
    QUARN_METHOD(ScaleAt, quarn::MethodFlags::Private);
}

CountdownEntry::CountdownEntry(Ref<SceneNode> pulsing) : node(pulsing), baseScale(pulsing->get_ScaleX()) {}

void CountdownEntry::Reset()
{
    timer = -1.0f;
    node->set_Scale(baseScale);
}

void CountdownEntry::Restart(bool noFire, std::int32_t count)
{
    repeats = count;
    if (timer > 0.0f)
        return;
    // Zero counts as idle, so with noFire set the first pulse waits for the next FireIfDue.
    timer = 0.0f;
    if (!noFire)
        Fire();
}

void CountdownEntry::Fire()
{
    if (repeats == 0)
    {
        Finish();
        return;
    }
    // Counted at the start of a pulse: a count of 3 reads 2 while the first one runs.
    if (repeats > 0)
        --repeats;
    timer = kPulseSeconds;
    startScale = node->get_ScaleX();
    peakReached = false;
}

bool CountdownEntry::FireIfDue()
{
    if (repeats == 0 || timer > 0.0f)
        return false;
    Fire();
    return true;
}

bool CountdownEntry::EndsWithin(float dt)
{
    return repeats != 0 && timer - dt < 0.0f;
}

bool CountdownEntry::IsActive()
{
    return repeats != 0 || timer > 0.0f;
}

void CountdownEntry::Update(float dt)
{
    if (timer <= 0.0f)
        return;
    timer -= dt;
    if (timer <= 0.0f)
    {
        Finish();
        return;
    }
    const float t = kPulseSeconds - timer;
    if (t >= kSwellSeconds && !peakReached)
    {
        peakReached = true;
        if (peakCallback)
            peakCallback->Invoke();
    }
    node->set_Scale(ScaleAt(t));
}

float CountdownEntry::ScaleAt(float t)
{
    // With a base scale of 2 the peak is 3.5; at t = 0.3, u is 0.2 and the spring is settling from
    // 3.5 towards 2.
    const float peak = baseScale * kPeakFactor;
    if (t < kSwellSeconds)
        return EaseFunctions::SineInOut(t, startScale, peak - startScale, kSwellSeconds);
    const float u = t - kHoldUntil;
    if (u < 0.0f)
        return peak;
    if (u < kSettleSeconds)
        return EaseFunctions::ElasticOut(u, peak, baseScale - peak, kSettleSeconds);
    return baseScale;
}

void CountdownEntry::Finish()
{
    // The entry must be idle before the callback runs, so that a done callback calling Restart
    // begins a new pulse instead of only changing the count.
    timer = -1.0f;
    node->set_Scale(baseScale);
    if (repeats == 0 && doneCallback)
        doneCallback->Invoke();
}

}  // namespace Game

QUARN_DEFINE(Game::CountdownEntry);
