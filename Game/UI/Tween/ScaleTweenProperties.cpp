/*
 * Animates a transform's local scale, either from a start by a change or along a path. Prepare
 * must run before Tick, because it fetches the transform and the start value that Tick uses. Both
 * classes share one equality test, so each counts as equal to the other whatever its values or
 * path.
 */
#include "Game/UI/Tween/ScaleTweenProperties.h"

#include "Game/Foundation/TweenMath.h"
#include "Game/UI/Tween/NamedValueAccess.h"
#include "Game/UI/Tween/Tween.h"

namespace Game
{

using OmbraEngine::Transform;
using OmbraEngine::Vector3;
using quarn::Ref;

namespace
{

// Either scale property drives the same value.
bool DrivesTheScale(quarn::Object* other)
{
    // A null pointer fails both casts, so it counts as not driving the scale.
    return dynamic_cast<ScaleTweenProperty*>(other) != nullptr ||
           dynamic_cast<ScalePathTweenProperty*>(other) != nullptr;
}

}  // namespace

void ScaleTweenProperty::QuarnDescribe(quarn::ClassBuilder<ScaleTweenProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(Tick, MethodFlags::Virtual);
}

void ScaleTweenProperty::Prepare()
{
    targetTransform = quarn::Cast<Transform>(owner->target);
    // The start and end have to be in place before the base's Prepare runs, since the change
    // between them is worked out there and Tick reads it.
    named_value::TakeStartAndEnd(owner->isFrom, targetValue, targetTransform->get_localScale(), startValue, endValue);
    Vector3TweenProperty::Prepare();
}

void ScaleTweenProperty::Tick(float time)
{
    // An ease that overshoots carries the scale past its end: start 1, change 2 and progress 1.1
    // give 3.2.
    targetTransform->set_localScale(TweenMath::LerpVector3(startValue, changeValue, Ease(time, 0.0f, 1.0f)));
}

bool ScaleTweenProperty::Equals(quarn::Object* other)
{
    return DrivesTheScale(other) || Vector3TweenProperty::Equals(other);
}

void ScalePathTweenProperty::QuarnDescribe(quarn::ClassBuilder<ScalePathTweenProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(targetTransform);
    QUARN_FIELD(startValue);
    QUARN_FIELD(path);
    QUARN_METHOD(ValidateTarget, MethodFlags::Virtual);
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(Tick, MethodFlags::Virtual);
}

// A target that is not a transform has no scale to write: refused here, so
// the tween says so and leaves the property out.
bool ScalePathTweenProperty::ValidateTarget(Ref<quarn::Object> target)
{
    return quarn::Is<Transform>(target);
}

void ScalePathTweenProperty::Prepare()
{
    targetTransform = quarn::Cast<Transform>(owner->target);
    const bool isFrom = owner->isFrom;
    // The direction is set for both kinds of tween, and before Build and GetEndPoint, so that both
    // work on the path as it will be played.
    path->SetReversed(isFrom);
    path->Build();
    startValue = isFrom ? path->GetEndPoint() : targetTransform->get_localScale();
}

void ScalePathTweenProperty::Tick(float time)
{
    Vector3 point = path->GetPoint(Ease(time, 0.0f, 1.0f));
    // Path points are offsets here: a start of (1, 1, 1) and a point of (0.5, 0, 0) give (1.5, 1,
    // 1). Otherwise startValue goes unused.
    if (isRelative)
        point = point + startValue;
    targetTransform->set_localScale(point);
}

bool ScalePathTweenProperty::Equals(quarn::Object* other)
{
    return DrivesTheScale(other) || TweenProperty::Equals(other);
}

}  // namespace Game

QUARN_DEFINE(Game::ScaleTweenProperty);
QUARN_DEFINE(Game::ScalePathTweenProperty);
