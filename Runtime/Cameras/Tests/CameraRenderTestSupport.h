#pragma once
// What the camera culling, rendering and registry tests share: a render
// loop that records what the camera asks of it (and clears as a forward
// loop would), script callbacks of the camera's game object from a test
// component, the renderer scene and the global pass state, and a back
// buffer of a known size.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/Cameras/Tests/CameraFixture.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"

namespace camera_render_test
{
// The log every test reads: callbacks and render-loop calls, in order.
inline std::vector<std::string> g_Events;

// What a test component does in a callback of its camera's game object.
inline std::function<void(Camera&)> g_OnPreCull;
inline std::function<void(Camera&)> g_OnPreRender;
inline std::function<void(Camera&)> g_OnPostRender;

// The loop of one camera: the camera it was made for.
struct RecordedLoop
{
    Camera* camera;
};

class RecordingRenderLoop final : public RenderLoopHooks
{
public:
    CameraRenderLoop* CreateRenderLoop(Camera& camera) override
    {
        return reinterpret_cast<CameraRenderLoop*>(new RecordedLoop{&camera});
    }
    void DestroyRenderLoop(CameraRenderLoop* loop) override { delete reinterpret_cast<RecordedLoop*>(loop); }
    void RunCameraRenderLoop(CameraRenderLoop& loop, int renderingPath, CullResults&, ShadowMapCache* shadowMaps,
                             bool) override
    {
        Camera& camera = *reinterpret_cast<RecordedLoop&>(loop).camera;
        g_Events.push_back(camera.GetName() + std::string(": render loop path ") + std::to_string(renderingPath));
        camera.ClearCamera(false);
        if (onRun)
            onRun(camera, shadowMaps);
    }
    void FinishRenderLoop(CameraRenderLoop& loop, bool) override
    {
        g_Events.push_back(reinterpret_cast<RecordedLoop&>(loop).camera->GetName() + std::string(": finish"));
    }
    void CullCullingGroups(const CullingParameters&, std::int32_t cameraInstanceID) override
    {
        if (onCullingGroups)
            onCullingGroups(cameraInstanceID);
    }

    std::function<void(std::int32_t)> onCullingGroups;
    // What the loop does after its clear (shadow maps, grabs).
    std::function<void(Camera&, ShadowMapCache*)> onRun;
};

class CameraRenderTest : public camera_fixture::CameraFixture
{
protected:
    void SetUp() override
    {
        m_PreviousLoop = g_RenderLoopHooks.Set(&loop);
        CameraFixture::SetUp();
        m_OwnsScene = GetRendererScenePtr() == nullptr;
        if (m_OwnsScene)
            CreateRendererScene();
        m_OwnsPassState = GetShaderPassStatePtr() == nullptr;
        if (m_OwnsPassState)
            CreateShaderPassState();
        m_Device.SetBackBufferSize(200, 100);
        MessageHandler& messages = GetMessageHandler();
        messages.RegisterMessageCallback(*TypeOf<MeshFilter>(), kOnPreCull, &OnPreCull);
        messages.RegisterMessageCallback(*TypeOf<MeshFilter>(), kOnPreRender, &OnPreRender);
        messages.RegisterMessageCallback(*TypeOf<MeshFilter>(), kOnPostRender, &OnPostRender);
        messages.ResolveCallbacks();
        g_Events.clear();
    }
    void TearDown() override
    {
        object_test_support::DestroyEveryLiveObject();
        g_OnPreCull = nullptr;
        g_OnPreRender = nullptr;
        g_OnPostRender = nullptr;
        if (m_OwnsPassState)
            DestroyShaderPassState();
        if (m_OwnsScene)
            DestroyRendererScene();
        CameraFixture::TearDown();
        g_RenderLoopHooks.Set(m_PreviousLoop);
    }

    // A camera whose game object carries the test component that hears its
    // callbacks.
    static Camera& MakeScriptedCamera(const char* name, float depth = 0.0f)
    {
        Camera& camera = MakeCamera(name, depth);
        Add<MeshFilter>(camera.GetGameObject());
        return camera;
    }

    // Cull and render as the registry does for one camera.
    static void CullAndRender(Camera& camera, int renderFlags = kRenderFlagSetViewport)
    {
        CullResults results;
        camera.Cull(results);
        camera.Render(results, GetShaderPassState(), nullptr, renderFlags,
                      Camera::DefaultPerformRenderFunction::Instance());
    }

    RecordingRenderLoop loop;

private:
    static Camera& CameraOf(Object* receiver)
    {
        return *static_cast<Ombra::Component*>(receiver)->GetGameObject().QueryComponent<Camera>();
    }
    static void Record(Object* receiver, const char* what, const std::function<void(Camera&)>& action)
    {
        Camera& camera = CameraOf(receiver);
        g_Events.push_back(camera.GetName() + std::string(": ") + what);
        if (action)
            action(camera);
    }
    static void OnPreCull(Object* receiver, int, MessageData*) { Record(receiver, "OnPreCull", g_OnPreCull); }
    static void OnPreRender(Object* receiver, int, MessageData*) { Record(receiver, "OnPreRender", g_OnPreRender); }
    static void OnPostRender(Object* receiver, int, MessageData*) { Record(receiver, "OnPostRender", g_OnPostRender); }

    RenderLoopHooks* m_PreviousLoop = nullptr;
    bool m_OwnsScene = false;
    bool m_OwnsPassState = false;
};
}  // namespace camera_render_test
