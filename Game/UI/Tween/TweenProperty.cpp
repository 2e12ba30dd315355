/*
 * Ties a property to its tween, works out the motion before it starts and evaluates the ease curve
 * during it. Init stores the owner and settles the ease function, Prepare turns the start and end
 * into what a tick needs, and Ease reads the owner's duration. Init therefore has to come before
 * Ease, and before Prepare of a relative property. The vector base ends up with a change to add to
 * the start, the rotation base with an absolute end rotation.
 */
#include "Game/UI/Tween/TweenProperty.h"

#include "Game/UI/Tween/Tween.h"

namespace Game
{

using quarn::Ref;

void TweenProperty::QuarnDescribe(quarn::ClassBuilder<TweenProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_CLASS_FLAGS(quarn::ClassFlags::Abstract);
    QUARN_FIELD(isInitialized);
    QUARN_FIELD(isRelative);
    QUARN_FIELD(owner);
    QUARN_FIELD(easeFunction);
    QUARN_METHOD(Init, MethodFlags::Virtual);
    QUARN_METHOD(ValidateTarget, MethodFlags::Virtual);
    QUARN_METHOD(Tick, MethodFlags::Virtual);
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(IsInitialized);
    QUARN_METHOD(SetEaseType);
    QUARN_METHOD(Clone);
}

void TweenProperty::Init(Ref<Tween> ownerTween)
{
    isInitialized = true;
    owner = ownerTween;
    // A function already held is kept, so a second Init with another owner would not pick up that
    // owner's curve. Clone empties the field for this reason.
    if (!easeFunction)
        easeFunction = ownerTween->easeFunction ? ownerTween->easeFunction : EaseFunctions::Get(ownerTween->easeType);
}

Ref<TweenProperty> TweenProperty::Clone()
{
    Ref<TweenProperty> copy = MemberwiseCopy();
    // The memberwise copy also carries the attachment to the old tween, which these resets undo.
    // An ease chosen through SetEaseType is lost with them, while isRelative and the subclass's
    // values stay.
    copy->isInitialized = false;
    copy->owner = nullptr;
    copy->easeFunction = nullptr;
    return copy;
}

bool TweenProperty::Equals(quarn::Object* other)
{
    if (other == nullptr)
        return false;
    auto* named = dynamic_cast<INamedTweenProperty*>(this);
    auto* otherNamed = dynamic_cast<INamedTweenProperty*>(other);
    // This returns before the class test, so two properties of one class named "a" and "b" are
    // unequal. If only one side is named, the class test below decides.
    if (named && otherNamed)
        return quarn::String::Equals(named->GetPropertyName().Get(), otherNamed->GetPropertyName().Get());
    if (GetClass() == other->GetClass())
        return true;
    return other == this;
}

float TweenProperty::Ease(float t, float b, float c)
{
    // With b = 2, c = 6 and a duration of 4, a linear curve gives 2 + 6 * 1/4 = 3.5 at t = 1.
    return easeFunction->Invoke(t, b, c, owner->duration);
}

void Vector3TweenProperty::QuarnDescribe(quarn::ClassBuilder<Vector3TweenProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_CLASS_FLAGS(quarn::ClassFlags::Abstract);
    QUARN_FIELD(targetTransform);
    QUARN_FIELD(targetValue);
    QUARN_FIELD(startValue);
    QUARN_FIELD(endValue);
    QUARN_FIELD(changeValue);
    QUARN_METHOD(ValidateTarget, MethodFlags::Virtual);
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(SetTargetValue);
}

bool Vector3TweenProperty::ValidateTarget(Ref<quarn::Object> target)
{
    return quarn::Is<OmbraEngine::Transform>(target);
}

void Vector3TweenProperty::Prepare()
{
    // With start 5 and end 2 on one axis, a relative to-tween changes by 2 and arrives at 7;
    // otherwise the change is 2 - 5 = -3. The owner is read only when isRelative is set.
    if (isRelative && !owner->isFrom)
        changeValue = endValue;
    else
        changeValue = endValue - startValue;
}

void Vector3TweenProperty::SetTargetValue(OmbraEngine::Vector3 value)
{
    targetValue = value;
    // The call is virtual, so the subclass's Prepare carries the new target into the motion; the
    // base version alone never reads targetValue.
    Prepare();
}

void QuaternionTweenProperty::QuarnDescribe(quarn::ClassBuilder<QuaternionTweenProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_CLASS_FLAGS(quarn::ClassFlags::Abstract);
    QUARN_FIELD(targetTransform);
    QUARN_FIELD(targetValue);
    QUARN_FIELD(startValue);
    QUARN_FIELD(endValue);
    QUARN_METHOD(ValidateTarget, MethodFlags::Virtual);
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
}

bool QuaternionTweenProperty::ValidateTarget(Ref<quarn::Object> target)
{
    return quarn::Is<OmbraEngine::Transform>(target);
}

void QuaternionTweenProperty::Prepare()
{
    // The product replaces endValue, so the subclass has to set endValue afresh before each call,
    // or the start rotation is applied twice. The factors cannot be swapped, since quaternion
    // multiplication is not commutative.
    if (isRelative && !owner->isFrom)
        endValue = startValue * endValue;
}

}  // namespace Game

QUARN_DEFINE(Game::INamedTweenProperty);
QUARN_DEFINE(Game::TweenProperty);
QUARN_DEFINE(Game::Vector3TweenProperty);
QUARN_DEFINE(Game::QuaternionTweenProperty);
