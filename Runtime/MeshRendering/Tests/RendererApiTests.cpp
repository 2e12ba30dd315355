// The managed Renderer, MeshRenderer and MeshFilter over the engine's
// renderer calls: the material setters that change slot 0 only, the shared
// material and the renderer's own copy, the switches, the filter's mesh, and
// null or destroyed receivers.

#include <string>
#include <vector>

#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/InternalCallNames.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "ScriptingApi/Rendering/Renderers.h"

namespace renderer_api_tests
{
using quarn::testing::Raises;
using renderer_test_support::RendererFixture;

// Starts the engine as far as the scripting runtime, because the tests call the managed classes
// and then compare the result with the state of the native objects.
class RendererApi : public RendererFixture
{
protected:
    RendererApi() : RendererFixture(StartupStep::ScriptingRuntime) {}

    void SetUp() override
    {
        RendererFixture::SetUp();
        // Runs after the base SetUp, which has to bring up the engine first.
        mesh_test_support::AwakeEngineScriptManager();
    }
    void TearDown() override
    {
        RendererFixture::TearDown();
        // Released last, so the class tables are still there while the base fixture tears down its
        // objects.
        ReleaseScriptingClassTables();
    }

    // Gives the managed object that stands for a native one, cast to T. Asking twice for the same
    // native object gives equal references, and the comparisons in the tests depend on that.
    template <class T>
    static quarn::Ref<T> Twin(Object* native)
    {
        return quarn::Cast<T>(quarn::Ref<quarn::Object>(ScriptingReturnObject(native)));
    }
    static Material* NamedMaterial(const char* name)
    {
        // No shader is needed, as these tests look only at a material's identity and name.
        Material* material = Material::CreateEmpty();
        material->SetName(name);
        return material;
    }
    // An empty slot is listed as null, so one comparison covers the number of slots, their order
    // and their contents.
    static std::vector<Material*> Slots(const Renderer& renderer)
    {
        std::vector<Material*> slots;
        for (int i = 0; i < renderer.GetMaterialCount(); ++i)
            slots.push_back(renderer.GetMaterial(i));
        return slots;
    }
};

TEST_F(RendererApi, BothMaterialSettersChangeSlotZeroOnly)
{
    Material* red = NamedMaterial("Red");
    Material* green = NamedMaterial("Green");
    Material* blue = NamedMaterial("Blue");
    Material* black = NamedMaterial("Black");
    using Setter = void (OmbraEngine::Renderer::*)(quarn::Ref<OmbraEngine::Material>);
    // Both setters must behave alike, so each gets the same steps on fresh renderers, untouched by
    // the round before.
    for (Setter setter : {&OmbraEngine::Renderer::set_material, &OmbraEngine::Renderer::set_sharedMaterial})
    {
        MeshRenderer& three = MakeMeshObject("Three", nullptr);
        three.SetMaterialCount(3);
        three.SetMaterialAt(0, red->GetInstanceID());
        three.SetMaterialAt(1, green->GetInstanceID());
        three.SetMaterialAt(2, blue->GetInstanceID());
        auto managed = Twin<OmbraEngine::Renderer>(&three);
        ((*managed).*setter)(Twin<OmbraEngine::Material>(black));
        EXPECT_EQ(Slots(three), (std::vector<Material*>{black, green, blue}));
        ((*managed).*setter)(nullptr);
        // Null empties slot 0 but does not remove it: there are still three slots, and green and
        // blue keep their places.
        EXPECT_EQ(Slots(three), (std::vector<Material*>{nullptr, green, blue}));

        MeshRenderer& none = MakeMeshObject("None", nullptr);
        // With no slots at all, setting a material has to create slot 0 instead of dropping the
        // value.
        none.SetMaterialCount(0);
        ((*Twin<OmbraEngine::Renderer>(&none)).*setter)(Twin<OmbraEngine::Material>(red));
        EXPECT_EQ(Slots(none), std::vector<Material*>{red});
    }
}

TEST_F(RendererApi, TheSharedMaterialIsTheSlotAndMaterialTheRenderersOwnCopy)
{
    MeshRenderer& renderer = MakeMeshObject("Painted", nullptr);
    renderer.SetMaterialCount(0);
    auto managed = Twin<OmbraEngine::Renderer>(&renderer);
    EXPECT_TRUE(quarn::Is<OmbraEngine::MeshRenderer>(managed));
    EXPECT_EQ(managed->get_sharedMaterial(), nullptr) << "no slots";

    Material* red = NamedMaterial("Red");
    managed->set_sharedMaterial(Twin<OmbraEngine::Material>(red));
    EXPECT_EQ(managed->get_sharedMaterial(), Twin<OmbraEngine::Material>(red));
    // This getter has a side effect: it makes the renderer's own copy and puts it into slot 0. The
    // shared material therefore has to be checked before this call.
    quarn::Ref<OmbraEngine::Material> own = managed->get_material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, Twin<OmbraEngine::Material>(red));
    EXPECT_EQ(own->get_name()->ToUtf8(), "Red (Instance)");
    EXPECT_EQ(managed->get_material(), own) << "made once";
    EXPECT_EQ(managed->get_sharedMaterial(), own) << "the copy replaced the slot";
}

