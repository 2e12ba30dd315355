#pragma once
// DemandRule: one rule of a station shape's weekly demand table: from the
// rule's hour of the day, on the weekdays of its mask, passengers for the
// symbol come at `weight` a day at rate 1. Bit d of the mask stands for
// weekday d as the game clock counts them (0-6): 127 every day, 31 the five
// working days 0-4, 96 the weekend days 5 and 6. Read-only once built.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class DemandRule final : public quarn::Object
{
public:
    static constexpr std::int32_t kEveryDay = 127;
    static constexpr std::int32_t kWorkingDays = 31;
    static constexpr std::int32_t kWeekend = 96;

    std::int32_t hour = 0;
    std::int32_t dayMask = 0;
    std::int32_t symbol = 0;
    float weight = 0.0f;

    DemandRule(std::int32_t ruleHour, std::int32_t days, std::int32_t ruleSymbol, float ruleWeight)
        : hour(ruleHour), dayMask(days), symbol(ruleSymbol), weight(ruleWeight)
    {
    }

    std::int32_t GetHour() { return hour; }
    std::int32_t GetDayMask() { return dayMask; }
    std::int32_t GetSymbol() { return symbol; }
    float GetWeight() { return weight; }
    // Whether the rule applies on a day whose weekday bits (the clock's
    // GetWeekdayFlags) are `weekdayBits`.
    bool AppliesTo(std::int32_t weekdayBits) { return (dayMask & weekdayBits) != 0; }

    QUARN_CLASS("Game", DemandRule, quarn::Object)
    {
        QUARN_FIELD(hour);
        QUARN_FIELD(dayMask);
        QUARN_FIELD(symbol);
        QUARN_FIELD(weight);
        QUARN_METHOD(GetHour);
        QUARN_METHOD(GetDayMask);
        QUARN_METHOD(GetSymbol);
        QUARN_METHOD(GetWeight);
        QUARN_METHOD(AppliesTo);
    }
};

}  // namespace Game
