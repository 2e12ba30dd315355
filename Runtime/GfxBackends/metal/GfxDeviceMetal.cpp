/*
 * Drives rendering on Metal by turning engine calls for targets, clears, viewports and frames into
 * command buffers and render passes. The active setup in m_Active names the targets, and a pass on
 * them opens lazily, through Clear or EnsureMetalRenderPass, and closes when targets change, the
 * frame is presented or a blit needs the command buffer. PresentFrame is the real frame boundary:
 * it commits the recorded work and at once begins the next frame, while BeginFrame and EndFrame
 * refresh the back buffer and mark the inside-frame state. Frame counters and a semaphore, shared
 * with the GPU completion handlers, limit the frames in flight.
 */
#include "Runtime/GfxBackends/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <algorithm>
#include <cstring>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalPipelines.h"
#include "Platform/Metal/MetalResources.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/metal/Buffers/BufferMetal.h"
#include "Runtime/GfxBackends/metal/Buffers/MetalBoundedSemaphore.h"
#include "Runtime/GfxBackends/metal/CapsMetal.h"
#include "Runtime/GfxBackends/metal/GpuProgramMetal.h"
#include "Runtime/GfxBackends/metal/MetalShellHooks.h"
#include "Runtime/GfxBackends/metal/Textures/MetalFinalBlitter.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// Sections: command state; construction; state, viewport and scissor; render
// targets and passes; surfaces; frames; factory.

using namespace metal;

// The part of the device that completion handlers touch from outside the render thread. It is held
// by shared_ptr and each handler captures its own reference, so the counters and the semaphore
// stay alive as long as a handler can still run.
struct MetalFrameState
{
    MetalFrameSync frames;
    MetalBoundedSemaphore framesInFlight{kMetalFramesInFlight};
};

namespace
{
// Stands in the hook slot from the start, so the slot can be dereferenced before a platform shell
// is installed. Its null device makes CreateGfxDeviceMetal return null, and its null queue makes
// EnsureCommandBuffer return false.
class NullMetalShell final : public MetalShellHooks
{
public:
    void InitRendering() override {}
    MTLDevice* GetDevice() override { return nullptr; }
    MTLCommandQueue* GetCommandQueue() override { return nullptr; }
    RenderSurfaceMetal* GetMainDisplayColorSurface() override { return nullptr; }
    RenderSurfaceMetal* GetMainDisplayDepthSurface() override { return nullptr; }
    void StartFrameRendering() override {}
    void EndFrameRendering(MTLCommandBuffer*) override {}
};
NullMetalShell s_NullMetalShell;

// The frame's render-target changes (a per-frame counter of the statistics).
constexpr int kStatsRenderTargetChanges = 0;

// The cast is unchecked, so a surface passed in must really be a RenderSurfaceMetal. Null stays
// null, and callers test the result where a slot may be empty.
RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// Level, slice and depth plane of an attachment for the set-up.
void SetAttachmentLevelAndSlice(MTLRenderPassAttachmentDescriptor& attachment, const RenderSurfaceMetal& surface,
                                const RenderTargetSetup& setup)
{
    // The texture must be in the attachment before this call, because the level is clamped against
    // that texture's own mip count. With 4 levels, a requested level 5 becomes 3 and a negative
    // level becomes 0.
    const MTLTexture* texture = attachment.texture.Get();
    const int levels = texture != nullptr ? int(texture->GetMipmapLevelCount()) : 1;
    attachment.level = texture != nullptr ? std::uint32_t(std::clamp(setup.mipLevel, 0, levels - 1)) : 0;
    attachment.slice = 0;
    attachment.depthPlane = 0;
    // The slot that selects the sub-image depends on the surface's dimension: a depth plane for 3,
    // a slice for 5, a cube face for 4. Other dimensions keep the zeros set above. A negative
    // cubemapFace, such as the -1 of BeginMetalFrame's setup, would select face 0.
    switch (surface.dim)
    {
    case 3: attachment.depthPlane = std::uint32_t(std::max(setup.depthSlice, 0)); break;
    case 5: attachment.slice = std::uint32_t(std::max(setup.depthSlice, 0)); break;
    case 4: attachment.slice = std::uint32_t(std::clamp(setup.cubemapFace, 0, 5)); break;
    default: break;
    }
}

// The clear-by-drawing program: the vertex function transforms the position
// by the object and view-projection matrices and passes the colour on.
const char kClearShaderSource[] =
    "#include <metal_stdlib>\nusing namespace metal;\nstruct Globals_Type\n{\n    float4 "
    "hlslcc_mtx4x4ombra_ObjectToWorld[4];\n    float4 hlslcc_mtx4x4ombra_MatrixVP[4];\n};\nstruct Mtl_VertexIn\n{\n  "
    "  float4 POSITION0 [[ attribute(0) ]] ;\n    half4 COLOR0 [[ attribute(1) ]] ;\n};\nstruct Mtl_VertexOut\n{\n    "
    "float4 mtl_Position [[ position ]];\n    half4 COLOR0 [[ user(COLOR0) ]];\n};\nvertex Mtl_VertexOut "
    "mtlClearVertexShader(\n    constant Globals_Type& Globals [[ buffer(0) ]],\n    Mtl_VertexIn input [[ stage_in "
    "]])\n{\n    Mtl_VertexOut output;\n    float4 u_xlat0;\n    float4 u_xlat1;\n    u_xlat0 = "
    "input.POSITION0.yyyy * Globals.hlslcc_mtx4x4ombra_ObjectToWorld[1];\n    u_xlat0 = "
    "Globals.hlslcc_mtx4x4ombra_ObjectToWorld[0] * input.POSITION0.xxxx + u_xlat0;\n    u_xlat0 = "
    "Globals.hlslcc_mtx4x4ombra_ObjectToWorld[2] * input.POSITION0.zzzz + u_xlat0;\n    u_xlat0 = u_xlat0 + "
    "Globals.hlslcc_mtx4x4ombra_ObjectToWorld[3];\n    u_xlat1 = u_xlat0.yyyy * "
    "Globals.hlslcc_mtx4x4ombra_MatrixVP[1];\n    u_xlat1 = Globals.hlslcc_mtx4x4ombra_MatrixVP[0] * "
    "u_xlat0.xxxx + u_xlat1;\n    u_xlat1 = Globals.hlslcc_mtx4x4ombra_MatrixVP[2] * u_xlat0.zzzz + u_xlat1;\n    "
    "output.mtl_Position = Globals.hlslcc_mtx4x4ombra_MatrixVP[3] * u_xlat0.wwww + u_xlat1;\n    output.COLOR0 = "
    "input.COLOR0;\n    return output;\n}\nstruct Mtl_FragmentIn\n{\n    half4 COLOR0 [[ user(COLOR0) ]] ;\n};\nstruct "
    "Mtl_FragmentOut\n{\n    half4 SV_Target0 [[ color(0) ]];\n};\nfragment Mtl_FragmentOut mtlClearFragmentShader(\n "
    "   Mtl_FragmentIn input [[ stage_in ]])\n{\n    Mtl_FragmentOut output;\n    output.SV_Target0 = "
    "input.COLOR0;\n    return output;\n}\n";
static_assert(sizeof(kClearShaderSource) == 1591, "the clear program's source, with its terminating zero");

// One vertex of the clear quad: position and a normalised byte colour.
struct ClearVertex
{
    float position[4];
    std::uint8_t color[4];
};
// Four floats take 16 bytes and the colour 4 more, with no padding. The vertex descriptor in
// GetClearPipeline uses this size as its stride and 16 as the colour's offset, so a changed layout
// has to be matched there.
static_assert(sizeof(ClearVertex) == 20);
constexpr std::uint32_t kClearVertexBufferIndex = 1;  // after the one constant buffer

// Clamps first, so that values outside 0..1 cannot wrap in the byte, then rounds to nearest by
// adding a half before truncation: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, which
// truncates to 255.
std::uint8_t ToByte(float value)
{
    return std::uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}
}  // namespace

