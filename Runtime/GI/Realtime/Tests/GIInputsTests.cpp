// What the realtime GI is fed: change hashes of environment, materials and
// lights; the environment cube; kit light records; the light diff and the
// environment exchange of the runtime manager; the meta pass on the
// recording device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "Platform/GIKit/EnlightenSystems.h"
#include "Platform/GIKit/KitRecorder.h"
#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/Cameras/Lighting/LightShaderParameters.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Tests/LightTestSupport.h"
#include "Runtime/GI/Realtime/GIEnvironment.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/MetaPass.h"
#include "Runtime/GI/Realtime/Tests/GIRuntimeTestSupport.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture2D.h"

namespace gi_inputs_tests
{
using namespace gi_runtime_test;

// The runtime fixture with render settings and lights.
class GIInputsTest : public GIRuntimeTest
{
protected:
    // The baseline that the tests edit is a flat ambient of 0.5 grey at intensity 1. The hash and
    // cube tests below count on these exact values, so a change here shifts their expected
    // results.
    void SetUp() override
    {
        GIRuntimeTest::SetUp();
        GetMessageHandler().ResolveCallbacks();
        m_Render = static_cast<RenderSettings*>(
            Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        // Reset has to come before the ambient fields are written; run after them, it could put
        // its own defaults over the values the tests rely on.
        m_Render->Reset();
        m_Render->m_AmbientMode = 3;
        m_Render->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
        m_Render->m_AmbientIntensity = 1.0f;
        SetGameManager(ManagerIndex::RenderSettings, m_Render);
    }
    // The managers go first, while the render settings and whatever the base fixture set up are
    // still in place. The base teardown runs last because it undoes what the base SetUp began
    // before this class added to it.
    void TearDown() override
    {
        m_Managers.clear();
        SetGameManager(ManagerIndex::RenderSettings, nullptr);
        GIRuntimeTest::TearDown();
    }

    // The default colour has three different channels, so a swap of channels in the code under
    // test would change a result. The refresh at the end is needed because no frame loop runs here
    // to bring the moved light's data up to date before a test hashes it.
    static Light& MakeLight(int type, const Vector3f& position, const Vector3f& forward,
                            const ColorRGBAf& color = ColorRGBAf(1, 0.5f, 0.25f, 1))
    {
        light_test::LightSpec spec;
        spec.type = type;
        spec.position = position;
        spec.forward = forward;
        spec.color = color;
        Light& light = light_test::MakeLight(spec);
        RefreshMovedLights();
        return light;
    }
    // Sets the position and leaves the rotation alone, which is what the directional light case
    // relies on. The tests hash the light's shared data, not its transform, hence the refresh
    // before returning.
    static void Move(Light& light, const Vector3f& position)
    {
        light.GetGameObject().GetTransform().SetPosition(position);
        RefreshMovedLights();
    }

    // Recorded calls whose text starts with `prefix`.
    static std::vector<std::string> CallsStartingWith(const Enlighten::KitRecorder& recorder, const std::string& prefix)
    {
        std::vector<std::string> calls;
        // rfind with a start position of 0 can match at the first character and nowhere else, so
        // this is a prefix test and not a search through the whole call text. Calls keep the order
        // in which they were recorded.
        for (const std::string& call : recorder.Calls())
            if (call.rfind(prefix, 0) == 0)
                calls.push_back(call);
        return calls;
    }

    // A runtime synchronised with the built Lit scene.
    EnlightenRuntimeManager& SyncedLitScene()
    {
        // The mapping is put in place before the manager exists and syncs, so that the sync finds
        // the records of this scene. The returned manager stays valid until TearDown clears
        // m_Managers, so a test must not keep the reference beyond its own body.
        const BuiltScene scene = Build("Lit");
        UseMapping(scene);
        EnlightenRuntimeManager& manager = MakeManager(1);
        manager.SyncWithSceneMapping(scene.folder.c_str());
        return manager;
    }

    // The recorder outlives the managers (TearDown stops them first), as
    // their worker threads may still log into it.
    Enlighten::KitRecorder& StartRecording()
    {
        // Tests call this after SyncedLitScene, so the calls made by the sync itself are not in
        // the log. A second call would destroy the first recorder and leave earlier references to
        // it dangling.
        m_Recorder.emplace();
        return *m_Recorder;
    }

    // Not owned through this pointer: the object is produced as a registered object, and TearDown
    // merely takes it out of its manager slot.
    RenderSettings* m_Render = nullptr;
    // Empty until StartRecording, so a test that checks no kit calls runs without a recorder.
    std::optional<Enlighten::KitRecorder> m_Recorder;
};

// --- quantisation and hashes ---------------------------------------------------------------

TEST(GIQuantisation, ThousandthsRoundedHalfUpAndSaturated)
{
    // The rule is value x 1000 + 0.5, truncated: 1.2345 gives 1234.5 + 0.5 = 1235. 3e6 would be
    // 3e9 thousandths, above the int32 limit of about 2.147e9, so it saturates. Converting such a
    // value, or a NaN, straight to an integer is undefined in C++, which is why the last four rows
    // are pinned.
    const struct
    {
        float value;
        int32_t expected;
    } cases[] = {
        {0.0004f, 0},
        {0.0001f, 0},
        {0.0006f, 1},
        {1.2345f, 1235},
        {-0.0004f, 0},   // -0.4 + 0.5 truncates to 0
        {-0.0016f, -1},  // -1.6 + 0.5 = -1.1 truncates to -1
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {3.0e6f, std::numeric_limits<int32_t>::max()},
        {-3.0e6f, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuantizeCoordinate(c.value), c.expected) << c.value;
    // The second and third coordinates are equal in the three points, so the first one decides.
    // 0.4 and 0.1 thousandths both quantise to 0 and must hash alike; 0.6 quantises to 1 and must
    // not.
    const float a[3] = {0.0004f, 1, 2};
    const float b[3] = {0.0001f, 1, 2};
    const float d[3] = {0.0006f, 1, 2};
    EXPECT_EQ(HashQuantizedPoint(a), HashQuantizedPoint(b));
    EXPECT_NE(HashQuantizedPoint(a), HashQuantizedPoint(d));
}

TEST_F(GIInputsTest, EnvironmentHashesOfSmallEdits)
{
    // A black flat ambient hashes only the mode and the version value.
    m_Render->m_AmbientSkyColor = ColorRGBAf(0, 0, 0, 1);
    // The expected hash is built by hand in the order that the function is held to: the mode as an
    // int32_t first, then the version. If a black colour were hashed as well, the two would
    // differ.
    Hash128 onlyModeAndVersion;
    HashValue(int32_t(3), onlyModeAndVersion);
    HashValue(kGIEnvironmentHashVersion, onlyModeAndVersion);
    EXPECT_EQ(ComputeEnvironmentHash(), onlyModeAndVersion);

    // Nothing has changed since the check above, so this is the mode-and-version hash again, kept
    // as the reference for the grey ambient.
    const Hash128 black = ComputeEnvironmentHash();
    m_Render->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1);
    const Hash128 grey = ComputeEnvironmentHash();
    EXPECT_NE(grey, black);
    m_Render->m_AmbientEquatorColor = ColorRGBAf(1, 0, 0, 1);
    EXPECT_EQ(ComputeEnvironmentHash(), grey) << "a flat ambient ignores the equator";
    // The switch of mode is enough to make this hash differ from the grey one, so it proves
    // nothing about the trilight colours. That is why the ground colour is edited on its own
    // afterwards. The red equator set above stays in place for both trilight hashes.
    m_Render->m_AmbientMode = 1;
    const Hash128 trilight = ComputeEnvironmentHash();
    EXPECT_NE(trilight, grey);
    m_Render->m_AmbientGroundColor = ColorRGBAf(0, 0, 1, 1);
    EXPECT_NE(ComputeEnvironmentHash(), trilight) << "trilight hashes the ground colour";
}

TEST_F(GIInputsTest, MaterialHashIgnoresTheTextureButNotItsScaleOrOffset)
{
    // Both materials have a null shader and get the same two properties written straight into
    // their saved properties, so they start out equal and a later difference comes from the one
    // edit just made.
    Material* first = Material::CreateMaterial(nullptr, 0);
    Material* second = Material::CreateMaterial(nullptr, 0);
    const int32_t mainTex = ShaderPropertyId("_MainTex");
    const int32_t color = ShaderPropertyId("_Color");
    for (Material* material : {first, second})
    {
        material->GetSavedProperties().m_TexEnvs[mainTex] = OmbraTexEnv();
        material->GetSavedProperties().m_Colors[color] = ColorRGBAf(1, 0.5f, 0, 1);
    }
    // The reference is an ID that the test never resolves, so no texture has to exist. It stays in
    // the first material for the rest of the test, which means that every later comparison is made
    // with differing textures.
    first->GetSavedProperties().m_TexEnvs[mainTex].m_Texture = PPtr<Texture>(1234);
    EXPECT_EQ(ComputeMaterialGIHash(first), ComputeMaterialGIHash(second)) << "the texture itself";
    second->GetSavedProperties().m_TexEnvs[mainTex].m_Scale = Vector2f(2, 1);
    EXPECT_NE(ComputeMaterialGIHash(first), ComputeMaterialGIHash(second)) << "its scale";
    // The scale goes back to (1, 1) before the offset is changed, and the offset goes back to (0,
    // 0) before the colour is. Without these steps the earlier edit would still account for the
    // unequal hash.
    second->GetSavedProperties().m_TexEnvs[mainTex].m_Scale = Vector2f(1, 1);
    second->GetSavedProperties().m_TexEnvs[mainTex].m_Offset = Vector2f(0, 0.5f);
    EXPECT_NE(ComputeMaterialGIHash(first), ComputeMaterialGIHash(second)) << "its offset";
    second->GetSavedProperties().m_TexEnvs[mainTex].m_Offset = Vector2f(0, 0);
    // Blue moves from 0 to 0.01 and nothing else changes, so a small step in one channel has to be
    // enough.
    second->GetSavedProperties().m_Colors[color] = ColorRGBAf(1, 0.5f, 0.01f, 1);
    EXPECT_NE(ComputeMaterialGIHash(first), ComputeMaterialGIHash(second)) << "a colour";
    // A null material is allowed and yields an invalid hash, which callers can tell from the hash
    // of a real material.
    EXPECT_FALSE(ComputeMaterialGIHash(nullptr).IsValid());
}

TEST_F(GIInputsTest, LightHashesOfSmallEdits)
{
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0, -1, 0));
    Light& lamp = MakeLight(kLightPoint, Vector3f(1, 2, 3), Vector3f(0, 0, 1));
    // Both hashes are copies taken before the lights move, so later edits to the shared data
    // cannot alter them.
    const Hash128 sunHash = ComputeLightGIHash(sun.GetSharedData());
    const Hash128 lampHash = ComputeLightGIHash(lamp.GetSharedData());

