#pragma once
// NormalisedEase: ease curves of a fraction t in [0, 1], with value 0 at
// t = 0 and 1 at t = 1, for animations that keep their own start and change
// (EaseFunctions' equations take (t, b, c, d) instead).
//
// Contract:
// - Pure functions of single-precision t; nothing clamps t, so a value
//   outside [0, 1] extrapolates the curve, and the back curves leave [0, 1]
//   inside it (their overshoot).
// - The back curves without an overshoot argument use the game's overshoot
//   1.7 (factor 2.7), not the 1.70158 of EaseFunctions::BackIn and kin: at
//   t = 0.5, BackIn gives 0.25 × (1.35 - 1.7) = -0.0875.
// - The power terms (2^x) and the cosine are evaluated in double precision
//   and converted back.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class NormalisedEase final : public quarn::Object
{
public:
    // The overshoot of the fixed back curves.
    static constexpr float kBackOvershoot = 1.7f;

    static float QuadIn(float t);
    static float QuadOut(float t);
    static float QuadInOut(float t);
    static float ExpoIn(float t);
    static float ExpoOut(float t);
    static float ExpoInOut(float t);
    static float BackIn(float t) { return BackIn(t, kBackOvershoot); }
    static float BackIn(float t, float overshoot);
    static float BackOut(float t) { return BackOut(t, kBackOvershoot); }
    static float BackOut(float t, float overshoot);
    static float BackInOut(float t) { return BackInOut(t, kBackOvershoot); }
    static float BackInOut(float t, float overshoot);
    static float SineInOut(float t);

    QUARN_CLASS("Game", NormalisedEase, quarn::Object)
    {
        QUARN_METHOD(QuadIn);
        QUARN_METHOD(QuadOut);
        QUARN_METHOD(QuadInOut);
        QUARN_METHOD(ExpoIn);
        QUARN_METHOD(ExpoOut);
        QUARN_METHOD(ExpoInOut);
        QUARN_METHOD_AS("BackIn", static_cast<float (*)(float)>(&NormalisedEase::BackIn));
        QUARN_METHOD_AS("BackIn", static_cast<float (*)(float, float)>(&NormalisedEase::BackIn));
        QUARN_METHOD_AS("BackOut", static_cast<float (*)(float)>(&NormalisedEase::BackOut));
        QUARN_METHOD_AS("BackOut", static_cast<float (*)(float, float)>(&NormalisedEase::BackOut));
        QUARN_METHOD_AS("BackInOut", static_cast<float (*)(float)>(&NormalisedEase::BackInOut));
        QUARN_METHOD_AS("BackInOut", static_cast<float (*)(float, float)>(&NormalisedEase::BackInOut));
        QUARN_METHOD(SineInOut);
    }
};

}  // namespace Game
