// The real player boots from the data builder's output: "globalgamemanagers"
// with the start-up managers and the script manager, "level0" with a game
// object whose script component names a managed class of this program and
// holds values for its fields. The player starts headless on the recording
// device, loads the first scene, runs frames and shuts down; the script hears
// its life cycle in order, finds the builder's values in Awake and receives
// the engine's messages (focus, quit) through the message handler.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/MeshRendering/Sprites/Sprite.h"
#include "Runtime/ObjectModel/Types/ClassTable.h"
#include "Runtime/OnlineServices/Networking/NetworkManager.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Platform/ScreenManager.h"
#include "Runtime/Player/Resources/BuiltinResourceManager.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/Tests/PlayerTestData.h"

QUARN_IMAGE("PlayerBootTests.dll", "PlayerBootTests");

namespace PlayerBootTests
{
inline std::vector<std::string> g_Calls;
// The serialized fields as Awake saw them.
inline std::string g_FieldsInAwake;
// Set: OnApplicationQuit clears both quit requests (the quit is cancelled).
inline bool g_CancelQuit = false;

class Commuter final : public OmbraEngine::QuarnBehaviour
{
public:
    std::int32_t stops = 0;
    quarn::Ref<quarn::String> line;
    quarn::Ref<OmbraEngine::Transform> anchor;

    void Construct() { g_Calls.push_back("constructor"); }
    void Awake()
    {
        g_Calls.push_back("Awake");
        g_FieldsInAwake = std::to_string(stops) + " " + (line ? line->ToUtf8() : std::string("-")) +
                          (anchor ? " anchored" : " loose");
    }
    void OnEnable() { g_Calls.push_back("OnEnable"); }
    void Start() { g_Calls.push_back("Start"); }
    void Update() { g_Calls.push_back("Update"); }
    void OnApplicationFocus(bool focused) { g_Calls.push_back(focused ? "focused" : "unfocused"); }
    void OnApplicationQuit()
    {
        g_Calls.push_back("OnApplicationQuit");
        if (InputManager* input = GetInputManagerPtr(); input != nullptr && g_CancelQuit)
        {
            input->SetShouldQuit(false);
            input->SetShouldStopPlayer(false);
        }
    }

    QUARN_CLASS("PlayerBootTests", Commuter, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(stops);
        QUARN_FIELD(line);
        QUARN_FIELD(anchor);
        QUARN_CONSTRUCTOR(Construct);
        QUARN_METHOD(Awake);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(Start);
        QUARN_METHOD(Update);
        QUARN_METHOD(OnApplicationFocus);
        QUARN_METHOD(OnApplicationQuit);
    }
};
}  // namespace PlayerBootTests

