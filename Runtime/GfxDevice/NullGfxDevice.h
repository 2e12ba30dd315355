#pragma once
// NullGfxDevice: a device without a GPU for headless runs, and the base of
// the recording device of tests.
//
// It keeps the state a caller may ask back (viewport, scissor, bound render
// targets, state objects, sRGB write, wireframe), gives buffers RAM storage
// so that mapped writes land somewhere, and hands out a dynamic buffer in
// RAM whose draws reach DrawBuffers. Nothing is drawn. Renderer
// kGfxRendererNull unless a factory stand-in says otherwise.

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/Buffers/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// A buffer whose contents live in RAM.
class MemoryGfxBuffer : public GfxBuffer
{
public:
    std::vector<std::uint8_t> data;
};

// A surface record with its pixels in RAM (4 bytes per sample) when the
// device keeps surface contents.
struct MemoryRenderSurface : RenderSurfaceBase
{
    std::uint8_t* pixels = nullptr;
    std::size_t pixelBytes = 0;
};

class NullGfxDevice : public GfxThreadableDevice
{
public:
    explicit NullGfxDevice(GfxDeviceRenderer renderer = kGfxRendererNull);
    ~NullGfxDevice() override;

    // Size of the device's back buffer.
    void SetBackBufferSize(int width, int height);
    int GetPresentCount() const { return m_PresentCount; }

    void Clear(int clearFlags, const ColorRGBAf& color, float depth, int stencil) override {}
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override { m_BlendState = state; }
    void SetRasterState(const DeviceRasterState* state) override { m_RasterState = state; }
    void SetDepthState(const DeviceDepthState* state) override { m_DepthState = state; }
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override { m_StencilState = state; }
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override { m_UserBackfaceMode = enable; }
    void SetForceCullMode(int mode) override { m_ForceCullMode = mode; }
    void SetWireframe(bool enable) override { m_Wireframe = enable; }
    bool GetWireframe() override { return m_Wireframe; }
    void SetOddNegativeScale(bool oddNegativeScale) override { m_OddNegativeScale = oddNegativeScale; }
    void SetViewport(const RectInt& rect) override { m_Viewport = rect; }
    RectInt GetViewport() override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override { m_ScissorEnabled = false; }
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    RectInt GetScissorRect() override { return m_ScissorRect; }
    void SetTextures(ShaderStage stage, int count, const GfxTextureBinding* bindings) override {}
    void SetTextureParams(TextureID texture, TextureDimensionValue dimension, int filterMode, int wrapMode,
                          int anisoLevel, float mipBias, bool hasMipMap, int colorSpace, int compareMode) override
    {
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override {}
    bool IsShaderActive(ShaderStage stage) override;
    // Destroys a GfxSubProgram (null: nothing).
    void DestroySubProgram(void* subProgram) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const std::uint8_t* const* parameterBlocks) override;

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, std::size_t bytesWritten) override {}
    void DeleteBuffer(GfxBuffer* buffer, std::uint32_t flags) override;

    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override {}
    void DiscardContents(RenderSurfaceHandle& surface) override {}
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() override { return m_ActiveColorCount; }
    std::size_t GetRenderSurfaceSize(bool color) override { return sizeof(MemoryRenderSurface); }
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format) override { return true; }
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int format) override { return true; }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override {}

    void UploadTexture2D(TextureID texture, TextureDimensionValue dimension, const std::uint8_t* data, int dataSize,
                         int width, int height, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags,
                         int lightmapFormat, int colorSpace) override
    {
    }
    void UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormatValue format, int colorSpace) override
    {
    }
    void UploadTextureCube(TextureID texture, const std::uint8_t* data, int dataSize, int faceDataSize, int size,
                           TextureFormatValue format, int mipCount, std::uint32_t uploadFlags, int colorSpace) override
    {
    }
    void UploadTexture3D(TextureID texture, const std::uint8_t* data, int dataSize, int width, int height, int depth,
                         TextureFormatValue format, int mipCount, std::uint32_t uploadFlags) override
    {
    }
    void DeleteTexture(TextureID texture) override {}

    bool IsReadyToRender() override { return true; }
    void SyncParallelRecordingCaches() override { m_Declarations.FlushPendingDeclarations(); }
    void BeginFrame() override { SetInsideFrame(true); }
    void EndFrame() override { SetInsideFrame(false); }
    void PresentFrame() override { ++m_PresentCount; }
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    bool ReadbackImage(int x, int y, int width, int height, ImageReference* destination) override { return false; }
    bool ReadPixelsIntoImage(ImageReference* image, int x, int y, int width, int height, int destinationX,
                             int destinationY) override
    {
        return false;
    }
    void GrabIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                         int height) override
    {
    }
    void BeforeDrawCall() override {}
    void ReloadResources() override {}
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;

