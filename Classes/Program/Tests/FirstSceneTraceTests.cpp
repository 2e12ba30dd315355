// The first scene of the player's data booted in this process on the
// recording device, the way the player boots it (every start-up row, the
// global managers, the first scene), frames stepped at a fixed 60 Hz (the
// engine's splash on the same virtual clock). A frame after the splash is
// the scene's alone: its device calls, with the programs of the shaders
// named, show the passes of the forward path in their order, and two boots
// give the same canonical trace of that frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/EffectDefinitions.h"
#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Drawing/SplashScreen.h"
#include "Runtime/ObjectModel/Modules/IAudio.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerLoopSteps.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/RenderLoops/Common/RenderLoopsHooks.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTraceSupport.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Tools/DataBuilder/Tests/PlayerTestData.h"

namespace first_scene_trace_tests
{
constexpr int kTracedFrame = 200;

int s_Frame = 0;
double FrameClock()
{
    return s_Frame / 60.0;
}

// "0x..." as the recording device prints a pointer.
std::string Address(const void* pointer)
{
    char text[32];
    std::snprintf(text, sizeof(text), "0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(pointer));
    return text;
}

// Every GPU program of every variant of the named shader's passes:
// "<shader>/<pass>".
void NameShaderPrograms(const char* shaderName, std::map<std::string, std::string>& names)
{
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<Shader>(), shaders, true);
    for (Object* object : shaders)
    {
        auto* shader = static_cast<Shader*>(object);
        const ShaderLab::RuntimeShader* form = shader->GetShaderLabShader();
        if (form == nullptr || std::string(shader->GetName()) != shaderName)
            continue;
        for (int s = 0; s < form->GetSubShaderCount(); ++s)
        {
            const ShaderLab::SubShader& subShader = form->GetSubShader(s);
            for (int p = 0; p < subShader.GetPassCount(); ++p)
            {
                const ShaderLab::Pass& pass = *subShader.GetPass(p);
                const std::string name = std::string(shaderName) + "/" +
                                         (pass.m_Name.empty() ? std::to_string(p) : std::string(pass.m_Name.c_str()));
                for (const int slot : {ShaderLab::kProgramSlotVertex, ShaderLab::kProgramSlotFragment})
                    if (const ShaderLab::Program* program = pass.m_State.GetProgram(slot))
                        for (int v = 0; v < program->GetVariantCount(); ++v)
                            if (const GpuProgram* gpu = program->GetVariant(v)->GetGpuProgram())
                                names[Address(gpu)] = name;
            }
        }
    }
}

// The lines with the named programs' addresses replaced by their names.
std::vector<std::string> WithProgramNames(const std::vector<std::string>& log,
                                          const std::map<std::string, std::string>& names)
{
    static const std::regex address("0x[0-9a-f]+");
    std::vector<std::string> named;
    for (const std::string& line : log)
    {
        std::string out;
        std::size_t last = 0;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), address); it != std::sregex_iterator(); ++it)
        {
            out.append(line, last, std::size_t(it->position()) - last);
            const auto found = names.find(it->str());
            out += found != names.end() ? "[" + found->second + "]" : it->str();
            last = std::size_t(it->position() + it->length());
        }
        out.append(line, last, std::string::npos);
        named.push_back(std::move(out));
    }
    return named;
}

class FirstSceneOnTheRecordingDevice : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(OMBRA_PLAYER_FOLDER) / "Data/level0"))
            << "the player's data is built";
        m_PreviousClock = Ombra::SplashScreen::SetClock(&FrameClock);
    }
    void TearDown() override
    {
        ShutDown();
        Ombra::SplashScreen::SetClock(m_PreviousClock);
    }

    // Boots the player on the built data, on a recording device whose
    // capabilities are those of an OpenGL ES 3 device with shadows.
    void Boot()
    {
        ResetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles.supportedProgramTypes[0] = 4;
        caps.gles.supportedProgramTypeCount = 1;
        caps.hasShadows = caps.hasDepthTextures = caps.hasNativeDepthTexture = caps.hasNativeShadowMap = true;
        caps.videoMemoryMB = 1024.0f;
        caps.shaderCaps = 40;
        render_texture_test_support::AllowRenderTextures(caps);
        m_Device = std::make_unique<render_loop_trace::ProgramRecordingDevice>(kGfxRendererOpenGLES3x);
        s_Frame = 0;
        m_Player.Boot(OMBRA_PLAYER_FOLDER, m_Device.get());
        m_Booted = true;
        if (TimeManager* time = GetTimeManagerPtr())
            time->SetCaptureFramerate(60);
    }

    // Runs the frames up to the traced one; its device calls, with the
    // programs of the scene's shaders named.
    std::vector<std::string> TraceFrame()
    {
        for (s_Frame = 1; s_Frame < kTracedFrame; ++s_Frame)
            PlayerLoop();
        m_Device->ClearLog();
        PlayerLoop();
        return CanonicalizeGfxTrace(WithProgramNames(m_Device->GetLog(), Names()));
    }

    // The programs of the scene's shaders by name.
    static std::map<std::string, std::string> Names()
    {
        std::map<std::string, std::string> names;
        for (const char* shader : {"Lit", "Skybox/Procedural", "Hidden/Internal-ScreenSpaceShadows"})
            NameShaderPrograms(shader, names);
        return names;
    }

    void ShutDown()
    {
        if (!m_Booted)
            return;
        m_Player.ShutDown();
        m_Device.reset();
        ResetGraphicsCaps();
        m_Booted = false;
    }

    player_test_data::InProcessPlayer m_Player;
    std::unique_ptr<render_loop_trace::ProgramRecordingDevice> m_Device;
    bool m_Booted = false;
    Ombra::SplashScreen::Clock m_PreviousClock = nullptr;
};

