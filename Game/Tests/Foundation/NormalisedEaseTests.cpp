// NormalisedEase: the values of each curve at the fractions that show its
// shape, the game's back overshoot 1.7 included.

#include <cmath>

#include "Game/Foundation/NormalisedEase.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::normalised_ease_tests
{

using Game::NormalisedEase;

TEST(NormalisedEase, ValuesOfEachCurve)
{
    struct Row
    {
        const char* name;
        // A plain function pointer, which takes both the static curves and lambdas without
        // captures.
        float (*curve)(float);
        float t;
        float expected;
    };
    // The back curves can take an overshoot as second argument, which a one-argument pointer can't
    // carry, so these wrappers fix it at 2. The three after them leave it out to test the default.
    auto backWithTwo = [](float t) { return NormalisedEase::BackIn(t, 2.0f); };
    auto backOutWithTwo = [](float t) { return NormalisedEase::BackOut(t, 2.0f); };
    auto backInOutWithTwo = [](float t) { return NormalisedEase::BackInOut(t, 2.0f); };
    auto backIn = [](float t) { return NormalisedEase::BackIn(t); };
    auto backOut = [](float t) { return NormalisedEase::BackOut(t); };
    auto backInOut = [](float t) { return NormalisedEase::BackInOut(t); };
    // The back rows fit t * t * ((s + 1) * t - s): at 0.5 with s = 1.7 that is 0.25 * (1.35 - 1.7)
    // = -0.0875. Back out mirrors it, 1 + 0.0875 = 1.0875, and back in-out at a quarter is half of
    // it, -0.04375, so the in-out form uses the same overshoot unscaled. The exponential curves
    // miss one end by 2^-10: in starts slightly above 0 and out stops slightly below 1.
    const Row rows[] = {
        {"quadratic in, half way", &NormalisedEase::QuadIn, 0.5f, 0.25f},
        {"quadratic out, half way", &NormalisedEase::QuadOut, 0.5f, 0.75f},
        {"quadratic in-out, first half", &NormalisedEase::QuadInOut, 0.25f, 0.125f},
        {"quadratic in-out, second half", &NormalisedEase::QuadInOut, 0.75f, 0.875f},
        {"quadratic in-out, end", &NormalisedEase::QuadInOut, 1.0f, 1.0f},
        {"exponential in, start: 2^-10", &NormalisedEase::ExpoIn, 0.0f, 0.0009765625f},
        {"exponential in, end", &NormalisedEase::ExpoIn, 1.0f, 1.0f},
        {"exponential out, start", &NormalisedEase::ExpoOut, 0.0f, 0.0f},
        {"exponential out, end: 1 - 2^-10", &NormalisedEase::ExpoOut, 1.0f, 0.9990234375f},
        {"exponential in-out, quarter", &NormalisedEase::ExpoInOut, 0.25f, 0.015625f},
        {"exponential in-out, half way", &NormalisedEase::ExpoInOut, 0.5f, 0.5f},
        {"exponential in-out, three quarters", &NormalisedEase::ExpoInOut, 0.75f, 0.984375f},
        {"back in, half way: overshoot 1.7", backIn, 0.5f, -0.0875f},
        {"back in, end", backIn, 1.0f, 1.0f},
        {"back out, start", backOut, 0.0f, 0.0f},
        {"back out, half way", backOut, 0.5f, 1.0875f},
        {"back out, end", backOut, 1.0f, 1.0f},
        {"back in-out, quarter", backInOut, 0.25f, -0.04375f},
        {"back in-out, half way", backInOut, 0.5f, 0.5f},
        {"back in-out, three quarters", backInOut, 0.75f, 1.04375f},
        {"back in, overshoot 2", backWithTwo, 0.5f, -0.125f},
        {"back out, overshoot 2", backOutWithTwo, 0.5f, 1.125f},
        {"back in-out, overshoot 2", backInOutWithTwo, 0.25f, -0.0625f},
        {"sine in-out, start", &NormalisedEase::SineInOut, 0.0f, 0.0f},
        {"sine in-out, quarter", &NormalisedEase::SineInOut, 0.25f, 0.14644661f},
        {"sine in-out, half way", &NormalisedEase::SineInOut, 0.5f, 0.5f},
        {"sine in-out, end", &NormalisedEase::SineInOut, 1.0f, 1.0f},
    };
    // The tolerance is far below 2^-10, about 0.00098, so an exponential curve changed to snap to
    // exactly 0 or 1 at that end would fail here. Code that needs the exact end value has to set
    // it itself.
    for (const Row& row : rows)
        EXPECT_NEAR(row.curve(row.t), row.expected, 1e-6f) << row.name;
}

}  // namespace GameTests::normalised_ease_tests
