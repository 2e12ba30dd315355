// The same scripted scenes give the same trace on the real device whether it
// is used directly, behind a client without a render thread, or behind one
// with a render thread (addresses numbered by first appearance).

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

#include "Runtime/GfxDevice/Tests/GfxDeviceClientTestSupport.h"

namespace gfx_client_trace_tests
{
using Scene = void (*)(GfxDevice& device);

// Scenes that set several matrices tell them apart by this one element; the rest is whatever the
// default constructor leaves.
Matrix4x4f Translation(float x)
{
    Matrix4x4f matrix;
    matrix.m_Data[12] = x;
    return matrix;
}

// Most calls get argument values of their own, so a dropped, repeated or swapped argument changes
// the trace instead of passing unnoticed.
void StateScene(GfxDevice& device)
{
    device.SetViewport(RectInt{0, 0, 640, 480});
    device.SetScissorRect(RectInt{10, 20, 30, 40});
    device.DisableScissor();
    device.SetWorldMatrix(Translation(1.0f));
    device.SetViewMatrix(Translation(2.0f));
    device.SetProjectionMatrix(Translation(3.0f));
    device.UpdateViewProjectionMatrix();
    device.Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 7);
    GfxBlendState blend;
    blend.renderTarget[0].srcBlend = 5;
    // The created state goes straight back to the device, so a client has to return something
    // usable at once, even if the real state is made later on the render thread.
    device.SetBlendState(device.CreateBlendState(blend));
    GfxDepthState depth;
    depth.depthWrite = 0;
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetStencilState(device.CreateStencilState(GfxStencilState()), 3);
    device.SetStencilRef(9);
    device.SetRasterState(device.CreateRasterState(GfxRasterState()));
    device.SetWireframe(true);
    device.SetSRGBWrite(true);
    device.SetUserBackfaceMode(true);
    device.SetForceCullMode(1);
    device.SetInvertProjectionMatrix(true);
    device.SetGlobalDepthBias(1.5f, 2.5f);
    device.SetOddNegativeScale(true);
    // This array is on the stack and may be gone by the time a render thread handles the command,
    // so its contents must be taken before SetTextures returns.
    const GfxTextureBinding bindings[2] = {{0, -1, 5}, {1, 2, 6}};
    device.SetTextures(kShaderStageFragment, 2, bindings);
    device.SetTextureParams(5, 2, 1, 0, 4, 0.5f, true, 1, 0);
    device.SetStereoTarget(1);
    device.SetRenderKeywordMode(2);
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 2);
    device.IssuePluginEvent(42);
    device.BlendBarrier();
    device.InvalidateState();
}

void BufferScene(GfxDevice& device)
{
    std::vector<std::uint8_t> data(256);
    // The 256 bytes hold 0 to 255 once each; at a stride of 16 that is 16 vertices.
    std::iota(data.begin(), data.end(), 0);
    GfxBufferDesc desc;
    desc.size = data.size();
    desc.stride = 16;
    GfxBuffer* vertices = device.CreateBuffer(desc, data.data(), 0);
    GfxBufferDesc indexDesc;
    // Six 16-bit indices take 12 bytes. The highest index is 3, which matches the vertexCount of 4
    // in the draw range below.
    indexDesc.size = 12;
    indexDesc.target = kGfxBufferTargetIndex;
    static const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};  // sent by reference
    GfxBuffer* indexBuffer = device.CreateBuffer(indexDesc, indices, kGfxBufferByReference);
    // The vertex buffer was created without kGfxBufferByReference, so the caller may change the
    // memory straight away. A client that kept only the pointer could create the buffer from 255
    // down to 0 instead of 0 up to 255.
    std::reverse(data.begin(), data.end());
    device.UpdateBuffer(vertices, data.data(), 0);
    // A null result means that no write was opened, so EndBufferWrite is called only inside the
    // branch. The 32 bytes written here match the size given to both calls.
    if (void* mapped = device.BeginBufferWrite(vertices, 16, 32))
    {
        std::memset(mapped, 0xAB, 32);
        device.EndBufferWrite(vertices, 32);
    }
    VertexChannelsLayout layout;
    layout.channels[0].format = 0;
    layout.channels[0].dimension = 3;
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    const VertexStreamSource streams[1] = {{vertices, 16, 0}};
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    device.DrawBuffers(indexBuffer, streams, 1, &range, 1, declaration, 0);
    device.DrawBuffersIndirect(indexBuffer, streams, 1, declaration, kPrimitiveTriangles, 3, 16, 0);
    device.SetBufferName(vertices, "vertices");
    // Deletion follows the draws that use these buffers, and a client must keep that order when it
    // queues the commands.
    device.DeleteBuffer(indexBuffer, 0);
    device.DeleteBuffer(vertices, 0);
}

