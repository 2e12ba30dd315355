#pragma once
// The pixels of the engine's built-in textures, generated procedurally: the
// random-rotation texture, the halo, the light attenuation ramp, the
// specular lookup, the dither masks, the question-mark placeholder and the
// plain colours. The texture objects that hold them are made by the texture
// module; this file only computes pixels (pure functions, any thread),
// except the random-rotation generator, whose state is process-wide and
// advances with every pixel generated (main thread).
//
// Generation order is rows y = 0 .. height - 1, and within a row x = 0 ..
// width - 1; pixels are written packed in the given format.

#include <array>
#include <cstddef>
#include <cstdint>

// RGBA32 pixels of the random-rotation texture (width x height x 4 bytes),
// one generator step per pixel.
void GenerateRandomRotationPixels(uint8_t* rgba, int32_t width, int32_t height);
// Puts the random-rotation generator back to its seed (tests).
void ResetRandomRotationGenerator();

// Alpha8, width x height.
void GenerateHaloPixels(uint8_t* alpha, int32_t width, int32_t height);
// One row of `width` texels: R16 (little-endian words) when `r16`, else Alpha8.
void GenerateAttenuationPixels(uint8_t* pixels, int32_t width, bool r16);
// width x height texels of R16 or Alpha8.
void GenerateNHxRoughnessPixels(uint8_t* pixels, int32_t width, int32_t height, bool r16);
// 16 stacked 4x4 Alpha8 masks: 256 bytes.
void GenerateDitherMaskPixels(uint8_t* masks);

// The 8x8 RGB24 question mark (red on white), row 0 at the bottom: 192 bytes.
extern const std::array<uint8_t, 192> kQuestionMarkRGB24;
