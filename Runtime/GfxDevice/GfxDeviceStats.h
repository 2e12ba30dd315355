#pragma once
// GfxDeviceStats: what a device counts during a frame, its client-side frame
// time, the screen's memory estimate and the memory of render textures.
//
// Every device keeps two (current and saved); the threaded device's worker
// keeps a third as the snapshot the main thread reads. A statistics object is
// written only by the thread that owns its device; copying the worker's
// snapshot is guarded by the worker's lock.
//
// Which fields an operation touches:
//   ResetFrameStats  zeroes the per-frame counters; keeps the kept counters,
//                    the screen, the render-texture memory, the client
//                    counter and the client frame time
//   SaveDrawStats / RestoreDrawStats  copy every counter, the client counter
//                    and the client frame time (not the screen, not the
//                    render-texture memory, not the timer)

#include <cstdint>

struct GfxDrawStats
{
    std::int32_t batches = 0;    // one per draw operation
    std::int32_t drawCalls = 0;  // one per drawn range
    std::int32_t primitives = 0;
    std::int32_t primitivesTotal = 0;
    std::int32_t vertices = 0;
    std::int32_t dynamicBatchedDrawCalls = 0;
    std::int32_t dynamicBatchedObjects = 0;
    std::int32_t dynamicBatchedPrimitives = 0;
    std::int32_t dynamicBatchedVertices = 0;
    std::int32_t staticBatchedDrawCalls = 0;
    std::int32_t staticBatchedObjects = 0;
    std::int32_t staticBatchedPrimitives = 0;
    std::int32_t staticBatchedVertices = 0;
    std::int32_t instancedDrawCalls = 0;
    std::int32_t instancedObjects = 0;
    std::int32_t setPassCalls = 0;
    std::int32_t grabs = 0;  // copies of the active target into a texture
    std::int32_t otherCounters[4] = {};
    std::int64_t dynamicBatchTicks = 0;  // time spent closing dynamic batches
};

struct GfxScreenStats
{
    std::int32_t width = 64;
    std::int32_t height = 64;
    std::int32_t bytesPerPixel[3] = {4, 4, 4};  // one per screen buffer
    std::int32_t memoryBytes = 64 * 64 * 12;
};

class GfxDeviceStats
{
public:
    virtual ~GfxDeviceStats() = default;

    // Stores width and height; a, b and c go into the first, second and third
    // bytes-per-pixel field (note the argument order), each only when not
    // negative; then the screen memory becomes width x height x their sum.
    virtual void SetScreenParams(int width, int height, int b, int a, int c);
    // Called on the render thread right before the worker copies the
    // statistics into its snapshot.
    virtual void PrepareSnapshot() {}

    // Zeroes the per-frame counters (see the header).
    void ResetFrameStats();
    // Zeroes the client frame counters and the client counter only.
    void ResetClientFrameCounters();
    // Copies the saved fields of `source` into this object.
    void CopySavedFieldsFrom(const GfxDeviceStats& source);
    // Copies every value (the worker's snapshot).
    void CopyAllFrom(const GfxDeviceStats& source);

    void BeginTimer();
    void EndTimer();
    bool IsTimerRunning() const { return m_TimerRunning; }

    std::int32_t m_FrameCounters[7] = {};
    std::int32_t m_KeptCounter = 0;
    GfxDrawStats m_Draw;
    std::int32_t m_SecondKeptCounter = 0;
    std::int64_t m_FrameCounter64 = 0;
    std::int32_t m_ClientFrameCounter = 0;
    std::int64_t m_ClientFrameCounters64[2] = {};
    GfxScreenStats m_Screen;
    std::int64_t m_RenderTextureBytes = 0;
    std::int64_t m_SecondCounters[8] = {};
    double m_TimerStart = 0.0;
    std::int32_t m_ClientCounter = 0;
    float m_ClientFrameTime = 0.0f;  // seconds between begin and end, accumulated
    bool m_TimerRunning = false;
};
