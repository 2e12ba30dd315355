/*
 * Animates a transform's position or rotation, one property object per driven value. Tween::Begin
 * calls Prepare, which takes the target and the direction from the owning tween and fixes the
 * start and the end or change. Tween::Update then calls Tick with the time into the iteration;
 * Tick eases it to a fraction and writes the value. Prepare has to run before the first Tick,
 * which relies on targetTransform and the stored values. Equals decides which properties clash
 * when Tween::AddProperty fills its list.
 */
#include "Game/UI/Tween/TransformTweenProperties.h"

#include "Game/Foundation/TweenMath.h"
#include "Game/UI/Tween/NamedValueAccess.h"
#include "Game/UI/Tween/TransformSpace.h"
#include "Game/UI/Tween/Tween.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Mathf;
using OmbraEngine::Quaternion;
using OmbraEngine::Transform;
using OmbraEngine::Vector3;
using quarn::Ref;

namespace
{

// Whether `other` is a T working in the given space.
template <class T>
bool InSpace(quarn::Object* other, bool local)
{
    // The cast gives null for a null object as well as for another class, so neither counts as a
    // match.
    auto* property = dynamic_cast<T*>(other);
    return property != nullptr && property->IsLocal() == local;
}

// The equality of the transform properties: a property of Self's own class
// (the base equality) in the same space, or one of Partners in the same
// space.
template <class Self, class... Partners>
bool DrivesTheSameValue(Self& self, quarn::Object* other)
{
    // Once the base equality holds, the space alone decides: a local and a world property of the
    // same class are different values.
    if (self.TweenProperty::Equals(other))
        return InSpace<Self>(other, self.IsLocal());
    // True as soon as one partner class matches. Each partner has to name this class in its own
    // Equals too, or the answer would depend on which of the two properties is asked.
    return (InSpace<Partners>(other, self.IsLocal()) || ...);
}

// The signed shortest turn on each axis by itself: 90 to 300 gives -150, not +210.
Vector3 DeltaAngles(Vector3 from, Vector3 to)
{
    return Vector3(Mathf::DeltaAngle(from.x, to.x), Mathf::DeltaAngle(from.y, to.y), Mathf::DeltaAngle(from.z, to.z));
}

}  // namespace

// ---- PositionTweenProperty ------------------------------------------------------------

void PositionTweenProperty::QuarnDescribe(quarn::ClassBuilder<PositionTweenProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(useLocal);
    QUARN_METHOD(IsLocal);
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(Tick, MethodFlags::Virtual);
}

// Sets start and end before the base Prepare, because Tick works from changeValue, which is not
// assigned here. With a current x of 2 and a configured x of 5, a relative from-tween starts at 7
// and ends at 2, a change of -5; without the relative flag it starts at 5.
void PositionTweenProperty::Prepare()
{
    targetTransform = quarn::Cast<Transform>(owner->target);
    const Vector3 current = transform_space::Position(targetTransform, useLocal);
    if (owner->isFrom)
    {
        startValue = isRelative ? targetValue + current : targetValue;
        endValue = current;
    }
    else
    {
        startValue = current;
        endValue = targetValue;
    }
    Vector3TweenProperty::Prepare();
}

// LerpVector3 takes the start and the change, not the end, so Tick depends on changeValue from
// Prepare and does not look at endValue.
void PositionTweenProperty::Tick(float time)
{
    transform_space::SetPosition(targetTransform, useLocal,
                                 TweenMath::LerpVector3(startValue, changeValue, Ease(time, 0.0f, 1.0f)));
}

bool PositionTweenProperty::Equals(quarn::Object* other)
{
    return DrivesTheSameValue<PositionTweenProperty, PathTweenProperty>(*this, other);
}

// ---- PathTweenProperty ----------------------------------------------------------------

void PathTweenProperty::QuarnDescribe(quarn::ClassBuilder<PathTweenProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(useLocal);
    QUARN_FIELD(path);
    QUARN_FIELD(lookMode);
    QUARN_FIELD(lookTarget);
    // This class derives from TweenProperty directly, so it declares and describes its own target
    // and start value, which the other properties here take from their typed base.
    QUARN_FIELD(targetTransform);
    QUARN_FIELD(startValue);
    QUARN_FIELD(facing);
    QUARN_METHOD(IsLocal);
    QUARN_METHOD(ValidateTarget, MethodFlags::Virtual);
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(Tick, MethodFlags::Virtual);
}

// Tween::AddProperty asks this before it adds the property, so the cast in Prepare meets a
// transform.
bool PathTweenProperty::ValidateTarget(Ref<quarn::Object> target)
{
    return quarn::Is<Transform>(target);
}

void PathTweenProperty::Prepare()
{
    targetTransform = quarn::Cast<Transform>(owner->target);
    const bool isFrom = owner->isFrom;
    // The direction is set before Build, and the end point is read after it, so that startValue
    // comes from the path as it will be run.
    path->SetReversed(isFrom);
    path->Build();
    startValue = isFrom ? path->GetEndPoint() : transform_space::Position(targetTransform, useLocal);
    if (lookMode == kLookAtTarget && !OmbraEngine::Object::op_Implicit(lookTarget))
        lookMode = kLookNone;
    // Seeded with the world rotation, since Tick writes the smoothed facing with set_rotation; the
    // turn along the path then starts from how the target already faces.
    facing = SmoothedRotation(targetTransform->get_rotation());
}

