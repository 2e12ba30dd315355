/*
 * Runs one target through a list of properties, on top of the clock that TweenBase keeps. The
 * constructor copies the config and fills the list through AddProperty; Update then waits out the
 * delay, lets the base advance the time, ticks the properties and finishes. TweenBase calls back
 * into the overrides here: its Update calls Begin, its GoTo calls Update and its Restart calls
 * Rewind. The delay fields therefore have to be right before a base method is called that leads to
 * Update.
 */
#include "Game/UI/Tween/Tween.h"

#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Tween/TweenProperty.h"

namespace Game
{

using quarn::Ref;

void Tween::QuarnDescribe(quarn::ClassBuilder<Tween>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(target);
    QUARN_FIELD(delay);
    QUARN_FIELD(elapsedDelay);
    QUARN_FIELD(delayComplete);
    QUARN_FIELD(isFrom);
    QUARN_FIELD(properties);
    QUARN_FIELD(targetTypeName);
    QUARN_FIELD(easeType);
    QUARN_FIELD(easeFunction);
    // Bookkeeping for the single warning about a lost target, so it is left out of serialization.
    QUARN_FIELD(targetLossReported, quarn::FieldFlags::Private | quarn::FieldFlags::NotSerialized);
    QUARN_METHOD(Begin, MethodFlags::Virtual);
    QUARN_METHOD(Update, MethodFlags::Virtual);
    QUARN_METHOD(IsValid, MethodFlags::Virtual);
    QUARN_METHOD(RemoveProperty, MethodFlags::Virtual);
    QUARN_METHOD(ContainsProperty, MethodFlags::Virtual);
    QUARN_METHOD(AllProperties, MethodFlags::Virtual);
    QUARN_METHOD(Destroy, MethodFlags::Virtual);
    QUARN_METHOD(Rewind, MethodFlags::Virtual);
    QUARN_METHOD(Complete, MethodFlags::Virtual);
    QUARN_METHOD(GoTo, MethodFlags::Virtual);
    QUARN_METHOD(AddProperty);
    QUARN_METHOD(ClearProperties);
    QUARN_METHOD(SetEaseType);
    QUARN_METHOD(RewindSkippingDelay);
    QUARN_METHOD(get_Target);
    QUARN_METHOD(get_IsFrom);
    QUARN_METHOD(get_EaseType);
    QUARN_METHOD(GetDelay);
    QUARN_METHOD(SetDelay);
    QUARN_METHOD(SetIsFrom);
}

Tween::Tween(Ref<quarn::Object> animated, float seconds, Ref<TweenConfig> config, Ref<TweenCallback> onCompleteOverride)
{
    properties = quarn::New<TweenPropertyList>();
    autoRemoveOnComplete = true;
    state = TweenState::Running;
    // A null target or config raises NullReferenceException here.
    targetTypeName = animated->GetType()->ToString();
    // Target and type name have to be set before the properties are added: AddProperty checks each
    // property against the target and names the type in its messages.
    target = animated;
    duration = seconds;
    id = config->id;
    delay = config->delay;
    loopMode = static_cast<LoopMode>(config->loopMode);
    iterations = config->iterations;
    easeType = config->easeType;
    easeFunction = config->easeFunction;
    updatePass = static_cast<TweenPass>(config->updatePass);
    isFrom = config->isFrom;
    timeScale = static_cast<float>(config->timeScale);
    onComplete = config->onComplete;
    onBegin = config->onBegin;
    if (config->startPaused)
        state = TweenState::Paused;
    // The override replaces the config's callback; the two are not chained.
    if (onCompleteOverride)
        onComplete = onCompleteOverride;
    const Ref<TweenPropertyList>& configured = config->properties;
    for (std::int32_t i = 0; i < configured->Count(); ++i)
    {
        Ref<TweenProperty> property = (*configured)[i];
        // Prepare takes target and direction from a property's owner, so an object already bound
        // to a tween cannot serve a second one.
        AddProperty(property->IsInitialized() ? property->Clone() : property);
    }
    ComputeTotalDuration();
}

void Tween::AddProperty(Ref<TweenProperty> property)
{
    // A lambda, so that the message arguments are built on the two refusal paths and cost nothing
    // when the property is added.
    auto arguments = [&] {
        auto values = quarn::Array<Ref<quarn::Object>>::New(2);
        (*values)[0] = property->GetType()->ToString();
        (*values)[1] = targetTypeName;
        return values;
    };
    if (!property->ValidateTarget(target))
    {
        TweenManager::LogInfo(quarn::Str("The tween property {0} cannot drive a target of type {1}: not added"),
                              arguments());
        return;
    }
    if (properties->Contains(property))
    {
        TweenManager::LogInfo(quarn::Str("The tween of a {1} already drives a property equal to this {0}: not added"),
                              arguments());
        return;
    }
    properties->Add(property);
    // Init comes after both checks, so a refused property is not bound to this tween.
    property->Init(this);
}

bool Tween::RemoveProperty(Ref<TweenProperty> property)
{
    return properties->Remove(property);
}

bool Tween::ContainsProperty(Ref<TweenProperty> property)
{
    return properties->Contains(property);
}

void Tween::SetEaseType(std::int32_t type)
{
    easeType = type;
    // Left in place, the function would still win over the new type for properties without an ease
    // of their own.
    easeFunction = nullptr;
    for (std::int32_t i = 0; i < properties->Count(); ++i)
        (*properties)[i]->SetEaseType(type);
}

bool Tween::TargetIsGone()
{
    // An engine object whose native object is gone reports itself equal to null.
    return !target || target->Equals(nullptr);
}

// The base raises onBegin before the properties read their start values, so a callback that moves
// the target changes where the tween starts.
void Tween::Begin()
{
    TweenBase::Begin();
    // The list is read by index at every step: a callback may change it.
    for (std::int32_t i = 0; i < properties->Count(); ++i)
        (*properties)[i]->Prepare();
}

bool Tween::Update(float delta)
{
    if (TweenManager::validateTargets && TargetIsGone())
    {
        // Once per tween: a timeline keeps driving a member whose target is gone.
        if (!targetLossReported)
            TweenManager::LogWarning(
                quarn::Str("A tween's target was destroyed while it ran: " + targetTypeName->ToUtf8()));
        targetLossReported = true;
        autoRemoveOnComplete = true;
        return true;
    }
    // Delta arrives already multiplied by the time scale, so dividing gives back pass seconds: at
    // scale 2 a frame of 0.1 s arrives as 0.2 and counts as 0.1. At scale 0 the delay stands still
    // and the division is skipped. A delay of 0 fails the test at once, so the first update
    // already animates.
    if (!delayComplete && elapsedDelay < delay)
    {
        // Pass seconds: the tween's own time scale does not shorten its delay.
        if (timeScale != 0.0f)
            elapsedDelay += delta / timeScale;
        if (elapsedDelay >= delay)
            delayComplete = true;
        return false;
    }
    TweenBase::Update(delta);
    // Mirrored on the way back: with a duration of 2 and 0.5 elapsed, the properties get 1.5.
    const float time = isLoopingBack ? duration - elapsedTime : elapsedTime;
    for (std::int32_t i = 0; i < properties->Count(); ++i)
        (*properties)[i]->Tick(time);
    if (state != TweenState::Complete)
        return false;
    // The ticks above have written the final values by now, so onComplete sees them. The flag
    // keeps a tween that reaches its end again, through GoTo for example, from raising the
    // callback twice.
    if (!didComplete)
        Finish();
    return true;
}

void Tween::Destroy()
{
    TweenBase::Destroy();
    properties->Clear();
    target = nullptr;
}

void Tween::Complete()
{
    // Repeats the base's test because an endless tween must also keep its delay. For the others
    // the delay is dropped, so that the next Update reaches the end instead of waiting.
    if (iterations < 0)
        return;
    TweenBase::Complete();
    delayComplete = true;
}

void Tween::GoTo(float time)
{
    // Set before the base call, which ends in Update(0): with the delay still open, that update
    // would return before ticking anything.
    delayComplete = true;
    elapsedDelay = delay;
    TweenBase::GoTo(time);
}

// Resets the clock and leaves the tween paused, without writing to the target. didBegin stays set,
// so a later run uses the start values already read; didComplete stays too, and Restart is what
// clears it.
void Tween::RewindSkippingDelay(bool skipDelay)
{
    state = TweenState::Paused;
    elapsedTime = totalElapsedTime = 0.0f;
    isLoopingBack = false;
    completedIterations = 0;
    delayComplete = skipDelay;
    elapsedDelay = skipDelay ? delay : 0.0f;
}

}  // namespace Game

QUARN_DEFINE(Game::Tween);
