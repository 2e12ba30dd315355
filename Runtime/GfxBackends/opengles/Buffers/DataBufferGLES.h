#pragma once
// DataBufferGLES and DataBufferPoolGLES: the OpenGL ES back end's GPU buffer
// storage and its recycling.
//
// Contract:
// - A DataBufferGLES wraps one GL buffer with its size and usage and the
//   frames in which it was allocated, written and last used by the GPU. All
//   GL work goes through g_GraphicsApiGLES.
// - Buffers are released to the process-wide pool, never deleted by their
//   client; the pool hands a buffer out again for the same usage and a size
//   below 1.5 times the request once the GPU is done with it (tracked with one
//   fence per frame), and destroys buffers that stay idle too long.
// - The pool's fence list stays bounded: when more than three frames are
//   outstanding the oldest fence is flushed and waited for (a headless run
//   never presents, so nothing else would make the GPU catch up).
// - Render thread only; no locks.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

class DataBufferPoolGLES;

constexpr int kDataBufferUsageCountGLES = 11;

class DataBufferGLES
{
public:
    DataBufferGLES(DataBufferPoolGLES& pool, std::size_t size, int usage, bool clear);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    void Allocate(std::size_t size, const void* data);
    void EnsureAllocated(std::size_t size);
    void Upload(std::size_t offset, std::size_t size, const void* data);
    void RecordUpdate();
    void* Map(std::size_t offset, std::size_t length, std::uint32_t access);
    void FlushMapped(std::size_t offset, std::size_t length);
    void Unmap();
    void CopyFrom(const DataBufferGLES& source, std::size_t sourceOffset, std::size_t destinationOffset,
                  std::size_t size);
    void RecordRender();
    bool IsInUse() const;
    // Hands the buffer back to its pool; the caller must not touch it again.
    void Release();

    std::uint32_t GetName() const { return m_Name; }
    std::size_t GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    std::uint32_t GetUsageHint() const { return m_UsageHint; }
    bool IsAllocated() const { return m_Allocated; }
    std::uint32_t GetLastWriteFrame() const { return m_LastWriteFrame; }
    std::uint32_t GetLastUseFrame() const { return m_LastUseFrame; }
    // The buffer-binding index used for updates of this usage.
    int GetUpdateBinding() const;

private:
    DataBufferPoolGLES& m_Pool;
    std::uint32_t m_Name = 0;
    std::size_t m_Size;
    int m_Usage;
    std::uint32_t m_UsageHint;
    bool m_Allocated = false;
    bool m_ReadOnlyMapping = false;
    std::uint32_t m_AllocationFrame = 0;
    std::uint32_t m_LastWriteFrame = 0;
    std::uint32_t m_LastUseFrame = 0;
};

class DataBufferPoolGLES
{
public:
    // The process-wide pool, created on first call.
    static DataBufferPoolGLES& Get();
    // Destroys every pooled and in-flight buffer and the pool (device end).
    static void Destroy();
    static bool Exists();

    DataBufferGLES* Acquire(std::size_t size, int usage, bool clear);
    void Release(DataBufferGLES* buffer);
    void EndFrame();
    void DestroyAllBuffers();

    std::uint32_t GetCurrentFrame() const { return m_CurrentFrame; }
    std::uint32_t GetCompletedFrame() const { return m_CompletedFrame; }
    std::size_t GetFreeCount(int usage) const;
    std::size_t GetInFlightCount() const { return m_InFlight.size(); }
    std::size_t GetFenceCount() const { return m_Fences.size(); }

    DataBufferPoolGLES() = default;
    ~DataBufferPoolGLES();

private:
    void AddFree(DataBufferGLES* buffer);

    std::uint32_t m_CurrentFrame = 4;
    std::vector<DataBufferGLES*> m_InFlight;
    std::multimap<std::size_t, DataBufferGLES*> m_Free[kDataBufferUsageCountGLES];
    struct Fence
    {
        void* sync;
        std::uint32_t frame;
    };
    std::deque<Fence> m_Fences;
    std::uint32_t m_CompletedFrame = 0;
};
