#pragma once
// The engine texture formats of the realtime GI output textures, in the
// order irradiance, directionality, directional normals. The irradiance
// format is the shared-exponent float format (22) where the device supports
// it and RGBM-encoded 8-bit RGBA (4) otherwise: the GI runtime sets it once
// the graphics capabilities are final; everything that makes, encodes or
// decodes the output reads it. Main thread.

#include <cstdint>

#include "Runtime/Textures/Image/TextureFormat.h"

constinit inline int32_t gGIOutputFormats[3] = {kTexFormatRGB9e5Float, kTexFormatRGBA32, kTexFormatRGBA32};
// The irradiance entry.
inline int32_t& gGIOutputFormat = gGIOutputFormats[0];