InstalledSlot<MetalShellHooks> g_MetalShellHooks{&s_NullMetalShell};

// --- command state ----------------------------------------------------------------------

bool MetalCommandState::NewMetalCommandBuffer(MTLCommandQueue* queue)
{
    if (queue == nullptr)
        return false;
    m_CommandBuffer = Ref<MTLCommandBuffer>::Adopt(queue->CommandBuffer());
    if (!m_CommandBuffer)
        return false;
    // Enqueueing reserves the buffer's place in the queue now, so execution order follows creation
    // order and not the order of the commits.
    m_CommandBuffer->Enqueue();
    return true;
}

// Closes an open compute encoder, since Metal does not accept a commit while an encoder is still
// recording. A render encoder is not closed here: PresentFrame and the destructor end it before
// they get to this call. With no buffer there is nothing to commit and nothing to wait for.
void MetalCommandState::CommitMetalCommandBuffer(bool wait)
{
    EndMetalComputeEncoder();
    if (!m_CommandBuffer)
        return;
    m_CommandBuffer->Commit();
    if (wait)
        m_CommandBuffer->WaitUntilCompleted();
    // Dropping the reference is what makes EnsureCommandBuffer create a new buffer next time; a
    // committed buffer cannot record again.
    m_CommandBuffer = Ref<MTLCommandBuffer>();
}

void MetalCommandState::EndMetalComputeEncoder()
{
    if (m_ComputeEncoder == nullptr)
        return;
    m_ComputeEncoder->EndEncoding();
    m_ComputeEncoder = nullptr;
}

// Keeps the descriptor for the length of the pass, because GetClearPipeline reads the attachment
// formats and sample count from it. Without a command buffer the encoder is null, which
// StartMetalRenderPass tests before it marks the pass open.
void MetalCommandState::BeginMetalRenderEncoder(MTLRenderPassDescriptor* descriptor)
{
    m_PassDescriptor = Ref<MTLRenderPassDescriptor>(descriptor);
    m_RenderEncoder = m_CommandBuffer ? m_CommandBuffer->RenderCommandEncoderWithDescriptor(descriptor) : nullptr;
}

// May be called with no encoder open. The descriptor goes together with the encoder, so
// GetPassDescriptor cannot describe a pass that has ended.
void MetalCommandState::EndMetalRenderEncoder()
{
    if (m_RenderEncoder != nullptr)
        m_RenderEncoder->EndEncoding();
    m_RenderEncoder = nullptr;
    m_PassDescriptor = Ref<MTLRenderPassDescriptor>();
}

// --- construction -----------------------------------------------------------------------

GfxDeviceMetal::GfxDeviceMetal(MTLDevice* device)
    : NullGfxDevice(kGfxRendererMetal), m_Device(device), m_FrameSync(std::make_shared<MetalFrameState>())
{
    SetRendererFields(kGfxRendererMetal, kMetalFramesInFlight, 2);
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    // Hands out one credit per frame allowed in flight. EndMetalFrame takes a credit for each
    // commit and the completion handler returns it, so without this first signal there would be no
    // credits to take.
    m_FrameSync->framesInFlight.Signal(kMetalFramesInFlight);

    // The back-buffer surfaces: one sample, 2-D; the colour one is a colour
    // surface; both are back buffers. They are the active target until the
    // first frame sets one.
    for (RenderSurfaceMetal* surface : {&m_BackBufferColorSurface, &m_BackBufferDepthSurface})
    {
        surface->samples = 1;
        surface->dim = 2;
        surface->backBuffer = 1;
    }
    m_BackBufferColorSurface.colorSurface = 1;
    SetBackBufferSurfaces(&m_BackBufferColorSurface, &m_BackBufferDepthSurface);
    m_Active.setup.color[0] = &m_BackBufferColorSurface;
    m_Active.setup.depth = &m_BackBufferDepthSurface;
    m_Active.setup.colorCount = 1;

    // Scratch memory for constants and dynamic geometry: 4 MiB pages, at
    // most 16, 4 kept.
    m_Scratch =
        std::make_unique<MetalScratchBuffer>(*m_Device, m_FrameSync->frames, &m_DeferredPages, 0, 0x400000u, 16, 4);
    // The stager is built on the scratch buffer and refers to it, so it is created second here and
    // reset first in the destructor.
    m_Stager = std::make_unique<MetalConstantBufferStager>(*m_Scratch);
    m_Stager->BeginFrame();
    for (auto& stage : m_BoundTextures)
        std::fill(std::begin(stage), std::end(stage), TextureID(-1));

    ClearRandomWriteTargets();
    InvalidateState();
    ResetFrameStats();

    // The constant-colour vertex buffer: white, for channels a mesh lacks.
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_ConstantColorBuffer = Ref<MTLBuffer>::Adopt(m_Device->NewBufferWithBytes(white, sizeof(white), 0));

    // Sent last, when the members a plugin's callback could reach through the device are set up.
    // The destructor mirrors this by sending its event first, while everything still exists.
    SendGfxDeviceEventToPlugins(m_Device, kGfxRendererMetal, 0);
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    SendGfxDeviceEventToPlugins(nullptr, kGfxRendererMetal, 1);
    // The work recorded since the last present runs; then every frame in
    // flight is waited for, so no completion handler outlives the device's
    // objects.
    m_Commands.EndMetalRenderEncoder();
    m_Active.passOpen = false;
    // This last buffer has no completion handler, since EndMetalFrame is where handlers are added,
    // so the semaphore loop below would not cover it. Waiting here for its completion does.
    m_Commands.CommitMetalCommandBuffer(true);
    // Taking as many credits as the constructor gave succeeds only once each outstanding handler
    // has returned its own. The signal after the loop restores the count.
    for (int i = 0; i < kMetalFramesInFlight; ++i)
        m_FrameSync->framesInFlight.Wait();
    m_FrameSync->framesInFlight.Signal(kMetalFramesInFlight);

    ReleaseDefaultResources();
    ReleaseDynamicVBO();
    m_ComputeBuffers.clear();
    m_ComputePipelines.clear();
    m_Stager.reset();
    m_Scratch.reset();
    // Runs after the scratch buffer is gone, because that buffer was given the address of this
    // list. The GPU is idle by now, so the true argument can ask for the pages without regard to
    // frames still running.
    ReleaseDeferredScratchPages(m_DeferredPages, m_FrameSync->frames, true);
    ReleaseMetalSurfaceTextures(m_BackBufferColorSurface);
    ReleaseMetalSurfaceTextures(m_BackBufferDepthSurface);
}

int GfxDeviceMetal::GetCurrentFrameIndex() const
{
    return m_FrameSync->frames.Current();
}

// The index stored by the latest completion handler to run. It trails GetCurrentFrameIndex while
// the GPU works: the two together tell whether something used in a given frame may still be read
// by the GPU.
int GfxDeviceMetal::GetCompletedFrameIndex() const
{
    return m_FrameSync->frames.Completed();
}

