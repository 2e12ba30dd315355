/*
 * Checks what light setup writes into the device's built-in shader parameters and which keywords
 * it turns on, by running the setup functions and reading the parameters back by name. The
 * fixture's lights become visible records, and for the forward base pass these are grouped into a
 * light block first. Parameters and keywords keep their state from one call to the next, so the
 * order of calls within a test matters, and several checks rely on values left by an earlier call.
 * The vertex-lit and scissor tests fill their records by hand instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Cameras/Lighting/ForwardLightBlock.h"
#include "Runtime/Cameras/Lighting/LightShaderParameters.h"
#include "Runtime/Cameras/Tests/LightTestSupport.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywordSet.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

namespace light_shader_parameter_tests
{
using namespace light_test;

class LightShaderParameters : public LightFixture
{
protected:
    // Returns a reference into the device's live values, so it shows later writes too. A missing
    // name is reported with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    static Vector4f& Vector(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
        return GetGfxDevice().GetBuiltinParamValues().GetVector(index);
    }
    // Tests also write through this reference, to plant a value and see whether setup leaves it
    // alone.
    static Matrix4x4f& Matrix(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinMatrix(name, &index)) << name;
        return GetGfxDevice().GetBuiltinParamValues().GetMatrix(index);
    }

    // A visible record of a light made by the fixture, owned by `list`.
    static const VisibleLight& Visible(Light& light, VisibleLightList& list)
    {
        // The returned reference points into the list, so another push may move the record. Tests
        // that add several lights go through the list afterwards.
        VisibleLight record;
        const Rectf rects[2];
        SharedLightData& data = light.GetSharedData();
        if (data.type == kLightDirectional)
            MakeDirectionalVisibleLight(data, record);
        else
            MakeLocalVisibleLight(LightCullingParameters(), data, Vector4f(data.GetPosition(), data.range), rects, true,
                                  1.0f, record);
        list.lights.push_back(record);
        return list.lights.back();
    }

    ShaderKeywordSet keywords;
    ShaderPropertySheet properties{kMemShader};
    ForwardLightBlocks blocks{kMemTempAlloc};
    RenderNode node;
};

TEST_F(LightShaderParameters, DirectionalWithoutCookieKeepsTheLightMatrix)
{
    LightSpec spec;
    spec.type = kLightDirectional;
    Light& light = MakeLight(spec);
    Matrix4x4f sentinel;
    sentinel.SetScale(Vector3f(7, 7, 7));
    Matrix("ombra_WorldToLight") = sentinel;
    // Two wrong type keywords are on beforehand, so the test also shows that choosing a type turns
    // the others off.
    keywords.Enable(kLightKeywordSpot);
    keywords.Enable(kLightKeywordPointCookie);
    ComputeWorldToLightMatrix(light.GetSharedData(), GetGfxDevice());
    SetLightTypeKeywords(light.GetSharedData(), keywords);
    // The tolerance of 0 means that the matrix was not written at all.
    EXPECT_TRUE(CompareApproximately(Matrix("ombra_WorldToLight"), sentinel, 0.0f));
    EXPECT_TRUE(CompareApproximately(Matrix("_LightMatrix0"), sentinel, 0.0f)) << "the older name of the same value";
    for (int bit = 0; bit <= 4; ++bit)
        EXPECT_EQ(keywords.IsEnabled(bit), bit == kLightKeywordDirectional) << bit;
}

TEST_F(LightShaderParameters, LightMatrixMapsTheRangeToTheUnitVolume)
{
    Light& point = MakeLight(LightSpec{kLightPoint, Vector3f(1, 2, 3), Vector3f(0, 0, 1), 2.0f});
    ComputeWorldToLightMatrix(point.GetSharedData(), GetGfxDevice());
    // This refers to the live parameter, which the spot light below overwrites, so the point light
    // is checked first.
    const Matrix4x4f& m = Matrix("ombra_WorldToLight");
    EXPECT_EQ(m.MultiplyPoint3(Vector3f(1, 2, 3)), Vector3f(0, 0, 0));
    // The point lies 2 from the light, which is its range, so it is mapped to a distance of 2 / 2
    // = 1.
    const Vector3f edge = m.MultiplyPoint3(Vector3f(1, 2, 5));
    EXPECT_NEAR(Magnitude(edge), 1.0f, 1e-5f);

    // A spot of 90 degrees: points at the cone's rim project to the unit
    // square's edge (x / w = 1 at the far end).
    Light& spot = MakeLight(LightSpec{kLightSpot, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 4.0f, 1.0f, 90.0f});
    ComputeWorldToLightMatrix(spot.GetSharedData(), GetGfxDevice());
    // At depth 4 a cone of 90 degrees is 4 * tan(45) = 4 wide on each side of the axis, and x / w
    // comes to 0.5 there.
    const Vector4f rim = Matrix("ombra_WorldToLight").MultiplyVector4(Vector4f(4, 0, 4, 1));
    EXPECT_NEAR(rim.x / rim.w, 0.5f, 1e-5f);
}

TEST_F(LightShaderParameters, ForwardBaseWritesMainAndVertexLights)
{
    VisibleLightList list(kMemTempAlloc);
    LightSpec sunSpec;
    sunSpec.type = kLightDirectional;
    sunSpec.forward = Vector3f(0, -1, 0);
    Light& sun = MakeLight(sunSpec);
    Light& point = MakeLight(LightSpec{kLightPoint, Vector3f(1, 2, 3), Vector3f(0, 0, 1), 2.0f});
    Visible(sun, list);
    list.hasMainLight = true;
    Visible(point, list);
    // Each candidate names a record by its index in the list, so the sun has to be added first to
    // be record 0.
    const ForwardLightCandidate candidates[] = {{0, 2.0f}, {1, 1.0f}};
    ForwardLightSettings settings;
    // With no per-pixel lights allowed, the point light ends up among the vertex lights.
    settings.perPixelLimit = 0;
    const ForwardLightBlock& block =
        blocks.Get(BuildForwardLightBlock(blocks, candidates, 2, list, node, false, settings, 0.0f));
    ASSERT_EQ(block.mainLight, &list[0]);
    ASSERT_EQ(block.vertexCount, 1);

    SetupForwardBaseLights(block, GetGfxDevice(), properties, keywords, nullptr, nullptr);
    EXPECT_EQ(Vector("_WorldSpaceLightPos0"), Vector4f(0, 1, 0, 0)) << "towards the sun";
    // Each vector holds one coordinate of four lights, so the point light at (1, 2, 3) puts 1 in
    // the first lane of X and 3 in the first lane of Z. Unused lanes have position 0 and
    // attenuation 1.
    EXPECT_EQ(Vector("ombra_4LightPosX0"), Vector4f(1, 0, 0, 0));
    EXPECT_EQ(Vector("ombra_4LightPosZ0"), Vector4f(3, 0, 0, 0));
    // The factor is 25 / range^2, here 25 / 4 = 6.25.
    EXPECT_EQ(Vector("ombra_4LightAtten0"), Vector4f(6.25f, 1, 1, 1));
    EXPECT_EQ(Vector("ombra_LightColor1"), Vector4f()) << "unused slots are black";
    EXPECT_TRUE(keywords.IsEnabled(kLightKeywordVertexLightOn));
    EXPECT_TRUE(keywords.IsEnabled(kLightKeywordDirectional));
    const ColorRGBAf sunColor = sun.GetSharedData().shaderRecord.color;
    EXPECT_EQ(Vector("_LightColor0"), Vector4f(sunColor.r, sunColor.g, sunColor.b, sunColor.a));

    // Without vertex lights the keyword goes and the arrays stay.
    const ForwardLightCandidate onlySun[] = {{0, 2.0f}};
    const ForwardLightBlock& sunOnly =
        blocks.Get(BuildForwardLightBlock(blocks, onlySun, 1, list, node, false, settings, 0.0f));
    SetupForwardBaseLights(sunOnly, GetGfxDevice(), properties, keywords, nullptr, nullptr);
    EXPECT_FALSE(keywords.IsEnabled(kLightKeywordVertexLightOn));
    // The old vertex light data is still there, so only the keyword tells whether the arrays
    // apply.
    EXPECT_EQ(Vector("ombra_4LightAtten0"), Vector4f(6.25f, 1, 1, 1));

    // No main light: position and colour become 0.
    const ForwardLightBlock& none =
        blocks.Get(BuildForwardLightBlock(blocks, nullptr, 0, VisibleLightList(), node, false, settings, 0.0f));
    SetupForwardBaseLights(none, GetGfxDevice(), properties, keywords, nullptr, nullptr);
    EXPECT_EQ(Vector("_WorldSpaceLightPos0"), Vector4f());
    EXPECT_EQ(Vector("_LightColor0"), Vector4f());
}

TEST_F(LightShaderParameters, ForwardAddLightFadesItsColour)
{
    VisibleLightList list(kMemTempAlloc);
    Light& point = MakeLight(LightSpec{kLightPoint, Vector3f(1, 2, 3), Vector3f(0, 0, 1), 2.0f});
    const VisibleLight& visible = Visible(point, list);
    SetupForwardAddLight(visible, GetGfxDevice(), properties, keywords, nullptr, nullptr, 0.5f);
    // The last lane tells the kinds apart: 1 with a position, 0 with a direction as for the sun.
    EXPECT_EQ(Vector("_WorldSpaceLightPos0"), Vector4f(1, 2, 3, 1));
    const ColorRGBAf c = point.GetSharedData().shaderRecord.color;
    // The fade of 0.5 scales all four lanes, alpha included.
    EXPECT_EQ(Vector("_LightColor0"), Vector4f(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.5f));
    EXPECT_TRUE(keywords.IsEnabled(kLightKeywordPoint));
}

TEST_F(LightShaderParameters, VertexLitArrays)
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5));
    GetGfxDevice().SetViewMatrix(view);
    LightShaderRecord lights[2];
    lights[0].type = kLightPoint;
    lights[0].positionOrDirection = Vector4f(1, 2, 3, 1);
    lights[0].range = 2.0f;
    lights[0].attenuationFactor = 6.25f;
    lights[0].color = ColorRGBAf(0.5f, 0.5f, 0.5f, 1);
    lights[1].type = kLightSpot;
    lights[1].spotAngle = 0.0f;
    lights[1].range = 1.0f;
    lights[1].attenuationFactor = 25.0f;
    lights[1].spotDirection = Vector4f(0, 0, -1, 0);
    lights[1].spotAngle = 60.0f;
    SetupVertexLitLights(2, lights, GetGfxDevice(), keywords);
    // The view matrix moves z by -5, so 3 becomes -2.
    EXPECT_EQ(Vector("ombra_LightPosition0"), Vector4f(1, 2, -2, 1)) << "in view space";
    // A light without a cone gets -1 and 1 in the first two lanes. The attenuation factor and the
    // squared range, 2 * 2 = 4, follow.
    EXPECT_EQ(Vector("ombra_LightAtten0"), Vector4f(-1, 1, 6.25f, 4));
    EXPECT_EQ(Vector("ombra_SpotDirection0"), Vector4f(0, 0, 1, 0));
    const float c2 = std::cos(Deg2Rad(30.0f));
    const float c4 = std::cos(Deg2Rad(15.0f));
    // For a cone of 60 degrees c2 is cos 30 = 0.866 and c4 is cos 15 = 0.966, so the second lane
    // is about 1 / 0.1 = 10.
    EXPECT_EQ(Vector("ombra_LightAtten1"), Vector4f(c2, 1.0f / (c4 - c2), 25.0f, 1.0f));
    // The direction is written negated, towards the light. The view matrix has no rotation, so
    // only the sign changes.
    EXPECT_EQ(Vector("ombra_SpotDirection1"), Vector4f(0, 0, 1, 0));
    // Setup fills all eight slots, so unused ones hold a black light and nothing from an earlier
    // call.
    for (int i = 2; i < 8; ++i)
    {
        const std::string n = std::to_string(i);
        EXPECT_EQ(Vector(("ombra_LightPosition" + n).c_str()), Vector4f(0, 0, 1, 0));
        EXPECT_EQ(Vector(("ombra_LightColor" + n).c_str()), Vector4f());
    }
    EXPECT_EQ(Vector("ombra_VertexLightParams"), Vector4f(2, 0, 1, 0));
    // One spot among the lights is enough for the spot keyword, and the point keyword stays off
    // even though light 0 is a point light.
    EXPECT_TRUE(keywords.IsEnabled(kLightKeywordSpot));
    EXPECT_FALSE(keywords.IsEnabled(kLightKeywordPoint));

    lights[1].spotAngle = 0.0f;  // cos(t/4) = cos(t/2)
    lights[1].type = kLightSpot;
    SetupVertexLitLights(1, lights + 1, GetGfxDevice(), keywords);
    EXPECT_EQ(Vector("ombra_LightAtten0"), Vector4f(-1, 1, 25.0f, 1.0f)) << "angle 0 is not a spot cone";
    // The angle is above 0, but both cosines round to 1 in float. Their difference is 0, and the
    // second lane has to be 1 instead of the result of a division by 0.
    lights[1].spotAngle = 1e-9f;
    SetupVertexLitLights(1, lights + 1, GetGfxDevice(), keywords);
    EXPECT_EQ(Vector("ombra_LightAtten0").y, 1.0f) << "equal cosines give 1";
}

TEST_F(LightShaderParameters, ScissorAroundTheLight)
{
    VisibleLight light;
    light.screenRects[0] = Rectf(0.25f, 0.5f, 0.5f, 0.25f);
    GfxDevice& device = GetGfxDevice();
    // Turning the scissor off first gives the saved state a known value for the last check.
    device.DisableScissor();
    const SavedScissor saved = SetLightScissorRect(light, 0, RectInt{10, 20, 200, 100}, true, device);
    EXPECT_TRUE(device.IsScissorEnabled());
    // The light's rectangle is a fraction of the viewport: x = 10 + 0.25 * 200 = 60, y = 20 + 0.5
    // * 100 = 70, width 0.5 * 200 = 100 and height 0.25 * 100 = 25.
    EXPECT_EQ(device.GetScissorRect(), (RectInt{60, 70, 100, 25}));
    RestoreScissor(saved, device);
    EXPECT_FALSE(device.IsScissorEnabled());
}
}  // namespace light_shader_parameter_tests
