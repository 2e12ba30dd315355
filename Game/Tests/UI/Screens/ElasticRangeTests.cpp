// ElasticRange: the rubber band beyond the limits and the spring-back
// animations on the real frame time.

#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/UI/Screens/ElasticRange.h"

namespace GameTests::elastic_range_tests
{

using Game::ElasticRange;
using Game::TimeStep;
using quarn::Ref;

// The two deltas differ widely on purpose: an animation that ran on the 99 s game delta would
// finish in its first update, and the mid-flight checks below would fail.
Ref<TimeStep> Frame(float realSeconds)
{
    auto step = quarn::New<TimeStep>();
    step->SetRealDelta(realSeconds);
    step->SetGameDelta(99.0f);  // never read
    return step;
}

TEST(ElasticRange, ShowsTheOvershootWithResistance)
{
    auto range = quarn::New<ElasticRange>(1.0f, 3.0f, 0.5f);
    struct Row
    {
        float value, shown;
    };
    // Beyond a limit the rows fit limit ± (1 - 1 / (1 + 0.55 * overshoot / span)) * span. For 3.5
    // the overshoot 0.5 equals the span, so the shown value is 3 + 0.355 * 0.5, about 3.177; 0.5
    // mirrors it below the minimum.
    const Row rows[] = {
        {2.0f, 2.0f},
        {3.0f, 3.0f},
        {3.5f, 3.0f + (1.0f - 1.0f / 1.55f) * 0.5f},  // one span beyond: about 0.355 of it
        {0.5f, 1.0f - (1.0f - 1.0f / 1.55f) * 0.5f},
        {1000.0f, 3.5f},  // never the whole span
    };
    for (const Row& row : rows)
    {
        range->set_Value(row.value);
        EXPECT_NEAR(range->DisplayValue(), row.shown, 1e-3f) << row.value;
        // The tolerance above would accept 3.5 itself for the value 1000, whose result is about
        // 3.4995; this strict bound is what proves the band never reaches its full span.
        EXPECT_LT(range->DisplayValue(), 3.5f);
    }

    auto whole = quarn::New<ElasticRange>(1.0f, 3.0f, -1.0f);
    EXPECT_EQ(whole->GetSpan(), 2.0f) << "a negative span is the range's length";
    // Equal limits with a negative span give a span of 0, the case where overshoot / span has no
    // usable value.
    auto flat = quarn::New<ElasticRange>(2.0f, 2.0f, -1.0f);
    flat->set_Value(5.0f);
    EXPECT_EQ(flat->DisplayValue(), 2.0f) << "a span of 0 shows the crossed limit";
    flat->set_Value(-5.0f);
    EXPECT_EQ(flat->DisplayValue(), 2.0f);
}

TEST(ElasticRange, ReleaseSpringsBackToTheCrossedLimit)
{
    auto range = quarn::New<ElasticRange>(0.0f, 1.0f, 0.5f);
    range->set_Value(0.5f);
    range->Release();
    EXPECT_FALSE(range->IsAnimating()) << "inside the range nothing starts";
    EXPECT_TRUE(range->InRange());

    // The value is one whole unit past the maximum, so the distance still to go reads directly as
    // a^4 of the easing curve.
    range->set_Value(2.0f);
    range->Release();
    ASSERT_TRUE(range->IsAnimating());
    range->Update(Frame(0.225f));  // half the time: a = -0.5, 1 - a^4 = 0.9375
    EXPECT_NEAR(range->get_Value(), 2.0f - 0.9375f, 1e-5f);
    // A frame that overruns the 0.45 s must land on the limit exactly, not ease past it, hence the
    // exact comparison.
    range->Update(Frame(1.0f));  // longer than what is left
    EXPECT_EQ(range->get_Value(), 1.0f);
    EXPECT_FALSE(range->IsAnimating());
    range->Update(Frame(0.1f));
    EXPECT_EQ(range->get_Value(), 1.0f) << "idle: updates change nothing";

    // The same from below: 0.5 s is longer than the whole animation, so a single update ends on
    // the minimum.
    range->set_Value(-3.0f);
    range->Release();
    range->Update(Frame(0.5f));
    EXPECT_EQ(range->get_Value(), 0.0f);
}

TEST(ElasticRange, AnimationsToATargetAndToMin)
{
    auto range = quarn::New<ElasticRange>(0.0f, 10.0f, -1.0f);
    range->set_Value(2.0f);
    range->AnimateTo(6.0f);
    EXPECT_EQ(range->get_Target(), 6.0f);
    // Four frames make 0.4 s of the 0.45 s curve seen in the release test: a is about -0.111, and
    // 2 + 4 * (1 - a^4) is about 5.9994, just short of the target. The fifth frame crosses the
    // end.
    for (int i = 0; i < 4; ++i)
        range->Update(Frame(0.1f));
    EXPECT_GT(range->get_Value(), 5.99f);
    EXPECT_LT(range->get_Value(), 6.0f);
    range->Update(Frame(0.1f));
    EXPECT_EQ(range->get_Value(), 6.0f);

    range->ReturnToMin();
    range->Update(Frame(0.2f));
    // Stopped at 0.2 s on the way from 6 to 0, where the value is about 0.57; being above 0 shows
    // that the animation was cut short rather than finished.
    range->Stop();
    const float stopped = range->get_Value();
    EXPECT_GT(stopped, 0.0f);
    range->Update(Frame(0.2f));
    EXPECT_EQ(range->get_Value(), stopped) << "a stopped animation stays where it was";
    EXPECT_FALSE(range->IsAnimating());
}

}  // namespace GameTests::elastic_range_tests
