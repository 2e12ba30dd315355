// The game clock's own operations: the start, the per-frame advance by the
// game time that passed, setting the time, the hour of day the world's
// hourly step reads, and the reset of a restarted game. (The calendar is
// tested in Tests/Hud/GameClockCalendarTests.cpp.)

#include <cmath>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/GameClock.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests
{
namespace
{

using Game::GameClock;
using Game::TimeScale;
using Game::TimeStep;
using quarn::New;
using quarn::Ref;

TEST(GameClock, ANewClockStartsAtFiveInTheMorningOfDayZero)
{
    Ref<GameClock> clock = New<GameClock>();
    EXPECT_EQ(clock->GetTime(), GameClock::kWorldStartTime);
    EXPECT_EQ(clock->startTime, GameClock::kWorldStartTime);
    EXPECT_FLOAT_EQ(clock->GetHourOfDay(), 5.0f);
    EXPECT_EQ(clock->GetDay(), 0);
    EXPECT_EQ(clock->GetWeek(), 0);
    EXPECT_EQ(clock->skippedTime, 0.0f);
    // Working days carry a bit among the low five, the weekend none.
    for (std::int32_t day = 0; day < GameClock::kDaysPerWeek; ++day)
        EXPECT_EQ(((*clock->weekdayMasks)[day] & 0x1f) != 0, day < 5) << day;
}

struct HourCase
{
    float time;
    float hour;
    std::int32_t hourlyStep;  // the whole hour the world's hourly step sees
};

TEST(GameClock, SetTimeAndTheHourOfDay)
{
    const HourCase cases[] = {
        {19.99f, 23.988f, 23}, {20.0f, 0.0f, 0}, {0.0f, 0.0f, 0}, {10.0f, 12.0f, 12}, {47.5f, 9.0f, 9},
    };
    Ref<GameClock> clock = New<GameClock>();
    for (const HourCase& c : cases)
    {
        SCOPED_TRACE(c.time);
        clock->SetTime(c.time);
        EXPECT_EQ(clock->GetTime(), c.time);
        EXPECT_NEAR(clock->GetHourOfDay(), c.hour, 1e-3f);
        EXPECT_EQ(static_cast<std::int32_t>(clock->GetHourOfDay()), c.hourlyStep);
        EXPECT_EQ(clock->GetHourOfDay(), clock->GetHourAt(0.0f));
    }
    // Stored as given: a damaged save's negative time is its reader's to refuse.
    clock->SetTime(-3.0f);
    EXPECT_EQ(clock->GetTime(), -3.0f);
}

struct AdvanceCase
{
    const char* name;
    float delta;
    Ref<TimeScale> speed;
    bool paused;
    float expected;
};

TEST(GameClock, AdvanceAddsTheGameTimeThatPassed)
{
    const AdvanceCase cases[] = {
        {"normal speed", 0.5f, TimeScale::get_Normal(), false, 4.6666665f},
        {"fast speed", 0.5f, TimeScale::get_Fast(), false, 5.1666665f},
        {"paused", 0.5f, TimeScale::get_Normal(), true, GameClock::kWorldStartTime},
        {"an empty step", 0.0f, TimeScale::get_Fast(), false, GameClock::kWorldStartTime},
    };
    for (const AdvanceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<GameClock> clock = New<GameClock>();
        Ref<TimeStep> step = New<TimeStep>();
        step->SetGameDelta(c.delta);
        step->SetSpeed(c.speed);
        step->SetPaused(c.paused);
        EXPECT_EQ(clock->Advance(step), c.expected);
        EXPECT_EQ(clock->GetTime(), c.expected);
    }
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { New<GameClock>()->Advance(nullptr); }));
}

TEST(GameClock, AFixedWeekStaysWhileTheClockAdvances)
{
    Ref<GameClock> clock = New<GameClock>(135.0f);  // day 6, week 0
    Ref<TimeStep> step = New<TimeStep>();
    step->SetGameDelta(10.0f);
    clock->SetWeekFixed(true);
    for (int frame = 0; frame < 4; ++frame)
        clock->Advance(step);
    EXPECT_EQ(clock->GetTime(), 175.0f);
    EXPECT_EQ(clock->GetWeek(), 0) << "frozen";
    clock->SetWeekFixed(false);
    EXPECT_EQ(clock->GetWeek(), 1);
}

TEST(GameClock, ResetGoesBackToTheStartAndKeepsTheFixedWeekFlag)
{
    for (bool fixed : {false, true})
    {
        SCOPED_TRACE(fixed);
        Ref<GameClock> clock = New<GameClock>();
        clock->SetTime(188.33f);  // 10:00 of weekday 2 in week 1
        clock->SkipToWeekEnd();
        ASSERT_GT(clock->skippedTime, 0.0f);
        ASSERT_GT(clock->weekBase, 0);
        clock->SetTime(400.0f);
        clock->SetWeekFixed(true);
        ASSERT_NE(clock->fixedWeek, 0);
        clock->SetWeekFixed(fixed);

        clock->Reset();
        EXPECT_EQ(clock->GetTime(), GameClock::kWorldStartTime);
        EXPECT_EQ(clock->skippedTime, 0.0f);
        EXPECT_EQ(clock->weekBase, 0);
        EXPECT_EQ(clock->fixedWeek, 0);
        EXPECT_EQ(clock->fixedRoundedWeek, 0);
        EXPECT_EQ(clock->get_IsWeekFixed(), fixed);
        EXPECT_EQ(clock->GetWeek(), 0);
        EXPECT_EQ(clock->GetPlayedTime(), GameClock::kWorldStartTime);
    }
    // A clock of another start resets to its own.
    Ref<GameClock> other = New<GameClock>(30.0f);
    other->SetTime(90.0f);
    other->Reset();
    EXPECT_EQ(other->GetTime(), 30.0f);
}

}  // namespace
}  // namespace GameTests
