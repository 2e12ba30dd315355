// The material's stored form: annotated golden bytes in both byte orders,
// the type tree, a checked read of a layout with fields missing, the tag
// texts and the reference remapping.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Persistence/Tests/TypeTrees/TypeTreeShape.h"
#include "Runtime/Persistence/Transfer/PPtrRemapTransfer.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Tests/Material/MaterialTestSupport.h"

namespace material_stored_form_tests
{
using namespace material_test;

// Reads and writes a material through its stored form and compares the result with bytes built by
// hand. Golden produces one known material in either byte order, and most tests load it first so
// that the fields start out with values that are easy to recognise. From there they write it back,
// read a shorter layout over it, or remap its references. A change to the order, padding or type
// of a stored field has to be made in Golden too.
class MaterialStoredForm : public MaterialTest
{
protected:
    // name "M", shader file id 9, keywords "A B", lightmap flags 4,
    // instancing on, double-sided GI off, queue 2450, tag RenderType =
    // Opaque, pass SHADOWCASTER disabled, one saved float _Glossiness 0.5.
    static Bytes Golden(bool swapped)
    {
        // Reverses the four bytes for the swapped form. For example 2450 is 0x0992, stored as 92
        // 09 00 00 in one order and 00 00 09 92 in the other.
        auto word = [swapped](Bytes& bytes, std::uint32_t value) -> Bytes& {
            return bytes.Word(swapped ? __builtin_bswap32(value) : value);
        };
        // A text is its length as a word, then its characters, then zero to three bytes of
        // padding. "A B" has length 3 and gets one byte; "SHADOWCASTER" has 12, where the outer
        // modulo turns 4 into 0.
        auto text = [&](Bytes& bytes, const std::string& name) -> Bytes& {
            word(bytes, std::uint32_t(name.size())).Raw(name.data(), name.size());
            return bytes.Pad((4 - name.size() % 4) % 4);
        };
        Bytes bytes;
        text(bytes, "M");              // m_Name
        word(bytes, 9).Long(0);        // m_Shader: file id 9, path id 0 (same in both orders)
        text(bytes, "A B");            // m_ShaderKeywords, padded to 4
        word(bytes, 4);                // m_LightmapFlags
        // Single bytes have no byte order, so they bypass word. Two of them leave the position two
        // short of a multiple of 4, which the padding makes up.
        bytes.Byte(1).Byte(0).Pad(2);  // m_EnableInstancingVariants, m_DoubleSidedGI, aligned
        word(bytes, 2450);             // m_CustomRenderQueue
        word(bytes, 1);                // stringTagMap: one pair
        text(bytes, "RenderType");     //   first
        text(bytes, "Opaque");         //   second
        word(bytes, 1);                // disabledShaderPasses: one name
        text(bytes, "SHADOWCASTER");   //
        word(bytes, 0);                // m_SavedProperties.m_TexEnvs: none
        word(bytes, 1);                // m_Floats: one pair
        text(bytes, "_Glossiness");    //   first
        std::uint32_t half;            //   second, 0.5f
        const float value = 0.5f;
        // Takes the bit pattern of the float, 0x3F000000 for 0.5, so that it can be swapped as an
        // integer like the other words.
        std::memcpy(&half, &value, 4);
        word(bytes, half);
        word(bytes, 0);  // m_Colors: none
        return bytes;
    }
};

TEST_F(MaterialStoredForm, GoldenBytesReadInBothByteOrdersAndWriteBackTheSame)
{
    for (const bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "big-endian" : "little-endian");
        // A new material for each order, so values left by the first read cannot make the second
        // one pass.
        auto* material = Make<Material>();
        if (swapped)
            Read<BinaryReadSwappedTransfer>(*material, Golden(true).Array());
        else
            Read<BinaryReadTransfer>(*material, Golden(false).Array());

        EXPECT_STREQ(material->GetName(), "M");
        EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), 9);
        EXPECT_EQ(material->GetShaderKeywords(), "A B");
        EXPECT_EQ(material->GetLightmapFlags(), 4u);
        EXPECT_TRUE(material->GetEnableInstancingVariants());
        EXPECT_FALSE(material->GetDoubleSidedGI());
        EXPECT_EQ(material->GetCustomRenderQueue(), 2450);
        // Tags are stored as texts but held as registry ids, so the comparison goes through GetID
        // on both sides.
        EXPECT_EQ(material->GetStringTag(ShaderTag::GetID("RenderType")), ShaderTag::GetID("Opaque"));
        EXPECT_EQ(material->GetSharedMaterialData()->m_DisabledPassTags.size(), 1u);
        EXPECT_EQ(material->GetSharedMaterialData()->m_DisabledPassTags[0], ShaderTag::GetID("SHADOWCASTER"));
        EXPECT_EQ(material->GetSavedProperties().m_Floats.at(Id("_Glossiness")), 0.5f);

        // The expected bytes are the little-endian ones in both rounds: the order a material was
        // read in does not affect how it is written. Equality also means that writing added no
        // saved values here.
        EXPECT_EQ(ToVector(Write(*material)), Golden(false).Get());
    }
}