    Move(sun, Vector3f(10, 5, -3));
    EXPECT_EQ(ComputeLightGIHash(sun.GetSharedData()), sunHash) << "a directional light moved, not turned";
    Move(lamp, Vector3f(1, 2, 3.5f));
    EXPECT_NE(ComputeLightGIHash(lamp.GetSharedData()), lampHash) << "a point light moved";
    // Compared with the hash at the original z of 3, not with the one at 3.5. 3.0001 becomes
    // 3000.1 + 0.5 = 3000.6, which truncates to 3000, the same thousandth as 3.0.
    Move(lamp, Vector3f(1, 2, 3.0001f));
    EXPECT_EQ(ComputeLightGIHash(lamp.GetSharedData()), lampHash) << "below a thousandth";

    const struct
    {
        // Lambdas without a capture convert to plain function pointers, so the table needs no
        // std::function. A new row must set a value that differs from what MakeLight leaves in the
        // light; otherwise the hash would stay the same and the check would fail.
        const char* name;
        void (*edit)(Light&);
    } edits[] = {
        {"colour", [](Light& l) { l.SetColor(ColorRGBAf(1, 1, 1, 1)); }},
        {"intensity", [](Light& l) { l.SetIntensity(2.0f); }},
        {"range", [](Light& l) { l.SetRange(3.0f); }},
        {"shadow type", [](Light& l) { l.SetShadowType(1); }},
        {"shadow strength", [](Light& l) { l.SetShadowStrength(0.5f); }},
        {"bounce intensity", [](Light& l) { l.GetSharedData().bounceIntensity = 0.5f; }},
    };
    for (const auto& edit : edits)
    {
        // A new light for each edit keeps the edits from adding up, so a failure points at the one
        // property named in the message.
        Light& light = MakeLight(kLightPoint, Vector3f(0, 0, 0), Vector3f(0, 0, 1));
        const Hash128 before = ComputeLightGIHash(light.GetSharedData());
        edit.edit(light);
        EXPECT_NE(ComputeLightGIHash(light.GetSharedData()), before) << edit.name;
    }
}

