// Render settings: the stored form (golden bytes of version 8 and the
// conversions of versions 1 to 7), the clamps, fog, the ambient probe, the
// indirect specular colour, the global sheet and keywords after applying,
// and the sun.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Cameras/Lighting/LightingState.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Tests/LightTestSupport.h"
#include "Runtime/Cameras/Tests/LightingTestSupport.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/Player/Resources/BuiltinResourceManager.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/Tests/PlayerSettingsStandIn.h"

namespace render_settings_tests
{
// Little-endian bytes of a stored form, written field by field.
struct StoredBytes
{
    // Bytes pile up in call order with no padding added, so a chain of calls has to follow the
    // stored field order and spell out any alignment bytes itself.
    std::vector<uint8_t> data;
    template <class T>
    StoredBytes& Put(T value)
    {
        // The value goes through a local array because the end of data need not be aligned for T.
        // sizeof(T) sets how many bytes are added, so callers cast literals to the exact stored
        // width.
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        data.insert(data.end(), bytes, bytes + sizeof(T));
        return *this;
    }
    StoredBytes& Float(float v) { return Put(v); }
    StoredBytes& Int(int32_t v) { return Put(v); }
    StoredBytes& Color(float r, float g, float b, float a) { return Float(r).Float(g).Float(b).Float(a); }
    // Four bytes and then eight, packed to 12 with no gap between them, unlike a C++ struct
    // holding the same two members.
    StoredBytes& NullReference() { return Int(0).Put(int64_t(0)); }  // m_FileID, m_PathID
};

// Starts each test from one settings object holding the Reset values and sitting in the manager
// table. Tests change its fields directly and then call the method under test, so no setter clamps
// or applies anything in between.
class RenderSettingsTest : public lighting_test::LightingTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before any object is made and torn down after the table entry
        // is gone, so the settings are only used within its lifetime.
        LightingTest::SetUp();
        settings = Make<RenderSettings>();
        settings->Reset();
        SetGameManager(ManagerIndex::RenderSettings, settings);
    }
    void TearDown() override
    {
        // The table is given a plain pointer, so the entry is cleared before the base fixture
        // shuts down; otherwise it could outlive the object it names.
        SetGameManager(ManagerIndex::RenderSettings, nullptr);
        LightingTest::TearDown();
    }

    // Gives the settings a skybox reference that resolves to a bare material. The probe and
    // specular tests check their result without a skybox first and call this afterwards, because
    // there is no step back within a test.
    Material* MakeSkybox()
    {
        Material* material = Make<Material>();
        settings->m_SkyboxMaterial = PPtr<Material>(material);
        return material;
    }

    RenderSettings* settings = nullptr;
    // Tests change colorSpace halfway through and then call the update method again to see its
    // effect. Each test gets a new fixture object, so the change does not leak into the next one.
    GraphicsTestPlayerSettings player;  // gamma colour space unless a test says otherwise
};

