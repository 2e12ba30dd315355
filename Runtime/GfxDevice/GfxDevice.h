#pragma once
// GfxDevice: the one interface through which the engine reaches the GPU.
//
// Contract:
// - The operations and their order are OMBRA_GFX_DEVICE_OPERATIONS
//   (GfxDeviceOperations.h); every operation has a base behaviour unless it
//   is pure. Devices report problems through the engine's reports and carry
//   on; no operation throws.
// - Three kinds of device implement it: the real back ends (through
//   GfxThreadableDevice), the threaded client that records every operation for
//   the render thread, and the null and recording devices of headless runs
//   and tests.
// - The process-wide device is used from the main thread (GetGfxDevice,
//   GfxDeviceSetup.h). With a threaded client the real device behind it runs
//   on the render thread, except between AcquireThreadOwnership and
//   ReleaseThreadOwnership.
// - CreateTextureID and CreateComputeBufferID may be called from any thread.
// - A concrete device's destructor calls ReleaseDefaultResources first, while
//   its own DeleteBuffer still works; the base destructor ends the geometry
//   jobs and releases the shared dynamic buffer.
//
// Index: the device class (virtual operations, then the non-virtual members
// and the state every device shares); GfxThreadableDevice.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceOperations.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"

struct ImmediateModeState;

// Matrix-change bits (GfxDevice::GetMatrixChangeBits): back ends clear them
// once they applied the matrices.
enum GfxMatrixChangeBits : int
{
    kGfxViewMatrixChanged = 1 << 0,
    kGfxProjectionMatrixChanged = 1 << 1,
};

// Kinds of the default-stream buffers (GfxDevice::GetDefaultStreamBuffer).
enum GfxDefaultStreamKind : int
{
    kDefaultStreamColorWhite = 0,     // (0xFFFFFFFF, 0): 8 bytes
    kDefaultStreamColorPair = 1,      // (0x00FF0000, 0x000000FF): 8 bytes
    kDefaultStreamNormalTangent = 2,  // normal (0, 0, -1), tangent (1, 0, 0, -1): 28 bytes
    kDefaultStreamKindCount = 3,
};

// The device state SaveState copies and RestoreState puts back.
struct DeviceStateRecord
{
    BuiltinShaderParamValues builtins;
    Matrix4x4f worldMatrix;
    Matrix4x4f userProjection;
    Matrix4x4f worldViewMatrix;
    bool worldViewDirty = false;
    std::uint32_t frameAndRecordingFlags = 0;
    std::int32_t activeCubeFace = 0;
    std::int32_t activeMipLevel = 0;
    std::int32_t activeDepthSlice = 0;
    std::int32_t extraState = 0;
    std::int32_t renderKeywordMode = 0;
    bool invertProjectionMatrix = false;
    bool userBackfaceMode = false;
    std::int32_t forceCullMode = -1;
    float globalDepthBias = 0.0f;
    float globalSlopeDepthBias = 0.0f;
};

// Dynamic-batch state of the base device's single-threaded batching.
struct DynamicBatchState
{
    DynamicVBOChunk chunk;
    double startTime = 0.0;
    std::uint32_t channels = 0;
    std::uint32_t availableChannels = 0;
    std::uint32_t stride = 0;
    std::uint32_t vertexCapacity = 0;
    std::uint32_t indexCapacity = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t meshCount = 0;
    std::uint8_t* vertexWrite = nullptr;
    std::uint16_t* indexWrite = nullptr;
    VertexDeclaration* declaration = nullptr;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    bool open = false;
};

class GfxDevice
{
public:
    explicit GfxDevice(MemoryLabel label);
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

#define OMBRA_GFX_DECLARE_Pure(Ret, Name, Params, Value) virtual Ret Name Params = 0;
#define OMBRA_GFX_DECLARE_Base(Ret, Name, Params, Value) virtual Ret Name Params;
#define OMBRA_GFX_DECLARE_Nop(Ret, Name, Params, Value) \
    virtual Ret Name Params {}
#define OMBRA_GFX_DECLARE_Const(Ret, Name, Params, Value) \
    virtual Ret Name Params                               \
    {                                                     \
        return Value;                                     \
    }
#define OMBRA_GFX_DECLARE(Kind, Log, Ret, Name, Params, Args, Value) OMBRA_GFX_DECLARE_##Kind(Ret, Name, Params, Value)
    OMBRA_GFX_DEVICE_OPERATIONS(OMBRA_GFX_DECLARE)
#undef OMBRA_GFX_DECLARE

    // --- non-virtual members ----------------------------------------------------------

