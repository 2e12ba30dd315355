// The renderers' animation bindings: attribute paths of material slots and
// material properties (components, colours, plain floats, what is refused),
// reading from the renderer's sheet or its first material that has the
// property, writing into the sheet, the generic float properties, and the
// registration with an animation module (none is part of the engine).

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/MeshRendering/LineRenderer/LineRenderer.h"
#include "Runtime/MeshRendering/Renderer/RendererAnimationBindings.h"
#include "Runtime/MeshRendering/Tests/CommandBufferTestSupport.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace renderer_animation_binding_tests
{
using namespace command_buffer_test;
using renderer_test_support::RendererFixture;

// An animation module that lists what registers with it.
class RecordingAnimation final : public AnimationInterface
{
public:
    // Types are kept and compared by address, so a lookup needs the same TypeRecord object that
    // was registered, as TypeOf returns it.
    struct Entry
    {
        const TypeRecord* type;
        int32_t kind;
        IAnimationBinding* binding;
    };
    void RegisterIAnimationBinding(const TypeRecord& type, int32_t kind, IAnimationBinding* binding) override
    {
        // Appended without a check for duplicates, so a repeated registration would show up as a
        // fifth entry in the count that the first test makes.
        entries.push_back({&type, kind, binding});
    }
    void UnregisterIAnimationBinding(const TypeRecord& type, int32_t kind, IAnimationBinding* binding) override
    {
        // An entry goes only when type, kind and binding all match. Unregistering with a different
        // binding pointer leaves the entry behind, and the empty check in TearDown then fails.
        entries.erase(
            std::remove_if(entries.begin(), entries.end(),
                           [&](const Entry& e) { return e.type == &type && e.kind == kind && e.binding == binding; }),
            entries.end());
    }
    // Returns the first entry of that type and kind, or null when there is none. The pointer is
    // borrowed from whoever registered it.
    IAnimationBinding* Find(const TypeRecord* type, int32_t kind) const
    {
        for (const Entry& entry : entries)
            if (entry.type == type && entry.kind == kind)
                return entry.binding;
        return nullptr;
    }
    std::vector<Entry> entries;
};

// Registers the renderer bindings with a recording module around each test and keeps the four
// bindings that the tests call directly, so curves are read and written without any animation
// playing.
class RendererAnimationBindingTest : public CommandBufferTest
{
protected:
    void SetUp() override
    {
        CommandBufferTest::SetUp();
        RegisterRendererAnimationBindings(&animation);
        RegisterLineRendererAnimationBindings(&animation);
        // The lookups have to follow both registrations. A kind that was not registered leaves its
        // pointer null, which the first test asserts against.
        references = animation.Find(TypeOf<Renderer>(), kRendererMaterialReferenceBindingKind);
        properties = animation.Find(TypeOf<Renderer>(), kRendererMaterialPropertyBindingKind);
        floats = animation.Find(TypeOf<Renderer>(), kRendererFloatBindingKind);
        lineFloats = animation.Find(TypeOf<LineRenderer>(), kLineRendererFloatBindingKind);
    }
    void TearDown() override
    {
        // Both families are withdrawn while the base fixture is still up. The list must then be
        // empty, which shows that each registration has a matching removal.
        UnregisterLineRendererAnimationBindings(&animation);
        UnregisterRendererAnimationBindings(&animation);
        EXPECT_TRUE(animation.entries.empty());
        CommandBufferTest::TearDown();
    }

    // A renderer whose slots hold a material without properties and one of
    // the colour shader (its _Color set to (0.2, 0.4, 0.6, 0.8)).
    MeshRenderer& MakeRenderer()
    {
        // The material without properties sits in slot 0 on purpose: a read of _Color has to go
        // past it to slot 1. The coloured material is also kept in the fixture, so that a test can
        // check that writes do not reach it.
        MeshRenderer& renderer = RendererFixture::MakeMeshObject("Animated", nullptr);
        Material* plain = MakePassesMaterial("Plain", 1);
        colored = Material::CreateMaterial(color, 0);
        colored->SetColor(ShaderPropertyId("_Color"), ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f));
        renderer.SetMaterialCount(2);
        renderer.SetMaterialAt(0, plain->GetInstanceID());
        renderer.SetMaterialAt(1, colored->GetInstanceID());
        return renderer;
    }
    // Turns a path into the attribute number a curve would carry. The result means something only
    // when accepted comes back true.
    static uint32_t Generate(const IAnimationBinding& binding, const char* path, bool reference, bool& accepted)
    {
        // Starts from a value that no row expects, so a binding that accepts a path but forgets to
        // write the attribute fails the comparison.
        uint32_t attribute = 0xDEADBEEFu;
        accepted = binding.GenerateBinding(core::string(path), reference, attribute);
        return attribute;
    }

    RecordingAnimation animation;
    IAnimationBinding* references = nullptr;
    IAnimationBinding* properties = nullptr;
    IAnimationBinding* floats = nullptr;
    IAnimationBinding* lineFloats = nullptr;
    Material* colored = nullptr;
};

