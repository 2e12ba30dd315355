#pragma once
// The quad every full-screen pass draws: the unit square of the 0..1
// orthographic space (SetFullScreenOrthoProjection) at depth 0.1, white,
// through the device's immediate mode.

#include <cstdint>

#include "Runtime/CoreServices/Math/Rect.h"

class GfxDevice;

// Vertices (0, 0), (0, 1), (1, 1), (1, 0) with texture coordinates from the
// rectangle: (x, bottom), (x, top), (x + w, top), (x + w, bottom), where
// bottom = y and top = y + h, the two swapped when `flipped` (a source
// stored upside down).
void DrawBlitQuad(GfxDevice& device, std::uint32_t channelMask, bool flipped, const Rectf& texCoords);
