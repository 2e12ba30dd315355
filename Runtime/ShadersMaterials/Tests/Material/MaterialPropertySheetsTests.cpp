// Saved properties to built sheets and back, and what a sheet binds for a
// texture object.

#include <cmath>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"
#include "Runtime/ShadersMaterials/Properties/Tests/PlayerSettingsStandIn.h"
#include "Runtime/ShadersMaterials/Tests/StoredFormTestSupport.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

namespace material_property_sheets_tests
{
using namespace stored_form_test;

// Moves values between saved properties and a built sheet in both directions, and checks what a
// texture object puts into the sheet. DeclareProperties gives a sheet the entries a shader would
// declare, ApplySavedPropertiesToSheet fills those entries from the saved maps, and
// AddSheetPropertiesToSaved carries back what the maps lack. Colours change form on the way,
// depending on the colour space set in m_Settings, so a test sets that before it fills a sheet.
// RawVector reads the held bytes, which lets the tests see the converted form.
class MaterialPropertySheets : public StoredFormTest
{
protected:
    static std::int32_t Id(const char* name) { return ShaderPropertyId(name); }

    // The sheet a shader with these declarations would give: _Cutoff (float),
    // _Color (colour), _Offset (plain vector), _MainTex (texture).
    void DeclareProperties(ShaderPropertySheet& sheet)
    {
        // These values differ from the ones the tests save, so a sheet that was never written to
        // fails the comparison: 0.25 here against a saved 0.75.
        sheet.SetFloat(Id("_Cutoff"), 0.25f);
        // The colour flag is what separates this entry from _Offset. Both are vectors, but the
        // flagged one is converted to the active colour space.
        sheet.SetVector(Id("_Color"), Vector4f(1, 1, 1, 1), kShaderPropertyFlagColor);
        sheet.SetVector(Id("_Offset"), Vector4f(0, 0, 0, 0));
        // Adds the texture together with its companion vectors, which the tests read as
        // _MainTex_ST, _MainTex_TexelSize and _MainTex_HDR.
        sheet.AddTextureFromDescription(Id("_MainTex"));
    }
    static Vector4f RawVector(const ShaderPropertySheet& sheet, const char* name)
    {
        Vector4f value;
        // Copies the four floats as they are held, with no conversion. The name must be a vector
        // entry of the sheet, because FindPropertyIndex gives -1 for an absent one.
        std::memcpy(&value, sheet.GetValueAtIndex(sheet.FindPropertyIndex(Id(name), kShaderPropertyVector)), 16);
        return value;
    }