TEST_F(MaterialStoredForm, TheTypeTreeNamesTheFieldsInOrderWithVersion6)
{
    auto* material = Make<Material>();
    const std::string shape = TypeTreeShape(TreeOf(*material), kShapeVersion);
    // Finding the text at position 0 makes this a prefix test: the root must come first and carry
    // version 6.
    EXPECT_EQ(shape.rfind("Material Base v6\n", 0), 0u) << shape;
    std::size_t position = 0;
    for (const char* field :
         {"string m_Name", "PPtr<Shader> m_Shader", "string m_ShaderKeywords", "unsigned int m_LightmapFlags",
          "bool m_EnableInstancingVariants", "bool m_DoubleSidedGI", "int m_CustomRenderQueue", "map stringTagMap",
          "vector disabledShaderPasses", "OmbraPropertySheet m_SavedProperties"})
    {
        // The search starts at the previous match, so a field that moved ahead of its predecessor
        // is not found and the test fails.
        const std::size_t found = shape.find(std::string("  ") + field, position);
        ASSERT_NE(found, std::string::npos) << field << " in\n" << shape;
        position = found;
    }
}

// A layout of the material with most fields missing.
struct SparseMaterial
{
    // Gives the sparse layout the type name of the real material, so its tree describes the same
    // type with fewer fields.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("Material")
    core::string m_Name = "Sparse";
    // The id 3 and the queue 1999 differ from the 9 and 2450 in Golden, which shows whether the
    // checked read replaced them.
    PPtr<Shader> m_Shader{3};
    int m_CustomRenderQueue = 1999;
};

// Only these three fields reach the tree and the bytes; they keep the relative order they have in
// the material.
template <class TransferFunction>
void SparseMaterial::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Name);
    TRANSFER(m_Shader);
    TRANSFER(m_CustomRenderQueue);
}

TEST_F(MaterialStoredForm, ACheckedReadKeepsTheFieldsTheStoredLayoutLacks)
{
    auto* material = Make<Material>();
    // Fills the material first. Without this the missing fields would hold defaults, and keeping
    // them could not be told from resetting them.
    Read<BinaryReadTransfer>(*material, Golden(false).Array());

    SparseMaterial sparse;
    // The tree describes the sparse bytes, and the read matches them to the material's own fields
    // by that description.
    CheckedRead(*material, TreeOfValue(sparse, "Material"), Write(sparse));
    EXPECT_STREQ(material->GetName(), "Sparse");
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), 3);
    EXPECT_EQ(material->GetCustomRenderQueue(), 1999);
    EXPECT_EQ(material->GetShaderKeywords(), "A B");
    EXPECT_TRUE(material->GetEnableInstancingVariants());
    EXPECT_EQ(material->GetStringTag(ShaderTag::GetID("RenderType")), ShaderTag::GetID("Opaque"));
    EXPECT_EQ(material->GetSharedMaterialData()->m_DisabledPassTags.size(), 1u);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.size(), 1u);
}

TEST_F(MaterialStoredForm, WritingCompletesTheSavedSheetAndNamesUnknownTags)
{
    auto* material = Make<Material>();
    material->SetShader(color);
    material->ClearProperties();  // unbuilt: the write completes from the shader
    // Empties the saved maps so that the entries counted below can only come from the write.
    material->GetSavedProperties().Clear();
    material->SetStringTag(ShaderTag::GetID("Known"), 0x7FFF0000);  // an id the registry never gave
    // The returned bytes are not needed here. The call matters for its effect on the material,
    // whose saved sheet gains the missing values.
    Write(*material);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(Id("_Glossiness")), 1u);
    EXPECT_EQ(material->GetSavedProperties().m_Colors.count(Id("_Color")), 1u);

    auto* copy = Make<Material>();
    Read<BinaryReadTransfer>(*copy, Write(*material));
    // An id without a text is written as a placeholder text. Reading gives that text an id like
    // any other tag, so the number 0x7FFF0000 does not survive the round trip.
    EXPECT_EQ(copy->GetStringTag(ShaderTag::GetID("Known")), ShaderTag::GetID("<unknown tag>"));
}

TEST_F(MaterialStoredForm, RemappingVisitsTheShaderAndTheSavedTextures)
{
    auto* material = Make<Material>();
    Read<BinaryReadTransfer>(*material, Golden(false).Array());
    // Uses the same id as the shader, 9, so one remapping rule covers both references.
    material->GetSavedProperties().m_TexEnvs[Id("_MainTex")].m_Texture.SetInstanceID(9);
    Remapper remapper;
    remapper.from = 9;
    remapper.to = 10;
    PPtrRemapTransfer transfer(0, true);
    // The transfer is given the address of remapper, which therefore has to stay alive until
    // VirtualTransfer returns.
    transfer.SetGenerateIDFunctor(&remapper);
    material->VirtualTransfer(transfer);
    // Two visits with id 9, one for the shader and one for the texture. The exact list also rules
    // out a visit to some other reference.
    EXPECT_EQ(remapper.seen, (std::vector<int32_t>{9, 9}));
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), 10);
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.at(Id("_MainTex")).m_Texture.GetInstanceID(), 10);
}
}  // namespace material_stored_form_tests
