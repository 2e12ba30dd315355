#pragma once
// TweenBase: what a single tween (Tween) and a timeline of tweens share: the
// play state, one iteration's duration and the iterations, the loop mode, the
// direction, the clock of the current iteration, the manager pass that
// advances it, and the begin and completion callbacks.
//
// Contract:
// - Main thread only. The manager (TweenManager) advances a registered item
//   with Update(timeScale × pass delta) in the item's pass while it is
//   Running; Update returns true when the item has finished.
// - Time runs through [0, totalDuration]: totalDuration is iterations ×
//   duration, +infinity when iterations < 0 (endless), 0 for no iterations.
//   Restart loops start each iteration over; PingPong loops run every odd
//   iteration backwards (isLoopingBack). An item reaches Complete at the end
//   of its last iteration, or at time 0 when it runs reversed.
// - A duration of 0 or less never divides: such an item is at the end of its
//   last iteration at its first update (an endless one stays at its start).
// - Begin (onBegin) runs once, at the first update; Finish (onComplete) runs
//   once, when the item completes; a destroyed item never calls onComplete.
// - The setters store what they are given; nothing recomputes totalDuration
//   but the constructors.
//
// File index: the four enumerations; callbacks; fields; virtual operations in
// slot order; play control; accessors.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TweenBase;
class TweenProperty;

enum class TweenState : std::int32_t
{
    Running = 0,
    Paused = 1,
    Complete = 2,
    Destroyed = 3,
};
QUARN_ENUM("Game", TweenState);

// Only PingPong is told apart: every other value behaves as Restart.
enum class LoopMode : std::int32_t
{
    Restart = 0,
    PingPong = 1,
};
QUARN_ENUM("Game", LoopMode);

// The manager pass that advances a tween; any other value is never advanced.
enum class TweenPass : std::int32_t
{
    Frame = 0,
    Late = 1,
    Fixed = 2,
    RealTime = 3,
};
QUARN_ENUM("Game", TweenPass);

// What the manager does when a new tween drives a property that a registered
// tween of the same target already drives.
enum class DuplicatePropertyRule : std::int32_t
{
    Allow = 0,
    ReplaceExisting = 1,
    RejectNew = 2,
};
QUARN_ENUM("Game", DuplicatePropertyRule);

// Called with the tween or timeline itself.
using TweenCallback = quarn::Delegate<void(quarn::Ref<TweenBase>)>;
using TweenPropertyList = quarn::List<quarn::Ref<TweenProperty>>;

class TweenBase : public quarn::Object
{
public:
    std::int32_t id = 0;
    TweenState state = TweenState::Running;
    float duration = 0.0f;
    float totalDuration = 0.0f;
    float timeScale = 1.0f;
    TweenPass updatePass = TweenPass::Frame;
    LoopMode loopMode = LoopMode::Restart;
    std::int32_t iterations = 1;
    bool autoRemoveOnComplete = false;
    bool isReversed = false;
    bool didBegin = false;
    bool didComplete = false;
    float elapsedTime = 0.0f;
    float totalElapsedTime = 0.0f;
    bool isLoopingBack = false;
    std::int32_t completedIterations = 0;
    quarn::Ref<TweenCallback> onBegin;
    quarn::Ref<TweenCallback> onComplete;
    // The number of the manager pass that last reached this item (the manager
    // skips an item it already updated in the running pass, and one
    // registered during it).
    std::int64_t lastPass = 0;

    virtual void Begin();
    virtual void Finish();
    virtual bool Update(float delta);
    virtual bool IsValid() = 0;
    virtual bool RemoveProperty(quarn::Ref<TweenProperty> property) = 0;
    virtual bool ContainsProperty(quarn::Ref<TweenProperty> property) = 0;
    virtual quarn::Ref<TweenPropertyList> AllProperties() = 0;
    virtual void Destroy();
    virtual void Rewind() = 0;
    virtual void Complete();
    virtual void GoTo(float time);

    void Play() { state = TweenState::Running; }
    void Pause() { state = TweenState::Paused; }
    void PlayForward();
    void PlayBackward();
    void Reverse() { isReversed = !isReversed; }
    void Restart();
    void GoToAndPlay(float time);
    // Yields once per frame (nothing) until the item is Complete or
    // Destroyed; its Reset raises NotSupportedException.
    quarn::Ref<quarn::Enumerator> WaitForCompletion();

    TweenState GetState() { return state; }
    void SetState(TweenState value) { state = value; }
    float GetDuration() { return duration; }
    void SetDuration(float value) { duration = value; }
    float GetTotalDuration() { return totalDuration; }
    void SetTotalDuration(float value) { totalDuration = value; }
    float GetTimeScale() { return timeScale; }
    void SetTimeScale(float value) { timeScale = value; }
    TweenPass GetUpdatePass() { return updatePass; }
    void SetUpdatePass(TweenPass value) { updatePass = value; }
    LoopMode GetLoopMode() { return loopMode; }
    void SetLoopMode(LoopMode value) { loopMode = value; }
    std::int32_t GetIterations() { return iterations; }
    void SetIterations(std::int32_t value) { iterations = value; }
    bool GetAutoRemoveOnComplete() { return autoRemoveOnComplete; }
    void SetAutoRemoveOnComplete(bool value) { autoRemoveOnComplete = value; }
    bool GetIsReversed() { return isReversed; }
    void SetIsReversed(bool value) { isReversed = value; }
    float GetTotalElapsedTime() { return totalElapsedTime; }
    bool GetIsLoopingBack() { return isLoopingBack; }
    std::int32_t GetCompletedIterations() { return completedIterations; }
    void SetOnBegin(quarn::Ref<TweenCallback> callback) { onBegin = callback; }
    void SetOnComplete(quarn::Ref<TweenCallback> callback) { onComplete = callback; }

    QUARN_CLASS("Game", TweenBase, quarn::Object);

protected:
    // totalDuration from iterations and duration: +infinity when endless.
    void ComputeTotalDuration();
};

// floor(time / duration) as an iteration count, for any duration: 0 or less
// counts every iteration as done (a tween of no length is at its end), and a
// quotient beyond the int32 range is held at its ends.
std::int32_t IterationsAt(float time, float duration, std::int32_t iterations);

}  // namespace Game
