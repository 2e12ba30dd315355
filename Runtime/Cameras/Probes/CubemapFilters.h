#pragma once
// Cubemap filters: GPU passes over cube render textures that reflection
// probes and the scene's reflection set-up use. CubemapBlend mixes two
// cubemaps into a third; CubemapConvolve blurs a cube's mip chain (each mip
// from the previous one, ping-ponging through a scratch cube), optionally
// followed by a glossy re-sampling of every mip. Both draw one full-screen
// quad per cube face and mip level whose texture coordinates are the face's
// corner directions.
//
// Contract:
// - Main thread. The device's matrices are saved and restored; the render
//   target is the back buffer afterwards.
// - The materials ("Hidden/CubeBlend", "Hidden/CubeBlur", "Hidden/CubeCopy")
//   are made on first use (hide flags 61) and kept for the process; while a
//   shader is missing nothing is drawn and nothing reported: the blend
//   answers 0, the convolution -1. (This engine's shader set does not carry
//   them, so in the running program the filters draw nothing.)
// - A convolution may be spread over several calls with different face
//   masks; only the call whose mask holds face 5 completes the cube.

#include <cstdint>

class GfxDevice;
class Material;
class RenderTexture;
class ShaderPropertySheet;

// The texture coordinates (directions) at the quad corners (0,0), (1,0),
// (1,1), (0,1) of each cube face.
extern const float kCubeFaceCornerDirections[6][4][3];

// The drawing state of one filter call.
struct CubeFilterPass
{
    explicit CubeFilterPass(GfxDevice& device);
    ~CubeFilterPass();
    CubeFilterPass(const CubeFilterPass&) = delete;
    CubeFilterPass& operator=(const CubeFilterPass&) = delete;

    // Applies pass 0 of the material unless it is the current one.
    void Use(Material& material);

    Material* material = nullptr;
    int channelMask = -1;
    ShaderPropertySheet* properties;  // per-draw values, cleared after each face
    GfxDevice& device;
};

// One face quad into the mip level of the destination's face.
void DrawCubeFace(GfxDevice& device, CubeFilterPass& pass, RenderTexture& destination, int mipLevel, int face,
                  float depth);

// Blends A and B into the destination (t clamped to [0, 1]) over every mip
// level the destination has; 1 when drawn, 0 when the shader is missing.
int CubemapBlend(RenderTexture* a, RenderTexture* b, RenderTexture* destination, float t);

// Flags of CubemapConvolve.
enum CubemapConvolveFlags : std::uint32_t
{
    kConvolveKeepScratchMip = 1 << 0,  // do not copy mip first-1 of A into B first
};

// Blurs A's mips [first, last] (a negative last: to the 1x1 mip) for the
// faces of `faceMask`, B a scratch cube of A's size; -1 for a null cube or a missing shader, else 1 when this call
// completed the cube, 0 otherwise.
int CubemapConvolve(RenderTexture* a, RenderTexture* b, std::uint32_t flags, std::uint32_t faceMask, int firstMip,
                    int lastMip, bool glossy);

// The mip level the glossy pass samples for output mip `mip` of a cube
// `width` wide.
float GetGlossySampleLevel(int mip, int width);

// The blend material (which holds the blend's textures and factor), made on
// first use; null while its shader is missing.
Material* GetCubemapBlendMaterial();

// Forgets the cached materials (they are not destroyed).
void ResetCubemapFilterMaterials(void* = nullptr);
