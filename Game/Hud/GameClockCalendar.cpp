// The calendar operations of GameClock: hours, days, weekdays and weeks
// derived from the clock's time, the jump to the end of a week, freezing the
// week and the growth factor other parts of the game scale their rates with.

#include <algorithm>
#include <cmath>

#include "Game/Network/GameClock.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Mathf;

namespace
{
// Bits of a weekday mask that make the weekday count in the growth factor.
constexpr std::int32_t kGrowthWeekdayBits = 0x1f;
}  // namespace

std::int32_t GameClock::DayOf(float t)
{
    return Mathf::FloorToInt(t / kDayLength);
}

std::int32_t GameClock::NearestDayOf(float t)
{
    return Mathf::RoundToInt(t / kDayLength);
}

std::int32_t GameClock::GetDay()
{
    return DayOf(time);
}

std::int32_t GameClock::GetWeekday()
{
    return GetDay() % kDaysPerWeek;
}

float GameClock::GetHourAt(float offset)
{
    return std::fmod(time + offset, kDayLength) / kDayLength * kHoursPerDay;
}

float GameClock::GetTotalHoursAt(float offset)
{
    return (time + offset) / kDayLength * kHoursPerDay;
}

std::int32_t GameClock::GetWeekAt(float t)
{
    return DayOf(t) / kDaysPerWeek - weekBase;
}

std::int32_t GameClock::GetNearestDayWeek()
{
    if (weekFixed)
        return fixedRoundedWeek;
    return GetNearestDayWeekAt(time);
}

std::int32_t GameClock::GetNearestDayWeekAt(float t)
{
    return NearestDayOf(t) / kDaysPerWeek - weekBase;
}

std::int32_t GameClock::GetWeekdayFlags()
{
    return (*weekdayMasks)[GetWeekday()];
}

void GameClock::SetWeekFixed(bool fixed)
{
    if (fixed == weekFixed)
        return;
    fixedWeek = GetWeek();
    fixedRoundedWeek = GetNearestDayWeek();
    weekFixed = fixed;
}

void GameClock::SkipToWeekEnd()
{
    std::int32_t weekday = GetWeekday();
    float hour = GetHourAt(0.0f);
    std::int32_t days = 12 - weekday + (hour < 18.0f ? 1 : 0);
    float jump = static_cast<float>(days % kDaysPerWeek) * kDayLength;
    time += jump;
    skippedTime += jump;
    weekBase = DayOf(time) / kDaysPerWeek;
}

float GameClock::GetGrowthFactor(float x)
{
    float growth = static_cast<float>(std::min(GetWeek(), demandWeekCap)) * demandPerWeek;
    if ((GetWeekdayFlags() & kGrowthWeekdayBits) != 0)
        growth += demandPerWeekday * static_cast<float>(GetWeekday());
    return growth * x + 1.0f;
}

}  // namespace Game
