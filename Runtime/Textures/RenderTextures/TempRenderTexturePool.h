#pragma once
// TempRenderTexturePool: the one pool of short-lived render textures. It hands
// out textures matching a descriptor, takes them back, reuses released ones
// (oldest release first) and destroys those nobody asked for within a number
// of expiry passes. StereoRenderTexture: the pair of pool textures a stereo
// camera renders into.
//
// Contract:
// - Main thread only; no locks.
// - A texture is either taken (handed out) or free (released, waiting for
//   reuse) from its creation by the pool until expiry or ReleaseAll destroys
//   it. A free texture destroyed by someone else is dropped at the next
//   expiry pass.
// - Invalid requests (automatic size without a camera, a bad cube, bad
//   anti-aliasing) answer null without a report; releasing a texture the pool
//   did not hand out reports and leaves the texture alone.
// - Its lists and its tree take their nodes from the engine's node pools
//   (PoolAllocator.h): a texture moves between the free and the taken list by
//   splicing, so handing out and taking back a reused texture allocates only
//   the taken index's tree node.

#include <cstdint>
#include <functional>
#include <list>
#include <map>

#include "Runtime/CoreServices/MemoryPools/PoolAllocator.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"

// Request flags of GetTempBuffer's long form.
enum TempBufferRequestFlags : uint32_t
{
    kTempRequestCube = 0x1,
    kTempRequestCreateOnDemand = 0x2,
    kTempRequestDepthSurfaceFlag = 0x4,
    kTempRequestRandomWrite = 0x10,
    kTempRequest2DArray = 0x20,
};

// The colour-space request of temporary textures.
enum RenderTextureReadWrite : int32_t
{
    kRTReadWriteDefault = 0,
    kRTReadWriteLinear = 1,
    kRTReadWriteSRGB = 2,
};

class TempRenderTexturePool
{
public:
    TempRenderTexturePool() = default;
    ~TempRenderTexturePool();
    TempRenderTexturePool(const TempRenderTexturePool&) = delete;
    TempRenderTexturePool& operator=(const TempRenderTexturePool&) = delete;

    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t requestFlags,
                                 int readWrite, int antiAliasing);
    RenderTexture* GetTempBuffer(RenderTextureDesc desc);
    void ReleaseTempBuffer(RenderTexture* texture);
    // Advances the pool's clock and destroys free textures older than maxAge
    // passes (or from a later clock).
    void ExpireUnused(int maxAge);
    // Destroys every texture of the pool.
    void ReleaseAll();

    int GetStereoMode() const { return m_StereoMode; }
    void SetStereoMode(int mode) { m_StereoMode = mode; }
    int GetCreatedCount() const { return m_CreatedCount; }
    std::size_t GetFreeCount() const { return m_Free.size(); }
    std::size_t GetTakenCount() const { return m_Taken.size(); }

    // Whether two descriptors may share a texture.
    static bool DescriptorsMatch(const RenderTextureDesc& a, const RenderTextureDesc& b);

private:
    // A texture of the pool with the descriptor it was asked for and, while
    // free, the pass of its release.
    struct Entry
    {
        uint32_t stamp;
        int32_t instanceID;
        RenderTextureDesc desc;
    };
    using EntryList = std::list<Entry, ListNodePoolAllocator<Entry>>;
    using TakenIndex = std::map<int32_t, EntryList::iterator, std::less<int32_t>,
                                TreeNodePoolAllocator<std::pair<const int32_t, EntryList::iterator>>>;

    // Moves a free entry to the taken ones.
    void TakeFree(EntryList::iterator entry);

    EntryList m_Free;          // head: the oldest release
    EntryList m_TakenEntries;  // handed out, in no particular order
    TakenIndex m_Taken;        // instance id -> its entry in m_TakenEntries
    int32_t m_StereoMode = 0;
    int32_t m_CreatedCount = 0;
    uint32_t m_Frame = 0;
};

// The process-wide pool; null before the texture subsystem started.
TempRenderTexturePool* GetTempRenderTexturePool();
// Creates or destroys the process-wide pool (start-up and shutdown).
void CreateTempRenderTexturePool();
void DestroyTempRenderTexturePool();

class StereoRenderTexture
{
public:
    StereoRenderTexture() = default;
    ~StereoRenderTexture() { ReleaseIfAllocated(); }
    StereoRenderTexture(const StereoRenderTexture&) = delete;
    StereoRenderTexture& operator=(const StereoRenderTexture&) = delete;

    // Takes the first texture from the pool, and a second one when the
    // descriptor's depthBindMode is 1. Reports when already allocated.
    void Allocate(const RenderTextureDesc& desc);
    // Gives the textures back; reports when not allocated.
    void Release();
    void ReleaseIfAllocated();
    bool IsAllocated() const { return m_Allocated; }
    bool IsEmpty() const { return m_First == nullptr; }
    // The eye's texture, or the one texture both eyes share.
    RenderTexture* GetEyeTexture(int eye) const;

private:
    RenderTexture* m_First = nullptr;
    RenderTexture* m_Second = nullptr;
    bool m_Allocated = false;
};
