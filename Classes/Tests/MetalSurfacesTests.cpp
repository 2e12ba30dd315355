/*
 * Checks the Metal display surfaces at two levels: first by calling the surface routines on a
 * single record, then by running a whole shell on the Metal device. In the first part the fixture
 * sets the device's options, installs the routines and makes the record; Build fills in the record
 * and creates its textures, and the tests compare those with the record's pointers between
 * StartFrame and EndFrame. In the second part a render delegate asks for a size and sample count,
 * notes what it sees as frames are resolved, and is read after the shell returns. The device
 * options, the routines and the texture usage switch are global, so the fixture puts them back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/Ombra/DisplayManager.h"
#include "Classes/Ombra/MetalSurfaces.h"
#include "Classes/Ombra/RenderPluginDelegate.h"
#include "Classes/OmbraAppController.h"
#include "Classes/Tests/ShellTestSupport.h"
#include "Platform/Host/GLContext.h"
#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalLayer.h"
#include "Platform/Metal/MetalResources.h"
#include "Runtime/GfxBackends/metal/GfxDeviceMetal.h"
#include "Runtime/GfxBackends/metal/Textures/MetalFinalBlitter.h"
#include "Runtime/GfxBackends/metal/Textures/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

using namespace shell_test;

namespace metal_surfaces_tests
{
using namespace metal;

// A Metal surface record of the system's device, with the Metal routines.
class MetalSurfaceFixture : public testing::Test
{
protected:
    // Bit n of the mask stands for support of n samples: the default 2 + 4 + 16 allows 1, 2 and 4.
    explicit MetalSurfaceFixture(std::uint32_t sampleCounts = (1u << 1) | (1u << 2) | (1u << 4))
    {
        MTLDeviceOptions options;
        options.sampleCounts = sampleCounts;
        // Set before Metal is loaded, so that the device the tests get has these sample counts.
        SetSystemDefaultDeviceOptions(options);
        // GoogleTest's ASSERT macros can't be used in a constructor, so a failure here is recorded
        // and the set-up goes on.
        EXPECT_TRUE(OmbraLoadMetal());
        InstallMetalSurfaceRoutines();
        record = std::make_unique<OmbraDisplaySurfaceBase>();
        record->api = apiMetal;
        surface = &GetDisplaySurfaceMTL(*record);
    }
    // Undoes the set-up in reverse: the surfaces go while the record and the routines still exist,
    // and the device goes after them. It also runs when an ASSERT ends a test early, so the next
    // test starts from the default options and with texture usage switched on.
    ~MetalSurfaceFixture() override
    {
        routines().DestroyEngineSurfaces(*record);
        record.reset();
        RemoveMetalSurfaceRoutines();
        OmbraReleaseMetalDevice();
        SetSystemDefaultDeviceOptions(MTLDeviceOptions{});
        SetTextureUsageSupportedMTL(true);
    }
    static DisplaySurfaceRoutines& routines() { return GetDisplaySurfaceRoutines(apiMetal); }
    // Builds everything for a screen of 64 x 32 pixels.
    void Build(std::uint32_t targetWidth, std::uint32_t targetHeight, int samples, bool srgb)
    {
        // The routines take only the record, so all inputs must be in it before the first call. A
        // test may build again on the same record: the new build must then drop textures it no
        // longer needs, as when a half-size case is followed by one at the screen's size.
        record->systemWidth = 64;
        record->systemHeight = 32;
        record->targetWidth = targetWidth;
        record->targetHeight = targetHeight;
        record->sampleCount = samples;
        record->srgb = srgb ? 1 : 0;
        routines().CreateSystemBuffer(*record);
        routines().CreateTargetBuffers(*record);
        routines().CreateDepthBuffer(*record);
        routines().CreateEngineSurfaces(*record);
    }
    // The cast is unchecked: pass only surfaces made by the Metal routines, and not null.
    static RenderSurfaceMetal& Record(RenderSurfaceBase* base) { return *static_cast<RenderSurfaceMetal*>(base); }

    std::unique_ptr<OmbraDisplaySurfaceBase> record;
    // Not owned, and not to be used once the record is reset.
    OmbraDisplaySurfaceMTL* surface = nullptr;  // the record's Metal objects
};

TEST_F(MetalSurfaceFixture, TheRenderingSizeAndSamplesDecideWhichTexturesExist)
{
    struct Case
    {
        const char* name;
        std::uint32_t width, height;
        int samples;
        bool srgb;
        bool target;
        std::uint32_t aaSamples;  // 0: no multisampled texture
    };
    // A target texture is expected only when the size differs from 64 x 32, and a multisampled one
    // only above one sample; 0 and 1 both mean none. The last case needs both: it draws with 4
    // samples at 32 x 16 and resolves into the target.
    const Case cases[] = {
        {"screen size, one sample: the drawable directly", 64, 32, 1, false, false, 0},
        {"half size: a target texture", 32, 16, 0, false, true, 0},
        {"screen size, 4 samples: multisampled, resolved into the drawable", 64, 32, 4, false, false, 4},
        {"half size, 4 samples, sRGB", 32, 16, 4, true, true, 4},
    };
    for (const Case& c : cases)
    {
        Build(c.width, c.height, c.samples, c.srgb);
        const MTLPixelFormat format = c.srgb ? MTLPixelFormat::BGRA8Unorm_sRGB : MTLPixelFormat::BGRA8Unorm;
        EXPECT_EQ(surface->colorFormat, format) << c.name;
        EXPECT_EQ(surface->layer->GetPixelFormat(), format) << c.name;
        EXPECT_FALSE(surface->layer->IsFramebufferOnly()) << c.name;
        // The drawable keeps the screen's width even when the engine renders at 32.
        EXPECT_EQ(surface->layer->GetDrawableSize().width, 64u) << c.name;
        // ASSERT, because the lines below dereference the texture; a failure ends the whole test,
        // not just this case.
        ASSERT_EQ(bool(surface->targetColorTexture), c.target) << c.name;
        if (c.target)
        {
            EXPECT_EQ(surface->targetColorTexture->GetWidth(), c.width) << c.name;
            EXPECT_EQ(surface->targetColorTexture->GetPixelFormat(), format) << c.name;
            EXPECT_EQ(surface->targetColorTexture->GetLabel(), "targetColorRT") << c.name;
            EXPECT_EQ(surface->targetColorTexture->GetUsage(), 7u) << c.name;
        }
        ASSERT_EQ(bool(surface->targetAAColorTexture), c.aaSamples != 0) << c.name;
        if (c.aaSamples != 0)
        {
            EXPECT_EQ(surface->targetAAColorTexture->GetSampleCount(), c.aaSamples) << c.name;
            EXPECT_EQ(surface->targetAAColorTexture->GetPixelFormat(), format) << c.name;
            EXPECT_EQ(surface->targetAAColorTexture->GetLabel(), "targetAAColorRT") << c.name;
        }
        EXPECT_EQ(surface->depthTexture->GetPixelFormat(), MTLPixelFormat::Depth32Float) << c.name;
        EXPECT_EQ(surface->stencilTexture->GetPixelFormat(), MTLPixelFormat::Stencil8) << c.name;
        EXPECT_EQ(surface->depthTexture->GetWidth(), c.width) << c.name;
        // Metal needs one sample count across a pass's attachments, so depth follows the
        // multisampled colour texture, or has 1 where there is none.
        EXPECT_EQ(surface->depthTexture->GetSampleCount(), c.aaSamples != 0 ? c.aaSamples : 1u) << c.name;

        // A frame: the records point at the drawable where no target texture
        // takes the frame.
        routines().StartFrame(*record);
        ASSERT_TRUE(surface->drawable) << c.name;
        // A plain pointer, used only until EndFrame lets the drawable go.
        MTLTexture* drawable = surface->drawable->GetTexture();
        EXPECT_EQ(Record(record->systemColorBuffer).texture, drawable) << c.name;
        RenderSurfaceMetal& engine = Record(record->engineColorBuffer);
        EXPECT_EQ(engine.width, int(c.width)) << c.name;
        if (c.aaSamples != 0)
        {
            // With samples, the first texture is the one drawn into and the second receives the
            // resolve: the target in the 32 x 16 case, the drawable at 64 x 32.
            EXPECT_EQ(engine.texture, surface->targetAAColorTexture.Get()) << c.name;
            EXPECT_EQ(engine.secondTexture, c.target ? surface->targetColorTexture.Get() : drawable) << c.name;
        }
        else
            EXPECT_EQ(engine.texture, c.target ? surface->targetColorTexture.Get() : drawable) << c.name;
        // Depth and stencil are separate textures here, so the one depth record carries both.
        EXPECT_EQ(Record(record->engineDepthBuffer).texture, surface->depthTexture.Get()) << c.name;
        EXPECT_EQ(Record(record->engineDepthBuffer).secondTexture, surface->stencilTexture.Get()) << c.name;
        routines().EndFrame(*record);
        EXPECT_FALSE(surface->drawable) << c.name;
        EXPECT_FALSE(surface->systemColorTexture) << c.name;
    }
}

TEST_F(MetalSurfaceFixture, TexturesGoWithoutUsageWhereTheDescriptorHasNone)
{
    // Must come before Build, as usage is settled when the textures are made.
    SetTextureUsageSupportedMTL(false);
    Build(32, 16, 4, false);
    EXPECT_EQ(surface->targetColorTexture->GetUsage(), MTLTextureDescriptor().usage);
    EXPECT_EQ(surface->targetAAColorTexture->GetUsage(), MTLTextureDescriptor().usage);
}

class MetalSurfacesOnAnOldDevice : public MetalSurfaceFixture
{
protected:
    // The mask is 2 + 16, so 1 and 4 samples are supported but 2 is not.
    MetalSurfacesOnAnOldDevice() : MetalSurfaceFixture((1u << 1) | (1u << 4)) {}
};

TEST_F(MetalSurfacesOnAnOldDevice, AnUnsupportedSampleCountBecomesFour)
{
    Build(64, 32, 2, false);
    ASSERT_TRUE(surface->targetAAColorTexture);
    EXPECT_EQ(surface->targetAAColorTexture->GetSampleCount(), 4u);
    // Depth must take the replaced count too, not the 2 that was asked for.
    EXPECT_EQ(surface->depthTexture->GetSampleCount(), 4u);
    EXPECT_TRUE(SupportsSampleCount(*OmbraGetMetalDevice(), 4));
    EXPECT_FALSE(SupportsSampleCount(*OmbraGetMetalDevice(), 2));
}

// What a running shell shows the render delegate of its Metal main display.
class MetalDelegate : public RenderPluginDelegate
{
public:
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        // Zeros are passed on as they are; the first shell case relies on them to get the screen's
        // size without samples.
        params->targetWidth = targetWidth;
        params->targetHeight = targetHeight;
        params->sampleCount = samples;
    }
    void OnFrameResolved() override
    {
        // The counters grow with each call, while the other fields keep the values of the latest
        // frame.
        ++frames;
        api = GetMainDisplaySurface()->api;
        OmbraDisplaySurfaceMTL* surface = &GetDisplaySurfaceMTL(*GetMainDisplaySurface());
        graphicsApi = g_GfxShellHooks->GetGraphicsApi();
        // Without a device the renderer is -1, so the check below stops before the cast to the
        // Metal device.
        GfxDevice* device = GetUncheckedRealGfxDevice();
        renderer = device != nullptr ? device->GetRenderer() : -1;
        // The target's image was drawn onto this frame's drawable.
        if (renderer == 16 && surface->systemColorTexture &&
            static_cast<GfxDeviceMetal*>(device)->GetDisplayBlitter().GetTarget() == surface->systemColorTexture.Get())
            ++blits;
        // These references keep the device and the layer alive after the shell has ended, when the
        // test reads their counts and errors.
        metalDevice = Ref<MTLDevice>(OmbraGetMetalDevice());
        layer = surface->layer;
        // Read during the frame, since EndFrame clears the system colour texture.
        drawableWidth = surface->systemColorTexture ? int(surface->systemColorTexture->GetWidth()) : 0;
        if (surface->targetColorTexture)
            targetWidth = int(surface->targetColorTexture->GetWidth());
        if (surface->targetAAColorTexture)
            aaSamples = int(surface->targetAAColorTexture->GetSampleCount());
    }

    int targetWidth = 0, targetHeight = 0, samples = 0;
    int frames = 0, blits = 0, api = 0, graphicsApi = 0, renderer = 0, drawableWidth = 0, aaSamples = 0;
    // C++ destroys members in reverse order of declaration, so this must stay above the layer.
    Ref<MTLDevice> metalDevice;  // released after the layer, which points at it
    Ref<CAMetalLayer> layer;
};

class MetalController : public OmbraAppController
{
public:
    void ShouldAttachRenderDelegate() override { SetRenderDelegate(delegate.get()); }
    // Owned by the controller, which outlives the run, so the test can still read it afterwards.
    std::shared_ptr<MetalDelegate> delegate = std::make_shared<MetalDelegate>();
};

TEST(MetalShell, TheShellRendersFramesThroughTheMetalDevice)
{
    struct Case
    {
        const char* name;
        int targetWidth, targetHeight, samples;
        int expectedTarget, expectedSamples;
    };
    const Case cases[] = {
        {"the screen's size: into the drawable", 0, 0, 0, 0, 0},
        {"half size, 4 samples: through the target, blitted", 160, 240, 4, 160, 4},
    };
    for (const Case& c : cases)
    {
        // A fresh bundle, controller and delegate for each case, so the counters start at zero.
        ShellBundle bundle;
        MetalController controller;
        controller.delegate->targetWidth = c.targetWidth;
        controller.delegate->targetHeight = c.targetHeight;
        controller.delegate->samples = c.samples;
        testing::internal::CaptureStdout();
        const int status = RunShell(controller, bundle.Path(), {"-gfx-api", "metal", "--frames", "20"});
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0) << c.name << "\n" << output;
        const MetalDelegate& seen = *controller.delegate;
        EXPECT_GT(seen.frames, 10) << c.name;
        EXPECT_EQ(seen.api, apiMetal) << c.name;
        EXPECT_EQ(seen.graphicsApi, 4) << c.name;
        EXPECT_EQ(seen.renderer, 16) << c.name;
        EXPECT_EQ(seen.targetWidth, c.expectedTarget) << c.name;
        EXPECT_EQ(seen.aaSamples, c.expectedSamples) << c.name;
        // With a target each resolved frame must have been drawn onto its drawable; without one
        // there must be no blit at all.
        EXPECT_EQ(seen.blits, c.expectedTarget != 0 ? seen.frames : 0) << c.name;
        ASSERT_TRUE(seen.layer) << c.name;
        EXPECT_GT(seen.drawableWidth, 0) << c.name;
        EXPECT_GT(seen.layer->GetPresentedCount(), 10u) << c.name;
        MTLDrawableSize size;
        EXPECT_FALSE(seen.layer->GetPresentedImage(size).empty()) << c.name;
        // The size is filled in by GetPresentedImage above, so this check has to follow it.
        EXPECT_EQ(int(size.width), seen.drawableWidth) << c.name;
        const std::vector<std::string> errors = seen.metalDevice->GetValidationErrors();
        EXPECT_TRUE(errors.empty()) << c.name << ": " << (errors.empty() ? "" : errors.front());
    }
}

}  // namespace metal_surfaces_tests
