#include "Game/Network/GameClock.h"

namespace Game
{

GameClock::GameClock(float start)
    : startTime(start), time(start), weekdayMasks(quarn::Array<std::int32_t>::New(kDaysPerWeek))
{
    for (std::int32_t day = 0; day < kDaysPerWeek; ++day)
        (*weekdayMasks)[day] = 1 << day;
}

std::int32_t GameClock::GetWeek()
{
    if (weekFixed)
        return fixedWeek;
    return DayOf(time) / kDaysPerWeek - weekBase;
}

}  // namespace Game

QUARN_DEFINE(Game::GameClock);
