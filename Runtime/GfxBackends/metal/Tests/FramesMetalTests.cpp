/*
 * Drives the Metal graphics device against a simulated Metal that records passes, draws and blits
 * and runs on the CPU, then checks those records, the resulting pixels and the frame counters. The
 * fixture supplies the device, the Metal object and the shell. Most tests begin a frame, set
 * targets or clear, and then either present it and read the shell's frames or run the current
 * command buffer and inspect the passes it returns. Work executes asynchronously after a present,
 * so tests wait for the GPU to go idle before reading results. The creation tests make the device
 * themselves, while the frame tests start with one already made. The last two tests pause or slow
 * the GPU to check the limit of four frames in flight.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/metal/Tests/MetalDeviceTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace frames_metal_tests
{
using namespace metal_device_test_support;

// Device events the plug-ins hear, with what the device was at that moment.
class PluginEvents final : public GfxPluginHooks
{
public:
    // Installs itself in the global hook slot and keeps what was there, so the destructor can put
    // it back. Instances must therefore end in the reverse order of their creation, as scoped
    // locals do.
    PluginEvents() : m_Previous(g_GfxPluginHooks.Set(this)) {}
    ~PluginEvents() override { g_GfxPluginHooks.Set(m_Previous); }
    int GetPluginEventCallbacks(PluginRenderEventFunc*, int) override { return 0; }
    void SendDeviceEvent(void* nativeDevice, int renderer, int event) override
    {
        // The pointer is stored as it was passed during the call, which is how the test can tell
        // that the destruction event already carries a null device.
        events.push_back({nativeDevice, renderer, event});
    }
    struct Event
    {
        void* device;
        int renderer;
        int event;
    };
    std::vector<Event> events;

private:
    GfxPluginHooks* m_Previous;
};

using MetalDeviceCreation = MetalDeviceTest;

TEST_F(MetalDeviceCreation, TheFactoryMakesTheDeviceOnlyWhenTheShellHasMetal)
{
    {
        // A shell without Metal: no device, and the caps are not touched.
        ResetGraphicsCaps();
        // A marker value: if the failed creation filled in the caps, this string would be
        // overwritten.
        GetGraphicsCaps().rendererName = "before";
        MetalShellHooks* shell = g_MetalShellHooks.Set(nullptr);
        // EXPECT rather than ASSERT, so a failure here still reaches the line that puts the shell
        // back.
        EXPECT_EQ(CreateGfxDeviceMetal(), nullptr);
        EXPECT_EQ(GetGraphicsCaps().rendererName, "before");
        // The slot is global, and the device created below needs the shell in place again.
        g_MetalShellHooks.Set(shell);
    }

    // Must exist before CreateDevice, or the creation event would go unrecorded.
    PluginEvents plugins;
    GfxDeviceMetal& device = CreateDevice();
    EXPECT_EQ(device.GetRenderer(), kGfxRendererMetal);
    EXPECT_EQ(device.GetMaxBufferedFrames(), 4);
    EXPECT_EQ(device.GetNativeDevicePointer(), &Mtl());
    EXPECT_EQ(GetGraphicsCaps().rendererName, "Ombra CPU Metal");
    // ASSERT stops the test here if the event is missing, since the next lines index into the
    // vector.
    ASSERT_EQ(plugins.events.size(), 1u);
    EXPECT_EQ(plugins.events[0].device, &Mtl());
    EXPECT_EQ(plugins.events[0].renderer, 16);
    // Creation sends event 0 with the live device; destruction, checked below, sends event 1 with
    // a null one.
    EXPECT_EQ(plugins.events[0].event, 0);

    DestroyDevice();
    ASSERT_EQ(plugins.events.size(), 2u);
    EXPECT_EQ(plugins.events[1].device, nullptr);
    EXPECT_EQ(plugins.events[1].renderer, 16);
    EXPECT_EQ(plugins.events[1].event, 1);
}

TEST_F(MetalDeviceCreation, TheInstalledFactoryServesRendererSixteen)
{
    // Takes the route through the factory slot instead of the fixture's CreateDevice, so the test
    // owns the returned device and has to delete it itself.
    InstallGfxDeviceMetal();
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererMetal);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererMetal);
    delete device;
    RemoveGfxDeviceMetal();
    // Removal must leave the slot empty.
    EXPECT_EQ(GetGfxDeviceFactorySlot(GfxBackEnd::Metal).GetInstalled(), nullptr);
}

TEST_F(MetalDeviceCreation, NothingOfTheStandInOutlivesTheDevice)
{
    // Counted before the device exists, so objects that were already alive do not weigh on the
    // result.
    const int before = Mtl().LiveObjectCount();
    GfxDeviceMetal& device = CreateDevice();
    for (int frame = 0; frame < 3; ++frame)
    {
        device.BeginFrame();
        device.Clear(kGfxClearAll, ColorRGBAf{1, 0, 0, 1}, 1.0f, 0);
        // The pass is already open here, so this clear becomes a quad. Each frame thus also
        // creates pipeline, depth-stencil and vertex data that must be released.
        device.Clear(kGfxClearColor, ColorRGBAf{0, 1, 0, 1}, 1.0f, 0);
        device.EndFrame();
        device.PresentFrame();
    }
    DestroyDevice();
    // The shell keeps the frames' command buffers, and their records refer to textures and
    // pipeline states. Without dropping them those objects would still count as alive.
    Shell().frames.clear();
    Mtl().WaitUntilIdle();
    // What is left belongs to the display (queue, depth and stencil, the
    // last drawable's texture).
    EXPECT_LE(Mtl().LiveObjectCount(), before + 4);
    EXPECT_TRUE(Mtl().GetValidationErrors().empty());
}

class MetalFrames : public MetalDeviceTest
{
protected:
    // Runs before each test body, so Device() is valid from the first line of the tests below.
    MetalFrames() { CreateDevice(); }
};

TEST_F(MetalFrames, AClearOpensAPassThatClearsAndASecondClearDrawsAQuad)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    // No pass is open yet, so the values go into the load actions of the pass this call opens, and
    // no draw is needed.
    device.Clear(kGfxClearAll, ColorRGBAf{1.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 7);
    EXPECT_TRUE(device.GetActiveRenderTargets().passOpen);
    // Load actions only act when a pass starts. With the pass already open, the device has to draw
    // a quad to clear. Stencil is left out of the flags.
    device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf{0.0f, 0.0f, 1.0f, 1.0f}, 0.5f, 0);
    device.EndFrame();
    device.PresentFrame();
    // The image read further down exists only once the GPU has executed the frame.
    Mtl().WaitUntilIdle();

    ASSERT_EQ(Shell().frames.size(), 1u);
    const RenderPassRecord* pass = RenderPass(Shell().frames[0]->GetPasses(), 0);
    ASSERT_NE(pass, nullptr);
    const AttachmentRecord& color = pass->colorAttachments[0];
    EXPECT_EQ(color.loadAction, MTLLoadAction::Clear);
    EXPECT_EQ(color.storeAction, MTLStoreAction::Store);
    EXPECT_EQ(color.clearColor.red, 1.0);
    EXPECT_EQ(pass->depthAttachment.loadAction, MTLLoadAction::Clear);
    // The requested depth of 1.0 is stored as 1 - 1.0 = 0.0.
    EXPECT_EQ(pass->depthAttachment.clearDepth, 0.0);  // reversed depth
    EXPECT_EQ(pass->stencilAttachment.loadAction, MTLLoadAction::Clear);
    EXPECT_EQ(pass->stencilAttachment.clearStencil, 7u);

    // Two clears but one draw: the first was done by the load actions.
    ASSERT_EQ(pass->draws.size(), 1u);
    const DrawRecord& quad = pass->draws[0];
    ASSERT_TRUE(quad.state.pipeline);
    const MTLRenderPipelineSettings& pipeline = quad.state.pipeline->GetSettings();
    EXPECT_EQ(pipeline.vertexFunction, "mtlClearVertexShader");
    EXPECT_EQ(pipeline.colorAttachments[0].writeMask, MTLColorWriteMaskAll);
    EXPECT_EQ(pipeline.colorAttachments[0].pixelFormat, MTLPixelFormat::BGRA8Unorm);
    EXPECT_EQ(pipeline.depthAttachmentPixelFormat, MTLPixelFormat::Depth32Float);
    ASSERT_TRUE(quad.state.depthStencil);
    EXPECT_TRUE(quad.state.depthStencil->GetSettings().depthWriteEnabled);
    // With Always, the quad replaces the depth whatever value is already there; a real comparison
    // could reject it.
    EXPECT_EQ(quad.state.depthStencil->GetSettings().depthCompareFunction, MTLCompareFunction::Always);
    EXPECT_EQ(quad.vertexCount, 6u);
    // The quad carries the clear colour (blue) in every vertex.
    const std::vector<std::uint8_t>& vertices = quad.state.vertexBuffers[1].bytes;
    // Six vertices of 20 bytes each, 120 bytes in total.
    ASSERT_EQ(vertices.size(), 6u * 20u);
    // The colour starts at byte 16 of a vertex, in RGBA order. For blue (0, 0, 1, 1) the first
    // vertex has 0 in byte 16 and 255 in byte 18.
    EXPECT_EQ(vertices[16 + 2], 255);
    EXPECT_EQ(vertices[16 + 0], 0);

    // The load-action clear ran: the presented image is red (BGRA bytes).
    MTLDrawableSize size;
    const std::vector<std::uint8_t> image = Shell().display.GetLayer()->GetPresentedImage(size);
    ASSERT_EQ(size.width, 64u);
    ASSERT_EQ(size.height, 32u);
    // Blue comes first in BGRA. It is 0 although a blue quad was drawn later, because the
    // simulated GPU records the draw without changing the pixels.
    EXPECT_EQ(image[0], 0);
    EXPECT_EQ(image[2], 255);
    EXPECT_EQ(image[3], 255);
    EXPECT_TRUE(Mtl().GetValidationErrors().empty());
}

TEST_F(MetalFrames, ClearsInsideAPassWriteOnlyWhatTheFlagsAsk)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    // Opens the pass through its load actions, so it adds no draw; the two clears after it are
    // draws 0 and 1.
    device.Clear(kGfxClearAll, ColorRGBAf{0, 0, 0, 1}, 1.0f, 0);
    device.Clear(kGfxClearDepth, ColorRGBAf{1, 1, 1, 1}, 1.0f, 0);
    device.Clear(kGfxClearStencil, ColorRGBAf{1, 1, 1, 1}, 1.0f, 9);
    const std::vector<PassRecord> passes = RunCurrentCommandBuffer();
    const RenderPassRecord* pass = RenderPass(passes, 0);
    ASSERT_NE(pass, nullptr);
    ASSERT_EQ(pass->draws.size(), 2u);
    const DrawRecord& depthOnly = pass->draws[0];
    // The clear passes white, but without the colour flag the write mask must keep it out of the
    // target.
    EXPECT_EQ(depthOnly.state.pipeline->GetSettings().colorAttachments[0].writeMask, MTLColorWriteMaskNone);
    EXPECT_TRUE(depthOnly.state.depthStencil->GetSettings().depthWriteEnabled);
    // A write mask of 0 keeps the stencil intact during a depth-only clear.
    EXPECT_EQ(depthOnly.state.depthStencil->GetSettings().front.writeMask, 0u);
    const DrawRecord& stencilOnly = pass->draws[1];
    EXPECT_FALSE(stencilOnly.state.depthStencil->GetSettings().depthWriteEnabled);
    // The clear asked for 9, yet the operation is Zero and the reference is 0. Inside an open pass
    // the requested stencil value has no effect, unlike in a load-action clear, which honours it.
    EXPECT_EQ(stencilOnly.state.depthStencil->GetSettings().front.depthStencilPass, MTLStencilOperation::Zero);
    EXPECT_EQ(stencilOnly.state.frontStencilReference, 0u);  // the stencil becomes 0 whatever was asked
    // Neither writes colour: they share one pipeline, each has its own depth-stencil state.
    EXPECT_EQ(depthOnly.state.pipeline.Get(), stencilOnly.state.pipeline.Get());
    EXPECT_NE(depthOnly.state.depthStencil.Get(), stencilOnly.state.depthStencil.Get());
}

TEST_F(MetalFrames, ASetUpThatClearsIsClearedWhenADrawOpensThePass)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    device.EndFrame();
    device.PresentFrame();  // the next frame's back buffer gets "clear" load actions
    device.BeginFrame();
    // Opens the pass as a draw would, with no Clear call, so the load actions can only come from
    // the target set-up.
    device.EnsureMetalRenderPass();
    const std::vector<PassRecord> passes = RunCurrentCommandBuffer();
    const RenderPassRecord* pass = RenderPass(passes, 0);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->colorAttachments[0].loadAction, MTLLoadAction::Clear);
    // No clear values were given, so the defaults apply: colour with alpha 0, stencil 0, and the
    // far depth, which is 0.0 when reversed.
    EXPECT_EQ(pass->colorAttachments[0].clearColor.alpha, 0.0);
    EXPECT_EQ(pass->depthAttachment.loadAction, MTLLoadAction::Clear);
    EXPECT_EQ(pass->depthAttachment.clearDepth, 0.0);
    EXPECT_EQ(pass->stencilAttachment.clearStencil, 0u);
}

TEST_F(MetalFrames, PassesOpenLazilyAndTheSameTargetsKeepTheOpenPass)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    auto texture = MakeTexture(MTLPixelFormat::RGBA8Unorm, 16, 8);
    RenderSurfaceMetal target;
    FillSurface(target, true, 16, 8, 1, texture.Get());

    // Two switches without drawing make no pass.
    device.SetRenderTargets(Targets(&target, nullptr));
    device.SetRenderTargets(Targets(device.GetBackBufferColorSurface().object, nullptr));
    device.SetRenderTargets(Targets(&target, nullptr));
    // Setting targets only notes them; a pass would have to be opened by a clear or a draw.
    EXPECT_FALSE(device.GetActiveRenderTargets().passOpen);
    device.Clear(kGfxClearColor, ColorRGBAf{0, 1, 0, 1}, 1.0f, 0);

    // Same surfaces, other load actions: the pass stays open.
    RenderTargetSetup again = Targets(&target, nullptr);
    // Only the load action differs from the set-up in use. Reopening the pass for it would split
    // the work into two passes, which the size check below would catch.
    again.colorLoadAction[0] = 2;
    device.SetRenderTargets(again);
    EXPECT_TRUE(device.GetActiveRenderTargets().passOpen);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), &target);

    const std::vector<PassRecord> passes = RunCurrentCommandBuffer();
    EXPECT_EQ(passes.size(), 1u);
    const RenderPassRecord* pass = RenderPass(passes, 0);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->colorAttachments[0].texture.Get(), texture.Get());
    EXPECT_EQ(pass->colorAttachments[0].loadAction, MTLLoadAction::Clear);
    // The colour of the pass reached the texture (RGBA bytes).
    std::uint8_t texel[4] = {};
    // Reads one texel at (3, 3). The command buffer has already run, so the clear is in the
    // texture.
    texture->GetBytes(texel, 4, MTLRegionMake2D(3, 3, 1, 1), 0);
    EXPECT_EQ(texel[1], 255);
    EXPECT_EQ(texel[0], 0);
    // After the pass the back buffer is the target again.
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface().object);
    // Comes last, when the device is back on the back buffer and no longer has this local surface
    // as its target.
    ReleaseMetalSurfaceTextures(target);
}

TEST_F(MetalFrames, TheBackBufferViewportAndScissorAreFlipped)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    // The back buffer is 32 high and the applied y is 32 - y - height. So y 4 with height 8 gives
    // 20, the full height gives 0, and y 30 with height 8 gives -6, which is clamped to 0.
    struct Case
    {
        RectInt requested;
        RectInt applied;
    };
    const Case cases[] = {
        {{0, 4, 10, 8}, {0, 20, 10, 8}},
        {{2, 0, 60, 32}, {2, 0, 60, 32}},
        {{0, 30, 10, 8}, {0, 0, 10, 8}},  // above the top: y clamped to 0
    };
    for (const Case& c : cases)
    {
        device.SetViewport(c.requested);
        // Callers get back the rectangle they set; the flipped one is only seen in the active
        // targets.
        EXPECT_EQ(device.GetViewport(), c.requested);
        EXPECT_EQ(device.GetActiveRenderTargets().viewport, c.applied);
    }
    // Replaces the rectangle left by the last case of the loop, so the recorded draw has a known
    // viewport.
    device.SetViewport(RectInt{0, 4, 10, 8});
    device.SetScissorRect(RectInt{1, 2, 3, 4});
    EXPECT_TRUE(device.IsScissorEnabled());
    EXPECT_EQ(device.GetScissorRect(), (RectInt{1, 2, 3, 4}));
    device.Clear(kGfxClearColor, ColorRGBAf{}, 1.0f, 0);
    device.Clear(kGfxClearColor, ColorRGBAf{}, 1.0f, 0);  // a draw with the pass's state

    // A render texture is not flipped.
    auto texture = MakeTexture(MTLPixelFormat::RGBA8Unorm, 16, 16);
    RenderSurfaceMetal target;
    FillSurface(target, true, 16, 16, 1, texture.Get());
    device.SetRenderTargets(Targets(&target, nullptr));
    device.SetViewport(RectInt{0, 4, 10, 8});
    EXPECT_EQ(device.GetActiveRenderTargets().viewport, (RectInt{0, 4, 10, 8}));
    // Comes after the back buffer's draw was recorded, so that draw still carries its scissor when
    // it is checked below.
    device.DisableScissor();
    EXPECT_FALSE(device.IsScissorEnabled());

    const std::vector<PassRecord> passes = RunCurrentCommandBuffer();
    const RenderPassRecord* pass = RenderPass(passes, 0);
    ASSERT_NE(pass, nullptr);
    ASSERT_EQ(pass->draws.size(), 1u);
    const RenderStateRecord& state = pass->draws[0].state;
    // 32 - 4 - 8 = 20, the flipped viewport as it reached the encoder.
    EXPECT_EQ(state.viewport.originY, 20.0);
    EXPECT_EQ(state.viewport.height, 8.0);
    ASSERT_TRUE(state.scissor.has_value());
    EXPECT_EQ(state.scissor->y, 32u - 2u - 4u);
    ReleaseMetalSurfaceTextures(target);
}

TEST_F(MetalFrames, MultisampledTargetsResolveAndTheirDepthIsNotStored)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    auto msaa = MakeTexture(MTLPixelFormat::RGBA8Unorm, 8, 8, 4);
    // Single-sampled, since it receives the resolved result of the four-sample texture above.
    auto resolve = MakeTexture(MTLPixelFormat::RGBA8Unorm, 8, 8);
    auto depth = MakeTexture(MTLPixelFormat::Depth32Float, 8, 8, 4);
    RenderSurfaceMetal color, depthSurface;
    FillSurface(color, true, 8, 8, 4, msaa.Get(), resolve.Get());
    FillSurface(depthSurface, false, 8, 8, 4, depth.Get());
    device.SetRenderTargets(Targets(&color, &depthSurface));
    device.Clear(kGfxClearAll, ColorRGBAf{1, 1, 0, 1}, 1.0f, 0);

    const std::vector<PassRecord> passes = RunCurrentCommandBuffer();
    const RenderPassRecord* pass = RenderPass(passes, 0);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->colorAttachments[0].resolveTexture.Get(), resolve.Get());
    // The default stand-in has every family: store and resolve at once.
    EXPECT_EQ(pass->colorAttachments[0].storeAction, MTLStoreAction::StoreAndMultisampleResolve);
    EXPECT_EQ(pass->depthAttachment.storeAction, MTLStoreAction::DontCare);
    std::uint8_t texel[4] = {};
    // Reads the resolve texture, not the multisampled one: yellow here shows that the resolve took
    // place at the end of the pass.
    resolve->GetBytes(texel, 4, MTLRegionMake2D(0, 0, 1, 1), 0);
    EXPECT_EQ(texel[0], 255);
    EXPECT_EQ(texel[1], 255);
    EXPECT_EQ(texel[2], 0);
    ReleaseMetalSurfaceTextures(color);
    ReleaseMetalSurfaceTextures(depthSurface);
}

TEST_F(MetalFrames, AttachmentsTakeTheLevelAndSliceOfTheSetUp)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    struct Case
    {
        int dimension;
        int mip, face, slice;
        std::uint32_t level, attachmentSlice, depthPlane;
    };
    // Each row gives dimension, mip, face and slice, then the expected level, slice and depth
    // plane. A cube face becomes the slice, with 8 clamped to 5, the last of six faces. An array
    // slice stays a slice, while for a 3D texture it becomes the depth plane and the slice stays
    // 0.
    const Case cases[] = {
        {2, 1, -1, 0, 1, 0, 0}, {2, 9, -1, 0, 2, 0, 0},  // clamped to the last level
        {4, 0, 3, 0, 0, 3, 0},  {4, 0, 8, 0, 0, 5, 0},  {5, 0, -1, 2, 0, 2, 0}, {3, 0, -1, 1, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        const MTLTextureType type = c.dimension == 4   ? MTLTextureType::TypeCube
                                    : c.dimension == 5 ? MTLTextureType::Type2DArray
                                    : c.dimension == 3 ? MTLTextureType::Type3D
                                                       : MTLTextureType::Type2D;
        // Three mip levels, so level 2 is the last and a request for mip 9 ends there.
        auto texture = MakeTexture(MTLPixelFormat::RGBA8Unorm, 8, 8, 1, 3, type, c.dimension == 4 ? 1 : 4);
        ASSERT_TRUE(texture) << c.dimension;
        RenderSurfaceMetal surface;
        FillSurface(surface, true, 8, 8, 1, texture.Get());
        surface.dim = c.dimension;
        RenderTargetSetup setup = Targets(&surface, nullptr);
        setup.mipLevel = c.mip;
        setup.cubemapFace = c.face;
        setup.depthSlice = c.slice;
        device.SetRenderTargets(setup);
        // Builds the pass descriptor without needing a draw, so the attachment can be read
        // directly from the command state.
        device.EnsureMetalRenderPass();
        const MTLRenderPassDescriptor* pass = device.GetCommandState().GetPassDescriptor();
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->colorAttachments[0]->level, c.level) << c.dimension << " " << c.mip;
        EXPECT_EQ(pass->colorAttachments[0]->slice, c.attachmentSlice) << c.dimension;
        EXPECT_EQ(pass->colorAttachments[0]->depthPlane, c.depthPlane) << c.dimension;
        // The surface is local to this iteration, so the device must move to another target before
        // it is released.
        device.SetRenderTargets(Targets(device.GetBackBufferColorSurface().object, nullptr));
        ReleaseMetalSurfaceTextures(surface);
    }
    // Executes the passes opened in the loop, so that the validation check below covers them too.
    RunCurrentCommandBuffer();
    EXPECT_TRUE(Mtl().GetValidationErrors().empty());
}

TEST_F(MetalFrames, RenderTexturesThatWantMipsGetThemWhenTheirPassEnds)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    auto texture = MakeTexture(MTLPixelFormat::RGBA8Unorm, 8, 8, 1, 4);
    // Both surfaces share one texture and differ only in the auto-generate flag, so any difference
    // in behaviour comes from that flag.
    RenderSurfaceMetal automatic, manual;
    FillSurface(automatic, true, 8, 8, 1, texture.Get());
    automatic.flags = kMetalSurfaceMipMaps | kMetalSurfaceAutoGenerateMips;
    FillSurface(manual, true, 8, 8, 1, texture.Get());
    manual.flags = kMetalSurfaceMipMaps;

    device.SetRenderTargets(Targets(&automatic, nullptr));
    device.Clear(kGfxClearColor, ColorRGBAf{1, 1, 1, 1}, 1.0f, 0);
    // Leaving the automatic surface ends its pass, which is what triggers its mip generation.
    device.SetRenderTargets(Targets(&manual, nullptr));
    device.Clear(kGfxClearColor, ColorRGBAf{1, 1, 1, 1}, 1.0f, 0);
    device.SetRenderTargets(Targets(device.GetBackBufferColorSurface().object, nullptr));
    RenderSurfaceHandle handle(&manual);
    // The manual surface got no mips when its pass ended on the line before last; this request
    // adds the second blit.
    device.GenerateRenderSurfaceMips(handle);

    const std::vector<PassRecord> passes = RunCurrentCommandBuffer();
    int mipmapBlits = 0;
    for (const PassRecord& pass : passes)
        if (const auto* blit = std::get_if<BlitPassRecord>(&pass))
            for (const BlitRecord& command : blit->commands)
                mipmapBlits += std::holds_alternative<GenerateMipmapsRecord>(command) ? 1 : 0;
    EXPECT_EQ(mipmapBlits, 2);  // the automatic pass, and the explicit request
    ReleaseMetalSurfaceTextures(automatic);
    ReleaseMetalSurfaceTextures(manual);
}

TEST_F(MetalFrames, TheFifthFrameInFlightWaitsForTheGpu)
{
    testsupport::DeadlockGuard guard("fifth frame in flight");
    GfxDeviceMetal& device = Device();
    // With the GPU paused no frame can complete, so the four frames below use up the whole
    // allowance.
    Mtl().PauseExecution();
    for (int frame = 0; frame < 4; ++frame)
    {
        device.BeginFrame();
        device.Clear(kGfxClearAll, ColorRGBAf{}, 1.0f, 0);
        device.EndFrame();
        device.PresentFrame();
    }
    EXPECT_EQ(device.GetCompletedFrameIndex(), 0);  // nothing completed yet

    std::atomic<bool> presented{false};
    std::atomic<bool> reachedShell{false};
    // Tells the test that the fifth frame got as far as the shell. It is called from the other
    // thread, hence the atomics.
    Shell().onEndFrame = [&](MTLCommandBuffer*) { reachedShell = true; };
    // Needs its own thread, because the call blocks until the GPU is resumed by this one.
    std::thread fifth([&] {
        device.BeginFrame();
        device.EndFrame();
        device.PresentFrame();
        presented = true;
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return reachedShell.load(); }));
    // Means something only after the wait above. Before that, false could just mean that the
    // thread had not started yet.
    EXPECT_FALSE(presented.load());
    // Lets the first frame complete, which frees a place for the fifth and unblocks the thread.
    Mtl().ResumeExecution();
    fifth.join();
    EXPECT_TRUE(presented.load());
    Mtl().WaitUntilIdle();
    EXPECT_EQ(device.GetCompletedFrameIndex(), 5);  // frames are numbered from 1
    // Five frames were presented starting from 1, so the next one is 6.
    EXPECT_EQ(device.GetCurrentFrameIndex(), 6);
}

TEST_F(MetalFrames, AHundredFramesNeverHaveMoreThanFourInFlight)
{
    testsupport::DeadlockGuard guard("a hundred frames");
    GfxDeviceMetal& device = Device();
    // Makes the GPU slower than the loop, so that frames pile up and the limit is actually
    // reached.
    Mtl().SetSimulatedGpuTime(std::chrono::milliseconds(5));
    std::atomic<int> completed{0};
    int ended = 0;
    int mostInFlight = 0;
    Shell().onEndFrame = [&](MTLCommandBuffer* buffer) {
        // Frames committed before this one and not yet completed.
        mostInFlight = std::max(mostInFlight, ended - completed.load());
        ++ended;
        // Metal takes completion handlers only before the buffer is committed, and this hook runs
        // early enough for that.
        buffer->AddCompletedHandler([&](MTLCommandBuffer&) { completed.fetch_add(1); });
    };
    for (int frame = 0; frame < 100; ++frame)
    {
        device.BeginFrame();
        device.Clear(kGfxClearAll, ColorRGBAf{}, 1.0f, 0);
        device.EndFrame();
        device.PresentFrame();
    }
    // The handlers write to a local of this test, and the total of 100 is right only once the last
    // buffer has completed.
    Mtl().WaitUntilIdle();
    EXPECT_LE(mostInFlight, 4);
    EXPECT_EQ(completed.load(), 100);
    Shell().frames.clear();
}
}  // namespace frames_metal_tests
