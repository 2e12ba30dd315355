/*
 * Implements what the texture classes share: device ids, the id registry, sampler settings, queued
 * uploads from stream files and the operations that touch every loaded texture. A texture takes
 * its id at construction and is entered in the registry when its pixels are uploaded; release
 * removes the entry before the id is freed. Setters store a value and go through the virtual
 * ApplySettings, so a subclass can add its own rules. The global operations take a list of the
 * loaded textures, walk it, and leave procedural textures to the installed services. The registry
 * and the mip limit have no locks and belong to the main thread.
 */
#include "Runtime/Textures/Texture.h"

#include <map>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Textures/Upload/AsyncUploadManager.h"

OMBRA_BIND_ABSTRACT_OBJECT_CLASS(Texture, nullptr, nullptr, nullptr);

InstalledSlot<ProceduralTextureServices> g_ProceduralTextureServices;

namespace
{
// The registry from texture id to texture (main thread only).
std::map<TextureID, Texture*>& Registry()
{
    // Built on first use, so it does not depend on the order in which static objects of different
    // source files are constructed.
    static std::map<TextureID, Texture*> registry;
    return registry;
}

int s_MasterTextureLimit = 0;

// Every live texture object, in id order.
dynamic_array<Object*> LoadedTextures()
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<Texture>(), textures, true);
    return textures;
}

// Procedural textures are reloaded by their materials, not by the loops.
bool IsProceduralTexture(const Object& texture)
{
    return texture.IsDerivedFrom(*GetBuiltinType(BuiltinType::ProceduralTexture));
}

void RebuildProceduralTextures(bool unload, bool reload)
{
    if (ProceduralTextureServices* services = g_ProceduralTextureServices.Get())
        services->RebuildAllProceduralTextures(unload, reload);
}
}  // namespace

Texture::Texture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // Without a device (tools, headless reads) the texture has no id and
    // every device operation skips it.
    if (GfxDevice* device = GetUncheckedRealGfxDevice())
        m_TexID = device->CreateTextureID();
}

Texture::~Texture()
{
    // Objects destroyed without the destroy sequence still leave the registry.
    if (m_TexID != 0)
    {
        // The entry goes before the id is freed, so a lookup cannot return this dying object for
        // an id that the device may hand out again.
        UnregisterTextureID(m_TexID);
        if (GfxDevice* device = GetUncheckedRealGfxDevice())
            device->FreeTextureID(m_TexID);
        m_TexID = 0;
    }
}

void Texture::CleanupBeforeDestroy()
{
    // Runs before the base clean-up while the object is still whole, so the virtual call reaches
    // the subclass's override. From ~Texture it could not, because the derived part is gone by
    // then.
    ReleaseDeviceResources();
    Super::CleanupBeforeDestroy();
}

void Texture::ReleaseDeviceResources()
{
    // A request still queued for this texture must never upload into the
    // id freed below.
    if (m_UploadRequest != nullptr)
        if (AsyncUploadManager* manager = GetAsyncUploadManager())
            manager->Cancel(m_UploadRequest, m_UploadSequence);
    // The request belongs to the manager and is not deleted here; the texture just forgets it.
    // With the pointer null and the id set to 0 below, a second call does nothing.
    m_UploadRequest = nullptr;
    if (m_TexID == 0)
        return;
    UnregisterTextureID(m_TexID);
    if (GfxDevice* device = GetUncheckedRealGfxDevice())
        device->FreeTextureID(m_TexID);
    m_TexID = 0;
}

void Texture::CreateAsyncUploadRequest(int mode, int extraValue)
{
    (void)mode;
    // Without the manager (the runtime's start-up registry has not run) the
    // texture keeps no request; its upload then says that it has no data.
    AsyncUploadManager* manager = GetAsyncUploadManager();
    if (m_StreamData.path.empty() || manager == nullptr)
        return;
    AsyncUploadOperation* request = manager->AcquireRequest();
    request->textureID = m_TexID;
    request->name = GetName();
    request->width = GetDataWidth();
    request->height = GetDataHeight();
    request->mipBias = m_TextureSettings.m_MipBias;
    // Each field is masked to its width before it is shifted, so an oversized value cannot spill
    // into its neighbours. An aniso level of 70, for example, is packed as 70 & 0x3F = 6.
    request->settings = (uint32_t(m_MipCount) & kAsyncUploadMipCountMask) |
                        ((uint32_t(m_TextureSettings.m_Aniso) & 0x3Fu) << kAsyncUploadAnisoShift) |
                        ((uint32_t(GetDimension()) & 0xFu) << kAsyncUploadDimensionShift) |
                        ((uint32_t(m_LightmapFormat) & 0xFu) << kAsyncUploadUsageShift) |
                        ((uint32_t(m_TextureSettings.m_FilterMode) & 0x7u) << kAsyncUploadFilterShift) |
                        ((uint32_t(m_TextureSettings.m_WrapMode) & 0x3u) << kAsyncUploadWrapShift) |
                        ((uint32_t(GetActiveTextureColorSpace()) & 0x3u) << kAsyncUploadColorSpaceShift);
    // The subclass runs last so that it can replace the general values above. Texture2D does so
    // for the size and the mip count when it skips top levels.
    FillAsyncUploadRequest(*request, extraValue);
    m_UploadRequest = request;
    // The sequence is kept beside the pointer because IsDone and Cancel need both to identify this
    // queued upload.
    m_UploadSequence = manager->Queue(request);
}

