#pragma once
// `AnimationCurve`: a function of time given by time-sorted `Keyframe`s joined
// by cubic Hermite segments, with a wrap rule for times before the first key
// (pre-infinity) and after the last (post-infinity): ping-pong, repeat or
// clamp. Audio rolloff curves and the line and trail width curves evaluate
// curves every frame.
//
// Contract:
// - Keys are kept sorted by time and no two share a time when added through
//   AddKey; `Assign` sorts what it is given (stably).
// - Evaluation keeps a cache of the last evaluated segment as a cubic, so a
//   time that moves a little from call to call costs one polynomial and no
//   search. Evaluation never allocates.
// - `Evaluate(time)` writes the curve's own cache: one thread at a time.
//   Threads that share a curve evaluate it through their own
//   `AnimationCurve::Cache` with the const overload.
// - Every change of keys or wrap modes resets both caches. Code that edits
//   keys in place through `GetKey` must call `InvalidateCache` afterwards.
// - An infinite out slope (or in slope of the next key) makes a segment a
//   step that holds the left key's value.
// - Degenerate curves evaluate to 0: no keys, or a first or last key at an
//   infinite or NaN time (a single key always gives its value).

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/FloatMath.h"
#include "Runtime/CoreServices/Math/Rotation.h"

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

// The container of a curve's keys (default label "DynamicArray").
using KeyframeArray = dynamic_array<Keyframe>;

enum class CurveWrapMode : int32_t
{
    kPingPong = 0,
    kRepeat = 1,
    kClamp = 2,
};

class AnimationCurve
{
public:
    // The last evaluated segment as value = ((a u + b) u + c) u + d with
    // u = time - startTime, valid for startTime <= time < endTime (times with
    // any repeat offset added). Reset: index 0, startTime +infinity, so that
    // no time hits it.
    struct Cache
    {
        int32_t index = 0;
        float startTime = INFINITY;
        float endTime = 0.0f;
        float coefficients[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // a, b, c, d

        void Reset() { *this = Cache(); }
    };

    AnimationCurve() = default;

    // --- Keys ---
    int GetKeyCount() const { return int(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[index]; }
    Keyframe& GetKey(int index) { return m_Curve[index]; }
    const KeyframeArray& GetKeys() const { return m_Curve; }
    KeyframeArray& GetKeys() { return m_Curve; }

    // Inserts the key in time order and returns its index, or -1 when a key
    // with the same time exists (the keys are then unchanged).
    int AddKey(const Keyframe& key);
    // Replaces all keys with [begin, end), sorted by time.
    void Assign(const Keyframe* begin, const Keyframe* end);
    // Removes the keys [first, last).
    void RemoveKeys(int first, int last);
    // Removes every key whose time or value is infinite or NaN.
    void RemoveNonFiniteKeys();
    // Multiplies every time by `factor` and divides both slopes by it.
    void ScaleTime(float factor);

    // --- Wrap modes ---
    CurveWrapMode GetPreInfinity() const { return m_PreInfinity; }
    CurveWrapMode GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(CurveWrapMode mode);
    void SetPostInfinity(CurveWrapMode mode);
    // Stored with the curve; evaluation does not read it.
    RotationOrder GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(RotationOrder order) { m_RotationOrder = order; }

    // --- Evaluation ---
    // The value at `time` through `cache`, or the curve's own cache when null.
    float Evaluate(float time, Cache* cache = nullptr);
    // The value at `time` through a cache the caller owns; safe on a curve
    // that other threads evaluate the same way.
    float Evaluate(float time, Cache& cache) const;
    // The value without touching any cache (the search still starts from the
    // own cache's segment).
    float EvaluateWithoutCache(float time) const;
    // Resets both caches.
    void InvalidateCache();

    // Time range of the keys; (0, 0) for an empty curve.
    float GetBeginTime() const { return m_Curve.empty() ? 0.0f : m_Curve[0].time; }
    float GetEndTime() const { return m_Curve.empty() ? 0.0f : m_Curve[m_Curve.size() - 1].time; }

private:
    struct SegmentKeys
    {
        int left;
        int right;
    };

    SegmentKeys FindIndexForSampling(float time, int hint) const;
    void CalculateCacheData(Cache& cache, SegmentKeys keys, float offset) const;
    float WrapTime(float time) const;
    float EvaluateUncached(float time, int hint) const;

    // In memory order.
    Cache m_Cache;
    Cache m_ClampCache;  // reset with m_Cache; reserved for clamped evaluation
    KeyframeArray m_Curve;
    CurveWrapMode m_PreInfinity = CurveWrapMode::kClamp;
    CurveWrapMode m_PostInfinity = CurveWrapMode::kClamp;
    RotationOrder m_RotationOrder = kOrderDefault;
};
