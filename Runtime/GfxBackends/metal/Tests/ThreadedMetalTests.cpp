/*
 * One scene is played twice, first straight on the Metal engine device and then through the
 * threaded client, and both runs must ask the GPU for the same work. The shell keeps the presented
 * command buffers of each run, Describe turns their passes into text, and the two texts are
 * compared. Each run has to be finished and idle before its buffers are read, and the buffers are
 * cleared in between because the shell outlives both devices.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Jobs/JobSystem.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/GfxBackends/metal/Tests/MetalDeviceTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace threaded_metal_tests
{
using namespace metal_device_test_support;

// What the GPU was asked to do, pass by pass, in words.
std::string Describe(const std::vector<Ref<MTLCommandBuffer>>& frames)
{
    // The text holds sizes, actions, colours and states, which repeat from run to run. Addresses
    // are left out, since they would differ even for equal work.
    std::ostringstream out;
    for (const Ref<MTLCommandBuffer>& frame : frames)
    {
        out << "frame\n";
        for (const PassRecord& pass : frame->GetPasses())
        {
            if (const auto* render = std::get_if<RenderPassRecord>(&pass))
            {
                // The first colour attachment stands for the pass; one without a texture is
                // written as 0x0.
                const AttachmentRecord& color = render->colorAttachments[0];
                out << " render " << (color.texture ? color.texture->GetWidth() : 0) << "x"
                    << (color.texture ? color.texture->GetHeight() : 0) << " load " << int(color.loadAction)
                    << " store " << int(color.storeAction) << " clear " << color.clearColor.red << ","
                    << color.clearColor.green << " depth " << int(render->depthAttachment.loadAction) << "\n";
                // A draw without a scissor prints -1, which keeps it apart from a scissor that
                // starts at row 0.
                for (const DrawRecord& draw : render->draws)
                    out << "  draw " << draw.vertexCount << " viewport " << draw.state.viewport.originX << ","
                        << draw.state.viewport.originY << "," << draw.state.viewport.width << ","
                        << draw.state.viewport.height << " scissor "
                        << (draw.state.scissor ? int(draw.state.scissor->y) : -1) << "\n";
            }
            else if (std::holds_alternative<BlitPassRecord>(pass))
            {
                out << " blit\n";
            }
        }
    }
    return out.str();
}

class MetalBehindTheClient : public MetalDeviceTest
{
protected:
    MetalBehindTheClient()
    {
        // The job system may already exist in this process. The flag records whether this fixture
        // made it, so the destructor does not take down one that belongs to others.
        if (GetJobQueue() == nullptr)
        {
            CreateJobSystem();
            m_OwnsJobSystem = true;
        }
        InitializeFastPropertyNames();
        InstallGfxDeviceMetal();
    }
    ~MetalBehindTheClient() override
    {
        RemoveGfxDeviceMetal();
        if (m_OwnsJobSystem)
            DestroyJobSystem();
    }

    // A frame: clears, a viewport and scissor on the back buffer, a clear
    // drawn inside the pass, a render texture cleared, and present.
    static void Scene(GfxDevice& device)
    {
        for (int frame = 0; frame < 3; ++frame)
        {
            device.BeginFrame();
            device.Clear(kGfxClearAll, ColorRGBAf{0.25f, 0.5f, 0.0f, 1.0f}, 1.0f, 0);
            device.SetViewport(RectInt{4, 2, 20, 10});
            // The viewport and the 8 x 8 scissor are set after the first clear and before the
            // second. The second clear may then touch only part of the target, which a load action
            // cannot do, so it becomes a draw.
            device.SetScissorRect(RectInt{0, 0, 8, 8});
            device.Clear(kGfxClearColor, ColorRGBAf{1.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
            // Without this the scissor would still be on when the render texture is cleared.
            device.DisableScissor();
            RenderSurfaceHandle target = device.CreateRenderColorSurface(0, 16, 16, 1, 1, 2, 0, 0);
            RenderSurfaceHandle targetDepth = device.CreateRenderDepthSurface(0, 16, 16, 1, 1, 2, 1, 0);
            RenderTargetSetup setup;
            setup.color[0] = target.object;
            setup.depth = targetDepth.object;
            setup.colorCount = 1;
            device.SetRenderTargets(setup);
            device.Clear(kGfxClearColor, ColorRGBAf{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
            RenderTargetSetup back;
            back.color[0] = device.GetBackBufferColorSurface().object;
            back.depth = device.GetBackBufferDepthSurface().object;
            back.colorCount = 1;
            // The back buffer is bound again before the two surfaces are destroyed, so neither is
            // a current target at that moment.
            device.SetRenderTargets(back);
            device.DestroyRenderSurface(target);
            device.DestroyRenderSurface(targetDepth);
            device.EndFrame();
            device.PresentFrame();
        }
    }

    bool m_OwnsJobSystem = false;
};

TEST_F(MetalBehindTheClient, TheSameSceneGivesTheSameGpuWorkDirectAndThreaded)
{
    testsupport::DeadlockGuard guard("metal behind the threaded client");
    Scene(CreateDevice());
    // The direct device is gone before the client is made, so the two do not share the shell at
    // the same time.
    DestroyDevice();
    Mtl().WaitUntilIdle();
    const std::string direct = Describe(Shell().frames);
    Shell().frames.clear();
    // Two empty descriptions would also be equal. Finding the six-vertex draw shows that the
    // direct run really recorded the scene.
    ASSERT_NE(direct.find("draw 6"), std::string::npos) << direct;

    GfxDeviceClient* client = CreateGfxDeviceClient(kGfxRendererMetal, kGfxCreateRenderThread, 1u << 20);
    ASSERT_NE(client, nullptr);
    Scene(*client);
    // Scene can return before the render thread has worked through its commands. They are finished
    // here, before the client is deleted and the buffers are read.
    client->FinishRendering();
    delete client;
    Mtl().WaitUntilIdle();
    const std::string threaded = Describe(Shell().frames);
    Shell().frames.clear();
    EXPECT_EQ(direct, threaded);
}
}  // namespace threaded_metal_tests