void TextureScene(GfxDevice& device)
{
    // Uploaded by reference too: the pixels outlive the render thread's use.
    static std::vector<std::uint8_t> pixels(64 * 64 * 4);
    // The 16384 values wrap at 256, so byte 256 is 0 again. Each run of the scene writes the same
    // pattern, which keeps the static data equal in every mode.
    std::iota(pixels.begin(), pixels.end(), 0);
    // A sparse tile of 256 x 128 texels: its own block, as big as the upload.
    static std::vector<std::uint8_t> tile(256 * 128 * 4);
    std::iota(tile.begin(), tile.end(), 0);
    device.UploadTexture2D(7, 2, pixels.data(), static_cast<int>(pixels.size()), 64, 64, 4, 1, 0, 0, 0);
    // The pixels are the same as for texture 7, but the id and two of the trailing arguments
    // differ, so the two uploads cannot be confused in the trace.
    device.UploadTexture2D(8, 2, pixels.data(), static_cast<int>(pixels.size()), 64, 64, 4, 1, 1, 0, 1);
    // A block of 16 x 16 texels at 4 bytes each is 1024 bytes, taken from the start of the same
    // pixels.
    device.UploadTextureSubData2D(7, pixels.data(), 16 * 16 * 4, 0, 8, 8, 16, 16, 4, 0);
    // Six faces of 4 x 4 texels at 4 bytes each: 64 bytes a face, 384 in all.
    device.UploadTextureCube(9, pixels.data(), 6 * 64, 64, 4, 4, 1, 0, 0);
    // 4 x 4 x 8 texels at 4 bytes each give the 512 bytes.
    device.UploadTexture3D(10, pixels.data(), 512, 4, 4, 8, 4, 1, 0);
    device.CopyTexture(7, 8);
    device.CreateSparseTexture(11, 512, 256, 4, 3, 0);
    device.UploadSparseTextureTile(11, 1, 0, 0, tile.data(), static_cast<int>(tile.size()));
    // The same tile again with no data: a null pointer and size 0 must cross the client as they
    // are, with no block to read.
    device.UploadSparseTextureTile(11, 1, 0, 0, nullptr, 0);
    device.SetTextureName(7, "ground");
    device.SetTextureName(8, "");
    device.DeleteTexture(8);
    device.DeleteTexture(7);
}

// A surface goes through a fixed order: allocate the object, fill in its size, create the platform
// part, use it, destroy the platform part, then free the object.
void SurfaceScene(GfxDevice& device)
{
    RenderSurfaceBase* color = device.AllocRenderSurface(true);
    // The caller writes to the object directly, so AllocRenderSurface must return real memory at
    // once in every mode. The size has to be in place before the platform surface is created from
    // it.
    color->width = 128;
    color->height = 64;
    device.CreateColorSurfacePlatform(color, 0);
    RenderSurfaceBase* depth = device.AllocRenderSurface(false);
    depth->width = 128;
    depth->height = 64;
    device.CreateDepthSurfacePlatform(depth, 2);
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    device.SetRenderTargets(setup);
    device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    RenderSurfaceHandle handle(color);
    device.DiscardContents(handle);
    device.ResolveColorSurface(RenderSurfaceHandle(color), RenderSurfaceHandle(color));
    device.SetRenderSurfaceName(color, "target");
    RenderTargetSetup back;
    // The back buffer is bound again before the two surfaces are destroyed, so neither is still a
    // render target when it goes away.
    back.color[0] = device.GetBackBufferColorSurface().object;
    back.colorCount = 1;
    back.depth = device.GetBackBufferDepthSurface().object;
    device.SetRenderTargets(back);
    device.DestroyRenderSurfacePlatform(color);
    device.DestroyRenderSurfacePlatform(depth);
    device.DeallocRenderSurface(color);
    device.DeallocRenderSurface(depth);
}

