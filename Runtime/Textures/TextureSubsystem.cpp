// Start-up of the texture objects: the temporary render-texture pool and the
// device's seam into the texture subsystem (render-surface owners, back-buffer
// activation, reloads after a device reset).

#include "Runtime/Textures/TextureSubsystem.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/Player/Loop/PlayerFrameHooks.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Upload/AsyncUploadManager.h"

namespace
{
// Stateless bridge from the device's hook interface to the texture code; each call is forwarded to
// static or global functions.
class TextureHooks final : public GfxTextureHooks
{
public:
    // Creating and destroying the map both just empty it, so no owner entry is carried over from
    // one device to the next.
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
    void AsyncUploadStep(GfxDevice& device, int mode, int timeSlice, int bufferSize) override
    {
        // The manager exists only between its create and destroy functions, so a step outside that
        // span does nothing.
        if (AsyncUploadManager* manager = GetAsyncUploadManager())
            manager->Process(device, timeSlice, bufferSize);
    }
    bool IsAsyncUploadDone(AsyncUploadOperation* operation, std::uint64_t requestStamp) override
    {
        return AsyncUploadManager::IsDone(operation, requestStamp);
    }
    TextureID GetDefaultTextureForDimension(TextureDimensionValue dimension) override
    {
        return GetDefaultTextureID(dimension);
    }
};

// What a quality level sets in the texture system.
class TextureQualityTargets final : public QualityLevelTargets
{
public:
    // The leading :: is needed: without it the name would resolve to this method, which would then
    // call itself without end.
    void SetAnisotropicFiltering(int32_t mode) override { ::SetAnisotropicFiltering(mode); }
    void SetMasterTextureLimit(int32_t limit) override { ::SetMasterTextureLimit(limit, true); }
};

// The hook tables are given the addresses of these objects, so they have static storage and
// outlive each installation.
TextureHooks s_Hooks;
TextureQualityTargets s_QualityTargets;
// What was installed before InstallTextureObjects ran; RemoveTextureObjects puts it back.
GfxTextureHooks* s_PreviousHooks = nullptr;
TexturePlayerRenderingHooks s_PlayerHooks;
// True only while this code's own player hooks were the ones installed, so that removal leaves
// another library's hooks in place.
bool s_InstalledPlayerHooks = false;

// The player's graphics are up: the built-in textures can be made.
void MakeBuiltinTextures()
{
    InitializeBuiltinTextures();
}

// A scene load has been integrated: every free temporary texture goes.
void ExpireTemporaryRenderTexturesAfterSceneLoad()
{
    // Age 0 leaves no grace period, in contrast to the per-frame purge, which passes
    // kTempRenderTextureMaxAge.
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->ExpireUnused(0);
}
}  // namespace

void TexturePlayerRenderingHooks::PurgeTemporaryRenderTextures()
{
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->ExpireUnused(kTempRenderTextureMaxAge);
}

void TexturePlayerRenderingHooks::ProcessProceduralMaterials()
{
    // Without an installed procedural texture service there is nothing to update.
    if (ProceduralTextureServices* services = g_ProceduralTextureServices.Get())
        services->UpdateProceduralMaterials();
}

namespace
{
// What a super-sampled capture changes of the textures, to be put back.
struct CaptureTextureState
{
    // An ID rather than a pointer, because the texture may be destroyed during the capture; the
    // lookup then finds nothing instead of following a dangling pointer.
    int32_t instanceID;
    float mipBias;
};
dynamic_array<CaptureTextureState> s_CaptureTextures(kMemTexture);
// The limits in force before the capture, written by BeginSuperSampledCapture and read back by
// EndSuperSampledCapture.
int32_t s_CaptureMinAniso = 1;
int32_t s_CaptureMaxAniso = 16;
}  // namespace

