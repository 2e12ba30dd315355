#include "Game/UI/Tween/SmoothedValues.h"

#include "ScriptingApi/Player/Time.h"

namespace Game
{

using OmbraEngine::Quaternion;
using OmbraEngine::Time;
using OmbraEngine::Vector3;

namespace
{
// The value of a glide from start to target begun at startTime, by mode;
// current when the mode stops the glide.
template <class Value>
Value Glide(SmoothingMode mode, Value start, Value target, float startTime, float duration, Value current)
{
    const float fraction = (Time::get_time() - startTime) / duration;
    if (mode == SmoothingMode::Linear)
        return Value::Lerp(start, target, fraction);  // the fraction clamped to 0..1
    if (mode == SmoothingMode::Spherical)
        return Value::Slerp(start, target, fraction);
    return current;
}
}  // namespace

// ---- SmoothedRotation -----------------------------------------------------------------

void SmoothedRotation::QuarnDescribe(quarn::ClassBuilder<SmoothedRotation>& quarnBuilder)
{
    QUARN_FIELD(mode);
    QUARN_FIELD(duration);
    QUARN_FIELD(current);
    QUARN_FIELD(target);
    QUARN_FIELD(start);
    QUARN_FIELD(startTime);
    QUARN_METHOD(op_Implicit);
    QUARN_METHOD(GetValue);
    QUARN_METHOD(SetTarget);
    QUARN_METHOD(get_x);
    QUARN_METHOD(get_y);
    QUARN_METHOD(get_z);
    QUARN_METHOD(get_w);
    QUARN_METHOD(set_x);
    QUARN_METHOD(set_y);
    QUARN_METHOD(set_z);
    QUARN_METHOD(set_w);
}

SmoothedRotation::SmoothedRotation(Quaternion value)
    : current(value), target(value), start(value), startTime(Time::get_time())
{
}

Quaternion SmoothedRotation::GetValue()
{
    current = Glide(mode, start, target, startTime, duration, current);
    return current;
}

void SmoothedRotation::SetTarget(Quaternion value)
{
    start = GetValue();
    startTime = Time::get_time();
    target = value;
}

void SmoothedRotation::set_x(float value)
{
    SetTarget(Quaternion(value, target.y, target.z, target.w));
}

void SmoothedRotation::set_y(float value)
{
    SetTarget(Quaternion(target.x, value, target.z, target.w));
}

void SmoothedRotation::set_z(float value)
{
    SetTarget(Quaternion(target.x, target.y, value, target.w));
}

void SmoothedRotation::set_w(float value)
{
    SetTarget(Quaternion(target.x, target.y, target.z, value));
}

// ---- SmoothedVector3 ------------------------------------------------------------------

void SmoothedVector3::QuarnDescribe(quarn::ClassBuilder<SmoothedVector3>& quarnBuilder)
{
    QUARN_FIELD(mode);
    QUARN_FIELD(duration);
    QUARN_FIELD(current);
    QUARN_FIELD(target);
    QUARN_FIELD(start);
    QUARN_FIELD(startTime);
    QUARN_METHOD(op_Implicit);
    QUARN_METHOD(GetValue);
    QUARN_METHOD(SetTarget);
    QUARN_METHOD(get_x);
    QUARN_METHOD(get_y);
    QUARN_METHOD(get_z);
    QUARN_METHOD(set_x);
    QUARN_METHOD(set_y);
    QUARN_METHOD(set_z);
}

SmoothedVector3::SmoothedVector3(Vector3 value)
    : current(value), target(value), start(value), startTime(Time::get_time())
{
}

Vector3 SmoothedVector3::GetValue()
{
    current = Glide(mode, start, target, startTime, duration, current);
    return current;
}

void SmoothedVector3::SetTarget(Vector3 value)
{
    start = GetValue();
    startTime = Time::get_time();
    target = value;
}

void SmoothedVector3::set_x(float value)
{
    SetTarget(Vector3(value, target.y, target.z));
}

void SmoothedVector3::set_y(float value)
{
    SetTarget(Vector3(target.x, value, target.z));
}

void SmoothedVector3::set_z(float value)
{
    SetTarget(Vector3(target.x, target.y, value));
}

}  // namespace Game

QUARN_DEFINE(Game::SmoothedRotation);
QUARN_DEFINE(Game::SmoothedVector3);