const MetalFrameSync& GfxDeviceMetal::GetFrameSync() const
{
    return m_FrameSync->frames;
}

// --- state, viewport and scissor ------------------------------------------------------------

void GfxDeviceMetal::InvalidateState()
{
    // Forgets what was last sent to the encoder, so the next draw sends its raster, depth-stencil,
    // texture and pipeline state again. A stencil reference of -1 lies outside the 8-bit range of
    // real references and so matches none of them.
    NullGfxDevice::InvalidateState();
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
    m_TexturesDirty = true;
    m_CurrentPipeline = nullptr;
    m_StencilRef = -1;
}

void GfxDeviceMetal::SetInvertProjectionMatrix(bool enable)
{
    // Compares before the base class stores the new value; afterwards the two would be equal and
    // the change would go unnoticed. A real change dirties the raster and depth-stencil state, so
    // that both are made again for the new orientation.
    if (enable == GetInvertProjectionMatrix())
        return;
    NullGfxDevice::SetInvertProjectionMatrix(enable);
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
}

// Turns a rectangle measured from the bottom into Metal's top-left origin, for the back buffer
// only; other targets keep the caller's y. On a back buffer 1080 high, y 100 with height 200
// becomes 1080 - 100 - 200 = 780. A rectangle reaching above the top would give a negative y,
// which is raised to 0.
RectInt GfxDeviceMetal::ToTargetRect(const RectInt& rect) const
{
    RectInt result = rect;
    const RenderSurfaceBase* target = m_Active.setup.color[0];
    if (target != nullptr && target->backBuffer != 0)
    {
        result.y = target->height - rect.y - rect.height;
        result.y = std::max(result.y, 0);
        result.height = std::max(result.height, 0);
    }
    return result;
}

void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    ASSERT_GFX_RENDER_THREAD();
    // The caller's rectangle is kept next to the converted one, as the conversion depends on which
    // target is active. Without an open pass nothing is sent yet; StartMetalRenderPass applies the
    // stored viewport once it has an encoder.
    m_RequestedViewport = rect;
    m_Active.viewport = ToTargetRect(rect);
    if (m_Active.passOpen)
        ApplyViewport();
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    ASSERT_GFX_RENDER_THREAD();
    m_RequestedScissor = rect;
    // Has to be set before ApplyScissor, which does nothing while the scissor is off.
    m_ScissorEnabled = true;
    m_Active.scissor = ToTargetRect(rect);
    if (m_Active.passOpen)
        ApplyScissor();
}

// Metal has no switch for the scissor test, so turning it off in an open pass means sending a
// rectangle that covers the whole target. The enabled flag falls only after ApplyScissor, which
// would otherwise return early and leave the old rectangle on the encoder. A later pass needs no
// call, because a new encoder starts with a scissor covering its full target.
void GfxDeviceMetal::DisableScissor()
{
    ASSERT_GFX_RENDER_THREAD();
    const RenderSurfaceBase* target = m_Active.setup.color[0];
    m_Active.scissor = RectInt{0, 0, target != nullptr ? target->width : 0, target != nullptr ? target->height : 0};
    if (m_Active.passOpen)
        ApplyScissor();
    m_ScissorEnabled = false;
}

void GfxDeviceMetal::ApplyViewport()
{
    MTLRenderCommandEncoder* encoder = m_Commands.GetRenderEncoder();
    if (encoder == nullptr)
        return;
    const RectInt& r = m_Active.viewport;
    encoder->SetViewport(MTLViewport{double(r.x), double(r.y), double(r.width), double(r.height), 0.0, 1.0});
}

void GfxDeviceMetal::ApplyScissor()
{
    MTLRenderCommandEncoder* encoder = m_Commands.GetRenderEncoder();
    if (encoder == nullptr || !m_ScissorEnabled)
        return;
    // Metal refuses a scissor outside the pass's targets: keep it inside the
    // active colour surface (or the depth surface of a depth-only pass).
    const RenderSurfaceBase* target =
        m_Active.setup.color[0] != nullptr ? m_Active.setup.color[0] : m_Active.setup.depth;
    // The target's size is that of level 0, while the pass may draw into a smaller mip. A 1024
    // wide surface at level 2 is 256 wide, so a scissor with x 200 and width 100 is cut to
    // 200..256, a width of 56. The floor of 1 matches the smallest mip.
    const int level = std::max(m_Active.setup.mipLevel, 0);
    const int width = target != nullptr ? std::max(target->width >> level, 1) : 1;
    const int height = target != nullptr ? std::max(target->height >> level, 1) : 1;
    const RectInt& r = m_Active.scissor;
    const int x0 = std::clamp(r.x, 0, width);
    const int y0 = std::clamp(r.y, 0, height);
    // The right and bottom edges are clamped with x0 and y0 as their lower bounds, so the
    // differences below cannot be negative and wrap in the unsigned fields.
    const int x1 = std::clamp(r.x + std::max(r.width, 0), x0, width);
    const int y1 = std::clamp(r.y + std::max(r.height, 0), y0, height);
    encoder->SetScissorRect(
        MTLScissorRect{std::uint32_t(x0), std::uint32_t(y0), std::uint32_t(x1 - x0), std::uint32_t(y1 - y0)});
}

// --- render targets and passes ----------------------------------------------------------------

RenderSurfaceBase* GfxDeviceMetal::GetActiveRenderColorSurface(int index)
{
    if (index < 0 || index >= kMaxColorRenderTargets)
        return nullptr;
    return m_Active.setup.color[index];
}

// Load and store actions are left out of the comparison, so asking for the same targets with other
// actions does not split the pass. A real change is counted, drops the cached state and goes on to
// SetMetalRenderTargets.
void GfxDeviceMetal::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    ASSERT_GFX_RENDER_THREAD();
    const RenderTargetSetup& active = m_Active.setup;
    const bool same = std::equal(std::begin(setup.color), std::end(setup.color), std::begin(active.color)) &&
                      setup.depth == active.depth && setup.colorCount == active.colorCount &&
                      setup.mipLevel == active.mipLevel && setup.cubemapFace == active.cubemapFace &&
                      setup.depthSlice == active.depthSlice;
    if (same)
    {
        // The open pass keeps its load and store actions; a pass not yet
        // open takes the new ones, so they are not lost.
        if (!m_Active.passOpen)
        {
            std::copy(std::begin(setup.colorLoadAction), std::end(setup.colorLoadAction),
                      m_Active.setup.colorLoadAction);
            std::copy(std::begin(setup.colorStoreAction), std::end(setup.colorStoreAction),
                      m_Active.setup.colorStoreAction);
            m_Active.setup.depthLoadAction = setup.depthLoadAction;
            m_Active.setup.depthStoreAction = setup.depthStoreAction;
            m_Active.setup.flags = setup.flags;
        }
        return;
    }
    ++m_Stats.m_FrameCounters[kStatsRenderTargetChanges];
    InvalidateState();
    SetMetalRenderTargets(setup);
}

