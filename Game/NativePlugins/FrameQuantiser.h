#pragma once
// The palette quantiser of the game's clip encoder: one RGBA frame becomes
// 8-bit palette indices and a palette of 255 colours learnt by NeuQuant
// (NeuQuant.h) with one pixel in ten sampled (every pixel below 503).
//
// Contract:
// - `frame` holds width x height pixels of 4 bytes (R, G, B, A), bottom row
//   first; alpha is ignored. `indices` receives width x height bytes, top row
//   first; `palette` receives 765 bytes, 255 entries of R, G, B.
// - The quantiser remembers, per pixel position, the last colour that got a
//   palette index (all black at start-up). With fullFrame false a pixel whose
//   colour equals that memory gets index 255, the encoder's transparent
//   marker; with fullFrame true every pixel gets its nearest colour (0-254).
//   A clip therefore starts with a full frame.
// - Width or height 0 (or below) reads nothing and writes no index; the
//   palette is then the network's starting grey ramp.
// - Frames above kMaxQuantiserPixels are refused with a report: nothing is
//   read or written.
// - All working memory is static and guarded by one mutex; the encoder calls
//   it from the main thread only, and a call from another thread is reported.

#include <cstdint>

namespace NativePlugins
{

// The largest frame, in pixels (610 x 610).
constexpr std::int32_t kMaxQuantiserPixels = 610 * 610;

}  // namespace NativePlugins

extern "C" void QuantiseFrameNeuQuant(std::uint8_t* indices, std::uint8_t* palette, const std::uint8_t* frame,
                                      std::int32_t width, std::int32_t height, bool fullFrame);
