/*
 * Implements the part of a graphics device that does not depend on the back end: cached matrices,
 * render target checks, surface records, default vertex streams, the list of buffers, geometry
 * jobs and state transfer. Work that needs the graphics API goes to hooks such as
 * SetRenderTargetsImpl, CreateBuffer and BeginBufferWrite. Matrix setters write into
 * m_BuiltinParamValues, and a projection change reaches the view-projection product only once the
 * view is set or UpdateViewProjectionMatrix runs. Geometry jobs write straight into mapped buffer
 * memory, so the functions that end them wait on a fence before they close the write.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

// Sections: operation tables; construction; state; matrices; render targets
// and surfaces; textures and programs; default streams and the buffer list;
// the dynamic buffer; immediate mode; geometry and render jobs; the render
// loops' operations; frames, statistics and plug-ins; state transfer.

#define OMBRA_GFX_OPERATION_NAME(Kind, Log, Ret, Name, Params, Args, Value) #Name,
// This table and the next expand the same operation list, so one index names the same operation in
// both, and a new entry in the list extends both.
const char* const kGfxDeviceOperationNames[kGfxDeviceOperationCount] = {
    OMBRA_GFX_DEVICE_OPERATIONS(OMBRA_GFX_OPERATION_NAME)};
#undef OMBRA_GFX_OPERATION_NAME
// The Log argument is turned into text and just its first letter is tested, so a tag that begins
// with S yields true, whatever follows.
#define OMBRA_GFX_OPERATION_LOGGED(Kind, Log, Ret, Name, Params, Args, Value) (#Log[0] == 'S'),
const bool kGfxDeviceOperationChangesState[kGfxDeviceOperationCount] = {
    OMBRA_GFX_DEVICE_OPERATIONS(OMBRA_GFX_OPERATION_LOGGED)};
#undef OMBRA_GFX_OPERATION_LOGGED

namespace
{
// Process-wide id counters: the first texture id is 11, the first compute
// buffer id 1.
std::atomic<std::uint32_t> s_TextureIDCounter{10};
std::atomic<std::uint32_t> s_ComputeBufferIDCounter{0};
// One lock for all devices. It covers the creation of a dynamic buffer, not its use.
std::mutex s_DynamicVBOCreation;
// Devices are numbered from 1 in creation order.
std::atomic<std::uint32_t> s_NextDeviceSerial{0};

constexpr const char* kDepthAsColorMessage = "SetRenderTargets: Cannot set a depth surface as a color render target";
constexpr const char* kColorAsDepthMessage = "SetRenderTargets: Cannot set a color surface as a depth render target";
constexpr const char* kUnknownProgramTypeMessage =
    "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from "
    "an old Ombra version.";
constexpr const char* kCannotReloadShadersMessage = "Cannot reload shaders on this platform";
// The low 24 bits of a geometry job handle are the slot index and the bits above are the slot's
// generation: 0x02000005 is slot 5 in generation 2.
constexpr std::uint32_t kGeometryJobIndexMask = 0xFFFFFF;
constexpr std::size_t kGeometryJobInitialCapacity = 128;

// Element strides of the default-stream kinds.
constexpr std::uint32_t kDefaultStreamStrides[kDefaultStreamKindCount] = {8, 8, 28};

// Doubles from 1 until the value is reached: 5 gives 8, 8 stays 8, and 0 gives 1. The value must
// not exceed 0x80000000, the largest power of two that fits the result.
std::uint32_t NextPowerOfTwo(std::uint32_t value)
{
    std::uint32_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

// Turns the job system's untyped pointer back into the run record and calls the typed function.
// The record is read when the job runs, not when it is scheduled, so it must stay valid at its
// address until the job's fence has been waited for.
template <class Run>
void RunGeometryJob(void* userData)
{
    Run* run = static_cast<Run*>(userData);
    run->function(run->output);
}
}  // namespace

// Leftover vertices that complete no primitive are not counted: 7 vertices give 2 triangles or 3
// lines. An unlisted topology gives 0.
std::uint32_t GetPrimitiveCount(std::uint32_t count, GfxPrimitiveType topology)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return count / 3;
    // The test keeps the unsigned subtraction from wrapping: 2 vertices give 0, 5 give 3.
    case kPrimitiveTriangleStrip: return count > 2 ? count - 2 : 0;
    // A quad counts as two triangles, so 9 vertices make 2 whole quads and 4 primitives.
    case kPrimitiveQuads: return (count / 4) * 2;
    case kPrimitiveLines: return count / 2;
    case kPrimitiveLineStrip: return count > 1 ? count - 1 : 0;
    case kPrimitivePoints: return count;
    default: return 0;
    }
}

// --- construction ----------------------------------------------------------------------

GfxDevice::GfxDevice(MemoryLabel label) : m_MemoryLabel(label), m_Serial(s_NextDeviceSerial.fetch_add(1) + 1)
{
    m_GeometryJobContexts.reserve(kGeometryJobInitialCapacity);
    m_Immediate = OMBRA_NEW(ImmediateModeState, kMemGfxDevice)(*this);
    m_BufferListHead = OMBRA_NEW(GfxBuffer, kMemGfxDevice)();
    // The head points at itself, so an empty list is a ring of one node, and linking or unlinking
    // needs no special case at either end.
    m_BufferListHead->m_ListPrev = m_BufferListHead->m_ListNext = m_BufferListHead;
}

GfxDevice::~GfxDevice()
{
    // Ending the jobs also hands the shared geometry chunk back to the dynamic buffer, so it must
    // come before that buffer is deleted.
    EndAllGeometryJobs();
    ReleaseDynamicVBO();
    // Buffers a device forgot to delete are unlinked (not freed: their owner
    // may still hold them); the list head goes.
    while (m_BufferListHead->m_ListNext != m_BufferListHead)
        UnlinkBuffer(m_BufferListHead->m_ListNext);
    OMBRA_DELETE(m_BufferListHead, kMemGfxDevice);
    // Normally already released by the concrete device's destructor.
    OMBRA_DELETE(m_Immediate, kMemGfxDevice);
}

// Setting the pointers to null keeps the destructor from deleting the immediate-mode state twice,
// turns the Immediate functions into no-ops and lets GetDefaultStreamBuffer build a stream again
// if one is still asked for.
void GfxDevice::ReleaseDefaultResources()
{
    OMBRA_DELETE(m_Immediate, kMemGfxDevice);
    m_Immediate = nullptr;
    for (GfxBuffer*& buffer : m_DefaultStreams)
    {
        if (buffer != nullptr)
            DeleteBuffer(buffer, 0);
        buffer = nullptr;
    }
}

GfxThreadableDevice::GfxThreadableDevice(MemoryLabel label) : GfxDevice(label)
{
    SetThreadable(true);
}

void GfxThreadableDevice::SetShadersMainThread(const GfxProgramBinding*, const ShaderPropertySheet&,
                                               const ShaderPropertySheet*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

// --- state -----------------------------------------------------------------------------

void GfxDevice::InvalidateState()
{
    m_UserBackfaceMode = false;
    m_ForceCullMode = -1;
    // The state is null once ReleaseDefaultResources has run, and an invalidation may still arrive
    // after that.
    if (m_Immediate != nullptr)
        m_Immediate->ResetCurrentVertex();
}

// This and AfterPluginRender bracket a plug-in callback. Both drop cached state, so nothing cached
// before the callback is relied on after it.
void GfxDevice::BeforePluginRender()
{
    InvalidateState();
}

void GfxDevice::AfterPluginRender()
{
    InvalidateState();
}

void GfxDevice::OverrideCapsFlag(bool value)
{
    GetGraphicsCaps().deviceGenerationFlag = value;
}

void GfxDevice::SetMaxBufferedFrames(int frames)
{
    m_MaxBufferedFrames = frames;
}

int GfxDevice::GetMaxParallelRenderJobs()
{
    // A job system without workers still renders: one job.
    return IsGfxParallelRenderingEnabled() ? std::max(GetJobQueueWorkerCount(), 1) : 1;
}

void GfxDevice::SetGlobalStencilRefBits(int bits)
{
    m_GlobalStencilRefBits = bits;
}

void GfxDevice::SetStencilRef(int stencilRef)
{
    m_StencilReference = stencilRef;
}

// --- matrices --------------------------------------------------------------------------

void GfxDevice::ResetCachedMatrices()
{
    m_WorldMatrix.SetIdentity();
    m_UserProjection.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    // View and world are both identity here, so their product is too, and the cached value can be
    // marked current without a multiplication.
    m_WorldViewDirty = false;
    // Runs over the enumerators from projection to view-projection, so it depends on their order:
    // a matrix that must be reset here has to lie between the two.
    for (int i = kBuiltinMatrixProjection; i <= kBuiltinMatrixViewProjection; ++i)
        m_BuiltinParamValues.matrices[i].SetIdentity();
}

// Bit 2 of the type marks an odd negative scale: type 4 or 5 sets the flag, type 3 clears it. The
// flag is written on each call, so a mirrored object does not affect the winding of the next one.
void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    SetWorldMatrix(matrix);
    SetOddNegativeScale(((transformType >> 2) & 1) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_WorldViewDirty = true;
}

// Stores the view with its inverse, refreshes the view-projection product and resets the world
// matrix to identity. A caller that needs a world matrix must therefore set it after the view.
void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_WorldViewDirty = true;
    Matrix4x4f& view = m_BuiltinParamValues.matrices[kBuiltinMatrixView];
    view = matrix;
    // The inverse comes from an affine routine, so the view must not contain a projective part.
    InvertAffineMatrix4x4(view, m_BuiltinParamValues.matrices[kBuiltinMatrixInvView]);
    m_WorldMatrix.SetIdentity();
    UpdateViewProjectionMatrix();
    m_MatrixChangeBits |= kGfxViewMatrixChanged;
}

// Keeps two matrices: the caller's own for GetProjectionMatrix and a copy converted to the
// device's clip space for the shaders. The view-projection product is not refreshed here, so set
// the projection before the view or call UpdateViewProjectionMatrix afterwards.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    Matrix4x4f& projection = m_BuiltinParamValues.matrices[kBuiltinMatrixProjection];
    projection = matrix;
    m_RealDevice->CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesOpenGLClipSpace,
                                                  m_InvertProjectionMatrix);
    m_UserProjection = matrix;
    m_MatrixChangeBits |= kGfxProjectionMatrixChanged;
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    const Matrix4x4f& projection = m_BuiltinParamValues.matrices[kBuiltinMatrixProjection];
    const Matrix4x4f& view = m_BuiltinParamValues.matrices[kBuiltinMatrixView];
    // The projection stands on the left because vectors are columns: a position passes through the
    // view first.
    m_BuiltinParamValues.matrices[kBuiltinMatrixViewProjection] = projection * view;
}

// The product is formed on the first read after a world or view change, so several SetWorldMatrix
// calls without a read in between cost no multiplication. The returned reference names the cache
// itself, whose contents change when it is next recomputed.
const Matrix4x4f& GfxDevice::GetWorldViewMatrix()
{
    if (m_WorldViewDirty)
    {
        m_WorldViewMatrix = m_BuiltinParamValues.matrices[kBuiltinMatrixView] * m_WorldMatrix;
        m_WorldViewDirty = false;
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDevice::GetWorldMatrix()
{
    return m_WorldMatrix;
}

const Matrix4x4f& GfxDevice::GetViewMatrix()
{
    return m_BuiltinParamValues.matrices[kBuiltinMatrixView];
}

// Returns the matrix before clip-space conversion. A caller can save it and pass it to
// SetProjectionMatrix later without converting it twice.
const Matrix4x4f& GfxDevice::GetProjectionMatrix()
{
    return m_UserProjection;
}

const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix()
{
    return m_BuiltinParamValues.matrices[kBuiltinMatrixProjection];
}

void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesOpenGLConventions, bool invertY)
{
    // The input already follows OpenGL conventions, so there is nothing to convert, and invertY
    // has no effect in this case.
    if (usesOpenGLConventions)
        return;
    // With column-major storage, elements 1, 5, 9 and 13 form the y row, so negating them flips
    // the image vertically.
    if (invertY)
        for (int element : {1, 5, 9, 13})
            matrix[element] = -matrix[element];
    // Clip depth -1..1 becomes 0..1 (1..0 with reversed depth).
    const float scale = GetGraphicsCaps().usesReverseZ ? -0.5f : 0.5f;
    // Replaces the z row by z * scale + w * 0.5. With w 1, a z of -1 becomes 0 and a z of 1
    // becomes 1; with the negative scale they become 1 and 0.
    for (int column = 0; column < 4; ++column)
        matrix[column * 4 + 2] = matrix[column * 4 + 2] * scale + matrix[column * 4 + 3] * 0.5f;
}

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The stored projection is negated in place below, so a repeated value has to stop here or the
    // second call would undo the first.
    if (enable == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = enable;
    m_BuiltinParamValues.vectors[kBuiltinVectorProjectionParams].x = enable ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinParamValues.matrices[kBuiltinMatrixProjection];
    projection[5] = -projection[5];
    projection[13] = -projection[13];
    m_MatrixChangeBits |= kGfxProjectionMatrixChanged;
    // Unlike SetProjectionMatrix, this refreshes the product at once, so the flip takes effect
    // without a later view change.
    UpdateViewProjectionMatrix();
}

// --- render targets and surfaces -------------------------------------------------------

void GfxDevice::SetRenderTargets(const RenderTargetSetup& setup)
{
    // The attachments are checked before a member changes, so a rejected setup leaves the recorded
    // face, mip level and slice and the bound targets as they were. Null attachments pass the
    // checks.
    const int colorCount = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < colorCount; ++i)
        if (setup.color[i] != nullptr && setup.color[i]->colorSurface == 0)
        {
            ErrorString(kDepthAsColorMessage);
            return;
        }
    if (setup.depth != nullptr && setup.depth->colorSurface != 0)
    {
        ErrorString(kColorAsDepthMessage);
        return;
    }
    m_ActiveCubeFace = setup.cubemapFace;
    m_ActiveMipLevel = setup.mipLevel;
    m_ActiveDepthSlice = setup.depthSlice;
    SetRenderTargetsImpl(setup);
}

namespace gfx_device_detail
{
// What a new colour or depth surface records before the back end creates it.
void DescribeNewSurface(RenderSurfaceBase& surface, TextureID texture, int width, int height, int samples, int depth,
                        TextureDimensionValue dimension, int createFlags)
{
    surface.textureID = texture;
    surface.width = width;
    surface.height = height;
    surface.depth = depth;
    surface.samples = samples;
    surface.flags = createFlags;
    surface.dim = dimension;
    surface.loadAction = surface.storeAction = 0;
    // A zero mark lets DestroyRenderSurface free the record; it refuses surfaces marked as back
    // buffer.
    surface.backBuffer = 0;
}
}  // namespace gfx_device_detail

RenderSurfaceHandle GfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                        int depth, TextureDimensionValue dimension, int format,
                                                        int createFlags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(true);
    gfx_device_detail::DescribeNewSurface(*surface, texture, width, height, samples, depth, dimension, createFlags);
    // A failure in the back end still returns a valid handle. Callers must look at
    // kSurfaceCreateFailed in the flags, not at the handle, and still have to destroy the surface.
    if (!CreateColorSurfacePlatform(surface, format))
        surface->flags |= kSurfaceCreateFailed;
    return RenderSurfaceHandle(surface);
}

RenderSurfaceHandle GfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                        int depth, TextureDimensionValue dimension, int format,
                                                        int createFlags)
{
    // The false argument leaves colorSurface at 0, which is what SetRenderTargets tests before it
    // accepts a surface as depth target.
    RenderSurfaceBase* surface = AllocRenderSurface(false);
    gfx_device_detail::DescribeNewSurface(*surface, texture, width, height, samples, depth, dimension, createFlags);
    if (!CreateDepthSurfacePlatform(surface, format))
        surface->flags |= kSurfaceCreateFailed;
    return RenderSurfaceHandle(surface);
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    RenderSurfaceBase* record = surface.object;
    // A null handle or a back-buffer surface is left as it is, and the handle is not reset in that
    // case.
    if (record == nullptr || record->backBuffer != 0)
        return;
    // Render jobs may still be using the surface, so they must finish before the back end's
    // objects and then the record's memory are let go.
    SyncRenderJobFences();
    DestroyRenderSurfacePlatform(record);
    DeallocRenderSurface(record);
    surface.Reset();
}

int GfxDevice::GetActiveRenderSurfaces(RenderSurfaceBase** colors, RenderSurfaceBase** depth)
{
    // The clamp bounds what is written, so `colors` needs room for at most kMaxColorRenderTargets
    // pointers. `depth` is written without a test and must not be null.
    const int count = std::clamp(GetActiveRenderTargetCount(), 0, kMaxColorRenderTargets);
    for (int i = 0; i < count; ++i)
        colors[i] = GetActiveRenderColorSurface(i);
    *depth = GetActiveRenderDepthSurface();
    return count;
}

int GfxDevice::GetCurrentTargetWidth()
{
    // The size comes from colour target 0 alone, so a setup without a surface there reports 0 even
    // when a depth surface is bound.
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int GfxDevice::GetCurrentTargetHeight()
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

bool GfxDevice::IsRenderingToBackBuffer()
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr && surface->backBuffer != 0;
}

RenderSurfaceHandle GfxDevice::GetBackBufferColorSurface()
{
    return RenderSurfaceHandle(m_BackBufferColor);
}

RenderSurfaceHandle GfxDevice::GetBackBufferDepthSurface()
{
    return RenderSurfaceHandle(m_BackBufferDepth);
}

// The descriptions are copied into the device's own records instead of swapping the pointers, so
// handles given out earlier keep naming the back buffer after it changes. A null argument leaves
// its half unchanged.
void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color != nullptr && m_BackBufferColor != nullptr)
    {
        CopyRenderSurfaceDesc(m_BackBufferColor, color);
        // The copy overwrites the whole record, this mark included, so it is set again. Without it
        // DestroyRenderSurface would free the back buffer's record.
        m_BackBufferColor->backBuffer = 1;
    }
    if (depth != nullptr && m_BackBufferDepth != nullptr)
    {
        CopyRenderSurfaceDesc(m_BackBufferDepth, depth);
        m_BackBufferDepth->backBuffer = 1;
    }
}

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool color)
{
    // The back end may need a larger record than the base type, and the maximum keeps the base
    // fields within the block. No constructor runs, so a back end's surface type must be usable
    // from zeroed bytes.
    const std::size_t size = std::max(GetRenderSurfaceSize(color), sizeof(RenderSurfaceBase));
    void* memory = OMBRA_MALLOC(kMemGfxDevice, size);
    std::memset(memory, 0, size);
    RenderSurfaceBase* surface = static_cast<RenderSurfaceBase*>(memory);
    surface->samples = 1;
    surface->colorSurface = color ? 1 : 0;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    OMBRA_FREE(kMemGfxDevice, surface);
}

// Copies the back end's fields along with the base ones. The size follows the source's kind, so
// the destination must have been allocated for the same kind, colour or depth.
void GfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    std::memcpy(destination, source,
                std::max(GetRenderSurfaceSize(source->colorSurface != 0), sizeof(RenderSurfaceBase)));
}

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height)
{
    const int limit = GetGraphicsCaps().maxRenderTextureSize;
    return width <= limit && height <= limit;
}

RenderSurfaceBase* GfxDevice::AliasRenderSurface(TextureID texture, const RenderSurfaceBase* source)
{
    RenderSurfaceBase* surface = AllocRenderSurface(source->colorSurface != 0);
    CopyRenderSurfaceDesc(surface, source);
    // The copied record still carries the source's texture id. It is read here, before the new id
    // replaces it, because the back end is given both.
    const TextureID sourceTexture = surface->textureID;
    surface->textureID = texture;
    AliasRenderSurfacePlatform(surface, sourceTexture);
    return surface;
}

RenderSurfaceBase* GfxDevice::GetRealRenderSurface(RenderSurfaceBase* surface)
{
    return surface;
}

void GfxDevice::FillSurfaceWrapper(RenderSurfaceBase** wrapper, RenderSurfaceBase* surface, int)
{
    if (wrapper != nullptr)
        *wrapper = surface;
}

void GfxDevice::ReleaseSurfaceWrapper(RenderSurfaceBase** wrapper)
{
    if (wrapper != nullptr)
        *wrapper = nullptr;
}

// Converts between a top-left and a bottom-left origin and clips at 0. In a target of height 100,
// y 10 with height 20 becomes y 70 with height 20, while y 90 with height 20 becomes y 0 with
// height 10. Taking the minimum and maximum of both edges also turns a negative height into a
// positive one.
void GfxDevice::FlipRectVertically(RectInt& rect, int targetHeight)
{
    const int bottom = targetHeight - rect.y - rect.height;
    const int top = targetHeight - rect.y;
    const int newY = std::max(0, std::min(bottom, top));
    rect.height = std::max(0, std::max(bottom, top) - newY);
    rect.y = newY;
}

// --- textures and programs -------------------------------------------------------------

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add returns the value before the addition, so adding 1 gives the counter's new value.
    // Two threads calling at once thus get different ids.
    return s_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return s_ComputeBufferIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::RegisterNativeTexture(TextureID texture, std::intptr_t nativeTexture, TextureDimensionValue)
{
    TextureIdMap::Register(texture, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    TextureIdMap::Unregister(texture);
}

void GfxDevice::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    SetShaderPropertiesCopied(properties);
}

GpuProgram* GfxDevice::CreateGpuProgram(int programType, const std::uint8_t* source, std::size_t sourceSize,
                                        GpuProgramCreateInfo& createInfo)
{
    // Routes by program type: 2 to 8 go to the OpenGL ES factory, 23 and 24 to the Metal one,
    // while 1, 9 to 22 and 25 give null without a message. Other values, such as 0 or 26, log a
    // warning. Null is also the normal answer when the active renderer does not match the program
    // or no factory is installed, so callers must expect it.
    const GfxDeviceRenderer renderer = GetRenderer();
    if (programType == 1 || (programType >= 9 && programType <= 22) || programType == 25)
        return nullptr;
    if (programType >= 2 && programType <= 8)
    {
        const bool gles = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                          renderer == kGfxRendererOpenGLCore;
        GfxDeviceFactory* factory = GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).GetInstalled();
        if (!gles || factory == nullptr || !GetGraphicsCaps().IsGLESProgramTypeSupported(programType))
            return nullptr;
        return factory->CreateGpuProgram(programType, source, sourceSize, createInfo);
    }
    if (programType == 23 || programType == 24)
    {
        GfxDeviceFactory* factory = GetGfxDeviceFactorySlot(GfxBackEnd::Metal).GetInstalled();
        if (renderer != kGfxRendererMetal || factory == nullptr)
            return nullptr;
        GpuProgram* program = factory->CreateGpuProgram(programType, source, sourceSize, createInfo);
        if (program != nullptr)
        {
            // The slots are read after the factory call, so values it writes into createInfo reach
            // the program too. std::copy does not check the destination, so the program's arrays
            // must be at least as long as these.
            std::copy(std::begin(createInfo.inputSlotsA), std::end(createInfo.inputSlotsA), program->m_InputSlotsA);
            std::copy(std::begin(createInfo.inputSlotsB), std::end(createInfo.inputSlotsB), program->m_InputSlotsB);
        }
        return program;
    }
    WarningString(kUnknownProgramTypeMessage);
    return nullptr;
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

void GfxDevice::ReloadGraphicsResources(int flags)
{
    // Each bit is tested on its own: flags 5 calls ReloadTextures twice, with the arguments
    // swapped. Bit 2 logs an error and does not stop the step for bit 1.
    if ((flags & 4) != 0)
        g_GfxTextureHooks->ReloadTextures(true, false);
    if ((flags & 2) != 0)
        ErrorString(kCannotReloadShadersMessage);
    if ((flags & 1) != 0)
        g_GfxTextureHooks->ReloadTextures(false, true);
}

// --- default streams and the buffer list -----------------------------------------------

GfxBuffer* GfxDevice::GetDefaultStreamBuffer(GfxDefaultStreamKind kind, int count, std::uint32_t* stride)
{
    // Returns a cached vertex buffer in which each element has the same constant value. A larger
    // request deletes the old buffer, so a pointer from an earlier call must not be kept across
    // calls for the same kind.
    const std::uint32_t elementSize = kDefaultStreamStrides[kind];
    if (stride != nullptr)
        *stride = elementSize;
    // A count of zero or less still asks for one element, so the buffer is never of size 0.
    const std::uint32_t wanted = static_cast<std::uint32_t>(std::max(count, 1));
    GfxBuffer*& buffer = m_DefaultStreams[kind];
    if (buffer != nullptr && buffer->GetDesc().size >= std::uint64_t(wanted) * elementSize)
        return buffer;
    if (buffer != nullptr)
        DeleteBuffer(buffer, 0);
    buffer = nullptr;

    // Rounding up spares rebuilding for a slowly growing count: a request for 100 elements makes
    // 128, which then serves requests up to 128.
    const std::uint32_t elements = NextPowerOfTwo(wanted);
    // The data is built in 32-bit words, so a stride must be a multiple of 4. For 128 elements of
    // 28 bytes this is 896 words, and element i starts at word i * 7.
    std::vector<std::uint32_t> fill(std::size_t(elements) * elementSize / 4);
    for (std::uint32_t i = 0; i < elements; ++i)
    {
        std::uint32_t* element = fill.data() + std::size_t(i) * elementSize / 4;
        if (kind == kDefaultStreamColorWhite)
        {
            element[0] = 0xFFFFFFFFu;
            element[1] = 0;
        }
        else if (kind == kDefaultStreamColorPair)
        {
            element[0] = 0x00FF0000u;
            element[1] = 0x000000FFu;
        }
        else
        {
            // Seven floats take 28 bytes, exactly this kind's stride; changing one requires
            // changing the other.
            const float values[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
            std::memcpy(element, values, sizeof(values));
        }
    }
    GfxBufferDesc desc;
    desc.size = std::uint64_t(elements) * elementSize;
    desc.stride = elementSize;
    desc.target = kGfxBufferTargetVertex;
    // If creation gives null, the slot stays null, the caller receives null and the next call
    // tries again.
    buffer = CreateBuffer(desc, fill.data(), 0);
    return buffer;
}

// Moves the buffer to the front of the ring, whether it is already linked or not. A buffer outside
// the list must have a null m_ListNext, since UnlinkBuffer goes by that.
void GfxDevice::LinkBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr || m_BufferListHead->m_ListNext == buffer)
        return;
    UnlinkBuffer(buffer);
    buffer->m_ListNext = m_BufferListHead->m_ListNext;
    buffer->m_ListPrev = m_BufferListHead;
    m_BufferListHead->m_ListNext->m_ListPrev = buffer;
    m_BufferListHead->m_ListNext = buffer;
}

void GfxDevice::UnlinkBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr || buffer->m_ListNext == nullptr)
        return;
    buffer->m_ListPrev->m_ListNext = buffer->m_ListNext;
    buffer->m_ListNext->m_ListPrev = buffer->m_ListPrev;
    // Null links mark the buffer as unlinked, so a second call returns at the top instead of
    // following old neighbours.
    buffer->m_ListPrev = buffer->m_ListNext = nullptr;
}

int GfxDevice::GetLiveBufferCount() const
{
    int count = 0;
    for (const GfxBuffer* buffer = m_BufferListHead->m_ListNext; buffer != m_BufferListHead;
         buffer = buffer->m_ListNext)
        ++count;
    return count;
}

// --- dynamic buffer --------------------------------------------------------------------

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    // This load pairs with the release store below: a thread that sees the pointer also sees the
    // finished object, and once the buffer exists no lock is taken.
    DynamicVBO* buffer = m_DynamicVBO.load(std::memory_order_acquire);
    if (buffer != nullptr)
        return *buffer;
    std::lock_guard<std::mutex> lock(s_DynamicVBOCreation);
    // Another thread may have created the buffer between the first load and the lock, and creating
    // a second one would lose the first. The mutex already orders this load, so relaxed is enough.
    buffer = m_DynamicVBO.load(std::memory_order_relaxed);
    if (buffer == nullptr)
    {
        buffer = CreateDynamicVBO();
        m_DynamicVBO.store(buffer, std::memory_order_release);
    }
    return *buffer;
}

void GfxDevice::ReleaseDynamicVBO()
{
    // The exchange leaves null behind, so a repeated call deletes nothing, and a later
    // GetDynamicVBO would create a new buffer.
    delete m_DynamicVBO.exchange(nullptr, std::memory_order_acq_rel);
}

void GfxDevice::ResetDynamicResources(std::uint32_t frameID)
{
    GetDynamicVBO().BeginRenderThreadFrame(frameID);
}

// --- immediate mode --------------------------------------------------------------------

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    if (m_Immediate != nullptr)
        m_Immediate->Vertex(x, y, z);
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    if (m_Immediate == nullptr)
        return;
    m_Immediate->current.normal[0] = x;
    m_Immediate->current.normal[1] = y;
    m_Immediate->current.normal[2] = z;
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    if (m_Immediate == nullptr)
        return;
    float* color = m_Immediate->current.color;
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    for (int unit = 0; unit < 4; ++unit)
        ImmediateTexCoord(unit, x, y, z);
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    // Units outside 0 to 3 are ignored, which keeps the index within the four units that
    // ImmediateTexCoordAll sets.
    if (m_Immediate == nullptr || unit < 0 || unit > 3)
        return;
    m_Immediate->current.texCoords[unit][0] = x;
    m_Immediate->current.texCoords[unit][1] = y;
    m_Immediate->current.texCoords[unit][2] = z;
}

void GfxDevice::ImmediateBegin(GfxPrimitiveType topology, int channelMask)
{
    if (m_Immediate != nullptr)
        m_Immediate->Begin(topology, channelMask);
}

void GfxDevice::ImmediateEnd()
{
    if (m_Immediate != nullptr)
        m_Immediate->End();
}

// --- geometry and render jobs ----------------------------------------------------------

void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc jobFunction, const GeometryJobInstruction* jobs, int count)
{
    // For each instruction this opens the buffer writes, notes them in the context of the handle's
    // slot and starts the job on that context's fence. EndGeometryJob or EndAllGeometryJobs later
    // waits and closes the writes. The handles come from AllocateGeometryJobHandle, which gives
    // live handles different slots.
    std::lock_guard<std::recursive_mutex> lock(m_GeometryJobMutex);
    if (m_GeometryJobContexts.capacity() < kGeometryJobInitialCapacity)
        m_GeometryJobContexts.reserve(kGeometryJobInitialCapacity);
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& job = jobs[i];
        const std::size_t index = job.handle & kGeometryJobIndexMask;
        if (m_GeometryJobContexts.size() <= index)
            m_GeometryJobContexts.resize(index + 1);
        GeometryJobContext& context = m_GeometryJobContexts[index];
        GeometryJobData& output = *job.output;
        // Cleared first, so a job whose buffer is null or could not be opened for writing finds
        // null data and must test for it.
        output = GeometryJobData();
        if (job.vertexBuffer != nullptr)
            if (void* data = BeginBufferWrite(job.vertexBuffer, job.vertexOffset, job.vertexSize))
            {
                // The context records a write only after it has begun, so EndGeometryJobContext
                // never closes one that failed to open.
                context.vertexBuffer = job.vertexBuffer;
                context.vertexBytes = job.vertexSize;
                output.vertexData = data;
                output.vertexBytes = job.vertexSize;
            }
        if (job.indexBuffer != nullptr)
            if (void* data = BeginBufferWrite(job.indexBuffer, job.indexOffset, job.indexSize))
            {
                context.indexBuffer = job.indexBuffer;
                context.indexBytes = job.indexSize;
                output.indexData = data;
                output.indexBytes = job.indexSize;
            }
        m_GeometryJobRuns.push_back({jobFunction, job.output});
        ScheduleJob(context.fence, &RunGeometryJob<GeometryJobRunRecord>, &m_GeometryJobRuns.back());
    }
}

void GfxDevice::ScheduleDynamicGeometryJobs(DynamicGeometryJobFunc jobFunction,
                                            DynamicGeometryCombineFunc combineFunction,
                                            DynamicGeometryFenceFunc fenceFunction, void* jobData,
                                            DynamicGeometryJobDescription* jobs, int count, GfxPrimitiveType topology,
                                            DynamicVBOChunk* outChunk)
{
    // The members describe a single shared chunk, so the previous one has to be finished and
    // released before they are overwritten below.
    ReleaseSharedGeometryChunk();
    // One chunk for all jobs: its stride is the least common multiple of the
    // jobs' strides, and each job starts at a multiple of its own stride.
    std::uint32_t commonStride = 1;
    // A zero stride is left out because the least common multiple with 0 is 0, and commonStride is
    // a divisor further down.
    for (int i = 0; i < count; ++i)
        if (jobs[i].vertexStride != 0)
            commonStride = std::lcm(commonStride, jobs[i].vertexStride);
    std::vector<std::size_t> vertexStarts(static_cast<std::size_t>(std::max(count, 0)));
    std::size_t vertexBytes = 0;
    std::uint32_t indexCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const std::uint32_t stride = std::max<std::uint32_t>(jobs[i].vertexStride, 1);
        // Rounds up to this job's stride. Say job 0 has 5 vertices of 12 bytes and job 1 has 3 of
        // 16: job 0 ends at 60, job 1 starts at 64 and ends at 112. The common stride is 48, so
        // the chunk holds 3 units, or 144 bytes.
        vertexBytes = (vertexBytes + stride - 1) / stride * stride;
        vertexStarts[i] = vertexBytes;
        vertexBytes += std::size_t(jobs[i].vertexCount) * jobs[i].vertexStride;
        indexCount += jobs[i].indexCount;
    }
    const std::uint32_t vertexCount = static_cast<std::uint32_t>((vertexBytes + commonStride - 1) / commonStride);
    // A handle of this frame that the caller holds (a client of the render
    // thread made it) names the chunk, so that the caller's draws find it.
    DynamicVBOChunk chunk;
    if (outChunk != nullptr && GetDynamicVBO().IsCurrentFrameHandle(*outChunk))
        chunk = *outChunk;
    if (vertexCount != 0 || indexCount != 0)
    {
        // If no chunk is obtained, the jobs' data pointers keep what the caller put there, yet the
        // jobs are still scheduled. The job function must be able to cope with those values.
        if (GetDynamicVBO().GetChunk(commonStride, vertexCount, indexCount, topology, &chunk))
        {
            std::uint32_t indexStart = 0;
            for (int i = 0; i < count; ++i)
            {
                jobs[i].vertexData = static_cast<std::uint8_t*>(chunk.vertexData) + vertexStarts[i];
                // Indices are 16 bits wide and indexStart counts indices, not bytes; vertexStarts
                // holds byte offsets, hence the byte pointer above.
                jobs[i].indexData = static_cast<std::uint16_t*>(chunk.indexData) + indexStart;
                indexStart += jobs[i].indexCount;
            }
        }
    }
    JobFence fence;
    ScheduleJobForEach(fence, jobFunction, jobData, static_cast<std::uint32_t>(std::max(count, 0)), combineFunction);
    if (fenceFunction != nullptr)
        fenceFunction(jobData, fence);
    m_SharedGeometryChunk = chunk;
    m_SharedGeometryVertices = vertexCount;
    m_SharedGeometryIndices = indexCount;
    m_SharedGeometryFence = fence;
    // Stored last and with release order, so a thread that takes the flag in
    // ReleaseSharedGeometryChunk sees the chunk, counts and fence complete. A chunk without memory
    // has nothing to release and is not marked pending.
    m_SharedGeometryPending.store(chunk.vertexData != nullptr || chunk.indexData != nullptr, std::memory_order_release);
    if (outChunk != nullptr)
        *outChunk = chunk;
}

void GfxDevice::ReleaseSharedGeometryChunk()
{
    bool expected = true;
    // The exchange lets one caller take the pending chunk; a second caller, or a call with nothing
    // pending, returns here.
    if (!m_SharedGeometryPending.compare_exchange_strong(expected, false, std::memory_order_acq_rel))
        return;
    // Taken just for devices that lock their dynamic buffer. The mutex has to be recursive because
    // EndAllGeometryJobs already holds it when it calls this function.
    std::unique_lock<std::recursive_mutex> lock(m_GeometryJobMutex, std::defer_lock);
    if (UsesLockedDynamicVBO())
        lock.lock();
    // The jobs write directly into the chunk's memory, so they must be done before the chunk is
    // released.
    SyncFence(m_SharedGeometryFence);
    GetDynamicVBO().ReleaseChunk(m_SharedGeometryChunk, m_SharedGeometryVertices, m_SharedGeometryIndices);
    m_SharedGeometryChunk = DynamicVBOChunk();
}

GeometryJobHandle GfxDevice::AllocateGeometryJobHandle()
{
    std::lock_guard<std::recursive_mutex> lock(m_GeometryJobMutex);
    // Takes the lowest free slot, which keeps indices small; the context array grows to the
    // highest index in use.
    std::size_t index = 0;
    while (index < m_GeometryJobSlots.size() && m_GeometryJobSlots[index].live)
        ++index;
    if (index == m_GeometryJobSlots.size())
        m_GeometryJobSlots.emplace_back();
    GeometryJobSlot& slot = m_GeometryJobSlots[index];
    slot.live = true;
    return (GeometryJobHandle(slot.generation) << 24) | GeometryJobHandle(index);
}

// Takes no lock itself, so the caller must hold m_GeometryJobMutex. Returns false for an unknown,
// already freed or outdated handle.
bool GfxDevice::FreeGeometryJobHandle(GeometryJobHandle handle)
{
    const std::size_t index = handle & kGeometryJobIndexMask;
    if (index >= m_GeometryJobSlots.size())
        return false;
    GeometryJobSlot& slot = m_GeometryJobSlots[index];
    if (!slot.live || slot.generation != (handle >> 24))
        return false;
    slot.live = false;
    // The new generation makes copies of the old handle fail the test above: once 0x02000005 is
    // freed, slot 5 is next given out as 0x03000005.
    ++slot.generation;
    return true;
}

void GfxDevice::EndGeometryJobContext(std::size_t index)
{
    // A handle that was allocated but never scheduled may have no context yet, and then there is
    // nothing to close.
    if (index >= m_GeometryJobContexts.size())
        return;
    GeometryJobContext& context = m_GeometryJobContexts[index];
    // The job writes into the mapped memory, so the wait must come before the writes are ended.
    SyncFence(context.fence);
    if (context.vertexBuffer != nullptr)
        EndBufferWrite(context.vertexBuffer, static_cast<std::size_t>(context.vertexBytes));
    if (context.indexBuffer != nullptr)
        EndBufferWrite(context.indexBuffer, static_cast<std::size_t>(context.indexBytes));
    // An empty context keeps EndAllGeometryJobs from ending the same writes again and is ready for
    // the slot's next handle.
    context = GeometryJobContext();
}

void GfxDevice::EndGeometryJob(GeometryJobHandle handle)
{
    std::lock_guard<std::recursive_mutex> lock(m_GeometryJobMutex);
    // An outdated handle stops here; otherwise it could close the context of a newer job that
    // reuses the slot.
    if (!FreeGeometryJobHandle(handle))
        return;
    EndGeometryJobContext(handle & kGeometryJobIndexMask);
}

void GfxDevice::EndAllGeometryJobs()
{
    std::lock_guard<std::recursive_mutex> lock(m_GeometryJobMutex);
    for (std::size_t i = 0; i < m_GeometryJobContexts.size(); ++i)
    {
        const GeometryJobContext& context = m_GeometryJobContexts[i];
        if (context.vertexBuffer != nullptr || context.indexBuffer != nullptr || !context.fence.IsEmpty())
            EndGeometryJobContext(i);
    }
    // Handles still held by callers become outdated, so a later EndGeometryJob with one of them
    // does nothing.
    for (std::size_t i = 0; i < m_GeometryJobSlots.size(); ++i)
        if (m_GeometryJobSlots[i].live)
        {
            m_GeometryJobSlots[i].live = false;
            ++m_GeometryJobSlots[i].generation;
        }
    // The records can go now, because the fences of the jobs that read them were waited for in the
    // first loop.
    m_GeometryJobRuns.clear();
    ReleaseSharedGeometryChunk();
}

void GfxDevice::SyncRenderJobFences()
{
    for (JobFence& fence : m_RenderJobFences)
        SyncFence(fence);
    m_RenderJobFences.clear();
    // With the fences done, no render job is looking anything up in the caches, which is the
    // condition for publishing their pending entries.
    if (AreGfxGraphicsJobsEnabled())
        SyncParallelRecordingCaches();
}

void GfxDevice::AddRenderJobFence(const JobFence& fence)
{
    if (!fence.IsEmpty())
        m_RenderJobFences.push_back(fence);
}

void GfxDevice::ExecuteParallelRenderJobs(int count, RenderJobFunc jobFunction, RenderJobContext** contexts,
                                          void* userData, JobFence& fence)
{
    // The base version runs the jobs one after another on the calling thread, once the work behind
    // the fence is done. Complete receives each job's result before the next job starts.
    SyncFence(fence);
    for (int i = 0; i < count; ++i)
    {
        RenderJobContext* context = contexts[i];
        context->device = this;
        context->Complete(jobFunction(context, userData));
    }
}

void GfxDevice::CountSetPassCall()
{
    ++m_Stats.m_Draw.setPassCalls;
}

void GfxDevice::ReleaseSharedData(LabelledSharedObject* object)
{
    // The memory is returned under the label the object carries. The two functions below use a
    // fixed label instead, so they must be given objects allocated under that label.
    if (object != nullptr)
        ReleaseSharedObject(object, object->GetMemoryLabel());
}

void GfxDevice::ReleaseSharedTextureData(SharedObject* object)
{
    if (object != nullptr)
        ReleaseSharedObject(object, kMemTexture);
}

void GfxDevice::ReleaseSharedTempJobData(SharedObject* object)
{
    if (object != nullptr)
        ReleaseSharedObject(object, kMemTempJobAlloc);
}

// --- the render loops' operations -----------------------------------------------------

int GfxDevice::GetDrawJobCount(int)
{
    return IsGfxParallelRenderingEnabled() ? std::max(GetJobQueueWorkerCount(), 1) : 1;
}

void GfxDevice::ExecuteScratchArray(int count, GfxDeviceAsyncCommand::Func callback,
                                    GfxDeviceAsyncCommand::ArgScratch** scratches, GfxDeviceAsyncCommand::Arg* loop,
                                    JobFence& fence)
{
    SyncFence(fence);
    // One part after another on this thread: every part writes the device's
    // one block of built-in values, so two parts may never overlap.
    for (int i = 0; i < count; ++i)
    {
        GfxDeviceAsyncCommand::ArgScratch* scratch = scratches[i];
        scratch->device = this;
        callback(scratch, loop);
        scratch->Finish();
    }
}

void GfxDevice::ReleaseAsyncArg(GfxDeviceAsyncCommand::Arg* loop)
{
    if (loop != nullptr)
        ReleaseSharedObject(loop, kMemTempJobAlloc);
}

void GfxDevice::ReleaseAsyncObject(SharedObject* object)
{
    if (object != nullptr)
        ReleaseSharedObject(object, kMemTempJobAlloc);
}

bool GfxDevice::GetRenderStateFlag()
{
    return m_RenderStateFlag;
}

void GfxDevice::SetRenderStateFlag(bool value)
{
    m_RenderStateFlag = value;
}

int GfxDevice::GetRenderModeFlag()
{
    return m_RenderModeFlag;
}

void GfxDevice::SetRenderModeFlag(int value)
{
    m_RenderModeFlag = value;
}

void GfxDevice::SetStereoMode(int mode)
{
    m_StereoMode = mode;
}

// --- frames, statistics and plug-ins ---------------------------------------------------

void GfxDevice::PresentFrameForDisplay(int)
{
    PresentFrame();
}

void GfxDevice::ResetFrameStats()
{
    m_Stats.ResetFrameStats();
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.BeginTimer();
}

void GfxDevice::EndFrameStats()
{
    m_Stats.EndTimer();
}

// There is one saved copy, so save and restore pairs cannot be nested: a second save replaces the
// first.
void GfxDevice::SaveDrawStats()
{
    m_SavedStats.CopySavedFieldsFrom(m_Stats);
}

void GfxDevice::RestoreDrawStats()
{
    m_Stats.CopySavedFieldsFrom(m_SavedStats);
}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
}

void GfxDevice::GetGlobalDepthBias(float& bias, float& slopeBias)
{
    bias = m_GlobalDepthBias;
    slopeBias = m_GlobalSlopeDepthBias;
}

void GfxDevice::IssuePluginEvent(int eventID)
{
    if (!IsGfxDevice())
        return;
    constexpr int kMaxPlugins = 64;
    PluginRenderEventFunc callbacks[kMaxPlugins];
    // The count comes from a hook, so it is clamped to the array: a larger answer cannot lead to
    // reads past the end, and a negative one calls nothing.
    const int count = std::clamp(g_GfxPluginHooks->GetPluginEventCallbacks(callbacks, kMaxPlugins), 0, kMaxPlugins);
    for (int i = 0; i < count; ++i)
    {
        // Each callback gets its own pair of resets, so state left by one plug-in is not carried
        // to the next through cached values.
        BeforePluginRender();
        callbacks[i](eventID);
        AfterPluginRender();
    }
}

void GfxDevice::IssuePluginEventCallback(PluginRenderEventFunc callback, int eventID)
{
    // The cached state is dropped on both sides even when the callback is null.
    BeforePluginRender();
    if (callback != nullptr)
        callback(eventID);
    AfterPluginRender();
}

void GfxDevice::SetStereoScaleOffset(float scaleX, float scaleY, float offsetX, float offsetY)
{
    m_BuiltinParamValues.vectors[kBuiltinVectorStereoScaleOffset] = Vector4f(scaleX, scaleY, offsetX, offsetY);
}

void GfxDevice::SendVRDeviceEvent(int, int)
{
    // No VR device interface exists in this program; the event has no receiver.
}

void GfxDevice::AsyncResourceUpload(int timeSlice, int bufferSize, int flags)
{
    g_GfxTextureHooks->AsyncUploadStep(*this, flags, timeSlice, bufferSize);
}

void GfxDevice::SyncAsyncResourceUpload(int, AsyncUploadOperation* operation, std::uint64_t requestStamp, int timeSlice,
                                        int bufferSize)
{
    // Works on the upload from this thread instead of sleeping. The loop has no time limit, so the
    // operation must be one that these steps can bring to completion.
    while (!g_GfxTextureHooks->IsAsyncUploadDone(operation, requestStamp))
        g_GfxTextureHooks->AsyncUploadStep(*this, 2, timeSlice, bufferSize);
}

// --- state transfer --------------------------------------------------------------------

void GfxDevice::SaveState(DeviceStateRecord& record)
{
    // This list and the one in RestoreState must name the same fields; new device state has to be
    // added to both or it is lost in a transfer.
    record.builtins = m_BuiltinParamValues;
    record.worldMatrix = m_WorldMatrix;
    record.userProjection = m_UserProjection;
    record.worldViewMatrix = m_WorldViewMatrix;
    // The dirty flag travels with the cached product, so a product that was out of date when saved
    // is recomputed after the restore.
    record.worldViewDirty = m_WorldViewDirty;
    // Packs two booleans into one word: bit 0 for an open frame, bit 8 for recording. Both
    // together give 0x101.
    record.frameAndRecordingFlags = (m_InsideFrame ? 1u : 0u) | (m_IsRecording ? 0x100u : 0u);
    record.activeCubeFace = m_ActiveCubeFace;
    record.activeMipLevel = m_ActiveMipLevel;
    record.activeDepthSlice = m_ActiveDepthSlice;
    record.extraState = m_ExtraState;
    record.renderKeywordMode = m_RenderKeywordMode;
    record.invertProjectionMatrix = m_InvertProjectionMatrix;
    record.userBackfaceMode = m_UserBackfaceMode;
    record.forceCullMode = m_ForceCullMode;
    record.globalDepthBias = m_GlobalDepthBias;
    record.globalSlopeDepthBias = m_GlobalSlopeDepthBias;
}

void GfxDevice::RestoreState(const DeviceStateRecord& record)
{
    // Assigns the members directly. Going through the setters would reset the world matrix when
    // the view is stored and convert the projection a second time.
    m_BuiltinParamValues = record.builtins;
    m_WorldMatrix = record.worldMatrix;
    m_UserProjection = record.userProjection;
    m_WorldViewMatrix = record.worldViewMatrix;
    m_WorldViewDirty = record.worldViewDirty;
    m_InsideFrame = (record.frameAndRecordingFlags & 1u) != 0;
    m_IsRecording = (record.frameAndRecordingFlags & 0x100u) != 0;
    m_ActiveCubeFace = record.activeCubeFace;
    m_ActiveMipLevel = record.activeMipLevel;
    m_ActiveDepthSlice = record.activeDepthSlice;
    m_ExtraState = record.extraState;
    m_RenderKeywordMode = record.renderKeywordMode;
    m_InvertProjectionMatrix = record.invertProjectionMatrix;
    m_UserBackfaceMode = record.userBackfaceMode;
    m_ForceCullMode = record.forceCullMode;
    m_GlobalDepthBias = record.globalDepthBias;
    m_GlobalSlopeDepthBias = record.globalSlopeDepthBias;
}

// Goes through a record, so exactly the fields listed in SaveState are carried over. Statistics,
// buffers and geometry jobs stay with their own device.
void GfxDevice::CopyStateFrom(GfxDevice& other)
{
    DeviceStateRecord record;
    other.SaveState(record);
    RestoreState(record);
}
