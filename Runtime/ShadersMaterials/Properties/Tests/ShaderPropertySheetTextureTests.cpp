// Texture entries of the property sheet: their companions, the setters and
// the sheet's limits.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"
#include "Runtime/ShadersMaterials/Properties/Tests/PlayerSettingsStandIn.h"

namespace shader_property_sheet_texture_tests
{
// The helpers look entries up by name on each call, because writing a texture can add vectors,
// which come before textures and shift the texture's index.
class SheetTextureTest : public testing::Test
{
protected:
    void SetUp() override { InitializeFastPropertyNames(); }

    // Copies the entry out of the sheet. A missing entry records a failure and returns a default
    // value; ASSERT_GE cannot be used here because it needs a function that returns void.
    TexturePropertyValue Texture(const ShaderPropertySheet& sheet, const char* name) const
    {
        TexturePropertyValue value;
        const int entry = sheet.FindPropertyIndex(ShaderPropertyId(name), kShaderPropertyTexture);
        EXPECT_GE(entry, 0) << name;
        if (entry >= 0)
            std::memcpy(&value, sheet.GetValueAtIndex(entry), sizeof(value));
        return value;
    }
    // The companion vector through the texture's slot, checked against its name.
    Vector4f Companion(const ShaderPropertySheet& sheet, const char* name, ShaderTextureCompanion companion) const
    {
        // Indexed by the companion enum, so the order must match it: scale and offset, texel size,
        // decode.
        static const char* const kSuffixes[] = {"_ST", "_TexelSize", "_HDR"};
        const int entry = sheet.FindPropertyIndex(ShaderPropertyId(name), kShaderPropertyTexture);
        // A missing texture gives -1 directly, without asking the sheet for a companion of entry
        // -1.
        const int index = entry < 0 ? -1 : sheet.GetTextureCompanionIndex(entry, companion);
        if (index < 0)
        {
            ADD_FAILURE() << name << " has no companion " << kSuffixes[companion];
            // No test expects -9, so the caller's own comparison fails as well.
            return Vector4f(-9, -9, -9, -9);
        }
        EXPECT_STREQ(FastPropertyName::GetName(sheet.GetNameID(index)),
                     (std::string(name) + kSuffixes[companion]).c_str());
        // Besides having the right name, a companion must be marked as one in its descriptor.
        EXPECT_NE(sheet.GetDescriptor(index) & kShaderPropertyCompanionBit, 0u);
        return sheet.GetVectorAtIndex(index);
    }

    // A source whose fields all tell apart: ids 41 and 42, data size 64 by 32 and device size 128
    // by 64 show which one a setter used, and the negative texel height shows that the sign is
    // kept. Dimension 4 is a cube map.
    static TextureBindingSource CubeTexture()
    {
        TextureBindingSource cube;
        cube.textureID = 41;
        cube.deviceTextureID = 42;
        cube.textureDimension = 4;
        cube.extra = 3;
        cube.texelWidth = 1.0f / 64;
        cube.texelHeight = -1.0f / 32;
        cube.dataWidth = 64;
        cube.dataHeight = 32;
        cube.deviceWidth = 128;
        cube.deviceHeight = 64;
        cube.decodeValues = Vector4f(2, 1, 0, 0);
        return cube;
    }