private:
    // Declarations that only carry their layout.
    class LayoutDeclarationCache final : public VertexDeclarationCache
    {
    public:
        ~LayoutDeclarationCache() override { Clear(); }

    protected:
        VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
        void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
    };

    template <class Object, class Description>
    Object* FindOrCreateState(std::vector<std::unique_ptr<Object>>& states, const Description& description);

    std::vector<std::unique_ptr<DeviceBlendState>> m_BlendStates;
    std::vector<std::unique_ptr<DeviceDepthState>> m_DepthStates;
    std::vector<std::unique_ptr<DeviceStencilState>> m_StencilStates;
    std::vector<std::unique_ptr<DeviceRasterState>> m_RasterStates;
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    bool m_OddNegativeScale = false;
    RectInt m_Viewport;
    RectInt m_ScissorRect;
    bool m_ScissorEnabled = false;
    bool m_StageActive[kShaderStageCount] = {};
    RenderSurfaceBase* m_ActiveColor[kMaxColorRenderTargets] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    int m_ActiveColorCount = 1;
    MemoryRenderSurface m_BackBufferColorRecord;
    MemoryRenderSurface m_BackBufferDepthRecord;
    int m_PresentCount = 0;
    LayoutDeclarationCache m_Declarations;
};

// A dynamic buffer in RAM: chunks live until the next frame reset; a draw
// reaches the owning device's DrawBuffers with the chunk's counts. A frame
// that is never reset keeps at most 4096 chunks and 64 MiB of their storage
// (beyond the chunk being written): the oldest half goes when either is
// reached. Records of ended frames keep their storage for reuse, up to
// 64 MiB.
class MemoryDynamicVBO : public DynamicVBO
{
public:
    explicit MemoryDynamicVBO(GfxDevice& owner) : m_Owner(owner) {}

    bool GetChunk(std::uint32_t stride, std::uint32_t vertexCount, std::uint32_t indexCount, GfxPrimitiveType topology,
                  DynamicVBOChunk* chunk) override;
    void ReleaseChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount) override;
    void DrawChunk(const DynamicVBOChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannels,
                   VertexDeclaration* declaration, const DynamicVBODrawParams* params, int paramCount) override;
    void BeginRenderThreadFrame(std::uint32_t frameID) override;
    // The owner's shared chunk of dynamic-geometry jobs is finished (its jobs
    // waited for, its counts released) before a draw or a new chunk.
    void FlushPendingChunk() override;

    // Chunks of the current frame (tests).
    std::size_t GetChunkCount() const { return m_Chunks.size(); }
    // The storage of the current frame's chunks and of the records kept for
    // reuse (tests).
    std::size_t GetHeldBytes() const { return m_LiveBytes + m_SpareBytes; }
    // What was written into the chunk released last, as far as its release
    // counted (tests); false when there is none.
    bool GetLastChunkData(std::vector<std::uint8_t>& vertices, std::vector<std::uint16_t>& indices,
                          std::uint32_t& stride) const;

private:
    struct ChunkRecord
    {
        std::int32_t id = -1;
        std::uint32_t stride = 0;
        GfxPrimitiveType topology = kPrimitiveTriangles;
        std::vector<std::uint8_t> vertices;
        std::vector<std::uint16_t> indices;
        std::uint32_t usedVertices = 0;
        std::uint32_t usedIndices = 0;
    };
    static std::size_t StorageBytes(const ChunkRecord& record);
    ChunkRecord* FindChunk(std::int32_t id);
    // Moves records to the spare list, whose storage later chunks reuse.
    void RetireChunks(std::size_t count);

    GfxDevice& m_Owner;
    std::vector<std::unique_ptr<ChunkRecord>> m_Chunks;
    // Records of ended frames: a chunk takes one of these before it
    // allocates, so a frame of small draws neither allocates nor clears
    // a chunk's worth of memory per draw.
    std::vector<std::unique_ptr<ChunkRecord>> m_SpareChunks;
    std::size_t m_LiveBytes = 0;   // storage of m_Chunks' records
    std::size_t m_SpareBytes = 0;  // storage of m_SpareChunks' records
    std::int32_t m_LastReleasedID = -1;
};