TEST_F(RendererApi, SwitchesReachTheRenderer)
{
    MeshRenderer& renderer = MakeMeshObject("Switched", nullptr);
    auto managed = Twin<OmbraEngine::Renderer>(&renderer);
    managed->set_enabled(false);
    EXPECT_FALSE(renderer.GetEnabled());
    EXPECT_FALSE(managed->get_enabled());
    managed->set_enabled(true);
    EXPECT_TRUE(managed->get_enabled());
    managed->set_receiveShadows(false);
    EXPECT_FALSE(renderer.GetReceiveShadows());
    managed->set_receiveShadows(true);
    EXPECT_TRUE(renderer.GetReceiveShadows());
    managed->set_shadowCastingMode(OmbraEngine::Rendering::ShadowCastingMode::ShadowsOnly);
    // The managed enum crosses over as its number, and ShadowsOnly is 3.
    EXPECT_EQ(renderer.GetShadowCastingMode(), 3);
}

TEST_F(RendererApi, TheFilterTakesASharedMeshAndMakesItsOwnCopy)
{
    MeshRenderer& renderer = MakeMeshObject("Filtered", nullptr);
    MeshFilter& filter = *renderer.GetGameObject().QueryComponent<MeshFilter>();
    auto managed = Twin<OmbraEngine::MeshFilter>(&filter);
    Mesh& shared = MakeQuadsMesh(1);
    managed->set_sharedMesh(Twin<OmbraEngine::Mesh>(&shared));
    EXPECT_EQ(filter.GetSharedMeshID(), shared.GetInstanceID());
    // The renderer follows its filter: setting the mesh on the filter alone also changes what the
    // renderer reports.
    EXPECT_EQ(renderer.GetMeshID(), shared.GetInstanceID());

    quarn::Ref<OmbraEngine::Mesh> own = managed->get_mesh();
    ASSERT_NE(own, nullptr);
    // Compares native addresses, which shows that a second mesh exists and not just a second
    // wrapper around the shared one.
    EXPECT_NE(own->m_NativeObjectAddress, &shared);
    // The copy takes the place of the shared mesh in the filter, which is why the next get_mesh
    // returns it again without copying.
    EXPECT_EQ(filter.GetSharedMeshID(), own->GetInstanceID());
    EXPECT_EQ(managed->get_mesh(), own);

    managed->set_sharedMesh(nullptr);
    // An ID of 0 means that the filter has no mesh.
    EXPECT_EQ(filter.GetSharedMeshID(), 0);
}

TEST_F(RendererApi, NullOrDestroyedReceiversRaiseNullReference)
{
    MeshRenderer& renderer = MakeMeshObject("Gone", nullptr);
    auto managed = Twin<OmbraEngine::Renderer>(&renderer);
    auto filter = Twin<OmbraEngine::MeshFilter>(renderer.GetGameObject().QueryComponent<MeshFilter>());
    // The managed references are taken before this point and outlive the native objects. The
    // native renderer reference must not be used from here on.
    DestroyObjectHighLevel(&renderer.GetGameObject());
    quarn::Ref<OmbraEngine::Renderer> nothing;
    // One receiver is a live managed object whose native side is gone, the other is a plain null
    // reference; both must raise the same exception.
    for (const quarn::Ref<OmbraEngine::Renderer>& receiver : {managed, nothing})
    {
        EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { receiver->get_enabled(); }));
        // A null material is a valid argument, as the slot test shows, so the exception can come
        // only from the receiver.
        EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { receiver->set_material(nullptr); }));
        EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { receiver->get_sharedMaterial(); }));
    }
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { filter->get_mesh(); }));
}
TEST_F(RendererApi, TheFamilyRegistersEveryNameOfItsClasses)
{
    size_t count = 0;
    const char* const* names = GetInternalCallNames(count);
    for (const std::string prefix : {"OmbraEngine.Renderer::", "OmbraEngine.MeshFilter::"})
        for (size_t i = 0; i < count; ++i)
        {
            // Matches only at the start of the name, so "OmbraEngine.MeshRenderer::" is not taken
            // for "OmbraEngine.Renderer::".
            if (std::string(names[i]).rfind(prefix, 0) == 0)
            {
                EXPECT_NE(quarn::ScriptingLookupInternalCall(names[i]), nullptr) << names[i];
            }
        }
}
}  // namespace renderer_api_tests