    GraphicsTestPlayerSettings m_Settings;
    ShaderPropertySheet m_Sheet{kMemTempAlloc};
};

// Evaluates its first argument once and compares all four components together, so a failure prints
// the whole vector. The loop that runs once makes the macro a single statement. Braces forbid
// narrowing, so a non-constant int will not compile as an expected component.
#define EXPECT_VECTOR_EQ(actual, ex, ey, ez, ew)                                                       \
    do                                                                                                 \
    {                                                                                                  \
        const Vector4f v_ = (actual);                                                                  \
        EXPECT_EQ(std::vector<float>({v_.x, v_.y, v_.z, v_.w}), std::vector<float>({ex, ey, ez, ew})); \
    } while (0)

TEST_F(SheetTextureTest, ADescribedTextureComesWithItsThreeCompanions)
{
    // Dimension 2 is 2D; the name is the built-in texture to use while none is assigned.
    const ShaderTexturePropertyDescription description{2, "white"};
    // Makes slots and entry indices differ: with one float in front, the companions are entries 1
    // to 3 but have slots 0 to 2.
    m_Sheet.SetFloat(ShaderPropertyId("_Before"), 1.0f);
    const int entry = m_Sheet.AddTextureFromDescription(ShaderPropertyId("_MainTex"), &description);
    // The returned index is the final one, 4 here, counted after the three companion vectors have
    // gone in ahead of the texture.
    EXPECT_EQ(entry, m_Sheet.FindPropertyIndex(ShaderPropertyId("_MainTex"), kShaderPropertyTexture));
    const TexturePropertyValue value = Texture(m_Sheet, "_MainTex");
    EXPECT_EQ(value.textureID, 0);
    // The dimension of the assigned texture is 0 while there is none; propertyDimension holds what
    // the property accepts.
    EXPECT_EQ(value.textureDimension, 0);
    EXPECT_EQ(value.propertyDimension, 2);
    EXPECT_EQ(value.defaultTexture, ShaderPropertyId("white"));
    EXPECT_EQ(std::vector<int>({value.scaleOffsetIndex, value.texelSizeIndex, value.decodeIndex}),
              std::vector<int>({0, 1, 2}))
        << "slots count from the start of the Vector range";
    // The neutral values: scale 1 with offset 0, a texel size of all ones, and decode values 1, 1,
    // 0, 0.
    EXPECT_VECTOR_EQ(Companion(m_Sheet, "_MainTex", kTextureCompanionScaleOffset), 1, 1, 0, 0);
    EXPECT_VECTOR_EQ(Companion(m_Sheet, "_MainTex", kTextureCompanionTexelSize), 1, 1, 1, 1);
    EXPECT_VECTOR_EQ(Companion(m_Sheet, "_MainTex", kTextureCompanionDecode), 1, 1, 0, 0);

    // A Float added later moves the Vector range up: slots stay valid.
    m_Sheet.SetFloat(ShaderPropertyId("_After"), 2.0f);
    // There are two floats now, so slot 0 means entry 2. An entry index stored in its place would
    // point at the wrong property.
    m_Sheet.SetTextureScaleOffset(ShaderPropertyId("_MainTex"), Vector2f(3, 4), Vector2f(5, 6));
    EXPECT_VECTOR_EQ(Companion(m_Sheet, "_MainTex", kTextureCompanionScaleOffset), 3, 4, 5, 6);
    // Two floats, three companions and the texture; the write above reused the existing companion.
    EXPECT_EQ(m_Sheet.GetPropertyCount(), 6);

    // Without a description: any dimension, no default texture.
    m_Sheet.AddTextureFromDescription(ShaderPropertyId("_Other"));
    EXPECT_EQ(Texture(m_Sheet, "_Other").propertyDimension, 1);
    EXPECT_EQ(Texture(m_Sheet, "_Other").defaultTexture, -1);
}

TEST_F(SheetTextureTest, SettersWriteTheTextureAndItsCompanions)
{
    const TextureBindingSource cube = CubeTexture();
    // Each setter is wrapped in a lambda without captures, which converts to a plain function
    // pointer. texelSize lists texel width, texel height, width and height.
    struct Case
    {
        const char* name;
        void (*set)(ShaderPropertySheet&, std::int32_t, const TextureBindingSource*);
        bool withTexture;
        std::vector<int> expectedValue;  // id, dimension, extra
        std::vector<float> texelSize, scaleOffset, decode;
    };
    const Case cases[] = {
        {"SetTexture",
         [](ShaderPropertySheet& s, std::int32_t id, const TextureBindingSource* t) { s.SetTexture(id, t); },
         true,
         {41, 4, 3},
         {1.0f / 64, -1.0f / 32, 64, 32},
         {1, 1, 0, 0},
         {2, 1, 0, 0}},
        {"SetTexture null",
         [](ShaderPropertySheet& s, std::int32_t id, const TextureBindingSource* t) { s.SetTexture(id, t); },
         false,
         {0, 0, 0},
         {1, 1, 1, 1},
         {1, 1, 0, 0},
         {1, 1, 0, 0}},
        {"SetTextureWithScaleOffset",
         [](ShaderPropertySheet& s, std::int32_t id, const TextureBindingSource* t) {
             // The scale fills the first two components of the companion and the offset the last
             // two.
             s.SetTextureWithScaleOffset(id, t, Vector2f(2, 2), Vector2f(0.5f, 0));
         },
         true,
         {41, 4, 3},
         {1.0f / 64, -1.0f / 32, 64, 32},
         {2, 2, 0.5f, 0},
         {2, 1, 0, 0}},
        {"SetTextureWithDeviceSize",
         [](ShaderPropertySheet& s, std::int32_t id, const TextureBindingSource* t) {
             // Takes the device's id 42 and size 128 by 64, while the texel size stays that of the
             // data, 1/64 and -1/32.
             s.SetTextureWithDeviceSize(id, t, Vector2f(1, 1), Vector2f(0, 0));
         },
         true,
         {42, 4, 3},
         {1.0f / 64, -1.0f / 32, 128, 64},
         {1, 1, 0, 0},
         {2, 1, 0, 0}},
        {"SetTexture2DById",
         [](ShaderPropertySheet& s, std::int32_t id, const TextureBindingSource*) {
             // The arguments are id, width, height and texel size, where 0.0625 is 1/16 and 0.125
             // is 1/8. The companion stores the texel size first. Dimension becomes 2, and extra
             // and decode take their neutral values.
             s.SetTexture2DById(id, 7, 16, 8, 0.0625f, 0.125f);
         },
         true,
         {7, 2, 0},
         {0.0625f, 0.125f, 16, 8},
         {1, 1, 0, 0},
         {1, 1, 0, 0}},
        {"SetTexture2DById 0",
         [](ShaderPropertySheet& s, std::int32_t id, const TextureBindingSource*) {
             // Id 0 means no texture: the sizes passed along are ignored and the result equals
             // that of SetTexture with null.
             s.SetTexture2DById(id, 0, 16, 8, 0.0625f, 0.125f);
         },
         true,
         {0, 0, 0},
         {1, 1, 1, 1},
         {1, 1, 0, 0},
         {1, 1, 0, 0}},
        {"SetTextureFromBinding",
         [](ShaderPropertySheet& s, std::int32_t id, const TextureBindingSource*) {
             // A binding brings its own texel size and decode values but no scale and offset, so
             // that companion stays at 1, 1, 0, 0.
             ShaderTextureBinding binding{9, 3, 1, Vector4f(0.5f, 0.5f, 2, 2), Vector4f(5, 1, 0, 1)};
             s.SetTextureFromBinding(id, &binding);
         },
         true,
         {9, 3, 1},
         {0.5f, 0.5f, 2, 2},
         {1, 1, 0, 0},
         {5, 1, 0, 1}},
        {"SetTextureFromBinding id 0",
         [](ShaderPropertySheet& s, std::int32_t id, const TextureBindingSource*) {
             // As with the other setters, id 0 discards the rest of the binding, including its
             // dimension and decode values.
             ShaderTextureBinding binding{0, 3, 1, Vector4f(0.5f, 0.5f, 2, 2), Vector4f(5, 1, 0, 1)};
             s.SetTextureFromBinding(id, &binding);
         },
         true,
         {0, 0, 0},
         {1, 1, 1, 1},
         {1, 1, 0, 0},
         {1, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new sheet for each case, so the first pass creates the entry and the second must find
        // it.
        ShaderPropertySheet sheet(kMemTempAlloc);
        ReportCapture capture;
        // First on a new entry, then again on the entry it made.
        for (int pass = 0; pass < 2; ++pass)
        {
            c.set(sheet, ShaderPropertyId("_Tex"), c.withTexture ? &cube : nullptr);
            const TexturePropertyValue value = Texture(sheet, "_Tex");
            EXPECT_EQ(std::vector<int>({value.textureID, value.textureDimension, value.extra}), c.expectedValue);
            const Vector4f texel = Companion(sheet, "_Tex", kTextureCompanionTexelSize);
            EXPECT_EQ(std::vector<float>({texel.x, texel.y, texel.z, texel.w}), c.texelSize);
            const Vector4f st = Companion(sheet, "_Tex", kTextureCompanionScaleOffset);
            EXPECT_EQ(std::vector<float>({st.x, st.y, st.z, st.w}), c.scaleOffset);
            const Vector4f decode = Companion(sheet, "_Tex", kTextureCompanionDecode);
            EXPECT_EQ(std::vector<float>({decode.x, decode.y, decode.z, decode.w}), c.decode);
            // The texture and its three companions, after both passes: writing again adds no
            // duplicates.
            EXPECT_EQ(sheet.GetPropertyCount(), 4);
        }
        EXPECT_TRUE(capture.Messages().empty());
    }
}

TEST_F(SheetTextureTest, ScaleAndOffsetSnapOnlyWhenBothComponentsAreClose)
{
    struct Case
    {
        Vector2f scale, offset;
        std::vector<float> expected;
    };
    // Scale snaps to (1, 1) and offset to (0, 0), each judged as a pair and apart from the other.
    // In the second row x is close to 1 but y is 1.5, so x keeps 1.0000005. In the fourth row 0.5
    // likewise keeps 1e-7 alive.
    const Case cases[] = {
        {{1.0000005f, 1}, {0, 0}, {1, 1, 0, 0}},
        {{1.0000005f, 1.5f}, {0, 0}, {1.0000005f, 1.5f, 0, 0}},
        {{1, 1}, {1e-7f, -1e-7f}, {1, 1, 0, 0}},
        {{1, 1}, {1e-7f, 0.5f}, {1, 1, 1e-7f, 0.5f}},
        {{2, 1.000002f}, {0.25f, 0}, {2, 1.000002f, 0.25f, 0}},
    };
    for (const Case& c : cases)
    {
        // The first call also creates the texture entry; later rows overwrite the same companion.
        m_Sheet.SetTextureScaleOffset(ShaderPropertyId("_Snap"), c.scale, c.offset);
        const Vector4f st = Companion(m_Sheet, "_Snap", kTextureCompanionScaleOffset);
        // Compared exactly, because a nearly equal check would not tell a snapped value from one
        // left alone.
        EXPECT_EQ(std::vector<float>({st.x, st.y, st.z, st.w}), c.expected);
    }
}

TEST_F(SheetTextureTest, AssigningAnotherDimensionReportsAndStillAssigns)
{
    // Dimension 2 accepts only 2D textures without complaint, while 1 accepts any.
    const ShaderTexturePropertyDescription flat{2, nullptr};
    const ShaderTexturePropertyDescription any{1, nullptr};
    m_Sheet.AddTextureFromDescription(ShaderPropertyId("_Flat"), &flat);
    m_Sheet.AddTextureFromDescription(ShaderPropertyId("_Any"), &any);
    const TextureBindingSource cube = CubeTexture();
    ReportCapture capture;
    m_Sheet.SetTexture(ShaderPropertyId("_Flat"), &cube);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "Error assigning cubemap texture to 2D texture property '_Flat': Dimensions must match");
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    // The report does not stop the write: the cube's id and dimension are stored despite the
    // mismatch.
    EXPECT_EQ(Texture(m_Sheet, "_Flat").textureID, 41);
    EXPECT_EQ(Texture(m_Sheet, "_Flat").textureDimension, 4);

    capture.Clear();
    m_Sheet.SetTexture(ShaderPropertyId("_Any"), &cube);
    // Clearing _Flat assigns dimension 0, which is not compared with the property's 2.
    m_Sheet.SetTexture(ShaderPropertyId("_Flat"), nullptr);
    EXPECT_TRUE(capture.Messages().empty()) << "any dimension takes a cube; no texture is never an error";
}

TEST_F(SheetTextureTest, ARawTextureHasNoCompanionsUntilOneIsWritten)
{
    // Writes the texture entry alone, so its companion slots start at -1.
    m_Sheet.SetTextureRaw(ShaderPropertyId("_Raw"), 5, 2, 0);
    EXPECT_EQ(m_Sheet.GetPropertyCount(), 1);
    EXPECT_EQ(Texture(m_Sheet, "_Raw").scaleOffsetIndex, -1);
    m_Sheet.SetTextureScaleOffset(ShaderPropertyId("_Raw"), Vector2f(2, 2), Vector2f(0, 0));
    EXPECT_EQ(m_Sheet.GetPropertyCount(), 2) << "only the written companion is made";
    EXPECT_VECTOR_EQ(Companion(m_Sheet, "_Raw", kTextureCompanionScaleOffset), 2, 2, 0, 0);
    // The new vector moved the texture from entry 0 to entry 1, and its value came along
    // unchanged.
    EXPECT_EQ(Texture(m_Sheet, "_Raw").textureID, 5);
}

TEST_F(SheetTextureTest, CopyingATexturePropertyTakesItsCompanionsAlong)
{
    const TextureBindingSource cube = CubeTexture();
    m_Sheet.SetTextureWithScaleOffset(ShaderPropertyId("_Src"), &cube, Vector2f(3, 3), Vector2f(1, 0));
    // Switched on before _Tint is written, so the 0.5 is stored as about 0.214 and a second
    // conversion would be noticed.
    m_Settings.colorSpace = kLinearColorSpace;
    m_Sheet.SetVector(ShaderPropertyId("_Tint"), Vector4f(0.5f, 0.5f, 0.5f, 1), kShaderPropertyFlagColor);

    ShaderPropertySheet destination(kMemTempAlloc);
    destination.SetFloat(ShaderPropertyId("_Shift"), 1.0f);
    // Gives the destination another layout. Slot 0 is _Tint here but _Src_ST in the source, so a
    // slot copied as it stands would send the scale and offset into _Tint.
    destination.SetVector(ShaderPropertyId("_Tint"), Vector4f(0, 0, 0, 0));
    destination.CopyTextureProperty(m_Sheet, ShaderPropertyId("_Src"));
    const TexturePropertyValue value = Texture(destination, "_Src");
    EXPECT_EQ(value.textureID, 41);
    EXPECT_EQ(value.extra, 3);
    EXPECT_EQ(value.scaleOffsetIndex, -1) << "slots are found again by name on the next write";
    // With slot -1 the companion is looked up by name, so this updates _Src_ST and does not add a
    // second one.
    destination.SetTextureScaleOffset(ShaderPropertyId("_Src"), Vector2f(3, 3), Vector2f(2, 0));
    EXPECT_VECTOR_EQ(Companion(destination, "_Src", kTextureCompanionScaleOffset), 3, 3, 2, 0);
    destination.SetTexture(ShaderPropertyId("_Src"), &cube);
    EXPECT_VECTOR_EQ(Companion(destination, "_Src", kTextureCompanionTexelSize), 1.0f / 64, -1.0f / 32, 64, 32);
    EXPECT_EQ(destination.GetPropertyCount(), 6) << "_Shift, _Tint, three companions, _Src";

    // A vector copy keeps the raw (already converted) value and the colour bit.
    destination.CopyVectorProperty(m_Sheet,
                                   m_Sheet.FindPropertyIndex(ShaderPropertyId("_Tint"), kShaderPropertyVector));
    const int tint = destination.FindPropertyIndex(ShaderPropertyId("_Tint"), kShaderPropertyVector);
    EXPECT_NE(destination.GetDescriptor(tint) & kShaderPropertyColorBit, 0u);
    // Copying the stored 0.214 and converting back on reading gives 0.5. Had the copy converted it
    // once more, this would read about 0.214.
    EXPECT_NEAR(destination.GetVectorAtIndex(tint).x, 0.5f, 1e-5f);
}

TEST_F(SheetTextureTest, EntriesPastTheDescriptorLimitsAreRefusedWithAReport)
{
    ReportCapture capture;
    // The largest array is 1023 elements, so 1024 is the first size refused.
    EXPECT_EQ(m_Sheet.AddNewPropertyUninitialized(ShaderPropertyId("_Huge"), kShaderPropertyFloat, 1024), -1);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "Property (_Huge) array size 1024 is outside 1 to 1023; the property is not added.");

    // 1 MiB of values: sixteen arrays of 1023 matrices (65472 bytes each) and
    // 252 floats leave room for one vector; the 20-bit offsets end there.
    for (int i = 0; i < 16; ++i)
        ASSERT_GE(m_Sheet.AddNewPropertyUninitialized(ShaderPropertyId(("_M" + std::to_string(i)).c_str()),
                                                      kShaderPropertyMatrix, 1023),
                  0);
    // The arrays take 16 * 65472 = 1047552 bytes and this adds 252 * 4 = 1008, for 1048560. Up to
    // 1048576 that leaves 16 bytes, exactly one vector.
    ASSERT_GE(m_Sheet.AddNewPropertyUninitialized(ShaderPropertyId("_Filler"), kShaderPropertyFloat, 252), 0);
    capture.Clear();
    EXPECT_EQ(m_Sheet.AddNewPropertyUninitialized(ShaderPropertyId("_Overflow"), kShaderPropertyMatrix, 1023), -1);
    // Uses up the last 16 bytes: the refused matrix array before it must not have consumed any
    // space.
    m_Sheet.SetVector(ShaderPropertyId("_StillFits"), Vector4f(1, 2, 3, 4));
    // Fails on the texture entry itself and gives a single report, not a further one for each
    // companion.
    m_Sheet.SetTexture(ShaderPropertyId("_NoRoom"), nullptr);
    EXPECT_EQ(capture.Reports().size(), 2u) << "the matrix array and the texture entry; the vector still fits";
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message.
    EXPECT_EQ(capture.Reports()[0].message.rfind("Property (_Overflow) does not fit", 0), 0u);
    EXPECT_EQ(m_Sheet.FindPropertyIndex(ShaderPropertyId("_NoRoom"), kShaderPropertyTexture), -1);
    EXPECT_EQ(m_Sheet.GetValueBufferSize(), std::size_t(1) << 20);
}

TEST_F(SheetTextureTest, NewValueBytesStartZeroed)
{
    // Reused value memory: a cleared sheet that kept its storage.
    m_Sheet.SetArrayProperty(ShaderPropertyId("_Old"), kShaderPropertyVector, nullptr, 8);
    // Eight vectors of 16 bytes make 128 bytes. The pattern would still be there if the storage
    // were handed out again without clearing.
    std::memset(m_Sheet.GetValueAtIndex(0), 0xAB, 128);
    m_Sheet.Clear(true);
    // Same size as the old array, so the new value covers the bytes that were filled. They must
    // read as zero although the name says uninitialized.
    const int entry = m_Sheet.AddNewPropertyUninitialized(ShaderPropertyId("_Block"), kShaderPropertyVector, 8);
    const auto* bytes = static_cast<const std::uint8_t*>(m_Sheet.GetValueAtIndex(entry));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 128), std::vector<std::uint8_t>(128, 0));
}
}  // namespace shader_property_sheet_texture_tests