bool Texture::HasPendingUploadRequest() const
{
    return m_UploadRequest != nullptr && !AsyncUploadManager::IsDone(m_UploadRequest, m_UploadSequence);
}

bool Texture::UploadFromStreamData()
{
    if (m_StreamData.path.empty())
        return false;
    // Registered here because the pixels arrive through the queue and not through the class's own
    // upload, which would otherwise make the entry.
    RegisterTextureID(m_TexID, this);
    if (m_UploadRequest != nullptr)
    {
        if (!AsyncUploadManager::IsDone(m_UploadRequest, m_UploadSequence))
            if (GfxDevice* device = GetUncheckedGfxDevice())
                device->SyncAsyncResourceUpload(0, m_UploadRequest, m_UploadSequence, 2, kAsyncUploadBufferSizeMB);
        return true;
    }
    // Stream data is named but no request was queued for it. The result is still true, so a caller
    // such as Texture2D::AwakeFromLoad does not go on to upload pixels of its own.
    ReportFormat(kModeError, GetInstanceID(),
                 "No texture data available. Please mark the texture readable or don't instantiate it.");
    return true;
}

bool Texture::ReloadFromDisk(bool hasCPUData, bool readable)
{
    if (hasCPUData || readable)
        return false;
    // Scripts may have changed the settings since the texture was loaded;
    // the stored ones must not undo that.
    const TextureSettings saved = m_TextureSettings;
    // A texture that is not persistent has no file to read, so for it the settings are merely
    // applied again and the result is still true.
    if (IsPersistent())
        if (PersistentObjectLoader* loader = GetPersistentObjectLoader())
            loader->ReloadFromDisk(*this);
    m_TextureSettings = saved;
    ApplySettings();
    return true;
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
    m_LightmapFormat = 0;
}

void Texture::SetName(const char* name)
{
    const char* newName = name != nullptr ? name : "";
    // Compared before the base call, while GetName still returns the old name. A null name counts
    // as empty.
    if (m_TexID != 0 && std::strcmp(newName, GetName()) != 0)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->SetTextureName(m_TexID, newName);
    Super::SetName(name);
}

int Texture::GetActiveTextureColorSpace() const
{
    return GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || m_TexID == 0)
        return;
    // Uses the GPU size, not the data size, since the wrap rule depends on what the device really
    // holds.
    const bool npot = !(IsPowerOfTwoSize(GetGPUWidth()) && IsPowerOfTwoSize(GetGPUHeight()));
    m_TextureSettings.Apply(*device, GetGraphicsCaps(), m_TexID, GetDimension(), HasMipMap(),
                            GetActiveTextureColorSpace(), GetShadowSamplingMode(), npot);
}

void Texture::SetFilterMode(int mode)
{
    // The raw value is compared and stored without clamping; CheckConsistency is what brings
    // stored settings into range.
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetLightmapFormat(int format)
{
    if (m_LightmapFormat == format)
        return;
    m_LightmapFormat = format;
    ApplySettings();
}

void Texture::SetColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

// --- registry ----------------------------------------------------------------------------

Texture* Texture::FindTextureByID(TextureID id)
{
    auto& registry = Registry();
    const auto found = registry.find(id);
    return found != registry.end() ? found->second : nullptr;
}

void Texture::RegisterTextureID(TextureID id, Texture* texture)
{
    ASSERT_MAIN_THREAD();
    // emplace leaves an existing entry alone, so repeated uploads may register again at no harm.
    // To give an id to another texture, unregister it first.
    Registry().emplace(id, texture);
}

void Texture::UnregisterTextureID(TextureID id)
{
    Registry().erase(id);
}

std::size_t Texture::GetRegisteredTextureCount()
{
    return Registry().size();
}

// --- global operations -----------------------------------------------------------------------

void SetAnisotropicFiltering(int32_t mode, bool force)
{
    // The new mode is stored before the loop, because each ApplySettings computes its level from
    // the process-wide limits.
    if (!SetAnisotropicFilteringLimits(mode, force))
        return;
    for (Object* object : LoadedTextures())
        static_cast<Texture*>(object)->ApplySettings();
}

void SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == s_MasterTextureLimit)
        return;
    // Stored before any reload, because Texture2D::UploadTexture reads the limit back through
    // GetMasterTextureLimit. Without reloadTextures, textures already on the device keep their
    // levels until their next upload.
    s_MasterTextureLimit = limit;
    if (!reloadTextures)
        return;
    for (Object* object : LoadedTextures())
    {
        Texture* texture = static_cast<Texture*>(object);
        // A texture that cannot be reloaded is not unloaded either, or its only pixels would be
        // lost.
        if (IsProceduralTexture(*texture) || !texture->CanReload())
            continue;
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
    RebuildProceduralTextures(true, true);
}

int GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void ReloadAllTextures(bool unload, bool upload, bool forceUnloadAll)
{
    for (Object* object : LoadedTextures())
    {
        Texture* texture = static_cast<Texture*>(object);
        if (IsProceduralTexture(*texture))
            continue;
        // Unload and upload are independent: a device reset can drop everything in one call and
        // bring it back in a later one.
        if (unload)
            texture->UnloadFromGfxDevice(forceUnloadAll);
        if (upload)
            texture->UploadToGfxDevice();
    }
    RebuildProceduralTextures(unload, upload);
}

void ReportInconsistentImageData(const Texture& texture, uint32_t size, uint64_t expected)
{
    ReportFormat(kModeError, texture.GetInstanceID(), "Texture '%s' has inconsistent image data (size %u, expected %u)",
                 texture.GetName(), size, unsigned(expected));
}
