/*
 * Computes eased values for tweens and hands out the equations as shared delegates. Get looks a
 * type up in a lazily filled cache, and the delegate it returns calls one of the static equations
 * below. Those are pure functions of their arguments, so a tween can be sampled at any time and in
 * any order. The in-out forms mostly rescale time to 0..2 and join two curves at 1, while the
 * bounce variants are all built from BounceOut.
 */
#include "Game/Foundation/EaseFunctions.h"

#include <cmath>

namespace Game
{

namespace
{
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = kPi / 2.0;
constexpr double kTwoPi = 2.0 * kPi;

// Overshoot of the back equations: s and s + 1, each stored as its own float.
constexpr float kBack = 1.70158f;
constexpr float kBackPlusOne = 2.70158f;
constexpr float kBackInOut = 2.5949095f;  // 1.70158 × 1.525
constexpr float kBackInOutPlusOne = 3.5949095f;

// Period factor of the in-out elastic equation (0.3 × 1.5 in single precision).
constexpr float kElasticInOutPeriod = 0.45000002f;
// 2π as the punch equation uses it, in single precision.
constexpr float kPunchTwoPi = 6.2831855f;

// The power is taken in double precision and rounded to float once, before the caller multiplies
// it.
float Pow2(float exponent)
{
    return static_cast<float>(std::pow(2.0, static_cast<double>(exponent)));
}
}  // namespace

quarn::Ref<EaseFunction> EaseFunctions::Get(std::int32_t easeType)
{
    // Created on first use; the extra slot at index kCount serves the unknown types.
    if (!cache)
        cache = quarn::Array<quarn::Ref<EaseFunction>>::New(EaseType::kCount + 1);
    const bool known = easeType >= 0 && easeType < EaseType::kCount;
    const std::int32_t slot = known ? easeType : EaseType::kCount;
    quarn::Ref<EaseFunction> function = (*cache)[slot];
    if (function)
        return function;
    // An unknown type gets a linear delegate of its own slot, separate from the one cached for
    // Linear itself.
    switch (known ? easeType : EaseType::Linear)
    {
// Each entry of GAME_EASE_TYPES becomes one case, and the same list produces the declarations and
// registrations in the header, so the three stay in step.
#define GAME_EASE_CASE(number, name) \
    case number: function = EaseFunction::FromCallable(&EaseFunctions::name); break;
        GAME_EASE_TYPES(GAME_EASE_CASE)
#undef GAME_EASE_CASE
    }
    (*cache)[slot] = function;
    return function;
}

float EaseFunctions::Linear(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    return c * t / d + b;
}

float EaseFunctions::QuadIn(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    t /= d;
    return c * t * t + b;
}

float EaseFunctions::QuadOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    const float u = t / d;
    // u * (u - 2) falls from 0 to -1, hence the subtraction; half the time gives 0.5 × -1.5 =
    // -0.75, so b + 0.75c.
    return b - c * u * (u - 2.0f);
}

float EaseFunctions::QuadInOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    // Time now runs 0..2, with the halves meeting at 1.
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * t * t + b;
    // The bracket is -1 at t = 1 and -2 at t = 2, giving b + c / 2 where the halves join and b + c
    // at the end.
    return -c / 2.0f * ((t - 1.0f) * (t - 3.0f) - 1.0f) + b;
}

float EaseFunctions::CubicIn(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    t /= d;
    return c * t * t * t + b;
}

float EaseFunctions::CubicOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    // u runs from -1 to 0, so the curve is the ease-in cube turned round to end flat; at half time
    // -0.125 + 1 gives 0.875c.
    const float u = t / d - 1.0f;
    return c * (u * u * u + 1.0f) + b;
}

float EaseFunctions::CubicInOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * t * t * t + b;
    // u runs -1..0 over the second half; at -1 the bracket below is 1, which continues from the c
    // / 2 the first half reaches.
    const float u = t - 2.0f;
    return c / 2.0f * (u * u * u + 2.0f) + b;
}

float EaseFunctions::QuartIn(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    t /= d;
    return c * t * t * t * t + b;
}

