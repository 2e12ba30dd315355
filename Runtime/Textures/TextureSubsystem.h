#pragma once
// Start-up row of the texture objects (StartupStep::TextureObjects, near the
// end: only programs that link the textures install through it). Install
// creates the temporary render-texture pool, installs the device's seam into
// the textures (GfxTextureHooks), the player loop's per-frame pool expiry
// (g_PlayerRenderingHooks, when no rendering library installed its own) and
// the expiry after a scene load (GlobalCallbacks::afterSceneLoad), and the
// making of the built-in textures once the player's graphics are up
// (GlobalCallbacks::afterGraphicsManagersLoaded); the device's default
// texture per dimension comes from those. Remove
// undoes all of it and destroys the pool's textures and the pool. Tests whose
// binaries do not link every row before it install the rows they need
// (through the persistent manager) and call the pair directly.

#include "Runtime/Player/Loop/PlayerFrameHooks.h"

// Frames a released temporary render texture survives.
inline constexpr int kTempRenderTextureMaxAge = 15;

// The player loop's rendering hooks as far as the textures serve them: once
// per frame the temporary render-texture pool drops what was not asked for in
// 15 frames; around a super-sampled screen capture every 2-D texture with
// mipmaps samples 1 + log2(factor) levels sharper and both anisotropic limits
// are 16, and afterwards every texture's mip bias and the limits are what
// they were (textures destroyed meanwhile are skipped). A rendering library that installs its own hooks derives from
// this class (or calls this function) so that the expiry keeps running.
class TexturePlayerRenderingHooks : public PlayerRenderingHooks
{
public:
    void PurgeTemporaryRenderTextures() override;
    // The procedural materials' update (g_ProceduralTextureServices).
    void ProcessProceduralMaterials() override;
    void BeginSuperSampledCapture(int factor) override;
    void EndSuperSampledCapture() override;
};

bool InstallTextureObjects();
void RemoveTextureObjects();
