/*
 * Turns a fixed weekly demand table into planned passengers and drawn destinations. GetInstance
 * copies the table once into DemandRules, grouped in one ShapeSchedule per origin shape, and
 * GetForShape hands those out. BuildDay and PickDestination read the rules together with the
 * world's clock, stations and seeded random source, and leave the rules unchanged. Both draw from
 * that one source, so the number and order of their calls decide what later draws give.
 */
#include "Game/Simulation/Stations/PeepSchedule.h"

#include <cmath>
#include <string>

#include "Game/Foundation/SeededRandom.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/World/WorldController.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

namespace
{

// One rule as plain data; Build passes the four values to DemandRule in this order.
struct RuleRow
{
    std::int32_t hour;
    std::int32_t dayMask;
    std::int32_t symbol;
    float weight;
};

// One origin shape with its rules. An empty list, as for shape 64, still gives the shape a
// schedule, so GetForShape does not report it.
struct OriginRow
{
    std::int32_t shape;
    std::initializer_list<RuleRow> rules;
};

constexpr std::int32_t kAll = DemandRule::kEveryDay;
constexpr std::int32_t kWork = DemandRule::kWorkingDays;
constexpr std::int32_t kEnd = DemandRule::kWeekend;

// The weekly demand of every origin shape, in table order.
const OriginRow kDemandTable[] = {
    {1,
     {{7, kWork, 4, 1.0f},
      {16, kAll, 2, 1.0f},
      {11, kEnd, 2, 0.75f},
      {10, kAll, 8, 0.25f},
      {14, kEnd, 512, 0.5f},
      {9, kEnd, 256, 0.25f},
      {11, kEnd, 16, 0.25f},
      {9, kEnd, 64, 0.2f},
      {13, kEnd, 64, 0.2f},
      {15, kEnd, 32, 0.4f},
      {11, kWork, 64, 0.1f}}},
    {2, {{18, kAll, 1, 1.0f}, {15, kEnd, 1, 0.75f}, {15, kEnd, 256, 0.25f}, {9, kEnd, 128, 0.25f}}},
    {4, {{17, kWork, 1, 1.0f}, {12, kWork, 2, 0.5f}, {10, kWork, 16, 0.25f}, {13, kWork, 128, 0.25f}}},
    {128, {{9, kWork, 2, 0.25f}, {14, kWork, 4, 0.25f}}},
    {16, {{10, kWork, 4, 0.5f}}},
    {256, {{12, kWork, 2, 0.5f}, {15, kEnd, 1, 0.5f}}},
    {8, {{4, kAll, 1, 0.25f}, {16, kAll, 1, 0.25f}}},
    {512, {{8, kAll, 1, 0.25f}, {16, kAll, 1, 0.25f}, {13, kEnd, 1, 0.5f}, {14, kWork, 4, 0.1f}, {20, kEnd, 1, 0.4f}}},
    {64, {}},
    {32, {{21, kEnd, 1, 2.0f}}},
};

// The rate of day `day`: above 1, the first week ramps from 1 toward it.
float RampedRate(float rate, std::int32_t day)
{
    // A rate of 1 or less never ramps, and from day 7 on the full rate holds.
    if (rate <= 1.0f || day > 6)
        return rate;
    // The sine is 0 on day 0 and about 0.76 on day 6, so a rate of 2 starts at 1 and reaches about
    // 1.76 before the jump to 2.
    const float s = std::sin(static_cast<float>(day) / 7.0f);
    return s * rate + (1.0f - s);
}

}  // namespace

// ---- ShapeSchedule ----

Ref<ShapeSchedule::PlanList> ShapeSchedule::BuildDay(Ref<WorldController> world, float rate)
{
    auto plans = quarn::New<PlanList>();
    Ref<GameClock> clock = world->GetClock();
    const std::int32_t day = clock->GetDay();
    const float x = RampedRate(rate, day);
    const float growth = clock->GetGrowthFactor(kGrowthRate);
    const std::int32_t weekdayBits = clock->GetWeekdayFlags();
    const float hourOfDay = clock->GetHourOfDay();
    for (Ref<DemandRule> rule : *rules)
    {
        if (!rule->AppliesTo(weekdayBits))
            continue;
        const float f = x * kDailyRate * growth * rule->GetWeight();
        const float whole = std::floor(f);
        std::int32_t n = static_cast<std::int32_t>(whole);
        // The draw comes before the hour test below, so the number of draws does not depend on the
        // hour at which the day is planned. With f = 1.25 one passenger is sure and a second has a
        // chance of one in four.
        if (world->random->RangeFloat(1.0f) < f - whole)
            ++n;
        // A rule whose hour has begun is skipped: at 7.0 the rule for hour 7 no longer counts.
        if (!(hourOfDay < static_cast<float>(rule->GetHour())) || n <= 0)
            continue;
        for (std::int32_t i = 0; i < n; ++i)
        {
            // An hour past midnight lands on the following day: the stamp
            // counts hours from the start of the game either way.
            std::int32_t stamp = day * 24 + rule->GetHour() + kHoursApart * i;
            if (stamp == 0)
                stamp = 1;
            plans->Add(quarn::New<PlannedPeep>(world, rule->GetSymbol(), stamp));
        }
    }
    return plans;
}

