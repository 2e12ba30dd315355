/*
 * Lends out short-lived render textures and keeps released ones for reuse. A request is settled
 * first (sRGB flag, size taken from the camera), then compared with the free list from the oldest
 * release on, and a new object is made only when nothing matches. Entries hold instance ids
 * instead of pointers, so a texture destroyed elsewhere shows up as a failed lookup. Releases are
 * stamped with a clock that only ExpireUnused advances, so nothing ages unless it is called.
 * StereoRenderTexture sits on top and borrows one or two textures from the process-wide pool,
 * which has to be created beforehand.
 */
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

#include <initializer_list>
#include <iterator>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/RenderTextures/RenderTextureCameraServices.h"

namespace
{
TempRenderTexturePool* s_Pool = nullptr;

// Only these flags can keep two descriptors apart. The created-on-demand flag is left out because
// GetTempBuffer rewrites it on a reused texture.
constexpr uint32_t kCompareFlags = kRTFlagSRGB | kRTFlagRandomWrite | kRTFlagDepthSurfaceFlag | kRTFlagNoResolve;
constexpr int kTempHideFlags = 61;
}  // namespace

TempRenderTexturePool* GetTempRenderTexturePool()
{
    return s_Pool;
}

void CreateTempRenderTexturePool()
{
    if (s_Pool == nullptr)
        s_Pool = new TempRenderTexturePool();
}

void DestroyTempRenderTexturePool()
{
    if (s_Pool == nullptr)
        return;
    // The pool's destructor is defaulted and destroys no textures, so they have to go before the
    // delete.
    s_Pool->ReleaseAll();
    delete s_Pool;
    s_Pool = nullptr;
}

TempRenderTexturePool::~TempRenderTexturePool() = default;

bool TempRenderTexturePool::DescriptorsMatch(const RenderTextureDesc& a, const RenderTextureDesc& b)
{
    // Sizes must be equal; a larger free texture does not serve a smaller request. colorFormat is
    // compared as requested, so a Default request does not match an entry that names the concrete
    // format.
    return a.width == b.width && a.height == b.height && a.antiAliasing == b.antiAliasing &&
           a.volumeDepth == b.volumeDepth && a.colorFormat == b.colorFormat && a.depthFormat == b.depthFormat &&
           a.dimension == b.dimension && a.depthBindMode == b.depthBindMode &&
           (a.flags & kCompareFlags) == (b.flags & kCompareFlags);
}

RenderTexture* TempRenderTexturePool::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                    uint32_t requestFlags, int readWrite, int antiAliasing)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.antiAliasing = antiAliasing;
    desc.volumeDepth = 1;
    desc.colorFormat = colorFormat;
    desc.depthFormat = depthFormat;
    desc.shadowSamplingMode = 2;
    desc.depthBindMode = 0;
    // The cube flag wins when both dimension flags are set.
    desc.dimension = (requestFlags & kTempRequestCube) != 0      ? kTexDimCUBE
                     : (requestFlags & kTempRequest2DArray) != 0 ? kTexDim2DArray
                                                                 : kTexDim2D;
    desc.flags = kRTFlagFlipped | kRTFlagGenerateMips;
    // Default and sRGB requests both set the flag here; the descriptor overload may still clear
    // it.
    if (readWrite != kRTReadWriteLinear)
        desc.flags |= kRTFlagSRGB;
    if ((requestFlags & kTempRequestRandomWrite) != 0)
        desc.flags |= kRTFlagRandomWrite;
    if ((requestFlags & kTempRequestCreateOnDemand) != 0)
        desc.flags |= kRTFlagCreatedOnDemand;
    if ((requestFlags & kTempRequestDepthSurfaceFlag) != 0)
        desc.flags |= kRTFlagDepthSurfaceFlag;
    return GetTempBuffer(desc);
}