// Returns multisampled surfaces that leave their slot to mode 0, so that
// kMetalSurfaceResolveDirect does not carry over and their next pass draws into the multisampled
// texture again. The comparison goes slot by slot: a surface that moves from colour slot 0 to slot
// 1 also counts as replaced. Single-sample surfaces are left alone.
void GfxDeviceMetal::ResetReplacedSurfaceModes(const RenderTargetSetup& next)
{
    const RenderTargetSetup& active = m_Active.setup;
    const int count = std::clamp(active.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceMetal* surface = AsMetal(active.color[i]);
        if (surface != nullptr && surface->samples > 1 && surface != next.color[i])
            surface->mode = 0;
    }
    RenderSurfaceMetal* depth = AsMetal(active.depth);
    if (depth != nullptr && depth->samples > 1 && depth != next.depth)
        depth->mode = 0;
}

void GfxDeviceMetal::SetMetalRenderTargets(const RenderTargetSetup& setup)
{
    // Has to come before EndMetalRenderPass, which overwrites the active setup with the back
    // buffer and would hide the surfaces being replaced.
    if (GetGraphicsCaps().metal.needsRenderTargetDiscardFixup)
        ResetReplacedSurfaceModes(setup);
    EndMetalRenderPass();
    m_Active.setup = setup;
    m_Active.passOpen = false;
    // A depth-only setup has no colour surface, so the depth surface gives the size. Viewport and
    // scissor restart at the whole mip level with each change of targets; a caller that wants a
    // smaller area sets it after the targets.
    const RenderSurfaceBase* target = setup.color[0] != nullptr ? setup.color[0] : setup.depth;
    const int level = std::max(setup.mipLevel, 0);
    const RectInt full{0, 0, target != nullptr ? target->width >> level : 0,
                       target != nullptr ? target->height >> level : 0};
    m_Active.viewport = full;
    m_Active.scissor = full;
    m_RequestedViewport = full;
}

