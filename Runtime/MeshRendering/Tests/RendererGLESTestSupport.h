#pragma once
// What the renderer tests on llvmpipe share: the headless shader device with
// the mesh side started (vertex formats, the statically declared ones
// resolved against them, unique ids, message callbacks) and a recording
// renderer scene installed as the renderers' hooks, all undone at the end.

#include <gtest/gtest.h>

#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/MeshRendering/Renderer/RendererHooks.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Tools/ShaderBuilder/Tests/ShaderDeviceGLES.h"

namespace renderer_test_support
{
class RendererDeviceTest : public headless_gles::ShaderDeviceTest
{
protected:
    RendererDeviceTest(int width, int height) : ShaderDeviceTest(width, height) {}

    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        if (IsSkipped() || device == nullptr)
            return;
        MeshVertexFormatManager::StaticInitialize();
        StaticVertexFormat::ResolveAll(&ResolveStaticVertexFormat);
        UniqueIDGenerator::StaticInitialize();
        GetMessageHandler().ResolveCallbacks();
        m_PreviousHooks = g_RendererHooks.Set(&m_Scene);
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            object_test_support::DestroyEveryLiveObject();
            g_RendererHooks.Set(m_PreviousHooks);
            UniqueIDGenerator::StaticDestroy();
            // The formats die with the manager: no static format keeps one.
            StaticVertexFormat::ResolveAll([](uint32_t) -> void* { return nullptr; });
            MeshVertexFormatManager::StaticDestroy();
        }
        ShaderDeviceTest::TearDown();
    }

    RecordingRendererScene m_Scene;

private:
    RendererHooks* m_PreviousHooks = nullptr;
};
}  // namespace renderer_test_support
