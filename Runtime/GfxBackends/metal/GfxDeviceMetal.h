#pragma once
// GfxDeviceMetal: the Metal implementation of the graphics device.
//
// Contract:
// - CreateGfxDeviceMetal (the factory) looks the descriptor classes up, lets
//   the shell's main display initialise rendering, takes the shell's Metal
//   device, fills GraphicsCaps and constructs the device; null (caps
//   untouched) when the shell has no Metal device. Construction ends with the
//   plug-in device event (Metal device, 16, 0); destruction begins with
//   (null, 16, 1).
// - Every operation runs on the thread that owns the device (the render
//   thread when threaded, else the main thread). Command-buffer completion
//   handlers run on the Metal thread and only store the completed frame
//   number and signal the frames-in-flight semaphore.
// - Frames: a command buffer exists from BeginMetalFrame to the commit in
//   EndMetalFrame; PresentFrame presents through the shell, commits, and
//   begins the next frame at once, so the back buffer is the render target
//   and a command buffer exists before any rendering of a frame. At most
//   kMetalFramesInFlight frames are committed and not completed; the next one
//   waits in EndMetalFrame.
// - Render passes open lazily: at the first clear (through load actions), or
//   when a later step needs the encoder (EnsureMetalRenderPass); they close at
//   a render-target change, present, and the operations that need the GPU
//   outside a pass. A SetRenderTargets with the active surfaces, mip, face,
//   slice and count keeps the open pass whatever its load and store actions.
// - Viewport and scissor are asked in the engine's bottom-up pixels; on the
//   back buffer they are flipped to the top-down rows Metal uses.
// - State objects are interned per description; pipeline and depth-stencil
//   states are made on first use and cached (failures too) for the device's
//   life. Constants are packed per draw into the scratch buffer.
// - Operations not yet backed by Metal objects (compute, render-surface
//   storage) keep the null device's bookkeeping behaviour.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "Platform/Metal/MetalObject.h"
#include "Runtime/GfxBackends/metal/Buffers/MetalScratchBuffer.h"
#include "Runtime/GfxBackends/metal/MetalStateCaches.h"
#include "Runtime/GfxBackends/metal/Textures/RenderSurfaceMetal.h"
#include "Runtime/GfxBackends/metal/Textures/TexturesMetal.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace metal
{
class MTLDevice;
class MTLCommandQueue;
class MTLCommandBuffer;
class MTLRenderCommandEncoder;
class MTLComputeCommandEncoder;
class MTLRenderPassDescriptor;
class MTLLibrary;
class MTLFunction;
class MTLRenderPipelineState;
class MTLDepthStencilState;
class MTLBuffer;
class MTLTexture;
class MTLComputePipelineState;
}  // namespace metal

class MetalBoundedSemaphore;
class MetalFinalBlitter;
struct MetalCopyTextures;

constexpr int kMetalFramesInFlight = 4;

// The command buffer of the frame and the encoders recording into it.
class MetalCommandState
{
public:
    metal::MTLCommandBuffer* GetCommandBuffer() const { return m_CommandBuffer.Get(); }
    metal::MTLRenderCommandEncoder* GetRenderEncoder() const { return m_RenderEncoder; }
    metal::MTLComputeCommandEncoder* GetComputeEncoder() const { return m_ComputeEncoder; }
    metal::MTLRenderPassDescriptor* GetPassDescriptor() const { return m_PassDescriptor.Get(); }

    // A new command buffer from the queue, enqueued; false when the queue
    // gave none.
    bool NewMetalCommandBuffer(metal::MTLCommandQueue* queue);
    // Ends the compute encoder, commits (waiting for completion when asked)
    // and forgets the buffer.
    void CommitMetalCommandBuffer(bool wait);
    void EndMetalComputeEncoder();
    void SetComputeEncoder(metal::MTLComputeCommandEncoder* encoder) { m_ComputeEncoder = encoder; }
    void BeginMetalRenderEncoder(metal::MTLRenderPassDescriptor* descriptor);
    void EndMetalRenderEncoder();

private:
    metal::Ref<metal::MTLCommandBuffer> m_CommandBuffer;
    metal::MTLRenderCommandEncoder* m_RenderEncoder = nullptr;  // kept alive by the command buffer
    metal::MTLComputeCommandEncoder* m_ComputeEncoder = nullptr;
    metal::Ref<metal::MTLRenderPassDescriptor> m_PassDescriptor;
};