// --- the environment ----------------------------------------------------------------------

TEST_F(GIInputsTest, AFlatAmbientFillsTheCubeInLinearSpace)
{
    constexpr int kSize = 4;
    // 6 faces x 16 texels x 4 floats = 384 floats. The fill of -1 is outside the expected results,
    // so a texel that was not written is caught.
    std::vector<float> cube(6 * kSize * kSize * 4, -1.0f);
    ASSERT_TRUE(RenderGIEnvironment(kSize, cube.data()));
    // The step of 4 goes from texel to texel. The ambient of 0.5 is a gamma value; in linear space
    // it is ((0.5 + 0.055) / 1.055)^2.4, about 0.214. Alpha is compared exactly because it is set
    // to 1 and not converted.
    for (size_t i = 0; i < cube.size(); i += 4)
    {
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(cube[i + size_t(c)], 0.214f, 0.0005f) << i;
        ASSERT_EQ(cube[i + 3], 1.0f);
    }
    // A null output is refused with false instead of being written to.
    EXPECT_FALSE(RenderGIEnvironment(kSize, nullptr));
}

TEST_F(GIInputsTest, TrilightPutsTheSkyUpTheGroundDownAndTheEquatorAround)
{
    m_Render->m_AmbientMode = 1;
    m_Render->m_AmbientSkyColor = ColorRGBAf(1, 0, 0, 1);
    m_Render->m_AmbientEquatorColor = ColorRGBAf(0, 1, 0, 1);
    m_Render->m_AmbientGroundColor = ColorRGBAf(0, 0, 1, 1);
    constexpr int kSize = 2;
    std::vector<float> cube(6 * kSize * kSize * 4, -1.0f);
    ASSERT_TRUE(RenderGIEnvironment(kSize, cube.data()));
    // The rows are the faces +X, -X, +Y, -Y, +Z and -Z, so the sky colour belongs to row 2 and the
    // ground colour to row 3. Colours of pure 0 and 1 are the same in gamma and linear space, so
    // no conversion enters the expected values. All four texels of a face must hold the row's
    // colour, without a blend towards the neighbouring faces.
    const float expected[6][4] = {{0, 1, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
    for (int face = 0; face < 6; ++face)
        for (int t = 0; t < kSize * kSize; ++t)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(cube[size_t((face * kSize * kSize + t) * 4 + c)], expected[face][c]) << "face " << face;
}

TEST(GIEnvironmentFace, OnlyByteAndFloatARGBImagesAreConverted)
{
    // Faces of one texel, so face f starts at float 4 x f. The 7 marks floats that no conversion
    // has written.
    std::vector<float> cube(6 * 4, 7.0f);
    Image bytes(1, 1, kTexFormatARGB32);
    const uint8_t texel[4] = {0, 255, 128, 0};  // a, r, g, b
    std::memcpy(bytes.GetImageData(), texel, 4);
    // The source is in a, r, g, b order and the cube in r, g, b, a order. Red 255 therefore lands
    // in cube[4], and the source alpha of 0 is dropped in favour of 1.
    ConvertEnvironmentFace(cube.data(), bytes, 1, 1.0f, true);
    EXPECT_FLOAT_EQ(cube[4], 1.0f);
    EXPECT_NEAR(cube[5], GammaToLinearSpace(128.0f / 255.0f), 1e-6f);
    EXPECT_FLOAT_EQ(cube[6], 0.0f);
    EXPECT_FLOAT_EQ(cube[7], 1.0f) << "alpha 1";
    Image floats(1, 1, kTexFormatARGBFloat);
    const float linear[4] = {0, 0.25f, 0.5f, 1.0f};
    std::memcpy(floats.GetImageData(), linear, sizeof(linear));
    // These texels are linear already, but the intensity still applies in gamma space: 0.25 is
    // about 0.537 there, doubled it is 1.074, and that goes back to linear. A plain 2 x 0.25 = 0.5
    // would be wrong.
    ConvertEnvironmentFace(cube.data(), floats, 2, 2.0f, false);
    EXPECT_NEAR(cube[8], GammaToLinearSpace(2.0f * LinearToGammaSpace(0.25f)), 1e-6f) << "intensity in gamma space";
    // This format also has four bytes per texel, but in another channel order, so it must be left
    // alone and not read as ARGB.
    Image other(1, 1, kTexFormatRGBA32);
    ConvertEnvironmentFace(cube.data(), other, 0, 1.0f, true);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(cube[size_t(c)], 7.0f) << "face 0 untouched";
}

// --- kit lights ----------------------------------------------------------------------------

TEST(GILightRecords, FalloffTableEntries)
{
    float values[16];
    FillLightFalloffTable(values);
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[1], 0.0f);
    EXPECT_EQ(values[15], 1.0f);
    // The constants match sqrt((15 / k - 1) / 14) for k from 2 to 14: k = 2 gives sqrt(6.5 / 14) =
    // 0.6814 and k = 8 gives sqrt(0.875 / 14) = 0.25. They fall as k grows, so the table rises
    // from entry to entry.
    const float p[13] = {0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f, 0.2857143f, 0.25f,
                         0.21821789f, 0.18898223f, 0.1611646f,  0.13363062f, 0.10482848f, 0.07142857f};
    for (int k = 2; k <= 14; ++k)
        EXPECT_FLOAT_EQ(values[k], LightAttenuationCurve(p[k - 2] * p[k - 2])) << k;
    // The loop above compares the table with LightAttenuationCurve and would not notice a change
    // in the curve itself. These two checks pin it to its formula: entry 2 is 1 / (1 + 25 x
    // 0.4643), about 0.079, and entry 14 is 1 / (1 + 25 x 0.0051), about 0.887.
    EXPECT_NEAR(values[2], 1.0f / (1.0f + 25.0f * p[0] * p[0]), 1e-6f) << "below the knee";
    EXPECT_NEAR(values[14], 1.0f / (1.0f + 25.0f * p[12] * p[12]), 1e-6f);
}

TEST(GILightRecords, SpotAnglesAndColours)
{
    // spotAngle is the full cone in degrees and the result is a full cone in radians. For 30
    // degrees, the tangent of the half angle is 0.2679, times 0.71875 it is 0.1926, and twice its
    // arc tangent is 0.3805, about 21.8 degrees. Types other than spot give 0 even when a spot
    // angle is set.
    const struct
    {
        int type;
        float spotAngle;
        float inner;
    } spots[] = {
        {kLightSpot, 30.0f, float(2.0 * std::atan(std::tan(15.0 / 360.0 * 2.0 * std::numbers::pi) * 0.71875))},
        {kLightSpot, 90.0f, float(2.0 * std::atan(std::tan(45.0 / 360.0 * 2.0 * std::numbers::pi) * 0.71875))},
        {kLightPoint, 30.0f, 0.0f},
        {kLightDirectional, 30.0f, 0.0f},
    };
    for (const auto& spot : spots)
    {
        SharedLightData light;
        light.type = spot.type;
        light.spotAngle = spot.spotAngle;
        EXPECT_FLOAT_EQ(GetSpotInnerAngle(light), spot.inner) << spot.type << " " << spot.spotAngle;
    }

    // Gamma intensities: each channel x intensity x bounce, then to linear.
    SharedLightData light;
    // Intensity 0.5 x bounce 2 = 1, so each channel reaches the conversion unchanged and the
    // expected value is just the channel in linear space. Alpha takes no part in the conversion.
    light.color = ColorRGBAf(1, 0.5f, 0.25f, 1);
    light.intensity = 0.5f;
    light.bounceIntensity = 2.0f;
    const ColorRGBAf colour = GetLightGIColour(light);
    EXPECT_FLOAT_EQ(colour.r, GammaToLinearSpace(1.0f));
    EXPECT_FLOAT_EQ(colour.g, GammaToLinearSpace(0.5f));
    EXPECT_FLOAT_EQ(colour.b, GammaToLinearSpace(0.25f));
    EXPECT_FLOAT_EQ(colour.a, 1.0f);
}

TEST_F(GIInputsTest, WithLinearIntensitiesTheKitLightsWithTheFinalColourTimesTheBounce)
{
    auto* graphics = static_cast<GraphicsSettings*>(
        Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    SetGameManager(ManagerIndex::GraphicsSettings, graphics);
    SharedLightData light;
    light.color = ColorRGBAf(1, 0.5f, 0.25f, 1);
    // An intensity of 3 shows up if it is applied twice: red would then be 0.5 x 3 x 2 = 3 instead
    // of 0.5 x 2 = 1. The alpha of the final colour is multiplied by the bounce as well, giving 2.
    light.intensity = 3.0f;
    light.finalColor = ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f);
    light.bounceIntensity = 2.0f;
    // Taken before the switch is set. The light is not touched between the two hashes, so the
    // difference can come from nothing but the setting.
    const Hash128 gammaHash = ComputeLightGIHash(light);
    graphics->SetLightsUseLinearIntensity(true);
    const ColorRGBAf colour = GetLightGIColour(light);
    EXPECT_EQ(colour, ColorRGBAf(1.0f, 0.5f, 2.0f, 2.0f)) << "the final colour x 2, intensity not applied again";
    EXPECT_NE(ComputeLightGIHash(light), gammaHash) << "the switch is part of the light's hash";
    // The fixture's own TearDown does not clear this slot, so the test does it. The checks above
    // are EXPECTs, which do not return early, so this line is reached even when one of them fails.
    SetGameManager(ManagerIndex::GraphicsSettings, nullptr);
}

TEST_F(GIInputsTest, KitLightsForEachLightType)
{
    EnlightenRuntimeManager& manager = SyncedLitScene();
    Enlighten::KitRecorder& recorder = StartRecording();
    const struct
    {
        int type;
        float bounce;
        bool sent;
        // The text a sent light must post, which also names the kit's light type. For the rows
        // that are not sent, an area light and a light of bounce 0, it is left empty and not
        // compared.
        const char* command;
    } cases[] = {
        {kLightDirectional, 1.0f, true, "UpdateLightCommandGeneric<DirectionalLight>("},
        {kLightSpot, 1.0f, true, "UpdateLightCommandGeneric<Spotlight>("},
        {kLightPoint, 1.0f, true, "UpdateLightCommandGeneric<PointLight>("},
        {kLightArea, 1.0f, false, ""},
        {kLightPoint, 0.0f, false, ""},
    };
    for (const auto& c : cases)
    {
        SharedLightData light;
        light.type = c.type;
        light.bounceIntensity = c.bounce;
        // The type goes into the hash, so the entries of different types have different
        // identities.
        const LightGIEntry entry{Hash128(7, uint64_t(c.type)), 1};
        recorder.Clear();
        EXPECT_EQ(SendLightToUpdateManager(entry, light, manager.GetUpdateManager(), manager.GetLightFalloffTable()),
                  c.sent)
            << c.type << " bounce " << c.bounce;
        const std::vector<std::string> posts = CallsStartingWith(recorder, "post UpdateLightCommandGeneric");
        // This has to be an ASSERT: posts[0] is read next, and with an empty list that would be
        // out of bounds.
        ASSERT_EQ(posts.size(), c.sent ? 1u : 0u);
        if (c.sent)
        {
            EXPECT_EQ(posts[0].rfind(std::string("post ") + c.command, 0), 0u) << posts[0];
        }
    }
    EXPECT_FALSE(SendLightToUpdateManager(LightGIEntry{}, SharedLightData(), nullptr, nullptr)) << "no manager";
}

// Follows one manager through a series of UpdateLights calls. The set it keeps from the last call
// decides what the next one sends, so the order of the steps matters and each builds on the lights
// left by the one before.
TEST_F(GIInputsTest, LightsAreDiffedAgainstThoseLastSent)
{
    EnlightenRuntimeManager& manager = SyncedLitScene();
    Enlighten::KitRecorder& recorder = StartRecording();
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0, -1, 0));
    manager.UpdateLights();
    ASSERT_EQ(manager.GetLights().size(), 1u);
    // A copy and not a reference, since the list is rewritten by the next update and the old hash
    // is needed to recognise the removal.
    const Hash128 first = manager.GetLights()[0].hash;
    EXPECT_EQ(CallsStartingWith(recorder, "post UpdateLightCommandGeneric<DirectionalLight>").size(), 1u);

    recorder.Clear();
    manager.UpdateLights();
    // The whole log has to be empty, so neither a removal nor a repeated post may appear for an
    // unchanged light.
    EXPECT_TRUE(recorder.Calls().empty()) << "nothing changed, nothing sent";

    // A colour change: the old light out and the new one in, in one frame.
    sun.SetColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 1));
    manager.UpdateLights();
    ASSERT_EQ(manager.GetLights().size(), 1u);
    EXPECT_NE(manager.GetLights()[0].hash, first);
    // The kit knows a light by its hash, so an edited light is a new one to it. The removal must
    // name the hash from before the colour change; otherwise the old light would go on shining
    // next to the new one.
    EXPECT_EQ(CallsStartingWith(recorder, "RemoveLight(" + std::string(Hash128ToString(first).c_str()) + ")").size(),
              1u);
    EXPECT_EQ(CallsStartingWith(recorder, "post UpdateLightCommandGeneric<DirectionalLight>").size(), 1u);

    // Bounce 0 stays in the set but sends nothing; area lights never.
    recorder.Clear();
    Light& dim = MakeLight(kLightPoint, Vector3f(1, 1, 1), Vector3f(0, 0, 1));
    // Written straight into the shared data before the next update, so the manager meets this
    // light for the first time with its bounce already at 0.
    dim.GetSharedData().bounceIntensity = 0.0f;
    MakeLight(kLightArea, Vector3f(2, 2, 2), Vector3f(0, 0, 1));
    manager.UpdateLights();
    EXPECT_EQ(manager.GetLights().size(), 2u) << "the sun and the dim point light; area lights are baked";
    EXPECT_TRUE(CallsStartingWith(recorder, "post UpdateLightCommandGeneric").empty());

    // Realtime lightmaps off: every light goes.
    m_Settings->m_GISettings.m_EnableRealtimeLightmaps = false;
    manager.UpdateLights();
    EXPECT_EQ(manager.GetLights().size(), 0u);
}

