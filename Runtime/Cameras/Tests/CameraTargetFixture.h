/*
 * Gives a test a world in which cameras can render into textures: SetUp builds on the camera
 * fixture, and TearDown takes the pieces away again in a fixed order. StacksOf turns the grouping
 * that BuildCameraStacks finds into text a test can compare, while BeginStackOf opens a single
 * camera's stack on the shared state member and names the camera to the registry. That state
 * outlives the helper call, so the test goes on working with it and TearDown releases its
 * temporaries.
 */
#pragma once
// What the camera target tests share (stacks, depth textures): the camera
// fixture with the texture objects and their pool, capabilities that let
// render textures be made, graphics and quality settings managers, and a
// 320 x 200 back buffer as the screen.

#include <string>
#include <vector>

#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/Cameras/Tests/CameraFixture.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace camera_target_fixture
{
class CameraTargetFixture : public camera_fixture::CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        InstallTextureObjects();
        render_texture_test_support::AllowRenderTextures(GetGraphicsCaps());
        settings = static_cast<GraphicsSettings*>(
            Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        SetGameManager(ManagerIndex::GraphicsSettings, settings);
        quality = static_cast<QualitySettings*>(
            Object::Produce(TypeOf<QualitySettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        quality->Reset();
        SetGameManager(ManagerIndex::QualitySettings, quality);
        m_Device.SetBackBufferSize(320, 200);
    }
    void TearDown() override
    {
        // The temporaries go first, while the pool and the texture objects still exist; then the
        // pool is emptied, before RemoveTextureObjects runs.
        state.ReleaseTemporaries();
        SetGameManager(ManagerIndex::GraphicsSettings, nullptr);
        SetGameManager(ManagerIndex::QualitySettings, nullptr);
        GetTempRenderTexturePool()->ReleaseAll();
        CameraFixture::TearDown();
        RemoveTextureObjects();
    }

    // Sets size and format without calling Create, so a test that needs the surfaces must create
    // them or go through code that does.
    static RenderTexture* MakeTexture(int width, int height, RenderTextureFormat format)
    {
        auto* texture = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        texture->AwakeFromLoad(kAwakeCreatedFromCode);
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(int(format));
        return texture;
    }

    // The stacks of a list of cameras as "name name | name".
    static std::string StacksOf(std::initializer_list<Camera*> cameras)
    {
        std::vector<std::int32_t> ids;
        for (Camera* camera : cameras)
            ids.push_back(camera->GetInstanceID());
        CameraStackList list;
        BuildCameraStacks(ids.data(), ids.size(), list);
        std::string text;
        for (const CameraStack& stack : list.stacks)
        {
            // A stack is a run of cameraCount entries in cameraIDs, starting at firstCamera. Each
            // name brings its own leading space, so the text starts with one: a stack of A and B
            // and a stack of C give " A B | C".
            if (!text.empty())
                text += " |";
            for (std::uint32_t i = 0; i < stack.cameraCount; ++i)
                text += std::string(" ") + PPtr<Camera>(list.cameraIDs[stack.firstCamera + i]).Resolve()->GetName();
        }
        return text;
    }

    // Begins the one stack the camera forms, as the registry does.
    void BeginStackOf(Camera& camera)
    {
        const std::int32_t id = camera.GetInstanceID();
        CameraStackList list;
        BuildCameraStacks(&id, 1, list);
        // A failed ASSERT returns from this helper before stacks[0] is read, but the calling test
        // runs on.
        ASSERT_EQ(1u, list.stacks.size());
        state.Reset();
        state.BeginStack(list.stacks[0], list.cameraIDs.data(), true);
        state.SetCurrentCamera(&camera);
        Registry().SetCurrentCamera(&camera, &state);
    }

    GraphicsSettings* settings = nullptr;
    QualitySettings* quality = nullptr;
    CameraStackState state;
};

}  // namespace camera_target_fixture