// Compares the whole stream with bytes built by hand, then checks the type tree's version and
// shape, then reads the bytes back. A field added, removed, reordered or resized in the stored
// form fails here.
TEST_F(RenderSettingsTest, Version8StoredBytesAndLayout)
{
    // Set to null explicitly because the expected bytes hold an empty reference for it, whatever
    // Reset leaves there.
    settings->m_SpotCookie = PPtr<Texture2D>();
    // Each of the 27 coefficients gets a different value, so a swapped or dropped one shows up in
    // the byte comparison.
    for (int i = 0; i < 27; ++i)
        settings->m_AmbientProbe.sh[i] = float(i);
    StoredBytes expected;
    // One byte for the flag and three zero bytes bring the offset to 4, where the fog colour
    // starts. The fog mode then lies at offset 20, the probe at 184, and the stream ends at 332
    // bytes.
    expected.Put(uint8_t(0))
        .Put(uint8_t(0))
        .Put(uint16_t(0))               // m_Fog off, aligned
        .Color(0.5f, 0.5f, 0.5f, 1.0f)  // m_FogColor
        .Int(3)                         // m_FogMode: exponential squared
        .Float(0.01f)
        .Float(0.0f)
        .Float(300.0f)                        // density, linear start and end
        .Color(0.212f, 0.227f, 0.259f, 1.0f)  // m_AmbientSkyColor
        .Color(0.114f, 0.125f, 0.133f, 1.0f)  // m_AmbientEquatorColor
        .Color(0.047f, 0.043f, 0.035f, 1.0f)  // m_AmbientGroundColor
        .Float(1.0f)
        .Int(0)                              // m_AmbientIntensity, m_AmbientMode
        .Color(0.42f, 0.478f, 0.627f, 1.0f)  // m_SubtractiveShadowColor
        .NullReference()                     // m_SkyboxMaterial
        .Float(0.5f)
        .Float(1.0f)
        .Float(3.0f)  // halo, flare strength, flare fade speed
        .NullReference()
        .NullReference()  // m_HaloTexture, m_SpotCookie
        .Int(0)
        .Int(128)
        .Int(1)
        .Float(1.0f)       // reflection mode, resolution, bounces, intensity
        .NullReference();  // m_CustomReflection
    // Three channels of nine coefficients, 108 bytes, written without a count in front because the
    // array has a fixed size.
    for (int i = 0; i < 27; ++i)
        expected.Float(float(i));  // m_AmbientProbe
    expected.NullReference()
        .NullReference()                 // m_GeneratedSkyboxReflection, m_Sun
        .Color(0.0f, 0.0f, 0.0f, 1.0f);  // m_IndirectSpecularColor
    const dynamic_array<uint8_t> bytes = player_test::WriteObject(*settings, 0);
    // Copied into a std::vector so that both sides have the same type. The comparison covers the
    // length too, so trailing bytes also fail.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected.data);

    const TypeTree tree = player_test::TreeOfObject(*settings);
    EXPECT_EQ(tree.GetNodes()[0].m_Version, 8);
    const std::string shape = player_test::Shape(tree);
    // The pieces are matched as substrings, so the order between them is not checked here; the
    // bytes above do that. The first piece spans two lines and so also requires the fog colour to
    // come right after the aligned flag.
    for (const char* line :
         {"  bool m_Fog align\n  ColorRGBA m_FogColor", "  int m_AmbientMode align\n",
          "  PPtr<Material> m_SkyboxMaterial", "  SphericalHarmonicsL2 m_AmbientProbe\n    float sh[ 0]",
          "  PPtr<Light> m_Sun\n", "  ColorRGBA m_IndirectSpecularColor"})
        EXPECT_NE(shape.find(line), std::string::npos) << line << "\n" << shape;

    RenderSettings* read = Make<RenderSettings>();
    // A failed read ends the test at once, since the field checks below would mean nothing.
    ASSERT_TRUE(player_test::ReadObject<BinaryReadTransfer>(*read, bytes, 0));
    EXPECT_EQ(read->m_AmbientProbe, settings->m_AmbientProbe);
    EXPECT_EQ(read->m_DefaultReflectionResolution, 128);
}

// Older layouts: only the fields a test names are stored.
struct StoredOlder
{
    static const char* GetTypeString() { return "RenderSettings"; }
    // The tree and the bytes are both produced from this one function, so they agree on which
    // fields exist. The names must be the stored ones, since they link a value here to a field of
    // the settings being read.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is a runtime member, so one struct can play any older layout. It is set
        // ahead of the fields it applies to.
        transfer.SetVersion(version);
        if (hasAmbientLight)
            transfer.Transfer(ambientLight, "m_AmbientLight");
        // These six fields are stored together or not at all. A layout without them leaves the
        // reader's Reset values in place.
        if (hasColors)
        {
            transfer.Transfer(sky, "m_AmbientSkyColor");
            transfer.Transfer(equator, "m_AmbientEquatorColor");
            transfer.Transfer(ground, "m_AmbientGroundColor");
            transfer.Transfer(intensity, "m_AmbientIntensity");
            transfer.Transfer(mode, "m_AmbientMode");
            transfer.Transfer(reflectionIntensity, "m_ReflectionIntensity");
        }
        if (hasMixedShadowColor)
            transfer.Transfer(mixedShadowColor, "m_MixedShadowColor");
    }
    int version = 8;
    bool hasAmbientLight = false, hasColors = false, hasMixedShadowColor = false;
    ColorRGBAf ambientLight{0.2f, 0.4f, 0.6f, 1.0f};
    // Three different greys, so a result shows which of the colours it came from.
    ColorRGBAf sky{0.1f, 0.1f, 0.1f, 1.0f}, equator{0.3f, 0.3f, 0.3f, 1.0f}, ground{0.05f, 0.05f, 0.05f, 1.0f};
    // Not 1, so a colour that was multiplied by the intensity differs from one that was not: sky
    // 0.1 becomes 0.2.
    float intensity = 2.0f;
    int32_t mode = 1;
    float reflectionIntensity = 0.25f;
    ColorRGBAf mixedShadowColor{0.9f, 0.8f, 0.7f, 1.0f};
};

