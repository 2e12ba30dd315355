// Start-up of the texture objects: the temporary render-texture pool and the
// device's seam into the texture subsystem (render-surface owners, back-buffer
// activation, reloads after a device reset).

#include "Runtime/Textures/TextureSubsystem.h"

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace
{
class TextureHooks final : public GfxTextureHooks
{
public:
    void CreateRenderTextureIdMap() override { RenderTexture::ClearOwnerMap(); }
    void DestroyRenderTextureIdMap() override { RenderTexture::ClearOwnerMap(); }
    void ActivateBackBuffer() override { RenderTexture::SetActive(nullptr); }
    void ReloadTextures(bool textures, bool renderTextures) override
    {
        if (textures)
            ReloadAllTextures(true, true, false);
        // Render textures are made again on their next activation.
        if (renderTextures)
            RenderTexture::ReleaseAll();
    }
    void AsyncUploadStep(GfxDevice&, int, int, int) override {}
    bool IsAsyncUploadDone(AsyncUploadOperation*, std::uint64_t) override { return true; }
    TextureID GetDefaultTextureForDimension(TextureDimensionValue) override { return 0; }
};

TextureHooks g_Hooks;
GfxTextureHooks* g_PreviousHooks = nullptr;
}  // namespace

bool InstallTextureObjects()
{
    CreateTempRenderTexturePool();
    g_PreviousHooks = gGfxTextureHooks.Set(&g_Hooks);
    return true;
}

void RemoveTextureObjects()
{
    DestroyTempRenderTexturePool();
    gGfxTextureHooks.Set(g_PreviousHooks);
    g_PreviousHooks = nullptr;
}

OMBRA_STARTUP_STEP(StartupStep::TextureObjects, &InstallTextureObjects, &RemoveTextureObjects);
