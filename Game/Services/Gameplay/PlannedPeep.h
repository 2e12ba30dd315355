#pragma once
// PlannedPeep: one passenger planned for a station: its symbol, the game
// time of its planning hour, the moment it is placed at the station, and the
// passenger itself once somebody asks for it. Stations keep these in their
// pending list from the day they are planned until the look-ahead drops them
// or the station places the passenger (Station::SpawnDuePeeps).
//
// Contract:
// - hourTime = hour x 0.8333333 (a day is 20 game units of 24 hours);
//   dueTime is the world's beat time of that hour for a spawn (kind 64) of
//   the symbol, which the music may move a little off the hour.
// - GetOrCreatePeep makes the passenger once, with the world's theme and its
//   next passenger id, and returns that same passenger on every later call.
//   A highlighted plan gives a highlighted passenger.
// - appeared: the look-ahead accepted the plan (the passenger's spawn was
//   announced); scripted: a scripted game action added it, so it comes even
//   where nobody could travel to its symbol yet.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Peep;
class WorldController;

class PlannedPeep final : public quarn::Object
{
public:
    // The beat-time kind of a passenger's spawn.
    static constexpr std::uint64_t kSpawnKind = 64;

    std::int32_t symbol = 0;
    float hourTime = 0.0f;
    float dueTime = 0.0f;
    quarn::Ref<Peep> peep;
    bool appeared = false;
    bool scripted = false;
    bool highlighted = false;

    // A passenger for `symbol` at hour stamp `hour` (hours since the start
    // of the game).
    PlannedPeep(quarn::Ref<WorldController> world, std::int32_t planSymbol, std::int32_t hour);

    std::int32_t GetSymbol() { return symbol; }
    float GetHourTime() { return hourTime; }
    float GetDueTime() { return dueTime; }
    bool GetAppeared() { return appeared; }
    void SetAppeared(bool value) { appeared = value; }
    bool GetScripted() { return scripted; }
    void SetScripted(bool value) { scripted = value; }
    bool GetHighlighted() { return highlighted; }
    void SetHighlighted(bool value) { highlighted = value; }
    quarn::Ref<Peep> GetOrCreatePeep(quarn::Ref<WorldController> world);

    // Described in PlannedPeep.cpp.
    QUARN_CLASS("Game", PlannedPeep, quarn::Object);
};

}  // namespace Game
