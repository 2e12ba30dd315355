#pragma once
// `Gradient`: 2 to 8 colour keys and 2 to 8 alpha keys over the time range
// [0, 1]. Key times are stored as 16-bit fractions (time x 65535, rounded:
// 0 the start, 65535 the end) and kept sorted by time.
//
// Slot i of `m_Keys` holds the red, green and blue of colour key i and, in
// its alpha, the alpha of alpha key i: the two key lists share the slots but
// are set, counted and sorted apart.
//
// Contract: after any set-up each list holds at least 2 keys. Set-up takes at
// most 8 keys and drops the rest. Evaluation reads only (any thread may
// evaluate a gradient no one changes). A plain value type with no allocation:
// copy it freely.
//
// Evaluation (the EvaluateGradient... functions below): every component
// starts at 1 and T = time x 65535. A list of at least 2 keys clamps T to its
// first and last key times (a NaN time counts as the first) and then takes
//   blend: the segment of the first key k >= 1 whose time is not below T,
//          key k-1 + f x (key k - key k-1) with
//          f = min((T - time k-1) / max(time k - time k-1, 0.00001), 1),
//          so two keys of one time give the earlier key at that time;
//   fixed: the value of the first key k >= 0 whose time is not below T.
// A list of fewer than 2 keys leaves its components at 1, whatever the key
// holds (white colour, opaque alpha). The four-lane forms evaluate four times
// at once; the single-time forms run the same core with the time in every
// lane and turn the first lane into bytes: truncate(min(c, 1) x 255 + 0.5),
// 0 for a component not above 0.

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"

class Gradient
{
public:
    static constexpr int kMaxKeys = 8;

    struct ColorKey
    {
        ColorRGBAf color;  // its alpha is ignored
        float time;
    };

    struct AlphaKey
    {
        float alpha;
        float time;
    };

    // White, opaque: colour and alpha keys at times 0 and 65535.
    Gradient();

    // Replace the colour (or alpha) keys; see the file comment for the limits.
    // Times are clamped to [0, 1]. Keys of equal time keep their given order.
    void SetColorKeys(const ColorKey* keys, int count);
    void SetAlphaKeys(const AlphaKey* keys, int count);

    // Make a list of fewer than 2 keys two keys: the second takes the first's
    // value, the times become 0 and 65535; a count above 8 becomes 8. For
    // data read from storage.
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    // The colour at `time`: EvaluateGradientBlend in mode 0, else
    // EvaluateGradientFixed.
    ColorRGBA32 Evaluate(float time) const;

    int GetColorKeyCount() const { return m_NumColorKeys; }
    int GetAlphaKeyCount() const { return m_NumAlphaKeys; }
    ColorKey GetColorKey(int index) const;
    AlphaKey GetAlphaKey(int index) const;

    static uint16_t TimeToFraction(float time);
    static float FractionToTime(uint16_t fraction) { return fraction / 65535.0f; }

    // In memory order.
    ColorRGBAf m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int32_t m_Mode;  // 0 blends between keys; other values step from key to key
};

// Four floats, one per lane: lane i belongs to the i-th evaluated time.
using GradientLanes = float __attribute__((vector_size(16)));

// Four colours, one per lane of each component vector.
struct GradientColors4
{
    GradientLanes r, g, b, a;
};

GradientColors4 EvaluateGradientBlend4(const Gradient& gradient, GradientLanes times);
GradientColors4 EvaluateGradientFixed4(const Gradient& gradient, GradientLanes times);
ColorRGBA32 EvaluateGradientBlend(const Gradient& gradient, float time);
ColorRGBA32 EvaluateGradientFixed(const Gradient& gradient, float time);