    // Validates the set-up (colour surfaces must be colour, the depth surface
    // depth), records the target selection, then SetRenderTargetsImpl.
    void SetRenderTargets(const RenderTargetSetup& setup);
    // The shared dynamic buffer, created on first use (any thread).
    DynamicVBO& GetDynamicVBO();
    void ReleaseDynamicVBO();
    // A new surface record describing `source` but naming `texture`.
    RenderSurfaceBase* AliasRenderSurface(TextureID texture, const RenderSurfaceBase* source);
    // A buffer of at least `count` (at least 1) default elements of the kind,
    // and its element stride; null when creation failed.
    GfxBuffer* GetDefaultStreamBuffer(GfxDefaultStreamKind kind, int count, std::uint32_t* stride);
    void LinkBuffer(GfxBuffer* buffer);
    void UnlinkBuffer(GfxBuffer* buffer);
    // Frees the immediate-mode state and the default-stream buffers; the first
    // thing every concrete device's destructor does.
    void ReleaseDefaultResources();
    // What every back end's ReloadResources shares: 4 recreates textures, 2
    // reports that shaders cannot be reloaded, 1 recreates render textures.
    void ReloadGraphicsResources(int flags);
    // For a back end whose render-target origin is at the other edge.
    static void FlipRectVertically(RectInt& rect, int targetHeight);

    MemoryLabel GetMemoryLabel() const
    {
        return m_MemoryLabel;
    }
    // A number no other device of the run has: caches of device objects
    // (vertex declarations) tell a new device at a reused address by it.
    std::uint32_t GetSerial() const
    {
        return m_Serial;
    }
    GfxDeviceRenderer GetRenderer() const
    {
        return m_Renderer;
    }
    int GetMaxBufferedFrames() const
    {
        return m_MaxBufferedFrames;
    }
    int GetBackEndSurfaceDefault() const
    {
        return m_BackEndSurfaceDefault;
    }
    GfxPresentMode GetPresentMode() const
    {
        return m_PresentMode;
    }
    bool IsInsideFrame() const
    {
        return m_InsideFrame;
    }
    bool IsRecording() const
    {
        return m_IsRecording;
    }
    bool IsThreadable() const
    {
        return m_IsThreadable;
    }
    bool GetInvertProjectionMatrix() const
    {
        return m_InvertProjectionMatrix;
    }
    bool GetUserBackfaceMode() const
    {
        return m_UserBackfaceMode;
    }
    int GetForceCullMode() const
    {
        return m_ForceCullMode;
    }
    int GetGlobalStencilRefBits() const
    {
        return m_GlobalStencilRefBits;
    }
    // The reference SetStencilRef recorded last.
    int GetStencilRef() const
    {
        return m_StencilReference;
    }
    int GetRenderKeywordMode() const
    {
        return m_RenderKeywordMode;
    }
    // The value SetStereoMode stored last (0 off).
    int GetStereoMode() const
    {
        return m_StereoMode;
    }
    int GetMatrixChangeBits() const
    {
        return m_MatrixChangeBits;
    }
    void ClearMatrixChangeBits()
    {
        m_MatrixChangeBits = 0;
    }
    int GetActiveCubeFace() const
    {
        return m_ActiveCubeFace;
    }
    int GetActiveMipLevel() const
    {
        return m_ActiveMipLevel;
    }
    int GetActiveDepthSlice() const
    {
        return m_ActiveDepthSlice;
    }

    BuiltinShaderParamValues& GetBuiltinParamValues()
    {
        return m_BuiltinParamValues;
    }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const
    {
        return m_BuiltinParamValues;
    }
    GfxDeviceStats& GetFrameStats()
    {
        return m_Stats;
    }
    GfxDeviceStats& GetSavedFrameStats()
    {
        return m_SavedStats;
    }
    ImmediateModeState* GetImmediateModeState()
    {
        return m_Immediate;
    }
    // The release step of the shared dynamic-geometry chunk, the device's
    // pending chunk (once per schedule, under the context lock when the
    // buffer is locked); its dynamic buffer runs it before each new chunk.
    void ReleaseSharedGeometryChunk();
    // Number of live buffers in the device's buffer list.
    int GetLiveBufferCount() const;
    // A geometry-job handle from the device's pool (24-bit index, 8-bit
    // generation); EndGeometryJob and EndAllGeometryJobs free it.
    GeometryJobHandle AllocateGeometryJobHandle();
    // Render jobs whose fences SyncRenderJobFences waits for.
    void AddRenderJobFence(const JobFence& fence);

