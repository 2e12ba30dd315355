#pragma once
// What the station spawner's tests build maps from: zone definitions with
// candidate points and rules, waves of station types, the station types by
// value, and two seeds whose next draw is known (the generator's step
// solved backwards), so a test can steer one draw of the game's source.

#include <cstdint>
#include <vector>

#include "Game/Network/Maps/SpawnZoneDef.h"
#include "Game/Network/World/StationSpawner.h"
#include "Game/Services/Gameplay/MapScheduleEntry.h"
#include "Game/Simulation/Map/ShapeRule.h"
#include "ScriptingApi/Math/Vectors.h"

namespace GameTests::spawner_test_support
{

inline constexpr std::int32_t kCircle = 1;
inline constexpr std::int32_t kTriangle = 2;
inline constexpr std::int32_t kSquare = 4;
inline constexpr std::int32_t kCross = 8;
inline constexpr std::int32_t kDiamond = 16;
inline constexpr std::int32_t kStar = 256;
inline constexpr std::int32_t kSpecial = Game::StationSpawner::kSpecialType;

// The next draw of a SeededRandom set to these seeds is 0, and 0.99 of the
// range.
inline constexpr std::int32_t kDrawsZero = 2088216195;
inline constexpr std::int32_t kDrawsHigh = 1530245434;

// A rule of a zone: mask, weight, limit (-1 none) and first day (-1 always).
struct Rule
{
    std::int32_t mask;
    float weight;
    std::int32_t maxCount = -1;
    std::int32_t fromDay = -1;
};

inline quarn::Ref<Game::SpawnZoneDef> ZoneDef(std::int32_t id, std::vector<OmbraEngine::Vector2> points,
                                              std::vector<Rule> rules)
{
    auto zone = quarn::New<Game::SpawnZoneDef>();
    zone->SetId(id);
    for (const Rule& r : rules)
    {
        auto rule = quarn::New<Game::ShapeRule>();
        rule->SetShapeMask(r.mask);
        rule->SetWeight(r.weight);
        rule->SetMaxCount(r.maxCount);
        rule->SetFromDay(r.fromDay);
        zone->GetRules()->Add(rule);
    }
    auto candidates = quarn::Array<OmbraEngine::Vector2>::New(static_cast<std::int32_t>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        (*candidates)[static_cast<std::int32_t>(i)] = points[i];
    zone->SetCandidates(candidates);
    return zone;
}

// A wave of the types over `days` with the jitter.
inline quarn::Ref<Game::MapScheduleEntry> Wave(std::int32_t days, float jitter, std::vector<std::int32_t> types)
{
    auto entry = quarn::New<Game::MapScheduleEntry>();
    entry->set_Interval(days);
    entry->set_Spread(jitter);
    for (std::int32_t type : types)
        entry->get_Kinds()->Add(type);
    return entry;
}

}  // namespace GameTests::spawner_test_support