// Turns the target first and moves it last. The facing along the path is the direction from the
// position before this step to the new point, so moving first would leave no direction to face.
void PathTweenProperty::Tick(float time)
{
    Vector3 point = path->GetPoint(Ease(time, 0.0f, 1.0f));
    if (isRelative)
        point = point + startValue;
    if (lookMode == kLookAlongPath)
    {
        const Vector3 position = targetTransform->get_position();
        // Equal points give no direction to look in, so the identity rotation becomes the target
        // of the smoothing for that step.
        facing.SetTarget(point == position ? Quaternion::get_identity() : Quaternion::LookRotation(point - position));
        targetTransform->set_rotation(facing.GetValue());
    }
    else if (lookMode == kLookAtTarget)
    {
        targetTransform->LookAt(lookTarget, Vector3::get_up());
    }
    transform_space::SetPosition(targetTransform, useLocal, point);
}

bool PathTweenProperty::Equals(quarn::Object* other)
{
    return DrivesTheSameValue<PathTweenProperty, PositionTweenProperty>(*this, other);
}

// ---- RotationTweenProperty ------------------------------------------------------------

void RotationTweenProperty::QuarnDescribe(quarn::ClassBuilder<RotationTweenProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(useLocal);
    QUARN_METHOD(IsLocal);
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(Tick, MethodFlags::Virtual);
}

// Tick interpolates between startValue and endValue and does not look at the relative flag, so a
// relative turn has to be part of endValue by the time Prepare returns.
void RotationTweenProperty::Prepare()
{
    targetTransform = quarn::Cast<Transform>(owner->target);
    named_value::TakeStartAndEnd(owner->isFrom, targetValue, transform_space::Rotation(targetTransform, useLocal),
                                 startValue, endValue);
    QuaternionTweenProperty::Prepare();
}

void RotationTweenProperty::Tick(float time)
{
    transform_space::SetRotation(targetTransform, useLocal,
                                 Quaternion::Slerp(startValue, endValue, Ease(time, 0.0f, 1.0f)));
}

bool RotationTweenProperty::Equals(quarn::Object* other)
{
    return DrivesTheSameValue<RotationTweenProperty, EulerAnglesTweenProperty>(*this, other);
}

// ---- EulerRotationTweenProperty -------------------------------------------------------

void EulerRotationTweenProperty::QuarnDescribe(quarn::ClassBuilder<EulerRotationTweenProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(useLocal);
    QUARN_METHOD(IsLocal);
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(Tick, MethodFlags::Virtual);
}

// Computes changeValue itself instead of calling the base Prepare, whose plain difference is not
// wanted here. A relative to-tween keeps the configured amount unshortened, so 450 makes a full
// turn and a quarter. A from-tween from 30 with a current angle of 350 changes by -40, not +320.
void EulerRotationTweenProperty::Prepare()
{
    targetTransform = quarn::Cast<Transform>(owner->target);
    const bool isFrom = owner->isFrom;
    named_value::TakeStartAndEnd(isFrom, targetValue, transform_space::EulerAngles(targetTransform, useLocal),
                                 startValue, endValue);
    // The shortest turn: the Euler angles read back lie in [0, 360), so a
    // plain difference could go the long way round.
    changeValue = isRelative && !isFrom ? targetValue : DeltaAngles(startValue, endValue);
}

void EulerRotationTweenProperty::Tick(float time)
{
    const Vector3 angles = TweenMath::LerpVector3(startValue, changeValue, Ease(time, 0.0f, 1.0f));
    transform_space::SetRotation(targetTransform, useLocal, Quaternion::Euler(angles.x, angles.y, angles.z));
}

// RotationTweenProperty is not a partner, although EulerAnglesTweenProperty pairs with both. The
// equality is therefore not transitive, and a list can hold one property of each of those two
// classes.
bool EulerRotationTweenProperty::Equals(quarn::Object* other)
{
    return DrivesTheSameValue<EulerRotationTweenProperty, EulerAnglesTweenProperty>(*this, other);
}

// ---- EulerAnglesTweenProperty ---------------------------------------------------------

void EulerAnglesTweenProperty::QuarnDescribe(quarn::ClassBuilder<EulerAnglesTweenProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    // The field is called isLocal here and useLocal in the other classes; the equality templates
    // go through IsLocal, which all of them have.
    QUARN_FIELD(isLocal);
    QUARN_METHOD(IsLocal);
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(Tick, MethodFlags::Virtual);
}

// The base takes the plain difference, so the numbers count and not the orientation: a current
// angle of 330 and a configured -30 change by -360, a full turn that ends where it began.
void EulerAnglesTweenProperty::Prepare()
{
    targetTransform = quarn::Cast<Transform>(owner->target);
    named_value::TakeStartAndEnd(owner->isFrom, targetValue, transform_space::EulerAngles(targetTransform, isLocal),
                                 startValue, endValue);
    Vector3TweenProperty::Prepare();
}

void EulerAnglesTweenProperty::Tick(float time)
{
    transform_space::SetEulerAngles(targetTransform, isLocal,
                                    TweenMath::LerpVector3(startValue, changeValue, Ease(time, 0.0f, 1.0f)));
}

bool EulerAnglesTweenProperty::Equals(quarn::Object* other)
{
    return DrivesTheSameValue<EulerAnglesTweenProperty, RotationTweenProperty, EulerRotationTweenProperty>(*this,
                                                                                                           other);
}

}  // namespace Game

QUARN_DEFINE(Game::PositionTweenProperty);
QUARN_DEFINE(Game::PathTweenProperty);
QUARN_DEFINE(Game::RotationTweenProperty);
QUARN_DEFINE(Game::EulerRotationTweenProperty);
QUARN_DEFINE(Game::EulerAnglesTweenProperty);
