#pragma once
// StationDebugHooks: how a station's debug selection reaches the station
// debug overlay. The overlay is a HUD element, floors above the model, so a
// station reaches it only through this table, which the overlay installs
// while the library loads (StationDebugOverlay.cpp).
//
// Contract:
// - ToggleSelection: the station becomes the overlay's selected one, or,
//   when it already is, the overlay selects none. Nothing while no overlay
//   has been made (nothing is shown to select in), and nothing when nothing
//   is installed.
// Main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Station;

struct StationDebugHooks
{
    void (*ToggleSelection)(quarn::Ref<Station> station);
};

inline StationDebugHooks g_StationDebugHooks = {
    [](quarn::Ref<Station>) {},
};

}  // namespace Game