    // The operations' base behaviour, callable by name from devices that
    // override them (GfxDevice::Name is also fine).
    static const char* GetOperationName(int slot)
    {
        return kGfxDeviceOperationNames[slot];
    }

protected:
    // Back ends set these in their constructors; the client copies them from
    // its real device.
    void SetRendererFields(GfxDeviceRenderer renderer, int maxBufferedFrames, int backEndSurfaceDefault)
    {
        m_Renderer = renderer;
        m_MaxBufferedFrames = maxBufferedFrames;
        m_BackEndSurfaceDefault = backEndSurfaceDefault;
    }
    void SetInsideFrame(bool inside)
    {
        m_InsideFrame = inside;
    }
    void SetRecording(bool recording)
    {
        m_IsRecording = recording;
    }
    void SetThreadable(bool threadable)
    {
        m_IsThreadable = threadable;
    }
    void SetRenderKeywordModeField(int mode)
    {
        m_RenderKeywordMode = mode;
    }
    // The device that does this one's work: itself, or for the threaded
    // client the real device behind it (its projection conventions apply).
    void SetRealDevice(GfxDevice* device)
    {
        m_RealDevice = device != nullptr ? device : this;
    }
    void ResetCachedMatrices();
    void SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        m_BackBufferColor = color;
        m_BackBufferDepth = depth;
    }
    bool FreeGeometryJobHandle(GeometryJobHandle handle);
    void EndGeometryJobContext(std::size_t index);

    MemoryLabel m_MemoryLabel;
    std::uint32_t m_Serial;
    BuiltinShaderParamValues m_BuiltinParamValues;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_UserProjection;
    Matrix4x4f m_WorldViewMatrix;
    bool m_WorldViewDirty = false;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    std::int32_t m_ActiveCubeFace = 0;
    std::int32_t m_ActiveMipLevel = 0;
    std::int32_t m_ActiveDepthSlice = 0;
    std::int32_t m_ExtraState = 0;
    std::int32_t m_RenderKeywordMode = 0;
    bool m_InsideFrame = false;
    bool m_IsRecording = false;
    GfxBuffer* m_DefaultStreams[kDefaultStreamKindCount] = {};
    float m_GlobalDepthBias = 0.0f;
    float m_GlobalSlopeDepthBias = 0.0f;
    std::int32_t m_GlobalStencilRefBits = 0;
    std::int32_t m_StencilReference = 0;
    bool m_InvertProjectionMatrix = false;
    bool m_UserBackfaceMode = false;
    std::int32_t m_ForceCullMode = -1;
    std::int32_t m_MatrixChangeBits = 0;
    bool m_RenderStateFlag = false;
    std::int32_t m_RenderModeFlag = 0;
    std::int32_t m_StereoMode = 0;
    GfxDeviceRenderer m_Renderer = GfxDeviceRenderer(0);
    std::int32_t m_MaxBufferedFrames = 0;
    std::int32_t m_BackEndSurfaceDefault = 0;
    GfxPresentMode m_PresentMode = kGfxPresentAfterDraw;
    bool m_IsThreadable = false;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    ImmediateModeState* m_Immediate = nullptr;
    GfxDevice* m_RealDevice = this;

    // Geometry jobs.
    struct GeometryJobContext
    {
        GfxBuffer* vertexBuffer = nullptr;
        GfxBuffer* indexBuffer = nullptr;
        std::int32_t vertexBytes = 0;
        std::int32_t indexBytes = 0;
        JobFence fence;
    };
    std::vector<GeometryJobContext> m_GeometryJobContexts;
    std::recursive_mutex m_GeometryJobMutex;
    // Handle pool: per index its generation and whether it is live.
    struct GeometryJobSlot
    {
        std::uint8_t generation = 0;
        bool live = false;
    };
    std::vector<GeometryJobSlot> m_GeometryJobSlots;
    std::vector<JobFence> m_RenderJobFences;
    // What each scheduled geometry job runs; kept until its job is ended, in a
    // container whose elements never move.
    struct GeometryJobRunRecord
    {
        GeometryJobFunc function;
        GeometryJobData* output;
    };
    std::deque<GeometryJobRunRecord> m_GeometryJobRuns;
    // The shared chunk of the last ScheduleDynamicGeometryJobs.
    DynamicVBOChunk m_SharedGeometryChunk;
    std::uint32_t m_SharedGeometryVertices = 0;
    std::uint32_t m_SharedGeometryIndices = 0;
    JobFence m_SharedGeometryFence;
    std::atomic<bool> m_SharedGeometryPending{false};

    std::atomic<DynamicVBO*> m_DynamicVBO{nullptr};
    GfxBuffer* m_BufferListHead = nullptr;  // sentinel of the circular live-buffer list
    DynamicBatchState m_DynamicBatch;

    friend struct ImmediateModeState;
    // Replays geometry-job commands on the real device's job contexts.
    friend class GfxDeviceWorker;
};

// Base of the real back ends (and of the null and recording devices): adds the
// two operations the threaded client's worker calls.
class GfxThreadableDevice : public GfxDevice
{
public:
    explicit GfxThreadableDevice(MemoryLabel label);

    // Told whether the calling thread is the render thread now (false at
    // creation on the main thread, true on the render thread).
    virtual void NotifyRenderThreadBinding(bool isRenderThread) {}
    // Binds the programs of the six stages and applies each stage's parameter
    // block (null where the stage has no program).
    virtual void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                      const std::uint8_t* const* parameterBlocks) = 0;

    // The real devices never take shaders from the main thread's sheets.
    void SetShadersMainThread(const GfxProgramBinding* stages, const ShaderPropertySheet& properties,
                              const ShaderPropertySheet* globalProperties) override;
};
