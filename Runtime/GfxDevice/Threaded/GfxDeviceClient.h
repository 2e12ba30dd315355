#pragma once
// GfxDeviceClient: the device the main thread talks to when rendering runs
// behind the threaded command stream.
//
// Contract:
// - Every operation is called on the main thread. Each one is either encoded
//   into the active command stream (the 8 MiB ring that the worker replays on
//   the render thread, or the recording stream of a display list), forwarded
//   to the real device on the calling thread, or answered from state the
//   client keeps (matrices, viewport, scissor, bound surfaces, sRGB write,
//   wireframe, active shader stages).
// - Two gates decide between encoding and calling the real device directly:
//   m_EncodesCommands (most operations) and m_UsesRenderThread (draws,
//   batching, skinning, geometry jobs, fences). Without a render thread both
//   are false outside recordings and the real device sees every call.
// - The client hands out its own objects (state records, surface records,
//   buffer and pose-buffer proxies, compute handles) at once; the real
//   objects inside them appear when the command that creates them has run.
// - The main thread blocks only where an answer or a completion is needed
//   (program creation, read-backs, texture storage, finishing, ownership
//   changes, the active context, compute read-back and resolution), on
//   BeginFrame while a present is pending, on a CPU fence, and on a full ring.
// - Counts of compute handles and resources above 16 are refused with an
//   error before anything is written.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameterBuffer.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommands.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDeviceObjects.h"

class GfxDeviceWorker;
class ThreadedStreamBuffer;
class ThreadedDisplayList;

// One command stream of the client with the state that belongs to it.
struct CommandStreamContext
{
    ThreadedStreamBuffer* m_Stream = nullptr;
    ParameterPatchSet m_PatchLists;
    bool m_RecordingUnusable = false;
    bool m_ShadersSet = false;
    bool m_StageHasProgram[kShaderStageCount] = {};
    std::int32_t m_StencilRefBits = 0;
    // Lists called while recording (each holds one reference).
    std::vector<ThreadedDisplayList*> m_CalledLists;
};

class GfxDeviceClient final : public GfxDevice
{
public:
    static constexpr std::uint32_t kDefaultRingSize = 8 * 1024 * 1024;
    static constexpr int kMaxPlaybackDepth = 4;

    GfxDeviceClient(MemoryLabel label, bool threaded, int flags, std::uint32_t ringSize);
    ~GfxDeviceClient() override;

    // Creation step 7: takes the real device (made by the worker's start).
    void AdoptRealDevice(GfxDevice* device);
    // Creation step 8: hands the real device to the render thread.
    void HandOverToRenderThread();

    GfxDeviceWorker& GetWorker() { return *m_WorkerObject; }
    GfxDevice* GetTargetDevice() const { return m_TargetDevice; }
    bool UsesRenderThread() const { return m_UsesRenderThread; }
    bool EncodesCommands() const { return m_EncodesCommands; }
    ThreadedStreamBuffer& GetActiveStream() { return *m_ActiveStream; }
    CommandStreamContext& GetActiveContext() { return *m_ActiveContext; }
    int GetCreationFlags() const { return static_cast<int>(m_CreationFlags); }
    int GetOwnershipLevel() const { return m_OwnershipLevel; }
    int GetPresentCount() const { return m_PresentCount; }
    bool IsPresentPending() const { return m_PresentPending; }
    // Tests set the last fence id handed out (to reach the wrap).
    void SetLastCPUFence(std::uint32_t fence) { m_LastCPUFence = fence; }

