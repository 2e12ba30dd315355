#pragma once
// `Keyframe` and the container that holds a curve's keys.

#include <vector>

// One key of an AnimationCurve: time, value, in slope, out slope (floats, in
// this order; the stored form is these 16 bytes).
struct Keyframe
{
    float time = 0.0f;
    float value = 0.0f;
    float inSlope = 0.0f;
    float outSlope = 0.0f;

    Keyframe() = default;
    Keyframe(float inTime, float inValue) : time(inTime), value(inValue) {}
    Keyframe(float inTime, float inValue, float inInSlope, float inOutSlope)
        : time(inTime), value(inValue), inSlope(inInSlope), outSlope(inOutSlope)
    {
    }

    bool operator==(const Keyframe&) const = default;
};

static_assert(sizeof(Keyframe) == 16);

using KeyframeArray = std::vector<Keyframe>;
