#pragma once
// What the realtime GI is lit with, and the hashes that tell when it changed:
// the environment cube captured from the render settings' ambient, the
// lights that take part in realtime GI, and 128-bit change hashes of the
// environment, of materials and of lights.
//
// Contract:
// - Environment cube: 6 x size x size texels of 4 linear floats (RGBA), face
//   after face in the order +X, -X, +Y, -Y, +Z, -Z, each face row-major.
//   Trilight and rendered faces have alpha 1, a flat colour keeps its alpha.
// - RenderGIEnvironment answers false (and writes nothing) without an
//   output, with a device in an invalid state or without a temporary target;
//   the caller keeps its previous environment. A frame it began is ended on
//   every path, and the rendering state it changed is restored.
// - Hashes chain SpookyHash V2 (each value hashed with the previous result
//   as seed, from zero). Positions are quantised to thousandths first; the
//   quantisation saturates, so NaN gives 0 and values beyond the int32 range
//   give its ends (in-range values hash as they always did).
// - The environment hash ends with the version value kGIEnvironmentHashVersion.
// - Main thread only (device, render settings, scene objects).

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Hashing/Hash128.h"

class Image;
class Light;
class Material;
struct SharedLightData;

inline constexpr uint32_t kGIEnvironmentHashVersion = 201512230;  // 0x0C02D526
// Bit of a light's bake mask that marks realtime GI.
inline constexpr uint32_t kLightBakeMaskRealtimeGI = 0x10000;

// --- the environment ----------------------------------------------------------------------

bool RenderGIEnvironment(int size, float* output);
// Face `face` of the cube from an 8-bit ARGB (format 5) or float ARGB
// (format 6) image of size x size texels; other formats leave it unchanged.
// gamma: the image holds gamma values (k x v is converted); otherwise linear
// values that are first taken to gamma.
void ConvertEnvironmentFace(float* output, const Image& image, int face, float intensity, bool gamma);
Hash128 ComputeEnvironmentHash();

// --- materials and quantisation -------------------------------------------------------------

// The zero hash for a null material. The texture a property names does not
// take part; its scale and offset do.
Hash128 ComputeMaterialGIHash(const Material* material);
// f x 1000 + 0.5, truncated toward zero, saturated into int32 (NaN gives 0).
int32_t QuantizeCoordinate(float value);
Hash128 HashQuantizedPoint(const float (&point)[3]);
Hash128 HashQuantizedMatrix(const float (&matrix)[16]);

// --- lights ---------------------------------------------------------------------------------

// The light's bake mask: 0x20002 for an area light, else its bake word with
// 0 read as 0x10001.
uint32_t GetLightGIBakeMask(const SharedLightData& light);
// Appends every light of the light list that is not persistent, is enabled
// in an active game object, has an intensity above 0 and whose bake mask
// shares a bit with `mask`; answers how many it appended.
int GatherLightsForGI(dynamic_array<Light*>& lights, uint32_t mask);
// Everything of a light that affects realtime GI: kind, transform (without
// the translation of a directional light), range (an area light's width),
// spot angle, colour, intensity, bounce intensity, shadow type and
// strength, and the graphics settings' light switches.
Hash128 ComputeLightGIHash(const SharedLightData& light);