RenderTexture* TempRenderTexturePool::GetTempBuffer(RenderTextureDesc desc)
{
    ASSERT_MAIN_THREAD();
    GfxDevice* device = GetUncheckedGfxDevice();
    // The resolved format only serves the sRGB decision below; desc keeps the format that was
    // asked for.
    int resolvedFormat = desc.colorFormat;
    if (device != nullptr)
    {
        if (resolvedFormat == static_cast<int>(RenderTextureFormat::DefaultHDR))
            resolvedFormat = device->GetDefaultHDRRenderTextureFormat();
        else if (resolvedFormat == static_cast<int>(RenderTextureFormat::Default))
            resolvedFormat = device->GetDefaultRenderTextureFormat();
    }
    if ((desc.flags & kRTFlagSRGB) != 0)
    {
        // sRGB survives only in colour space 1 and not for the device's default HDR format.
        // Clearing it before the search lets such requests share textures with linear ones.
        const bool keep = GetActiveColorSpace() == 1 &&
                          (device == nullptr || resolvedFormat != device->GetDefaultHDRRenderTextureFormat());
        if (!keep)
            desc.flags &= ~uint32_t(kRTFlagSRGB);
    }

    if (desc.width <= 0 || desc.height <= 0)
    {
        if (desc.dimension == kTexDimCUBE)
            return nullptr;
        RenderTextureCameraServices* cameras = g_RenderTextureCameraServices.Get();
        CurrentCameraInfo camera;
        if (cameras == nullptr || !cameras->GetCurrentCamera(camera))
            return nullptr;
        const int cameraWidth = camera.pixelRect.width;
        const int cameraHeight = camera.pixelRect.height;
        // A negative size is a divisor of the camera's: -2 on a 1920 wide camera gives 960, and 0
        // gives the full 1920. Both sides are replaced as soon as either one is zero or below.
        desc.width = desc.width < 0 ? cameraWidth / -desc.width : cameraWidth;
        desc.height = desc.height < 0 ? cameraHeight / -desc.height : cameraHeight;
    }
    if (desc.dimension == kTexDimCUBE && (desc.width != desc.height || !IsPowerOfTwoSize(desc.width)))
        return nullptr;
    if (desc.antiAliasing != 1 && desc.antiAliasing != 2 && desc.antiAliasing != 4 && desc.antiAliasing != 8)
        return nullptr;

    const bool onDemand = (desc.flags & kRTFlagCreatedOnDemand) != 0;
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* texture = InstanceIDToObjectOfType<RenderTexture>(it->instanceID);
        if (texture == nullptr || !DescriptorsMatch(it->desc, desc))
            continue;
        // The splice moves this node into the taken list, so the loop must not advance the
        // iterator afterwards; every path from here returns.
        TakeFree(it);
        TextureSettings& settings = texture->GetSettings();
        // The previous borrower may have changed the sampling state, so it is set back before the
        // texture is handed out again.
        settings.Reset();
        settings.m_WrapMode = kTexWrapClamp;
        settings.m_Aniso = 0;
        texture->ApplySettings();
        texture->SetDescFlag(kRTFlagCreatedOnDemand, onDemand);
        // A reused texture can still have its surface from an earlier loan, which an on-demand
        // borrower must not rely on.
        if (onDemand && texture->IsCreated())
            RenderTexture::DiscardContents(texture, true, true);
        if (!GetGraphicsCaps().hasTopLeftTextureOrigin)
            texture->SetFlipped(false);
        return texture;
    }

    // Counted before the object exists, so names start at 1, as in "TempBuffer 1 256x128", and a
    // failed creation uses up a number.
    ++m_CreatedCount;
    RenderTexture* texture = static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kTempHideFlags);
    char name[64];
    std::snprintf(name, sizeof(name), "TempBuffer %d %ix%i", m_CreatedCount, desc.width, desc.height);
    texture->SetName(name);
    texture->SetRenderTextureDesc(desc);
    texture->AwakeFromLoad(kAwakeCreatedFromCode);
    if (!onDemand)
        texture->Create();
    // Recorded only once the object exists, so a failed creation leaves no entry behind.
    m_TakenEntries.push_back(Entry{m_Frame, texture->GetInstanceID(), desc});
    m_Taken[texture->GetInstanceID()] = std::prev(m_TakenEntries.end());
    return texture;
}