// The first line at or after `from` that starts with `prefix` and holds
// `part`; the end when there is none.
std::vector<std::string>::const_iterator Find(const std::vector<std::string>& trace,
                                              std::vector<std::string>::const_iterator from, const std::string& prefix,
                                              const std::string& part = "")
{
    return std::find_if(from, trace.end(), [&](const std::string& line) {
        return line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos;
    });
}

// The draws (DrawBuffers, and immediate geometry) in [first, last) made
// with the program of the most recent SetShadersThreadable.
std::vector<std::string> ProgramsOfDraws(std::vector<std::string>::const_iterator first,
                                         std::vector<std::string>::const_iterator last)
{
    std::vector<std::string> programs;
    std::string current = "none";
    for (auto line = first; line != last; ++line)
    {
        if (line->rfind("SetShadersThreadable(", 0) == 0)
            current = line->substr(line->find('(') + 1, line->find(',') - line->find('(') - 1);
        else if (line->rfind("DrawBuffers(", 0) == 0)
            programs.push_back(current);
    }
    return programs;
}

TEST_F(FirstSceneOnTheRecordingDevice, EveryRenderLoopHookIsInstalled)
{
    Boot();
    ASSERT_FALSE(HasFailure());
    // The player's start-up installed the render loops' implementation ...
    ASSERT_EQ(g_RenderLoopHooks.GetInstalled(), &GetRenderLoopsHooks());
    // ... and it answers every entry of the table itself: each member names
    // the implementation's own function, not the table's do-nothing one.
#define OMBRA_EXPECT_HOOK(entry)                                                                          \
    static_assert(!std::is_same_v<decltype(&RenderLoopsHooks::entry), decltype(&RenderLoopHooks::entry)>, \
                  #entry " is not installed by the render loops")
    OMBRA_EXPECT_HOOK(CreateRenderLoop);
    OMBRA_EXPECT_HOOK(DestroyRenderLoop);
    OMBRA_EXPECT_HOOK(RunCameraRenderLoop);
    OMBRA_EXPECT_HOOK(FinishRenderLoop);
    OMBRA_EXPECT_HOOK(CleanupRenderLoop);
    OMBRA_EXPECT_HOOK(CullCullingGroups);
    OMBRA_EXPECT_HOOK(ScheduleRendererLightCulling);
    OMBRA_EXPECT_HOOK(PrepareShadowCullData);
    OMBRA_EXPECT_HOOK(ScheduleShadowCasterCulling);
    OMBRA_EXPECT_HOOK(AreRealtimeShadowsEnabled);
    OMBRA_EXPECT_HOOK(DrawSkybox);
    OMBRA_EXPECT_HOOK(DepthPass);
    OMBRA_EXPECT_HOOK(ReplacementPass);
    OMBRA_EXPECT_HOOK(RenderGUILayerElements);
    OMBRA_EXPECT_HOOK(DrawGUITexture);
    OMBRA_EXPECT_HOOK(PrecalcLightValues);
    OMBRA_EXPECT_HOOK(GetLightBakeFlags);
#undef OMBRA_EXPECT_HOOK
    // A hook the program relies on answers as the render loops do: the
    // quality level's shadows are on for the scene's sun.
    EXPECT_TRUE(g_RenderLoopHooks->AreRealtimeShadowsEnabled(true));
}

// The project's audio settings start the kit: the game's bank rate and
// buffer length, on the manual output of a program without a host
// application; every frame's audio step reaches the manager.
TEST_F(FirstSceneOnTheRecordingDevice, TheAudioManagerStartsOnTheProjectsSettings)
{
    Boot();
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(GetAudioModule(), nullptr);
    EXPECT_FALSE(GetAudioModule()->IsAudioDisabled());
    AudioManager* audio = GetAudioManagerPtr();
    ASSERT_NE(audio, nullptr);
    AudioKit::System* system = audio->GetAudioKitSystem();
    ASSERT_NE(system, nullptr);
    int rate = 0;
    ASSERT_EQ(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr), AudioKit::OK);
    EXPECT_EQ(rate, 24000);
    unsigned int length = 0;
    int buffers = 0;
    ASSERT_EQ(system->getDSPBufferSize(&length, &buffers), AudioKit::OK);
    EXPECT_EQ(length, 512u);
    AudioKit::OutputType output = AudioKit::OUTPUTTYPE_AUTODETECT;
    ASSERT_EQ(system->getOutput(&output), AudioKit::OK);
    EXPECT_EQ(output, AudioKit::OUTPUTTYPE_MANUAL);
    EXPECT_EQ(audio->GetVolume(), 1.0f);
    GetAudioEffectHost().stateBits = 0;
    PlayerLoop();
    EXPECT_EQ(GetAudioEffectHost().stateBits.load(), kAudioEffectHostPlaying);
}

