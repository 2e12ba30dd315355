#pragma once
// Texture format rules that read the capability record (GraphicsCaps): the
// size a texture gets on the GPU, whether non-power-of-two sizes are allowed,
// and whether a format must be decompressed in software.
//
// Contract: the record is read as it is when called; call after the device
// started (before that the record's defaults answer). Any thread may call
// once the record is filled.

#include <cstdint>

struct GraphicsCaps;

// With mips: full NPOT support (npotSupport 2); without: any (above 0).
bool HasNPOTSupport(bool hasMipMaps);
bool HasNPOTSupport(const GraphicsCaps& caps, bool hasMipMaps);

// The side a texture of this data size has on the GPU: aligned to the
// format's block size, rounded to a power of two for compressed formats when
// the device needs that, and for any format without NPOT support.
int32_t GetGPUTextureSize(int32_t size, bool hasMipMaps, int32_t format);
int32_t GetGPUTextureSize(const GraphicsCaps& caps, int32_t size, bool hasMipMaps, int32_t format);

// A compressed format the device cannot sample.
bool NeedsSoftwareDecompression(int32_t format);
bool NeedsSoftwareDecompression(const GraphicsCaps& caps, int32_t format);
