#pragma once
// MetalScratchBuffer: CPU-written GPU memory in pages of shared Metal buffers,
// handed out front to back during a frame. A retired page is reused only
// after the GPU completed the frame that last wrote it (its frame below the
// completed frame); the pool grows while a frame needs more pages and is
// trimmed slowly (statistics over 10-second windows, trimming every 60th
// frame, at most a third of the spare pages, never below the pages kept or
// three times the average use).
//
// Contract:
// - Allocate, page retirement, Reset and trimming hold the buffer's mutex;
//   BeginFrame's statistics run on the device's thread without it.
// - Allocate returns null only when a page made for the request is still too
//   small (the device failed to make its buffer).
// - A scratch buffer destroyed while the GPU may still read its current page
//   hands that page to the deferred list; ReleaseDeferredScratchPages frees
//   what the GPU is done with (every 10th frame) or everything (at device
//   destruction).

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "Platform/Metal/MetalObject.h"
#include "Platform/Metal/MetalResources.h"

namespace metal
{
class MTLDevice;
}  // namespace metal

class MetalBoundedSemaphore;

// The device's frame numbers: the frame being recorded (starts at 1, one more
// per frame) and the frame of the last command buffer the GPU completed (0
// until one has). Memory stamped with frame F is free when F < completed.
struct MetalFrameSync
{
    std::atomic<int> currentFrameIndex{1};
    std::atomic<int> completedFrameIndex{0};
    int Current() const { return currentFrameIndex.load(std::memory_order_acquire); }
    int Completed() const { return completedFrameIndex.load(std::memory_order_acquire); }
};

// What an allocation hands back (also the storage of buffers and chunks).
struct MetalScratchAllocation
{
    metal::Ref<metal::MTLBuffer> buffer;
    std::uint8_t* base = nullptr;  // CPU address of the page's contents
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::int32_t frame = 0;
};

struct MetalScratchPage
{
    std::int32_t kind = 0;
    metal::Ref<metal::MTLBuffer> buffer;
    std::int32_t frame = 0;
    std::uint32_t used = 0;
    std::uint32_t length = 0;
    std::uint8_t* contents = nullptr;
};

using MetalDeferredPages = std::deque<MetalScratchPage*>;

// Frees the deferred pages the GPU is done with (only when the current frame
// is a multiple of 10), or all of them.
void ReleaseDeferredScratchPages(MetalDeferredPages& pages, const MetalFrameSync& frames, bool releaseAll);

class MetalScratchBuffer
{
public:
    MetalScratchBuffer(metal::MTLDevice& device, const MetalFrameSync& frames, MetalDeferredPages* deferred, int kind,
                       std::uint32_t pageSize, int maxPages, int minKept);
    virtual ~MetalScratchBuffer();
    MetalScratchBuffer(const MetalScratchBuffer&) = delete;
    MetalScratchBuffer& operator=(const MetalScratchBuffer&) = delete;

    void* Allocate(std::uint32_t size, MetalScratchAllocation* allocation, std::uint32_t alignment);
    void BeginFrame();
    void Reset();

    std::uint32_t GetPageSize() const { return m_PageSize; }
    // Tests: retired pages, the current page, the target.
    std::size_t GetRetiredPageCount() const;
    const MetalScratchPage* GetCurrentPage() const { return m_Current; }
    int GetTarget() const { return m_Target; }

private:
    void NextPage(std::uint32_t size);
    void NewPageBuffer(MetalScratchPage& page, std::uint32_t size);
    void FreePage(MetalScratchPage* page);
    void Trim();

    metal::MTLDevice& m_Device;
    const MetalFrameSync& m_Frames;
    MetalDeferredPages* m_Deferred;
    int m_Kind;
    int m_PageLabel = -1;
    int m_LastFrame = -1;
    std::uint32_t m_PageSize;
    int m_MaxPages;
    int m_MinKept;
    int m_Target = 0;
    int m_FramesCounted = 0;
    int m_PagesCounted = 0;
    int m_PagesThisFrame = 0;
    int m_Average = 0;
    double m_WindowStart = 0.0;
    int m_SpareMinimum = 0;
    int m_TrimTick = 0;
    MetalScratchPage* m_Current = nullptr;
    std::deque<MetalScratchPage*> m_Retired;
    mutable std::mutex m_Mutex;
};
