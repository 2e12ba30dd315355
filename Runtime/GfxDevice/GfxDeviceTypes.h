#pragma once
// The value types and records the graphics device operations take.
//
// Several records travel as they are through the threaded device's command
// stream (render-target set-ups, vertex streams, draw ranges, texture
// bindings, job descriptions, dynamic-geometry chunks); their sizes are fixed
// and checked below, and their padding is zeroed by value-initialisation.
// Types that other subsystems own (property sheets, images, compute shader
// descriptions, native plug-in callbacks) are only declared here.
//
// Index: ids and enumerations; rectangles; render surfaces and render-target
// set-ups; state descriptions; buffers, vertex streams and declarations;
// jobs and dynamic geometry; GPU skinning; compute; device state records.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Containers/VertexData.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"

class GfxDevice;
class GpuProgram;
class GpuProgramParameters;
struct GpuProgramCreateInfo;
class ShaderPropertySheet;
class DynamicVBO;
class ImageReference;
class AsyncUploadOperation;
struct ComputeShaderKernelResources;
struct ComputeShaderConstantBuffers;
struct ComputeShaderUniforms;
struct ComputeShaderParam;

// --- ids and enumerations --------------------------------------------------------------

// A device texture name; 0 is no texture. Handed out by GfxDevice::CreateTextureID.
using TextureID = std::uint32_t;
// A compute buffer name; 0 is none. Handed out by GfxDevice::CreateComputeBufferID.
using ComputeBufferID = std::uint32_t;
// Texture format numbers of the texture subsystem (TextureFormat); the device
// passes them through.
using TextureFormatValue = std::int32_t;
// Texture dimension codes: 0 none, 1 any, 2 2-D, 3 3-D, 4 cube, 5 2-D array,
// 6 cube array.
using TextureDimensionValue = std::int32_t;

enum GfxPrimitiveType : std::int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
    kPrimitiveTypeCount
};

// Primitives drawn from a vertex (or index) count: triangles n/3, strip n-2,
// quads (n/4)*2, lines n/2, line strip n-1, points n; never negative.
std::uint32_t GetPrimitiveCount(std::uint32_t count, GfxPrimitiveType topology);

enum GfxClearFlags : std::int32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

// Shader stages a program binds to.
enum ShaderStage : std::int32_t
{
    kShaderStageVertex = 0,
    kShaderStageFragment = 1,
    kShaderStageHull = 2,
    kShaderStageDomain = 3,
    kShaderStageGeometry = 4,
    kShaderStageCompute = 5,
    kShaderStageCount = 6,
};

// Renderer ids that devices report.
enum GfxDeviceRenderer : std::int32_t
{
    kGfxRendererNull = 4,  // no back end
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

// When the player loop presents a rendered frame.
enum GfxPresentMode : std::int32_t
{
    kGfxPresentBeforeUpdate = 0,  // the previous frame, early in the next loop
    kGfxPresentAfterDraw = 1,     // at the end of the loop that rendered it
};

// --- rectangles ------------------------------------------------------------------------

struct RectInt
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const RectInt&) const = default;
};
static_assert(sizeof(RectInt) == 16);

// --- render surfaces -------------------------------------------------------------------

// Bit 6 means "the surface stands for no buffer": its creator may ask for it
// (the colour surface of a depth render texture, the depth surface of a
// render texture without depth buffer), and the device sets it when the back
// end could not create the API object, so that back ends skip a failed surface
// exactly like one that never had a buffer. One bit, two ways to get it: a
// creator that did not ask for it learns of a failure by finding it set (on
// the threaded device only once the render thread has run the creation).
//
// The other bits are the creation flags every back end reads; callers that
// create surfaces (render textures, the platform layer) use these names.
enum RenderSurfaceCreateFlags : std::int32_t
{
    kSurfaceMipmap = 0x2,
    kSurfaceSRGB = 0x4,
    kSurfaceShadowMap = 0x8,  // depth surfaces: sampled with depth comparison
    kSurfaceRandomWrite = 0x10,
    kSurfaceDepthFlag = 0x20,
    kSurfaceNoGPUObject = 0x40,
    kSurfaceCreateFailed = kSurfaceNoGPUObject,
    kSurfaceAutoGenMips = 0x80,  // regenerate the mip chain after rendering
    kSurfaceMultiview = 0x400,   // a 2-D array drawn as one view per slice (stereo)
    kSurfaceNoDepthBuffer = 0x1000,
};

