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
// - Until the director has installed the table (a program without the
//   Audio floor), the clock reads 0 and events go nowhere: a model without
//   sound is still a whole model.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Station;

struct SoundHooks
{
    double (*GetDspTime)();
    void (*PostStationEvent)(std::uint64_t kind, quarn::Ref<Station> station, std::int32_t value, double time);
};

inline SoundHooks g_SoundHooks = {
    []() { return 0.0; },
    [](std::uint64_t, quarn::Ref<Station>, std::int32_t, double) {},
};

}  // namespace Game
