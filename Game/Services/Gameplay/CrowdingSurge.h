#pragma once
// CrowdingSurge: when one station's overflow countdown starts, the game
// pushes other stations that are about to be full over their capacity, so
// a crowded network feels the strain in more than one place at once.
//
// Trigger (station S), over the world's appeared stations with a positive
// capacity:
// - budget = int(mean load / 0.19) - the stations already over capacity,
//   the load of a station being waiting / capacity (0 with no such station:
//   nothing is pushed);
// - candidates: stations not yet pushed, not over capacity, with at least
//   capacity - 1 waiting, in ascending order of load (equal loads in list
//   order);
// - first pass: a candidate with a line that no station pushed so far (nor
//   S) serves is pushed along that line; one with no line uses up one unit
//   of the budget without a push; one whose lines are all covered waits;
// - second pass: the waiting candidates are pushed in order, each along one
//   of its own lines at random, while the budget lasts.
// A pushed station (Station::IsPushed) is never a candidate again.
// Update does nothing. Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Station;

class CrowdingSurge final : public quarn::Object
{
public:
    // Average load per pushed station.
    static constexpr float kLoadPerPush = 0.19f;

    quarn::Ref<quarn::Object> game;

    explicit CrowdingSurge(quarn::Ref<quarn::Object> owner) : game(owner) {}

    void Update() {}
    void Trigger(quarn::Ref<Station> station);
    // int(sum of loads / stations / 0.19) - overFull; 0 without stations.
    static std::int32_t Budget(float loadSum, std::int32_t stations, std::int32_t overFull);

    // Described in CrowdingSurge.cpp.
    QUARN_CLASS("Game", CrowdingSurge, quarn::Object);
};

}  // namespace Game
