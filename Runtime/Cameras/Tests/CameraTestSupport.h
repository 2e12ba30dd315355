#pragma once
// What the blit and built-in material tests share: the material fixture
// (recording device, pass state, name map, error shader) with the texture
// objects installed, render-texture capabilities, a stand-in camera, and a
// device that keeps the vertex program of every pass applied, so traces
// show which pass drew.

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Tests/Material/MaterialTestSupport.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/RenderTextureCameraServices.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace camera_test
{
using namespace material_test;

// Logs "Apply(<vertex code>)" for every pass application.
class PassTracingDevice : public shaderlab_test::ProgramRecordingDevice
{
public:
    using ProgramRecordingDevice::ProgramRecordingDevice;
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const std::uint8_t* const* blocks) override
    {
        if (auto* vertex = static_cast<shaderlab_test::FakeGpuProgram*>(programs[kShaderStageVertex]))
            Append("Apply(" + vertex->code + ")");
        ProgramRecordingDevice::SetShadersThreadable(programs, parameters, blocks);
    }
};

class CameraTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        InstallTextureObjects();
        GraphicsCaps& caps = GetGraphicsCaps();
        render_texture_test_support::AllowRenderTextures(caps);
        caps.hasMultisampledRenderTextures = true;
        traced.SetBackBufferSize(640, 480);
        m_PreviousDevice = SetGfxDevice(&traced);
        m_PreviousCameras = g_RenderTextureCameraServices.Set(&cameras);
        RenderTexture::SetActive(nullptr);
    }
    void TearDown() override
    {
        g_RenderTextureCameraServices.Set(m_PreviousCameras);
        object_test_support::DestroyEveryLiveObject();
        SetGfxDevice(m_PreviousDevice);
        RemoveTextureObjects();
        MaterialTest::TearDown();
    }

    // A shader of one subshader whose passes are named after their index
    // ("<name>:0", "<name>:1", ...).
    static SerializedShader PassesShader(const char* name, int passCount)
    {
        std::vector<SerializedPass> passes;
        for (int i = 0; i < passCount; ++i)
            passes.push_back(NormalPass("", std::string(name) + ":" + std::to_string(i)));
        return Named(name, {SubShaderOf(std::move(passes))});
    }

    static RenderTexture* MakeRenderTexture(int width, int height, int antiAliasing = 1)
    {
        RenderTexture* texture = Make<RenderTexture>();
        texture->AwakeFromLoad(kAwakeCreatedFromCode);
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetAntiAliasing(antiAliasing);
        return texture;
    }

    // The log with addresses renumbered, from the given operation names only.
    std::vector<std::string> TraceOf(std::initializer_list<const char*> names) const
    {
        std::vector<std::string> trace;
        for (const std::string& line : CanonicalizeGfxTrace(traced.GetLog()))
            for (const char* name : names)
                if (line.rfind(std::string(name) + "(", 0) == 0)
                    trace.push_back(line);
        return trace;
    }

    PassTracingDevice traced{kGfxRendererOpenGLES3x};
    render_texture_test_support::StandInCameras cameras;

private:
    GfxDevice* m_PreviousDevice = nullptr;
    RenderTextureCameraServices* m_PreviousCameras = nullptr;
};
}  // namespace camera_test
