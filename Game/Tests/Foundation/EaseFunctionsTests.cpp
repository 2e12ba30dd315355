// The ease equations through the shared lookup: every type at five points of
// its duration against the textbook curve in double precision, the values and
// constants the game relies on, durations of no length, and the cache.

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/Foundation/EaseFunctions.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests
{
namespace
{
using Game::EaseFunctions;
namespace EaseType = Game::EaseType;

constexpr double kPi = 3.141592653589793;

double BounceOutCurve(double x)
{
    if (x < 1.0 / 2.75)
        return 7.5625 * x * x;
    if (x < 2.0 / 2.75)
        return 7.5625 * (x - 1.5 / 2.75) * (x - 1.5 / 2.75) + 0.75;
    if (x < 2.5 / 2.75)
        return 7.5625 * (x - 2.25 / 2.75) * (x - 2.25 / 2.75) + 0.9375;
    return 7.5625 * (x - 2.625 / 2.75) * (x - 2.625 / 2.75) + 0.984375;
}

double ElasticOutCurve(double x)
{
    if (x == 0.0 || x == 1.0)
        return x;
    return std::pow(2.0, -10.0 * x) * std::sin((x - 0.075) * 2.0 * kPi / 0.3) + 1.0;
}

double ElasticInCurve(double x)
{
    return 1.0 - ElasticOutCurve(1.0 - x);
}

// The in-out curve made of the in curve over the first half and the out
// curve over the second, each squeezed into half the time and half the change.
template <double (*In)(double), double (*Out)(double)>
double InOut(double x)
{
    return x < 0.5 ? In(2.0 * x) / 2.0 : 0.5 + Out(2.0 * x - 1.0) / 2.0;
}

double QuadIn(double x)
{
    return x * x;
}
double QuadOut(double x)
{
    return 1.0 - QuadIn(1.0 - x);
}
double CubicIn(double x)
{
    return x * x * x;
}
double CubicOut(double x)
{
    return 1.0 - CubicIn(1.0 - x);
}
double QuartIn(double x)
{
    return x * x * x * x;
}
double QuartOut(double x)
{
    return 1.0 - QuartIn(1.0 - x);
}
double QuintIn(double x)
{
    return x * x * x * x * x;
}
double QuintOut(double x)
{
    return 1.0 - QuintIn(1.0 - x);
}
double SineIn(double x)
{
    return 1.0 - std::cos(x * kPi / 2.0);
}
double SineOut(double x)
{
    return std::sin(x * kPi / 2.0);
}
double ExpoIn(double x)
{
    return x == 0.0 ? 0.0 : std::pow(2.0, 10.0 * (x - 1.0));
}
double ExpoOut(double x)
{
    return x == 1.0 ? 1.0 : 1.0 - std::pow(2.0, -10.0 * x);
}
double CircIn(double x)
{
    return 1.0 - std::sqrt(1.0 - x * x);
}
double CircOut(double x)
{
    return std::sqrt(1.0 - (x - 1.0) * (x - 1.0));
}
double BackIn(double x)
{
    return x * x * ((1.70158 + 1.0) * x - 1.70158);
}
double BackOut(double x)
{
    return 1.0 - BackIn(1.0 - x);
}
double BackInOutIn(double x)
{
    return x * x * ((2.5949095 + 1.0) * x - 2.5949095);
}
double BackInOutOut(double x)
{
    return 1.0 - BackInOutIn(1.0 - x);
}
double BounceIn(double x)
{
    return 1.0 - BounceOutCurve(1.0 - x);
}
// The in-out elastic has a period of its own (0.45 of the whole duration).
double ElasticInOut(double x)
{
    if (x == 0.0 || x == 1.0)
        return x;
    const double p = 0.45;
    const double u = 2.0 * x - 1.0;
    const double wave = std::sin((u - p / 4.0) * 2.0 * kPi / p);
    return u < 0.0 ? -0.5 * std::pow(2.0, 10.0 * u) * wave : 1.0 + 0.5 * std::pow(2.0, -10.0 * u) * wave;
}
double Linear(double x)
{
    return x;
}

struct Curve
{
    const char* name;
    std::int32_t type;
    double (*shape)(double);  // 0 at x = 0, 1 at x = 1 (but Punch)
};

const Curve kCurves[] = {
    {"Linear", EaseType::Linear, Linear},
    {"QuadIn", EaseType::QuadIn, QuadIn},
    {"QuadOut", EaseType::QuadOut, QuadOut},
    {"QuadInOut", EaseType::QuadInOut, InOut<QuadIn, QuadOut>},
    {"CubicIn", EaseType::CubicIn, CubicIn},
    {"CubicOut", EaseType::CubicOut, CubicOut},
    {"CubicInOut", EaseType::CubicInOut, InOut<CubicIn, CubicOut>},
    {"QuartIn", EaseType::QuartIn, QuartIn},
    {"QuartOut", EaseType::QuartOut, QuartOut},
    {"QuartInOut", EaseType::QuartInOut, InOut<QuartIn, QuartOut>},
    {"QuintIn", EaseType::QuintIn, QuintIn},
    {"QuintOut", EaseType::QuintOut, QuintOut},
    {"QuintInOut", EaseType::QuintInOut, InOut<QuintIn, QuintOut>},
    {"SineIn", EaseType::SineIn, SineIn},
    {"SineOut", EaseType::SineOut, SineOut},
    {"SineInOut", EaseType::SineInOut, InOut<SineIn, SineOut>},
    {"ExpoIn", EaseType::ExpoIn, ExpoIn},
    {"ExpoOut", EaseType::ExpoOut, ExpoOut},
    {"ExpoInOut", EaseType::ExpoInOut, InOut<ExpoIn, ExpoOut>},
    {"CircIn", EaseType::CircIn, CircIn},
    {"CircOut", EaseType::CircOut, CircOut},
    {"CircInOut", EaseType::CircInOut, InOut<CircIn, CircOut>},
    {"ElasticIn", EaseType::ElasticIn, ElasticInCurve},
    {"ElasticOut", EaseType::ElasticOut, ElasticOutCurve},
    {"ElasticInOut", EaseType::ElasticInOut, ElasticInOut},
    {"BackIn", EaseType::BackIn, BackIn},
    {"BackOut", EaseType::BackOut, BackOut},
    {"BackInOut", EaseType::BackInOut, InOut<BackInOutIn, BackInOutOut>},
    {"BounceIn", EaseType::BounceIn, BounceIn},
    {"BounceOut", EaseType::BounceOut, BounceOutCurve},
    {"BounceInOut", EaseType::BounceInOut, InOut<BounceIn, BounceOutCurve>},
};

float Eased(std::int32_t type, float t, float b, float c, float d)
{
    return EaseFunctions::Get(type)->Invoke(t, b, c, d);
}

// Start 2, change 3, duration 4: a swapped argument shows at once.
TEST(EaseFunctions, EveryTypeFollowsItsCurveAtFivePoints)
{
    const float b = 2.0f, c = 3.0f, d = 4.0f;
    for (const Curve& curve : kCurves)
        for (int quarter = 0; quarter <= 4; ++quarter)
        {
            const float t = d * static_cast<float>(quarter) / 4.0f;
            const double expected = b + c * curve.shape(quarter / 4.0);
            EXPECT_NEAR(Eased(curve.type, t, b, c, d), expected, 2e-6 * c) << curve.name << " at " << quarter << "/4";
        }
    // Punch: amplitude c, no start value, decaying.
    for (int quarter = 0; quarter <= 4; ++quarter)
    {
        const double x = quarter / 4.0;
        const double expected = quarter % 4 == 0 ? 0.0 : std::pow(2.0, -10.0 * x) * c * std::sin(x * 2.0 * kPi / 0.3);
        EXPECT_NEAR(Eased(EaseType::Punch, d * static_cast<float>(x), b, c, d), expected, 2e-6 * c)
            << "Punch at " << quarter << "/4";
    }
}

TEST(EaseFunctions, ValuesTheGameReliesOn)
{
    EXPECT_NEAR(EaseFunctions::BounceOut(0.5f, 0.0f, 1.0f, 1.0f), 0.765625f, 1e-6f);
    // BackIn dips below its start before rising, lowest near 0.42 of the way.
    float lowest = 1.0f;
    int lowestAt = -1;
    for (int step = 0; step <= 100; ++step)
    {
        const float value = EaseFunctions::BackIn(static_cast<float>(step), 0.0f, 1.0f, 100.0f);
        if (value < lowest)
        {
            lowest = value;
            lowestAt = step;
        }
    }
    EXPECT_LT(lowest, 0.0f);
    EXPECT_NEAR(lowestAt, 42, 1);
    // Punch swings both ways, each swing smaller than the one before.
    float previousPeak = 1e9f;
    int swings = 0;
    float peak = 0.0f;
    float before = 0.0f;
    for (int step = 1; step < 100; ++step)
    {
        const float value = EaseFunctions::Punch(static_cast<float>(step), 5.0f, 1.0f, 100.0f);
        if (std::signbit(value) != std::signbit(before) && before != 0.0f)
        {
            EXPECT_LT(peak, previousPeak);
            previousPeak = peak;
            peak = 0.0f;
            ++swings;
        }
        peak = std::max(peak, std::fabs(value));
        before = value;
    }
    EXPECT_GE(swings, 4);
}

// The constants as single-precision floats, bit for bit: BackIn's s and s + 1
// show in its value at half time (c·t²·((s + 1)·t − s) with t = 0.5), the
// in-out back's through its quarter point, the elastic in-out's period and
// punch's 2π through values at chosen times.
TEST(EaseFunctions, ConstantsAreTheSinglePrecisionValues)
{
    EXPECT_EQ(EaseFunctions::BackIn(0.5f, 0.0f, 1.0f, 1.0f), 0.25f * (2.70158f * 0.5f - 1.70158f));
    EXPECT_EQ(EaseFunctions::BackInOut(0.25f, 0.0f, 1.0f, 1.0f), 0.5f * (0.25f * (3.5949095f * 0.5f - 2.5949095f)));
    const float punchAt = 0.1f;
    EXPECT_EQ(EaseFunctions::Punch(punchAt, 0.0f, 1.0f, 1.0f),
              std::pow(2.0f, -10.0f * punchAt) * 1.0f * std::sin(punchAt * 6.2831855f / 0.3f));
    const double p = static_cast<double>(0.45000002f * 1.0f);
    const double u = 0.5 - 1.0;
    const double g = u - p / 4.0;
    EXPECT_EQ(EaseFunctions::ElasticInOut(0.25f, 0.0f, 1.0f, 1.0f),
              static_cast<float>(0.0 - 0.5 * std::pow(2.0, 10.0 * u) * std::sin(g * 2.0 * kPi / p)));
}

// A duration of 0 or less: the end value at once, never a division by zero.
TEST(EaseFunctions, DurationsOfNoLengthGiveTheEndValue)
{
    for (std::int32_t type = 0; type < EaseType::kCount; ++type)
        for (const float d : {0.0f, -1.0f})
            for (const float t : {0.0f, 0.5f})
            {
                const float expected = type == EaseType::Punch ? 0.0f : 5.0f;
                EXPECT_EQ(Eased(type, t, 2.0f, 3.0f, d), expected) << "type " << type << " d " << d << " t " << t;
            }
}

TEST(EaseFunctions, GetSharesOneObjectPerTypeAndFallsBackToLinear)
{
    EXPECT_EQ(EaseFunctions::Get(5).Get(), EaseFunctions::Get(5).Get());
    EXPECT_NE(EaseFunctions::Get(5).Get(), EaseFunctions::Get(6).Get());
    quarn::Ref<Game::EaseFunction> outside = EaseFunctions::Get(40);
    EXPECT_EQ(outside.Get(), EaseFunctions::Get(40).Get());
    EXPECT_EQ(outside.Get(), EaseFunctions::Get(-1).Get());
    EXPECT_NE(outside.Get(), EaseFunctions::Get(EaseType::Linear).Get());
    EXPECT_EQ(outside->Invoke(1.0f, 2.0f, 3.0f, 4.0f), 2.75f);
    // Once every slot is filled, lookups allocate nothing.
    for (std::int32_t type = -2; type < 40; ++type)
        EaseFunctions::Get(type);
    const std::uint64_t before = quarn::ManagedAllocationCount();
    for (std::int32_t type = -2; type < 40; ++type)
        EaseFunctions::Get(type);
    EXPECT_EQ(quarn::ManagedAllocationCount(), before);
}

}  // namespace
}  // namespace GameTests