// Opens the pass without clear flags, so the setup's load actions decide what happens to the old
// contents. The values passed here count only where a load action asks for a clear: colour zero
// and depth 1, which is stored as 0.
void GfxDeviceMetal::EnsureMetalRenderPass()
{
    if (!m_Active.passOpen)
        StartMetalRenderPass(0, ColorRGBAf{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
}

// Builds a pass descriptor from the active setup and opens an encoder on it. Callers check first
// that no pass is open. If the command buffer or the encoder cannot be had, passOpen stays false,
// so a later call tries again and the viewport and scissor calls only store their values.
void GfxDeviceMetal::StartMetalRenderPass(int clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    const MetalDeviceCaps& caps = GetGraphicsCaps().metal;
    RenderTargetSetup& setup = m_Active.setup;
    auto pass = Ref<MTLRenderPassDescriptor>::Adopt(new MTLRenderPassDescriptor());

    // Colour attachments.
    const int colorCount = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < colorCount; ++i)
    {
        const RenderSurfaceMetal* surface = AsMetal(setup.color[i]);
        // A slot without a texture stays empty in the descriptor, while the others keep their
        // index, so shader outputs still reach the right targets.
        if (surface == nullptr || surface->texture == nullptr)
            continue;
        auto attachment =
            Ref<MTLRenderPassColorAttachmentDescriptor>::Adopt(new MTLRenderPassColorAttachmentDescriptor());
        attachment->texture = surface->texture;
        // A multisampled colour surface has its resolve texture in secondTexture. Take 4 samples
        // on a device without store-and-resolve: with kMetalSurfaceResolveDirect set, the pass
        // draws straight into secondTexture and nothing is resolved; without it, the pass draws
        // multisampled and resolves at its end. Where the device can store and resolve together,
        // the flag is ignored and both textures keep their contents.
        if (surface->samples >= 2 && surface->secondTexture != nullptr)
        {
            if ((surface->mode & kMetalSurfaceResolveDirect) != 0 && !caps.hasStoreAndResolve)
                attachment->texture = surface->secondTexture;
            else
                attachment->resolveTexture = surface->secondTexture;
        }
        SetAttachmentLevelAndSlice(*attachment, *surface, setup);
        if (attachment->resolveTexture)
        {
            // The resolve has to land in the same mip, slice and plane that the pass draws; the
            // descriptor's defaults would send it to the first of each.
            attachment->resolveLevel = attachment->level;
            attachment->resolveSlice = attachment->slice;
            attachment->resolveDepthPlane = attachment->depthPlane;
        }
        attachment->clearColor = MTLClearColor{color.r, color.g, color.b, color.a};
        // A requested clear wins over the load action. Otherwise 1 clears, 2 leaves the contents
        // undefined and other values load what was there.
        if ((clearFlags & kGfxClearColor) != 0 || setup.colorLoadAction[i] == 1)
            attachment->loadAction = MTLLoadAction::Clear;
        else
            attachment->loadAction = setup.colorLoadAction[i] == 2 ? MTLLoadAction::DontCare : MTLLoadAction::Load;
        // A store action of 1 comes first and drops the resolve too, so the resolve texture is not
        // updated by such a pass. Plain MultisampleResolve fills the resolve texture but does not
        // keep the samples, so a later pass cannot load them.
        if (setup.colorStoreAction[i] == 1)
            attachment->storeAction = MTLStoreAction::DontCare;
        else if (attachment->resolveTexture)
            attachment->storeAction = caps.hasStoreAndResolve ? MTLStoreAction::StoreAndMultisampleResolve
                                                              : MTLStoreAction::MultisampleResolve;
        else
            attachment->storeAction = MTLStoreAction::Store;
        pass->colorAttachments[i] = attachment;
    }

    // Depth and stencil attachments.
    if (RenderSurfaceMetal* surface = AsMetal(setup.depth))
    {
        // The same test as for colour, because Metal wants one sample count across a pass: when
        // colour goes directly to its resolve texture, depth and stencil have to leave their
        // multisampled textures as well. The depth resolve textures are made here on first need.
        const bool resolveDirect = (surface->mode & kMetalSurfaceResolveDirect) != 0 && !caps.hasStoreAndResolve;
        if (surface->samples > 1 && resolveDirect && surface->depthResolveTexture == nullptr)
            CreateMetalDepthResolveTextures(*m_Device, *surface, surface->depthFormat != 0 ? surface->depthFormat : 2);
        // Multisampled depth is not kept after the pass. The value is written into the active
        // setup itself, not a copy, and so governs the stencil attachment below as well.
        if (surface->samples >= 2)
            setup.depthStoreAction = 1;
        if (surface->texture != nullptr)
        {
            auto attachment =
                Ref<MTLRenderPassDepthAttachmentDescriptor>::Adopt(new MTLRenderPassDepthAttachmentDescriptor());
            attachment->texture = resolveDirect && surface->depthResolveTexture != nullptr
                                      ? surface->depthResolveTexture
                                      : surface->texture;
            SetAttachmentLevelAndSlice(*attachment, *surface, setup);
            // Depth is stored reversed, with the far plane at 0: the caller's 1.0 clears to 0.0,
            // and 0.25 clears to 0.75.
            attachment->clearDepth = 1.0 - double(depth);
            if ((clearFlags & kGfxClearDepth) != 0 || setup.depthLoadAction == 1)
                attachment->loadAction = MTLLoadAction::Clear;
            else
                attachment->loadAction = setup.depthLoadAction == 2 ? MTLLoadAction::DontCare : MTLLoadAction::Load;
            attachment->storeAction = setup.depthStoreAction == 1 ? MTLStoreAction::DontCare : MTLStoreAction::Store;
            // Replaces the store action chosen above, so the depth reaches its resolve texture
            // although the samples are dropped. In direct mode this is not wanted, as the resolve
            // texture can then be the attachment itself.
            if (surface->depthResolveTexture != nullptr && (surface->mode & kMetalSurfaceResolveDirect) == 0 &&
                caps.hasFamily3 && !caps.hasStoreAndResolve)
            {
                attachment->storeAction = MTLStoreAction::MultisampleResolve;
                attachment->resolveTexture = surface->depthResolveTexture;
            }
            pass->depthAttachment = attachment;
        }
        // On a depth surface secondTexture holds the stencil, not a resolve target as on a colour
        // surface. It has no actions of its own: the setup's depth load and store actions serve
        // for both.
        if (surface->secondTexture != nullptr)
        {
            auto attachment =
                Ref<MTLRenderPassStencilAttachmentDescriptor>::Adopt(new MTLRenderPassStencilAttachmentDescriptor());
            attachment->texture = resolveDirect && surface->stencilResolveTexture != nullptr
                                      ? surface->stencilResolveTexture
                                      : surface->secondTexture;
            SetAttachmentLevelAndSlice(*attachment, *surface, setup);
            attachment->clearStencil = std::uint32_t(stencil);
            if ((clearFlags & kGfxClearStencil) != 0 || setup.depthLoadAction == 1)
                attachment->loadAction = MTLLoadAction::Clear;
            else
                attachment->loadAction = setup.depthLoadAction == 2 ? MTLLoadAction::DontCare : MTLLoadAction::Load;
            attachment->storeAction = setup.depthStoreAction == 1 ? MTLStoreAction::DontCare : MTLStoreAction::Store;
            if (surface->stencilResolveTexture != nullptr && (surface->mode & kMetalSurfaceResolveDirect) != 0 &&
                caps.hasFamily3 && !caps.hasStoreAndResolve)
                attachment->loadAction = MTLLoadAction::Clear;
            pass->stencilAttachment = attachment;
        }
    }

    if (!EnsureCommandBuffer())
    {
        ErrorString("Metal: no command buffer could be made; the render pass is skipped");
        return;
    }
    m_Commands.BeginMetalRenderEncoder(pass.Get());
    if (m_Commands.GetRenderEncoder() == nullptr)
        return;
    // A new encoder starts from Metal's defaults and knows nothing of the states sent to the
    // previous one. Without this, the cache would skip states it believes are already set.
    InvalidateState();
    m_Active.passOpen = true;
    // Sends the viewport and scissor that were set while no pass was open; the setters could only
    // store them then.
    ApplyViewport();
    ApplyScissor();
}

// Ends the encoder but keeps the active targets, unlike EndMetalRenderPass, so the next draw opens
// a pass on the same ones. Used where a blit has to be recorded in the middle of rendering. No
// mipmaps are generated here.
void GfxDeviceMetal::EndMetalRenderEncoder()
{
    m_Commands.EndMetalRenderEncoder();
    m_Active.passOpen = false;
}

// With no pass open this changes nothing, not even the active targets. Otherwise it finishes the
// drawn surfaces and falls back to the back buffer, so callers that want other targets set them
// afterwards, as SetMetalRenderTargets does.
void GfxDeviceMetal::EndMetalRenderPass()
{
    if (!m_Active.passOpen)
        return;
    // Comes before the mipmap blits, since a command buffer can have just one encoder open at a
    // time. The loop after it still needs the old setup, which is replaced further down.
    m_Commands.EndMetalRenderEncoder();

    // Render textures that want mipmaps get them from what the pass drew.
    const int colorCount = std::clamp(m_Active.setup.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < colorCount; ++i)
    {
        const RenderSurfaceMetal* surface = AsMetal(m_Active.setup.color[i]);
        if (surface == nullptr || surface->texture == nullptr)
            continue;
        const int wanted = kMetalSurfaceMipMaps | kMetalSurfaceAutoGenerateMips;
        // Both flags are required. A surface that has mipmaps without the automatic flag waits for
        // an explicit GenerateRenderSurfaceMips. The command buffer used below exists, because the
        // pass that just ended was recorded in it.
        if ((surface->flags & wanted) != wanted)
            continue;
        if (MTLBlitCommandEncoder* blit = GetCurrentCommandBuffer()->BlitCommandEncoder())
        {
            blit->GenerateMipmapsForTexture(surface->texture);
            blit->EndEncoding();
        }
    }

    // The back buffer becomes the target. Only colour target 0 stays named:
    // the surfaces of further targets may be destroyed before the next pass.
    RenderTargetSetup& setup = m_Active.setup;
    setup.color[0] = &m_BackBufferColorSurface;
    std::fill(std::begin(setup.color) + 1, std::end(setup.color), nullptr);
    setup.colorCount = 1;
    setup.depth = &m_BackBufferDepthSurface;
    setup.mipLevel = 0;
    const RectInt full{0, 0, m_BackBufferColorSurface.width, m_BackBufferColorSurface.height};
    m_Active.viewport = full;
    m_Active.scissor = full;
    m_Active.passOpen = false;
}

void GfxDeviceMetal::Clear(int clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    ASSERT_GFX_RENDER_THREAD();
    // Before a pass opens, the clear can be folded into its load actions, which costs no draw.
    // Inside an open pass it has to be drawn; there the depth comes from the quad's far-plane
    // position and the stencil from the zero operation, so just the flags and the colour are
    // passed on.
    if (!m_Active.passOpen)
        StartMetalRenderPass(clearFlags, color, depth, stencil);
    else
        MetalClearWithDraw(clearFlags, color);
}

MTLDepthStencilState* GfxDeviceMetal::GetClearDepthStencilState(int clearFlags)
{
    // The colour bit is masked out, because colour writes belong to the pipeline. Clears that
    // differ only in colour therefore share one state.
    const int key = clearFlags & (kGfxClearDepth | kGfxClearStencil);
    auto found = m_ClearDepthStencilStates.find(key);
    if (found != m_ClearDepthStencilStates.end())
        return found->second.Get();
    auto descriptor = Ref<MTLDepthStencilDescriptor>::Adopt(new MTLDepthStencilDescriptor());
    // The quad must write its depth whatever is already in the buffer, so the compare passes
    // always. When depth is not being cleared the write is off and the old values survive.
    descriptor->depthCompareFunction = MTLCompareFunction::Always;
    descriptor->depthWriteEnabled = (clearFlags & kGfxClearDepth) != 0;
    if ((clearFlags & kGfxClearStencil) != 0)
        for (MTLStencilDescriptor* face : {descriptor->frontFaceStencil.Get(), descriptor->backFaceStencil.Get()})
        {
            face->stencilCompareFunction = MTLCompareFunction::Always;
            face->stencilFailureOperation = MTLStencilOperation::Keep;
            face->depthFailureOperation = MTLStencilOperation::Keep;
            face->depthStencilPassOperation = MTLStencilOperation::Zero;
            face->readMask = 0xFF;
            face->writeMask = 0xFF;
        }
    else
        for (MTLStencilDescriptor* face : {descriptor->frontFaceStencil.Get(), descriptor->backFaceStencil.Get()})
            face->writeMask = 0;
    auto state = Ref<MTLDepthStencilState>::Adopt(m_Device->NewDepthStencilStateWithDescriptor(descriptor.Get()));
    m_ClearDepthStencilStates[key] = state;  // failures are kept too
    return state.Get();
}

// Returns the pipeline matching the open pass, or null when no pass is open or the program could
// not be built. Library and functions are made once, on first use; pipelines are then cached per
// combination of formats, sample count and colour writing.
MTLRenderPipelineState* GfxDeviceMetal::GetClearPipeline(int clearFlags)
{
    const MTLRenderPassDescriptor* pass = m_Commands.GetPassDescriptor();
    if (pass == nullptr)
        return nullptr;
    if (!m_ClearLibraryTried)
    {
        // Set before the attempt, so a failed compile is not repeated for each clear; later calls
        // stop at the test for missing functions.
        m_ClearLibraryTried = true;
        MTLError* error = nullptr;
        m_ClearLibrary = Ref<MTLLibrary>::Adopt(m_Device->NewLibraryWithSource(kClearShaderSource, nullptr, &error));
        // Metal can return an error object along with a usable library, for instance for compiler
        // warnings. So the message is logged only when the library is missing, but the error is
        // released in both cases.
        if (error != nullptr)
        {
            if (!m_ClearLibrary)
                ErrorStringFormat("Metal: the clear program failed to compile: %s",
                                  error->GetLocalizedDescription().c_str());
            error->Release();
        }
        if (m_ClearLibrary)
        {
            m_ClearVertexFunction =
                Ref<MTLFunction>::Adopt(m_ClearLibrary->NewFunctionWithName("mtlClearVertexShader"));
            m_ClearFragmentFunction =
                Ref<MTLFunction>::Adopt(m_ClearLibrary->NewFunctionWithName("mtlClearFragmentShader"));
        }
    }
    if (!m_ClearVertexFunction || !m_ClearFragmentFunction)
        return nullptr;

    // The pipeline depends on the pass's formats and on whether colour target
    // 0 is written.
    std::vector<std::uint32_t> key;
    std::uint32_t sampleCount = 1;
    // Empty slots push 0 instead of being skipped, which keeps positions fixed: the colour formats
    // first, then depth at kMaxColorAttachments and stencil right after. The descriptor below
    // reads the formats back from the key by these positions, so the order of the pushes must not
    // change.
    for (const auto& attachment : pass->colorAttachments)
    {
        const MTLTexture* texture = attachment ? attachment->texture.Get() : nullptr;
        key.push_back(texture != nullptr ? std::uint32_t(texture->GetPixelFormat()) : 0u);
        if (texture != nullptr)
            sampleCount = texture->GetSampleCount();
    }
    const MTLTexture* depthTexture = pass->depthAttachment ? pass->depthAttachment->texture.Get() : nullptr;
    const MTLTexture* stencilTexture = pass->stencilAttachment ? pass->stencilAttachment->texture.Get() : nullptr;
    if (depthTexture != nullptr)
        sampleCount = depthTexture->GetSampleCount();
    key.push_back(depthTexture != nullptr ? std::uint32_t(depthTexture->GetPixelFormat()) : 0u);
    key.push_back(stencilTexture != nullptr ? std::uint32_t(stencilTexture->GetPixelFormat()) : 0u);
    key.push_back(sampleCount);
    key.push_back((clearFlags & kGfxClearColor) != 0 ? 1u : 0u);
    auto found = m_ClearPipelines.find(key);
    if (found != m_ClearPipelines.end())
        return found->second.Get();

    auto descriptor = Ref<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
    descriptor->vertexFunction = m_ClearVertexFunction;
    descriptor->fragmentFunction = m_ClearFragmentFunction;
    auto vertices = Ref<MTLVertexDescriptor>::Adopt(new MTLVertexDescriptor());
    // Has to agree with ClearVertex and with the shader's attributes 0 and 1. The colour starts at
    // byte 16, and UChar4Normalized turns a byte of 255 back into 1.0.
    vertices->attributes[0]->format = MTLVertexFormat::Float4;
    vertices->attributes[0]->offset = 0;
    vertices->attributes[0]->bufferIndex = kClearVertexBufferIndex;
    vertices->attributes[1]->format = MTLVertexFormat::UChar4Normalized;
    vertices->attributes[1]->offset = offsetof(ClearVertex, color);
    vertices->attributes[1]->bufferIndex = kClearVertexBufferIndex;
    vertices->layouts[kClearVertexBufferIndex]->stride = sizeof(ClearVertex);
    descriptor->vertexDescriptor = vertices;
    for (std::size_t i = 0; i < kMaxColorAttachments; ++i)
    {
        // A pipeline must name the same attachment formats as the pass it is used in, including
        // zero for the unused slots.
        descriptor->colorAttachments[i]->pixelFormat = MTLPixelFormat(key[i]);
        descriptor->colorAttachments[i]->writeMask =
            i == 0 && (clearFlags & kGfxClearColor) == 0 ? MTLColorWriteMaskNone : MTLColorWriteMaskAll;
    }
    descriptor->depthAttachmentPixelFormat = MTLPixelFormat(key[kMaxColorAttachments]);
    descriptor->stencilAttachmentPixelFormat = MTLPixelFormat(key[kMaxColorAttachments + 1]);
    descriptor->sampleCount = sampleCount;
    descriptor->label = "Hidden/InternalClearMetal";
    MTLError* error = nullptr;
    auto state =
        Ref<MTLRenderPipelineState>::Adopt(m_Device->NewRenderPipelineStateWithDescriptor(descriptor.Get(), &error));
    if (!state)
        ErrorStringFormat("Metal: Error creating pipeline state (%s): %s\n%s", "Hidden/InternalClearMetal",
                          error != nullptr ? error->GetLocalizedDescription().c_str() : "unknown error", "");
    if (error != nullptr)
        error->Release();
    m_ClearPipelines[key] = state;  // failures are kept too
    return state.Get();
}

// Clears inside an open pass by drawing two triangles. Without an encoder or a pipeline it returns
// before touching the encoder, so the cached state stays valid in that case.
void GfxDeviceMetal::MetalClearWithDraw(int clearFlags, const ColorRGBAf& color)
{
    MTLRenderCommandEncoder* encoder = m_Commands.GetRenderEncoder();
    if (encoder == nullptr)
        return;
    MTLRenderPipelineState* pipeline = GetClearPipeline(clearFlags);
    MTLDepthStencilState* depthStencil = GetClearDepthStencilState(clearFlags);
    if (pipeline == nullptr)
        return;

    // A full-target quad on the far plane of an orthographic projection over
    // 0..1 (near -1, far 100), in the clear colour.
    struct Globals
    {
        Matrix4x4f objectToWorld;
        Matrix4x4f viewProjection;
    } globals;
    static_assert(sizeof(Globals) == 128);
    globals.objectToWorld.SetIdentity();
    globals.viewProjection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    // Adapts the plain orthographic matrix to the clip space the device uses, so that the quad's
    // far-plane depth ends up where the depth buffer expects it.
    CalculateDeviceProjectionMatrix(globals.viewProjection, GetGraphicsCaps().usesOpenGLClipSpace, false);
    const std::uint8_t rgba[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    ClearVertex quad[6];
    // Splits the unit square along its diagonal into (0,0) (0,1) (1,1) and (0,0) (1,1) (1,0).
    // Drawing six plain vertices needs no index buffer.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
    {
        quad[i] = ClearVertex{{corners[order[i]][0], corners[order[i]][1], -100.0f, 1.0f}, {}};
        std::memcpy(quad[i].color, rgba, sizeof(rgba));
    }

    encoder->SetRenderPipelineState(pipeline);
    if (depthStencil != nullptr)
        encoder->SetDepthStencilState(depthStencil);
    encoder->SetStencilReferenceValue(0);
    // The encoder still has the raster state of the last draw. Culling, wireframe fill or a depth
    // bias left over from it could remove the quad, reduce it to lines or shift the depth it
    // writes.
    encoder->SetCullMode(MTLCullMode::None);
    encoder->SetTriangleFillMode(MTLTriangleFillMode::Fill);
    encoder->SetDepthBias(0.0f, 0.0f, 0.0f);
    // SetVertexBytes copies the data while recording, so these locals may go out of scope before
    // the GPU runs. Metal limits it to small blocks, below 4 KB; here it is 128 bytes of matrices
    // and 6 * 20 = 120 bytes of vertices.
    encoder->SetVertexBytes(&globals, sizeof(globals), 0);
    encoder->SetVertexBytes(quad, sizeof(quad), kClearVertexBufferIndex);
    encoder->DrawPrimitives(MTLPrimitiveType::Triangle, 0, 6);
    // The next draw sets its own pipeline and states again.
    InvalidateState();
}

// --- surfaces ---------------------------------------------------------------------------------

void GfxDeviceMetal::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    CopyMetalRenderSurface(*AsMetal(destination), *static_cast<const RenderSurfaceMetal*>(source));
}

void GfxDeviceMetal::SetRenderSurfaceMSAAMode(RenderSurfaceBase* surface, int mode)
{
    // Replaces the whole mode word. StartMetalRenderPass reads it when it builds the descriptor,
    // so a pass that is already open keeps the textures it was opened with.
    if (surface != nullptr)
        AsMetal(surface)->mode = std::uint32_t(mode);
}

void GfxDeviceMetal::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    NullGfxDevice::SetBackBufferColorDepthSurface(color, depth);
    // Comes after the surfaces are replaced, because ending an open pass makes the back buffer the
    // target and takes the viewport from its size at that moment.
    EndMetalRenderPass();
}

