#pragma once
// What the camera tests that draw on llvmpipe share: the shader device
// fixture with the texture objects, a script mapper that finds the compiled
// shaders by name, a frame begun on the device, and read-backs; and for the
// tests that render cameras, the camera registry, a render loop of the
// test's own and cameras that clear to a colour.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Cameras/Camera/Blit.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/TextureSubsystem.h"
#include "Tools/ShaderBuilder/Tests/ShaderDeviceGLES.h"

namespace camera_gles
{
class CameraDeviceTest : public headless_gles::ShaderDeviceTest
{
protected:
    CameraDeviceTest(int width, int height) : ShaderDeviceTest(width, height) {}

    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        if (IsSkipped() || device == nullptr)
            return;
        InstallTextureObjects();
        m_Mapper = Make<ScriptMapper>();
        SetGameManager(ManagerIndex::ScriptMapper, m_Mapper);
        device->BeginFrame();
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            device->EndFrame();
            ResetBlitMaterials();
            RenderTexture::SetActive(nullptr);
            SetGameManager(ManagerIndex::ScriptMapper, nullptr);
            object_test_support::DestroyEveryLiveObject();
            RemoveTextureObjects();
        }
        ShaderDeviceTest::TearDown();
    }

    template <class T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }

    // The shader of a source (relative to the assets folder, or given as
    // text), found by name from then on.
    Shader* LoadShader(const std::string& assetPath, const std::string& text = "")
    {
        Shader* shader = CompileShader(assetPath, text);
        m_Mapper->GetShaders().Add(PPtr<Shader>(shader), shader->GetName());
        return shader;
    }

    // The texels of a render texture (null: the back buffer).
    void ReadBack(RenderTexture* texture, int width, int height, Image& image)
    {
        RenderTexture::SetActive(texture);
        image.ReformatImage(width, height, kTexFormatRGBA32);
        EXPECT_TRUE(device->ReadbackImage(0, 0, width, height, &image));
        RenderTexture::SetActive(nullptr);
    }

private:
    ScriptMapper* m_Mapper = nullptr;
};

// Cameras rendered through the test's render loop.
class CameraLoopDeviceTest : public CameraDeviceTest
{
protected:
    CameraLoopDeviceTest(int width, int height, RenderLoopHooks& loops)
        : CameraDeviceTest(width, height), m_Loops(loops)
    {
    }

    void SetUp() override
    {
        CameraDeviceTest::SetUp();
        if (IsSkipped() || device == nullptr)
            return;
        GetMessageHandler().ResolveCallbacks();
        m_OwnsRegistry = GetCameraRegistry() == nullptr;
        if (m_OwnsRegistry)
            CreateCameraRegistry();
        m_PreviousLoops = g_RenderLoopHooks.Set(&m_Loops);
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            object_test_support::DestroyEveryLiveObject();
            g_RenderLoopHooks.Set(m_PreviousLoops);
            if (m_OwnsRegistry)
                DestroyCameraRegistry();
            GetTempRenderTexturePool()->ReleaseAll();
        }
        CameraDeviceTest::TearDown();
    }

    // A camera on its own game object that clears to `background`.
    static Camera& MakeCamera(const char* name, float depth, const ColorRGBAf& background)
    {
        static const char* const kTransform[] = {"Transform", nullptr};
        GameObject* gameObject = CreateGameObjectWithHideFlags(name, true, 0, kTransform);
        auto& camera = *static_cast<Camera*>(AddComponent(*gameObject, TypeOf<Camera>()));
        camera.SetDepth(depth);
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(background);
        return camera;
    }

private:
    RenderLoopHooks& m_Loops;
    RenderLoopHooks* m_PreviousLoops = nullptr;
    bool m_OwnsRegistry = false;
};
}  // namespace camera_gles