// The render targets the device draws into now.
struct MetalActiveRenderTargets
{
    RenderTargetSetup setup;
    RectInt viewport;  // in pixels of the target, flipped for the back buffer
    RectInt scissor;
    bool passOpen = false;
};

// What the completion handlers share with the device (the frame numbers and
// the frames-in-flight semaphore); a late handler keeps it alive.
struct MetalFrameState;
class GpuProgramMetal;
class BufferMetal;
class ComputeBufferMetal;

class GfxDeviceMetal : public NullGfxDevice
{
public:
    // `device` is the shell's Metal device (not owned; it outlives this object).
    explicit GfxDeviceMetal(metal::MTLDevice* device);
    ~GfxDeviceMetal() override;

    metal::MTLDevice* GetMetalDevice() const { return m_Device; }

    // --- state ----------------------------------------------------------------------
    void InvalidateState() override;
    void Clear(int clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetWireframe(bool enable) override
    {
        m_RasterDirty |= enable != m_RenderModeLines;
        m_RenderModeLines = enable;
    }
    bool GetWireframe() override { return m_RenderModeLines; }
    void SetOddNegativeScale(bool oddNegativeScale) override
    {
        m_RasterDirty |= oddNegativeScale != m_OddNegativeScale;
        m_OddNegativeScale = oddNegativeScale;
    }
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override { return m_RequestedViewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    RectInt GetScissorRect() override { return m_RequestedScissor; }

    // --- state objects, programs and constants ------------------------------------------
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override { m_BlendState = state; }
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilRef(int stencilRef) override;
    // A change of either flag sets the pipeline state again at the next draw.
    void SetRenderStateFlag(bool value) override;
    void SetRenderModeFlag(int value) override;
    // The pipeline state the last draw set (null after InvalidateState or a
    // flag change, until the next draw).
    metal::MTLRenderPipelineState* GetCurrentRenderPipeline() const { return m_CurrentPipeline; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int mode) override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextures(ShaderStage stage, int count, const GfxTextureBinding* bindings) override;
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const std::uint8_t* const* parameterBlocks) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(ShaderStage stage) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void BeforeDrawCall() override;

    // --- buffers and draws ----------------------------------------------------------------
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, std::size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer, std::uint32_t flags) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     int channelMask) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int firstIndex) override;
    DynamicVBO* CreateDynamicVBO() override;

    // --- textures and samplers ------------------------------------------------------------
    void SetTextureParams(TextureID texture, TextureDimensionValue dimension, int filterMode, int wrapMode,
                          int anisoLevel, float mipBias, bool hasMipMap, int colorSpace, int compareMode) override;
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
    void UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::uint64_t elementSize, int width,
                              int height, int depth, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags,
                              int colorSpace) override;
    void UploadTextureCubeArray(TextureID texture, const std::uint8_t* data, std::uint64_t faceSize, int size,
                                int cubeCount, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags,
                                int colorSpace) override;
    void DeleteTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    // Copies every slice and level, one slice and level, or a rectangle of one
    // slice and level; by blit, or by drawing where the texels must be
    // converted. An open render pass ends.
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceReserved,
                            TextureID destination, int destinationElement, int destinationMip,
                            int destinationReserved) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                           int height, TextureID destination, int destinationElement, int destinationMip,
                           int destinationX, int destinationY, int sourceReserved, int destinationReserved) override;
    // The shell's display blit: makes the display surfaces the render targets
    // (colour contents not kept) and draws the id's texture (slice 0, level 0)
    // over the display's colour texture. False when nothing was drawn.
    bool BlitToDisplay(TextureID source, RenderSurfaceMetal* displayColor, RenderSurfaceMetal* displayDepth);
    bool BlitTextureToDisplay(metal::MTLTexture* source, RenderSurfaceMetal* displayColor,
                              RenderSurfaceMetal* displayDepth);
    MetalFinalBlitter& GetCopyBlitter();
    MetalFinalBlitter& GetDisplayBlitter();
    // Binds the id's texture and its sampler on a stage; false (nothing
    // bound) when the id has no texture.
    bool BindMetalTexture(int stage, int textureIndex, int samplerIndex, TextureID texture);
    MetalSamplerCache& GetSamplerCache() { return m_Samplers; }

    // --- compute, random-write targets and native pointers ------------------------------
    ComputeProgramHandle CreateComputeProgram(const std::uint8_t* code, std::size_t codeSize) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void CreateComputeBuffer(ComputeBufferID buffer, std::size_t count, std::size_t stride,
                             std::uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, std::size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, std::size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, std::uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                std::uint32_t destinationOffset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTargets() override { return m_RandomWriteHighest != -1; }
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
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    ComputeBufferMetal* FindComputeBuffer(ComputeBufferID buffer);
    // Binds a compute buffer for a draw (vertex or fragment side) or, with
    // stage compute, on the compute encoder; records GPU writers.
    void BindMetalComputeBuffer(ComputeBufferID buffer, int slot, int stage, bool written);
    // Waits until the GPU wrote what `writer` recorded into the buffer.
    void WaitForComputeBufferGpuWrite(ComputeBufferMetal& buffer, bool counter);
    metal::MTLComputePipelineState* GetMetalComputePipelineState(metal::MTLFunction* function);
    int GetRandomWriteHighest() const { return m_RandomWriteHighest; }

    // --- render surfaces ----------------------------------------------------------------
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override { return m_Active.setup.depth; }
    int GetActiveRenderTargetCount() override { return m_Active.setup.colorCount; }
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    std::size_t GetRenderSurfaceSize(bool color) override { return sizeof(RenderSurfaceMetal); }
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    // Reads the back buffer (bottom-up rows) into the image.
    bool ReadbackImage(int x, int y, int width, int height, ImageReference* destination) override;
    // Reads the first active colour target into the image at (destinationX, destinationY).
    bool ReadPixelsIntoImage(ImageReference* image, int x, int y, int width, int height, int destinationX,
                             int destinationY) override;
    void GrabIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                         int height) override;
    void SetRenderSurfaceMSAAMode(RenderSurfaceBase* surface, int mode) override;
    void GenerateRenderSurfaceMips(RenderSurfaceHandle surface) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;

    // --- frames ---------------------------------------------------------------------------
    bool IsReadyToRender() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    void ReloadResources() override {}
    void* GetNativeDevicePointer() override { return m_Device; }

    // --- what the other Metal parts and the shell use ----------------------------------
    // Takes the shell's command queue and makes a command buffer when there is
    // none; false when none could be made.
    bool EnsureCommandBuffer();
    void EnsureMetalRenderPass();
    void StartMetalRenderPass(int clearFlags, const ColorRGBAf& color, float depth, int stencil);
    void EndMetalRenderPass();
    // Ends the render encoder only: the active set-up stays and the next draw
    // opens a new pass on it with its load actions.
    void EndMetalRenderEncoder();
    void SetMetalRenderTargets(const RenderTargetSetup& setup);
    void BeginMetalFrame(RenderSurfaceMetal* color, RenderSurfaceMetal* depth);
    void EndMetalFrame();
    // The frame-local work that ends a frame (constant and scratch buffers);
    // read-back runs it before it commits and waits.
    void EndMetalFrameResources();
    // Clears the open pass's targets by drawing a quad.
    void MetalClearWithDraw(int clearFlags, const ColorRGBAf& color);

    MetalCommandState& GetCommandState() { return m_Commands; }
    metal::MTLCommandBuffer* GetCurrentCommandBuffer() const { return m_Commands.GetCommandBuffer(); }
    const MetalActiveRenderTargets& GetActiveRenderTargets() const { return m_Active; }
    RenderSurfaceMetal& GetBackBufferColorMetal() { return m_BackBufferColorSurface; }
    RenderSurfaceMetal& GetBackBufferDepthMetal() { return m_BackBufferDepthSurface; }
    // Frames begun so far (the first frame is 1), and the last frame whose GPU
    // work completed (0 before any).
    int GetCurrentFrameIndex() const;
    int GetCompletedFrameIndex() const;
    const MetalFrameSync& GetFrameSync() const;
    MetalDeferredPages& GetDeferredPages() { return m_DeferredPages; }
    MetalScratchBuffer& GetScratchBuffer() { return *m_Scratch; }
    MetalConstantBufferStager& GetConstantStager() { return *m_Stager; }

    // Pipeline and depth-stencil caches.
    metal::MTLRenderPipelineState* GetMetalRenderPipelineState(const MetalPipelineKey& key);
    metal::MTLDepthStencilState* GetMetalDepthStencilState(const MetalDepthStencilKey& key);
    std::size_t GetRenderPipelineCacheSize() const { return m_RenderPipelines.size(); }
    // Builds the key of a draw, binds pipeline, constants and changed state;
    // false when the draw must be skipped (no pipeline).
    bool PrepareMetalDraw(VertexDeclaration* declaration, const VertexStreamSource* streams, int streamCount,
                          std::uint32_t channelMask, MetalPipelineKey& key);
    // Writes one stage's parameter stream into the staged constant buffers.
    void WriteMetalProgramParameters(int stage, const GpuProgramParameters& layout, const std::uint8_t* stream);
    GpuProgramMetal* GetCurrentProgram(int stage) const { return m_Programs[stage]; }

