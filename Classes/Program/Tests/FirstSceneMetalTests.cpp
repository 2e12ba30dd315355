// The first scene on the Metal back end over its stand-in: the shell run in
// this process as the player runs it ("-gfx-api metal", headless, the
// player's data), and the GPU work of one frame after the engine's splash --
// render passes, pipeline states, bound buffers and textures, draw calls per
// pass, objects numbered in creation order -- compared with the checked-in
// trace Data/first-scene-metal.trace. OMBRA_UPDATE_GOLDEN set in the
// environment rewrites the trace from the run: read it before committing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/Ombra/MetalSurfaces.h"
#include "Classes/Ombra/RenderPluginDelegate.h"
#include "Classes/OmbraAppController.h"
#include "Classes/Program/Tests/FirstSceneSupport.h"
#include "Classes/Tests/ShellTestSupport.h"
#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalTrace.h"

namespace first_scene_metal_tests
{
using namespace first_scene;

constexpr int kTracedFrame = 200;
constexpr const char* kTrace = "Data/first-scene-metal.trace";

// Keeps the command buffer of the traced frame as the displays present it
// (on the thread that drives the device).
class FrameDelegate final : public RenderPluginDelegate
{
public:
    void OnFrameResolved() override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (++m_Frames == kTracedFrame)
            m_Traced = metal::Ref<metal::MTLCommandBuffer>(GetFrameCommandBufferMTL());
    }
    metal::Ref<metal::MTLCommandBuffer> Traced()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Traced;
    }
    int Frames()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Frames;
    }

private:
    std::mutex m_Lock;
    int m_Frames = 0;
    metal::Ref<metal::MTLCommandBuffer> m_Traced;
};

class FrameController final : public OmbraAppController
{
public:
    void ShouldAttachRenderDelegate() override { SetRenderDelegate(&delegate); }
    FrameDelegate delegate;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

TEST(FirstSceneMetal, TheFramesGpuWorkMatchesItsCheckedInTrace)
{
    TemporaryFolder bundle("metal");
    FrameController controller;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status =
        shell_test::RunShell(controller, bundle.Path().string(),
                             {"-gfx-api", "metal", "--frames", std::to_string(kTracedFrame + 5), "--screen",
                              std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight), "--data-folder",
                              (fs::path(OMBRA_PLAYER_FOLDER) / "Data").string()});
    const std::string errors = testing::internal::GetCapturedStderr();
    // Warnings and errors would be on the error stream.
    const std::string output = testing::internal::GetCapturedStdout() + errors;
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(errors, "");
    EXPECT_NE(output.find("Initializing Metal device caps"), std::string::npos) << output;
    for (const char* noise : {"(Filename:", "quarn error", "WARNING: Shader"})
        EXPECT_EQ(output.find(noise), std::string::npos) << "a warning or an error:\n" << output;
    EXPECT_EQ(output.find("Metal: "), std::string::npos) << "the Metal back end reported a problem:\n" << output;
    EXPECT_GE(controller.delegate.Frames(), kTracedFrame);
    const metal::Ref<metal::MTLCommandBuffer> frame = controller.delegate.Traced();
    ASSERT_TRUE(frame) << "the traced frame was presented";
    frame->WaitUntilCompleted();

    // The back end's scratch pages: how many the pool has made by this
    // frame depends on how far the GPU thread lagged behind.
    metal::MetalTraceOptions options;
    options.pooledLabelPrefixes = {"ScratchBuffer"};
    const std::vector<std::string> trace = metal::DescribeCommandBuffers({frame.Get()}, options);
    std::string text;
    for (const std::string& line : trace)
        text += line + "\n";
    if (std::getenv("OMBRA_UPDATE_GOLDEN") != nullptr)
        WriteFile(kTrace, text);
    const std::vector<std::string> expected = Lines(ReadFile(kTrace));
    ASSERT_FALSE(expected.empty()) << "the checked-in trace " << kTrace << " (tests run in their Tests folder)";
    // The first line that differs, then the whole comparison.
    for (size_t i = 0; i < std::min(trace.size(), expected.size()); ++i)
        if (trace[i] != expected[i])
        {
            ADD_FAILURE() << "line " << i + 1 << " differs:\n  expected: " << expected[i]
                          << "\n  actual:   " << trace[i];
            break;
        }
    EXPECT_EQ(trace.size(), expected.size());

    // What the trace shows, whatever the checked-in file holds: render passes
    // into the shadow map, the camera's depth texture and the screen-space
    // mask before the pass into the display's drawable, where the scene's
    // objects and the sky are drawn.
    int renderPasses = 0;
    for (const std::string& line : trace)
        renderPasses += line.rfind("render pass", 0) == 0 ? 1 : 0;
    EXPECT_GE(renderPasses, 4) << text;
}
}  // namespace first_scene_metal_tests
