#pragma once
// The texel encodings the kit writes (and their decoders, for tests and
// tools): shared-exponent RGB9E5 (9-bit mantissas of red, green and blue in
// bits 0-26, the 5-bit exponent, bias 15, in bits 27-31), RGBM over the
// range 5 (linear rgb = rgb x a x 5, each byte / 255) and the directionality
// texel (x, y, z of the direction as n * 127.5 + 127.5, its strength x 255
// in the fourth byte). Pure functions; any thread.

#include <cstdint>

namespace Enlighten
{
constexpr float kRgbmRange = 5.0f;

uint32_t EncodeRgb9e5(const float* rgb);
void DecodeRgb9e5(uint32_t texel, float (&rgb)[3]);
uint32_t EncodeRgbm(const float* rgb);
void DecodeRgbm(uint32_t texel, float (&rgb)[3]);
uint32_t EncodeDirection(const float* directionAndStrength);
// An RGBX normal texel as a unit vector (zero texels give (0, 0, 1)).
void DecodeRgbxNormal(uint32_t texel, float (&normal)[3]);
uint32_t EncodeRgbxNormal(const float* normal);
}  // namespace Enlighten
