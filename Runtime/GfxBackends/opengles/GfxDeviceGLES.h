#pragma once
// GfxDeviceGLES: the OpenGL ES implementation of the graphics device.
//
// Contract:
// - CreateGfxDeviceGLES maps the renderer kind to a context level (8 -> ES
//   2.0; 11 -> ES 3.1 AEP, narrowed by the shell's API choice 2-5 to levels
//   1-4; 17 -> desktop 4.5), makes the device and runs Init; it returns null
//   (after a report) when no GL context can be had or the level is unusable,
//   so the caller falls back instead of using a device that cannot draw.
// - Init, in order: the shell makes its context current; the API object
//   loads entry points, detects capabilities (possibly lowering the level)
//   and builds its tables; the master context record and the back buffer;
//   the "OPENGL LOG: Creating ..." console line; the baseline state; plug-in
//   device event 0 last.
// - Every operation runs on the thread that owns the GL context (render
//   thread when threaded, else the main thread); ownership moves only through
//   AcquireThreadOwnership / ReleaseThreadOwnership.
// - Frames: BeginFrame selects the back buffer with don't-care load actions;
//   EndFrame invalidates the back buffer's depth and stencil and lets the
//   buffer pool close the frame (fences, recycling); PresentFrame asks the shell to present.
// - Textures live in TextureRecordGLES entries of the texture-id map; render
//   surfaces get GL textures or renderbuffers and framebuffer objects per
//   attachment combination (FramebufferGLES).
// - Fixed-function state objects are made once per description and applied
//   against the current ones (StateObjectsGLES).
// - Buffers are BufferGLES objects over pooled GL storage; draws set up the
//   vertex attributes of the bound program's channel mask (BuffersGLES.h),
//   upload the built-in matrices that changed and count their statistics.

#include <map>
#include <memory>

#include "Runtime/GfxBackends/opengles/Api/ContextManagerGLES.h"
#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"
#include "Runtime/GfxBackends/opengles/Buffers/BuffersGLES.h"
#include "Runtime/GfxBackends/opengles/Buffers/ConstantBuffersGLES.h"
#include "Runtime/GfxBackends/opengles/GpuProgramGLES.h"
#include "Runtime/GfxBackends/opengles/StateObjectsGLES.h"
#include "Runtime/GfxBackends/opengles/Textures/TextureBlitterGLES.h"
#include "Runtime/GfxBackends/opengles/Textures/TexturesGLES.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

class DataBufferGLES;

// Memory-barrier kinds (indices of gles_tables::kMemoryBarrier) and the GL
// barrier bits each kind of operation may issue.
constexpr int kBarrierKindCountGLES = 13;
constexpr int kBarrierTextureFetchGLES = 3;
constexpr int kBarrierImageAccessGLES = 4;
constexpr int kBarrierCommandGLES = 5;
constexpr int kBarrierTextureUpdateGLES = 7;
constexpr int kBarrierBufferUpdateGLES = 8;
constexpr int kBarrierFramebufferGLES = 9;
constexpr int kBarrierAtomicCounterGLES = 11;
constexpr int kBarrierShaderStorageGLES = 12;
constexpr std::uint32_t kBarrierMaskDrawGLES = 0x3C2F;
constexpr std::uint32_t kBarrierMaskIndirectDrawGLES = 0x3C6F;
constexpr std::uint32_t kBarrierMaskDispatchGLES = 0x382C;
constexpr int kMaxRandomWriteTargetsGLES = 8;
// The shared atomic-counter buffer holds the counters of append and counter
// buffers in 4-byte slots.
constexpr int kCounterSlotCountGLES = 256;
constexpr std::uint64_t kNoCounterGLES = ~std::uint64_t(0);
constexpr std::int32_t kCounterOnlyBindingGLES = 0x7FFFFFFF;

class GfxDeviceGLES : public NullGfxDevice
{
public:
    explicit GfxDeviceGLES(GLProcResolverGLES resolver = &GetGLProcAddress);
    ~GfxDeviceGLES() override;

    // Always true once the shell's context is current (see the contract).
    virtual bool Init(int level);