TEST_F(RendererAnimationBindingTest, TheRendererClassesRegisterTheirFourBindings)
{
    ASSERT_EQ(animation.entries.size(), 4u);
    ASSERT_NE(references, nullptr);
    ASSERT_NE(properties, nullptr);
    ASSERT_NE(floats, nullptr);
    ASSERT_NE(lineFloats, nullptr);
    // The cast is unchecked: it relies on the float kinds being registered with a
    // GenericPropertyBinding. Path 0 is the first property in each one's list.
    EXPECT_EQ(static_cast<GenericPropertyBinding*>(floats)->GetPath(0), std::string("m_ReceiveShadows"));
    EXPECT_EQ(static_cast<GenericPropertyBinding*>(lineFloats)->GetPath(0),
              std::string("m_Parameters.widthMultiplier"));
    // Registering twice adds nothing; without a module nothing registers.
    RegisterRendererAnimationBindings(&animation);
    EXPECT_EQ(animation.entries.size(), 4u);
    // The fixture hands its module straight to the register functions and does not install it, so
    // the engine-wide interface stays null here.
    EXPECT_EQ(GetAnimationInterface(), nullptr);
}

TEST_F(RendererAnimationBindingTest, MaterialSlotPathsBindTheSlotNumber)
{
    struct Row
    {
        const char* path;
        bool reference;
        bool accepted;
        uint32_t slot;
    };
    // Only a reference curve with the exact prefix, a non-negative number and the closing bracket
    // is accepted. The same path for slot 2 is refused once it is asked for as a float.
    const Row rows[] = {
        {"m_Materials.Array.data[2]", true, true, 2},   {"m_Materials.Array.data[0]", true, true, 0},
        {"m_Materials.Array.data[2]", false, false, 0}, {"m_Materials.Array.data[-1]", true, false, 0},
        {"m_Materials.Array.data[x]", true, false, 0},  {"m_Materials.Array.data[3", true, false, 0},
        {"m_Material.Array.data[1]", true, false, 0},
    };
    for (const Row& row : rows)
    {
        bool accepted = false;
        const uint32_t attribute = Generate(*references, row.path, row.reference, accepted);
        EXPECT_EQ(accepted, row.accepted) << row.path;
        if (row.accepted)
        {
            EXPECT_EQ(attribute, row.slot) << row.path;
            uint32_t bound = 0;
            // The bound type is worked out from the attribute alone, without a renderer, and the
            // slot number comes back unchanged: 2 stays 2.
            EXPECT_EQ(references->GetBoundType(attribute, bound), kAnimationValueReference);
            EXPECT_EQ(bound, row.slot);
        }
    }

    MeshRenderer& renderer = MakeRenderer();
    const int32_t other = MakePassesMaterial("Other", 1)->GetInstanceID();
    // Taken before the write to slot 2, so that the checks below can tell an ignored write from
    // one that landed in a neighbouring slot.
    const int32_t before[2] = {renderer.GetMaterialID(0), renderer.GetMaterialID(1)};
    // Slot 2 of a renderer with two materials: nothing changes, nothing read.
    references->SetReferenceValue(BoundCurve{2, &renderer}, other);
    EXPECT_EQ(renderer.GetMaterialCount(), 2);
    EXPECT_EQ(renderer.GetMaterialID(0), before[0]);
    EXPECT_EQ(renderer.GetMaterialID(1), before[1]);
    // Reading past the last slot gives instance ID 0, the same as no object.
    EXPECT_EQ(references->GetReferenceValue(BoundCurve{2, &renderer}), 0);
    // Slot 1 is the last valid one of the two, so here the write takes effect and reads back.
    references->SetReferenceValue(BoundCurve{1, &renderer}, other);
    EXPECT_EQ(references->GetReferenceValue(BoundCurve{1, &renderer}), other);
}