void FrameScene(GfxDevice& device)
{
    for (int frame = 0; frame < 3; ++frame)
    {
        device.BeginFrame();
        device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        // The frame number becomes the translation, 0, 1 and 2, so frames that are merged or
        // reordered show in the trace.
        device.SetWorldMatrix(Translation(static_cast<float>(frame)));
        device.EndFrame();
        device.PresentFrame();
    }
    // Uneven pairs follow the regular frames: a present with no frame of its own, then a frame
    // that is flushed but not presented.
    device.PresentFrame();
    device.BeginFrame();
    device.EndFrame();
    device.Flush();
}

void ComputeScene(GfxDevice& device)
{
    device.CreateComputeBuffer(3, 16, 4, 0);
    // Four 32-bit values make 16 bytes. They are on the stack, so the client must take them before
    // the call returns.
    const std::uint32_t values[4] = {1, 2, 3, 4};
    device.SetComputeBufferData(3, values, sizeof(values));
    device.SetComputeBufferCounterValue(3, 9);
    device.SetRandomWriteTargetBuffer(1, 3);
    device.ClearRandomWriteTargets();
    device.DrawNullGeometryIndirect(kPrimitivePoints, 3, 8);
    device.DestroyComputeBuffer(3);
}

// A loop object with two parts as the render loops make them; each part
// draws and its finish sets a stencil reference, so the trace shows the order.
struct TraceLoop : GfxDeviceAsyncCommand::Arg
{
    int vertices = 3;
};
// The index marks both the draw and the stencil reference of a part, so each trace entry can be
// matched to its part. Finish uses the inherited device pointer, which this type does not set; it
// must be filled in before Finish runs.
struct TracePart : GfxDeviceAsyncCommand::ArgScratch
{
    explicit TracePart(int index) : part(index) {}
    void Finish() override { device->SetStencilRef(part); }
    int part;
};

void RenderLoopScene(GfxDevice& device)
{
    device.BeginFrame();
    const bool stateFlag = device.GetRenderStateFlag();
    // Setting the opposite of the current value makes this a real change whatever the flag was;
    // the old value is put back before the frame ends.
    device.SetRenderStateFlag(!stateFlag);
    device.SetRenderModeFlag(0);
    device.SetStereoMode(1);
    // The loop and its parts are allocated rather than kept on the stack, because a render thread
    // may still need them after this function returns.
    TraceLoop* loop = OMBRA_NEW(TraceLoop, kMemTempJobAlloc)();
    GfxDeviceAsyncCommand::ArgScratch* parts[2] = {OMBRA_NEW(TracePart, kMemTempJobAlloc)(0),
                                                   OMBRA_NEW(TracePart, kMemTempJobAlloc)(1)};
    JobFence noFence;
    // The callback captures nothing and gets all it needs through its two arguments. Its casts are
    // valid only because the parts and the loop passed here have exactly these types.
    device.ExecuteScratchArray(
        2,
        [](GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* arg) {
            const int vertices = static_cast<TraceLoop*>(arg)->vertices;
            scratch->device->DrawNullGeometry(kPrimitiveTriangles, vertices, static_cast<TracePart*>(scratch)->part);
        },
        parts, loop, noFence);
    // The objects are given back through the device, not deleted here, since the queued work may
    // not have run yet. They must not be touched afterwards.
    for (GfxDeviceAsyncCommand::ArgScratch* part : parts)
        device.ReleaseAsyncArg(part);
    device.ReleaseAsyncArg(loop);
    device.BeginShadowRendering();
    RenderSurfaceBase* depth = device.AllocRenderSurface(false);
    depth->width = depth->height = 32;
    device.CreateDepthSurfacePlatform(depth, 2);
    device.EndDepthSurfaceUse(RenderSurfaceHandle(depth));
    device.SetStereoMode(0);
    device.SetRenderStateFlag(stateFlag);
    device.EndFrame();
    device.DestroyRenderSurfacePlatform(depth);
    device.DeallocRenderSurface(depth);
}