    GraphicsApiGLES& GetApi() { return m_Api; }
    ContextManagerGLES* GetContextManager() { return m_ContextManager.get(); }
    int GetContextLevel() const { return m_Level; }
    ConstantBuffersGLES& GetConstantBuffers() { return m_ConstantBuffers; }

    void InvalidateState() override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;
    // The GLContextLevel the device runs at.
    int GetNativeDeviceLevel();

    void Clear(int clearFlags, const ColorRGBAf& color, float depth, int stencil) override;

    // Fixed-function state objects.
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilRef(int stencilRef) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWriteRequested = enable; }
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool enable) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void SetOddNegativeScale(bool oddNegativeScale) override;
    void SetForceCullMode(int mode) override;
    // The render-mode flag has no effect on this device: triangles are
    // always filled, and the flag reads false.
    void SetWireframe(bool enable) override {}
    bool GetWireframe() override { return false; }
    // A barrier between draws with advanced blend equations, needed only
    // where the GPU does not keep them coherent by itself.
    void BlendBarrier() override;
    StateObjectsGLES* GetStateObjects() { return m_States.get(); }
    // Makes current the variants of the current states that write what a
    // clear of the given buffers needs.
    void ApplyClearStates(bool color, bool depth, bool stencil);
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    RectInt GetScissorRect() override { return m_ScissorRect; }

    // Render surfaces.
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID sourceTexture) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void GenerateRenderSurfaceMips(RenderSurfaceHandle surface) override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    // Regenerates the mips of render textures drawn into since the last time.
    void GenerateMipsForRenderedSurfaces();
    void AddPendingMipSurface(RenderSurfaceBase* surface);

    // Textures.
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
    // Sparse textures (contexts with GL_ARB_sparse_texture or
    // GL_EXT_sparse_texture): a 2-D texture whose pages are committed tile by
    // tile. Without sparse storage the answer is 1 by 1 and the id keeps no
    // sparse entry nor texture record, so its tile uploads do nothing. Sparse
    // textures still alive when the device goes are deleted with it.
    std::uint64_t CreateSparseTexture(TextureID texture, int width, int height, TextureFormatValue format, int mipCount,
                                      int colorSpace) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const std::uint8_t* data,
                                 int dataSize) override;
    bool HasSparseTexture(TextureID texture) const { return m_SparseTextures.count(texture) != 0; }
    void RegisterNativeTexture(TextureID texture, std::intptr_t nativeTexture,
                               TextureDimensionValue dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void SetTextureParams(TextureID texture, TextureDimensionValue dimension, int filterMode, int wrapMode,
                          int anisoLevel, float mipBias, bool hasMipMap, int colorSpace, int compareMode) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceReserved,
                            TextureID destination, int destinationElement, int destinationMip,
                            int destinationReserved) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                           int height, TextureID destination, int destinationElement, int destinationMip,
                           int destinationX, int destinationY, int sourceReserved, int destinationReserved) override;
    void SetTextureName(TextureID texture, const char* name) override;

    // Binds a framebuffer object of the shell's surfaces for drawing
    // (GL_DRAW_FRAMEBUFFER), reading (GL_READ_FRAMEBUFFER) or both
    // (GL_FRAMEBUFFER) through the API's binding cache, so the cache never
    // believes a stale binding and the next draw binds the device's own target
    // again. `context` owns the framebuffer (null: the calling thread's current
    // context); a framebuffer of another context than the device's is bound
    // directly, since the cache describes the device's context only.
    void BindShellFramebuffer(std::uint32_t target, std::uint32_t framebuffer, void* context);

    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    std::size_t GetRenderSurfaceSize(bool color) override { return sizeof(RenderSurfaceGLES); }
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;

    bool IsReadyToRender() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override { return true; }
    bool HandleInvalidState() override;
    void Flush() override;
    void FinishRendering() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void SetActiveContext(void* context) override;
    void ReloadResources() override;

    // Buffers, vertex input, textures on units, draws.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    void SyncParallelRecordingCaches() override { m_Declarations.FlushPendingDeclarations(); }
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, std::size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer, std::uint32_t flags) override;
    void SetTextures(ShaderStage stage, int count, const GfxTextureBinding* bindings) override;
    // Binds a GL texture on a unit through the unit caches. samplerKind 0-3
    // selects one of the device's built-in sampler objects (1 and 3 linear, 0
    // and 1 clamp, 2 and 3 repeat), 4 the texture's own sampling parameters.
    void BindTextureUnit(std::uint32_t name, std::uint32_t target, int unit, int samplerKind);
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     int channelMask) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int firstIndex) override;
    void BeforeDrawCall() override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;

    // GLSL programs. CreateGlslProgram makes a program of this device (the
    // back end's factory uses the device that was created last).
    GpuProgram* CreateGlslProgram(int programKind, const std::uint8_t* source, std::size_t sourceSize,
                                  GpuProgramCreateInfo& createInfo);
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const std::uint8_t* const* parameterBlocks) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(ShaderStage stage) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    // Binds a GL program (the device-state form every program binding uses):
    // through the program cache, with its patch size and clip distances; the
    // built-in matrices are uploaded again at the next draw.
    void SetProgramState(std::uint32_t program, bool hasTessellation, int patchVertices, std::uint32_t clipDistances);
    GlslGpuProgramGLES* GetActiveProgram() const { return m_ActiveProgram; }

    // Grab, labels and native pointers.
    void GrabIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                         int height) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    // The blitter of the device's context (keeps alpha), made on first use.
    TextureBlitterGLES& GetBlitter();

    // Compute, random-write targets and memory barriers (GfxDeviceGLESCompute.cpp).
    void CreateComputeBuffer(ComputeBufferID buffer, std::size_t count, std::size_t stride,
                             std::uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, std::size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, std::size_t size) override;
    void* GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTargets() override;
    ComputeProgramHandle CreateComputeProgram(const std::uint8_t* code, std::size_t codeSize) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures, unsigned samplerCount,
                                const std::int32_t* samplers, unsigned bufferCount, const ComputeBufferBinding* buffers,
                                unsigned imageCount, const ComputeImageBinding* images) override;
    void DispatchComputeProgram(ComputeProgramHandle program, int threadGroupsX, int threadGroupsY,
                                int threadGroupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer,
                                        std::uint32_t argsOffset) override;
    void CreateComputeConstantBuffers(unsigned count, const std::uint32_t* sizes,
                                      ConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override;
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, std::uint32_t dirtyMask,
                                      std::size_t dataSize, const std::uint8_t* data, const std::uint32_t* sizes,
                                      const std::uint32_t* offsets, const int* bindPoints) override;
    // Indirect draws read their arguments from a compute buffer.
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             VertexDeclaration* declaration, GfxPrimitiveType topology, ComputeBufferID argsBuffer,
                             int argsOffset, int channelMask) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer,
                                  std::uint32_t argsOffset) override;
    void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer,
                                         std::uint32_t argsOffset) override;
    DynamicVBO* CreateDynamicVBO() override;
    // A barrier of the kind now, when the kind was last issued before `time`.
    void SyncBarrier(int kind, std::uint64_t time);
    // The kind becomes pending when it was last issued before `time`.
    void MarkBarrierPending(int kind, std::uint64_t time);
    // One glMemoryBarrier with the pending bits the current mask allows; the
    // mask returns to the draw mask.
    void IssuePendingBarriers();
    void SetBarrierMask(std::uint32_t mask) { m_BarrierMask = mask; }
    std::uint32_t GetPendingBarriers() const { return m_PendingBarriers; }
    std::uint64_t GetBarrierClock() const { return m_BarrierClock; }
    // Binds a compute buffer at a binding whose top bits choose the kind: 0
    // storage buffer; bit 31 its texture view sampled on unit (low 16 bits);
    // bit 30 alone that view as an image on unit (low 30 bits);
    // kCounterOnlyBindingGLES only its counter. A written buffer's last write
    // becomes the clock after this operation's barriers. counterInfo: low
    // half the atomic-counter binding, high half the byte offset in the
    // shared counter buffer (either negative: no counter).
    void BindComputeBuffer(ComputeBufferID buffer, std::int32_t binding, bool recordUse, bool written,
                           std::uint64_t counterInfo = kNoCounterGLES);
    void SetComputeBufferCounterValue(ComputeBufferID buffer, std::uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                std::uint32_t destinationOffset) override;
    void SetComputeUniform(ComputeProgramHandle program, const ComputeShaderParam& parameter, std::size_t byteSize,
                           const void* data) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernelResources* kernel,
                                        ComputeShaderConstantBuffers* constantBuffers, ComputeShaderUniforms* uniforms,
                                        bool preResolved) override;
    // The compute buffer that owns a slot of the shared counter buffer (0
    // none), and a buffer's texture view (0 none) (tests).
    ComputeBufferID GetCounterSlotOwner(int slot) const
    {
        return slot >= 0 && slot < kCounterSlotCountGLES ? m_CounterSlots[slot] : 0;
    }
    TextureID GetComputeBufferView(ComputeBufferID buffer);
    // Binds a texture as a write-only image on a unit.
    void BindImage(TextureID texture, int unit);
    // Draws set up the vertex input once per call when the GPU draws with a
    // base vertex, else once per distinct base vertex (tests).
    int GetVertexInputSetupCount() const { return m_VertexInputSetups; }

    // Read-back of the current colour target (GfxDeviceGLESCopy.cpp): a
    // multisampled target is resolved first; integer targets are read as
    // integers; the image formats read-back fills are Alpha8, RGB24, RGBA32,
    // ARGB32, ARGBFloat, RGB565, RGBAHalf and RGBAFloat (others: false).
    bool ReadbackImage(int x, int y, int width, int height, ImageReference* destination) override;
    bool ReadPixelsIntoImage(ImageReference* image, int x, int y, int width, int height, int destinationX,
                             int destinationY) override;
    // Blits the depth of the current target into a depth surface's texture
    // (contexts with framebuffer blits only).
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;