namespace player_boot_tests
{
using namespace player_test_data;

// The project's global managers with the test assembly and its script.
std::string GlobalManagersContent()
{
    return GlobalManagersWithScripts("PlayerBootTests", R"({"ref": "Commuter Script"})",
                                     ScriptAsset("Commuter Script", 100, "Commuter", "PlayerBootTests"));
}

const char* kScene = R"({"objects": [
  {"name": "Commuter", "class": "GameObject", "fields": {
     "m_Component": [{"component": {"ref": "Commuter Transform"}}, {"component": {"ref": "Commuter Behaviour"}}],
     "m_Layer": 0, "m_Name": "Commuter", "m_Tag": 0, "m_IsActive": true}},
  {"name": "Commuter Transform", "class": "Transform", "fields": {
     "m_GameObject": {"ref": "Commuter"},
     "m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1},
     "m_LocalPosition": {"x": 0, "y": 0, "z": 0},
     "m_LocalScale": {"x": 1, "y": 1, "z": 1},
     "m_Children": [], "m_Father": null}},
  {"name": "Commuter Behaviour", "class": "QuarnBehaviour", "fields": {
     "m_GameObject": {"ref": "Commuter"}, "m_Enabled": 1,
     "m_Script": {"ref": "Commuter Script", "file": "globalgamemanagers"}, "m_Name": "",
     "stops": 12, "line": "circle", "anchor": {"ref": "Commuter Transform"}}},
  {"name": "Render Settings", "class": "RenderSettings", "fields": {
     "m_Fog": true, "m_FogColor": {"r": 0.5, "g": 0.5, "b": 0.5, "a": 1}, "m_FogMode": 2,
     "m_FogDensity": 0.25, "m_LinearFogStart": 0, "m_LinearFogEnd": 300,
     "m_AmbientSkyColor": {"r": 0.2, "g": 0.2, "b": 0.2, "a": 1},
     "m_AmbientEquatorColor": {"r": 0.1, "g": 0.1, "b": 0.1, "a": 1},
     "m_AmbientGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}, "m_AmbientIntensity": 1, "m_AmbientMode": 3,
     "m_SubtractiveShadowColor": {"r": 0.42, "g": 0.478, "b": 0.627, "a": 1}, "m_SkyboxMaterial": null,
     "m_HaloStrength": 0.5, "m_FlareStrength": 1, "m_FlareFadeSpeed": 3, "m_HaloTexture": null,
     "m_SpotCookie": null, "m_DefaultReflectionMode": 0, "m_DefaultReflectionResolution": 128,
     "m_ReflectionBounces": 1, "m_ReflectionIntensity": 1, "m_CustomReflection": null,
     "m_AmbientProbe": {"sh[ 0]": 0, "sh[ 1]": 0, "sh[ 2]": 0, "sh[ 3]": 0, "sh[ 4]": 0, "sh[ 5]": 0, "sh[ 6]": 0, "sh[ 7]": 0, "sh[ 8]": 0, "sh[ 9]": 0, "sh[10]": 0, "sh[11]": 0, "sh[12]": 0, "sh[13]": 0, "sh[14]": 0, "sh[15]": 0, "sh[16]": 0, "sh[17]": 0, "sh[18]": 0, "sh[19]": 0, "sh[20]": 0, "sh[21]": 0, "sh[22]": 0, "sh[23]": 0, "sh[24]": 0, "sh[25]": 0, "sh[26]": 0},
     "m_GeneratedSkyboxReflection": null, "m_Sun": null,
     "m_IndirectSpecularColor": {"r": 0, "g": 0, "b": 0, "a": 1}}}
]})";

class PlayerBootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = fs::temp_directory_path() / ("ombra-playerboot-" + std::to_string(::getpid()));
        // Built in this process: the script's fields are laid out by its
        // class, which only this program has.
        ASSERT_TRUE(BuildTestPlayerData(m_Folder, GlobalManagersContent(), kScene));
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    fs::path m_Folder;
};