    // The colour space is set through this object. The fixture is built anew for each test, so a
    // value set here does not carry over in the member.
    GraphicsTestPlayerSettings m_Settings;
};

TEST_F(MaterialPropertySheets, SavedValuesReachOnlyTheEntriesTheShaderDeclares)
{
    struct Case
    {
        const char* name;
        int colorSpace;
        // What red and blue of _Color hold after 0.5 is applied: unchanged in gamma, and about
        // 0.21404 in linear by the sRGB curve.
        float heldColor;
    };
    const Case cases[] = {{"gamma", kGammaColorSpace, 0.5f}, {"linear", kLinearColorSpace, 0.21404f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Settings.colorSpace = c.colorSpace;
        ShaderPropertySheet sheet(kMemTest);
        DeclareProperties(sheet);
        OmbraPropertySheet saved;
        // The saved maps mix three kinds of entry: declared ones, one the sheet lacks, and one
        // whose type differs from the declaration.
        saved.m_Floats[Id("_Cutoff")] = 0.75f;
        saved.m_Floats[Id("_Undeclared")] = 3;
        saved.m_Floats[Id("_Color")] = 9;  // declared, but as a vector
        saved.m_Colors[Id("_Color")] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
        saved.m_Colors[Id("_Offset")] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
        saved.m_TexEnvs[Id("_MainTex")].m_Scale = Vector2f(2, 2);

        ApplySavedPropertiesToSheet(saved, sheet);
        EXPECT_EQ(sheet.GetFloatAtIndex(sheet.FindPropertyIndex(Id("_Cutoff"), kShaderPropertyFloat)), 0.75f);
        EXPECT_FALSE(sheet.HasProperty(Id("_Undeclared")));
        // The saved float under _Color must neither overwrite the vector nor add a second entry of
        // type float with the same id.
        EXPECT_EQ(sheet.FindPropertyIndex(Id("_Color"), kShaderPropertyFloat), -1);
        const Vector4f color = RawVector(sheet, "_Color");
        EXPECT_NEAR(color.x, c.heldColor, 1e-5f) << "a colour entry holds values of the active colour space";
        EXPECT_NEAR(color.z, c.heldColor, 1e-5f);
        // Alpha is compared exactly because it is not converted in either colour space.
        EXPECT_EQ(color.w, 0.5f);
        EXPECT_EQ(RawVector(sheet, "_Offset").x, 0.5f) << "a plain vector is not converted";
        // The saved scale lands in x and y of the companion vector, and the offset in z and w.
        EXPECT_EQ(RawVector(sheet, "_MainTex_ST").x, 2.0f);

        EXPECT_FALSE(AddSheetPropertiesToSaved(saved, sheet)) << "everything declared is saved already";
        // In the linear case the sheet holds about 0.21404, so copying the held value over the
        // saved one would show here.
        EXPECT_EQ(saved.m_Colors.at(Id("_Color")), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f)) << "saved values never change";
        EXPECT_EQ(saved.m_Floats.at(Id("_Undeclared")), 3.0f) << "undeclared values stay saved";
    }
}

TEST_F(MaterialPropertySheets, MissingSavedValuesAreAddedOnceAsTheSheetReportsThem)
{
    // Linear makes the way back visible: a colour saved just as the sheet holds it would read
    // about 0.214 and not 0.5.
    m_Settings.colorSpace = kLinearColorSpace;
    ShaderPropertySheet sheet(kMemTest);
    DeclareProperties(sheet);
    sheet.SetVector(Id("_Color"), Vector4f(0.5f, 0.5f, 0.5f, 1));
    sheet.SetTextureScaleOffset(Id("_MainTex"), Vector2f(2, 2), Vector2f(0.5f, 0));
    sheet.SetMatrix(Id("_Matrix"), Matrix4x4f::identity);
    sheet.SetTextureRaw(Id("_Bare"), 3, 2, 0);  // a texture without companions

    OmbraPropertySheet saved;
    EXPECT_TRUE(AddSheetPropertiesToSaved(saved, sheet));
    // Compares the whole map, so an extra float would fail as well as a missing one.
    EXPECT_EQ(saved.m_Floats, (OmbraPropertySheet::FloatMap{{Id("_Cutoff"), 0.25f}}));
    ASSERT_EQ(saved.m_Colors.size(), 2u) << "_Color and _Offset; neither the companions nor the matrix";
    EXPECT_NEAR(saved.m_Colors.at(Id("_Color")).r, 0.5f, 1e-5f) << "back in gamma space";
    const OmbraTexEnv& main = saved.m_TexEnvs.at(Id("_MainTex"));
    EXPECT_EQ(main.m_Scale, Vector2f(2, 2));
    EXPECT_EQ(main.m_Offset, Vector2f(0.5f, 0));
    // The sheet was given a scale and an offset but no texture, so the new environment has an
    // empty reference.
    EXPECT_TRUE(main.m_Texture.IsNull());
    EXPECT_EQ(saved.m_TexEnvs.at(Id("_Bare")), OmbraTexEnv()) << "no companion: scale (1, 1), offset (0, 0)";
    // The first call has filled the gaps, so a second one finds nothing to add and returns false.
    EXPECT_FALSE(AddSheetPropertiesToSaved(saved, sheet));

    // A sheet of one texture whose environment is saved adds nothing, its
    // companions included.
    ShaderPropertySheet textureOnly(kMemTest);
    textureOnly.AddTextureFromDescription(Id("_MainTex"));
    EXPECT_FALSE(AddSheetPropertiesToSaved(saved, textureOnly));
}

TEST_F(MaterialPropertySheets, ATextureBindsItsIdsSizesAndDecodeValues)
{
    RendererScope device(11);
    auto* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(8, 4, kTexFormatRGBA32, 0));
    texture->SetLightmapFormat(1);
    texture->SetColorSpaceNoApply(1);