TEST_F(RendererAnimationBindingTest, MaterialPropertyPathsBindTheirPropertyAndComponent)
{
    // The IDs are looked up at run time because the expected attributes are built from them. They
    // occupy the bits below 28, and the component and the form of the path go above.
    const uint32_t emission = uint32_t(ShaderPropertyId("_EmissionColor"));
    const uint32_t gloss = uint32_t(ShaderPropertyId("_Glossiness"));
    const uint32_t offset = uint32_t(ShaderPropertyId("_Offset"));
    struct Row
    {
        const char* path;
        bool reference;
        bool accepted;
        uint32_t attribute;
    };
    // Bits 28 and 29 hold the component, bit 30 marks the colour letters and bit 31 a plain float.
    // For _EmissionColor.b that is the ID with 2 << 28 and 1 << 30, so 0x60000000 is added;
    // _Offset.w adds only 0x30000000, and _Offset.x leaves the ID as it is.
    const Row rows[] = {
        {"material._EmissionColor.b", false, true, emission | (2u << 28) | (1u << 30)},
        {"material._EmissionColor.a", false, true, emission | (3u << 28) | (1u << 30)},
        {"material._Offset.x", false, true, offset},
        {"material._Offset.w", false, true, offset | (3u << 28)},
        {"material._Glossiness", false, true, gloss | (1u << 31)},
        {"material._EmissionColor.q", false, false, 0},
        {"material._EmissionColor.rg", false, false, 0},
        {"material.", false, false, 0},
        {"material._Glossiness", true, false, 0},
        {"materials._Glossiness", false, false, 0},
    };
    for (const Row& row : rows)
    {
        bool accepted = false;
        const uint32_t attribute = Generate(*properties, row.path, row.reference, accepted);
        EXPECT_EQ(accepted, row.accepted) << row.path;
        if (!row.accepted)
            continue;
        EXPECT_EQ(attribute, row.attribute) << row.path;
        uint32_t bound = 0;
        EXPECT_EQ(properties->GetBoundType(attribute, bound), kAnimationValueFloat) << row.path;
        // The whole attribute is returned as bound, flag bits included, since the component and
        // the form are still needed when a value is read or written.
        EXPECT_EQ(bound, row.attribute) << row.path;
    }
}

TEST_F(RendererAnimationBindingTest, PropertiesAreReadFromTheSheetOrTheFirstMaterialThatHasThem)
{
    MeshRenderer& renderer = MakeRenderer();
    bool accepted = false;
    const uint32_t green = Generate(*properties, "material._Color.g", false, accepted);
    const uint32_t gloss = Generate(*properties, "material._Glossiness", false, accepted);
    const uint32_t missing = Generate(*properties, "material._NotThere", false, accepted);
    // No sheet: slot 0 has no such property, slot 1 does.
    ASSERT_EQ(renderer.GetPropertySheet(), nullptr);
    // Green is component 1 of the (0.2, 0.4, 0.6, 0.8) that MakeRenderer put into the slot 1
    // material.
    EXPECT_FLOAT_EQ(properties->GetFloatValue(BoundCurve{green, &renderer}), 0.4f);
    // MakeRenderer sets only _Color, so this value is the one the material had from its creation.
    EXPECT_FLOAT_EQ(properties->GetFloatValue(BoundCurve{gloss, &renderer}), 0.5f);
    // A property that neither material has reads as zero instead of failing.
    EXPECT_EQ(properties->GetFloatValue(BoundCurve{missing, &renderer}), 0.0f);

    // Writing a component: into the renderer's sheet, the other components
    // as the renderer showed them.
    const uint32_t blue = Generate(*properties, "material._Color.b", false, accepted);
    // The sheet stores a whole vector, so a write to one component must first fetch the other
    // three. Here (0.2, 0.4, 0.6, 0.8) becomes (0.2, 0.4, 0.9, 0.8); starting from zeros would
    // turn the object black apart from blue.
    properties->SetFloatValue(BoundCurve{blue, &renderer}, 0.9f);
    ASSERT_NE(renderer.GetPropertySheet(), nullptr);
    const ShaderPropertySheet& sheet = *renderer.GetPropertySheet();
    // The colour is found under the vector type, which is how the sheet files it.
    const int entry = sheet.FindPropertyIndex(ShaderPropertyId("_Color"), kShaderPropertyVector);
    ASSERT_GE(entry, 0);
    const Vector4f value = sheet.GetVectorAtIndex(entry);
    EXPECT_FLOAT_EQ(value.x, 0.2f);
    EXPECT_FLOAT_EQ(value.y, 0.4f);
    EXPECT_FLOAT_EQ(value.z, 0.9f);
    EXPECT_FLOAT_EQ(value.w, 0.8f);
    // The sheet now answers first; the material is untouched.
    EXPECT_FLOAT_EQ(properties->GetFloatValue(BoundCurve{blue, &renderer}), 0.9f);
    // A material can be shared by several renderers, so animating one of them must leave its 0.6
    // alone.
    EXPECT_FLOAT_EQ(colored->GetColor(ShaderPropertyId("_Color")).b, 0.6f);
    properties->SetFloatValue(BoundCurve{gloss, &renderer}, 0.25f);
    EXPECT_FLOAT_EQ(properties->GetFloatValue(BoundCurve{gloss, &renderer}), 0.25f);
}