TEST_F(PlayerBootTest, ThePlayerBootsRunsTheSceneScriptAndShutsDown)
{
    PlayerBootTests::g_Calls.clear();
    PlayerBootTests::g_FieldsInAwake.clear();
    RuntimeInitialize();
    const core::string data((m_Folder / "Data").string().c_str());
    SetScriptingRuntimeFolders(core::string(), core::string());
    // The application folder holds no data of its own (a data folder chosen
    // elsewhere, as the player's --data-folder does): everything, the default
    // resources too, comes from the data folder.
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, core::string((m_Folder / "Bundle").string().c_str())));
    EXPECT_EQ(GetApplicationDataPath(), data);
    EXPECT_EQ(GetStreamingAssetsPath(), data + "/Raw");
    // The start without graphics gave the screen the player settings'
    // allowed orientations and requested their default one.
    const PlayerSettings& playerSettings = *GetPlayerSettingsPtr();
    const uint32_t allowed = (playerSettings.allowedAutorotateToPortrait ? 1u : 0u) |
                             (playerSettings.allowedAutorotateToPortraitUpsideDown ? 2u : 0u) |
                             (playerSettings.allowedAutorotateToLandscapeLeft ? 4u : 0u) |
                             (playerSettings.allowedAutorotateToLandscapeRight ? 8u : 0u);
    EXPECT_EQ(GetScreenManager().GetEnabledOrientations(), allowed);
    constexpr int kRequestedForSetting[] = {1, 2, 4, 3, 5};
    ASSERT_GE(playerSettings.GetDefaultScreenOrientation(), 0);
    ASSERT_LE(playerSettings.GetDefaultScreenOrientation(), 4);
    EXPECT_EQ(GetScreenManager().GetRequestedOrientation(),
              kRequestedForSetting[playerSettings.GetDefaultScreenOrientation()]);
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    ASSERT_TRUE(PlayerInitEngineGraphics());
    // The shader system's row registered the built-in keywords at start-up,
    // and the graphics start made the pass state.
    EXPECT_EQ(GetOrCreateKeywordIndex("DIRECTIONAL"), 1);
    ASSERT_NE(GetShaderPassStatePtr(), nullptr);
    EXPECT_TRUE(GetShaderPassState().keywords.IsEmpty());
    // The graphics start filled the built-in resource table; its textures load
    // from the default resources of the data folder.
    Object* soft = GetBuiltinResourceManager().GetResource(GetBuiltinType(BuiltinType::Texture2D), "Soft.psd");
    ASSERT_NE(soft, nullptr);
    EXPECT_STREQ(soft->GetName(), "Soft");
    // The splash's engine logo: the sprite over all of the project's picture.
    auto* logo = dynamic_cast<Sprite*>(
        GetBuiltinResourceManager().GetResource(GetBuiltinType(BuiltinType::Sprite), "OmbraSplash-cube.png"));
    ASSERT_NE(logo, nullptr);
    Texture2D* logoTexture = logo->GetRenderData().texture.Resolve();
    ASSERT_NE(logoTexture, nullptr);
    EXPECT_EQ(logoTexture->GetDataWidth(), 128);
    EXPECT_EQ(logoTexture->GetDataHeight(), 128);
    EXPECT_EQ(logo->m_Rect, Rectf(0.0f, 0.0f, 128.0f, 128.0f));
    EXPECT_EQ(GetBuiltinResourceManager().GetResource(GetBuiltinType(BuiltinType::Texture2D), "OmbraSplash-cube.png"),
              logoTexture);
    // The error shader loads from them on first use, parsed into a run-time
    // shader of its own; the clear shader has its eight passes.
    Shader* error = GetErrorShader();
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->GetName(), "Hidden/InternalErrorShader");
    ASSERT_NE(error->GetShaderLabShader(), nullptr);
    EXPECT_EQ(GetErrorRuntimeShader(), error->GetShaderLabShader());
    EXPECT_EQ(error->GetShaderLabShader()->GetSubShaderCount(), 1);
    ASSERT_NE(GetClearShader(), nullptr);
    EXPECT_EQ(GetClearShader()->GetShaderLabShader()->GetSubShader(0).GetPassCount(), 8);
    // The graphics start made the default material of empty renderer slots:
    // hidden, without a shader, drawing with the error shader; the shader
    // side reaches the materials through the installed reset.
    Material* defaultMaterial = GetDefaultMaterial();
    ASSERT_NE(defaultMaterial, nullptr);
    EXPECT_EQ(defaultMaterial->GetHideFlags(), 61);
    EXPECT_EQ(defaultMaterial->GetShaderPPtr().GetInstanceID(), 0);
    EXPECT_EQ(defaultMaterial->GetShader(), error);
    EXPECT_GT(defaultMaterial->GetPassCount(), 0);
    EXPECT_EQ(g_ResetMaterialsUsingShaderSlot.Get(), &ResetMaterialsUsingShader);
    // The name map of global manager 4 knows every shader of the build.
    ASSERT_NE(GetScriptMapperPtr(), nullptr);
    for (const char* name : {"Hidden/InternalErrorShader", "Hidden/Internal-Colored", "GUI/Text Shader",
                             "Hidden/BlitCopy", "Hidden/Internal-GUITexture"})
    {
        SCOPED_TRACE(name);
        Shader* shader = GetScriptMapper().FindShader(name);
        ASSERT_NE(shader, nullptr);
        shader->EnsureParsed();
        EXPECT_TRUE(shader->IsSupported());
    }
    // The network manager came from the global managers with its stored
    // settings, over a peer of the kit's null back end that never starts.
    NetworkManager* network = GetNetworkManagerPtr();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->GetSendrate(), 15.0f);
    EXPECT_EQ(network->GetDebugLevel(), 0);
    ASSERT_NE(network->GetPeer(), nullptr);
    EXPECT_EQ(PlayerLoadFirstScene(false), nullptr);
    // The scene's render settings applied themselves when they awoke: their
    // fog keyword, and the built-in cookie in place of the missing one.
    RenderSettings* settings = GetRenderSettingsPtr();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(GetShaderPassState().keywords.IsEnabled(GetOrCreateKeywordIndex("FOG_EXP")));
    EXPECT_EQ(settings->GetSpotCookie(), soft);
    SetRenderingEnabled(true);
    const std::uint32_t dynamicFrameBefore = DynamicVBO::GetMainThreadFrameID();
    for (int frame = 0; frame < 3; ++frame)
        PlayerLoop();
    EXPECT_EQ(PlayerBootTests::g_Calls,
              (std::vector<std::string>{"constructor", "Awake", "OnEnable", "Start", "Update", "Update", "Update"}));
    // The values the builder wrote, and the reference to the object's own transform.
    EXPECT_EQ(PlayerBootTests::g_FieldsInAwake, "12 circle anchored");
    EXPECT_GE(device.CountCalls("PresentFrame"), 3);
    // Each rendered frame made the display current on the device and started
    // the shared dynamic buffer's next frame: last frame's chunks are gone.
    EXPECT_EQ(device.CountCalls("SetActiveDisplay"), 3);
    EXPECT_EQ(device.CountCalls("ResetDynamicResources"), 3);
    EXPECT_EQ(DynamicVBO::GetMainThreadFrameID(), dynamicFrameBefore + 3);
    EXPECT_EQ(device.GetDynamicVBO().GetCurrentFrameID(), DynamicVBO::GetMainThreadFrameID());
    // Its idle frames sent and received nothing.
    EXPECT_FALSE(network->GetPeer()->IsActive());
    EXPECT_EQ(network->GetPeer()->GetStatistics().datagramsSent, 0u);

    // A frame renders to the back buffer through the textures: a render
    // texture left active does not keep its viewport.
    device.SetBackBufferSize(320, 200);
    RenderTexture* target = GetTempRenderTexturePool()->GetTempBuffer(16, 16, 0, 0, 0, 0, 1);
    ASSERT_NE(target, nullptr);
    RenderTexture::SetActive(target);
    EXPECT_EQ(device.GetViewport(), (RectInt{0, 0, 16, 16}));
    PlayerLoop();
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(device.GetViewport(), (RectInt{0, 0, 320, 200}));
    GetTempRenderTexturePool()->ReleaseTempBuffer(target);

    // Engine messages reach the script: focus changes, and the quit, which
    // the script may cancel (a forced quit proceeds anyway).
    PlayerBootTests::g_Calls.clear();
    GetScreenManager().SetPointerInWindow(true);
    SetPlayerFocus(false);
    EXPECT_FALSE(GetScreenManager().IsFocused()) << "a loss of focus reaches the screen";
    EXPECT_FALSE(GetScreenManager().IsPointerInWindow());
    SetPlayerFocus(true);
    GetScreenManager().SetPointerInWindow(true);
    SetPlayerPause(kPlayerPaused, false);
    EXPECT_FALSE(GetScreenManager().IsPointerInWindow()) << "so does a pause";
    SetPlayerPause(0, false);
    PlayerBootTests::g_CancelQuit = true;
    EXPECT_FALSE(PlayerCleanup(false));
    EXPECT_EQ(GetPlayerPause(), 0);
    PlayerLoop();
    EXPECT_EQ(PlayerBootTests::g_Calls,
              (std::vector<std::string>{"unfocused", "focused", "OnApplicationQuit", "Update"}));
    EXPECT_TRUE(PlayerCleanup(true));
    PlayerBootTests::g_CancelQuit = false;
    EXPECT_EQ(PlayerBootTests::g_Calls.back(), "OnApplicationQuit");
    EXPECT_TRUE(GetBuiltinResourceManager().GetRows().empty());
    EXPECT_EQ(GetShaderPassStatePtr(), nullptr);
    EXPECT_EQ(GetDefaultMaterial(), nullptr);
    EXPECT_FALSE(IsKeywordRegistryInitialized());
    SetGfxDevice(nullptr);
    RuntimeCleanup();
}
// The GPU check follows the engine's graphics start and asks the real
// device's renderer: the same capabilities fail an OpenGL ES device that the
// project needs ES 3.1 of and pass a Metal one. A failed start still shuts
// down cleanly.
TEST_F(PlayerBootTest, TheGpuCheckJudgesTheDevicesRenderer)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        const char* report;  // null: the start succeeds
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, "PlayerInitEngineGraphics: GPU not supported; OpenGL ES 3.1 is required. Your GPU "
                                 "(Test GPU) or OpenGL ES drivers only supports OpenGL 3.0\n"},
        {kGfxRendererMetal, nullptr},
    };
    const core::string data((m_Folder / "Data").string().c_str());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.renderer));
        RuntimeInitialize();
        SetScriptingRuntimeFolders(core::string(), core::string());
        ASSERT_TRUE(PlayerInitEngineNoGraphics(data, core::string(m_Folder.string().c_str())));
        RecordingGfxDevice device(c.renderer);
        SetGfxDevice(&device);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.rendererName = "Test GPU";
        caps.requiredGLESLevel = 3;
        caps.glMajorVersion = 3;
        caps.glMinorVersion = 0;
        {
            ReportCapture capture;
            EXPECT_EQ(PlayerInitEngineGraphics(), c.report == nullptr);
            if (c.report != nullptr)
            {
                // Printed on the console, as start-up failures are.
                const std::string text(c.report, std::strlen(c.report) - 1);
                int printed = 0;
                for (const std::string& line : capture.ConsoleLines())
                    printed += line.find(text) != std::string::npos ? 1 : 0;
                EXPECT_EQ(printed, 1);
            }
        }
        EXPECT_TRUE(PlayerCleanup(true));
        SetGfxDevice(nullptr);
        RuntimeCleanup();
        ResetGraphicsCaps();
    }
}