// The 32-byte description every colour or depth surface record starts with.
// Back ends (and the threaded client) append their own fields.
struct RenderSurfaceBase
{
    TextureID textureID = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;  // depth or slice count
    std::int32_t samples = 1;
    std::int32_t flags = 0;  // creation flags; kSurfaceCreateFailed
    TextureDimensionValue dim = 2;
    std::uint8_t loadAction = 0;
    std::uint8_t storeAction = 0;
    std::uint8_t colorSurface = 0;  // 1 colour, 0 depth
    std::uint8_t backBuffer = 0;    // 1 for a device's own back-buffer surfaces
};
static_assert(sizeof(RenderSurfaceBase) == 32, "the surface description is 32 bytes");

// Holds one surface record; null means no surface.
struct RenderSurfaceHandle
{
    RenderSurfaceHandle() = default;
    explicit RenderSurfaceHandle(RenderSurfaceBase* surface) : object(surface) {}
    bool IsValid() const { return object != nullptr; }
    void Reset() { object = nullptr; }
    RenderSurfaceBase* object = nullptr;
};

constexpr int kMaxColorRenderTargets = 8;

// What SetRenderTargets binds; copied as one 112-byte record into the command
// stream.
struct RenderTargetSetup
{
    RenderSurfaceBase* color[kMaxColorRenderTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    std::int32_t colorCount = 0;
    std::int32_t mipLevel = 0;
    std::int32_t cubemapFace = -1;
    std::int32_t depthSlice = 0;
    std::uint8_t colorLoadAction[kMaxColorRenderTargets] = {};
    std::uint8_t colorStoreAction[kMaxColorRenderTargets] = {};
    std::uint8_t depthLoadAction = 0;
    std::uint8_t depthStoreAction = 0;
    std::uint8_t padding[2] = {};
    std::int32_t flags = 0;
};
static_assert(sizeof(RenderTargetSetup) == 112, "the render-target set-up record is 112 bytes");

// --- state descriptions ----------------------------------------------------------------

struct GfxRenderTargetBlendState
{
    std::uint8_t writeMask = 15;
    std::uint8_t srcBlend = 1;  // one
    std::uint8_t dstBlend = 0;  // zero
    std::uint8_t srcBlendAlpha = 1;
    std::uint8_t dstBlendAlpha = 0;
    std::uint8_t blendOp = 0;  // add
    std::uint8_t blendOpAlpha = 0;
    std::uint8_t padding = 0;
};

struct GfxBlendState
{
    GfxRenderTargetBlendState renderTarget[kMaxColorRenderTargets];
    std::uint8_t separateMRTBlend = 0;
    std::uint8_t alphaToMask = 0;
    std::uint8_t padding[2] = {};
};

struct GfxDepthState
{
    std::uint8_t depthWrite = 1;
    std::uint8_t depthFunc = 4;  // less or equal
};

struct GfxStencilState
{
    std::uint8_t stencilEnable = 0;
    std::uint8_t readMask = 0xFF;
    std::uint8_t writeMask = 0xFF;
    std::uint8_t stencilFuncFront = 8;  // always
    std::uint8_t stencilPassOpFront = 0;
    std::uint8_t stencilFailOpFront = 0;
    std::uint8_t stencilZFailOpFront = 0;
    std::uint8_t stencilFuncBack = 8;
    std::uint8_t stencilPassOpBack = 0;
    std::uint8_t stencilFailOpBack = 0;
    std::uint8_t stencilZFailOpBack = 0;
};

struct GfxRasterState
{
    std::int32_t cullMode = 2;  // back
    std::int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
};

// The objects the create-state operations return: the description first, the
// device's own fields after it. The same description always yields the same
// object.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// --- buffers, vertex streams and declarations ------------------------------------------

// What CreateBuffer makes; 24 bytes, size first.
struct GfxBufferDesc
{
    std::uint64_t size = 0;  // bytes
    std::uint32_t stride = 0;
    std::int32_t target = 0;  // 0 vertex, 1 index, further kinds by the back end
    std::int32_t usage = 0;   // 0 static, 1 dynamic, 2 stream
    std::uint32_t flags = 0;
};
static_assert(sizeof(GfxBufferDesc) == 24);

enum GfxBufferTarget : std::int32_t
{
    kGfxBufferTargetVertex = 0,
    kGfxBufferTargetIndex = 1,
};

// Flags of CreateBuffer, UpdateBuffer and DeleteBuffer.
enum GfxBufferFlags : std::uint32_t
{
    kGfxBufferByReference = 1,  // the data's address travels; the caller keeps it alive until used
};

// A device buffer. Devices derive their buffer classes from it; the device
// links every live buffer into its buffer list (LinkBuffer / UnlinkBuffer).
class GfxBuffer
{
public:
    virtual ~GfxBuffer() = default;
    const GfxBufferDesc& GetDesc() const { return m_Desc; }