void GfxDeviceMetal::DiscardContents(RenderSurfaceHandle& surface)
{
    // 2 is the load action that StartMetalRenderPass turns into DontCare. It is recorded on the
    // surface and takes effect once a setup picks it up; an open pass does not change.
    if (surface.object != nullptr)
        surface.object->loadAction = 2;
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    // The source's pass resolved it through its store action; the destination
    // now shows the resolve texture.
    if (!source.IsValid() || !destination.IsValid())
        return;
    // No pixels are copied: the destination is pointed at the source's resolve texture. If the
    // destination has a texture ID, the new texture is registered under it, because lookups by ID
    // would otherwise still find the old one.
    RenderSurfaceMetal* target = AsMetal(destination.object);
    SetMetalSurfaceTexture(target->texture, AsMetal(source.object)->secondTexture);
    if (target->textureID != 0)
        RegisterMetalTexture(target->textureID, target->texture);
}

void GfxDeviceMetal::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle depth)
{
    RenderSurfaceMetal* active = AsMetal(m_Active.setup.depth);
    RenderSurfaceMetal* target = AsMetal(depth.object);
    // The blit encoder cannot open while a render encoder is recording. The encoder ends even if
    // the checks below then find nothing to copy, and the targets stay active for the next pass.
    EndMetalRenderEncoder();
    if (active == nullptr || target == nullptr || active->texture == nullptr || target->texture == nullptr ||
        !EnsureCommandBuffer())
        return;
    if (MTLBlitCommandEncoder* blit = GetCurrentCommandBuffer()->BlitCommandEncoder())
    {
        MTLTexture* source = active->texture;
        // Copies the whole of slice 0, level 0 to the same place in the destination. Metal
        // requires the destination to have a matching format and sample count and to be at least
        // as large.
        blit->CopyFromTexture(source, 0, 0, MTLOrigin{}, MTLSize{source->GetWidth(), source->GetHeight(), 1},
                              target->texture, 0, 0, MTLOrigin{});
        blit->EndEncoding();
    }
}

