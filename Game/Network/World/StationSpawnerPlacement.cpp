// StationSpawner::PlaceStation: one station of a type at an hour, placed in
// a zone drawn by the zones' weights, or (for a special type drawn as an
// upgrade) one station of a zone turned into that type at the hour.
//
// Steps, in the order of the draws (every draw from the game's source):
// 1-2. the type (typeQueue for 0, the special queue for kSpecialType, and
//      then the upgrade chance for the upgrade types);
// 3.   every zone's availability, weight and limit: the placement list, the
//      upgrade list and the fallback list;
// 4.   a zone drawn by weight from the upgrade or the placement list;
// 5.   else the zone-mode fallback (the zone with the best fallback score)
//      or a zone drawn from the fallback list;
// 6.   a valid point (drawn) or the zone's fallback candidate, and the new
//      station through the world;
// 7.   or, in upgrade mode, a station drawn by weight among the zone's
//      stations of the upgrade masks, scheduled to become the type;
// 8.   the appearance burst of a new station that is there at once, and the
//      queue entries taken.

#include <cstdint>

#include "Game/Network/World/StationSpawner.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

bool StationSpawner::IsUpgradeType(std::int32_t type)
{
    for (std::int32_t upgrade : kUpgradeTypes)
        if (type == upgrade)
            return true;
    return false;
}

bool StationSpawner::HasUpgradeCandidates(Ref<SpawnZone> zone)
{
    for (std::int32_t mask : kUpgradeMasks)
        if ((mask & kUpgradeMaskFilter) != 0 && zone->CountStationsSharing(mask) >= 2)
            return true;
    return false;
}

Ref<SpawnZone> StationSpawner::ChooseWeighted(Ref<ZoneList> list, float total, std::int32_t type, std::int32_t day)
{
    float r = Random()->RangeFloat(0.0f, total);
    for (const Ref<SpawnZone>& zone : *list)
    {
        r -= zone->GetWeight(type, day);
        if (r <= 0.0f)
            return zone;
    }
    // Rounding left r above 0: the last zone.
    return (*list)[list->Count() - 1];
}

Ref<Station> StationSpawner::PlaceIn(Ref<SpawnZone> zone, std::int32_t type, std::int32_t hour, bool flag)
{
    OmbraEngine::Vector2 position;
    if (zone->GetValidCount() > 0)
        position = zone->GetValidPoint(Random()->NextInt(zone->GetValidCount()));
    else if (zone->GetFallbackIndex() >= 0)
        position = (*zone->candidates)[zone->GetFallbackIndex()];
    else
        return nullptr;
    Ref<Station> station = world->AddStation(type, hour, flag, -1, false, position);
    zone->GetStations()->Add(station);
    return station;
}

Ref<Station> StationSpawner::UpgradeIn(Ref<SpawnZone> zone, std::int32_t type, std::int32_t hour)
{
    // The stations of every mask that has two or more of them, mask by mask.
    auto pool = quarn::New<StationList>();
    for (std::int32_t mask : kUpgradeMasks)
    {
        if ((mask & kUpgradeMaskFilter) == 0 || zone->CountStationsSharing(mask) < 2)
            continue;
        for (const Ref<Station>& station : *zone->GetStations())
            if ((station->GetShape() & mask) != 0)
                pool->Add(station);
    }
    if (pool->Count() == 0)
        return nullptr;
    float total = 0.0f;
    for (const Ref<Station>& station : *pool)
        total += station->GetSpawnFactor();
    float r = Random()->RangeFloat(0.0f, total);
    Ref<Station> chosen = (*pool)[pool->Count() - 1];
    for (const Ref<Station>& station : *pool)
    {
        r -= station->GetSpawnFactor();
        if (r <= 0.0f)
        {
            chosen = station;
            break;
        }
    }
    chosen->ScheduleShapeChange(type, hour);
    return chosen;
}

Ref<Station> StationSpawner::PlaceStation(std::int32_t hour, std::int32_t type, bool zoneMode, bool announce, bool flag)
{
    if (!world)
        return nullptr;
    // 1-2. The type, and whether it upgrades a station instead.
    const bool fromTypeQueue = type == 0;
    if (fromTypeQueue)
    {
        if (typeQueue->Count() == 0)
            return nullptr;
        type = (*typeQueue)[0];
    }
    const bool fromSpecialQueue = type == kSpecialType;
    bool upgrade = false;
    if (fromSpecialQueue)
    {
        if (specialQueue->Count() == 0)
            return nullptr;
        type = (*specialQueue)[specialQueue->Count() - 1];
        upgrade = IsUpgradeType(type) && Random()->RangeFloat(0.0f, 1.0f) < kUpgradeChance;
    }

    // 3. The zones that may take the type, by their weights.
    const float t = static_cast<float>(hour) * kHourLength;
    const std::int32_t day = hour / kHoursPerDay;
    auto placing = quarn::New<ZoneList>();
    auto upgrading = quarn::New<ZoneList>();
    auto fallback = quarn::New<ZoneList>();
    float placingSum = 0.0f;
    float upgradingSum = 0.0f;
    for (const Ref<SpawnZone>& zone : *zones)
    {
        const std::int32_t available = zone->Availability(world, zoneMode, t);
        const bool upgradable = upgrade && HasUpgradeCandidates(zone);
        if (available > 0 || upgradable)
        {
            const float w = zone->GetWeight(type, day);
            if (w > 0.0f && zone->MayTakeMore(type, day))
            {
                if (upgradable)
                {
                    upgrading->Add(zone);
                    upgradingSum += w;
                }
                if (available > 0)
                {
                    placing->Add(zone);
                    placingSum += w;
                }
            }
        }
        else if (zone->GetLimit(type, day) != 0)
            fallback->Add(zone);
    }

    // 4-5. The zone.
    Ref<SpawnZone> chosen;
    if (placingSum != 0.0f || upgradingSum != 0.0f)
    {
        upgrade = upgrade && upgrading->Count() > 0;
        chosen = upgrade ? ChooseWeighted(upgrading, upgradingSum, type, day)
                         : ChooseWeighted(placing, placingSum, type, day);
    }
    else
    {
        upgrade = false;
        if (zoneMode)
        {
            float best = 0.0f;
            for (const Ref<SpawnZone>& zone : *zones)
                if (zone->GetFallbackIndex() >= 0 && zone->GetFallbackScore() > best)
                {
                    best = zone->GetFallbackScore();
                    chosen = zone;
                }
        }
        else if (fallback->Count() > 0)
            chosen = (*fallback)[Random()->NextInt(fallback->Count())];
    }
    if (!chosen)
        return nullptr;

    // 6-7. The station.
    Ref<Station> station = upgrade ? UpgradeIn(chosen, type, hour) : PlaceIn(chosen, type, hour, flag);
    if (!station)
        return nullptr;
    // 8.
    if (!upgrade && announce && station->HasAppeared())
        station->RequestBurst();
    if (fromTypeQueue)
        typeQueue->RemoveAt(0);
    if (fromSpecialQueue)
        specialQueue->RemoveAt(specialQueue->Count() - 1);
    return station;
}

}  // namespace Game