struct SceneCase
{
    // Also used as the test name suffix, so it must be unique and hold only characters that gtest
    // accepts in names.
    const char* name;
    Scene scene;
};

const SceneCase kScenes[] = {
    {"state", &StateScene},  {"buffers", &BufferScene},  {"textures", &TextureScene},       {"surfaces", &SurfaceScene},
    {"frames", &FrameScene}, {"compute", &ComputeScene}, {"renderloops", &RenderLoopScene},
};

// The fixture provides the device and its log; WithParamInterface adds GetParam to a class that is
// already a test fixture.
class GfxClientTraceTest : public GfxClientFixture, public testing::WithParamInterface<SceneCase>
{
};

TEST_P(GfxClientTraceTest, TheRealDeviceSeesTheSameCallsInEveryMode)
{
    std::vector<std::string> traces[3];
    const GfxClientMode modes[3] = {GfxClientMode::Direct, GfxClientMode::Client, GfxClientMode::Threaded};
    for (int i = 0; i < 3; ++i)
    {
        // Each mode starts with a new device, so no state left by the previous run can hide or
        // cause a difference.
        GfxDevice& device = CreateDevice(modes[i]);
        GetParam().scene(device);
        // The log is taken before the device is destroyed, which keeps teardown calls out of the
        // comparison.
        traces[i] = CanonicalizeGfxTrace(SyncedLog());
        DestroyDevice();
    }
    // Without this check, three empty logs would compare equal and the test would pass having
    // compared nothing.
    ASSERT_FALSE(traces[0].empty());
    EXPECT_EQ(traces[1], traces[0]) << "client without a render thread";
    EXPECT_EQ(traces[2], traces[0]) << "client with a render thread";
}

// Writer and reader must reserve the same spans, or a command that straddles
// the end of the ring is read from the wrong place. Every command of the
// scene is made to meet the wrap at every 4-byte offset by padding the ring
// with one-word commands first.
TEST_P(GfxClientTraceTest, EveryCommandSurvivesTheRingWrapAtAnyOffset)
{
    // 512 bytes hold 128 four-byte words, so paddings 0 to 127 cover each word position in the
    // ring once.
    constexpr std::uint32_t kRingSize = 512;
    GfxDevice& direct = CreateDevice(GfxClientMode::Direct);
    GetParam().scene(direct);
    const std::vector<std::string> expected = CanonicalizeGfxTrace(SyncedLog());
    DestroyDevice();
    for (int padding = 0; padding < static_cast<int>(kRingSize / 4); ++padding)
    {
        // A new device puts the ring back at its start, so the padding alone decides the offset: 3
        // barriers, for example, move the scene by 12 bytes.
        GfxDevice& device = CreateDevice(GfxClientMode::Threaded, kRingSize);
        for (int i = 0; i < padding; ++i)
            device.BlendBarrier();
        GetParam().scene(device);
        std::vector<std::string> log = SyncedLog();
        ASSERT_GE(log.size(), static_cast<std::size_t>(padding)) << "padding " << padding;
        // Each padding barrier leaves one entry at the front of the log. They are removed by
        // count, not by name, because a scene may issue a BlendBarrier itself. The size check
        // above keeps the erase within the log.
        log.erase(log.begin(), log.begin() + padding);
        ASSERT_EQ(CanonicalizeGfxTrace(log), expected) << "padding " << padding;
        DestroyDevice();
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, GfxClientTraceTest, testing::ValuesIn(kScenes),
                         [](const testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });
}  // namespace gfx_client_trace_tests
