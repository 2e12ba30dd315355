// TimeStep and TimeScale: the three readings of a frame's time, the speed
// presets and their identity.

#include "Game/Foundation/TimeStep.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::time_step_tests
{

using Game::TimeScale;
using Game::TimeStep;
using quarn::Ref;

TEST(TimeStep, ANewStepIsStillAtNormalSpeed)
{
    auto step = quarn::New<TimeStep>();
    EXPECT_EQ(step->GetRealDelta(), 0.0f);
    EXPECT_EQ(step->GetGameDelta(), 0.0f);
    EXPECT_EQ(step->GetScaledDelta(), 0.0f);
    // Compared by identity: a new step holds the shared Normal preset itself, not another object
    // with factor 1.
    EXPECT_EQ(step->GetSpeed().Get(), TimeScale::get_Normal().Get());
    EXPECT_FALSE(step->IsPaused());
}

TEST(TimeStep, PauseStopsOnlyTheScaledReading)
{
    auto step = quarn::New<TimeStep>();
    step->SetRealDelta(0.02f);
    step->SetGameDelta(0.016f);
    step->SetSpeed(TimeScale::get_Fast());
    // The scaled reading is the game delta times the factor, 0.016 * 2. The real delta of 0.02 has
    // no part in it.
    EXPECT_FLOAT_EQ(step->GetScaledDelta(), 0.032f);
    step->SetPaused(true);
    EXPECT_EQ(step->GetScaledDelta(), 0.0f);
    // The pause is a flag beside the speed and leaves the factor as it was, so this reading still
    // gives the value from before the pause.
    EXPECT_FLOAT_EQ(step->GetScaledDeltaIgnoringPause(), 0.032f);
    EXPECT_FLOAT_EQ(step->GetGameDelta(), 0.016f);
    EXPECT_FLOAT_EQ(step->GetRealDelta(), 0.02f);
}

// A switch of speed t seconds before the frame's end: the raw delta the
// owner recomputes makes the scaled reading the sum of both parts.
TEST(TimeStep, ASpeedSwitchInsideAFrameScalesEachPartByItsOwnFactor)
{
    auto step = quarn::New<TimeStep>();
    const float frame = 0.1f;
    const float afterSwitch = 0.04f;
    Ref<TimeScale> old = step->GetSpeed();
    Ref<TimeScale> fast = TimeScale::get_Fast();
    // GetScaledDelta multiplies the whole frame by the one speed set at that time, so the sum is
    // divided by that factor first. Here 0.06 * 1 + 0.04 * 2 = 0.14 is stored as 0.07, and the
    // Fast factor of 2 brings back 0.14.
    step->SetGameDelta((old->ToGameTime(frame - afterSwitch) + fast->ToGameTime(afterSwitch)) / fast->GetFactor());
    step->SetSpeed(fast);
    EXPECT_FLOAT_EQ(step->GetScaledDelta(), 0.06f + 0.08f);
}

TEST(TimeScale, PresetsAreFourSharedObjectsInTheirOrder)
{
    // The order is Normal, NormalPaused, Fast, FastPaused. The getters below and the rows of the
    // next test rely on these positions.
    const float factors[] = {1.0f, 0.75f, 2.0f, 1.5f};
    Ref<quarn::Array<Ref<TimeScale>>> presets = TimeScale::Presets();
    ASSERT_EQ(presets.Length(), 4);
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(presets[i]->GetFactor(), factors[i]) << "preset " << i;
    EXPECT_EQ(TimeScale::Presets().Get(), presets.Get()) << "made once";
    EXPECT_EQ(TimeScale::get_Normal().Get(), Ref<TimeScale>(presets[0]).Get());
    EXPECT_EQ(TimeScale::get_NormalPaused().Get(), Ref<TimeScale>(presets[1]).Get());
    EXPECT_EQ(TimeScale::get_Fast().Get(), Ref<TimeScale>(presets[2]).Get());
    EXPECT_EQ(TimeScale::get_FastPaused().Get(), Ref<TimeScale>(presets[3]).Get());
    EXPECT_FLOAT_EQ(TimeScale::get_Fast()->ToGameTime(0.25f), 0.5f);
}

TEST(TimeScale, FromFactorNamesThePresetAndTakesTheLastForAnythingElse)
{
    struct Row
    {
        float factor;
        std::int32_t preset;
        bool reported;  // a factor of no preset: a damaged replay
    };
    // The second factor is one float step above 1 and still finds Normal, so the match allows a
    // small error. Both 1.5 and 3 end at the last preset, but only 3 matches none and is reported.
    const Row rows[] = {
        {1.0f, 0, false}, {1.0000001f, 0, false}, {0.75f, 1, false}, {2.0f, 2, false},
        {1.5f, 3, false}, {3.0f, 3, true},        {0.0f, 3, true},
    };
    for (const Row& row : rows)
    {
        // A capture for each row, so a warning from one factor cannot be counted for the next.
        LogCapture log;
        EXPECT_EQ(TimeScale::FromFactor(row.factor).Get(), Ref<TimeScale>(TimeScale::Presets()[row.preset]).Get())
            << "factor " << row.factor;
        ASSERT_EQ(log.Lines().size(), row.reported ? 1u : 0u) << "factor " << row.factor;
        if (row.reported)
        {
            EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Warning);
            EXPECT_NE(log.Lines()[0].text.find("no game speed has factor"), std::string::npos);
        }
    }
    // A new object with factor 2 is not the Fast preset. Code that compares speeds by reference
    // needs the shared object, which FromFactor returns for a stored factor.
    EXPECT_NE(quarn::New<TimeScale>(2.0f).Get(), TimeScale::get_Fast().Get()) << "presets compare by identity";
}

}  // namespace GameTests::time_step_tests
