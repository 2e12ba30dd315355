/*
 * Checks how built-in shader parameters are looked up by name and by index, and which values a new
 * parameter block starts with. A table of names drives one parameterized test, which picks the
 * finder for the row's group and then compares the index and, for vectors and matrices, the array
 * size. The remaining tests cover names at and past the end of a group, the starting values, and
 * several threads looking up a name right after the name registry was destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"

namespace builtin_shader_params_tests
{
// Rows that expect no match carry index -1. arraySize is compared only for found 'V' and 'M' rows,
// so the 0 in 'P' and 'T' rows has no effect.
struct LookupCase
{
    const char* name;
    char group;  // 'P' per-draw, 'V' vector, 'M' matrix, 'T' texture
    bool found;
    int index;
    int arraySize;
};

// An array answers to its bare name and to its elements: ombra_LightColor gives index 0 with size
// 8, ombra_LightColor3 gives index 0 + 3 with size 1. The same name looked up in the texture group
// is not found.
const LookupCase kLookupCases[] = {
    {"ombra_LightColor", 'V', true, 0, 8},
    {"ombra_LightColor3", 'V', true, 3, 1},
    {"ombra_LightPosition", 'V', true, 8, 8},
    {"ombra LightIndicesOffsetAndCount", 'V', true, 113, 1},
    {"ombra_LightIndicesOffsetAndCount", 'V', false, -1, 0},
    {"glstate_light2_spotDirection", 'V', true, 18, 1},
    {"ombra_CameraWorldClipPlanes", 'V', true, 87, 6},
    {"_Object2World", 'P', true, 0, 0},
    {"glstate_matrix_projection", 'P', true, 4, 0},
    {"_World2Shadow", 'M', true, 6, 4},
    {"ombra_World2Shadow0", 'M', true, 6, 4},
    {"_LightMatrix0", 'M', true, 15, 1},
    {"ombra_WorldToShadow", 'M', true, 6, 4},
    {"greyscaleRamp", 'T', true, 6, 0},
    {"ombra_LightColor", 'T', false, -1, 0},
    {"white", 'V', false, -1, 0},
};

class BuiltinLookup : public testing::TestWithParam<LookupCase>
{
};

TEST_P(BuiltinLookup, FindsNamesAliasesAndArrayHeadsInTheirGroup)
{
    const LookupCase& c = GetParam();
    // A failed lookup must leave -1 here, since the rows without a match compare the index too.
    int index = -1;
    bool found = false;
    switch (c.group)
    {
    case 'P': found = FindBuiltinPerDrawMatrix(c.name, &index); break;
    case 'V': found = FindBuiltinVector(c.name, &index); break;
    case 'M': found = FindBuiltinMatrix(c.name, &index); break;
    default: found = FindBuiltinTexture(c.name, &index); break;
    }
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(index, c.index);
    if (c.found && c.group == 'V')
    {
        EXPECT_EQ(GetBuiltinVectorArraySize(index), c.arraySize);
    }
    if (c.found && c.group == 'M')
    {
        EXPECT_EQ(GetBuiltinMatrixArraySize(index), c.arraySize);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BuiltinLookup, testing::ValuesIn(kLookupCases),
                         [](const testing::TestParamInfo<LookupCase>& info) {
                             // gtest wants unique names without spaces or punctuation. Rows 3 and
                             // 4 both turn into V_ombra_LightIndicesOffsetAndCount once the space
                             // is replaced, and only the appended row index keeps them apart.
                             std::string name = std::string(1, info.param.group) + "_" + info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name + "_" + std::to_string(info.index);
                         });

TEST(BuiltinNames, NamesByIndexAndBeyondTheGroup)
{
    // The last valid indices are 18 for matrices, 113 for vectors and 22 for textures; one
    // further, or a negative index, gives the placeholder name.
    EXPECT_STREQ(GetBuiltinMatrixName(18), "ombra_ProbeVolumeWorldToObject");
    EXPECT_STREQ(GetBuiltinMatrixName(19), "<noninit>");
    EXPECT_STREQ(GetBuiltinMatrixName(-1), "<noninit>");
    EXPECT_STREQ(GetBuiltinVectorName(113), "ombra LightIndicesOffsetAndCount");
    EXPECT_STREQ(GetBuiltinVectorName(114), "<noninit>");
    EXPECT_STREQ(GetBuiltinTextureName(22), "ombra_ProbeVolumeSH");
    EXPECT_STREQ(GetBuiltinTextureName(23), "<noninit>");
    // The index pointer is optional: null asks only whether the name exists.
    EXPECT_TRUE(FindBuiltinVector("_ProjectionParams", nullptr));
}

TEST(BuiltinValues, StartZeroExceptLightPositionsStereoAndTextures)
{
    BuiltinShaderParamValues values;
    // The eight light positions take vectors 8 to 15, so 0 and 7 test both ends of the run and
    // vector 16 is the first one past it.
    EXPECT_EQ(values.vectors[kBuiltinVectorLightPosition0 + 0].x, 1.0f);
    EXPECT_EQ(values.vectors[kBuiltinVectorLightPosition0 + 7].x, 1.0f);
    EXPECT_EQ(values.vectors[kBuiltinVectorLightPosition0 + 7].y, 0.0f);
    EXPECT_EQ(values.vectors[16].x, 0.0f);
    const Vector4f stereo = values.vectors[kBuiltinVectorStereoScaleOffset];
    EXPECT_EQ(stereo.x, 1.0f);
    EXPECT_EQ(stereo.y, 1.0f);
    EXPECT_EQ(stereo.z, 0.0f);
    for (const Matrix4x4f& matrix : values.matrices)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(matrix[i], 0.0f);
    for (const BuiltinTextureValue& texture : values.textures)
    {
        EXPECT_EQ(texture.textureID, 0);
        EXPECT_EQ(texture.propertyDimension, 1);
        EXPECT_EQ(texture.defaultTexture, -1);
    }
}

TEST(BuiltinNames, ConcurrentFirstLookupsBuildTheRegistryOnce)
{
    // Drops the registry that earlier tests may have built, so that the threads below really meet
    // on a first lookup.
    DestroyBuiltinShaderParamNames();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Starts at a value other than 72, so the check passes only if the lookup wrote the
            // index.
            int index = 0;
            if (!FindBuiltinVector("ombra_SHC", &index) || index != 72)
                failures.fetch_add(1);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}
}  // namespace builtin_shader_params_tests
