// The game clock's calendar: days, hours, weeks, the jump to the week's end,
// freezing the week and the growth factor.

#include "Game/Network/GameClock.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests
{
namespace
{

using quarn::New;
using quarn::Ref;

struct CalendarCase
{
    float time;
    std::int32_t day;
    std::int32_t nearestDay;
    std::int32_t weekday;
    float hour;
    float totalHours;
};

TEST(GameClockCalendar, DaysHoursAndWeekdays)
{
    const CalendarCase cases[] = {
        {19.99f, 0, 1, 0, 23.988f, 23.988f}, {20.0f, 1, 1, 1, 0.0f, 24.0f},
        {30.0f, 1, 2, 1, 12.0f, 36.0f},  // 1.5 days: the even neighbour
        {50.0f, 2, 2, 2, 12.0f, 60.0f},  // 2.5 days: the even neighbour
        {4.1666665f, 0, 0, 0, 5.0f, 5.0f},   {150.0f, 7, 8, 0, 12.0f, 180.0f},
    };
    for (const CalendarCase& c : cases)
    {
        SCOPED_TRACE(c.time);
        Ref<Game::GameClock> clock = New<Game::GameClock>(c.time);
        EXPECT_EQ(clock->GetDay(), c.day);
        EXPECT_EQ(Game::GameClock::DayOf(c.time), c.day);
        EXPECT_EQ(Game::GameClock::NearestDayOf(c.time), c.nearestDay);
        EXPECT_EQ(clock->GetWeekday(), c.weekday);
        EXPECT_NEAR(clock->GetHourAt(0.0f), c.hour, 1e-3f);
        EXPECT_NEAR(clock->GetTotalHoursAt(0.0f), c.totalHours, 1e-3f);
    }
    EXPECT_EQ(Game::GameClock::get_DayLength(), 20.0f);
}

struct SkipCase
{
    float time;
    float jump;
    std::int32_t weekday;
};

TEST(GameClockCalendar, SkipToWeekEndKeepsTheHourAndRestartsWeeks)
{
    const SkipCase cases[] = {
        {50.0f, 80.0f, 6},    // weekday 2, 12:00: four days on
        {57.0f, 60.0f, 5},    // weekday 2, 20:24: three days on
        {130.0f, 0.0f, 6},    // already on its weekday
        {168.0f, 100.0f, 6},  // weekday 1 of week 1, 09:36
    };
    for (const SkipCase& c : cases)
    {
        SCOPED_TRACE(c.time);
        Ref<Game::GameClock> clock = New<Game::GameClock>(c.time);
        float hour = clock->GetHourAt(0.0f);
        clock->SkipToWeekEnd();
        EXPECT_EQ(clock->GetTime(), c.time + c.jump);
        EXPECT_EQ(clock->GetWeekday(), c.weekday);
        EXPECT_NEAR(clock->GetHourAt(0.0f), hour, 1e-3f);
        EXPECT_EQ(clock->GetWeek(), 0);
        EXPECT_EQ(clock->GetPlayedTime(), c.time);
    }
}

TEST(GameClockCalendar, WeekFixingFreezesTheCurrentValues)
{
    Ref<Game::GameClock> clock = New<Game::GameClock>(20.0f * 20);  // day 20: week 2, nearest-day week 2
    clock->SetWeekFixed(true);
    clock->time = 20.0f * 40;
    EXPECT_TRUE(clock->get_IsWeekFixed());
    EXPECT_EQ(clock->GetWeek(), 2);
    EXPECT_EQ(clock->GetNearestDayWeek(), 2);
    EXPECT_EQ(clock->GetWeekAt(clock->time), 5);  // the ...At forms are never frozen
    clock->SetWeekFixed(true);                    // unchanged: nothing refrozen
    EXPECT_EQ(clock->GetWeek(), 2);
    clock->SetWeekFixed(false);
    EXPECT_EQ(clock->GetWeek(), 5);
    EXPECT_EQ(clock->GetNearestDayWeekAt(20.0f * 13.5f), 2);  // 13.5 days round to 14
}

TEST(GameClockCalendar, GrowthFactorCapsTheWeekAndAddsFlaggedWeekdays)
{
    Ref<Game::GameClock> clock = New<Game::GameClock>(20.0f * (30 * 7 + 3));  // week 30, weekday 3
    EXPECT_NEAR(clock->GetGrowthFactor(1.0f), 5.98f, 1e-4f);
    EXPECT_EQ(clock->GetGrowthFactor(0.0f), 1.0f);
    (*clock->weekdayMasks)[3] = 0x20;  // no bit among the low five
    EXPECT_NEAR(clock->GetGrowthFactor(1.0f), 5.8f, 1e-4f);
    clock->time = 20.0f * 6;  // week 0, weekday 6: the weekend carries no growth bit
    EXPECT_EQ(clock->GetWeekdayFlags(), 1 << 6);
    EXPECT_EQ(clock->GetGrowthFactor(1.0f), 1.0f);
}

}  // namespace
}  // namespace GameTests
