/*
 * Animates public properties of a target by name, for integer and vector values. ValidateTarget
 * binds a setter, Prepare captures where the motion begins, and Tick computes a value and passes
 * it to that setter, so they depend on being called in this order. The integer, Vector2 and
 * Vector4 forms take their behaviour from a shared template and only register themselves here. The
 * Vector3 forms are written out: one follows a path, one moves the whole vector, and the axis
 * forms share a body that is told which component to change.
 */
#include "Game/UI/Tween/NamedTweenProperties.h"

#include "Game/Foundation/TweenMath.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using OmbraEngine::Vector4;
using quarn::Ref;

namespace
{

// Returns a reference, so the same helper reads a component in PrepareComponent and overwrites it
// in TickComponent. An axis other than 0 or 1 selects z.
float& ComponentOf(Vector3& vector, std::int32_t axis)
{
    return axis == 0 ? vector.x : axis == 1 ? vector.y : vector.z;
}

}  // namespace

// ---- The configured-value properties (NamedValueTweenProperty.h) ----

void NamedIntTweenProperty::QuarnDescribe(quarn::ClassBuilder<NamedIntTweenProperty>& quarnBuilder)
{
    // DescribeMembers is inherited from the shared template, so the three value types register
    // through the same code.
    DescribeMembers(quarnBuilder);
}

void NamedVector2TweenProperty::QuarnDescribe(quarn::ClassBuilder<NamedVector2TweenProperty>& quarnBuilder)
{
    DescribeMembers(quarnBuilder);
}

void NamedVector4TweenProperty::QuarnDescribe(quarn::ClassBuilder<NamedVector4TweenProperty>& quarnBuilder)
{
    DescribeMembers(quarnBuilder);
}

// ---- NamedVector3PathTweenProperty ----

void NamedVector3PathTweenProperty::QuarnDescribe(quarn::ClassBuilder<NamedVector3PathTweenProperty>& quarnBuilder)
{
    QUARN_FIELD(propertyName);
    QUARN_FIELD(setter);
    QUARN_FIELD(path);
    QUARN_FIELD(start);
    GAME_NAMED_TWEEN_PROPERTY_REGISTRATION();
}

// Keeps the reference it is given, so Prepare reverses and builds the caller's own path object.
NamedVector3PathTweenProperty::NamedVector3PathTweenProperty(Ref<quarn::String> name, Ref<TweenPath> tweenPath,
                                                             bool relative)
    : TweenProperty(relative), propertyName(name), path(tweenPath)
{
}

bool NamedVector3PathTweenProperty::ValidateTarget(Ref<quarn::Object> target)
{
    return named_value::BindSetter(setter, target, propertyName);
}

void NamedVector3PathTweenProperty::Prepare()
{
    const bool isFrom = owner->isFrom;
    // Set in both directions, so a path reversed earlier is turned back for a to-tween. The
    // direction is set before Build, and the end point is asked for only afterwards.
    path->SetReversed(isFrom);
    path->Build();
    // A from-tween does not read the property at all. A to-tween reads it even when it is not
    // relative, so it needs a readable property.
    start = isFrom ? path->GetEndPoint() : named_value::ReadCurrent<Vector3>(owner, propertyName);
}

void NamedVector3PathTweenProperty::Tick(float time)
{
    Vector3 point = path->GetPoint(Ease(time, 0.0f, 1.0f));
    // This is the one use of start in Tick: otherwise path points are written as they are. With
    // start (1, 0, 0), the path point (0, 2, 0) is written as (1, 2, 0).
    if (isRelative)
        point = point + start;
    setter->Invoke(point);
}

// ---- NamedVector3TweenProperty ----

void NamedVector3TweenProperty::QuarnDescribe(quarn::ClassBuilder<NamedVector3TweenProperty>& quarnBuilder)
{
    QUARN_FIELD(propertyName);
    QUARN_FIELD(setter);
    GAME_NAMED_TWEEN_PROPERTY_REGISTRATION();
}

NamedVector3TweenProperty::NamedVector3TweenProperty(Ref<quarn::String> name, Vector3 endValue, bool relative)
    : Vector3TweenProperty(relative, endValue), propertyName(name)
{
}