    // Live-buffer list links (circular; both null while unlinked).
    GfxBuffer* m_ListPrev = nullptr;
    GfxBuffer* m_ListNext = nullptr;
    GfxBufferDesc m_Desc;
};

// One vertex stream of a draw: 16 bytes.
struct VertexStreamSource
{
    GfxBuffer* buffer = nullptr;
    std::uint32_t stride = 0;
    std::uint32_t padding = 0;
};
static_assert(sizeof(VertexStreamSource) == 16);

// One range of a draw: 32 bytes. An instance count of 0 draws one instance.
struct DrawBuffersRange
{
    GfxPrimitiveType topology = kPrimitiveTriangles;
    std::uint32_t firstIndexByte = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t baseVertex = 0;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t instanceCount = 0;
    std::uint32_t baseInstance = 0;
};
static_assert(sizeof(DrawBuffersRange) == 32);

// A device's description of a vertex layout, keyed by the 32-byte channel
// layout (eight channels of stream, offset, format, dimension).
struct VertexChannelsLayout
{
    ChannelInfo channels[kShaderChannelCount] = {};
};
static_assert(sizeof(VertexChannelsLayout) == 32);

class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() = default;
    VertexChannelsLayout layout;
};

// One texture binding of SetTextures: 12 bytes.
struct GfxTextureBinding
{
    std::int32_t textureUnit = 0;
    std::int32_t samplerIndex = -1;
    TextureID textureID = 0;
};
static_assert(sizeof(GfxTextureBinding) == 12);

// Answer of AllocateTextureStorage.
struct TextureStorageSize
{
    std::int32_t width = 1;
    std::int32_t height = 1;
};

// Answer of CreateSparseTexture: the tile size, width in the low and height in
// the high 32 bits. 1 by 1 means no sparse storage was made (the texture id
// then has no tiles to commit).
constexpr std::uint64_t MakeSparseTileSize(std::uint32_t width, std::uint32_t height)
{
    return (std::uint64_t(height) << 32) | width;
}
constexpr std::uint32_t GetSparseTileWidth(std::uint64_t tileSize)
{
    return std::uint32_t(tileSize);
}
constexpr std::uint32_t GetSparseTileHeight(std::uint64_t tileSize)
{
    return std::uint32_t(tileSize >> 32);
}

// --- jobs and dynamic geometry ---------------------------------------------------------

// What a geometry job writes into: the output of one mapped vertex and index
// range.
struct GeometryJobData
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    std::int32_t vertexBytes = 0;
    std::int32_t indexBytes = 0;
};

// A geometry-job handle: low 24 bits the index, high 8 bits the generation.
using GeometryJobHandle = std::uint32_t;

// One job of ScheduleGeometryJobs: 48 bytes.
struct GeometryJobInstruction
{
    GeometryJobHandle handle = 0;
    std::uint32_t padding = 0;
    GeometryJobData* output = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    std::int32_t vertexOffset = 0;
    std::int32_t vertexSize = 0;
    GfxBuffer* indexBuffer = nullptr;
    std::int32_t indexOffset = 0;
    std::int32_t indexSize = 0;
};
static_assert(sizeof(GeometryJobInstruction) == 48);

using GeometryJobFunc = void (*)(GeometryJobData* data);

// A chunk of a DynamicVBO: 24 bytes. Valid only in the frame that got it.
struct DynamicVBOChunk
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    std::int32_t chunkID = -1;
    std::uint32_t frameID = 0;  // bit 31: a render-thread chunk
};
static_assert(sizeof(DynamicVBOChunk) == 24);

// One job of ScheduleDynamicGeometryJobs: where it writes inside the shared
// chunk, and what it writes (filled when the job is closed).
struct DynamicGeometryJobDescription
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    std::uint32_t vertexCount = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t vertexStride = 0;
    std::uint32_t padding = 0;
};

// Runs one dynamic geometry job (job data, job index).
using DynamicGeometryJobFunc = void (*)(void* jobData, std::uint32_t jobIndex);
// Runs once after all jobs (job data), frees what the jobs used.
using DynamicGeometryCombineFunc = void (*)(void* jobData);
// Gets the fence of the scheduled jobs.
using DynamicGeometryFenceFunc = void (*)(void* jobData, const JobFence& fence);

// The vertex data of one mesh handed to DynamicBatchMesh: 96 bytes, copied
// into the command stream as it is.
struct DynamicBatchVertexData
{
    VertexChannelsLayout layout;  // of the source vertices
    const std::uint8_t* data = nullptr;
    std::uint32_t stride = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t availableChannels = 0;
    std::uint32_t outputStride = 0;
    std::uint32_t fillChannels = 0;  // missing channels written with defaults (bit 0 normal ... bit 3 tangent)
    std::uint32_t reserved[9] = {};
};
static_assert(sizeof(DynamicBatchVertexData) == 96);

