#pragma once
// GameClock: the game time of one world, in time units (a day is 20 units of
// 24 hours, a week 7 days). The world creates it, advances it each frame by
// the game time that passed (TimeStep::GetScaledDelta: nothing while paused,
// twice as much at the fast speed) and resets it when a game restarts;
// everyone else reads days, hours and weeks from it.
//
// Time is expected to be non-negative: the hour and week arithmetic
// (fmod, floor) gives meaningless values below 0. SetTime stores what it is
// given; a stored world with a negative time is refused by its reader.
//
// The calendar (days, hours, weekdays, weeks, the jump to the end of a week,
// freezing the week, the growth factor) is defined in
// Game/Hud/GameClockCalendar.cpp, the HUD's part of the class.
//
// - Weeks count from `weekBase`: the jump to the end of a week restarts them
//   at 0. While `weekFixed` is set the week getters return the frozen values
//   taken when it was set.
// - `weekdayMasks` holds one bit mask per weekday, bit d for weekday d: the
//   five working days (0-4) carry a bit among the low five, which the growth
//   factor tests; the weekend (5, 6) does not.
// - `HourEventsEnabled` is read by the clock's hourly step; the HUD clock sets
//   and clears it.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/TimeStep.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GameClock final : public quarn::Object
{
public:
    static constexpr float kDayLength = 20.0f;
    static constexpr float kHoursPerDay = 24.0f;
    static constexpr std::int32_t kDaysPerWeek = 7;
    // 05:00 of day 0: where every world's clock starts.
    static constexpr float kWorldStartTime = 4.1666665f;

    float startTime = 0.0f;
    float time = 0.0f;
    float skippedTime = 0.0f;  // the part of `time` that came from week jumps
    quarn::Ref<quarn::Array<std::int32_t>> weekdayMasks;
    bool weekFixed = false;
    std::int32_t fixedWeek = 0;
    std::int32_t fixedRoundedWeek = 0;
    std::int32_t weekBase = 0;
    bool flag = false;  // stored and returned only (get_Flag / set_Flag)
    float demandPerWeek = 0.2f;
    float demandPerWeekday = 0.06f;
    std::int32_t demandWeekCap = 24;
    bool HourEventsEnabled = false;

    explicit GameClock(float start = kWorldStartTime);

    // time += the step's game time (GetScaledDelta); the new time.
    float Advance(quarn::Ref<TimeStep> step);
    float GetTime() { return time; }
    void SetTime(float t) { time = t; }
    // fmod(time, 20) / 20 * 24: the hour of day, 0..24; the world's hourly
    // step takes its whole part.
    float GetHourOfDay();
    // The frozen week when fixed, else DayOf(time) / 7 - weekBase.
    std::int32_t GetWeek();
    // Back to the start time with nothing skipped, weeks counted from 0 and
    // the frozen week values 0; whether the week is fixed stays as it is.
    void Reset();

    // ---- Calendar (Game/Hud/GameClockCalendar.cpp) ----
    static float get_DayLength() { return kDayLength; }
    // floor(t / 20).
    static std::int32_t DayOf(float t);
    // t / 20 rounded to the nearest integer, halves to the even neighbour.
    static std::int32_t NearestDayOf(float t);
    std::int32_t GetDay();
    // GetDay mod 7: 0..6 for non-negative time.
    std::int32_t GetWeekday();
    // fmod(time + offset, 20) / 20 * 24: the hour of day, 0..24.
    float GetHourAt(float offset);
    // (time + offset) / 20 * 24, not wrapped.
    float GetTotalHoursAt(float offset);
    std::int32_t GetWeekAt(float t);
    std::int32_t GetNearestDayWeek();
    std::int32_t GetNearestDayWeekAt(float t);
    std::int32_t GetWeekdayFlags();
    float GetPlayedTime() { return time - skippedTime; }
    bool get_IsWeekFixed() { return weekFixed; }
    // On a change, freezes the current week values first, then stores the
    // flag; releasing keeps the frozen values until the next fixing.
    void SetWeekFixed(bool fixed);
    // Jumps whole days to weekday 6 (hour before 18) or 5, keeping the hour
    // of day; the jump counts as skipped time and weeks restart at 0.
    void SkipToWeekEnd();
    // (min(week, cap) * week growth, plus weekday growth * weekday when the
    // weekday's mask has a bit among the low five) * x + 1.
    float GetGrowthFactor(float x);
    bool get_Flag() { return flag; }
    void set_Flag(bool value) { flag = value; }

    QUARN_CLASS("Game", GameClock, quarn::Object)
    {
        QUARN_FIELD(startTime);
        QUARN_FIELD(time);
        QUARN_FIELD(skippedTime);
        QUARN_FIELD(weekdayMasks);
        QUARN_FIELD(weekFixed);
        QUARN_FIELD(fixedWeek);
        QUARN_FIELD(fixedRoundedWeek);
        QUARN_FIELD(weekBase);
        QUARN_FIELD(flag);
        QUARN_FIELD(demandPerWeek);
        QUARN_FIELD(demandPerWeekday);
        QUARN_FIELD(demandWeekCap);
        QUARN_FIELD(HourEventsEnabled);
        QUARN_METHOD(Advance);
        QUARN_METHOD(GetTime);
        QUARN_METHOD(SetTime);
        QUARN_METHOD(GetHourOfDay);
        QUARN_METHOD(GetWeek);
        QUARN_METHOD(Reset);
        QUARN_METHOD(get_DayLength);
        QUARN_METHOD(DayOf);
        QUARN_METHOD(NearestDayOf);
        QUARN_METHOD(GetDay);
        QUARN_METHOD(GetWeekday);
        QUARN_METHOD(GetHourAt);
        QUARN_METHOD(GetTotalHoursAt);
        QUARN_METHOD(GetWeekAt);
        QUARN_METHOD(GetNearestDayWeek);
        QUARN_METHOD(GetNearestDayWeekAt);
        QUARN_METHOD(GetWeekdayFlags);
        QUARN_METHOD(GetPlayedTime);
        QUARN_METHOD(get_IsWeekFixed);
        QUARN_METHOD(SetWeekFixed);
        QUARN_METHOD(SkipToWeekEnd);
        QUARN_METHOD(GetGrowthFactor);
        QUARN_METHOD(get_Flag);
        QUARN_METHOD(set_Flag);
    }
};

}  // namespace Game
