/*
 * Checks how a gradient stores its colour and alpha keys and how it evaluates them. Both lists
 * share the slots of m_Keys, colour in r, g, b and alpha in a, but have their own counts and their
 * own times, stored as integers from 0 to 65535. The first tests go through the setters, which
 * clamp, sort and fill up the keys; later ones write the stored fields directly to reach states
 * the setters do not produce. Evaluation is checked in blend mode (0) and fixed mode (1), for one
 * time and for four times at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/CoreServices/Math/Curves/Gradient.h"

namespace gradient_tests
{
// The alphas differ from each other and from the default 1, so a colour setter that copied a key's
// alpha into the slot would be noticed.
const ColorRGBAf kRed(1, 0, 0, 0.25f);
const ColorRGBAf kGreen(0, 1, 0, 0.5f);
const ColorRGBAf kBlue(0, 0, 1, 0.75f);

// Zeroes alpha so that two colours compare by r, g and b alone, since a slot's alpha belongs to
// the other list.
ColorRGBAf Rgb(const ColorRGBAf& c)
{
    return ColorRGBAf(c.r, c.g, c.b, 0.0f);
}

TEST(Gradient, DefaultIsOpaqueWhite)
{
    const Gradient gradient;
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.m_Mode, 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(gradient.m_Keys[i], ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(gradient.m_ColorTimes[0], 0);
    EXPECT_EQ(gradient.m_ColorTimes[1], 65535);
    EXPECT_EQ(gradient.m_AlphaTimes[0], 0);
    EXPECT_EQ(gradient.m_AlphaTimes[1], 65535);
    // Slots past the two default keys must be zero, not left over or white.
    for (int i = 2; i < Gradient::kMaxKeys; ++i)
    {
        EXPECT_EQ(gradient.m_Keys[i], ColorRGBAf(0, 0, 0, 0));
        EXPECT_EQ(gradient.m_ColorTimes[i], 0);
        EXPECT_EQ(gradient.m_AlphaTimes[i], 0);
    }
}

TEST(Gradient, ColorKeysAreSortedWithoutTouchingAlpha)
{
    Gradient gradient;
    // Given out of order on purpose: the times 1, 0, 0.5 sort to green, blue, red.
    const Gradient::ColorKey keys[] = {{kRed, 1.0f}, {kGreen, 0.0f}, {kBlue, 0.5f}};
    gradient.SetColorKeys(keys, 3);

    ASSERT_EQ(gradient.m_NumColorKeys, 3);
    EXPECT_EQ(gradient.m_ColorTimes[0], 0);
    // 0.5 * 65535 = 32767.5, which rounds up to 32768.
    EXPECT_EQ(gradient.m_ColorTimes[1], 32768);
    EXPECT_EQ(gradient.m_ColorTimes[2], 65535);
    EXPECT_EQ(Rgb(gradient.m_Keys[0]), Rgb(kGreen));
    EXPECT_EQ(Rgb(gradient.m_Keys[1]), Rgb(kBlue));
    EXPECT_EQ(Rgb(gradient.m_Keys[2]), Rgb(kRed));
    // The alphas in the slots belong to the alpha keys and stay where they were.
    EXPECT_EQ(gradient.m_Keys[0].a, 1.0f);
    EXPECT_EQ(gradient.m_Keys[1].a, 1.0f);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
}

TEST(Gradient, AlphaKeysAreSortedWithoutTouchingColor)
{
    Gradient gradient;
    const Gradient::ColorKey colors[] = {{kRed, 0.0f}, {kGreen, 1.0f}};
    gradient.SetColorKeys(colors, 2);
    // Also out of order: 0.1 at time 0.2 must move to slot 0 and 0.9 at time 0.8 to slot 1, while
    // red and green stay in their slots.
    const Gradient::AlphaKey alphas[] = {{0.9f, 0.8f}, {0.1f, 0.2f}};
    gradient.SetAlphaKeys(alphas, 2);

    EXPECT_EQ(gradient.m_Keys[0], ColorRGBAf(1, 0, 0, 0.1f));
    EXPECT_EQ(gradient.m_Keys[1], ColorRGBAf(0, 1, 0, 0.9f));
    EXPECT_EQ(gradient.m_AlphaTimes[0], Gradient::TimeToFraction(0.2f));
    EXPECT_EQ(gradient.m_AlphaTimes[1], Gradient::TimeToFraction(0.8f));
}

TEST(Gradient, OneKeyBecomesTwoSpanningTheRange)
{
    Gradient gradient;
    // The key's own time, 0.7, is dropped: its value is copied to a second slot and the pair gets
    // the times 0 and 65535.
    const Gradient::AlphaKey alpha = {0.3f, 0.7f};
    gradient.SetAlphaKeys(&alpha, 1);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.m_Keys[0].a, 0.3f);
    EXPECT_EQ(gradient.m_Keys[1].a, 0.3f);
    EXPECT_EQ(gradient.m_AlphaTimes[0], 0);
    EXPECT_EQ(gradient.m_AlphaTimes[1], 65535);

    // An empty list is accepted with a null pointer. It takes the same path as a single key, with
    // whatever slot 0 already holds as that key, here the default white.
    gradient.SetColorKeys(nullptr, 0);
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(Rgb(gradient.m_Keys[0]), Rgb(ColorRGBAf(1, 1, 1, 1))) << "slot 0 keeps what it held";
    EXPECT_EQ(Rgb(gradient.m_Keys[1]), Rgb(gradient.m_Keys[0]));
}

TEST(Gradient, KeepsOnlyTheFirstEightKeys)
{
    std::vector<Gradient::ColorKey> keys;
    // Red rises as time falls: key 0 is red 0.0 at time 1.0 and key 8 is red 0.8 at time 0.2.
    // Cutting to eight must happen before sorting, or key 8 would end up in slot 0 in place of key
    // 7.
    for (int i = 0; i < 9; ++i)
        keys.push_back({ColorRGBAf(i / 10.0f, 0, 0, 1), 1.0f - i / 10.0f});
    Gradient gradient;
    gradient.SetColorKeys(keys.data(), int(keys.size()));
    ASSERT_EQ(gradient.m_NumColorKeys, 8);
    // Given in descending time, so sorting reverses the first eight.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gradient.m_Keys[i].r, (7 - i) / 10.0f);
}

TEST(Gradient, EqualTimesKeepTheirOrderAndTimesAreClamped)
{
    Gradient gradient;
    // After clamping, the times are 1, 0.5, 0.5, 0, 0. A stable sort then gives blue (-1), red
    // (NaN), red, green, blue (2), so keys with equal times stay in the order they were given.
    const Gradient::ColorKey keys[] = {{kBlue, 2.0f}, {kRed, 0.5f}, {kGreen, 0.5f}, {kBlue, -1.0f}, {kRed, NAN}};
    gradient.SetColorKeys(keys, 5);
    EXPECT_EQ(gradient.m_ColorTimes[0], 0);
    EXPECT_EQ(gradient.m_ColorTimes[1], 0);
    EXPECT_EQ(Rgb(gradient.m_Keys[0]), Rgb(kBlue));
    EXPECT_EQ(Rgb(gradient.m_Keys[1]), Rgb(kRed)) << "NaN time reads as 0 and keeps its place";
    EXPECT_EQ(Rgb(gradient.m_Keys[2]), Rgb(kRed));
    EXPECT_EQ(Rgb(gradient.m_Keys[3]), Rgb(kGreen));
    EXPECT_EQ(gradient.m_ColorTimes[4], 65535);
}

TEST(Gradient, ValidateRepairsDamagedCounts)
{
    Gradient gradient;
    // Written past the setters, as a count one too low and one far above the limit.
    gradient.m_NumColorKeys = 1;
    gradient.m_NumAlphaKeys = 200;
    gradient.m_Keys[0] = ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f);
    // Must not survive: filling up a single colour key resets the pair to span 0 to 65535.
    gradient.m_ColorTimes[0] = 1234;
    gradient.ValidateColorKeys();
    gradient.ValidateAlphaKeys();
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(Rgb(gradient.m_Keys[1]), Rgb(gradient.m_Keys[0]));
    EXPECT_EQ(gradient.m_ColorTimes[0], 0);
    EXPECT_EQ(gradient.m_ColorTimes[1], 65535);
    // A count that is too high is cut to the limit rather than reset to two.
    EXPECT_EQ(gradient.m_NumAlphaKeys, Gradient::kMaxKeys);
}

TEST(Gradient, EvaluateBlendsOrStepsEachListApart)
{
    Gradient gradient;
    // Colour and alpha keys sit at different times, so each list must find its own segment. At
    // 0.45 colour is (0.45 - 0.25) / 0.5 = 0.4 along, giving 0.6 * 255 = 153 red and 102 blue,
    // while alpha is 0.45 * 255 = 114.75, rounded to 115.
    const Gradient::ColorKey colors[] = {{kRed, 0.25f}, {kBlue, 0.75f}};
    const Gradient::AlphaKey alphas[] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    gradient.SetColorKeys(colors, 2);
    gradient.SetAlphaKeys(alphas, 2);
    struct Row
    {
        int mode;
        float time;
        ColorRGBA32 expected;
    };
    const Row rows[] = {
        {0, -1.0f, ColorRGBA32(255, 0, 0, 0)},      // clamped to 0: before both first keys
        {0, 0.25f, ColorRGBA32(255, 0, 0, 64)},     // at the first colour key; alpha a quarter up
        {0, 0.45f, ColorRGBA32(153, 0, 102, 115)},  // colour 40 % of the way from red to blue
        {0, 2.0f, ColorRGBA32(0, 0, 255, 255)},
        {1, 0.3f, ColorRGBA32(0, 0, 255, 255)},  // fixed: the first key at or after the time
        {1, 0.25f, ColorRGBA32(255, 0, 0, 255)},
        {1, 0.0f, ColorRGBA32(255, 0, 0, 0)},
    };
    for (const Row& row : rows)
    {
        // The mode is read at evaluation, so it can change without setting the keys again.
        gradient.m_Mode = row.mode;
        EXPECT_EQ(gradient.Evaluate(row.time), row.expected) << "mode " << row.mode << " at " << row.time;
    }
    EXPECT_EQ(Gradient().Evaluate(0.7f), ColorRGBA32(255, 255, 255, 255));
    // Keys of one time: the later one takes over past it.
    const Gradient::ColorKey step[] = {{kRed, 0.0f}, {kRed, 0.5f}, {kGreen, 0.5f}, {kGreen, 1.0f}};
    gradient.SetColorKeys(step, 4);
    // The last table row left fixed mode on, so blending has to be switched back.
    gradient.m_Mode = 0;
    // At exactly 0.5 the earlier of the two equal keys wins. At 0.6 both ends of the segment are
    // green, so there is no trace of red.
    EXPECT_EQ(gradient.Evaluate(0.5f).r, 255);
    EXPECT_EQ(gradient.Evaluate(0.6f).g, 255);
}
// Gradients set up key by key (stored times), as the evaluation reads them.
Gradient MakeStoredGradient(int mode, std::vector<std::pair<uint16_t, ColorRGBAf>> colors,
                            std::vector<std::pair<uint16_t, float>> alphas)
{
    // Nothing is sorted, clamped or filled up here: callers pass sorted stored times and no more
    // than kMaxKeys entries per list. This makes one-key gradients possible, which the setters
    // would turn into two keys.
    Gradient gradient;
    gradient.m_Mode = mode;
    gradient.m_NumColorKeys = uint8_t(colors.size());
    for (size_t i = 0; i < colors.size(); ++i)
    {
        gradient.m_ColorTimes[i] = colors[i].first;
        // Channels are copied one by one because the alpha of the slot is filled from the other
        // list. The alpha of the colours passed in is ignored.
        gradient.m_Keys[i].r = colors[i].second.r;
        gradient.m_Keys[i].g = colors[i].second.g;
        gradient.m_Keys[i].b = colors[i].second.b;
    }
    gradient.m_NumAlphaKeys = uint8_t(alphas.size());
    for (size_t i = 0; i < alphas.size(); ++i)
    {
        gradient.m_AlphaTimes[i] = alphas[i].first;
        gradient.m_Keys[i].a = alphas[i].second;
    }
    return gradient;
}

TEST(GradientEvaluation, SingleTimeFormsFollowTheKeyRules)
{
    const ColorRGBAf black(0, 0, 0, 1);
    const ColorRGBAf white(1, 1, 1, 1);
    const Gradient blackToWhite = MakeStoredGradient(0, {{0, black}, {65535, white}}, {{0, 0.0f}, {65535, 1.0f}});
    const Gradient sameTime =
        MakeStoredGradient(0, {{0, kRed}, {32768, kRed}, {32768, kGreen}, {65535, kBlue}}, {{0, 1.0f}, {65535, 1.0f}});
    // With fewer than two stored keys a list does not count: colour reads as white and alpha as
    // opaque, whatever the single key holds. So 0.2, 0.3, 0.4 and alpha 0.5 must not appear in the
    // results.
    const Gradient oneKey = MakeStoredGradient(0, {{100, ColorRGBAf(0.2f, 0.3f, 0.4f, 1)}}, {{0, 0.5f}});
    Gradient oneKeyFixed = oneKey;
    oneKeyFixed.m_Mode = 1;
    const Gradient fixedThree =
        MakeStoredGradient(1, {{0, kRed}, {32768, kGreen}, {65535, kBlue}}, {{0, 1.0f}, {65535, 1.0f}});
    struct Row
    {
        const char* name;
        // A reference, so the gradients named in the table have to outlive it.
        const Gradient& gradient;
        float time;
        ColorRGBA32 expected;
    };
    const Gradient defaultGradient;
    // For sameTime at 0.75 the segment runs from 32768 to 65535 and the time falls just short of
    // its middle. Green is therefore slightly over 127.5 and rounds to 128, while blue is slightly
    // under and rounds to 127.
    const Row rows[] = {
        {"default, start", defaultGradient, 0.0f, ColorRGBA32(255, 255, 255, 255)},
        {"default, middle", defaultGradient, 0.37f, ColorRGBA32(255, 255, 255, 255)},
        {"default, end", defaultGradient, 1.0f, ColorRGBA32(255, 255, 255, 255)},
        {"black to white, half way", blackToWhite, 0.5f, ColorRGBA32(128, 128, 128, 128)},
        {"before the start", blackToWhite, -3.0f, ColorRGBA32(0, 0, 0, 0)},
        {"past the end", blackToWhite, 7.0f, ColorRGBA32(255, 255, 255, 255)},
        {"NaN reads as the start", blackToWhite, NAN, ColorRGBA32(0, 0, 0, 0)},
        {"equal key times: the earlier key", sameTime, 32768.0f / 65535.0f, ColorRGBA32(255, 0, 0, 255)},
        {"past equal key times: the later segment", sameTime, 0.75f, ColorRGBA32(0, 128, 127, 255)},
        {"one colour key: white, one alpha key: opaque", oneKey, 0.5f, ColorRGBA32(255, 255, 255, 255)},
        {"one key, fixed mode", oneKeyFixed, 0.5f, ColorRGBA32(255, 255, 255, 255)},
        {"fixed, at the start", fixedThree, 0.0f, ColorRGBA32(255, 0, 0, 255)},
        {"fixed, a quarter", fixedThree, 0.25f, ColorRGBA32(0, 255, 0, 255)},
        {"fixed, three quarters", fixedThree, 0.75f, ColorRGBA32(0, 0, 255, 255)},
    };
    for (const Row& row : rows)
    {
        // The free functions do not look at the mode, so the test picks the one that matches;
        // Gradient::Evaluate below must make the same choice by itself.
        const ColorRGBA32 single = row.gradient.m_Mode == 0 ? EvaluateGradientBlend(row.gradient, row.time)
                                                            : EvaluateGradientFixed(row.gradient, row.time);
        EXPECT_EQ(single, row.expected) << row.name;
        EXPECT_EQ(row.gradient.Evaluate(row.time), row.expected) << row.name << " (Gradient::Evaluate)";
    }
}

// Lanes that reach their keys at different points of the search: each lane
// must end with what a single evaluation at its time gives.
TEST(GradientEvaluation, FourLanesEqualFourSingleEvaluations)
{
    // The first gradient has five colour keys, two of them at 9000, against three alpha keys, so
    // the two searches end after different numbers of steps. The second starts after 0 and ends
    // before 65535, and has a single alpha key.
    const Gradient gradients[] = {
        MakeStoredGradient(
            0, {{0, kRed}, {9000, kGreen}, {9000, kBlue}, {30000, ColorRGBAf(0.3f, 0.6f, 0.9f, 1)}, {65535, kRed}},
            {{5000, 0.0f}, {40000, 1.0f}, {60000, 0.25f}}),
        MakeStoredGradient(0, {{1000, kGreen}, {64000, kBlue}}, {{0, 0.5f}}),
        Gradient(),
    };
    // Times are mixed in order so that neighbouring lanes land in different segments. 0.13733
    // falls just before the double key at 9000 and 9000 / 65535 lies on it; -1 and 2 test clamping
    // per lane.
    const GradientLanes laneSets[] = {
        {0.0f, 0.2f, 0.6f, 1.0f},
        {0.99f, 0.01f, 0.5f, 0.13733f},
        {-1.0f, 2.0f, 9000.0f / 65535.0f, 0.3f},
        {0.7f, 0.7f, 0.7f, 0.7f},
    };
    for (const Gradient& source : gradients)
        for (int mode = 0; mode < 2; ++mode)
        {
            Gradient gradient = source;
            gradient.m_Mode = mode;
            for (const GradientLanes& times : laneSets)
            {
                const GradientColors4 four =
                    mode == 0 ? EvaluateGradientBlend4(gradient, times) : EvaluateGradientFixed4(gradient, times);
                for (int lane = 0; lane < 4; ++lane)
                {
                    // Adding a scalar to a zero vector puts that time in all four lanes, so lane 0
                    // is the result for that time with no differing neighbours.
                    const GradientColors4 one = mode == 0
                                                    ? EvaluateGradientBlend4(gradient, GradientLanes{} + times[lane])
                                                    : EvaluateGradientFixed4(gradient, GradientLanes{} + times[lane]);
                    // Exact equality, not a tolerance: a lane's result may not depend on what the
                    // other lanes hold.
                    EXPECT_EQ(four.r[lane], one.r[0]) << "mode " << mode << " time " << times[lane];
                    EXPECT_EQ(four.g[lane], one.g[0]) << "mode " << mode << " time " << times[lane];
                    EXPECT_EQ(four.b[lane], one.b[0]) << "mode " << mode << " time " << times[lane];
                    EXPECT_EQ(four.a[lane], one.a[0]) << "mode " << mode << " time " << times[lane];
                }
            }
        }
}
}  // namespace gradient_tests
