/*
 * Accumulates scaled step time into one running value and derives the hour and the week from it on
 * request.
 */
#include "Game/Network/GameClock.h"

#include <cmath>

namespace Game
{

GameClock::GameClock(float start)
    : startTime(start), time(start), weekdayMasks(quarn::Array<std::int32_t>::New(kDaysPerWeek))
{
    for (std::int32_t day = 0; day < kDaysPerWeek; ++day)
        (*weekdayMasks)[day] = 1 << day;
}

float GameClock::Advance(quarn::Ref<TimeStep> step)
{
    time += step->GetScaledDelta();
    return time;
}

float GameClock::GetHourOfDay()
{
    return std::fmod(time, kDayLength) / kDayLength * kHoursPerDay;
}

void GameClock::Reset()
{
    time = startTime;
    skippedTime = 0.0f;
    weekBase = 0;
    fixedWeek = 0;
    fixedRoundedWeek = 0;
}

std::int32_t GameClock::GetWeek()
{
    if (weekFixed)
        return fixedWeek;
    // Time 150 is day 7, so the integer division gives week 1 before weekBase is taken off; days 8
    // to 13 give the same.
    return DayOf(time) / kDaysPerWeek - weekBase;
}

}  // namespace Game

QUARN_DEFINE(Game::GameClock);
