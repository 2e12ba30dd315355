#pragma once
// SoundHooks: how the model makes itself heard. The sound director and its
// game events stand on the presentation floor (Audio), above the model, so
// stations reach them only through this table, which the director installs
// while the library loads (SoundDirector.cpp).
//
// Contract:
// - GetDspTime: the director's audio clock, the time every event is stamped
//   from (callers add their offset).
// - PostStationEvent: one event of `kind` about the station with `value`
//   (a shape for shape changes, else 0) at audio time `time`; the director
//   reads the station's pan, level, overflow and interchange state as it
//   builds the event.
// - PostPassengerEvent: the same for an event about a passenger at the
//   station (a spawn, an over-capacity tick), with the line it will ride
//   first when it has one (else null).
// - PostVehicleEvent: one event of `kind` about the vehicle at audio time
//   `time` (the director reads the vehicle's train, line and place).
// - PostTrainEvent: the same with the station it concerns (may be null) and
//   the event's flag (a train's stop decision); PostTransferEvent: an event
//   about a passenger moving between the station and the vehicle, with its
//   flag (a transfer, a passenger that has changed before).
// - PostLinkEvent: one event of `kind` stamped with the clock (may be
//   null), about the line (may be null), at audio time `time` with the pan
//   and volume given (a shown link report).
// - PostLineEvent: one line event (kind 32) with the line-event code, about
//   the line and the station (may be null), at audio time `time`; the
//   director reads the line's counts and stops as it builds the event.
// - The vehicles' pan gains: CreatePanGains makes the per-channel gains of a
//   vehicle's sound on the toolkit's shared voice player (null without the
//   sound floor), SetPanGain sets one channel's gain, ReleasePanGains unhooks
//   them from the player; both take null and then do nothing.
// - Until the director has installed the table (a program without the
//   Audio floor), the clock reads 0 and events go nowhere: a model without
//   sound is still a whole model.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Carriage;
class GameClock;
class Peep;
class Station;
class TransitLine;

struct SoundHooks
{
    double (*GetDspTime)();
    void (*PostStationEvent)(std::uint64_t kind, quarn::Ref<Station> station, std::int32_t value, double time);
    void (*PostPassengerEvent)(std::uint64_t kind, quarn::Ref<Peep> passenger, quarn::Ref<Station> station,
                               quarn::Ref<TransitLine> line, double time);
    void (*PostVehicleEvent)(std::uint64_t kind, quarn::Ref<Carriage> vehicle, double time);
    void (*PostTrainEvent)(std::uint64_t kind, quarn::Ref<Carriage> vehicle, quarn::Ref<Station> station, bool flag,
                           double time);
    void (*PostTransferEvent)(std::uint64_t kind, quarn::Ref<Peep> passenger, quarn::Ref<Station> station,
                              quarn::Ref<Carriage> vehicle, bool flag, double time);
    void (*PostLinkEvent)(std::uint64_t kind, quarn::Ref<GameClock> clock, quarn::Ref<TransitLine> line, double time,
                          float pan, float volume);
    quarn::Ref<quarn::Object> (*CreatePanGains)();
    void (*SetPanGain)(quarn::Ref<quarn::Object> gains, std::int32_t channel, float gain);
    void (*ReleasePanGains)(quarn::Ref<quarn::Object> gains);
    void (*PostLineEvent)(std::int32_t code, quarn::Ref<TransitLine> line, quarn::Ref<Station> station, double time);
};

inline SoundHooks g_SoundHooks = {
    []() { return 0.0; },
    [](std::uint64_t, quarn::Ref<Station>, std::int32_t, double) {},
    [](std::uint64_t, quarn::Ref<Peep>, quarn::Ref<Station>, quarn::Ref<TransitLine>, double) {},
    [](std::uint64_t, quarn::Ref<Carriage>, double) {},
    [](std::uint64_t, quarn::Ref<Carriage>, quarn::Ref<Station>, bool, double) {},
    [](std::uint64_t, quarn::Ref<Peep>, quarn::Ref<Station>, quarn::Ref<Carriage>, bool, double) {},
    [](std::uint64_t, quarn::Ref<GameClock>, quarn::Ref<TransitLine>, double, float, float) {},
    []() { return quarn::Ref<quarn::Object>(); },
    [](quarn::Ref<quarn::Object>, std::int32_t, float) {},
    [](quarn::Ref<quarn::Object>) {},
    [](std::int32_t, quarn::Ref<TransitLine>, quarn::Ref<Station>, double) {},
};

}  // namespace Game