void GfxDeviceMetal::GenerateRenderSurfaceMips(RenderSurfaceHandle surface)
{
    RenderSurfaceMetal* record = AsMetal(surface.object);
    // The mipmap flag alone is enough here, as this is the explicit request; EndMetalRenderPass
    // also asks for the automatic flag.
    if (record == nullptr || (record->flags & kMetalSurfaceMipMaps) == 0 || record->texture == nullptr)
        return;
    EndMetalRenderEncoder();
    if (!EnsureCommandBuffer())
        return;
    if (MTLBlitCommandEncoder* blit = GetCurrentCommandBuffer()->BlitCommandEncoder())
    {
        blit->GenerateMipmapsForTexture(record->texture);
        blit->EndEncoding();
    }
}

// --- frames -----------------------------------------------------------------------------------

bool GfxDeviceMetal::EnsureCommandBuffer()
{
    // The queue is read from the shell on each call, so a shell installed or changed later is
    // noticed. An existing buffer is reused: passes and blits of one frame go into it in recording
    // order until EndMetalFrame commits it. False means that there was no queue or that Metal gave
    // no buffer.
    m_Queue = g_MetalShellHooks->GetCommandQueue();
    if (GetCurrentCommandBuffer() != nullptr)
        return true;
    return m_Commands.NewMetalCommandBuffer(m_Queue);
}

void GfxDeviceMetal::BeginMetalFrame(RenderSurfaceMetal* color, RenderSurfaceMetal* depth)
{
    // The counter moves first, so that everything below, including the scratch memory handed out,
    // already belongs to the new frame. The frame just committed has its old number captured in
    // its handler.
    m_FrameSync->frames.currentFrameIndex.fetch_add(1, std::memory_order_acq_rel);
    EnsureCommandBuffer();
    SetBackBufferColorDepthSurface(color, depth);
    const bool family3 = GetGraphicsCaps().metal.hasFamily3;
    for (RenderSurfaceMetal* surface : {&m_BackBufferColorSurface, &m_BackBufferDepthSurface})
    {
        // 1 makes the first pass on the back buffer clear it instead of loading the last frame's
        // pixels. The setup below copies the actions from the surfaces, so they have to be set
        // before it is filled.
        surface->loadAction = 1;
        if (family3)
            surface->mode = 0;
    }
    RenderTargetSetup setup;
    setup.color[0] = &m_BackBufferColorSurface;
    setup.depth = &m_BackBufferDepthSurface;
    setup.colorCount = 1;
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    setup.colorLoadAction[0] = m_BackBufferColorSurface.loadAction;
    setup.colorStoreAction[0] = m_BackBufferColorSurface.storeAction;
    setup.depthLoadAction = m_BackBufferDepthSurface.loadAction;
    setup.depthStoreAction = m_BackBufferDepthSurface.storeAction;
    SetRenderTargets(setup);
    m_Stager->BeginFrame();
    m_Scratch->BeginFrame();
    // The frame counters let pages set aside earlier be judged against the frames the GPU has
    // finished. The false argument marks the normal case, where frames may still be running; the
    // destructor passes true.
    ReleaseDeferredScratchPages(m_DeferredPages, m_FrameSync->frames, false);
}

void GfxDeviceMetal::EndMetalFrameResources()
{
    m_Stager->EndFrame();
}

