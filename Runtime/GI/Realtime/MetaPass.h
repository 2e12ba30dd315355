#pragma once
// The meta pass: the albedo and emission of a GI system's renderers, drawn
// with the "META" pass of their materials into the system's own texel space,
// read back, hole-filled by dilation and reduced to the system's resolution.
//
// Contract:
// - Main thread only: it records device commands and sets global shader
//   properties. Every device state it changes (frame, sRGB write, render
//   target, matrices, wireframe) is put back before it returns, and
//   "ombra_MetaVertexControl" / "ombra_MetaFragmentControl" are zeros again.
// - RenderGIAlbedo needs a real device (not the null renderer): otherwise it
//   reports kGIAlbedoNeedsDevice and answers false. RenderGIEmission makes no
//   check; callers use it only after the albedo render of the same system.
// - The output is the caller's buffer of (width >> reductionSteps) x
//   (height >> reductionSteps) RGBA8 texels (width x height without
//   processing). A render that cannot get a temporary target answers false
//   and leaves the output untouched.
// - Entries are drawn in array order; an instance id without a live
//   MeshRenderer draws nothing. A material without a META pass is drawn with
//   the default material's; without either, a console line names both and
//   the pair is skipped. A pass that fails to apply is reported with the
//   object's instance id and skipped. Neither fails the render.
// - The image operations work on packed rows of 4-byte texels; a chart mask
//   (one chart id per texel of the rendered image) keeps dilation inside a
//   chart. A mask of another size than the image is not used: dilation runs
//   without it, with a warning (kGIChartMaskSizeMismatch).
//
// Index: records and flags; renders; image operations; object lookups.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Vector4.h"

class Image;
class Light;
class Material;
class MeshRenderer;
class Object;
class Shader;
namespace ShaderLab
{
class Pass;
}

inline constexpr const char* kGIAlbedoNeedsDevice =
    "Error: Global Illumination requires a graphics device to render albedo.";
inline constexpr const char* kGIMissingMetaPass =
    "GI: material '%s' does not have Meta pass, and could not find default material. Object '%s' will not be affecting "
    "GI.\n";
inline constexpr const char* kGIMaterialSetupFailed =
    "GI: Setting up material '%s' failed. Does your shader have compilation errors? Object '%s' will not be affecting "
    "GI.";
inline constexpr const char* kGIChartMaskSizeMismatch =
    "GI: the chart mask is %dx%d but the render is %dx%d; dilating without it.";

// --- records and flags ---------------------------------------------------------------------

struct MetaPassRendererEntry
{
    int32_t instanceID = 0;
    Vector4f lightmapST{1, 1, 0, 0};  // scale x, y, offset x, y in the system's texel space
    Vector4f terrainST{1, 1, 0, 0};   // terrains only
};

enum MetaPassFlags : uint32_t
{
    kMetaPassAlbedo = 1,
    kMetaPassRealtimeEmission = 2,
    kMetaPassBakedEmission = 4,
    kMetaPassStaticLightmapUVs = 8,
};

// Material lightmap flags the emission render reads.
enum MaterialLightmapFlags : uint32_t
{
    kMaterialRealtimeEmissive = 1,
    kMaterialBakedEmissive = 2,
    kMaterialEmissiveIsBlack = 4,
};

// Whether the emission render draws a material of these lightmap flags:
// realtime emission draws realtime emissive materials, baked emission baked
// ones, and neither a material whose emission is black.
bool MetaPassDrawsEmission(uint32_t flags, uint32_t materialLightmapFlags);

// One chart id per texel of the rendered image, row-major.
struct TexelMap;

// --- renders ----------------------------------------------------------------------------------

bool RenderGIAlbedo(int width, int height, const dynamic_array<MetaPassRendererEntry>& renderers, uint8_t* output,
                    int reductionSteps, int dilationPasses, uint32_t flags, bool process, const TexelMap* chartMask);
bool RenderGIEmission(int width, int height, const dynamic_array<MetaPassRendererEntry>& renderers, uint8_t* output,
                      int reductionSteps, int dilationPasses, uint32_t flags, bool process, const TexelMap* chartMask);
// Renders into a temporary target of the image's size and reads it back
// into the image (8-bit ARGB), reordered to RGBA when asked.
bool RenderMetaPassToImage(bool isEmission, const dynamic_array<MetaPassRendererEntry>& renderers, uint32_t flags,
                           Image& image, bool reorder);
void DrawRenderersMetaPass(uint32_t flags, const dynamic_array<MetaPassRendererEntry>& renderers, bool isEmission);
// The material's shader (the error shader when it has none) and its META
// pass, searched from the last pass; no pass and index -1 when none.
Shader* FindMetaPass(const Material* material, ShaderLab::Pass*& pass, int& passIndex);

// --- image operations -----------------------------------------------------------------------

// Rewrites every texel (a, r, g, b) as (r, g, b, a).
void ReorderARGBToRGBA(uint8_t* pixels, int width, int height);
// The average of the texel's contributing neighbours (alpha-weighted) into
// destination; false, and destination untouched, when none contributes.
bool AverageNeighbourTexels(const uint8_t* source, int width, int height, int x, int y, const int32_t* chartMask,
                            uint8_t* destination);
// One pass: opaque texels copied, holes averaged from their neighbours.
void DilatePass(const uint8_t* source, uint8_t* destination, int width, int height, const int32_t* chartMask);
// Halves the image in place: each output texel the truncated mean of a 2x2 block.
void ReduceImage2x2(uint8_t* pixels, int width, int height, int rowTexels);
void DilateAndReduce(const uint8_t* image, int width, int height, int reductionSteps, int dilationPasses,
                     uint8_t* output, const int32_t* chartMask);
// The image into the output: copied as it is, or dilated and reduced.
void ProcessMetaPassImage(const Image& image, uint8_t* output, int reductionSteps, int dilationPasses, bool process,
                          const TexelMap* chartMask);

// --- object lookups ----------------------------------------------------------------------------

// The live object of the id (never loads one), or null.
Object* FindObjectWithInstanceID(int32_t instanceID);
// The object only when its class is exactly MeshRenderer / Light.
MeshRenderer* FindMeshRendererWithInstanceID(int32_t instanceID);
Light* FindLightWithInstanceID(int32_t instanceID);
