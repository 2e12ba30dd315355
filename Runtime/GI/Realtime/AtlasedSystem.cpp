/*
 * Commits the kit's finished solves, marks the shared atlas textures for upload, and creates and
 * frees the texture sets and GPU texture objects involved. A worker commits under the set's pixel
 * lock and then raises the flags, while the main thread takes the same lock to clear a flag and
 * upload. Systems keep a shared set alive by reference count, and a GPU texture object owns its
 * updater.
 */
#include "Runtime/GI/Realtime/AtlasedSystem.h"

#include <new>
#include <thread>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

AtlasTextureSet* AtlasTextureSet::Create()
{
    auto* set = OMBRA_NEW(AtlasTextureSet, kMemGI)();
    // The second count goes up and down once, so a set seen with both
    // counts at 0 was never half made.
    set->m_PendingCount.store(1, std::memory_order_relaxed);
    set->m_PendingCount.fetch_sub(1, std::memory_order_acq_rel);
    return set;
}

AtlasTextureSet::PixelLock::PixelLock(AtlasTextureSet& set) : m_Set(set)
{
    while (m_Set.m_PixelLock.exchange(1, std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

void AtlasTextureSet::Destroy(AtlasTextureSet* set)
{
    if (set != nullptr)
        OMBRA_DELETE(set, kMemGI);
}

AtlasedSystem::~AtlasedSystem()
{
    if (AtlasTextureSet* set = GetAtlasTextureSet())
        set->m_RefCount.fetch_sub(2, std::memory_order_acq_rel);
}

void AtlasedSystem::CommitOutput()
{
    Enlighten::SystemSolutionSpace* space = GetSolutionSpace(0);
    if (space == nullptr || !space->HasNewOutput())
        return;
    AtlasTextureSet* set = GetAtlasTextureSet();
    if (set == nullptr)
    {
        space->CommitOutput();
        return;
    }
    AtlasTextureSet::PixelLock lock(*set);
    space->CommitOutput();
    for (int output = 0; output < 2; ++output)
    {
        // Validity is stored before the upload flag, so a reader that sees the flag raised also
        // sees the validity that belongs to it.
        set->SetValidOutput(output, space->HasValidOutput(output == 1));
        set->SetNeedsUpload(output);
    }
}

OmbraGPUTextureUpdater* OmbraGPUTextureUpdater::Create(int32_t formatCode, int32_t rowPitch, int32_t width,
                                                       int32_t height, void* target, bool linear, int32_t outputIndex)
{
    return Geo::GeoNew<OmbraGPUTextureUpdater>("OmbraGPUTextureUpdater", formatCode, rowPitch, width, height, target,
                                               linear, outputIndex);
}

void OmbraGPUTextureUpdater::Release()
{
    Geo::GeoDelete(this, "OmbraGPUTextureUpdater this");
}

OmbraGPUTexture* OmbraGPUTexture::Create(OmbraGPUTextureUpdater* updater)
{
    OmbraGPUTexture* texture = Geo::GeoNew<OmbraGPUTexture>("OmbraGPUTexture", updater);
    // The updater is taken over even on failure, so a caller must not release it after a null
    // result.
    if (texture == nullptr && updater != nullptr)
        updater->Release();
    return texture;
}

void OmbraGPUTexture::Release()
{
    if (m_Updater != nullptr)
        m_Updater->Release();
    m_Updater = nullptr;
    Geo::GeoDelete(this, "OmbraGPUTexture this");
}
