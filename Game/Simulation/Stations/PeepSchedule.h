#pragma once
// PeepSchedule and ShapeSchedule: the weekly demand of every station shape.
// PeepSchedule is one shared table from origin shape to its ShapeSchedule,
// the ordered DemandRules of passengers leaving stations of that shape; a
// station builds each day's planned passengers from its shape's schedule
// (Station::SpawnDuePeeps) and picks destinations for extra passengers from
// it (Station::PushToOverflow).
//
// Contract:
// - The table is built on first use, its ten origin shapes in the order
//   1, 2, 4, 128, 16, 256, 8, 512, 64, 32; shape 64 has no rules (its
//   stations spawn nobody).
// - GetForShape of a shape the table does not hold reports it once (per
//   shape) and returns an empty schedule: such a station spawns nobody.
// - BuildDay (world, rate) plans today's passengers: the rate ramps up over
//   the first week, grows with the weeks played (the clock's growth factor
//   for 0.08), and each rule of today's weekday whose hour is still to come
//   gives floor(f) passengers, one more with chance frac(f), two hours
//   apart, f = rate x growth x weight. One draw of the world's seeded source
//   per rule of the day, so a replay plans the same day.
// - PickDestination (world) draws one destination among the rules whose
//   symbol has an appeared station, weighted by the rules' weights; 0 when
//   there is none. One draw of the world's seeded source, none when there is
//   no candidate.
// Main thread only.

#include <cstdint>

#include "Game/Services/Gameplay/DemandRule.h"
#include "Game/Services/Gameplay/PlannedPeep.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class WorldController;

class ShapeSchedule final : public quarn::Object
{
public:
    using RuleList = quarn::List<quarn::Ref<DemandRule>>;
    using PlanList = quarn::List<quarn::Ref<PlannedPeep>>;

    // The daily base rate and its weekly growth.
    static constexpr float kDailyRate = 1.0f;
    static constexpr float kGrowthRate = 0.08f;
    // Passengers of one rule come this many hours apart.
    static constexpr std::int32_t kHoursApart = 2;

    quarn::Ref<RuleList> rules = quarn::New<RuleList>();

    quarn::Ref<RuleList> GetRules() { return rules; }
    void AddRule(quarn::Ref<DemandRule> rule) { rules->Add(rule); }
    quarn::Ref<PlanList> BuildDay(quarn::Ref<WorldController> world, float rate);
    std::int32_t PickDestination(quarn::Ref<WorldController> world);

    // Described in PeepSchedule.cpp.
    QUARN_CLASS("Game", ShapeSchedule, quarn::Object);
};

class PeepSchedule final : public quarn::Object
{
public:
    using ScheduleTable = quarn::Dictionary<std::int32_t, quarn::Ref<ShapeSchedule>>;

    quarn::Ref<ScheduleTable> schedules = quarn::New<ScheduleTable>();
    // The empty schedule of unknown shapes, and the shapes reported so far.
    quarn::Ref<ShapeSchedule> none = quarn::New<ShapeSchedule>();
    quarn::Ref<quarn::List<std::int32_t>> reported = quarn::New<quarn::List<std::int32_t>>();

    static quarn::Ref<PeepSchedule> GetInstance();
    quarn::Ref<ShapeSchedule> GetForShape(std::int32_t shape);
    // The origin shapes in table order.
    quarn::Ref<quarn::List<std::int32_t>> GetShapes();

    // Described in PeepSchedule.cpp.
    QUARN_CLASS("Game", PeepSchedule, quarn::Object);

private:
    static inline quarn::Ref<PeepSchedule> s_Instance;
    void Build();
};

}  // namespace Game