float EaseFunctions::QuartOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    const float u = t / d - 1.0f;
    // An even power loses the sign of u, so the term is subtracted here where CubicOut and
    // QuintOut add theirs: at half time 0.0625 - 1 gives b + 0.9375c.
    return b - c * (u * u * u * u - 1.0f);
}

float EaseFunctions::QuartInOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * t * t * t * t + b;
    const float u = t - 2.0f;
    // Negated for the same even-power reason: the bracket goes from -1 at the join to -2 at the
    // end.
    return -c / 2.0f * (u * u * u * u - 2.0f) + b;
}

float EaseFunctions::QuintIn(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    t /= d;
    return c * t * t * t * t * t + b;
}

float EaseFunctions::QuintOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    const float u = t / d - 1.0f;
    return c * (u * u * u * u * u + 1.0f) + b;
}

float EaseFunctions::QuintInOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * t * t * t * t * t + b;
    const float u = t - 2.0f;
    return c / 2.0f * (u * u * u * u * u + 2.0f) + b;
}

float EaseFunctions::SineIn(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    const float cosine = static_cast<float>(std::cos(static_cast<double>(t / d) * kHalfPi));
    // The cosine falls from 1 to 0 over a quarter turn; half time gives about 0.293c.
    return c - c * cosine + b;
}

float EaseFunctions::SineOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    const float sine = static_cast<float>(std::sin(static_cast<double>(t / d) * kHalfPi));
    return c * sine + b;
}

float EaseFunctions::SineInOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    const float cosine = static_cast<float>(std::cos(kPi * static_cast<double>(t / d)));
    // A half turn takes the cosine from 1 to -1, so the factor goes from 0 to c and passes c / 2
    // at half time.
    return -c / 2.0f * (cosine - 1.0f) + b;
}

float EaseFunctions::ExpoIn(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    // The power is still 2^-10 at t = 0, which would start the curve about 0.001c away from b.
    if (t == 0.0f)
        return b;
    return c * Pow2(10.0f * (t / d - 1.0f)) + b;
}

float EaseFunctions::ExpoOut(float t, float b, float c, float d)
{
    // Likewise the formula stops at c × (1 - 2^-10), so the exact end is returned here.
    if (d <= 0.0f || t == d)
        return b + c;
    return c * (1.0f - Pow2(-10.0f * t / d)) + b;
}

float EaseFunctions::ExpoInOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    // Both ends are tested before t is rescaled, while it can still be compared with d.
    if (t == 0.0f)
        return b;
    if (t == d)
        return b + c;
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * Pow2(10.0f * (t - 1.0f)) + b;
    return c / 2.0f * (2.0f - Pow2(-10.0f * (t - 1.0f))) + b;
}

float EaseFunctions::CircIn(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    t /= d;
    // Follows a quarter circle, so t must stay within the duration: past it the root's argument is
    // negative and the result NaN. Half time gives 1 - sqrt(0.75), about 0.134c.
    return b - c * (std::sqrt(1.0f - t * t) - 1.0f);
}

float EaseFunctions::CircOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    const float u = t / d - 1.0f;
    return c * std::sqrt(1.0f - u * u) + b;
}

float EaseFunctions::CircInOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    t /= d / 2.0f;
    if (t < 1.0f)
        return -c / 2.0f * (std::sqrt(1.0f - t * t) - 1.0f) + b;
    const float u = t - 2.0f;
    return c / 2.0f * (std::sqrt(1.0f - u * u) + 1.0f) + b;
}

float EaseFunctions::ElasticIn(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    if (t == 0.0f)
        return b;
    const float fraction = t / d;
    if (fraction == 1.0f)
        return b + c;
    // The period is 0.3 of the duration. The quarter-period shift below makes the sine -1 at u =
    // 0, so the swing arrives exactly at b + c.
    const double p = 0.3 * d;
    const double u = static_cast<double>(fraction) - 1.0;
    return static_cast<float>(b - c * std::pow(2.0, 10.0 * u) * std::sin((u * d - p / 4.0) * kTwoPi / p));
}

