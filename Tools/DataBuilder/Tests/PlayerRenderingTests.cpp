// What the player's rendering does for scripts and content, in the real
// player booted from the data builder's output: a script's OnRenderObject
// runs once for every camera that renders, every frame, after that camera's
// scene (with the camera current), and no more once the script is disabled;
// the graphics settings' always-included shaders are loaded by the graphics
// start, so a shader that only Shader.Find names is in memory before any
// scene asks for it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/MeshRendering/Renderer/SortingGroupRegistry.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "Tools/DataBuilder/Tests/PlayerTestData.h"

QUARN_IMAGE("PlayerRenderingTests.dll", "PlayerRenderingTests");

namespace PlayerRenderingTests
{
// "<frame> <camera>" for every call, the frame set by the test.
inline std::vector<std::string> g_Calls;
inline int g_Frame = 0;

class RenderObjectWatcher final : public OmbraEngine::QuarnBehaviour
{
public:
    void OnRenderObject()
    {
        CameraRegistry* registry = GetCameraRegistry();
        const Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
        g_Calls.push_back(std::to_string(g_Frame) + " " + (camera != nullptr ? camera->GetName() : "none"));
    }

    QUARN_CLASS("PlayerRenderingTests", RenderObjectWatcher, OmbraEngine::QuarnBehaviour)
    {
        QUARN_METHOD(OnRenderObject);
    }
};
}  // namespace PlayerRenderingTests

namespace player_rendering_tests
{
using namespace player_test_data;

// A camera game object; `depth` orders the cameras, `x` puts its viewport
// on the left or right half of the screen.
std::string CameraObjects(const std::string& name, int depth, float x)
{
    return R"({"name": ")" + name + R"(", "class": "GameObject", "fields": {
     "m_Component": [{"component": {"ref": ")" +
           name + R"( Transform"}}, {"component": {"ref": ")" + name + R"( Camera"}}],
     "m_Layer": 0, "m_Name": ")" +
           name + R"(", "m_Tag": 0, "m_IsActive": true}},
  {"name": ")" +
           name +
           R"( Transform", "class": "Transform", "fields": {
     "m_GameObject": {"ref": ")" +
           name + R"("}, "m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1},
     "m_LocalPosition": {"x": 0, "y": 1, "z": -10}, "m_LocalScale": {"x": 1, "y": 1, "z": 1},
     "m_Children": [], "m_Father": null}},
  {"name": ")" +
           name +
           R"( Camera", "class": "Camera", "fields": {
     "m_GameObject": {"ref": ")" +
           name + R"("}, "m_Enabled": 1, "m_ClearFlags": 2,
     "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 0},
     "m_NormalizedViewPortRect": {"x": )" +
           std::to_string(x) + R"(, "y": 0, "width": 0.5, "height": 1},
     "near clip plane": 0.3, "far clip plane": 100, "field of view": 60, "orthographic": false,
     "orthographic size": 5, "m_Depth": )" +
           std::to_string(depth) + R"(, "m_CullingMask": {"m_Bits": 4294967295}, "m_RenderingPath": 1,
     "m_TargetTexture": null, "m_TargetDisplay": 0, "m_TargetEye": 3, "m_HDR": false, "m_AllowMSAA": true,
     "m_ForceIntoRT": false, "m_OcclusionCulling": true, "m_StereoConvergence": 10, "m_StereoSeparation": 0.022,
     "m_StereoMirrorMode": false}})";
}

std::string Scene()
{
    return R"({"objects": [
  {"name": "Watcher", "class": "GameObject", "fields": {
     "m_Component": [{"component": {"ref": "Watcher Transform"}}, {"component": {"ref": "Watcher Behaviour"}}],
     "m_Layer": 0, "m_Name": "Watcher", "m_Tag": 0, "m_IsActive": true}},
  {"name": "Watcher Transform", "class": "Transform", "fields": {
     "m_GameObject": {"ref": "Watcher"}, "m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1},
     "m_LocalPosition": {"x": 0, "y": 0, "z": 0}, "m_LocalScale": {"x": 1, "y": 1, "z": 1},
     "m_Children": [], "m_Father": null}},
  {"name": "Watcher Behaviour", "class": "QuarnBehaviour", "fields": {
     "m_GameObject": {"ref": "Watcher"}, "m_Enabled": 1,
     "m_Script": {"ref": "Watcher Script", "file": "globalgamemanagers"}, "m_Name": ""}},
  )" + CameraObjects("Left", 0, 0.0f) +
           ",\n  " + CameraObjects("Right", 1, 0.5f) + "\n]}";
}

