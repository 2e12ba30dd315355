// The internal calls of OmbraEngine.Graphics and OmbraEngine.Gizmos through
// the managed classes: the blits' refusal of a missing material,
// the instanced-drawing limit, the gizmos that draw nothing, and every name
// of both classes registered.

#include <string>

#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/MeshRendering/Tests/MeshTestSupport.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/InternalCallNames.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "ScriptingApi/Rendering/Gizmos.h"
#include "ScriptingApi/Rendering/Graphics.h"

namespace graphics_bindings_tests
{
using OmbraEngine::Graphics;

class GraphicsBindings : public mesh_test_support::MeshFixtureBase
{
protected:
    GraphicsBindings() : MeshFixtureBase(StartupStep::ScriptingRuntime) {}

    void SetUp() override
    {
        MeshFixtureBase::SetUp();
        mesh_test_support::AwakeEngineScriptManager();
    }
    void TearDown() override
    {
        MeshFixtureBase::TearDown();
        ReleaseScriptingClassTables();
    }

    // The message of the managed exception the action raises ("" for none).
    template <class Action>
    static std::string RaisedMessage(Action&& action)
    {
        try
        {
            action();
        }
        catch (const quarn::ManagedException& e)
        {
            return e.GetException()->get_Message()->ToUtf8();
        }
        return "";
    }
};

TEST_F(GraphicsBindings, ABlitWithANullOrDestroyedMaterialIsRefused)
{
    EXPECT_TRUE(quarn::testing::Raises<quarn::ArgumentException>([] { Graphics::Blit(nullptr, nullptr, nullptr); }));
    EXPECT_EQ(RaisedMessage([] { Graphics::Blit(nullptr, nullptr, nullptr, 0); }), "material is null");

    Material* material = Material::CreateEmpty();
    const quarn::Ref<OmbraEngine::Material> twin =
        quarn::Cast<OmbraEngine::Material>(quarn::Ref<quarn::Object>(GetScriptingWrapper(material)));
    ASSERT_NE(twin, nullptr);
    DestroySingleObject(material);
    EXPECT_EQ(RaisedMessage([&] { Graphics::Blit(nullptr, nullptr, twin, -1); }), "material is null");
    EXPECT_TRUE(TakeTrace().empty()) << "nothing reached the device";
}

TEST_F(GraphicsBindings, TheDrawTextureRecordArrivesWhole)
{
    renderer_test_support::RecordingRendererScene scene;
    RendererHooks* previous = g_RendererHooks.Set(&scene);
    const quarn::Ref<OmbraEngine::Texture2D> texture = quarn::New<OmbraEngine::Texture2D>(4, 4);
    Graphics::DrawTexture(OmbraEngine::Rect(1, 2, 3, 4), texture, 5, 6, 7, 8, nullptr, 2);
    g_RendererHooks.Set(previous);

    ASSERT_EQ(scene.guiDraws.size(), 1u);
    const auto& draw = scene.guiDraws[0];
    EXPECT_EQ(draw.screen, Rectf(1, 2, 3, 4));
    EXPECT_EQ(draw.source, Rectf(0, 0, 1, 1));
    EXPECT_EQ(draw.borders[0], 5);
    EXPECT_EQ(draw.borders[3], 8);
    EXPECT_EQ(draw.color, ColorRGBA32(128, 128, 128, 128));
    EXPECT_EQ(draw.texture, NativeObjectFromScriptingObject(texture.Get()));
    EXPECT_NE(draw.texture, nullptr);
    EXPECT_EQ(draw.material, nullptr);
    EXPECT_EQ(draw.pass, 2);
}

TEST_F(GraphicsBindings, GizmosDrawNothingAndTheirColourReadsWhite)
{
    OmbraEngine::Gizmos::set_color(OmbraEngine::Color(1.0f, 0.0f, 0.0f, 0.5f));
    OmbraEngine::Gizmos::DrawLine(OmbraEngine::Vector3(0, 0, 0), OmbraEngine::Vector3(1, 2, 3));
    const OmbraEngine::Color color = OmbraEngine::Gizmos::get_color();
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 1.0f);
    EXPECT_EQ(color.b, 1.0f);
    EXPECT_EQ(color.a, 1.0f);
    EXPECT_TRUE(TakeTrace().empty()) << "nothing reached the device";
}

TEST_F(GraphicsBindings, EveryGraphicsAndGizmoNameIsRegistered)
{
    size_t count = 0;
    const char* const* names = GetInternalCallNames(count);
    int found = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = names[i];
        if (name.rfind("OmbraEngine.Graphics::", 0) != 0 && name.rfind("OmbraEngine.Gizmos::", 0) != 0)
            continue;
        ++found;
        EXPECT_NE(quarn::ScriptingLookupInternalCall(names[i]), nullptr) << name;
    }
    EXPECT_EQ(found, 7);
}
}  // namespace graphics_bindings_tests
