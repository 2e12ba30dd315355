#pragma once
// CountdownEntry: makes a scene node pulse to draw the eye. A pulse swells
// the node from its scale at the pulse's start to 1.75 × its base scale in
// 0.05 s (sine in-out), holds it there until 0.1 s, springs it back to the
// base scale with the elastic ease-out over the next 0.6 s, and ends at
// kPulseSeconds with the base scale exactly. The owner calls Update every
// frame; the entry has no clock of its own.
//
//   auto pulse = quarn::New<CountdownEntry>(button->Body);
//   pulse->Restart(false, 3);              // three pulses, the first now
//   ... every frame: pulse->Update(dt); pulse->FireIfDue();
//
// Contract:
// - repeats counts the pulses still to come (negative: for ever); a pulse
//   that ends with repeats left does not start the next one itself: the
//   owner's FireIfDue does. A pulse that ends with none left calls the done
//   callback; Fire with none left finishes at once (the done callback too).
// - The peak callback runs once per pulse, when the swell ends; an Update
//   whose step empties the pulse finishes it without the peak callback.
// - Restart while a pulse runs changes only the count; Stop lets the
//   current pulse finish (then the done callback) and starts no other.
// - Reset puts the node back at its base scale and leaves the count.
// - Callbacks take no arguments; combined handlers (+=) run in the order
//   they were added. A null node raises NullReferenceException in the
//   constructor.

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneNode.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class CountdownEntry final : public quarn::Object
{
public:
    using Callback = quarn::Delegate<void()>;

    // 0.7 s as the nearest single-precision value above.
    static constexpr float kPulseSeconds = 0.70000005f;
    static constexpr float kPeakFactor = 1.75f;
    static constexpr float kSwellSeconds = 0.05f;
    static constexpr float kHoldUntil = 0.1f;
    static constexpr float kSettleSeconds = 0.6f;

    quarn::Ref<SceneNode> node;
    float baseScale = 0.0f;
    // Seconds left in the running pulse; not above 0 when idle.
    float timer = -1.0f;
    std::int32_t repeats = 0;
    float startScale = 0.0f;
    bool peakReached = false;
    quarn::Ref<Callback> peakCallback;
    quarn::Ref<Callback> doneCallback;

    explicit CountdownEntry(quarn::Ref<SceneNode> pulsing);

    void Reset();
    void Restart(bool noFire, std::int32_t count);
    void Fire();
    void Stop() { repeats = 0; }
    bool FireIfDue();
    // Whether the running pulse ends within dt (an idle one counts as ending
    // at once); false with no repeats left.
    bool EndsWithin(float dt);
    bool IsActive();
    void Update(float dt);

    float get_BaseScale() { return baseScale; }
    void set_BaseScale(float value) { baseScale = value; }
    void SetPeakCallback(quarn::Ref<Callback> callback) { peakCallback = callback; }
    void SetDoneCallback(quarn::Ref<Callback> callback) { doneCallback = callback; }

    QUARN_CLASS("Game", CountdownEntry, quarn::Object);

private:
    // The pulse's end: base scale, idle, and the done callback when no
    // pulse is to follow.
    void Finish();
    // The scale t seconds into a pulse.
    float ScaleAt(float t);
};

}  // namespace Game
