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

struct SmoothedRotation
{
    static constexpr float kDefaultDuration = 0.2f;

    SmoothingMode mode = SmoothingMode::Linear;
    float duration = kDefaultDuration;
    OmbraEngine::Quaternion current;
    OmbraEngine::Quaternion target;
    OmbraEngine::Quaternion start;
    float startTime = 0.0f;

    SmoothedRotation() = default;
    SmoothedRotation(float x, float y, float z, float w) : SmoothedRotation(OmbraEngine::Quaternion(x, y, z, w)) {}
    // Implicit: a rotation converts to a smoothed one.
    SmoothedRotation(OmbraEngine::Quaternion value);
    static SmoothedRotation op_Implicit(OmbraEngine::Quaternion value) { return SmoothedRotation(value); }

    OmbraEngine::Quaternion GetValue();
    void SetTarget(OmbraEngine::Quaternion value);

    float get_x() const { return current.x; }
    float get_y() const { return current.y; }
    float get_z() const { return current.z; }
    float get_w() const { return current.w; }
    void set_x(float value);
    void set_y(float value);
    void set_z(float value);
    void set_w(float value);

    QUARN_STRUCT("Game", SmoothedRotation);
};

struct SmoothedVector3
{
    static constexpr float kDefaultDuration = 0.2f;

    SmoothingMode mode = SmoothingMode::Linear;
    float duration = kDefaultDuration;
    OmbraEngine::Vector3 current;
    OmbraEngine::Vector3 target;
    OmbraEngine::Vector3 start;
    float startTime = 0.0f;

    SmoothedVector3() = default;
    SmoothedVector3(float x, float y, float z) : SmoothedVector3(OmbraEngine::Vector3(x, y, z)) {}
    // Implicit: a vector converts to a smoothed one.
    SmoothedVector3(OmbraEngine::Vector3 value);
    static SmoothedVector3 op_Implicit(OmbraEngine::Vector3 value) { return SmoothedVector3(value); }

    OmbraEngine::Vector3 GetValue();
    void SetTarget(OmbraEngine::Vector3 value);

    float get_x() const { return current.x; }
    float get_y() const { return current.y; }
    float get_z() const { return current.z; }
    void set_x(float value);
    void set_y(float value);
    void set_z(float value);

    QUARN_STRUCT("Game", SmoothedVector3);
};

}  // namespace Game