void TempRenderTexturePool::TakeFree(EntryList::iterator entry)
{
    // Splicing keeps the node and its iterator valid, which is why the index can store iterators.
    m_TakenEntries.splice(m_TakenEntries.end(), m_Free, entry);
    m_Taken[entry->instanceID] = entry;
}

void TempRenderTexturePool::ReleaseTempBuffer(RenderTexture* texture)
{
    ASSERT_MAIN_THREAD();
    if (texture == nullptr)
        return;
    // A second release of the same texture also ends in the report, because the first one removed
    // it from the index.
    const auto found = m_Taken.find(texture->GetInstanceID());
    if (found == m_Taken.end())
    {
        ReportFormat(kModeError, texture->GetInstanceID(),
                     "Attempting to release RenderTexture that were not gotten as a temp buffer");
        return;
    }
    const EntryList::iterator entry = found->second;
    // Stamping and appending at the tail keep the free list ordered from the oldest release to the
    // newest.
    entry->stamp = m_Frame;
    m_Free.splice(m_Free.end(), m_TakenEntries, entry);
    m_Taken.erase(found);
}

void TempRenderTexturePool::ExpireUnused(int maxAge)
{
    ASSERT_MAIN_THREAD();
    ++m_Frame;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        // Unsigned subtraction survives a wrap of the clock: frame 2 minus stamp 0xFFFFFFFF is 3.
        // With maxAge 0 a texture goes at the first pass after its release, since its age is then
        // 1.
        const int32_t age = static_cast<int32_t>(m_Frame - it->stamp);
        if (age > maxAge || age < 0)
        {
            if (Object* texture = InstanceIDToObject(it->instanceID))
                DestroySingleObject(texture);
            it = m_Free.erase(it);
        }
        else
            ++it;
    }
}

void TempRenderTexturePool::ReleaseAll()
{
    // Taken textures are destroyed too, so pointers still held by borrowers are dead after this.
    for (const EntryList* list : {&m_TakenEntries, &m_Free})
        for (const Entry& entry : *list)
            if (Object* texture = InstanceIDToObject(entry.instanceID))
                DestroySingleObject(texture);
    m_Taken.clear();
    m_TakenEntries.clear();
    m_Free.clear();
}

// --- stereo pairs ----------------------------------------------------------------------------

void StereoRenderTexture::Allocate(const RenderTextureDesc& desc)
{
    if (m_Allocated)
    {
        ReportFormat(kModeError, 0, "StereoRenderTexture already allocated.");
        return;
    }
    // Set before the pool is looked up, so an allocation that got no texture still counts as
    // allocated and has to be paired with Release.
    m_Allocated = true;
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool == nullptr)
        return;
    m_First = pool->GetTempBuffer(desc);
    // The first texture is already taken at this point, so the second request cannot return it
    // again.
    m_Second = desc.depthBindMode == 1 ? pool->GetTempBuffer(desc) : nullptr;
}

void StereoRenderTexture::Release()
{
    if (!m_Allocated)
    {
        ReportFormat(kModeError, 0, "Can't release a temp StereoRenderTexture that is not allocated.");
        return;
    }
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
    {
        // m_Second may be null here, which the pool ignores. Without a pool the pointers are
        // simply forgotten.
        pool->ReleaseTempBuffer(m_First);
        pool->ReleaseTempBuffer(m_Second);
    }
    m_First = m_Second = nullptr;
    m_Allocated = false;
}

void StereoRenderTexture::ReleaseIfAllocated()
{
    if (m_Allocated)
        Release();
}

RenderTexture* StereoRenderTexture::GetEyeTexture(int eye) const
{
    // If the second request failed, both eyes fall back to the first texture.
    if (m_Second != nullptr)
        return eye == 0 ? m_First : m_Second;
    return m_First;
}