TEST_F(GIInputsTest, TheEnvironmentIsSentWhenItChangesAndClearedWhenNotComputed)
{
    EnlightenRuntimeManager& manager = SyncedLitScene();
    Enlighten::KitRecorder& recorder = StartRecording();
    manager.RefreshEnvironment();
    // The same key is expected in the set call and in the clear call below, so the clear takes
    // away exactly what was sent.
    const std::string environment = "0000000000000000"
                                    "0800000000000000";
    EXPECT_EQ(CallsStartingWith(recorder, "SetEnvironment(" + environment + ", 8)").size(), 1u);
    // 8 x 8 texels x 96 bytes, where 96 is 6 faces x 4 channels x 4 bytes of float: 6144 bytes in
    // all.
    EXPECT_EQ(manager.GetEnvironmentBufferSize(), 8u * 8u * 96u);
    EXPECT_EQ(manager.GetEnvironmentHash(), ComputeEnvironmentHash());

    recorder.Clear();
    manager.RefreshEnvironment();
    EXPECT_TRUE(recorder.Calls().empty()) << "the same hash";

    // Baked environment lighting with baked lightmaps on: not computed here.
    m_Settings->m_GISettings.m_EnvironmentLightingMode = kGIEnvironmentBaked;
    m_Settings->m_GISettings.m_EnableBakedLightmaps = true;
    manager.RefreshEnvironment();
    EXPECT_EQ(CallsStartingWith(recorder, "ClearEnvironment(" + environment + ")").size(), 1u);
    EXPECT_EQ(CallsStartingWith(recorder, "EnvironmentChanged()").size(), 1u);
    // With the environment cleared, the manager must not go on holding the hash of the one it sent
    // before.
    EXPECT_FALSE(manager.GetEnvironmentHash().IsValid());
}

