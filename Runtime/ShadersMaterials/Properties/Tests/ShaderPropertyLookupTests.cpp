/*
 * Checks which source a shader property read takes its value from: the local sheet, the global
 * sheet, the built-in device values or a default. The fixture supplies two empty sheets and a
 * fresh set of built-in values, and the tests fill them and compare the source, offset, count and
 * value of the result. Ids come from ShaderPropertyId, so the name tables must be up before a test
 * body runs. Textures and buffers add a rule of their own: an entry that holds no usable object is
 * passed over.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertyLookup.h"

namespace shader_property_lookup_tests
{
// gtest builds a new fixture for each test, so values written to the sheets or to m_Builtins do
// not reach the next test.
class Lookup : public testing::Test
{
protected:
    void SetUp() override { InitializeFastPropertyNames(); }
    ShaderPropertySheet m_Local{kMemTempAlloc};
    ShaderPropertySheet m_Global{kMemTempAlloc};
    BuiltinShaderParamValues m_Builtins;
};

// Reads one float of a result, with index counted in floats from the start of the value. The
// result must point at least index + 1 floats; a property that was not found still points at a
// readable default.
float FloatAt(const PropertyLookupResult& result, int index = 0)
{
    float value;
    std::memcpy(&value, static_cast<const float*>(result.value) + index, sizeof(value));
    return value;
}

TEST_F(Lookup, SourcesAreLocalGlobalThenDefault)
{
    const std::int32_t id = ShaderPropertyId("_Shine");
    m_Local.SetFloat(id, 1.0f);
    m_Global.SetFloat(id, 2.0f);
    struct Case
    {
        const ShaderPropertySheet* local;
        const ShaderPropertySheet* global;
        std::int32_t id;
        float value;
        std::int32_t source;
    };
    // The same id sits in both sheets with different values, so the value read shows which sheet
    // won. Id -1 gets a source of its own even though both sheets are given.
    const Case cases[] = {
        {&m_Local, &m_Global, id, 1.0f, kPropertySourceLocal},
        {nullptr, &m_Global, id, 2.0f, kPropertySourceGlobal},
        {nullptr, nullptr, id, 0.0f, kPropertySourceNotFound},
        {&m_Local, &m_Global, -1, 0.0f, kPropertySourceNoProperty},
    };
    for (const Case& c : cases)
    {
        const PropertyLookupResult result = GetFloatPropertyValue(c.local, c.global, c.id, &m_Builtins);
        EXPECT_EQ(result.source, c.source);
        EXPECT_EQ(FloatAt(result), c.value);
    }
    // The default matrix is the identity: elements 0 and 5 lie on the diagonal, element 1 does
    // not.
    const PropertyLookupResult matrix = GetMatrixPropertyValue(nullptr, nullptr, id, &m_Builtins);
    EXPECT_EQ(FloatAt(matrix, 0), 1.0f);
    EXPECT_EQ(FloatAt(matrix, 1), 0.0f);
    EXPECT_EQ(FloatAt(matrix, 5), 1.0f);
}

TEST_F(Lookup, BuiltinIdsReadTheDeviceValuesOfTheirGroup)
{
    // _ProjectionParams is vector 38. A float read of it yields the first component, -1, and the
    // offset reported is the index within the vector group.
    m_Builtins.vectors[38] = Vector4f(-1, 2, 3, 4);
    const PropertyLookupResult result =
        GetFloatPropertyValue(&m_Local, &m_Global, ShaderPropertyId("_ProjectionParams"), &m_Builtins);
    EXPECT_EQ(result.source, kPropertySourceBuiltin);
    EXPECT_EQ(result.offset, 38);
    EXPECT_EQ(FloatAt(result), -1.0f);
    const PropertyLookupResult lights =
        GetVectorPropertyValue(nullptr, nullptr, ShaderPropertyId("ombra_LightColor"), &m_Builtins);
    // The bare array name stands for the whole array, so the count is 8 rather than 1.
    EXPECT_EQ(lights.count, 8);
    m_Builtins.matrices[3].m_Data[12] = 7.0f;
    const PropertyLookupResult matrix =
        GetMatrixPropertyValue(nullptr, nullptr, ShaderPropertyId("ombra_MatrixVP"), &m_Builtins);
    EXPECT_EQ(matrix.source, kPropertySourceBuiltin);
    EXPECT_EQ(FloatAt(matrix, 12), 7.0f);
}

// A built-in of another group is no value of the kind: a matrix read of the
// last vectors would run past the vector table.
TEST_F(Lookup, ABuiltinOfAnotherGroupGivesTheKindsDefault)
{
    // Fills the tables with 9, which is no kind's default, so a read that reached the wrong table
    // would show up in the value.
    for (Vector4f& vector : m_Builtins.vectors)
        vector = Vector4f(9, 9, 9, 9);
    for (Matrix4x4f& matrix : m_Builtins.matrices)
        matrix.m_Data[0] = 9.0f;
    struct Case
    {
        const char* name;
        PropertyLookupResult (*lookup)(const ShaderPropertySheet*, const ShaderPropertySheet*, std::int32_t,
                                       const BuiltinShaderParamValues*);
        std::uint32_t id;
        float first;  // the default's first float
    };
    // The top two bits of an id give the group and the low bits the index. A matrix spans four
    // vectors, so a read from vector 111 would cover 111 to 114 while the table ends at 113. The
    // expected 1 is the identity's first element; vectors and floats default to 0.
    const Case cases[] = {
        {"a matrix read of vector 111", &GetMatrixPropertyValue, 0x40000000u | 111, 1.0f},
        {"a matrix read of vector 113", &GetMatrixPropertyValue, 0x40000000u | 113, 1.0f},
        {"a vector read of a matrix", &GetVectorPropertyValue, 0x80000000u | 3, 0.0f},
        {"a float read of a matrix", &GetFloatPropertyValue, 0x80000000u | 0, 0.0f},
        {"a float read of a texture", &GetFloatPropertyValue, 0xC0000000u | 2, 0.0f},
        {"a vector beyond the table", &GetVectorPropertyValue, 0x40000000u | 114, 0.0f},
    };
    for (const Case& c : cases)
    {
        const PropertyLookupResult result = c.lookup(&m_Local, &m_Global, static_cast<std::int32_t>(c.id), &m_Builtins);
        EXPECT_EQ(result.source, kPropertySourceNotFound) << c.name;
        EXPECT_EQ(result.offset, -1) << c.name;
        EXPECT_EQ(FloatAt(result), c.first) << c.name;
    }
    // Vector 5 is a valid built-in, but without device values it counts as not found.
    EXPECT_EQ(GetVectorPropertyValue(nullptr, nullptr, 0x40000000 | 5, nullptr).source, kPropertySourceNotFound);
}

TEST_F(Lookup, TexturesNeedATextureOfTheWantedDimension)
{
    const std::int32_t id = ShaderPropertyId("_Tex");
    // Texture id 0 means no texture, so the local entry is passed over and the global texture 40
    // is used.
    m_Local.SetTextureRaw(id, 0, 2, 0);
    m_Global.SetTextureRaw(id, 40, 2, 0);
    PropertyLookupResult result = GetTexturePropertyValue(&m_Local, &m_Global, id, 2, &m_Builtins);
    EXPECT_EQ(result.source, kPropertySourceGlobal);
    EXPECT_EQ(static_cast<const TexturePropertyValue*>(result.value)->textureID, 40);
    // Both entries have dimension 2, so a request for 4 finds nothing; the default returned
    // carries the wanted dimension.
    result = GetTexturePropertyValue(&m_Local, &m_Global, id, 4, &m_Builtins);
    EXPECT_EQ(result.source, kPropertySourceNotFound);
    EXPECT_EQ(static_cast<const TexturePropertyValue*>(result.value)->textureDimension, 4);
    // An entry without a texture falls back to its built-in default texture.
    TexturePropertyValue withDefault;
    // defaultTexture holds a tagged built-in id; "white" is texture 0, which is the slot filled
    // below.
    withDefault.defaultTexture = ShaderPropertyId("white");
    const std::int32_t other = ShaderPropertyId("_Other");
    m_Local.SetTextureValueRecord(other, withDefault);
    m_Builtins.textures[0].textureID = 5;
    m_Builtins.textures[0].dimension = 2;
    result = GetTexturePropertyValue(&m_Local, nullptr, other, 2, &m_Builtins);
    EXPECT_EQ(result.source, kPropertySourceBuiltin);
    // For a built-in source the value points to a BuiltinTextureValue, not a TexturePropertyValue,
    // so callers must look at the source before they cast.
    EXPECT_EQ(static_cast<const BuiltinTextureValue*>(result.value)->textureID, 5);
}

TEST_F(Lookup, ABufferHandleOfZeroCountsAsMissing)
{
    const std::int32_t id = ShaderPropertyId("_Data");
    m_Local.SetBuffer(id, 0);
    m_Global.SetBuffer(id, 9);
    PropertyLookupResult result = GetBufferPropertyValue(&m_Local, &m_Global, id);
    EXPECT_EQ(result.source, kPropertySourceGlobal);
    result = GetBufferPropertyValue(&m_Local, nullptr, id);
    EXPECT_EQ(result.source, kPropertySourceNotFound);
    // Id -1 is told apart from a buffer that is merely missing.
    EXPECT_EQ(GetBufferPropertyValue(&m_Local, nullptr, -1).source, kPropertySourceNoProperty);
}
}  // namespace shader_property_lookup_tests
