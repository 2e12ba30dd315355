/*
 * Compares AnimationCurve results with values worked out by hand, and compares its two evaluation
 * forms with each other. Evaluate goes through a cache of the last segment, held by the curve or
 * passed in by the caller, while EvaluateWithoutCache computes directly. Many tests therefore
 * evaluate first to fill the cache, then change keys or wrap modes and evaluate again, so a stale
 * segment would show up. The rest cover key editing and the results for infinite slopes,
 * non-finite values and nearly equal times.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/CoreServices/Math/Curves/AnimationCurve.h"

namespace animation_curve_tests
{
// Smoothstep through (0, 0) and (1, 1): both slopes 0.
float Smoothstep(float u)
{
    // For example, 0.25 gives 0.1875 - 0.03125 = 0.15625, and 0.75 gives 0.84375.
    return 3.0f * u * u - 2.0f * u * u * u;
}

class RampCurve : public ::testing::Test
{
protected:
    void SetUp() override
    {
        curve.AddKey(Keyframe(0.0f, 0.0f));
        curve.AddKey(Keyframe(1.0f, 1.0f));
    }

    AnimationCurve curve;
};

struct WrapRow
{
    const char* name;
    CurveWrapMode pre;
    CurveWrapMode post;
    float time;
    float expected;
};

TEST_F(RampCurve, WrapModesMapTimesOutsideTheKeys)
{
    const CurveWrapMode clamp = CurveWrapMode::kClamp, repeat = CurveWrapMode::kRepeat,
                        pingPong = CurveWrapMode::kPingPong;
    // The key range has length 1, so repeat keeps the fraction: 10.75 maps to 0.75 and -0.75 to
    // 0.25. Ping-pong runs backwards on every other length: 1.25 maps to 0.75, 2.25 to 0.25 and
    // -0.25 to 0.25.
    const WrapRow rows[] = {
        {"inside", clamp, clamp, 0.5f, 0.5f},
        {"clamp before", clamp, clamp, -1.0f, 0.0f},
        {"clamp at the end", clamp, clamp, 1.0f, 1.0f},
        {"clamp after", clamp, clamp, 7.0f, 1.0f},
        {"repeat at the end gives the start", clamp, repeat, 1.0f, 0.0f},
        {"repeat after", clamp, repeat, 1.25f, Smoothstep(0.25f)},
        {"repeat far after", clamp, repeat, 10.75f, Smoothstep(0.75f)},
        {"repeat before", repeat, clamp, -0.75f, Smoothstep(0.25f)},
        {"ping-pong after", clamp, pingPong, 1.25f, Smoothstep(0.75f)},
        {"ping-pong after two lengths", clamp, pingPong, 2.25f, Smoothstep(0.25f)},
        {"ping-pong before", pingPong, clamp, -0.25f, Smoothstep(0.25f)},
    };
    for (const WrapRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Changing a mode must also drop the curve's cached segment. The clamp row at time 7 may
        // leave the constant value 1 cached from time 1 onwards, while the repeat row that follows
        // expects 0 at time 1.
        curve.SetPreInfinity(row.pre);
        curve.SetPostInfinity(row.post);
        EXPECT_NEAR(curve.Evaluate(row.time), row.expected, 1e-5f);
        // The direct form keeps the last key's own value at exactly the end
        // time; only the cached form starts the repeat there.
        if (!(row.post == repeat && row.time == 1.0f))
        {
            EXPECT_NEAR(curve.EvaluateWithoutCache(row.time), row.expected, 1e-5f);
        }
        // A second call is served from the cache and must agree.
        EXPECT_NEAR(curve.Evaluate(row.time), row.expected, 1e-5f);
    }
}

TEST_F(RampCurve, CacheHoldsTheSegmentJustEvaluated)
{
    AnimationCurve::Cache cache;
    EXPECT_NEAR(curve.Evaluate(0.25f, &cache), Smoothstep(0.25f), 1e-6f);
    EXPECT_EQ(cache.index, 0);
    EXPECT_EQ(cache.startTime, 0.0f);
    EXPECT_EQ(cache.endTime, 1.0f);

    curve.SetPostInfinity(CurveWrapMode::kRepeat);
    // This cache belongs to the test, so it is reset by hand around each mode change to keep a
    // segment from the old mode out of the next result.
    cache.Reset();
    curve.Evaluate(3.5f, &cache);
    // Time 3.5 lies in the fourth pass over the keys, so the segment from 0 to 1 is stored as 3 to
    // 4.
    EXPECT_EQ(cache.startTime, 3.0f) << "a repeated segment is cached at its shifted place";
    EXPECT_EQ(cache.endTime, 4.0f);

    cache.Reset();
    curve.SetPostInfinity(CurveWrapMode::kClamp);
    curve.Evaluate(5.0f, &cache);
    // Past the last key, clamping is cached as one constant segment that never ends, so later
    // times can reuse it.
    EXPECT_EQ(cache.startTime, 1.0f);
    EXPECT_EQ(cache.endTime, INFINITY);
}

TEST_F(RampCurve, EditingKeysInvalidatesTheCache)
{
    // Fills the cache with the segment from 0 to 1, which the new key at 0.5 then splits.
    EXPECT_NEAR(curve.Evaluate(0.5f), 0.5f, 1e-6f);
    EXPECT_EQ(curve.AddKey(Keyframe(0.5f, 10.0f)), 1);
    EXPECT_EQ(curve.Evaluate(0.5f), 10.0f);
    // The range is half-open, so this removes just the key at index 1 and the curve is the plain
    // ramp again.
    curve.RemoveKeys(1, 2);
    EXPECT_NEAR(curve.Evaluate(0.5f), 0.5f, 1e-6f);
    // Key times double, which puts the last key at 2 and the midpoint value 0.5 at time 1.
    curve.ScaleTime(2.0f);
    EXPECT_NEAR(curve.Evaluate(1.0f), 0.5f, 1e-6f);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
}

TEST_F(RampCurve, DuplicateTimeIsRefused)
{
    const Keyframe before = curve.GetKey(1);
    // A refused key returns -1 and leaves the existing one unchanged; an accepted key returns its
    // sorted index, as the two calls below show.
    EXPECT_EQ(curve.AddKey(Keyframe(1.0f, 5.0f)), -1);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1), before);
    EXPECT_EQ(curve.AddKey(Keyframe(-1.0f, 5.0f)), 0);
    EXPECT_EQ(curve.AddKey(Keyframe(3.0f, 5.0f)), 3);
    EXPECT_EQ(curve.GetKeyCount(), 4);
}

TEST(AnimationCurve, InfiniteSlopeHoldsTheLeftValue)
{
    for (float slope : {INFINITY, -INFINITY})
    {
        SCOPED_TRACE(slope);
        AnimationCurve curve;
        // The third and fourth arguments are the in and out slopes. Here the out slope makes the
        // segment from 0 to 1 a step; the key at 2 does the same to its left-hand segment through
        // its in slope.
        curve.AddKey(Keyframe(0.0f, 2.0f, 0.0f, slope));
        curve.AddKey(Keyframe(1.0f, 5.0f));
        curve.AddKey(Keyframe(2.0f, 7.0f, slope, 0.0f));
        for (float t : {0.0f, 0.5f, 0.999f})
        {
            EXPECT_EQ(curve.Evaluate(t), 2.0f);
            EXPECT_EQ(curve.EvaluateWithoutCache(t), 2.0f);
        }
        EXPECT_EQ(curve.Evaluate(1.5f), 5.0f) << "an infinite in slope steps the segment before it";
    }
}

TEST(AnimationCurve, VeryCloseKeysUseTheMinimumSpan)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 0.0f));
    curve.AddKey(Keyframe(0.00001f, 1.0f));
    // Halfway between the keys, but the span is taken as 0.0001 instead of the real 0.00001. The
    // position is therefore 0.05 of the span and the result about 0.00725, not 0.5.
    const float u = 0.000005f;
    const float dx = 0.0001f;
    // The smoothstep coefficients for a rise of 1, scaled to a span of dx.
    const float a = -2.0f / (dx * dx * dx);
    const float b = 3.0f / (dx * dx);
    EXPECT_FLOAT_EQ(curve.Evaluate(u), (a * u + b) * u * u);
}

TEST(AnimationCurve, DegenerateCurvesGiveZeroOrTheirOnlyValue)
{
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(0.5f), 0.0f);
    EXPECT_EQ(empty.EvaluateWithoutCache(0.5f), 0.0f);

    AnimationCurve single;
    // With a single key the time is not used, so even an infinite one gives the key's value.
    single.AddKey(Keyframe(INFINITY, 3.0f));
    EXPECT_EQ(single.Evaluate(-100.0f), 3.0f);

    for (float badTime : {INFINITY, -INFINITY, NAN})
    {
        AnimationCurve curve;
        const Keyframe keys[] = {Keyframe(0.0f, 1.0f), Keyframe(badTime, 2.0f)};
        curve.Assign(keys, keys + 2);
        for (float t : {-1.0f, 0.0f, 0.5f, 3.0f})
        {
            // Zero is expected even at time 0, where the first key has the value 1. Exact
            // comparison also rules out NaN, which equals nothing.
            EXPECT_EQ(curve.Evaluate(t), 0.0f) << badTime << " at " << t;
            EXPECT_EQ(curve.EvaluateWithoutCache(t), 0.0f) << badTime << " at " << t;
        }
    }
}

TEST(AnimationCurve, RemoveNonFiniteKeysKeepsTheRest)
{
    AnimationCurve curve;
    const Keyframe keys[] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, NAN), Keyframe(2.0f, 3.0f), Keyframe(INFINITY, 4.0f)};
    curve.Assign(keys, keys + 4);
    // A key goes if either its value or its time is not finite: the second fails on value, the
    // fourth on time.
    curve.RemoveNonFiniteKeys();
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(0).value, 1.0f);
    EXPECT_EQ(curve.GetKey(1).value, 3.0f);
}

TEST(AnimationCurve, AssignSortsKeysByTime)
{
    AnimationCurve curve;
    const Keyframe keys[] = {Keyframe(2.0f, 2.0f), Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
    curve.Assign(keys, keys + 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(curve.GetKey(i).time, float(i));
}

// The cached cubic and the direct Hermite form must agree everywhere, for
// every wrap mode, whether times jump around (binary search) or creep
// forward (hinted search).
TEST(AnimationCurve, CachedAndUncachedEvaluationAgree)
{
    AnimationCurve curve;
    const Keyframe keys[] = {Keyframe(-1.0f, 2.0f, 0.5f, -1.0f), Keyframe(0.0f, 0.0f, 1.0f, 1.0f),
                             Keyframe(0.3f, 1.5f, 0.0f, 3.0f),   Keyframe(1.2f, -1.0f, 2.0f, -2.0f),
                             Keyframe(2.0f, 0.5f, 0.0f, 0.0f),   Keyframe(4.0f, 1.0f, -0.5f, 0.5f)};
    curve.Assign(keys, keys + 6);

    const CurveWrapMode modes[] = {CurveWrapMode::kPingPong, CurveWrapMode::kRepeat, CurveWrapMode::kClamp};
    // The fixed seed gives the same times on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> anyTime(-12.0f, 14.0f);
    for (CurveWrapMode pre : modes)
    {
        for (CurveWrapMode post : modes)
        {
            curve.SetPreInfinity(pre);
            curve.SetPostInfinity(post);
            for (int i = 0; i < 400; ++i)
            {
                // The first 200 times are random; the rest creep from 4.0, the last key, to 13.95
                // in steps of 0.05.
                const float t = i < 200 ? anyTime(random) : -6.0f + i * 0.05f;
                if (t == 4.0f && post == CurveWrapMode::kRepeat)
                    continue;  // the two forms differ by design at exactly the end
                const float expected = curve.EvaluateWithoutCache(t);
                // The tolerance grows with the expected value once its magnitude passes 1 and
                // stays at 2e-4 below that.
                ASSERT_NEAR(curve.Evaluate(t), expected, 2e-4f * std::fmax(1.0f, std::fabs(expected)))
                    << "time " << t << " pre " << int(pre) << " post " << int(post);
            }
        }
    }
}

TEST(AnimationCurve, ConstEvaluationWithOwnCacheMatches)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 1.0f, 0.0f, 2.0f));
    curve.AddKey(Keyframe(2.0f, 3.0f, -1.0f, 0.0f));
    const AnimationCurve& shared = curve;
    AnimationCurve::Cache cache;
    cache.index = 1000;  // a stale hint from elsewhere must not be trusted
    // The step 0.125 is exact in binary, so no rounding error builds up. The times cover both
    // sides of the keys, and results must be equal, not just close.
    for (float t = -1.0f; t < 3.0f; t += 0.125f)
        EXPECT_EQ(shared.Evaluate(t, cache), curve.Evaluate(t)) << t;
}
}  // namespace animation_curve_tests