TEST_F(RenderSettingsTest, OlderVersionsAreConvertedAfterReading)
{
    // Stores an older layout and reads it into fresh settings. The colour space is set before the
    // read because some conversions depend on it. Reset runs first so that fields missing from the
    // layout hold known defaults.
    const auto read = [&](const StoredOlder& stored, int colorSpace) {
        player.colorSpace = colorSpace;
        // Transfer is not const, so a copy is handed to the writers and the caller's values stay
        // usable as expectations.
        StoredOlder copy = stored;
        RenderSettings* result = Make<RenderSettings>();
        result->Reset();
        player_test::CheckedReadObject(*result, player_test::TreeOfValue(copy), player_test::WriteValue(copy));
        return result;
    };
    const ColorRGBAf defaultShadow(0.42f, 0.478f, 0.627f, 1.0f);

    // Version 1 has a single ambient colour. It must fill sky, equator and ground alike and switch
    // the mode to flat.
    StoredOlder v1;
    v1.version = 1;
    v1.hasAmbientLight = true;
    const RenderSettings* flat = read(v1, kGammaColorSpace);
    EXPECT_EQ(flat->m_AmbientMode, kAmbientFlat);
    for (const ColorRGBAf& color : {flat->m_AmbientSkyColor, flat->m_AmbientEquatorColor, flat->m_AmbientGroundColor})
        EXPECT_EQ(color, v1.ambientLight);
    EXPECT_EQ(flat->m_SubtractiveShadowColor, defaultShadow);  // no mixed colour stored: kept

    StoredOlder v4;
    v4.version = 4;
    v4.hasColors = true;
    v4.mode = kAmbientFlat;
    const RenderSettings* four = read(v4, kGammaColorSpace);
    // Equator 0.3 times intensity 2 gives 0.6 per colour channel; taking the stored sky colour
    // would give 0.2.
    EXPECT_EQ(four->m_AmbientSkyColor, v4.equator * 2.0f);  // the equator colour, then the intensity
    // The reflection intensity is converted here even though the player is in gamma space, so at
    // version 4 this step does not wait for a linear project.
    EXPECT_FLOAT_EQ(four->m_ReflectionIntensity, LinearToGammaSpace(0.25f));

    // The same version 5 data is read in both colour spaces. The intensity stays 0.5 in gamma
    // space and is converted in linear space.
    StoredOlder v5;
    v5.version = 5;
    v5.hasColors = true;
    v5.mode = kAmbientSkybox;
    v5.intensity = 0.5f;
    const RenderSettings* fiveGamma = read(v5, kGammaColorSpace);
    EXPECT_EQ(fiveGamma->m_AmbientIntensity, 0.5f);
    const RenderSettings* fiveLinear = read(v5, kLinearColorSpace);
    EXPECT_FLOAT_EQ(fiveLinear->m_AmbientIntensity, LinearToGammaSpace(0.5f));
    // The order of steps matters: the intensity is converted first and the sky colour is
    // multiplied by the converted value, not by the stored 0.5.
    EXPECT_EQ(fiveLinear->m_AmbientSkyColor, v5.sky * LinearToGammaSpace(0.5f));
    v5.mode = 1;  // the one mode whose intensity was never linear
    EXPECT_EQ(read(v5, kLinearColorSpace)->m_AmbientIntensity, 0.5f);

    // At version 6 the colours are still stored without their intensity: 0.1, 0.3 and 0.05 become
    // 0.2, 0.6 and 0.1. The reflection intensity is kept as stored even in linear space, unlike
    // version 4.
    StoredOlder v6;
    v6.version = 6;
    v6.hasColors = true;
    const RenderSettings* six = read(v6, kLinearColorSpace);
    EXPECT_EQ(six->m_AmbientSkyColor, v6.sky * 2.0f);
    EXPECT_EQ(six->m_AmbientEquatorColor, v6.equator * 2.0f);
    EXPECT_EQ(six->m_AmbientGroundColor, v6.ground * 2.0f);
    EXPECT_EQ(six->m_ReflectionIntensity, 0.25f);

    // Version 7 stores the shadow colour under its older name, and its value must arrive in
    // m_SubtractiveShadowColor. The intensity of 2 is stored as well but must not be multiplied in
    // again.
    StoredOlder v7;
    v7.version = 7;
    v7.hasColors = true;
    v7.hasMixedShadowColor = true;
    const RenderSettings* seven = read(v7, kGammaColorSpace);
    EXPECT_EQ(seven->m_SubtractiveShadowColor, v7.mixedShadowColor);
    EXPECT_EQ(seven->m_AmbientSkyColor, v7.sky);  // version 7 colours carry their intensity

    // The data still contains m_MixedShadowColor, but at version 8 the old name is no longer
    // looked at and the default shadow colour stays.
    StoredOlder v8 = v7;
    v8.version = 8;
    EXPECT_EQ(read(v8, kGammaColorSpace)->m_SubtractiveShadowColor, defaultShadow);
}

