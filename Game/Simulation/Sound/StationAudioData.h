#pragma once
// StationAudioData: one station of a line event's walk along its line, as
// the line sounds read it: the station and its place in the walk (0, 1, 2,
// ...), or a negative order for a station the walk did not number. A value:
// copied on assignment.
//
// The line events on the sound floor list their stations as LineStopEntry
// records (GameEvent.h) of the same two fields; FromStop reads one.
// Main thread only (the pan reads the station's place on screen).

#include <cstdint>

#include "Game/Audio/GameEvent.h"
#include "Game/Simulation/Stations/Station.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

struct StationAudioData
{
    quarn::Ref<Station> station;
    std::int32_t order = 0;

    StationAudioData() = default;
    StationAudioData(quarn::Ref<Station> station, std::int32_t order) : station(station), order(order) {}
    static StationAudioData FromStop(const LineStopEntry& stop) { return {stop.station, stop.order}; }

    quarn::Ref<Station> GetStation() const { return station; }
    std::int32_t GetOrder() const { return order; }
    bool HasNoOrder() const { return order < 0; }
    // The station's stereo position, 0 (left) to 1 (right); a null station
    // raises NullReferenceException.
    float GetPan() const { return station->GetScreenPan(); }

    QUARN_STRUCT("Game", StationAudioData)
    {
        QUARN_FIELD(station);
        QUARN_FIELD(order);
    }
};

}  // namespace Game