// Must be paired with EndSuperSampledCapture. A second call before the end would save the
// sharpened biases and the 16/16 limits as if they were the originals.
void TexturePlayerRenderingHooks::BeginSuperSampledCapture(int factor)
{
    GetAnisoLimits(s_CaptureMinAniso, s_CaptureMaxAniso);
    // A more negative bias selects finer mip levels. Factor 4 gives 1 + 2 = 3, so a bias of 0
    // becomes -3; factor 1 gives 1, and factors below 1 are treated as 1 to keep the logarithm
    // defined.
    const float sharpen = 1.0f + std::log2(float(std::max(factor, 1)));
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<Texture>(), textures, false);
    s_CaptureTextures.clear();
    for (Object* object : textures)
    {
        Texture& texture = *static_cast<Texture*>(object);
        // Saved before the bias is changed, and for every texture found, including those that are
        // not sharpened. The end pass can therefore restore the whole list without repeating the
        // mipmap and dimension test.
        s_CaptureTextures.push_back({texture.GetInstanceID(), texture.GetSettings().m_MipBias});
        if (texture.HasMipMap() && texture.GetDimension() == kTexDim2D)
        {
            texture.GetSettings().m_MipBias -= sharpen;
            texture.ApplySettings();
        }
    }
    SetAnisoLimits(16, 16);
}

void TexturePlayerRenderingHooks::EndSuperSampledCapture()
{
    SetAnisoLimits(s_CaptureMinAniso, s_CaptureMaxAniso);
    for (const CaptureTextureState& state : s_CaptureTextures)
    {
        // Only live textures: the passes never load one that was unloaded meanwhile.
        Object* object = InstanceIDToObjectThreadSafe(state.instanceID, kLookupLoadedOnly);
        // The type is checked before the cast below, so an ID that no longer leads to a texture is
        // passed over.
        if (object == nullptr || !object->Is<Texture>())
            continue;
        Texture& texture = *static_cast<Texture*>(object);
        texture.GetSettings().m_MipBias = state.mipBias;
        texture.ApplySettings();
    }
    s_CaptureTextures.clear();
}

bool InstallTextureObjects()
{
    CreateTempRenderTexturePool();
    s_PreviousHooks = g_GfxTextureHooks.Set(&s_Hooks);
    // The rendering library, when it installs the player's rendering hooks
    // itself, derives them from TexturePlayerRenderingHooks.
    s_InstalledPlayerHooks = !g_PlayerRenderingHooks.IsInstalled();
    // Decided before the hooks are set, since IsInstalled would afterwards report this code's own
    // object.
    if (s_InstalledPlayerHooks)
        g_PlayerRenderingHooks.Set(&s_PlayerHooks);
    GetGlobalCallbacks().afterSceneLoad.Register(&ExpireTemporaryRenderTexturesAfterSceneLoad);
    GetGlobalCallbacks().afterGraphicsManagersLoaded.Register(&MakeBuiltinTextures);
    g_QualityLevelTargets.Set(&s_QualityTargets);
    return true;
}

void RemoveTextureObjects()
{
    // Cleared only if still ours, so that targets installed later by other code survive the
    // removal.
    if (g_QualityLevelTargets.GetInstalled() == &s_QualityTargets)
        g_QualityLevelTargets.Set(nullptr);
    // Both callbacks are unregistered before the built-in textures and the pool go, so neither can
    // run against them during the rest of the removal.
    GetGlobalCallbacks().afterGraphicsManagersLoaded.Unregister(&MakeBuiltinTextures);
    GetGlobalCallbacks().afterSceneLoad.Unregister(&ExpireTemporaryRenderTexturesAfterSceneLoad);
    ForgetBuiltinTextures();
    if (s_InstalledPlayerHooks && g_PlayerRenderingHooks.GetInstalled() == &s_PlayerHooks)
        g_PlayerRenderingHooks.Set(nullptr);
    // Reset so that a later install decides again whether to provide the player hooks.
    s_InstalledPlayerHooks = false;
    DestroyTempRenderTexturePool();
    g_GfxTextureHooks.Set(s_PreviousHooks);
    s_PreviousHooks = nullptr;
}

OMBRA_STARTUP_STEP(StartupStep::TextureObjects, &InstallTextureObjects, &RemoveTextureObjects);