float EaseFunctions::ElasticOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    if (t == 0.0f)
        return b;
    const float fraction = t / d;
    if (fraction == 1.0f)
        return b + c;
    const double p = 0.3 * d;
    // At t = 0 the sine is -1 and cancels c, leaving b. At t = d a remnant of about 0.0005c would
    // be left, which the fraction test above avoids.
    return static_cast<float>(c * std::pow(2.0, -10.0 * fraction) * std::sin((t - p / 4.0) * kTwoPi / p) + c + b);
}

float EaseFunctions::ElasticInOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    if (t == 0.0f)
        return b;
    t /= d / 2.0f;
    // The end is 2 here, because t has already been divided by half the duration.
    if (t == 2.0f)
        return b + c;
    const double p = static_cast<double>(kElasticInOutPeriod * d);
    const double u = static_cast<double>(t) - 1.0;
    const double g = u * d - p / 4.0;
    // At u = 0 the sine is -1, so both branches give b + c / 2 and the curve has no jump.
    if (t < 1.0f)
        return static_cast<float>(b - 0.5 * c * std::pow(2.0, 10.0 * u) * std::sin(g * kTwoPi / p));
    return static_cast<float>(b + c + 0.5 * c * std::pow(2.0, -10.0 * u) * std::sin(g * kTwoPi / p));
}

float EaseFunctions::BackIn(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    t /= d;
    // The bracket is negative until t reaches about 0.63, so the value first backs away from the
    // target: half time gives about -0.088c.
    return c * t * t * (kBackPlusOne * t - kBack) + b;
}

float EaseFunctions::BackOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    const float u = t / d - 1.0f;
    // Mirrors BackIn: half time gives about 1.088c, beyond the end value, before settling back.
    return c * (u * u * (kBackPlusOne * u + kBack) + 1.0f) + b;
}

float EaseFunctions::BackInOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * (t * t * (kBackInOutPlusOne * t - kBackInOut)) + b;
    const float u = t - 2.0f;
    return c / 2.0f * (u * u * (kBackInOutPlusOne * u + kBackInOut) + 2.0f) + b;
}

float EaseFunctions::BounceOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    t /= d;
    // Four parabolas of equal steepness, 7.5625 = 2.75², meet at the full value c on the band
    // limits. The later three dip to 0.75c, 0.9375c and 0.984375c at their centres, so each
    // rebound is smaller.
    const double band = t;
    if (band < 1.0 / 2.75)
        return c * (7.5625f * t * t) + b;
    if (band < 2.0 / 2.75)
    {
        const float u = t - 0.54545456f;
        return c * (7.5625f * u * u + 0.75f) + b;
    }
    if (band < 2.5 / 2.75)
    {
        const float u = t - 0.8181818f;
        return c * (7.5625f * u * u + 0.9375f) + b;
    }
    const float u = t - 0.95454544f;
    return c * (7.5625f * u * u + 0.984375f) + b;
}

float EaseFunctions::BounceIn(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    // Plays BounceOut backwards from a start of 0 and subtracts it from c; b is added once, at the
    // end.
    return c - BounceOut(d - t, 0.0f, c, d) + b;
}

float EaseFunctions::BounceInOut(float t, float b, float c, float d)
{
    if (d <= 0.0f)
        return b + c;
    // The first half is BounceIn at double speed and half height, ending at b + c / 2, where the
    // second half takes over with BounceOut.
    if (t < d / 2.0f)
        return (c - BounceOut(d - 2.0f * t, 0.0f, c, d)) * 0.5f + b;
    return BounceOut(2.0f * t - d, 0.0f, c, d) * 0.5f + c * 0.5f + b;
}

// (t, ignored start, amplitude, d): starts and ends at 0, adds no start value.
float EaseFunctions::Punch(float t, float, float c, float d)
{
    if (d <= 0.0f || t == 0.0f)
        return 0.0f;
    // The sine has not returned to 0 at the end of the duration, so the exact end is handled
    // separately.
    const float fraction = t / d;
    if (fraction == 1.0f)
        return 0.0f;
    // One swing takes 0.3 of the duration, while the power shrinks the amplitude to 2^-10 by the
    // end. The sine first peaks at fraction 0.075, where the result is about 0.59c.
    return std::pow(2.0f, -10.0f * fraction) * c * std::sin(fraction * kPunchTwoPi / 0.3f);
}

}  // namespace Game

QUARN_DEFINE(Game::EaseFunctions);
