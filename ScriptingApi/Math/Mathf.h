#pragma once
// OmbraEngine.Mathf: the static float and int functions of the managed API.
//
// Contract:
// - Single precision unless a function says "double": the argument is
//   widened, the operation done in double and the result rounded to single.
// - Round and RoundToInt send halves to the even neighbour.
// - Conversions to int (FloorToInt, CeilToInt, RoundToInt) saturate: NaN
//   gives 0, values beyond the int range its nearest end. Abs of the most
//   negative int gives the largest int.
// - Min/Max of an empty list are 0; a null list raises NullReferenceException.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace OmbraEngine
{

class Mathf final : public quarn::Object
{
public:
    static inline const float Deg2Rad = 0.0174532924f;
    static inline const float Rad2Deg = 57.2957802f;
    static inline const float Infinity = __builtin_inff();
    // Set from MathfLimits when the class starts: the smallest normal single.
    static inline volatile float Epsilon = MathfLimits::FlushToZero ? MathfLimits::MinNormal : MathfLimits::MinDenormal;

    static float Sin(float f);
    static float Cos(float f);
    static float Tan(float f);
    static float Atan2(float y, float x);
    static float Sqrt(float f);
    static float Abs(float f);
    static std::int32_t AbsInt(std::int32_t value);
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static std::int32_t MinInt(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
    static std::int32_t MaxInt(std::int32_t a, std::int32_t b) { return a > b ? a : b; }
    static float MinOf(quarn::Ref<quarn::Array<float>> values);
    static std::int32_t MinOfInts(quarn::Ref<quarn::Array<std::int32_t>> values);
    static float MaxOf(quarn::Ref<quarn::Array<float>> values);
    static float Pow(float f, float p);
    static float Log(float f);
    static float LogBase(float f, float p);
    static float Floor(float f);
    static float Round(float f);
    static std::int32_t FloorToInt(float f);
    static std::int32_t CeilToInt(float f);
    static std::int32_t RoundToInt(float f);
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    static float Clamp(float value, float min, float max);
    static std::int32_t ClampInt(std::int32_t value, std::int32_t min, std::int32_t max);
    static float Clamp01(float value);
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static bool Approximately(float a, float b);
    static float Repeat(float t, float length) { return t - Floor(t / length) * length; }
    static float DeltaAngle(float current, float target);
    // Computed by the engine.
    static std::int32_t NextPowerOfTwo(std::int32_t value);

    QUARN_CLASS("OmbraEngine", Mathf, quarn::Object)
    {
        QUARN_METHOD(Sin);
        QUARN_METHOD(Cos);
        QUARN_METHOD(Tan);
        QUARN_METHOD(Atan2);
        QUARN_METHOD(Sqrt);
        QUARN_METHOD(Abs);
        QUARN_METHOD_AS("Abs", &Mathf::AbsInt);
        QUARN_METHOD(Min);
        QUARN_METHOD(Max);
        QUARN_METHOD_AS("Min", &Mathf::MinInt);
        QUARN_METHOD_AS("Max", &Mathf::MaxInt);
        QUARN_METHOD_AS("Min", &Mathf::MinOf);
        QUARN_METHOD_AS("Min", &Mathf::MinOfInts);
        QUARN_METHOD_AS("Max", &Mathf::MaxOf);
        QUARN_METHOD(Pow);
        QUARN_METHOD(Log);
        QUARN_METHOD_AS("Log", &Mathf::LogBase);
        QUARN_METHOD(Floor);
        QUARN_METHOD(Round);
        QUARN_METHOD(FloorToInt);
        QUARN_METHOD(CeilToInt);
        QUARN_METHOD(RoundToInt);
        QUARN_METHOD(Sign);
        QUARN_METHOD(Clamp);
        QUARN_METHOD_AS("Clamp", &Mathf::ClampInt);
        QUARN_METHOD(Clamp01);
        QUARN_METHOD(Lerp);
        QUARN_METHOD(Approximately);
        QUARN_METHOD(Repeat);
        QUARN_METHOD(DeltaAngle);
        QUARN_METHOD(NextPowerOfTwo);
    }
};

// OmbraEngine.Random: the engine's one seeded generator.
class Random final : public quarn::Object
{
public:
    // f min + (1 - f) max for a step's f in [0, 1].
    static float Range(float min, float max);
    // min for min == max (no step); otherwise min plus or minus the step modulo
    // the distance, computed without overflow.
    static std::int32_t RangeInt(std::int32_t min, std::int32_t max);
    // [0, 1], both ends included.
    static float get_value();

    QUARN_CLASS("OmbraEngine", Random, quarn::Object)
    {
        QUARN_METHOD(Range);
        QUARN_METHOD_AS("Range", &Random::RangeInt);
        QUARN_METHOD(get_value);
    }
};

}  // namespace OmbraEngine