void GfxDeviceMetal::EndMetalFrame()
{
    // The stager ends its frame before the commit, because the commands in the buffer read the
    // constants it staged.
    EndMetalFrameResources();
    // Blocks the render thread when the permitted number of frames is already on the GPU. If the
    // limit were 3, the fourth commit would wait here until the first of those frames completes.
    m_FrameSync->framesInFlight.Wait();
    if (MTLCommandBuffer* buffer = GetCurrentCommandBuffer())
    {
        // Copied by value, because BeginMetalFrame raises the counter right after this function,
        // most likely before the handler runs.
        const int frame = m_FrameSync->frames.Current();
        std::shared_ptr<MetalFrameState> sync = m_FrameSync;
        // Metal takes handlers only before the commit. The index is stored before the credit is
        // returned, so a thread released by the semaphore already sees the frame as completed. The
        // handler uses the shared state and not the device object.
        buffer->AddCompletedHandler([sync, frame](MTLCommandBuffer&) {
            sync->frames.completedFrameIndex.store(frame, std::memory_order_release);
            sync->framesInFlight.Signal(1);
        });
    }
    else
    {
        // No buffer means no handler that would return the credit, so it goes back at once;
        // otherwise each empty frame would use one up until Wait blocked for good.
        m_FrameSync->framesInFlight.Signal(1);
    }
    m_Commands.CommitMetalCommandBuffer(false);
}

void GfxDeviceMetal::BeginFrame()
{
    ASSERT_GFX_RENDER_THREAD();
    const int frame = GetCurrentFrameIndex();
    // Asks the shell for its surfaces once per frame index. BeginFrame may run several times
    // between two presents, and the index rises only in BeginMetalFrame, so the repeated calls
    // skip this block.
    if (m_BackBufferFrameStamp != frame)
    {
        MetalShellHooks& shell = *g_MetalShellHooks.Get();
        shell.StartFrameRendering();
        // Read before the copies below overwrite the size, since the test for a resize compares
        // old with new.
        const int oldWidth = m_BackBufferColorSurface.width;
        const int oldHeight = m_BackBufferColorSurface.height;
        if (RenderSurfaceMetal* color = shell.GetMainDisplayColorSurface())
        {
            CopyRenderSurfaceDesc(&m_BackBufferColorSurface, color);
            // Set again after the copy, which takes the shell surface's description. ToTargetRect
            // relies on this mark to decide whether y must be flipped.
            m_BackBufferColorSurface.backBuffer = 1;
        }
        if (RenderSurfaceMetal* depth = shell.GetMainDisplayDepthSurface())
        {
            CopyRenderSurfaceDesc(&m_BackBufferDepthSurface, depth);
            m_BackBufferDepthSurface.backBuffer = 1;
        }
        m_BackBufferFrameStamp = frame;
        // A display that changed size: a back buffer that is the target is
        // drawn whole until a viewport is set.
        const bool resized = m_BackBufferColorSurface.width != oldWidth || m_BackBufferColorSurface.height != oldHeight;
        // If the display goes from 800x600 to 1024x768, the old viewport would cover just a part
        // of it. An open pass is left alone, because its viewport has already been sent and its
        // attachments are fixed.
        if (resized && m_Active.setup.color[0] == &m_BackBufferColorSurface && !m_Active.passOpen)
        {
            const RectInt full{0, 0, m_BackBufferColorSurface.width, m_BackBufferColorSurface.height};
            m_Active.viewport = full;
            m_Active.scissor = full;
            m_RequestedViewport = full;
        }
    }
    EnsureCommandBuffer();
    SetInsideFrame(true);
}

void GfxDeviceMetal::EndFrame()
{
    ASSERT_GFX_RENDER_THREAD();
    SetInsideFrame(false);
}

// The order matters: the pass ends first, so the shell gets a command buffer without an open
// encoder; the shell then adds its own work to it; EndMetalFrame commits it; and BeginMetalFrame
// starts the next frame on the shell's current surfaces.
void GfxDeviceMetal::PresentFrame()
{
    ASSERT_GFX_RENDER_THREAD();
    MetalShellHooks& shell = *g_MetalShellHooks.Get();
    EndMetalRenderPass();
    MetalFramePresentInfo info;
    info.drawStats = m_Stats.m_Draw;
    // Taken before BeginMetalFrame raises the counter, so the hook sees the number of the frame
    // being presented.
    info.frameIndex = GetCurrentFrameIndex();
    shell.OnPresent(info);
    InvalidateState();
    shell.EndFrameRendering(GetCurrentCommandBuffer());
    EndMetalFrame();
    BeginMetalFrame(shell.GetMainDisplayColorSurface(), shell.GetMainDisplayDepthSurface());
}

// --- factory ------------------------------------------------------------------------------------

GfxDevice* CreateGfxDeviceMetal()
{
    // The descriptor classes the back end makes its descriptors from.
    static const char* const kClassNames[] = {
        "MTLDepthStencilDescriptor",   "MTLStencilDescriptor",         "MTLRenderPassDescriptor",
        "MTLRenderPipelineDescriptor", "MTLTextureDescriptor",         "MTLSamplerDescriptor",
        "MTLVertexDescriptor",         "MTLComputePipelineDescriptor", "MTLCompileOptions",
    };
    // Checked before the shell is asked for anything. On a system without the framework's classes
    // the function logs the first missing name and returns null, rather than failing later when a
    // descriptor is made.
    for (const char* name : kClassNames)
        if (ClassNamed(name) == nullptr)
        {
            ErrorStringFormat("Metal: the framework has no class %s; no Metal device", name);
            return nullptr;
        }

    MetalShellHooks& shell = *g_MetalShellHooks.Get();
    shell.InitRendering();
    MTLDevice* device = shell.GetDevice();
    // This is also the way out when just the null shell is installed.
    if (device == nullptr)
        return nullptr;
    // Starts from a reset record, so values from an earlier device cannot remain, and fills it
    // before the constructor runs. Pass set-up later reads the capabilities straight from this
    // record. The caller owns the device returned.
    ResetGraphicsCaps();
    InitializeMetalDeviceCaps(*device, shell, GetGraphicsCaps());
    return new GfxDeviceMetal(device);
}

namespace
{
class MetalDeviceFactory final : public GfxDeviceFactory
{
public:
    GfxDevice* CreateDevice(GfxDeviceRenderer renderer) override
    {
        // Another renderer gets null and no side effects: the shell is not initialised and the
        // capabilities are not reset.
        return renderer == kGfxRendererMetal ? CreateGfxDeviceMetal() : nullptr;
    }
    GpuProgram* CreateGpuProgram(int programType, const std::uint8_t* source, std::size_t sourceSize,
                                 GpuProgramCreateInfo&) override
    {
        MTLDevice* device = g_MetalShellHooks->GetDevice();
        // Program types other than these two are refused with null, as is a request made while the
        // shell has no device.
        if (device == nullptr || (programType != 23 && programType != 24))
            return nullptr;
        return CreateGpuProgramMetal(*device, programType, source, sourceSize);
    }
};
MetalDeviceFactory s_MetalFactory;
}  // namespace

void InstallGfxDeviceMetal()
{
    // The factory is a static object, so the pointer in the slot stays valid after this call and
    // nobody has to free it.
    GetGfxDeviceFactorySlot(GfxBackEnd::Metal).Set(&s_MetalFactory);
}

void RemoveGfxDeviceMetal()
{
    // Clears the slot only while it still holds this factory, so a different factory installed in
    // the meantime is not removed. A second call does nothing.
    if (GetGfxDeviceFactorySlot(GfxBackEnd::Metal).GetInstalled() == &s_MetalFactory)
        GetGfxDeviceFactorySlot(GfxBackEnd::Metal).Set(nullptr);
}