// --- GPU skinning ----------------------------------------------------------------------

class GPUSkinPoseBuffer
{
public:
    virtual int GetBoneCount() const = 0;
    virtual ~GPUSkinPoseBuffer() = default;
};

struct GPUSkinBoneData
{
    const Matrix4x4f* matrices = nullptr;
    std::int32_t boneCount = 0;
};

// The source of a skinning pass: 16 bytes, the source buffer first.
struct GPUSkinSourceDesc
{
    GfxBuffer* sourceBuffer = nullptr;
    std::uint32_t channelMask = 0;
    std::uint32_t sourceStride = 0;
};
static_assert(sizeof(GPUSkinSourceDesc) == 16);

// --- compute ---------------------------------------------------------------------------

// A compute program handle: the address of a cell holding the device's
// program (null until it exists).
struct ComputeProgramCell
{
    void* program = nullptr;
};
using ComputeProgramHandle = ComputeProgramCell*;

// A compute constant-buffer handle: the device's buffer (null until it
// exists) and its size.
struct ConstantBufferCell
{
    void* buffer = nullptr;
    std::uint32_t size = 0;
};
using ConstantBufferHandle = ConstantBufferCell*;

// The most constant buffers and resources of each group one compute call
// takes.
constexpr int kMaxComputeResources = 16;

struct ComputeTextureBinding
{
    TextureID textureID = 0;
    std::int32_t unit = 0;
    std::int32_t sampler = 0;
};
struct ComputeBufferBinding
{
    ComputeBufferID bufferID = 0;
    std::int32_t bindPoint = 0;
    std::uint64_t counterOffset = 0;
};
struct ComputeImageBinding
{
    std::int32_t id = 0;  // texture or buffer id
    std::int32_t unit = 0;
    std::int32_t mip = 0;
    std::int32_t flags = 0;
    std::uint64_t counterOffset = 0;
};

// --- shaders ---------------------------------------------------------------------------

// What DestroySubProgram destroys: a shader sub-program, handed over as a
// GfxSubProgram* converted to void*. The device calls DestroyOnDevice on the
// thread that runs it, after every command recorded before the request; the
// sub-program destroys its GPU program on that device and frees itself.
class GfxSubProgram
{
public:
    virtual void DestroyOnDevice(GfxDevice& device) = 0;

protected:
    virtual ~GfxSubProgram() = default;
};

// One stage's program for SetShadersMainThread (null program: the stage has none).
struct GfxProgramBinding
{
    GpuProgram* program = nullptr;
    const GpuProgramParameters* parameters = nullptr;
    std::int32_t stageKind = 0;  // the stage the program was made for; 6: hull and domain together
};

// Objects whose last reference releases them with their own memory label.
class LabelledSharedObject : public SharedObject
{
public:
    explicit LabelledSharedObject(MemoryLabel label) : m_Label(label) {}
    MemoryLabel GetMemoryLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
};

// Native plug-in render callback.
using PluginRenderEventFunc = void (*)(int eventID);

// --- render jobs -----------------------------------------------------------------------

// A parallel render job's context; the job runs with its device set.
class RenderJobContext
{
public:
    virtual ~RenderJobContext() = default;
    // Called after the job function with its result.
    virtual void Complete(int result) = 0;
    GfxDevice* device = nullptr;
};
using RenderJobFunc = int (*)(RenderJobContext* context, void* userData);

// --- the render loops' loop objects and draw parts ----------------------------------------

// What GfxDevice::ExecuteScratchArray runs. A loop object (Arg) holds what
// every part of one loop reads; each part has a scratch object (ArgScratch)
// with its own range and state. Both are reference counted, allocated with
// the job-temporary label (kMemTempJobAlloc) and released with
// ReleaseSharedObject under that label, or through the device's
// ReleaseAsyncArg when recorded commands may still need them.
struct GfxDeviceAsyncCommand
{
    class Arg : public SharedObject
    {
    public:
        ~Arg() override = default;
    };

    class ArgScratch : public Arg
    {
    public:
        // Called once the part's callback has returned, on the same thread:
        // drops what the part held.
        virtual void Finish() {}

        // The device the part draws with, set just before its callback.
        GfxDevice* device = nullptr;
    };

    // The body of one part: draws the scratch's range with scratch->device.
    using Func = void (*)(ArgScratch* scratch, Arg* loop);
};