// A build made by an engine older than the oldest this player reads stops
// the start once its build settings are read (the shell then exits with 1).
TEST_F(PlayerBootTest, ABuildOfAnOlderEngineStopsTheStart)
{
    const std::string old = Replaced(GlobalManagersContent(), R"("m_Version": "5.6.3f1")", R"("m_Version": "4.7.2f1")");
    ASSERT_TRUE(BuildTestPlayerData(m_Folder, old, kScene));
    RuntimeInitialize();
    SetScriptingRuntimeFolders(core::string(), core::string());
    {
        ReportCapture capture;
        EXPECT_FALSE(PlayerInitEngineNoGraphics(core::string((m_Folder / "Data").string().c_str()),
                                                core::string(m_Folder.string().c_str())));
        EXPECT_EQ(capture.Count("Incompatible build settings."), 1);
    }
    EXPECT_TRUE(PlayerCleanup(true));
    RuntimeCleanup();
}

// The file system keeps the data folder in a fixed buffer; a longer path is
// refused instead of being cut (a cut path names another folder).
TEST(PlayerStart, ADataFolderLongerThanTheBufferIsRefused)
{
    ReportCapture capture;
    RuntimeInitialize();
    const core::string folder = core::string("/") + core::string(std::string(1040, 'd').c_str());
    EXPECT_FALSE(PlayerInitEngineNoGraphics(folder, core::string("/")));
    ASSERT_FALSE(capture.Reports().empty());
    EXPECT_EQ(capture.Reports()[0].message,
              std::string("PlayerInitEngineNoGraphics: the data folder path is longer than 1039 bytes: ") +
                  folder.c_str() + "\n");
    RuntimeCleanup();
}
}  // namespace player_boot_tests

QUARN_DEFINE(PlayerBootTests::Commuter);
