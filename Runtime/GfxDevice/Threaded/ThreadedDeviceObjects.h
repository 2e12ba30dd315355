#pragma once
// The objects the threaded device client hands out on the main thread in
// place of the real device's: each stands for a real object that the render
// thread (or, without one, the client itself) creates and stores inside it.
//
// Contract:
// - The real pointer inside a proxy is written once, by the thread that
//   replays the creating command, and read by later commands on the same
//   thread; it is atomic because the main thread may read it too (on the
//   unthreaded path, and in queries such as GetRealRenderSurface).
// - Proxies are created by the client on the main thread and destroyed by
//   whoever replays their destroy command.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/Buffers/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceClient;
class Semaphore;

// What the client's create-state operations return: the description (the
// device state type's only field) and the real state object.
template <class DeviceState>
struct ClientStateObject : DeviceState
{
    std::atomic<DeviceState*> real{nullptr};
};
using ClientBlendState = ClientStateObject<DeviceBlendState>;
using ClientDepthState = ClientStateObject<DeviceDepthState>;
using ClientStencilState = ClientStateObject<DeviceStencilState>;
using ClientRasterState = ClientStateObject<DeviceRasterState>;

// The real state object behind a client's (null for null).
template <class DeviceState>
DeviceState* RealStateOf(const DeviceState* state)
{
    return state != nullptr
               ? static_cast<const ClientStateObject<DeviceState>*>(state)->real.load(std::memory_order_acquire)
               : nullptr;
}

// Load states of a client surface record (ClientRenderSurface::loadState).
enum ClientSurfaceLoadState : std::int32_t
{
    kSurfaceContentsNotNeeded = 0,
    kSurfaceCleared = 1,
    kSurfaceDrawnInto = 2,
    kSurfaceUnboundWithContents = 3,
};

// The client's render-surface record: the description, the real surface, a
// value copied between surfaces, and the load state.
struct ClientRenderSurface : RenderSurfaceBase
{
    std::atomic<RenderSurfaceBase*> real{nullptr};
    std::int32_t value = 0;
    std::int32_t loadState = 0;
};
static_assert(sizeof(ClientRenderSurface) == 48, "the client's surface records are 48 bytes");

// The real surface of a client record; null for null.
inline RenderSurfaceBase* RealSurfaceOf(const RenderSurfaceBase* record)
{
    return record != nullptr ? static_cast<const ClientRenderSurface*>(record)->real.load(std::memory_order_acquire)
                             : nullptr;
}
inline ClientRenderSurface* AsClientSurface(RenderSurfaceBase* record)
{
    return static_cast<ClientRenderSurface*>(record);
}

inline RenderSurfaceHandle RealHandleOf(const RenderSurfaceBase* record)
{
    return RenderSurfaceHandle(RealSurfaceOf(record));
}

// A buffer proxy: the description, the real buffer, and the staging block of
// a BeginBufferWrite / EndBufferWrite pair.
class ThreadedBuffer : public GfxBuffer
{
public:
    std::uint8_t* stagingData = nullptr;
    std::uint64_t stagingOffset = 0;
    std::uint64_t stagingSize = 0;
    std::atomic<GfxBuffer*> real{nullptr};
};

inline GfxBuffer* RealBufferOf(const GfxBuffer* proxy)
{
    return proxy != nullptr ? static_cast<const ThreadedBuffer*>(proxy)->real.load(std::memory_order_acquire) : nullptr;
}

class ThreadedGPUSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    int GetBoneCount() const override { return boneCount; }

    std::int32_t boneCount = 0;
    std::atomic<GPUSkinPoseBuffer*> real{nullptr};
};

inline GPUSkinPoseBuffer* RealPoseBufferOf(GPUSkinPoseBuffer* proxy)
{
    return proxy != nullptr ? static_cast<ThreadedGPUSkinPoseBuffer*>(proxy)->real.load(std::memory_order_acquire)
                            : nullptr;
}

// A vertex declaration whose real counterpart is made on first use by the
// thread that owns the real device.
class ThreadedVertexDeclaration : public VertexDeclaration
{
public:
    std::atomic<VertexDeclaration*> real{nullptr};
};

// The real declaration of a proxy, made with the device the first time.
VertexDeclaration* RealDeclarationOf(VertexDeclaration* declaration, class GfxDevice& realDevice);

// One cache of declaration proxies for the process, shared by every client
// and counted (AcquireThreadedVertexDeclarationCache /
// ReleaseThreadedVertexDeclarationCache).
class ThreadedVertexDeclarationCache final : public VertexDeclarationCache
{
public:
    ~ThreadedVertexDeclarationCache() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};
ThreadedVertexDeclarationCache& AcquireThreadedVertexDeclarationCache();
void ReleaseThreadedVertexDeclarationCache();
// The shared cache, null when no client holds it.
ThreadedVertexDeclarationCache* GetThreadedVertexDeclarationCache();

// A GPU program creation handed to the render thread outside the stream.
struct GpuProgramRequest
{
    int programType = 0;
    dynamic_array<std::uint8_t> source = dynamic_array<std::uint8_t>(kMemDynamicArray);
    GpuProgramCreateInfo* createInfo = nullptr;
    GpuProgram** result = nullptr;
    Semaphore* done = nullptr;
};

// The main thread's view of the dynamic geometry buffer: chunks are scratch
// memory whose contents travel through the command stream to the real
// device's buffer.
class ThreadedDynamicVBO final : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);

    bool GetChunk(std::uint32_t stride, std::uint32_t vertexCount, std::uint32_t indexCount, GfxPrimitiveType topology,
                  DynamicVBOChunk* chunk) override;
    void ReleaseChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount) override;
    void DrawChunk(const DynamicVBOChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannels,
                   VertexDeclaration* declaration, const DynamicVBODrawParams* params, int paramCount) override;

private:
    void FreeScratch();

    GfxDeviceClient& m_Client;
    dynamic_array<std::uint8_t> m_VertexScratch = dynamic_array<std::uint8_t>(kMemTempAlloc);
    dynamic_array<std::uint16_t> m_IndexScratch = dynamic_array<std::uint16_t>(kMemTempAlloc);
    std::uint32_t m_ActualVertexCount = 0;
    std::uint32_t m_ActualIndexCount = 0;
    std::uint32_t m_VertexStride = 0;
    GfxPrimitiveType m_Topology = kPrimitiveTriangles;
    bool m_IndicesHandedOut = false;
};