TEST_F(RenderSettingsTest, CheckConsistencyClampsOutOfRangeValues)
{
    // One row per limit: a function that breaks it and one that tells whether the repaired value
    // is right. Lambdas without captures convert to these plain function pointers, so a row must
    // not capture anything.
    struct Case
    {
        const char* name;
        void (*set)(RenderSettings&);
        bool (*holds)(const RenderSettings&);
    };
    // Bounces are held within 1 to 5 (0 becomes 1, 9 becomes 5), a resolution of 1 becomes 2, a
    // fog density of 3 becomes 1 and a negative halo strength becomes 0.
    const Case cases[] = {
        {"bounces 0", [](RenderSettings& s) { s.m_ReflectionBounces = 0; },
         [](const RenderSettings& s) { return s.m_ReflectionBounces == 1; }},
        {"bounces 9", [](RenderSettings& s) { s.m_ReflectionBounces = 9; },
         [](const RenderSettings& s) { return s.m_ReflectionBounces == 5; }},
        {"resolution 1", [](RenderSettings& s) { s.m_DefaultReflectionResolution = 1; },
         [](const RenderSettings& s) { return s.m_DefaultReflectionResolution == 2; }},
        {"fog density", [](RenderSettings& s) { s.m_FogDensity = 3.0f; },
         [](const RenderSettings& s) { return s.m_FogDensity == 1.0f; }},
        {"halo strength", [](RenderSettings& s) { s.m_HaloStrength = -1.0f; },
         [](const RenderSettings& s) { return s.m_HaloStrength == 0.0f; }},
        {"fog end before start",
         [](RenderSettings& s) {
             // The start is trusted and the end gives way: with start 50 and end 10, the end moves
             // to 50 + 0.01, which keeps the range above zero length.
             s.m_LinearFogStart = 50.0f;
             s.m_LinearFogEnd = 10.0f;
         },
         [](const RenderSettings& s) { return s.m_LinearFogEnd == 50.01f; }},
    };
    for (const Case& c : cases)
    {
        // Without this, the values left by the previous row would still be set and could affect
        // the next one.
        settings->Reset();
        c.set(*settings);
        // A new capture per row ties a report to the row that caused it. Clamping is expected to
        // be silent, so one report is a failure.
        ReportCapture reports;
        settings->CheckConsistency();
        EXPECT_TRUE(c.holds(*settings)) << c.name;
        EXPECT_TRUE(reports.Reports().empty()) << c.name;
    }
}

