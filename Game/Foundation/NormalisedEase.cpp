/*
 * Evaluates each curve directly from t, without state or tables. Apart from the sine, the in-out
 * curves split at t = 0.5, stretch each half to a full unit and halve the result, so both branches
 * meet at 0.5. The back-out forms share one polynomial helper.
 */
#include "Game/Foundation/NormalisedEase.h"

#include <cmath>

namespace Game
{

// Names of their own: this source may share a compile batch with
// EaseFunctions.cpp, whose anonymous namespace has kPi and Pow2.
namespace
{
constexpr float kSinglePi = 3.14159274f;

float TwoToThe(float exponent)
{
    return static_cast<float>(std::pow(2.0, static_cast<double>(exponent)));
}

// u² ((s + 1) u + s) + 1: the back-out curve at u = t - 1.
float BackOutAt(float u, float overshoot)
{
    return u * u * ((overshoot + 1.0f) * u + overshoot) + 1.0f;
}
}  // namespace

float NormalisedEase::QuadIn(float t)
{
    return t * t;
}

float NormalisedEase::QuadOut(float t)
{
    return -t * (t - 2.0f);
}

float NormalisedEase::QuadInOut(float t)
{
    if (t < 0.5f)
        return 2.0f * t * t;
    // For t = 0.75, u is 0.5 and the result is 0.5 + 0.375 = 0.875.
    const float u = 2.0f * (t - 0.5f);
    return 0.5f - 0.5f * u * (u - 2.0f);
}

float NormalisedEase::ExpoIn(float t)
{
    return TwoToThe(10.0f * (t - 1.0f));
}

float NormalisedEase::ExpoOut(float t)
{
    return 1.0f - TwoToThe(-10.0f * t);
}

float NormalisedEase::ExpoInOut(float t)
{
    if (t < 0.5f)
        return 0.5f * TwoToThe(10.0f * (2.0f * t - 1.0f));
    return 0.5f + 0.5f * (1.0f - TwoToThe(-20.0f * (t - 0.5f)));
}

float NormalisedEase::BackIn(float t, float overshoot)
{
    return t * t * ((overshoot + 1.0f) * t - overshoot);
}

float NormalisedEase::BackOut(float t, float overshoot)
{
    return BackOutAt(t - 1.0f, overshoot);
}

float NormalisedEase::BackInOut(float t, float overshoot)
{
    if (t < 0.5f)
    {
        const float v = 2.0f * t;
        return 0.5f * v * v * ((overshoot + 1.0f) * v - overshoot);
    }
    // u runs from -1 to 0 here; at t = 0.5 BackOutAt(-1) is 0, which leaves 0.5.
    const float u = 2.0f * (t - 0.5f) - 1.0f;
    return 0.5f * BackOutAt(u, overshoot) + 0.5f;
}

float NormalisedEase::SineInOut(float t)
{
    // The product with t is rounded to single precision before widening; casting earlier could
    // change the low bits.
    return -0.5f * (static_cast<float>(std::cos(static_cast<double>(kSinglePi * t))) - 1.0f);
}

}  // namespace Game

QUARN_DEFINE(Game::NormalisedEase);