// --- albedo and emission ----------------------------------------------------------------------

TEST_F(GIInputsTest, WithoutADeviceAlbedoIsNotRenderedAndEmissionNeedsASystem)
{
    ReportCapture reports;
    dynamic_array<MetaPassRendererEntry> entries(kMemTempAlloc);
    // The 9 is a marker: a failed render must leave the caller's buffer as it was.
    uint8_t output[4] = {9, 9, 9, 9};
    EXPECT_FALSE(RenderGIAlbedo(2, 2, entries, output, 1, 1, kMetaPassAlbedo, true, nullptr));
    EXPECT_TRUE(reports.Contains("Error: Global Illumination requires a graphics device to render albedo."));
    EXPECT_EQ(output[0], 9) << "output untouched";

    EnlightenRuntimeManager& manager = SyncedLitScene();
    // The list of component names ends with a null pointer.
    static const char* const kComponents[] = {"Transform", "MeshRenderer", nullptr};
    GameObject* loose = CreateGameObject("Loose", kComponents);
    // The sync may have queued updates of its own, so the checks compare with this count and not
    // with zero. The loose object is not part of the built scene, so there is no system to which
    // its emission could be applied.
    const size_t pending = manager.GetPendingAlbedoUpdates().size();
    EXPECT_FALSE(manager.SetRendererEmission(*loose->QueryComponent<MeshRenderer>(), ColorRGBAf(1, 1, 1, 1)));
    EXPECT_EQ(manager.GetPendingAlbedoUpdates().size(), pending) << "nothing queued";

    // A failed render is dropped: no albedo update waits for it.
    manager.ProcessPendingAlbedoRenders();
    EXPECT_TRUE(manager.GetPendingAlbedoRenders().empty());
    EXPECT_EQ(manager.GetPendingAlbedoUpdates().size(), pending);
}