std::int32_t ShapeSchedule::PickDestination(Ref<WorldController> world)
{
    float sum = 0.0f;
    for (Ref<DemandRule> rule : *rules)
        if (world->HasStationOfType(rule->GetSymbol()))
            sum += rule->GetWeight();
    if (sum <= 0.0f)
        return 0;
    // Shape 4 with only symbols 1, 2 and 128 on the map sums to 1.0 + 0.5 + 0.25 = 1.75. A draw of
    // 0.8 gives r = 1.4; taking off 1.0 leaves 0.4, taking off 0.5 goes below zero, so symbol 2 is
    // picked. Hours and day masks play no part.
    float r = world->random->RangeFloat(1.0f) * sum;
    for (Ref<DemandRule> rule : *rules)
    {
        if (!world->HasStationOfType(rule->GetSymbol()))
            continue;
        r -= rule->GetWeight();
        if (r <= 0.0f)
            return rule->GetSymbol();
    }
    // Rounding left a sliver past the last weight: it belongs to the last.
    for (std::int32_t i = rules->Count() - 1; i >= 0; --i)
        if (world->HasStationOfType((*rules)[i]->GetSymbol()))
            return (*rules)[i]->GetSymbol();
    return 0;
}

void ShapeSchedule::QuarnDescribe(quarn::ClassBuilder<ShapeSchedule>& quarnBuilder)
{
    QUARN_FIELD(rules);
    QUARN_METHOD(GetRules);
    QUARN_METHOD(AddRule);
    QUARN_METHOD(BuildDay);
    QUARN_METHOD(PickDestination);
}

// ---- PeepSchedule ----

Ref<PeepSchedule> PeepSchedule::GetInstance()
{
    if (!s_Instance)
    {
        s_Instance = quarn::New<PeepSchedule>();
        s_Instance->Build();
    }
    return s_Instance;
}

void PeepSchedule::Build()
{
    for (const OriginRow& origin : kDemandTable)
    {
        auto schedule = quarn::New<ShapeSchedule>();
        for (const RuleRow& row : origin.rules)
            schedule->AddRule(quarn::New<DemandRule>(row.hour, row.dayMask, row.symbol, row.weight));
        schedules->Add(origin.shape, schedule);
    }
}

Ref<ShapeSchedule> PeepSchedule::GetForShape(std::int32_t shape)
{
    Ref<ShapeSchedule> schedule;
    if (schedules->TryGetValue(shape, schedule))
        return schedule;
    if (!reported->Contains(shape))
    {
        reported->Add(shape);
        OmbraEngine::Debug::LogError(quarn::Str("PeepSchedule: no passenger schedule for station shape " +
                                                std::to_string(shape) + "; its stations spawn nobody"));
    }
    // Shared by all unknown shapes: a rule added to it would count for each of them.
    return none;
}

Ref<quarn::List<std::int32_t>> PeepSchedule::GetShapes()
{
    auto shapes = quarn::New<quarn::List<std::int32_t>>();
    for (auto [shape, schedule] : *schedules)
        shapes->Add(shape);
    return shapes;
}

void PeepSchedule::QuarnDescribe(quarn::ClassBuilder<PeepSchedule>& quarnBuilder)
{
    QUARN_STATIC_FIELD(s_Instance, quarn::FieldFlags::Private);
    QUARN_FIELD(schedules);
    QUARN_FIELD(none);
    QUARN_FIELD(reported);
    QUARN_METHOD(GetInstance);
    QUARN_METHOD(GetForShape);
    QUARN_METHOD(GetShapes);
    QUARN_METHOD(Build, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::ShapeSchedule);
QUARN_DEFINE(Game::PeepSchedule);