    // Display-list recording: between the two every encoded operation goes
    // into the recording stream (see ThreadedDisplayList).
    virtual bool BeginRecording();
    virtual bool EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet* properties);

    // Bulk data of a buffer or texture operation: by reference (the address),
    // streamed through the ring, or inline while recording.
    void PutBufferContents(const void* data, std::uint64_t length, bool byReference);
    // Starts a command: a writer on the active stream after the id.
    GfxCommandWriter Begin(GfxCommand id);
    // Encodes a command of the table (GfxDeviceCommandTable.h) from its
    // record; what follows the record goes on the returned writer.
    template <class Command>
    GfxCommandWriter Emit(const Command& command)
    {
        ASSERT_MAIN_THREAD();
        GfxCommandWriter writer(*m_ActiveStream);
        writer.IdAndRecord(command);
        return writer;
    }
    // Waits for the worker's acknowledgement (unless it has stopped).
    void WaitForAcknowledgement();

    void InvalidateState() override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;
    int GetDeviceLevel() override;
    void SetMaxBufferedFrames(int frames) override;
    void Clear(int clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void BlendBarrier() override;
    int GetMaxParallelRenderJobs() override;
    int GetMinRenderJobItems() override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilRef(int stencilRef) override;
    void SetGlobalStencilRefBits(int bits) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int mode) override;
    void SetWireframe(bool enable) override;
    bool GetWireframe() override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    void SetOddNegativeScale(bool oddNegativeScale) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override;
    RectInt GetScissorRect() override;
    void SetTextures(ShaderStage stage, int count, const GfxTextureBinding* bindings) override;
    void SetTextureParams(TextureID texture, TextureDimensionValue dimension, int filterMode, int wrapMode,
                          int anisoLevel, float mipBias, bool hasMipMap, int colorSpace, int compareMode) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    void SetShaderPropertiesShared(const ShaderPropertySheet& properties) override;
    GpuProgram* CreateGpuProgram(int programType, const std::uint8_t* source, std::size_t sourceSize,
                                 GpuProgramCreateInfo& createInfo) override;
    void SetShadersMainThread(const GfxProgramBinding* stages, const ShaderPropertySheet& properties,
                              const ShaderPropertySheet* globalProperties) override;
    bool IsShaderActive(ShaderStage stage) override;
    void DestroySubProgram(void* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetConstantBufferData(int bufferID, std::size_t size, const void* data) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, std::size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer, std::uint32_t flags) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     int flags) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             VertexDeclaration* declaration, GfxPrimitiveType topology, ComputeBufferID argsBuffer,
                             int argsOffset, int flags) override;
    void ScheduleGeometryJobs(GeometryJobFunc jobFunction, const GeometryJobInstruction* jobs, int count) override;
    void ScheduleDynamicGeometryJobs(DynamicGeometryJobFunc jobFunction, DynamicGeometryCombineFunc combineFunction,
                                     DynamicGeometryFenceFunc fenceFunction, void* jobData,
                                     DynamicGeometryJobDescription* jobs, int count, GfxPrimitiveType topology,
                                     DynamicVBOChunk* outChunk) override;
    void EndGeometryJob(GeometryJobHandle handle) override;
    void EndAllGeometryJobs() override;
    void BeginDynamicBatch(std::uint32_t channels, std::uint32_t availableChannels, std::uint32_t stride,
                           VertexDeclaration* declaration, std::size_t vertexCapacity, std::size_t indexCapacity,
                           GfxPrimitiveType topology) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchVertexData& vertices, std::uint32_t firstVertex,
                          std::uint32_t vertexCount, const std::uint16_t* indices, std::uint32_t indexCount,
                          std::uint32_t meshFlags, GfxPrimitiveType topology) override;
    void EndDynamicBatch(int transformType) override;
    void CountSetPassCall() override;
    void ReleaseSharedData(LabelledSharedObject* object) override;
    void ReleaseSharedTextureData(SharedObject* object) override;
    void ReleaseSharedTempJobData(SharedObject* object) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const GPUSkinBoneData* bones) override;
    void SkinOnGPU(const GPUSkinSourceDesc& source, GfxBuffer* skinBuffer, GPUSkinPoseBuffer* poseBuffer,
                   GfxBuffer* destination, int vertexCount, int bonesPerVertex, int flags, bool lastThisFrame) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void IgnoreActiveSurfaceContents() override;
    void IgnoreSurfaceContents(RenderSurfaceHandle surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    int GetCurrentTargetWidth() override;
    int GetCurrentTargetHeight() override;
    bool IsRenderingToBackBuffer() override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    std::size_t GetRenderSurfaceSize(bool color) override;
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID sourceTexture) override;
    bool IsRenderTargetSizeSupported(int width, int height) override;
    void SetRenderSurfaceMSAAMode(RenderSurfaceBase* surface, int mode) override;
    void RegisterNativeTexture(TextureID texture, std::intptr_t nativeTexture,
                               TextureDimensionValue dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2D(TextureID texture, TextureDimensionValue dimension, const std::uint8_t* data, int dataSize,
                         int width, int height, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags,
                         int lightmapFormat, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormatValue format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const std::uint8_t* data, int dataSize, int faceDataSize, int size,
                           TextureFormatValue format, int mipCount, std::uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const std::uint8_t* data, int dataSize, int width, int height, int depth,
                         TextureFormatValue format, int mipCount, std::uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::uint64_t elementSize, int width,
                              int height, int depth, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags,
                              int colorSpace) override;
    void UploadTextureCubeArray(TextureID texture, const std::uint8_t* data, std::uint64_t faceSize, int size,
                                int cubeCount, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags,
                                int colorSpace) override;
    void GenerateRenderSurfaceMips(RenderSurfaceHandle surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceReserved,
                            TextureID destination, int destinationElement, int destinationMip,
                            int destinationReserved) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                           int height, TextureID destination, int destinationElement, int destinationMip,
                           int destinationX, int destinationY, int sourceReserved, int destinationReserved) override;
    TextureStorageSize AllocateTextureStorage(TextureID texture, int width, int height, TextureFormatValue format,
                                              int setting, int colorSpace) override;
    void UpdateTextureStorageRegion(TextureID texture, int x, int y, int mipLevel, const std::uint8_t* data,
                                    int dataSize, std::uint32_t flags) override;
    // Waits for the render thread's answer.
    std::uint64_t CreateSparseTexture(TextureID texture, int width, int height, TextureFormatValue format, int mipCount,
                                      int colorSpace) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const std::uint8_t* data,
                                 int dataSize) override;
    // The render loops' operations. The parts of a scratch array run on the
    // calling thread (the base behaviour), their draws encoded like any
    // other. With a render thread a released loop object or shared object
    // travels through the ring (never into a recording) and the worker drops
    // it after the next CPU fence; EndFrame inserts that fence when the frame
    // released any.
    int GetDrawJobCount(int entryCount) override;
    void ReleaseAsyncArg(GfxDeviceAsyncCommand::Arg* loop) override;
    void ReleaseAsyncObject(SharedObject* object) override;
    void SetRenderStateFlag(bool value) override;
    void SetRenderModeFlag(int value) override;
    void BeginShadowRendering() override;
    // Also forgets the surface's pending contents: nothing loads them again.
    void EndDepthSurfaceUse(RenderSurfaceHandle surface) override;
    void SetStereoMode(int mode) override;
    bool IsReadyToRender() override;
    void SyncParallelRecordingCaches() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void PresentFrameForDisplay(int presentIndex) override;
    void ResetDynamicResources(std::uint32_t frameID) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void EmptyDeviceHook() override;
    void Flush() override;
    void FinishRendering() override;
    std::uint32_t InsertCPUFence() override;
    std::uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(std::uint32_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType topology, int channelMask) override;
    void ImmediateEnd() override;
    bool ReadbackImage(int x, int y, int width, int height, ImageReference* destination) override;
    bool ReadPixelsIntoImage(ImageReference* image, int x, int y, int width, int height, int destinationX,
                             int destinationY) override;
    void GrabIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                         int height) override;
    void BeforeDrawCall() override;
    void SetActiveContext(void* context) override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveDrawStats() override;
    void RestoreDrawStats() override;
    void SynchronizeStats() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void ReloadResources() override;
    void WakeRenderThread() override;
    int GetDefaultRenderTextureFormat() override;
    int GetDefaultHDRRenderTextureFormat() override;
    void* GetNativeDevicePointer() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    RenderSurfaceBase* GetRealRenderSurface(RenderSurfaceBase* surface) override;
    void IssuePluginEvent(int eventID) override;
    void IssuePluginEventCallback(PluginRenderEventFunc callback, int eventID) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, std::size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, std::size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, std::uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                std::uint32_t destinationOffset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTargets() override;
    ComputeProgramHandle CreateComputeProgram(const std::uint8_t* code, std::size_t codeSize) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernelResources* kernel,
                                        ComputeShaderConstantBuffers* constantBuffers, ComputeShaderUniforms* uniforms,
                                        bool preResolved) override;
    void CreateComputeConstantBuffers(unsigned count, const std::uint32_t* sizes,
                                      ConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override;
    void CreateComputeBuffer(ComputeBufferID buffer, std::size_t count, std::size_t stride,
                             std::uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, std::uint32_t dirtyMask,
                                      std::size_t dataSize, const std::uint8_t* data, const std::uint32_t* sizes,
                                      const std::uint32_t* offsets, const int* bindPoints) override;
    void UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures, unsigned samplerCount,
                                const std::int32_t* samplers, unsigned bufferCount, const ComputeBufferBinding* buffers,
                                unsigned imageCount, const ComputeImageBinding* images) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, int threadGroupsX, int threadGroupsY,
                                int threadGroupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer,
                                        std::uint32_t argsOffset) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer,
                                  std::uint32_t argsOffset) override;
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int firstIndex) override;
    void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer,
                                         std::uint32_t argsOffset) override;
    void SetStereoTarget(int eye) override;
    void SetRenderKeywordMode(int mode) override;
    void SendVRDeviceEvent(int event, int data) override;
    bool QueryDeviceOption() override;
    void* GetFrameToken() override;
    bool SetActiveDisplay(int displayIndex) override;
    void AsyncResourceUpload(int timeSlice, int bufferSize, int flags) override;
    void SyncAsyncResourceUpload(int flags, AsyncUploadOperation* operation, std::uint64_t requestStamp, int timeSlice,
                                 int bufferSize) override;
    bool ResetsDynamicResourcesAtFrameEnd() override;
    void CopyStateFrom(GfxDevice& other) override;
    RenderSurfaceBase* CreateSurfaceWrapper() override;
    void FillSurfaceWrapper(RenderSurfaceBase** wrapper, RenderSurfaceBase* surface, int value) override;
    void ReleaseSurfaceWrapper(RenderSurfaceBase** wrapper) override;
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;