TEST_F(RenderSettingsTest, FogVectorsAndKeywords)
{
    const std::vector<const char*> fogKeywords = {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"};
    ShaderKeywordSet& keywords = GetShaderPassState().keywords;
    // Blue is 1, which colour conversion leaves unchanged, and alpha is 0.5, which shows whether
    // alpha is wrongly converted too.
    settings->m_FogColor = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f);
    settings->m_LinearFogStart = 10.0f;
    settings->m_LinearFogEnd = 30.0f;
    settings->m_FogDensity = 0.5f;
    struct Case
    {
        bool fog;
        int32_t mode;
        std::vector<std::string> keywords;
        Vector4f params;
    };
    // The first two components scale with the density of 0.5 in each mode that is on. The last two
    // are for linear fog only: z = -1 / (30 - 10) = -0.05 and w = 30 / 20 = 1.5, so z * distance +
    // w is 1 at distance 10 and 0 at distance 30. With fog off the whole vector is zero.
    const Case cases[] = {
        {false, kFogLinear, {}, Vector4f(0, 0, 0, 0)},
        {true, kFogLinear, {"FOG_LINEAR"}, Vector4f(0.5f * 1.2011224f, 0.5f * 1.442695f, -1.0f / 20.0f, 30.0f / 20.0f)},
        {true, kFogExp, {"FOG_EXP"}, Vector4f(0.5f * 1.2011224f, 0.5f * 1.442695f, 0, 0)},
        {true, kFogExp2, {"FOG_EXP2"}, Vector4f(0.5f * 1.2011224f, 0.5f * 1.442695f, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // All three keywords are switched on first, so a row passes only if applying the fog also
        // switches off those that do not belong to its mode.
        for (const char* name : fogKeywords)
            keywords.Enable(GetOrCreateKeywordIndex(name));
        // The mode is written straight to the field, so it has to be set before SetUseFog, the
        // call that brings keywords and vectors up to date.
        settings->m_FogMode = c.mode;
        settings->SetUseFog(c.fog);
        EXPECT_EQ(Enabled(keywords, fogKeywords), c.keywords) << c.mode;
        EXPECT_EQ(BuiltinVector("ombra_FogParams"), c.params) << c.mode;
        EXPECT_EQ(BuiltinVector("ombra_FogStart"),
                  Vector4f(c.fog ? 10 : 10000, c.fog ? 10 : 10000, c.fog ? 10 : 10000, c.fog ? 10 : 10000));
        // Fog that is off still writes its distances, with start 10000, end 20000 and density 0,
        // instead of leaving the values of an earlier state.
        EXPECT_EQ(BuiltinVector("ombra_FogEnd").w, c.fog ? 30.0f : 20000.0f);
        EXPECT_EQ(BuiltinVector("ombra_FogDensity").x, c.fog ? 0.5f : 0.0f);
        // Checked in the row with fog off too: the colour is written whether or not fog is on.
        EXPECT_EQ(BuiltinVector("ombra_FogColor"), Vector4f(0.5f, 0.25f, 1.0f, 0.5f));  // gamma space
    }

    // Linear fog whose start equals its end (set directly) divides by nothing.
    settings->m_FogMode = kFogLinear;
    // CheckConsistency is not called here, so the zero range really reaches the calculation. Both
    // z and w must come out as 0, not as infinity or NaN.
    settings->m_LinearFogEnd = settings->m_LinearFogStart;
    settings->SetUseFog(true);
    EXPECT_EQ(BuiltinVector("ombra_FogParams").z, 0.0f);
    EXPECT_EQ(BuiltinVector("ombra_FogParams").w, 0.0f);

    player.colorSpace = kLinearColorSpace;
    // The vectors hold values from the last apply, so the fog is applied again after the switch.
    // Red and green are converted, blue stays 1 and alpha passes through.
    settings->ApplyFog();
    EXPECT_EQ(BuiltinVector("ombra_FogColor"),
              Vector4f(GammaToLinearSpace(0.5f), GammaToLinearSpace(0.25f), 1.0f, 0.5f));
    // Distance times density is 2 * 0.5 = 1, and its square is 1, so the factor is 1 - 1/e, about
    // 0.632. It grows with distance from 0, where nothing is fogged.
    EXPECT_FLOAT_EQ(ComputeExp2FogFactor(2.0f, 0.5f), 1.0f - std::exp(-1.0f));
}

TEST_F(RenderSettingsTest, AmbientProbeForEachMode)
{
    // The probe in use is only recomputed by the update call, so mode, update and read go
    // together. The lambda returns a copy, so results from earlier modes can still be compared
    // after later calls.
    const auto probeFor = [&](int32_t mode) {
        settings->m_AmbientMode = mode;
        settings->UpdateAmbientProbe();
        return settings->GetAmbientProbeInUse();
    };
    const SphericalHarmonicsL2 trilight = probeFor(kAmbientTrilight);
    // Mode value 2 must give the same probe as trilight.
    EXPECT_EQ(probeFor(2), trilight);
    EXPECT_NE(trilight.Get(0, 1), 0.0f);  // sky and ground differ: a vertical gradient

    // Flat ambient, and skybox ambient without a material: a constant term only.
    const SphericalHarmonicsL2 flat = probeFor(kAmbientFlat);
    // This has to run before MakeSkybox below, as it checks what skybox mode falls back to when no
    // material is set.
    EXPECT_EQ(probeFor(kAmbientSkybox), flat);
    for (int channel = 0; channel < 3; ++channel)
    {
        // The constant term is the sky colour in linear space, although the player is in gamma
        // space here: the probe is linear in either case.
        EXPECT_FLOAT_EQ(flat.Get(channel, 0), GammaToLinearSpace(settings->m_AmbientSkyColor[channel]));
        for (int k = 1; k < 9; ++k)
            EXPECT_EQ(flat.Get(channel, k), 0.0f);
    }

    // Counting from 1 leaves no coefficient at zero, so the scaling check further down tests all
    // 27 of them.
    for (int i = 0; i < 27; ++i)
        settings->m_AmbientProbe.sh[i] = float(i + 1);
    EXPECT_EQ(probeFor(kAmbientCustom), settings->m_AmbientProbe);
    MakeSkybox();
    // With a material present, skybox mode takes the stored probe and scales each coefficient by
    // the intensity converted to linear, not by 0.5 itself.
    settings->m_AmbientIntensity = 0.5f;
    const SphericalHarmonicsL2 skybox = probeFor(kAmbientSkybox);
    for (int i = 0; i < 27; ++i)
        EXPECT_FLOAT_EQ(skybox.sh[i], float(i + 1) * GammaToLinearSpace(0.5f));
}

TEST_F(RenderSettingsTest, IndirectSpecularColorComesFromTheSkyboxProbe)
{
    // Only the constant term of each channel is set, one different value per channel, as the
    // colour is expected to follow from these terms.
    settings->m_AmbientProbe.Get(0, 0) = 0.5f;
    settings->m_AmbientProbe.Get(1, 0) = 0.25f;
    settings->m_AmbientProbe.Get(2, 0) = 0.0f;
    settings->m_ReflectionIntensity = 0.5f;
    settings->UpdateIndirectSpecularColor();
    // Without a skybox the result is opaque black; neither the probe nor the reflection intensity
    // shows in it.
    EXPECT_EQ(settings->GetIndirectSpecularColor(), ColorRGBAf(0, 0, 0, 1));  // no skybox

    MakeSkybox();
    settings->UpdateIndirectSpecularColor();
    // Each constant term is multiplied by the reflection intensity, 0.5 * 0.5 = 0.25 and 0.25 *
    // 0.5 = 0.125, and then converted to gamma. Alpha carries the reflection intensity itself,
    // unconverted.
    EXPECT_EQ(settings->GetIndirectSpecularColor(),
              ColorRGBAf(LinearToGammaSpace(0.25f), LinearToGammaSpace(0.125f), 0.0f, 0.5f));
    player.colorSpace = kLinearColorSpace;
    settings->UpdateIndirectSpecularColor();
    // In linear space the same products are stored as they are.
    EXPECT_EQ(settings->GetIndirectSpecularColor(), ColorRGBAf(0.25f, 0.125f, 0.0f, 0.5f));
}

TEST_F(RenderSettingsTest, AmbientShaderGlobals)
{
    settings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.2f, 1.0f, 0.8f);
    // Set directly so that this test does not depend on the probe; SetAmbientShaderGlobals passes
    // on the stored colour without recomputing it.
    settings->m_IndirectSpecularColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    settings->SetAmbientShaderGlobals();
    // This vector is half the sky colour, alpha included: 0.5, 0.2, 1 and 0.8 become 0.25, 0.1,
    // 0.5 and 0.4.
    EXPECT_EQ(BuiltinVector("glstate_lightmodel_ambient"), Vector4f(0.25f, 0.1f, 0.5f, 0.4f));
    EXPECT_EQ(BuiltinVector("ombra_AmbientSky"), Vector4f(0.5f, 0.2f, 1.0f, 0.8f));
    EXPECT_EQ(BuiltinVector("ombra_ShadowColor"), Vector4f(0.42f, 0.478f, 0.627f, 1.0f));
    player.colorSpace = kLinearColorSpace;
    settings->SetAmbientShaderGlobals();
    EXPECT_EQ(BuiltinVector("ombra_AmbientSky"),
              Vector4f(GammaToLinearSpace(0.5f), GammaToLinearSpace(0.2f), 1.0f, 0.8f));
    EXPECT_EQ(BuiltinVector("ombra_IndirectSpecColor"), Vector4f(0.5f, 0.5f, 0.5f, 1.0f));  // never converted
}

// The global sheet and keywords after applying, one line per property.
TEST_F(RenderSettingsTest, ApplyingWritesTheGlobalSheetAndKeywords)
{
    // The reference is not null but resolves to no object, which is a different case from a cookie
    // that was never set.
    settings->m_SpotCookie = PPtr<Texture2D>(123456);  // names nothing
    settings->m_Fog = true;
    settings->m_FogMode = kFogExp;
    settings->ApplyRenderSettings();

    const ShaderPropertySheet& sheet = GetShaderPassState().properties;
    // A property missing from the sheet gives -1, so it cannot be mistaken for a texture that was
    // written.
    const auto texture = [&](const FastPropertyName& name) {
        int count = 0;
        const auto* value = static_cast<const TexturePropertyValue*>(
            sheet.GetPropertyData(name.index, kShaderPropertyTexture, 1, &count));
        return value != nullptr ? value->textureID : -1;
    };
    // Several checks below expect a zero vector, so a missing property must not read as zero; it
    // gives -1 in each component instead.
    const auto vector = [&](const FastPropertyName& name) {
        int count = 0;
        const auto* value =
            static_cast<const Vector4f*>(sheet.GetPropertyData(name.index, kShaderPropertyVector, 1, &count));
        return value != nullptr ? *value : Vector4f(-1, -1, -1, -1);
    };
    const LightingShaderPropertyNames& n = g_LightingShaderPropertyNames;
    const BuiltinTextures& builtins = GetBuiltinTextures();
    EXPECT_EQ(texture(n.lightTextureB0), int32_t(builtins.attenuation->GetTextureID()));
    // Slots with no light texture or shadow map hold the white texture, so they are bound to
    // something even before a light is set up.
    EXPECT_EQ(texture(n.lightTexture0), WhiteID());
    EXPECT_EQ(texture(n.shadowMapTexture), WhiteID());
    EXPECT_EQ(texture(n.haloFalloff), int32_t(builtins.halo->GetTextureID()));
    // Position and direction differ in w: 1 for a point, 0 for a direction.
    EXPECT_EQ(vector(n.lightPos), Vector4f(0, 0, 0, 1));
    EXPECT_EQ(vector(n.lightDir), Vector4f(0, 0, 1, 0));
    EXPECT_EQ(vector(n.lightColor), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(vector(n.lightmapHDR), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(vector(n.dynamicLightmapHDR), Vector4f(0, 0, 0, 0));
    EXPECT_TRUE(sheet.HasProperty(n.lightAsQuad.index));
    // Fog was switched on through the fields alone, so this shows that applying the render
    // settings applies the fog as well.
    EXPECT_EQ(Enabled(GetShaderPassState().keywords, {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"}),
              std::vector<std::string>{"FOG_EXP"});
    // The cookie that names nothing becomes the built-in "Soft.psd" (none here).
    EXPECT_EQ(settings->m_SpotCookie.GetInstanceID(),
              GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Texture2D>(), "Soft.psd"));

    // A halo texture of the settings' own replaces the built-in one.
    Texture2D* halo = Make<Texture2D>();
    settings->m_HaloTexture = PPtr<Texture2D>(halo);
    // The sheet keeps the ID written by the last apply, so the new halo texture is checked after
    // applying again.
    settings->ApplyRenderSettings();
    EXPECT_EQ(texture(n.haloFalloff), int32_t(halo->GetTextureID()));
}

TEST_F(RenderSettingsTest, OnlyTheActiveScenesSettingsApplyOnAwake)
{
    ShaderKeywordSet& keywords = GetShaderPassState().keywords;
    // These settings are not in the manager table yet. Their fog is on with the Reset mode,
    // exponential squared, so FOG_EXP2 tells whether they were applied.
    RenderSettings* other = Make<RenderSettings>();
    other->Reset();
    other->m_Fog = true;
    other->AwakeFromLoad(0);
    EXPECT_FALSE(keywords.IsEnabled(GetOrCreateKeywordIndex("FOG_EXP2")));
    SetGameManager(ManagerIndex::RenderSettings, other);
    // The same call on the same object now takes effect; the only difference is the table entry.
    other->AwakeFromLoad(0);
    EXPECT_TRUE(keywords.IsEnabled(GetOrCreateKeywordIndex("FOG_EXP2")));
    // A change of active scene applies the settings now in the table.
    SetGameManager(ManagerIndex::RenderSettings, settings);
    // The fixture's settings have fog off, so the keyword going off proves they were applied. Both
    // scene arguments are null: the settings come from the table, not from the arguments.
    GetGlobalCallbacks().activeSceneChanged.Invoke(nullptr, nullptr);
    EXPECT_FALSE(keywords.IsEnabled(GetOrCreateKeywordIndex("FOG_EXP2")));
}

// Builds on the light fixture for MakeLight. It places no settings in the manager table, so the
// test creates and destroys its own.
class RenderSettingsSunTest : public light_test::LightFixture
{
};

TEST_F(RenderSettingsSunTest, TheSunIsTheSetLightElseTheMostImportantDirectionalOne)
{
    auto* settings = static_cast<RenderSettings*>(
        Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    settings->Reset();
    // With no lights and no set sun, the result is null, so callers must allow for it.
    EXPECT_EQ(settings->GetSun(), nullptr);

    light_test::LightSpec dim;
    dim.type = kLightDirectional;
    dim.intensity = 0.5f;
    light_test::LightSpec bright = dim;
    // Differs from the dim light only in intensity, so intensity alone decides between the two.
    // The dim one is made first, so taking the first directional light found would fail.
    bright.intensity = 2.0f;
    MakeLight(dim, "Dim");
    Light& brightest = MakeLight(bright, "Bright");
    light_test::LightSpec point;
    // Stronger than both directional lights, yet it must not win: the type is decided before the
    // intensity.
    point.intensity = 8.0f;
    MakeLight(point, "Point");
    // Baked lights are not active, and still count: the activity filter is off.
    brightest.GetSharedData().bakeTypeBits = kLightBakeTypeBaked;
    EXPECT_EQ(settings->GetSun(), &brightest);

    // As weak as the dim light, so it could not win by importance; it is returned only because
    // m_Sun names it.
    Light& chosen = MakeLight(dim, "Chosen");
    settings->m_Sun = PPtr<Light>(&chosen);
    EXPECT_EQ(settings->GetSun(), &chosen);
    // The settings were produced by hand and not through a fixture helper, so the test destroys
    // them itself.
    DestroySingleObject(settings);
}
}  // namespace render_settings_tests