TEST_F(RendererAnimationBindingTest, GenericFloatsDriveReceiveShadowsAndTheLineWidth)
{
    MeshRenderer& renderer = MakeRenderer();
    bool accepted = false;
    const uint32_t receive = Generate(*floats, "m_ReceiveShadows", false, accepted);
    ASSERT_TRUE(accepted);
    // The same path is refused for a reference curve, and below a path that is not in the
    // binding's list is refused for a float curve.
    Generate(*floats, "m_ReceiveShadows", true, accepted);
    EXPECT_FALSE(accepted);
    Generate(*floats, "m_CastShadows", false, accepted);
    EXPECT_FALSE(accepted);
    struct Row
    {
        float value;
        bool receives;
    };
    // The switch turns on by the size of the value, not its sign: 0.0005 counts as zero either
    // way, while 0.002 and -0.5 count as set. The expected state flips on every row, so a write
    // that did nothing would be noticed.
    const Row rows[] = {{1.0f, true}, {0.0005f, false}, {0.002f, true}, {-0.0005f, false}, {-0.5f, true}};
    for (const Row& row : rows)
    {
        floats->SetFloatValue(BoundCurve{receive, &renderer}, row.value);
        EXPECT_EQ(renderer.GetReceiveShadows(), row.receives) << row.value;
        // The read reports the switch and not the number written, so after 0.002 it gives 1.
        EXPECT_EQ(floats->GetFloatValue(BoundCurve{receive, &renderer}), row.receives ? 1.0f : 0.0f);
    }

    GameObject& gameObject = RendererFixture::MakeGameObject("Line");
    LineRenderer& line = RendererFixture::Add<LineRenderer>(gameObject);
    const uint32_t width = Generate(*lineFloats, "m_Parameters.widthMultiplier", false, accepted);
    ASSERT_TRUE(accepted);
    // Held elsewhere too, as a geometry job of the frame would hold it.
    LineParameters* before = const_cast<LineParameters*>(line.GetParametersBlock());
    // With a second reference the block is shared, which forces the width write below to copy it
    // instead of changing it in place.
    before->AddRef();
    lineFloats->SetFloatValue(BoundCurve{width, &line}, 2.5f);
    EXPECT_FLOAT_EQ(lineFloats->GetFloatValue(BoundCurve{width, &line}), 2.5f);
    // The block another holder kept is not changed: the line made its own.
    EXPECT_NE(line.GetParametersBlock(), before);
    EXPECT_FLOAT_EQ(before->widthMultiplier, 1.0f);
    // Gives back the reference added above. It comes last because the checks still read the old
    // block, which the line itself no longer uses.
    ReleaseLineParameters(before);
}
}  // namespace renderer_animation_binding_tests