// One frame of the scene, in the order the forward path draws it: the
// directional light's shadow map (its atlas cleared, the casters drawn with
// the lit shader's caster pass), the screen-space shadow collection (its
// mask cleared, one full-screen quad of the collection shader), the opaque
// forward pass (the plane, the cubes and the sphere with the lit shader's
// base pass), the skybox (one draw of its sphere), and the transparent pass
// with nothing in it: no draw follows the sky.
TEST_F(FirstSceneOnTheRecordingDevice, AFrameDrawsTheForwardPassesInOrder)
{
    Boot();
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string> trace = TraceFrame();
    ASSERT_FALSE(trace.empty());
    const auto shadows = Find(trace, trace.begin(), "BeginShadowRendering(");
    ASSERT_NE(shadows, trace.end()) << "the light's shadow map";
    const auto mapCleared = Find(trace, shadows, "Clear(7, (1 1 1 1), 1, 0)");
    const auto mask = Find(trace, shadows, "Clear(1, (1 0 1 0), 1, 0)");
    ASSERT_NE(mapCleared, trace.end());
    ASSERT_NE(mask, trace.end()) << "the screen-space mask";
    const auto quad = Find(trace, mask, "ImmediateEnd(");
    ASSERT_NE(quad, trace.end());
    const auto collection = Find(trace, mask, "SetShadersThreadable(", "[Hidden/Internal-ScreenSpaceShadows/");
    EXPECT_LT(collection, quad) << "the quad is drawn with the collection shader";
    const auto opaque = Find(trace, quad, "SetShadersThreadable(", "[Lit/FORWARD]");
    ASSERT_NE(opaque, trace.end()) << "the opaque forward pass";
    const auto sky = Find(trace, opaque, "SetShadersThreadable(", "[Skybox/Procedural/");
    ASSERT_NE(sky, trace.end()) << "the skybox";
    const auto end = Find(trace, sky, "EndFrame(");
    ASSERT_NE(end, trace.end());

    EXPECT_EQ(ProgramsOfDraws(mapCleared, mask),
              std::vector<std::string>(ProgramsOfDraws(mapCleared, mask).size(), "[Lit/SHADOWCASTER]"))
        << "only casters in the shadow map";
    EXPECT_GE(ProgramsOfDraws(mapCleared, mask).size(), 4u) << "the cubes and the sphere cast (the ground does not)";
    EXPECT_EQ(ProgramsOfDraws(opaque, sky), std::vector<std::string>(5, "[Lit/FORWARD]"))
        << "the ground, three cubes and the sphere";
    EXPECT_EQ(ProgramsOfDraws(sky, end), std::vector<std::string>{"[Skybox/Procedural/0]"})
        << "one sky, then the transparent pass draws nothing";
    EXPECT_GT(Find(trace, sky, "ImmediateEnd("), end) << "nothing drawn after the sky";
}

// The frame's rendering, from the start of the device frame to its present;
// the number of the frame that ends (a count of renders) left out.
std::vector<std::string> RenderedPart(const std::vector<std::string>& trace)
{
    const auto begin = std::find(trace.begin(), trace.end(), "BeginFrame()");
    const auto end = std::find(begin, trace.end(), "PresentFrame()");
    std::vector<std::string> part(begin, end == trace.end() ? end : end + 1);
    for (std::string& line : part)
        if (line.rfind("ResetDynamicResources(", 0) == 0)
            line = "ResetDynamicResources(the frame's number)";
    return part;
}

// The same frame rendered twice in a row gives the same canonical trace:
// the culling, sorting and shadow jobs decide nothing by timing, and nothing
// of one render leaks into the next.
TEST_F(FirstSceneOnTheRecordingDevice, TheSameFrameGivesTheSameTraceTwice)
{
    Boot();
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string> first = RenderedPart(TraceFrame());
    m_Device->ClearLog();
    PlayerRenderFrame(true);
    const std::vector<std::string> second =
        RenderedPart(CanonicalizeGfxTrace(WithProgramNames(m_Device->GetLog(), Names())));
    ASSERT_GT(first.size(), 50u);
    EXPECT_EQ(first, second);
}
}  // namespace first_scene_trace_tests
