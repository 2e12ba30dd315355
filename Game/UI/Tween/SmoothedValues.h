#pragma once
// SmoothedRotation and SmoothedVector3: values that glide to each new target
// instead of jumping to it, over a fixed time on the game clock (Time.time).
// They are plain values (copied on assignment) and need no update call: the
// current value is computed whenever it is read.
//
//   SmoothedVector3 position = OmbraEngine::Vector3(0, 0, 0);
//   position.SetTarget(OmbraEngine::Vector3(1, 0, 0));
//   ... position.GetValue() is half way 0.1 s later, there after 0.2 s.
//
// Contract:
// - SetTarget starts the glide from the value reached now (a glide in
//   progress continues from where it is).
// - GetValue interpolates from the start to the target by the time since
//   SetTarget over the duration (Linear: the engine's linear interpolation,
//   Spherical: the spherical one); any other mode stops the value where it
//   was last computed.
// - The component getters answer the value last computed by GetValue
//   without computing it again; the component setters set a target with
//   that one component of the present target replaced.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

enum class SmoothingMode : std::int32_t
{
    Linear = 0,
    Spherical = 1,
};
QUARN_ENUM("Game", SmoothingMode);

// The game clock the glides run on (Time.time), in seconds.
float SmoothedClockTime();

// The one body of both: the fields, the glide, the component accessors and
// the managed description (DescribeMembers, which Self's QuarnDescribe
// calls). Value is a vector type with public x, y, z (and w when Components
// is 4) and the engine's Lerp and Slerp.
template <class Self, class Value, int Components>
struct SmoothedValue
{
    static constexpr float kDefaultDuration = 0.2f;

    SmoothingMode mode = SmoothingMode::Linear;
    float duration = kDefaultDuration;
    Value current;
    Value target;
    Value start;
    float startTime = 0.0f;

    SmoothedValue() = default;
    // Implicit: a value converts to a smoothed one, at rest on it.
    SmoothedValue(Value value) : current(value), target(value), start(value), startTime(SmoothedClockTime()) {}
    static Self op_Implicit(Value value) { return Self(value); }

    Value GetValue()
    {
        current = Glide(start, target, current);
        return current;
    }
    void SetTarget(Value value)
    {
        start = GetValue();
        startTime = SmoothedClockTime();
        target = value;
    }

    float get_x() const { return current.x; }
    float get_y() const { return current.y; }
    float get_z() const { return current.z; }
    float get_w() const requires(Components == 4) { return current.w; }
    void set_x(float value) { SetTarget(WithComponent(&Value::x, value)); }
    void set_y(float value) { SetTarget(WithComponent(&Value::y, value)); }
    void set_z(float value) { SetTarget(WithComponent(&Value::z, value)); }
    void set_w(float value) requires(Components == 4) { SetTarget(WithComponent(&Value::w, value)); }

    static void DescribeMembers(quarn::ClassBuilder<Self>& quarnBuilder)
    {
        using QuarnSelf = Self;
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
        if constexpr (Components == 4)
            QUARN_METHOD(get_w);
        QUARN_METHOD(set_x);
        QUARN_METHOD(set_y);
        QUARN_METHOD(set_z);
        if constexpr (Components == 4)
            QUARN_METHOD(set_w);
    }

private:
    // The value of the glide from `from` to `to` begun at startTime, by mode;
    // `at` when the mode stops the glide.
    Value Glide(Value from, Value to, Value at) const
    {
        const float fraction = (SmoothedClockTime() - startTime) / duration;
        if (mode == SmoothingMode::Linear)
            return Value::Lerp(from, to, fraction);  // the fraction clamped to 0..1
        if (mode == SmoothingMode::Spherical)
            return Value::Slerp(from, to, fraction);
        return at;
    }
    // The present target with one component replaced.
    Value WithComponent(float Value::*component, float value) const
    {
        Value next = target;
        next.*component = value;
        return next;
    }
};

struct SmoothedRotation : SmoothedValue<SmoothedRotation, OmbraEngine::Quaternion, 4>
{
    using SmoothedValue::SmoothedValue;
    SmoothedRotation() = default;
    SmoothedRotation(float x, float y, float z, float w) : SmoothedValue(OmbraEngine::Quaternion(x, y, z, w)) {}

    QUARN_STRUCT("Game", SmoothedRotation);
};

struct SmoothedVector3 : SmoothedValue<SmoothedVector3, OmbraEngine::Vector3, 3>
{
    using SmoothedValue::SmoothedValue;
    SmoothedVector3() = default;
    SmoothedVector3(float x, float y, float z) : SmoothedValue(OmbraEngine::Vector3(x, y, z)) {}

    QUARN_STRUCT("Game", SmoothedVector3);
};

}  // namespace Game