private:
    FramebufferGLES* CurrentFramebuffer() const
    {
        return m_ContextManager != nullptr ? m_ContextManager->GetCurrentFramebuffer() : nullptr;
    }
    // The record of a texture about to be uploaded (with a GL name and the
    // target of the dimension).
    TextureRecordGLES* PrepareUpload(TextureID texture, int dimension);
    bool CreateSurfaceStorage(RenderSurfaceGLES* surface, FormatGLES format);
    // The two records of a copy, or false after the copy's report.
    bool FindCopyRecords(TextureID source, TextureID destination, const TextureRecordGLES*& from,
                         const TextureRecordGLES*& to);
    // A single-sample copy of the current colour target that read-backs and
    // grabs read from when the target itself cannot be read directly.
    struct ResolvedCopyGLES
    {
        ContextObjectGLES framebuffer;
        std::uint32_t renderbuffer = 0;
    };
    // The FormatGLES of a colour target (the back buffer's from the caps; a
    // surface without format counts as 8-bit RGBA).
    FormatGLES GetColorTargetFormat(const RenderSurfaceBase* surface) const;
    // True when the current target must be resolved before it is read: it is
    // multisampled (and the GPU does not resolve on its own), or - for grabs,
    // with framebuffer blits - exactly one side is floating-point. The draw
    // framebuffer must be bound. destinationFormat 0: a read-back.
    bool NeedsResolveBeforeRead(const RenderSurfaceBase* source, FormatGLES sourceFormat, FormatGLES destinationFormat);
    // Resolves the bound draw framebuffer into a new single-sample copy of
    // the given size and format and binds the copy for reading.
    void ResolveIntoCopy(int width, int height, FormatGLES format, ResolvedCopyGLES& copy);
    void ReleaseCopy(ResolvedCopyGLES& copy);
    void ResetStateFirstHalf();
    void ResetStateSecondHalf();
    void UpdateBackBuffer();

    std::unique_ptr<ContextManagerGLES> m_ContextManager;
    GraphicsApiGLES m_Api;
    int m_Level = 0;
    bool m_BuiltinMatricesDirty = true;
    RectInt m_Viewport;
    RectInt m_ScissorRect;
    bool m_ScissorEnabled = false;
    bool m_Initialized = false;
    ConstantBuffersGLES m_ConstantBuffers;
    std::unique_ptr<StateObjectsGLES> m_States;
    bool m_WindingFlip = false;
    bool m_SRGBWriteRequested = false;
    void ApplyFrontFace();
    std::vector<RenderSurfaceBase*> m_PendingMips;

    // What a sparse texture's tile uploads need, per texture id: the size of
    // mip 0, the tile size, the mips below `sparseLevels` are committed page
    // by page (the rest, the mip tail, was committed whole at creation).
    struct SparseTextureInfoGLES
    {
        int width = 0;
        int height = 0;
        int tileWidth = 0;
        int tileHeight = 0;
        int sparseLevels = 0;
        FormatGLES format = 0;
        int textureFormat = 0;  // bounds the bytes a tile upload reads
    };
    std::map<TextureID, SparseTextureInfoGLES> m_SparseTextures;

    // Vertex input and texture units.
    void SetupVertexInput(std::uint32_t channelMask, const VertexDeclaration& declaration,
                          const VertexStreamSource* streams, int streamCount, std::uint32_t firstVertex,
                          std::uint32_t vertexCount);
    void CountDraw(GfxPrimitiveType topology, std::uint32_t elementCount, std::uint32_t instanceCount, bool firstRange);
    VertexDeclarationCacheGLES m_Declarations;
    void UploadBuiltinMatrix(int slot, const Matrix4x4f& matrix);
    GlslGpuProgramGLES* m_ActiveProgram = nullptr;
    const GpuProgramParameters* m_ActiveParameters = nullptr;
    struct BuiltinSlot
    {
        bool present = false;
        bool vectorArray = false;
        std::int32_t location = -1;
        int constantBuffer = -1;
    };
    BuiltinSlot m_BuiltinSlots[6];
    dynamic_array<std::uint8_t> m_ParameterScratch = dynamic_array<std::uint8_t>(kMemGfxDevice);
    TextureBlitterGLES m_Blitter;

    struct ComputeBufferGLES
    {
        DataBufferGLES* storage = nullptr;
        std::size_t count = 0;
        std::size_t stride = 0;
        std::uint32_t flags = 0;
        std::uint64_t lastWrite = 0;
        DataBufferGLES* counter = nullptr;  // append and counter buffers: 4 bytes
        std::int32_t counterBinding = -1;
        std::int32_t counterOffset = 0;
        std::int32_t counterSlot = -1;  // slot of the shared counter buffer it owns
        std::uint64_t counterLastWrite = 0;
        TextureID view = 0;  // texture-buffer view, made on first use
    };
    // Moves a buffer's counter into a slot of the shared counter buffer and
    // binds that buffer at the counter binding.
    void BindCounter(ComputeBufferID id, ComputeBufferGLES& record, std::uint64_t counterInfo);
    // Copies the counter out of a slot into its owner's own storage and frees the slot.
    void EvictCounterSlot(int slot);
    // The buffer's texture view, made on first use (0 without texture buffers).
    TextureRecordGLES* GetOrCreateBufferView(ComputeBufferGLES& record);
    DataBufferGLES* m_CounterBuffer = nullptr;
    ComputeBufferID m_CounterSlots[kCounterSlotCountGLES] = {};
    ComputeBufferGLES* FindComputeBuffer(ComputeBufferID id);
    // The arguments buffer of an indirect draw with the indirect-draw barrier
    // mask set, or null when the draw is skipped.
    ComputeBufferGLES* PrepareIndirectDraw(ComputeBufferID arguments);
    void BindRandomWriteTargets();
    std::map<ComputeBufferID, std::unique_ptr<ComputeBufferGLES>> m_ComputeBuffers;
    std::uint64_t m_BarrierClock = 1;
    std::uint64_t m_BarrierIssued[kBarrierKindCountGLES] = {};
    std::uint32_t m_PendingBarriers = 0;
    std::uint32_t m_BarrierMask = kBarrierMaskDrawGLES;
    int m_RandomWriteHighest = -1;
    TextureID m_RandomWriteTextures[kMaxRandomWriteTargetsGLES] = {};
    ComputeBufferID m_RandomWriteBuffers[kMaxRandomWriteTargetsGLES] = {};
    int m_VertexInputSetups = 0;
    int m_TextureUnitsInUse = 0;
    std::uint8_t m_UnitSamplerKind[kMaxTextureUnitsGLES] = {};
    std::uint32_t m_BuiltinSamplers[4] = {};
};

// The device factory's entry (renderers 8, 11, 17). Null after a report when
// the device cannot start.
GfxDevice* CreateGfxDeviceGLES(GfxDeviceRenderer renderer, GLProcResolverGLES resolver = &GetGLProcAddress);
