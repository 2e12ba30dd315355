#pragma once
// Texture: the abstract base of every texture object (2-D, cube, arrays,
// volumes, render textures, blit proxies). It owns the sampling settings, the
// texture id the graphics device knows the texture by, the texel size and mip
// count, the stored reference to pixel data kept in a resource file, and the
// process-wide registry from texture id to texture.
//
// Contract:
// - Main thread only (texture objects, the registry and the global limits have
//   no locks). The id is taken from the real device at construction (0 when
//   there is no device: tools and headless reads) and given back by
//   ReleaseDeviceResources, which runs once in the destroy sequence.
// - Device work goes through the process-wide device (the recording client
//   when rendering is threaded); with no device the operations do nothing.
// - The registry holds one texture per id: registering an id that is present
//   keeps the existing entry.
// - SetMasterTextureLimit and ReloadAllTextures unload and upload every loaded
//   texture (SetMasterTextureLimit: whose CanReload is true) except procedural
//   textures, then hand the same unload and reload to the procedural materials
//   that make those (g_ProceduralTextureServices).

#include <cstdint>

#include "Runtime/CoreServices/Serialize/StreamingInfo.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"
#include "Runtime/Textures/TextureSettings.h"

class ImageReference;
class Image;
class AsyncUploadOperation;

class Texture : public NamedObject
{
public:
    OMBRA_OBJECT_CLASS(Texture, NamedObject)

    Texture(MemoryLabel label, ObjectCreationMode mode);
    ~Texture() override;

    // --- object operations ----------------------------------------------------------
    // Runs ReleaseDeviceResources once, while the object leaves the registry.
    void CleanupBeforeDestroy() override;
    void CheckConsistency() override;
    // Settings back to their defaults and the usage mode 0.
    void Reset() override;
    // Tells the device the new name when the texture has an id and the name changes.
    void SetName(const char* name) override;

    // --- texture operations ---------------------------------------------------------
    // Removes the id from the registry, frees it on the device and sets it to 0.
    virtual void ReleaseDeviceResources();
    // Hands the settings to the device (see the source for the colour-space and
    // non-power-of-two rules).
    virtual void ApplySettings();
    virtual TextureID GetTextureID() const { return m_TexID; }
    virtual int GetGPUWidth() const { return GetDataWidth(); }
    virtual int GetGPUHeight() const { return GetDataHeight(); }
    virtual void GetTexelSize(float& x, float& y) const
    {
        x = m_TexelSizeX;
        y = m_TexelSizeY;
    }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int CountMipmaps() const { return m_MipCount; }
    virtual int GetShadowSamplingMode() const { return 2; }
    virtual bool IsDepthTexture() const { return false; }
    virtual bool IsNPOTAllowed() const { return false; }
    virtual bool CanReload() const { return true; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetSliceCount() const { return 1; }
    virtual TextureDimensionValue GetDimension() const = 0;
    virtual int GetDepthBindMode() const { return 0; }
    virtual bool IsReadable() const { return false; }
    virtual void UnloadFromGfxDevice(bool forceUnloadAll) {}
    virtual void UploadToGfxDevice() {}
    // Copies the texture's pixels into `target` (blit mode of the image code);
    // false when the texture has no CPU pixels.
    virtual bool ExtractImage(ImageReference& target, int blitMode, int imageIndex) const { return false; }
    // Completes a queued upload request with the class's own values (format,
    // sizes, file location, fitting); `extraValue` is the class's (the mip
    // skip limit for 2-D textures).
    virtual void FillAsyncUploadRequest(AsyncUploadOperation& request, int extraValue) {}
    // Finishes the pixels kept in a stream file: false without stream data;
    // otherwise the request queued for them is completed now when it has not
    // finished (see the source).
    virtual bool UploadFromStreamData();

    // --- stream data ------------------------------------------------------------------
    // Queues an upload request for the stream data (nothing without a path).
    void CreateAsyncUploadRequest(int mode, int extraValue);
    bool HasPendingUploadRequest() const;
    AsyncUploadOperation* GetUploadRequest() const { return m_UploadRequest; }
    uint32_t GetUploadSequence() const { return m_UploadSequence; }

    // --- settings ---------------------------------------------------------------------
    // Each stores the value and, when it changed, applies the settings.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    void SetLightmapFormat(int format);
    void SetColorSpace(int colorSpace);
    void SetColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }

    const TextureSettings& GetSettings() const { return m_TextureSettings; }
    TextureSettings& GetSettings() { return m_TextureSettings; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    int GetLightmapFormat() const { return m_LightmapFormat; }
    int GetColorSpace() const { return m_ColorSpace; }
    // The colour space handed to the device: the stored one when the project
    // renders in linear space, else 0.
    int GetActiveTextureColorSpace() const;
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    StreamingInfo& GetStreamData() { return m_StreamData; }

    // --- registry ---------------------------------------------------------------------
    static Texture* FindTextureByID(TextureID id);
    static void RegisterTextureID(TextureID id, Texture* texture);
    static void UnregisterTextureID(TextureID id);
    static std::size_t GetRegisteredTextureCount();

protected:
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }
    void SetMipCount(int count) { m_MipCount = count; }
    // The reload step of UploadToGfxDevice for a texture whose pixels live
    // only in its file: false (the caller uploads its own pixels) when the
    // texture has CPU data or is readable. Otherwise a persistent texture is
    // read again from its file (which awakes and uploads it) and the settings
    // it had before are put back and applied; true.
    bool ReloadFromDisk(bool hasCPUData, bool readable);

    TextureSettings m_TextureSettings;
    TextureID m_TexID = 0;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 0;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    int32_t m_MipCount = 1;
    StreamingInfo m_StreamData;
    // The queued upload request and its sequence at queueing (null: none).
    AsyncUploadOperation* m_UploadRequest = nullptr;
    uint32_t m_UploadSequence = 0;
};

// True when value is a power of two (0 is not).
inline bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Stores the anisotropic-filtering mode and its limits (see TextureSettings.h)
// and, when something changed or `force` is set, re-applies the settings of
// every loaded texture.
void SetAnisotropicFiltering(int32_t mode, bool force = false);

// Number of top mip levels every texture skips on upload (initially 0).
// Setting a new value with reloadTextures unloads and uploads every loaded
// texture that can be reloaded.
void SetMasterTextureLimit(int limit, bool reloadTextures);
int GetMasterTextureLimit();

// Reports "Texture '%s' has inconsistent image data (size %u, expected %u)"
// for a texture whose stored pixel data does not match its stored fields
// (mode error, the texture's instance id).
void ReportInconsistentImageData(const Texture& texture, uint32_t size, uint64_t expected);

// After a device reset: unloads (with forceUnloadAll) and/or uploads every
// loaded texture.
void ReloadAllTextures(bool unload, bool upload, bool forceUnloadAll);

// Procedural textures are made by their materials, which live above the
// textures (ShadersMaterials/Procedural installs this from the shader
// system's start-up row): the texture reloads hand their unload and reload to
// them, and the player loop's procedural step runs their per-frame update.
// Main thread. While nothing is installed nothing happens.
class ProceduralTextureServices
{
public:
    virtual ~ProceduralTextureServices() = default;
    virtual void UpdateProceduralMaterials() {}
    virtual void RebuildAllProceduralTextures(bool unload, bool reload) {}
};
extern InstalledSlot<ProceduralTextureServices> g_ProceduralTextureServices;
