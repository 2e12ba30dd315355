#pragma once
// The values a light refresh derives from a light's settings for rendering,
// and the light's bake flags word. The cameras' light refresh reaches them
// through its RenderLoopHooks (RenderLoopsHooks.cpp installs them).
//
// Both run on the main thread, on a record no job reads (the refresh makes
// a shared record private first).

#include <cstdint>

struct SharedLightData;

// Bake flags of an area light: baked (bit 1), and the global-illumination
// word in the upper 16 bits.
inline constexpr std::uint32_t kAreaLightBakeFlags = 0x20002u;
// What a light that stores no bake word reads as: realtime.
inline constexpr std::uint32_t kDefaultLightBakeFlags = 0x10001u;

// Writes the final colour (linear, intensity applied; the graphics
// settings' linear-intensity switch and the light's colour temperature
// apply when set), the spot cotangent and secant of the half angle and the
// area range; answers the area range. A light of intensity below 0.005
// reaches nowhere: range 0.
float PrecalcLightValues(SharedLightData& light);

// 0x20002 for an area light; otherwise the stored word, 0x10001 when it is 0.
std::uint32_t GetLightBakeFlags(const SharedLightData& light);
