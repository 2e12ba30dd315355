/*
 * A test gets its own Metal device and a shell wrapped around a layer display. The constructor
 * puts that shell into the global hooks, and CreateDevice then makes the engine device on request.
 * The shell passes the hooks on to the display and keeps the command buffers handed to it at the
 * end of a frame, so their recorded passes can be read later. Teardown goes the other way: engine
 * device, kept buffers, wait for the GPU, then the previous hooks.
 */
#pragma once
// A Metal device of the engine on the stand-in, for one test: the stand-in's
// Metal device, a layer display installed as the shell, the engine device,
// and helpers to make render surfaces and read what command buffers recorded.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxBackends/metal/GfxDeviceMetal.h"
#include "Runtime/GfxBackends/metal/MetalLayerDisplay.h"
#include "Runtime/GfxBackends/metal/MetalShellHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace metal_device_test_support
{
using namespace metal;

// Every command buffer the display presented, kept for the test to read.
class RecordingDisplay final : public MetalShellHooks
{
public:
    RecordingDisplay(int width, int height) : display(width, height) {}
    void InitRendering() override { display.InitRendering(); }
    MTLDevice* GetDevice() override { return display.GetDevice(); }
    MTLCommandQueue* GetCommandQueue() override { return display.GetCommandQueue(); }
    RenderSurfaceMetal* GetMainDisplayColorSurface() override { return display.GetMainDisplayColorSurface(); }
    RenderSurfaceMetal* GetMainDisplayDepthSurface() override { return display.GetMainDisplayDepthSurface(); }
    void StartFrameRendering() override
    {
        ++started;
        display.StartFrameRendering();
    }
    // The buffer is kept first, then the callback runs, then the display ends the frame. A
    // callback therefore finds a non-null buffer already at frames.back(), while the display has
    // not seen it yet. A null buffer is not kept but still reaches the callback and the display.
    void EndFrameRendering(MTLCommandBuffer* commandBuffer) override
    {
        if (commandBuffer != nullptr)
            frames.push_back(Ref<MTLCommandBuffer>(commandBuffer));
        if (onEndFrame)
            onEndFrame(commandBuffer);
        display.EndFrameRendering(commandBuffer);
    }
    void OnPresent(const MetalFramePresentInfo& info) override { display.OnPresent(info); }

    MetalLayerDisplay display;
    std::vector<Ref<MTLCommandBuffer>> frames;
    std::function<void(MTLCommandBuffer*)> onEndFrame;
    int started = 0;
};

class MetalDeviceTest : public ::testing::Test
{
protected:
    explicit MetalDeviceTest(MTLDeviceOptions options = {}, int width = 64, int height = 32)
        : m_MetalDevice(Ref<MTLDevice>::Adopt(new MTLDevice(options))), m_Shell(width, height)
    {
        // The display gets its device before the shell is installed, so code that finds the shell
        // through the global hooks does not meet a display without one.
        m_Shell.display.UseDevice(m_MetalDevice.Get());
        m_PreviousShell = g_MetalShellHooks.Set(&m_Shell);
    }
    ~MetalDeviceTest() override
    {
        // The engine device goes while the shell is still installed and the Metal device still
        // lives. The hooks are put back last, after the GPU is idle.
        m_Device.reset();
        m_Shell.frames.clear();
        m_MetalDevice->WaitUntilIdle();
        g_MetalShellHooks.Set(m_PreviousShell);
    }

    // The engine device through the factory; asserts it exists.
    GfxDeviceMetal& CreateDevice()
    {
        // The argument is evaluated before reset drops the old pointer, so a second call makes the
        // new device while the old one still exists. Call DestroyDevice in between if they must
        // not overlap.
        m_Device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal()));
        EXPECT_NE(m_Device, nullptr);
        return *m_Device;
    }
    GfxDeviceMetal& Device() { return *m_Device; }
    MTLDevice& Mtl() { return *m_MetalDevice; }
    RecordingDisplay& Shell() { return m_Shell; }
    // Leaves the pointer null: Device() must not be used again before another CreateDevice. The
    // reset in the destructor then has nothing to do.
    void DestroyDevice() { m_Device.reset(); }

    // The passes of the device's current command buffer, committed and run.
    std::vector<PassRecord> RunCurrentCommandBuffer()
    {
        // The reference is taken before the commit, because the passes are read after it, when the
        // command state may have let go of the buffer. Without a current buffer the result is an
        // empty list.
        Ref<MTLCommandBuffer> buffer(Device().GetCurrentCommandBuffer());
        Device().EndMetalRenderPass();
        Device().GetCommandState().CommitMetalCommandBuffer(true);
        return buffer ? buffer->GetPasses() : std::vector<PassRecord>{};
    }

    Ref<MTLTexture> MakeTexture(MTLPixelFormat format, std::uint32_t width, std::uint32_t height,
                                std::uint32_t samples = 1, std::uint32_t levels = 1,
                                MTLTextureType type = MTLTextureType::Type2D, std::uint32_t slices = 1)
    {
        auto d = Ref<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
        // More than one sample overrides the type the caller passed.
        d->textureType = samples > 1 ? MTLTextureType::Type2DMultisample : type;
        d->pixelFormat = format;
        d->width = width;
        d->height = height;
        d->sampleCount = samples;
        d->mipmapLevelCount = levels;
        // The slices argument has two meanings: 4 gives a 3-D texture a depth of 4, and gives
        // other types an array length of 4.
        if (type == MTLTextureType::Type3D)
            d->depth = slices;
        else
            d->arrayLength = slices;
        d->usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget;
        return Ref<MTLTexture>::Adopt(m_MetalDevice->NewTextureWithDescriptor(d.Get()));
    }

    // A render surface record with the given textures (counts taken).
    static void FillSurface(RenderSurfaceMetal& surface, bool color, int width, int height, int samples,
                            MTLTexture* main, MTLTexture* second = nullptr)
    {
        surface.colorSurface = color ? 1 : 0;
        surface.width = width;
        surface.height = height;
        surface.samples = samples;
        surface.dim = 2;
        SetMetalSurfaceTexture(surface.texture, main);
        SetMetalSurfaceTexture(surface.secondTexture, second);
    }

    // A null colour gives a colour count of 0, which is how a depth-only setup is written:
    // Targets(nullptr, depth).
    static RenderTargetSetup Targets(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = color != nullptr ? 1 : 0;
        setup.depth = depth;
        return setup;
    }

    // The index counts render passes and skips other kinds: with blit, render, render recorded,
    // index 1 gives the third record. The pointer points into the vector, which must outlive it.
    // An index past the last render pass gives null.
    static const RenderPassRecord* RenderPass(const std::vector<PassRecord>& passes, std::size_t index)
    {
        std::size_t seen = 0;
        for (const PassRecord& pass : passes)
            if (const auto* render = std::get_if<RenderPassRecord>(&pass))
                if (seen++ == index)
                    return render;
        return nullptr;
    }

private:
    // Members are destroyed in reverse order, so the Metal device, declared first, outlasts the
    // shell and the engine device that use it.
    Ref<MTLDevice> m_MetalDevice;
    RecordingDisplay m_Shell;
    MetalShellHooks* m_PreviousShell = nullptr;
    std::unique_ptr<GfxDeviceMetal> m_Device;
};

}  // namespace metal_device_test_support