TEST(GIMetaPassEmission, WhichMaterialsTheEmissionRenderDraws)
{
    // Material flags: 1 realtime emissive, 2 baked emissive, 4 emissive is black.
    const struct
    {
        // The flags are bits and combine: material 5 is 1 + 4, realtime emissive but black, so it
        // is not drawn, while 3 is emissive in both ways and is drawn for either request. When
        // both kinds are requested, one matching bit is enough, as with material 2. An albedo
        // request draws no emission.
        uint32_t flags;
        uint32_t material;
        bool drawn;
    } cases[] = {
        {kMetaPassRealtimeEmission, 1, true},  {kMetaPassRealtimeEmission, 5, false},
        {kMetaPassRealtimeEmission, 3, true},  {kMetaPassRealtimeEmission, 2, false},
        {kMetaPassRealtimeEmission, 0, false}, {kMetaPassBakedEmission, 2, true},
        {kMetaPassBakedEmission, 6, false},    {kMetaPassBakedEmission, 3, true},
        {kMetaPassBakedEmission, 1, false},    {kMetaPassRealtimeEmission | kMetaPassBakedEmission, 2, true},
        {kMetaPassAlbedo, 1, false},           {kMetaPassAlbedo, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MetaPassDrawsEmission(c.flags, c.material), c.drawn)
            << "flags " << c.flags << " material " << c.material;
}

// A recording device whose read-backs give what a cleared target holds.
class ClearedReadbackDevice final : public RecordingGfxDevice
{
public:
    ClearedReadbackDevice() : RecordingGfxDevice(kGfxRendererOpenGLES3x) {}
    // The base call is still made so that the read-back appears in the log, which the order test
    // below depends on. Its result is ignored; the return value here depends on the destination
    // alone. A null or invalid destination gives false and nothing is written.
    bool ReadbackImage(int x, int y, int width, int height, ImageReference* destination) override
    {
        RecordingGfxDevice::ReadbackImage(x, y, width, height, destination);
        if (destination == nullptr || !destination->IsValid())
            return false;
        destination->ClearImage(ColorRGBA32(0, 0, 0, 0));
        return true;
    }
};

// The meta pass on a recording device that is not the null device: what it
// asks the device, in order, for an empty entry list.
class MetaPassRecordingTest : public ::testing::Test
{
protected:
    // The capabilities are saved before they are changed, and the device is installed before the
    // keyword, tag and pass state is created. The log is cleared last, so that calls made during
    // the setup do not show up in a test's trace.
    void SetUp() override
    {
        InstallTextureObjects();
        m_SavedCaps = GetGraphicsCaps();
        render_texture_test_support::AllowRenderTextures(GetGraphicsCaps());
        m_Device.SetBackBufferSize(64, 64);
        m_Previous = SetGfxDevice(&m_Device);
        InitKeywordRegistry();
        InitializeShaderTags();
        CreateShaderPassState();
        RenderTexture::SetActive(nullptr);
        m_Device.ClearLog();
    }
    // Undoes SetUp largely in reverse. Temporary render textures and live objects go while the
    // recording device is still current, because they were created on it. The device is a member
    // of the fixture, so the previous one must be back in place before the fixture is destroyed.
    void TearDown() override
    {
        GetTempRenderTexturePool()->ReleaseAll();
        object_test_support::DestroyEveryLiveObject();
        DestroyShaderPassState();
        CleanupShaderTags();
        CleanupKeywordRegistry();
        SetGfxDevice(m_Previous);
        GetGraphicsCaps() = m_SavedCaps;
        RemoveTextureObjects();
    }

    // Declared first, so it is constructed before the device below and destroyed after it.
    StartupScope m_Startup{StartupStep::PersistentManager};
    ClearedReadbackDevice m_Device;
    GraphicsCaps m_SavedCaps;
    GfxDevice* m_Previous = nullptr;
};

TEST_F(MetaPassRecordingTest, AnEmptyListClearsReadsBackAndRestoresTheDevice)
{
    dynamic_array<MetaPassRendererEntry> entries(kMemTempAlloc);
    // Sixteen bytes are enough for a 4 x 4 render here because it is called with 1, 1 and delivers
    // 2 x 2 texels. The emission test below passes 0, 0 and needs room for the full 4 x 4. The
    // fill of 0xEE shows bytes that were not written.
    std::vector<uint8_t> output(2 * 2 * 4, 0xEE);
    // Both states start from a known false, so the checks at the end can tell that they were put
    // back. The log is cleared afterwards to keep these two calls out of the trace.
    m_Device.SetWireframe(false);
    m_Device.SetSRGBWrite(false);
    m_Device.ClearLog();
    ASSERT_TRUE(RenderGIAlbedo(4, 4, entries, output.data(), 1, 1, kMetaPassAlbedo, true, nullptr));
    for (uint8_t byte : output)
        EXPECT_EQ(byte, 0) << "an all-zero image";

    std::vector<std::string> order;
    for (const std::string& line : m_Device.GetLog())
    {
        // The name is the text before the bracket. Filtering by name keeps the trace to the calls
        // whose order matters, so other device calls can come and go without breaking the test.
        const std::string name = line.substr(0, line.find('('));
        if (name == "BeginFrame" || name == "EndFrame" || name == "SetSRGBWrite" || name == "Clear" ||
            name == "SetWireframe" || name == "ReadbackImage")
            order.push_back(line);
    }
    // sRGB writing is on before the clear and goes off after the read-back, wireframe is back to
    // false before the read-back, and the whole sequence lies within one frame. The target appears
    // as #1 because the trace is canonicalised, so its real ID does not matter.
    const std::vector<std::string> expected = {
        "BeginFrame()",        "SetSRGBWrite(true)",  "Clear(7, (0 0 0 0), 1, 0)",
        "SetWireframe(true)",  "SetWireframe(false)", "ReadbackImage(0, 0, 4, 4, #1)",
        "SetSRGBWrite(false)", "EndFrame()",
    };
    EXPECT_EQ(CanonicalizeGfxTrace(order), expected);
    EXPECT_FALSE(m_Device.GetWireframe());
    EXPECT_FALSE(m_Device.GetSRGBWrite());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr) << "the back buffer is current again";
}

TEST_F(MetaPassRecordingTest, EmissionSetsNoSRGBWriteAndMakesNoDeviceCheck)
{
    dynamic_array<MetaPassRendererEntry> entries(kMemTempAlloc);
    std::vector<uint8_t> output(4 * 4 * 4, 0xEE);
    m_Device.ClearLog();
    ASSERT_TRUE(RenderGIEmission(4, 4, entries, output.data(), 0, 0, kMetaPassRealtimeEmission, false, nullptr));
    // Counts exact matches, so a call that sets sRGB writing to false would not fail the test.
    int sRGBOn = 0;
    for (const std::string& line : m_Device.GetLog())
        sRGBOn += line == "SetSRGBWrite(true)" ? 1 : 0;
    EXPECT_EQ(sRGBOn, 0);
    for (uint8_t byte : output)
        EXPECT_EQ(byte, 0) << "unprocessed: the read-back as it is";
}
}  // namespace gi_inputs_tests