bool NamedVector3TweenProperty::ValidateTarget(Ref<quarn::Object> target)
{
    return named_value::BindSetter(setter, target, propertyName);
}

void NamedVector3TweenProperty::Prepare()
{
    const Vector3 current = named_value::ReadCurrent<Vector3>(owner, propertyName);
    // The configured value is read from targetValue and kept there, while startValue and endValue
    // are overwritten for this run.
    named_value::TakeStartAndEnd(owner->isFrom, targetValue, current, startValue, endValue);
    // Called last so that the base works from the new start and end. The changeValue that Tick
    // needs is not set in this method.
    Vector3TweenProperty::Prepare();
}

void NamedVector3TweenProperty::Tick(float time)
{
    setter->Invoke(TweenMath::LerpVector3(startValue, changeValue, Ease(time, 0.0f, 1.0f)));
}

// ---- NamedVector3XTweenProperty and its Y and Z forms ----

void NamedVector3XTweenProperty::QuarnDescribe(quarn::ClassBuilder<NamedVector3XTweenProperty>& quarnBuilder)
{
    QUARN_FIELD(propertyName);
    QUARN_FIELD(setter);
    QUARN_FIELD(getter);
    QUARN_FIELD(configuredEnd);
    QUARN_FIELD(start);
    QUARN_FIELD(end);
    QUARN_FIELD(change);
    GAME_NAMED_TWEEN_PROPERTY_REGISTRATION();
}

void NamedVector3YTweenProperty::QuarnDescribe(quarn::ClassBuilder<NamedVector3YTweenProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    // Only the overrides are registered here; the fields and the name accessors are registered by
    // the X class, which is the base.
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(Tick, MethodFlags::Virtual);
}

void NamedVector3ZTweenProperty::QuarnDescribe(quarn::ClassBuilder<NamedVector3ZTweenProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(Tick, MethodFlags::Virtual);
}

// The base gets a default vector because the axis forms keep their single configured number in
// configuredEnd.
NamedVector3XTweenProperty::NamedVector3XTweenProperty(Ref<quarn::String> name, bool relative, float endValue)
    : Vector3TweenProperty(relative, Vector3()), propertyName(name), configuredEnd(endValue)
{
}

bool NamedVector3XTweenProperty::ValidateTarget(Ref<quarn::Object> target)
{
    return named_value::BindSetter(setter, target, propertyName);
}

void NamedVector3XTweenProperty::PrepareComponent(std::int32_t axis)
{
    // Kept in a field, unlike the one-off getter of ReadCurrent, because TickComponent reads the
    // vector again on every call.
    getter = named_value::GetterFor<Vector3>(owner->target, propertyName);
    Vector3 current = getter->Invoke();
    // The qualifier is needed, as the member Prepare would hide the helper. For axis 1 with
    // current (1, 5, 2) and 8 configured, start is 5 and change 3. A relative to-tween has change
    // 8 and heads for 13, and a from-tween starts at 8 with change -3.
    named_value::Prepare(owner, isRelative, configuredEnd, ComponentOf(current, axis), start, end, change);
}

void NamedVector3XTweenProperty::TickComponent(std::int32_t axis, float time)
{
    // The other two components as they are now: another writer of them wins.
    Vector3 current = getter->Invoke();
    // Eases the value itself, not a fraction: start 5 and change 3 give 6.5 when the ease is
    // halfway.
    ComponentOf(current, axis) = Ease(time, start, change);
    // The setter takes a whole vector, so the components just read are handed back along with the
    // changed one.
    setter->Invoke(current);
}

}  // namespace Game

QUARN_DEFINE(Game::NamedIntTweenProperty);
QUARN_DEFINE(Game::NamedVector2TweenProperty);
QUARN_DEFINE(Game::NamedVector3PathTweenProperty);
QUARN_DEFINE(Game::NamedVector3TweenProperty);
QUARN_DEFINE(Game::NamedVector3XTweenProperty);
QUARN_DEFINE(Game::NamedVector3YTweenProperty);
QUARN_DEFINE(Game::NamedVector3ZTweenProperty);
QUARN_DEFINE(Game::NamedVector4TweenProperty);
