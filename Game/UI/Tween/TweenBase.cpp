/*
 * Keeps the clock of a tween: total time, iteration, direction and state. Update derives the
 * iteration, the time into it and the end from totalElapsedTime, so the methods that jump set that
 * total and let an Update work out the rest. Begin and Finish raise the callbacks, each marking
 * its flag first. The base Update sets the Complete state but does not call Finish; that is left
 * to the derived class, which first has to apply the final values.
 */
#include "Game/UI/Tween/TweenBase.h"

#include <cmath>
#include <limits>

#include "Game/UI/Tween/TweenProperty.h"

namespace Game
{

void TweenBase::QuarnDescribe(quarn::ClassBuilder<TweenBase>& quarnBuilder)
{
    using quarn::FieldFlags;
    using quarn::MethodFlags;
    QUARN_CLASS_FLAGS(quarn::ClassFlags::Abstract);
    QUARN_FIELD(id);
    QUARN_FIELD(state);
    QUARN_FIELD(duration);
    QUARN_FIELD(totalDuration);
    QUARN_FIELD(timeScale);
    QUARN_FIELD(updatePass);
    QUARN_FIELD(loopMode);
    QUARN_FIELD(iterations);
    QUARN_FIELD(autoRemoveOnComplete);
    QUARN_FIELD(isReversed);
    QUARN_FIELD(didBegin);
    QUARN_FIELD(didComplete);
    QUARN_FIELD(elapsedTime);
    QUARN_FIELD(totalElapsedTime);
    QUARN_FIELD(isLoopingBack);
    QUARN_FIELD(completedIterations);
    QUARN_FIELD(onBegin);
    QUARN_FIELD(onComplete);
    QUARN_FIELD(lastPass, FieldFlags::Private | FieldFlags::NotSerialized);
    QUARN_METHOD(Begin, MethodFlags::Virtual);
    QUARN_METHOD(Finish, MethodFlags::Virtual);
    QUARN_METHOD(Update, MethodFlags::Virtual);
    QUARN_METHOD(IsValid, MethodFlags::Virtual);
    QUARN_METHOD(RemoveProperty, MethodFlags::Virtual);
    QUARN_METHOD(ContainsProperty, MethodFlags::Virtual);
    QUARN_METHOD(AllProperties, MethodFlags::Virtual);
    QUARN_METHOD(Destroy, MethodFlags::Virtual);
    QUARN_METHOD(Rewind, MethodFlags::Virtual);
    QUARN_METHOD(Complete, MethodFlags::Virtual);
    QUARN_METHOD(GoTo, MethodFlags::Virtual);
    QUARN_METHOD(Play);
    QUARN_METHOD(Pause);
    QUARN_METHOD(PlayForward);
    QUARN_METHOD(PlayBackward);
    QUARN_METHOD(Reverse);
    QUARN_METHOD(Restart);
    QUARN_METHOD(GoToAndPlay);
    QUARN_METHOD(WaitForCompletion);
    QUARN_METHOD(GetState);
    QUARN_METHOD(SetState);
    QUARN_METHOD(GetDuration);
    QUARN_METHOD(SetDuration);
    QUARN_METHOD(GetTotalDuration);
    QUARN_METHOD(SetTotalDuration);
    QUARN_METHOD(GetTimeScale);
    QUARN_METHOD(SetTimeScale);
    QUARN_METHOD(GetUpdatePass);
    QUARN_METHOD(SetUpdatePass);
    QUARN_METHOD(GetLoopMode);
    QUARN_METHOD(SetLoopMode);
    QUARN_METHOD(GetIterations);
    QUARN_METHOD(SetIterations);
    QUARN_METHOD(GetAutoRemoveOnComplete);
    QUARN_METHOD(SetAutoRemoveOnComplete);
    QUARN_METHOD(GetIsReversed);
    QUARN_METHOD(SetIsReversed);
    QUARN_METHOD(GetTotalElapsedTime);
    QUARN_METHOD(GetIsLoopingBack);
    QUARN_METHOD(GetCompletedIterations);
    QUARN_METHOD(SetOnBegin);
    QUARN_METHOD(SetOnComplete);
}

// Counts whole iterations, rounding down: 5 s at a duration of 2 gives 2, and a negative time
// gives a negative count. Without a positive duration all iterations count as done, or 0 for an
// endless item.
std::int32_t IterationsAt(float time, float duration, std::int32_t iterations)
{
    if (!(duration > 0.0f))
        return iterations > 0 ? iterations : 0;
    // Inside the first iteration (the common case) the quotient rounds below
    // 1 as well: no division needed.
    if (time >= 0.0f && time < duration)
        return 0;
    const double quotient = std::floor(static_cast<double>(time / duration));
    // Saturates before the cast, because converting a value out of range to an integer is
    // undefined. The negated comparison also catches NaN.
    if (!(quotient < static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        return std::numeric_limits<std::int32_t>::max();
    if (quotient < static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(quotient);
}

namespace
{
// The time into the iteration that `total` seconds fall in; a duration of 0
// or less is always at its end.
float TimeInIteration(float total, float duration)
{
    if (!(duration > 0.0f))
        return duration;
    // An exact multiple gives 0, the start of the next iteration: 4 s at a duration of 2 is 0, not
    // 2. Update therefore handles the final end separately.
    return total < duration ? total : std::fmod(total, duration);
}
}  // namespace

void TweenBase::ComputeTotalDuration()
{
    // A negative count means endless and is tested first, so the total is infinite even for a
    // duration of 0. Three iterations of 2 s give 6.
    if (iterations < 0)
        totalDuration = std::numeric_limits<float>::infinity();
    else
        totalDuration = duration > 0.0f ? static_cast<float>(iterations) * duration : 0.0f;
}

void TweenBase::Begin()
{
    // Set before the callback, so that a GoTo made inside onBegin does not begin the item again.
    didBegin = true;
    if (onBegin)
        onBegin->Invoke(this);
}

void TweenBase::Finish()
{
    // Set before the callback: a GoTo to the end made inside onComplete would otherwise finish
    // again and again, and a Restart made there clears the flag, which must not be set back
    // afterwards.
    didComplete = true;
    if (onComplete)
        onComplete->Invoke(this);
}

// Advances or rewinds the total, keeps it within 0 and totalDuration, and derives everything else
// from it. An infinite total leaves the upper bound without effect. The result here is always
// false; the end is told through state.
bool TweenBase::Update(float delta)
{
    if (!didBegin)
        Begin();
    totalElapsedTime += isReversed ? -delta : delta;
    if (totalElapsedTime < 0.0f)
        totalElapsedTime = 0.0f;
    else if (totalElapsedTime > totalDuration)
        totalElapsedTime = totalDuration;

    completedIterations = IterationsAt(totalElapsedTime, duration, iterations);
    isLoopingBack = false;
    bool mayEnd;
    if (loopMode == LoopMode::PingPong)
    {
        const bool odd = completedIterations % 2 != 0;
        if (iterations < 0)
        {
            isLoopingBack = odd;
            mayEnd = false;
        }
        else if (iterations == 0)
        {
            mayEnd = false;
        }
        else
        {
            // At the very end the count has moved one past the last iteration, so its parity is
            // turned round. With 2 iterations the last one runs back: the count is 2, even, yet
            // the item is looping back and rests at the start value. With 3 it rests at the end
            // value.
            isLoopingBack = completedIterations >= iterations ? !odd : odd;
            mayEnd = true;
        }
    }
    else
    {
        // In both loop modes a count of 0 or less does not end the item while it runs forward.
        mayEnd = iterations >= 1;
    }

    if (mayEnd && completedIterations >= iterations)
    {
        // The remainder would be 0 at this point, which would throw the item back to the start of
        // an iteration.
        elapsedTime = duration;
        // A reversed item standing at the end has its whole way still to go; it completes below,
        // when the total is back at 0.
        if (!isReversed)
            state = TweenState::Complete;
    }
    else
    {
        elapsedTime = TimeInIteration(totalElapsedTime, duration);
    }
    if (isReversed && totalElapsedTime <= 0.0f)
        state = TweenState::Complete;
    return false;
}

void TweenBase::Destroy()
{
    state = TweenState::Destroyed;
}

// Jumps to the end of the current direction, which is time 0 for a reversed item. The state
// becomes Running, even from Paused, so that the next Update applies the final values, finds the
// end and finishes.
void TweenBase::Complete()
{
    if (iterations < 0)
        return;
    if (isReversed)
    {
        elapsedTime = totalElapsedTime = 0.0f;
        completedIterations = 0;
    }
    else
    {
        elapsedTime = duration;
        totalElapsedTime = totalDuration;
        completedIterations = iterations;
    }
    state = TweenState::Running;
}

void TweenBase::GoTo(float time)
{
    // A ping-pong item may be sent up to twice its total duration.
    const float bound = loopMode == LoopMode::PingPong ? totalDuration * 2.0f : totalDuration;
    const float clamped = time < 0.0f ? 0.0f : (time > bound ? bound : time);
    totalElapsedTime = elapsedTime = clamped;
    if (iterations != 0)
    {
        completedIterations = IterationsAt(time, duration, iterations);
        if (loopMode == LoopMode::PingPong)
            isLoopingBack = completedIterations % 2 != 0;
        // Widened to 64 bits so that adding 1 to the largest count cannot overflow.
        if (iterations < 0 || completedIterations < static_cast<std::int64_t>(iterations) + 1)
            elapsedTime = TimeInIteration(totalElapsedTime, duration);
    }
    // A step of 0 applies the new time at once through the derived Update. Update does not look at
    // the paused state, so a paused item moves to the time as well.
    Update(0.0f);
}

void TweenBase::PlayForward()
{
    isReversed = false;
    state = TweenState::Running;
}

// Changes direction and keeps the time, so an item that has finished forward runs back from its
// end.
void TweenBase::PlayBackward()
{
    isReversed = true;
    state = TweenState::Running;
}

void TweenBase::Restart()
{
    didComplete = false;
    Rewind();
    // Set after Rewind, which may leave the item paused, as Tween's does.
    state = TweenState::Running;
}

void TweenBase::GoToAndPlay(float time)
{
    // Set before GoTo, whose Update may complete the item; the other way round, Complete would be
    // overwritten with Running.
    state = TweenState::Running;
    GoTo(time);
}

// Yields null until the item is complete or destroyed. A paused item keeps the coroutine waiting.
quarn::Ref<quarn::Enumerator> TweenBase::WaitForCompletion()
{
    // The waiting coroutine holds its tween. (Reading the state through
    // `this` directly also crashes clang 14's coroutine splitting at -O2.)
    quarn::Ref<TweenBase> self(this);
    while (self->state != TweenState::Complete && self->state != TweenState::Destroyed)
        co_yield nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::TweenBase);
