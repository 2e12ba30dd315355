#pragma once
// HudSoundHooks: what the sound modules ask of the HUD's widgets. The HUD
// stands above the sound floor, so its line buttons install the answer
// while the library loads (LineButton.cpp).
//
// Contract:
// - g_LineButtonSlotQuery (object): the colour slot of a HUD line button,
//   -1 for any other object (and for null). Until installed every object
//   reads -1.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

using LineButtonSlotQuery = std::int32_t (*)(quarn::Ref<quarn::Object> subject);
inline LineButtonSlotQuery g_LineButtonSlotQuery = nullptr;

}  // namespace Game