// The project's global managers with the test's script, whose always-included
// list names "Unlit/Color" of a file of its own that nothing else names.
std::string GlobalManagers()
{
    const std::string text =
        GlobalManagersWithScripts("PlayerRenderingTests", R"({"ref": "Watcher Script"})",
                                  ScriptAsset("Watcher Script", 100, "RenderObjectWatcher", "PlayerRenderingTests"));
    return Replaced(text, R"("m_AlwaysIncludedShaders": [])",
                    R"("m_AlwaysIncludedShaders": [{"ref": "Found By Name", "file": "alwaysincluded.assets"}])");
}

ExtraContent AlwaysIncludedFile()
{
    ExtraContent extra;
    extra.files = R"({"output": "alwaysincluded.assets", "content": "Project/AlwaysIncluded.json"},)";
    extra.assets = {{"Project/AlwaysIncluded.json", R"({"objects": [
        {"name": "Found By Name", "class": "Shader", "pathID": 1, "shader": "Shaders/Unlit-Color.shader"}]})"}};
    return extra;
}

class PlayerRenderingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = fs::temp_directory_path() / ("ombra-playerrendering-" + std::to_string(::getpid()));
        ASSERT_TRUE(BuildTestPlayerData(m_Folder, GlobalManagers(), Scene(), AlwaysIncludedFile()));
        PlayerRenderingTests::g_Calls.clear();
        m_Player.Boot(m_Folder);
    }
    void TearDown() override
    {
        m_Player.ShutDown();
        fs::remove_all(m_Folder);
    }

    fs::path m_Folder;
    InProcessPlayer m_Player;
};

TEST_F(PlayerRenderingTest, OnRenderObjectRunsOncePerCameraPerFrameUntilTheScriptIsDisabled)
{
    for (int frame = 1; frame <= 3; ++frame)
    {
        PlayerRenderingTests::g_Frame = frame;
        PlayerLoop();
    }
    EXPECT_EQ(PlayerRenderingTests::g_Calls,
              (std::vector<std::string>{"1 Left", "1 Right", "2 Left", "2 Right", "3 Left", "3 Right"}));

    dynamic_array<Object*> scripts(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<QuarnBehaviour>(), scripts, false);
    ASSERT_EQ(scripts.size(), 1u);
    static_cast<QuarnBehaviour*>(scripts[0])->SetEnabled(false);
    PlayerRenderingTests::g_Calls.clear();
    PlayerRenderingTests::g_Frame = 4;
    PlayerLoop();
    EXPECT_TRUE(PlayerRenderingTests::g_Calls.empty()) << "a disabled script has left the cameras' list";
}

TEST_F(PlayerRenderingTest, AlwaysIncludedShadersAreLoadedByTheGraphicsStart)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->m_AlwaysIncludedShaders.size(), 1u);
    const std::int32_t id = settings->m_AlwaysIncludedShaders[0].instanceID;
    // Nothing in the scene names it; the graphics start loaded it all the same.
    Object* loaded = InstanceIDToObjectThreadSafe(id, kLookupLoadedOnly);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->Is<Shader>());
    EXPECT_EQ(GetScriptMapper().FindShader("Unlit/Color"), loaded) << "Shader.Find reaches the same shader";
}
// The start-up registry made the renderers' sorting groups and the pools of
// the two intermediate renderer kinds with the engine, and its clean-up
// removes them with it.
TEST_F(PlayerRenderingTest, TheEngineStartMadeTheSortingGroupsAndTheIntermediateRendererPools)
{
    EXPECT_NE(GetSortingGroupRegistry(), nullptr);
    for (IntermediateRendererKind kind : {kInstancedMeshIntermediateRenderer, kIndirectMeshIntermediateRenderer})
    {
        ASSERT_TRUE(HasIntermediateRendererPool(kind)) << kind;
        void* renderer = AllocateIntermediateRenderer(kind);
        EXPECT_NE(renderer, nullptr) << kind;
        FreeIntermediateRenderer(kind, renderer);
    }
    m_Player.ShutDown();
    EXPECT_EQ(GetSortingGroupRegistry(), nullptr);
    EXPECT_FALSE(HasIntermediateRendererPool(kInstancedMeshIntermediateRenderer));
    EXPECT_EQ(AllocateIntermediateRenderer(kIndirectMeshIntermediateRenderer), nullptr);
}
}  // namespace player_rendering_tests

QUARN_DEFINE(PlayerRenderingTests::RenderObjectWatcher);