private:
    // Reads a region of a surface (bottom-up y unless the projection is
    // inverted) after the GPU finished; the pixels come in the surface's
    // read-back format, top row first.
    bool ReadMetalSurfaceRegion(RenderSurfaceMetal& surface, int x, int y, int width, int height,
                                std::vector<std::uint8_t>& pixels, int& format);
    bool ReadMetalSurfaceIntoImage(ImageReference& image, RenderSurfaceMetal& surface, int x, int y, int width,
                                   int height, int destinationX, int destinationY);
    void ApplyViewport();
    void ApplyScissor();
    // One copy of `slices` x `mips` images: origins and sizes are those of
    // the first image, shifted right by the level for the others.
    struct MetalCopyRange
    {
        int sourceElement = 0, sourceMip = 0;
        int x = 0, y = 0, z = 0, width = 0, height = 0, depth = 1;
        int destinationElement = 0, destinationMip = 0;
        int destinationX = 0, destinationY = 0, destinationZ = 0;
        int slices = 1, mips = 1;
    };
    void CopyMetalTextures(const MetalCopyTextures& copy, const MetalCopyRange& range, bool clampToLevels);
    // Flips a rectangle of the active colour surface 0 when it is a back
    // buffer.
    RectInt ToTargetRect(const RectInt& rect) const;
    void ResetReplacedSurfaceModes(const RenderTargetSetup& next);
    metal::MTLRenderPipelineState* GetClearPipeline(int clearFlags);
    metal::MTLDepthStencilState* GetClearDepthStencilState(int clearFlags);

    metal::MTLDevice* m_Device;
    metal::MTLCommandQueue* m_Queue = nullptr;
    MetalCommandState m_Commands;
    MetalActiveRenderTargets m_Active;
    RenderSurfaceMetal m_BackBufferColorSurface;
    RenderSurfaceMetal m_BackBufferDepthSurface;
    std::shared_ptr<MetalFrameState> m_FrameSync;
    int m_BackBufferFrameStamp = -1;
    bool m_OddNegativeScale = false;
    bool m_RenderModeLines = false;
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    bool m_TexturesDirty = true;
    RectInt m_RequestedViewport;
    RectInt m_RequestedScissor;
    metal::Ref<metal::MTLBuffer> m_ConstantColorBuffer;

    // Scratch memory and constants (declared after the frame state they read).
    MetalDeferredPages m_DeferredPages;
    std::unique_ptr<MetalScratchBuffer> m_Scratch;
    std::unique_ptr<MetalConstantBufferStager> m_Stager;

    // State objects and the current state. A store interns by the bytes of
    // the description (only looked up, never walked in order); the keys are
    // compared by length, then with memcmp (std::less on vectors of bytes
    // makes GCC 12's optimiser warn about bounds inside the standard library).
    struct BytesLess
    {
        bool operator()(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) const
        {
            if (a.size() != b.size())
                return a.size() < b.size();
            return !a.empty() && std::memcmp(a.data(), b.data(), a.size()) < 0;
        }
    };
    template <class Object, class Description>
    struct StateStore
    {
        std::map<std::vector<std::uint8_t>, std::unique_ptr<Object>, BytesLess> objects;
        Object* Intern(const Description& description);
    };
    StateStore<DeviceBlendState, GfxBlendState> m_BlendStates;
    StateStore<DeviceDepthState, GfxDepthState> m_DepthStates;
    StateStore<DeviceStencilState, GfxStencilState> m_StencilStates;
    StateStore<DeviceRasterState, GfxRasterState> m_RasterStates;
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    int m_StencilRef = -1;

    // Programs, layouts and bindings per stage (engine stage order).
    GpuProgramMetal* m_Programs[kMetalStageCount] = {};
    const GpuProgramParameters* m_Layouts[kMetalStageCount] = {};
    TextureID m_BoundTextures[kMetalStageCount][32];
    struct BuiltinMatrixBinding
    {
        std::uint32_t stages = 0;  // bit per stage using the matrix
        int offset[kMetalStageCount] = {};
        int slot[kMetalStageCount] = {};
    };
    BuiltinMatrixBinding m_BuiltinBindings[6];
    metal::MTLRenderPipelineState* m_CurrentPipeline = nullptr;

    MetalSamplerCache m_Samplers;
    std::unique_ptr<MetalFinalBlitter> m_CopyBlitter;
    std::unique_ptr<MetalFinalBlitter> m_DisplayBlitter;

    // Compute.
    struct ComputeProgramMetal;
    std::map<ComputeBufferID, std::unique_ptr<ComputeBufferMetal>> m_ComputeBuffers;
    std::map<const metal::MTLFunction*, metal::Ref<metal::MTLComputePipelineState>> m_ComputePipelines;
    ComputeProgramMetal* m_CurrentComputeProgram = nullptr;
    metal::MTLComputePipelineState* m_CurrentComputePipeline = nullptr;
    int m_RandomWriteHighest = -1;
    TextureID m_RandomWriteTextures[8] = {};
    ComputeBufferID m_RandomWriteBuffers[8] = {};
    std::map<MetalPipelineKey, metal::Ref<metal::MTLRenderPipelineState>, MetalKeyLess<MetalPipelineKey>>
        m_RenderPipelines;
    std::map<MetalDepthStencilKey, metal::Ref<metal::MTLDepthStencilState>, MetalKeyLess<MetalDepthStencilKey>>
        m_DepthStencilStates;

    // Clearing by drawing: the clear functions and what was built for them.
    metal::Ref<metal::MTLLibrary> m_ClearLibrary;
    metal::Ref<metal::MTLFunction> m_ClearVertexFunction;
    metal::Ref<metal::MTLFunction> m_ClearFragmentFunction;
    bool m_ClearLibraryTried = false;
    std::map<std::vector<std::uint32_t>, metal::Ref<metal::MTLRenderPipelineState>> m_ClearPipelines;
    std::map<int, metal::Ref<metal::MTLDepthStencilState>> m_ClearDepthStencilStates;
};

// The device factory's entry (renderer 16): null when the shell has no Metal
// device (GraphicsCaps untouched) or the framework lacks a descriptor class.
GfxDevice* CreateGfxDeviceMetal();
