#pragma once
// Blits: one full-screen quad drawn into a destination render texture (null:
// the back buffer) with a material pass, usually sampling a source texture.
// The engine's one routine for full-screen copies and full-screen material
// passes (the script API, command buffers, image filters, the camera's copy
// of its intermediate target, texture conversions).
//
// Contract:
// - Main thread; every device call goes through the process-wide device
//   (recorded for the render thread when rendering is threaded).
// - A blit leaves the device as it found it except for the render target,
//   which it may change: the world, view and projection matrices, the
//   wireframe flag and the global keywords are restored on every path after
//   the pass check. A bad pass number is reported and touches nothing.
// - The built-in copy materials are made on first use (hide flags 61) and
//   kept for the life of the process; ResetBlitMaterials, the module's
//   clean-up step, forgets them without destroying them. While a built-in
//   shader is missing every material-less blit reports and draws nothing.

#include <cstdint>

#include "Runtime/CoreServices/Math/Vector2.h"

class GfxDevice;
class Material;
class RenderTexture;
class Shader;
class SharedMaterialData;
class Texture;
struct ShaderPassState;

// Flags of a blit.
enum BlitFlags : std::uint32_t
{
    kBlitSetRenderTarget = 1 << 0,  // make the destination the render target
    kBlitSetMainTexture = 1 << 1,   // bind the source to the material's _MainTex
};

// A blit's source placement: every caller in the engine passes these.
inline constexpr Vector2f kBlitScale{1.0f, 1.0f};
inline constexpr Vector2f kBlitOffset{0.0f, 0.0f};

// Copies the source into the destination. A null source copies the current
// picture (the current camera's rectangle, or the whole destination); a
// source equal to the destination does nothing.
void BlitTexture(ShaderPassState& state, Texture* source, RenderTexture* destination, int depthSlice);

// One blit through the material; pass -1 draws every pass of the shader's
// first subshader. The source is bound to _MainTex when the material has that
// property, whatever the flags say.
void BlitWithMaterial(ShaderPassState& state, Texture* source, RenderTexture* destination, int depthSlice,
                      Material& material, int pass, std::uint32_t flags, int cubeFace,
                      const Vector2f& scale = kBlitScale, const Vector2f& offset = kBlitOffset);

// The core, for callers that hold a material's shared data and shader
// already (command buffers pass the name "(Unknown material)").
void BlitMaterialPasses(ShaderPassState& state, Texture* source, RenderTexture* destination, int depthSlice,
                        const SharedMaterialData& material, const char* materialName, Shader* shader, int pass,
                        std::uint32_t flags, int cubeFace, const Vector2f& scale = kBlitScale,
                        const Vector2f& offset = kBlitOffset);

// A built-in material in `slot`: the cached one, else one made (hide flags
// 61) from the shader of that name; null while the shader is missing, after
// reporting `missingMessage` when one is given. Nothing is cached then, so
// the next call looks again.
Material* GetCachedBuiltinMaterial(Material*& slot, const char* shaderName, const char* missingMessage);
// The cached copy materials; null (after a report) while their shader is
// missing.
Material* GetBlitCopyMaterial(bool fromTextureArray);
Material* GetBlitCopyDepthMaterial();
// Forgets the cached materials (they are not destroyed).
void ResetBlitMaterials(void* = nullptr);

// Binds the destination (or the back buffer) as the render target when the
// flags ask for it, a multisampled render texture is active, or random-write
// targets are bound; otherwise leaves the target alone.
void SetBlitTarget(GfxDevice& device, RenderTexture* destination, int depthSlice, std::uint32_t flags, int cubeFace);
// Tells the device the texture's previous contents (the back buffer's for
// null) need not be loaded.
void DiscardRenderTargetContents(RenderTexture* texture);
// Keeps (on) or drops the contents of a multisampled texture's surfaces at
// the end of its pass.
void SetTargetStoreMode(RenderTexture* texture, bool on);