    struct Case
    {
        const char* name;
        int colorSpace;
        // Expected x of the decode values: 2 in gamma, and 2 to the power 2.2, about 4.5948, in
        // linear.
        float decodeX;
    };
    const Case cases[] = {{"gamma", kGammaColorSpace, 2.0f},
                          {"linear, sampled as sRGB", kLinearColorSpace, 4.5947938f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Settings.colorSpace = c.colorSpace;
        // Made again for each case, since the decode values depend on the colour space active at
        // the time of the call.
        const TextureBindingSource source = MakeTextureBindingSource(*texture);
        EXPECT_EQ(source.textureID, std::int32_t(texture->GetTextureID()));
        EXPECT_EQ(source.textureDimension, 2);
        // Texel sizes are the reciprocals of the 8 by 4 image: 1/8 = 0.125 and 1/4 = 0.25.
        EXPECT_EQ(std::vector<float>({source.texelWidth, source.texelHeight}), std::vector<float>({0.125f, 0.25f}));
        EXPECT_EQ(std::vector<int>({source.dataWidth, source.dataHeight}), std::vector<int>({8, 4}));
        EXPECT_EQ(source.decodeValues.x, c.decodeX);
    }

    // Applied from a saved environment, through the reference.
    m_Settings.colorSpace = kGammaColorSpace;
    OmbraPropertySheet saved;
    saved.m_TexEnvs[Id("_MainTex")].m_Texture = PPtr<Texture>(texture);
    saved.m_TexEnvs[Id("_MainTex")].m_Offset = Vector2f(0.5f, 0.5f);
    ShaderPropertySheet sheet(kMemTest);
    DeclareProperties(sheet);
    ApplySavedPropertiesToSheet(saved, sheet);
    TexturePropertyValue value;
    // Copies 32 bytes into value, so TexturePropertyValue must not become smaller than that.
    std::memcpy(&value, sheet.GetValueAtIndex(sheet.FindPropertyIndex(Id("_MainTex"), kShaderPropertyTexture)), 32);
    EXPECT_EQ(value.textureID, std::int32_t(texture->GetTextureID()));
    EXPECT_EQ(value.textureDimension, 2);
    // The third component carries the width in pixels, 8 for this texture.
    EXPECT_EQ(RawVector(sheet, "_MainTex_TexelSize").z, 8.0f);
    EXPECT_EQ(RawVector(sheet, "_MainTex_ST").w, 0.5f);
    EXPECT_EQ(RawVector(sheet, "_MainTex_HDR").x, 2.0f);
}

TEST_F(MaterialPropertySheets, TheSheetsDefaultDecodeValuesAreThoseOfAMissingTexture)
{
    // Ties the sheet's constant to the function's result for two zero arguments. A change to one
    // without the other fails here.
    const TextureDecodeValues none = GetTextureDecodeValues(0, 0);
    EXPECT_EQ(std::vector<float>({none.x, none.y, none.z, none.w}),
              std::vector<float>({kDefaultTextureDecodeValues.x, kDefaultTextureDecodeValues.y,
                                  kDefaultTextureDecodeValues.z, kDefaultTextureDecodeValues.w}));
}
}  // namespace material_property_sheets_tests