private:
    template <class Command, class Client, class Real, class Description>
    Client* CreateState(std::map<std::array<std::uint8_t, sizeof(Description)>, Client>& cache,
                        const Description& description, Real* (GfxDevice::*create)(const Description&));
    void EncodeShaders(const GfxCmdSetShaders& command, const ShaderPropertySheet& properties,
                       const ShaderPropertySheet* globalProperties);
    void SendOwnershipCommand(GfxCommand id);
    void CreateCommandStreams(std::uint32_t ringSize);
    void MarkUnboundSurfaces(const RenderTargetSetup& setup);
    void CheckSurfaceDimensions();
    bool FrameStatsRunning();
    void SetLoadState(RenderSurfaceBase* surface, std::int32_t state);
    void SetBoundSurfacesLoadState(std::int32_t state);
    // A debug-name command: its record names the object and the name's
    // length with its terminator; the name follows.
    template <class Command, class Object>
    void WriteDebugName(Object object, const char* name)
    {
        MarkRecordingUnusable("A debug name");
        const char* text = name != nullptr ? name : "";
        const std::size_t length = std::strlen(text) + 1;
        Emit(Command{object, static_cast<std::int32_t>(length)}).Bytes(text, length);
    }
    // Marks the active recording as one that cannot be replayed (reported
    // once per recording).
    void MarkRecordingUnusable(const char* operation);
    void CopyBackBufferRecords(const RenderSurfaceBase* color, const RenderSurfaceBase* depth);
    // A release of ReleaseAsyncArg or ReleaseAsyncObject: into the ring even
    // while recording, or at once through `releaseNow` without a render thread.
    template <class Command, class Object>
    void ReleaseThroughRing(Object* object, void (GfxDevice::*releaseNow)(Object*));
    bool Failed() const;

    std::uint32_t m_CreationFlags = 0;
    GfxDeviceWorker* m_WorkerObject = nullptr;
    GfxDevice* m_TargetDevice = nullptr;
    bool m_UsesRenderThread = false;
    bool m_EncodesCommands = false;
    std::int32_t m_RecordingLevel = 0;
    ThreadedStreamBuffer* m_ActiveStream = nullptr;
    CommandStreamContext m_StreamContexts[2];
    CommandStreamContext* m_ActiveContext = nullptr;
    std::map<std::array<std::uint8_t, sizeof(GfxBlendState)>, ClientBlendState> m_BlendStateCache;
    std::map<std::array<std::uint8_t, sizeof(GfxDepthState)>, ClientDepthState> m_DepthStateCache;
    std::map<std::array<std::uint8_t, sizeof(GfxStencilState)>, ClientStencilState> m_StencilStateCache;
    std::map<std::array<std::uint8_t, sizeof(GfxRasterState)>, ClientRasterState> m_RasterStateCache;
    RectInt m_CachedViewport;
    RectInt m_CachedScissorRect;
    std::int32_t m_CachedScissorState = -1;
    RenderSurfaceBase* m_BoundColorSurfaces[kMaxColorRenderTargets] = {};
    RenderSurfaceBase* m_BoundDepthSurface = nullptr;
    std::int32_t m_BoundColorCount = 1;
    bool m_HasRandomWriteTargets = false;
    std::int32_t m_OwnershipLevel = 0;
    std::uint32_t m_LastCPUFence = 0;
    void* m_FrameToken = nullptr;
    std::int32_t m_PresentCount = 0;
    bool m_PresentPending = false;
    bool m_CachedWireframe = false;
    bool m_CachedSRGBWrite = false;
    bool m_InBaseCall = false;
    // A loop object or shared object was released through the ring since the
    // last CPU fence.
    bool m_AsyncReleasesSinceFence = false;
    ClientRenderSurface* m_BackBufferColorRecord = nullptr;
    ClientRenderSurface* m_BackBufferDepthRecord = nullptr;
};

// The client around a new real device of the renderer, with a ring of
// `ringSize` bytes when `flags` has kGfxCreateRenderThread; null when the real
// device cannot be created. CreateClientGfxDevice (GfxDeviceSetup.h) uses it.
GfxDeviceClient* CreateGfxDeviceClient(GfxDeviceRenderer renderer, int flags, std::uint32_t ringSize);
