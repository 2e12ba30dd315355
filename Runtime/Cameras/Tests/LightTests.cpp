/*
 * Tests the light code in layers: free functions on hand-filled SharedLightData records first,
 * then Light components on game objects, then the halo and flare lists by themselves. The table
 * tests walk rows of input and expected result. Values that a refresh derives come from
 * LightValueHooks, installed as a global test environment before the first test runs, so expected
 * derived numbers follow its formulas. Tests that check a converted colour keep a ColorSpacePlayer
 * on the stack while the code under test runs, because its destructor puts the previous player
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Cameras/Lighting/Halos.h"
#include "Runtime/Cameras/Lighting/LensFlares.h"
#include "Runtime/Cameras/Lighting/LightShaderParameters.h"
#include "Runtime/Cameras/Tests/LightTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace light_tests
{
using namespace light_test;

// Builds a record with no Light component behind it, so nothing is refreshed or derived. Fields
// that are not passed in, such as the culling mask and bake bits, keep the defaults of
// SharedLightData.
SharedLightData Record(int type, float intensity, float range, float spotAngle)
{
    SharedLightData light;
    light.type = type;
    light.intensity = intensity;
    light.range = range;
    light.spotAngle = spotAngle;
    return light;
}

// --- Classification -----------------------------------------------------------------------

TEST(LightClassification, ActiveForMask)
{
    // The size limit depends on the type: point lights are judged by range, spots by range and
    // angle, directional lights by intensity. The limit of 0.001 is inclusive: a spot with both
    // values at 0.001 is active, while 0.0005 in either one turns it off. The directional rows
    // pass range 0 and angle 0 to show that neither counts for them.
    struct Case
    {
        const char* name;
        SharedLightData light;
        std::uint32_t mask;
        bool active;
    };
    SharedLightData baked = Record(kLightPoint, 1, 5, 30);
    baked.bakeTypeBits = kLightBakeTypeBaked;
    // Layer bits 0x2 against mask 0x1 share nothing, so the light is inactive; against 0x3 they
    // share bit 0x2 and it is active.
    SharedLightData otherLayers = Record(kLightPoint, 1, 5, 30);
    otherLayers.cullingMask = 0x2;
    const Case cases[] = {
        {"point", Record(kLightPoint, 1, 5, 30), ~0u, true},
        {"point of range 0", Record(kLightPoint, 1, 0, 30), ~0u, false},
        {"spot of angle 0.0005", Record(kLightSpot, 1, 5, 0.0005f), ~0u, false},
        {"spot of range 0.0005", Record(kLightSpot, 1, 0.0005f, 30), ~0u, false},
        {"spot", Record(kLightSpot, 1, 0.001f, 0.001f), ~0u, true},
        {"dim directional", Record(kLightDirectional, 0.002f, 0, 0), ~0u, true},
        {"directional below 0.001", Record(kLightDirectional, 0.0009f, 0, 0), ~0u, false},
        {"baked", baked, ~0u, false},
        {"area (always baked)", Record(kLightArea, 1, 5, 30), ~0u, false},
        {"no shared layer", otherLayers, 0x1, false},
        {"a shared layer", otherLayers, 0x3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLightActiveForMask(c.light, c.mask), c.active) << c.name;
}

TEST(LightClassification, BakeModeByBits)
{
    // The lowest set bit among 1, 2 and 4 decides. So 2|4 is baked because 2 comes before 4, and
    // 1|2 is realtime because 1 comes before both. With none of the three set the light is
    // realtime, as for 0 and 8, and higher bits such as 0x20000 have no effect.
    const struct
    {
        std::uint32_t bits;
        int mode;
    } cases[] = {
        {0, kLightBakeModeRealtime}, {1, kLightBakeModeRealtime},    {2, kLightBakeModeBaked},
        {4, kLightBakeModeMixed},    {2 | 4, kLightBakeModeBaked},   {1 | 2, kLightBakeModeRealtime},
        {8, kLightBakeModeRealtime}, {0x20002, kLightBakeModeBaked},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetLightBakeType(c.bits), c.mode) << "bits " << c.bits;
}

TEST(LightClassification, MostImportantLight)
{
    struct Spec
    {
        float intensity;
        int shadows;
        int renderMode;
    };
    struct Case
    {
        const char* name;
        std::vector<Spec> lights;
        int expected;
    };
    // Shadows multiply importance by 16, so 0.1 becomes 1.6 and beats 1.5. A tie keeps the earlier
    // index, yet a lone light of importance 0 still wins, so a search must start below 0 and
    // replace its best on strictly greater values. The result is -1 when no light qualifies.
    const Case cases[] = {
        {"none", {}, -1},
        {"a shadow caster of 0.1 beats 1.5 without (x 16)", {{1.5f, 0, 0}, {0.1f, 1, 0}}, 1},
        {"equal importances keep the first", {{1, 0, 0}, {1, 0, 0}}, 0},
        {"not important is never chosen", {{5, 0, kLightRenderModeNotImportant}}, -1},
        {"not important is skipped", {{5, 0, kLightRenderModeNotImportant}, {1, 0, 1}}, 1},
        {"importance 0 can win", {{0, 0, 0}}, 0},
    };
    for (const Case& c : cases)
    {
        // Sized once up front: the pointers collected below point into this vector and would
        // dangle if it grew.
        std::vector<SharedLightData> records(c.lights.size());
        std::vector<const SharedLightData*> pointers;
        for (size_t i = 0; i < c.lights.size(); ++i)
        {
            records[i].type = kLightDirectional;
            records[i].intensity = c.lights[i].intensity;
            records[i].shadows.type = c.lights[i].shadows;
            records[i].renderMode = c.lights[i].renderMode;
            pointers.push_back(&records[i]);
        }
        EXPECT_EQ(FindMostImportantLight(pointers.data(), int(pointers.size())), c.expected) << c.name;
    }
}

// --- Derived values and the shader record -------------------------------------------------

// The refresh builds the shader record from the derived values (this
// program's stand-in derives them; the render loops' tests check the real
// derivation).
TEST(LightDerivedValues, ShaderRecordTakesTheAreaRange)
{
    SharedLightData light = Record(kLightArea, 2.0f, 5, 60);
    light.areaSize = Vector2f(2.0f, 4.0f);
    // The hook gives sqrt(2 / 0.005 - 1) = 19.97, times the longer side 4, times 0.5, about 39.9.
    // The light's own range is 5, so the record can match areaRange only if it was built after the
    // derivation and from its result.
    PrecalculateLightDerivedValues(light);
    EXPECT_GT(light.areaRange, 0.0f);
    EXPECT_FLOAT_EQ(light.shaderRecord.range, light.areaRange);
}

TEST(LightShaderRecordTest, FieldsByType)
{
    ColorSpacePlayer player(kLinearColorSpace);
    Matrix4x4f placed;
    // The axes are turned so that forward is (0, 1, 0), which differs from the (1, 0, 0, 0)
    // expected as spot direction for the other types. A record that skips the spot direction
    // therefore can't pass as a spot.
    placed.SetPositionAndAxes(Vector3f(1, 2, 3), Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0));
    struct Case
    {
        int type;
        Vector4f position;
        Vector4f spotDirection;
        float attenuation;
        float spotAngle;
    };
    // The w of the first vector tells the kinds apart: 1 for a position, 0 for a direction. The
    // attenuation factor is 25 / range², here 25 / 4 = 6.25, and 0 for a directional light, which
    // has no falloff. A spot angle of -1 marks a light that is not a spot.
    const Case cases[] = {
        {kLightSpot, {1, 2, 3, 1}, {0, 1, 0, 0}, 25.0f / 4.0f, 40.0f},
        {kLightDirectional, {0, 1, 0, 0}, {1, 0, 0, 0}, 0.0f, -1.0f},
        {kLightPoint, {1, 2, 3, 1}, {1, 0, 0, 0}, 25.0f / 4.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SharedLightData light = Record(c.type, 1, 2, 40);
        light.localToWorld = placed;
        light.finalColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f);
        LightShaderRecord record;
        BuildLightShaderRecord(light, record);
        EXPECT_EQ(record.positionOrDirection, c.position) << c.type;
        EXPECT_EQ(record.spotDirection, c.spotDirection) << c.type;
        EXPECT_FLOAT_EQ(record.attenuationFactor, c.attenuation) << c.type;
        EXPECT_EQ(record.spotAngle, c.spotAngle) << c.type;
        EXPECT_EQ(record.range, 2.0f);
        EXPECT_EQ(record.type, c.type);
        EXPECT_EQ(record.color.r, 0.5f) << "linear space keeps the final colour";
    }
}

TEST(LightShaderRecordTest, GammaSpaceUnknownTypesAndRangeZero)
{
    ColorSpacePlayer player(kGammaColorSpace);
    SharedLightData light = Record(kLightPoint, 1, 0, 30);
    light.finalColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f);
    LightShaderRecord record;
    BuildLightShaderRecord(light, record);
    // In gamma space the linear 0.5 is converted back with the sRGB curve: 1.055 x 0.5^(1/2.4) -
    // 0.055 = 0.735.
    EXPECT_NEAR(record.color.r, 0.735f, 0.001f);
    EXPECT_EQ(record.color.a, 0.25f) << "alpha is copied";
    EXPECT_EQ(record.attenuationFactor, 0.0f) << "a light of range 0 gets no infinite factor";

    ReportCapture capture;
    light.type = 7;
    light.ownerInstanceID = 42;
    light.range = 3;
    // A fresh record, so that the values checked below come from this call or from the defaults,
    // not from the point light built above. For an unknown type the type and range are still
    // written, and the report carries the owner's instance ID.
    record = LightShaderRecord();
    BuildLightShaderRecord(light, record);
    ASSERT_EQ(capture.Messages(), std::vector<std::string>{"Unsupported light type"});
    EXPECT_EQ(capture.Reports()[0].instanceID, 42);
    EXPECT_EQ(record.type, 7);
    EXPECT_EQ(record.range, 3.0f);
    EXPECT_EQ(record.spotAngle, -1.0f) << "other fields are left as they were";
}

TEST(LightAttenuation, CurveAndFourLanes)
{
    // The curve is 1 / (1 + 25x), where x = 1 is the edge of the range. From the knee at 0.64,
    // where it is 1 / (1 + 16) = 1/17, it is also faded linearly to 0 at x = 1. At 0.82 the fade
    // is 0.18 / 0.36 = 0.5 on top of 1 / 21.5.
    EXPECT_EQ(LightAttenuationCurve(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(LightAttenuationCurve(0.64f), 1.0f / 17.0f);
    EXPECT_NEAR(LightAttenuationCurve(0.639999f), 1.0f / 17.0f, 1e-5f) << "continuous at the knee";
    EXPECT_EQ(LightAttenuationCurve(1.0f), 0.0f);
    EXPECT_EQ(LightAttenuationCurve(3.0f), 0.0f);
    EXPECT_NEAR(LightAttenuationCurve(0.82f), (1.0f / 21.5f) * 0.5f, 1e-6f);

    // Each lane gives 1 / (1 + 25a / b) for its pair from the two vectors, without the fade near
    // the edge: the pair 4 and 4 yields 1/26, where the curve above yields 0. A zero in the second
    // vector gives 0 and not a division by zero.
    const Vector4f a = LightAttenuation4(Vector4f(0, 4, 1, 4), Vector4f(4, 4, 25, 0));
    EXPECT_EQ(a.x, 1.0f);
    EXPECT_FLOAT_EQ(a.y, 1.0f / 26.0f);
    EXPECT_FLOAT_EQ(a.z, 0.5f);
    EXPECT_EQ(a.w, 0.0f) << "range 0";
}

// --- The light component ------------------------------------------------------------------

class LightComponent : public LightFixture
{
};

TEST_F(LightComponent, SharedRecordIsCopiedOnWriteOnly)
{
    Light& light = MakeLight({});
    // The address is kept because the test is about identity: with a reference count of 1 a setter
    // writes into this same record.
    SharedLightData* unshared = &light.GetSharedData();
    light.SetIntensity(3.0f);
    EXPECT_EQ(&light.GetSharedData(), unshared) << "an unshared record changes in place";
    EXPECT_EQ(unshared->intensity, 3.0f);

    SharedLightData* held = &light.GetSharedData();
    held->AddRef();  // as a visible-light list holds it
    // The count is now 2, so the setter has to move the light to a copy and drop its reference to
    // the old record. That leaves one reference on each, and the one on the old record belongs to
    // this test, which has to release it at the end.
    light.SetIntensity(5.0f);
    EXPECT_NE(&light.GetSharedData(), held);
    EXPECT_EQ(held->intensity, 3.0f) << "the holder keeps the old values";
    EXPECT_EQ(light.GetSharedData().intensity, 5.0f);
    EXPECT_EQ(light.GetSharedData().GetRefCount(), 1);
    EXPECT_EQ(held->GetRefCount(), 1) << "the light dropped its reference";
    ReleaseSharedObject(held, held->label);
}

TEST_F(LightComponent, RefreshTakesTheTransformAndOwner)
{
    Light& light = MakeLight({kLightSpot, Vector3f(1, 2, 3), Vector3f(0, 0, -1), 4.0f});
    const SharedLightData& data = light.GetSharedData();
    EXPECT_EQ(data.ownerInstanceID, light.GetInstanceID());
    EXPECT_EQ(data.GetPosition(), Vector3f(1, 2, 3));
    EXPECT_NEAR(data.GetForward().z, -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(data.shaderRecord.attenuationFactor, 25.0f / 16.0f);

    // Moving the transform alone doesn't touch the record. RefreshMovedLights carries the new
    // position into it and into the shader record built from it, so code that reads a record after
    // a move depends on that call having run.
    light.GetGameObject().GetTransform().SetPosition(Vector3f(5, 5, 5));
    EXPECT_EQ(light.GetSharedData().GetPosition(), Vector3f(1, 2, 3));
    RefreshMovedLights();
    EXPECT_EQ(light.GetSharedData().GetPosition(), Vector3f(5, 5, 5));
    EXPECT_EQ(light.GetSharedData().shaderRecord.positionOrDirection, Vector4f(5, 5, 5, 1));
}

// Takes a snapshot of the global light list in its own order, so that a test can compare
// membership and order in one step.
std::vector<Light*> ListedLights()
{
    std::vector<Light*> lights;
    GetLightList()->ForEach([&](Light* light) { lights.push_back(light); });
    return lights;
}

TEST_F(LightComponent, ListHoldsEnabledLightsInJoiningOrder)
{
    Light& a = MakeLight({}, "A");
    Light& b = MakeLight({}, "B");
    EXPECT_EQ(ListedLights(), (std::vector<Light*>{&a, &b}));
    a.SetEnabled(false);
    EXPECT_EQ(ListedLights(), (std::vector<Light*>{&b}));
    // Enabling again appends at the end and doesn't restore the old place, so the order is now B,
    // A. Deactivating the game object or destroying it takes the light out just as disabling does.
    a.SetEnabled(true);
    EXPECT_EQ(ListedLights(), (std::vector<Light*>{&b, &a}));
    b.GetGameObject().SetActive(false);
    EXPECT_EQ(ListedLights(), (std::vector<Light*>{&a}));
    DestroyObjectHighLevel(&a.GetGameObject());
    EXPECT_TRUE(ListedLights().empty());
}

LightSpec Spec(int type, float intensity = 1.0f, int renderMode = kLightRenderModeAuto)
{
    LightSpec spec;
    spec.type = type;
    spec.intensity = intensity;
    spec.renderMode = renderMode;
    return spec;
}

TEST_F(LightComponent, MainDirectionalLight)
{
    EXPECT_EQ(FindMainDirectionalLight(false), nullptr) << "no lights";
    // This light joins the list before the others and has the same intensity as the first eligible
    // one, so it would win the tie below if its render mode didn't rule it out. The point light of
    // intensity 8 is likewise passed over for its type.
    Light& lonely = MakeLight(Spec(kLightDirectional, 1.0f, kLightRenderModeNotImportant));
    EXPECT_EQ(FindMainDirectionalLight(false), nullptr) << "a not-important light is never the sun";
    MakeLight(Spec(kLightPoint, 8.0f));
    Light& first = MakeLight(Spec(kLightDirectional));
    Light& second = MakeLight(Spec(kLightDirectional));
    EXPECT_EQ(FindMainDirectionalLight(false), &first) << "equal importances keep the first";
    second.SetIntensity(1.5f);
    EXPECT_EQ(FindMainDirectionalLight(false), &second);
    // With culling mask 0 the light lights no layer. The call with false ignores that and still
    // returns it; the call with true falls back to the next best light.
    second.SetCullingMask(0);
    EXPECT_EQ(FindMainDirectionalLight(false), &second);
    EXPECT_EQ(FindMainDirectionalLight(true), &first) << "only lights active for every layer";
    (void)lonely;
}

TEST_F(LightComponent, HaloEntryFollowsTheSwitch)
{
    ColorSpacePlayer player(kGammaColorSpace);
    LightSpec spec = Spec(kLightPoint);
    spec.position = Vector3f(1, 2, 3);
    spec.range = 4.0f;
    Light& light = MakeLight(spec);
    // Handle 0 means that the light has no halo entry; real handles start at 1.
    EXPECT_EQ(light.GetHaloHandle(), 0);
    light.SetDrawHalo(true);
    ASSERT_EQ(light.GetHaloHandle(), 1);
    HaloList& halos = *GetHaloList();
    ASSERT_EQ(halos.size(), 1u);
    EXPECT_EQ(halos[0].position, Vector3f(1, 2, 3));
    EXPECT_FLOAT_EQ(halos[0].size, 0.5f * 4.0f) << "halo strength x range";
    EXPECT_EQ(halos[0].layerMask, 1u);
    // White at full strength: 1 x gamma(0.5) = 0.735 -> 188.
    EXPECT_EQ(halos[0].color, ColorRGBA32(188, 188, 188, 188));

    light.SetEnabled(false);
    EXPECT_EQ(light.GetHaloHandle(), 0);
    EXPECT_TRUE(halos.empty());
    // The list was emptied, so numbering starts over and the light gets handle 1 again. A handle
    // is valid only while its entry exists.
    light.SetEnabled(true);
    EXPECT_EQ(light.GetHaloHandle(), 1);
    light.SetDrawHalo(false);
    EXPECT_EQ(light.GetHaloHandle(), 0) << "the entry goes at the next refresh";
    EXPECT_TRUE(halos.empty());
}

// --- Halo list and lens flares --------------------------------------------------------------

TEST(HaloListTest, HandlesAndOrder)
{
    HaloList halos;
    EXPECT_EQ(halos.Add(), 1) << "first handle of an empty list";
    EXPECT_EQ(halos.Add(), 2);
    EXPECT_EQ(halos.Add(), 3);
    // Removing from the middle closes the gap but keeps the order and the remaining handles, so
    // handles are not indices: index 1 now holds handle 3.
    halos.Remove(2);
    ASSERT_EQ(halos.size(), 2u);
    EXPECT_EQ(halos[0].handle, 1);
    EXPECT_EQ(halos[1].handle, 3);
    halos.Remove(3);
    // Only handle 1 is left, so the new entry gets 2, a number that was in use before. Whoever
    // removes an entry must forget its handle, or it may later address another light's halo.
    EXPECT_EQ(halos.Add(), 2) << "the last record's handle + 1";
    halos.Remove(99);
    halos.Update(99, Vector3f(1, 1, 1), ColorRGBA32(1, 2, 3, 4), 2, 5.0f);
    EXPECT_EQ(halos.size(), 2u);
    EXPECT_EQ(halos[1].color, ColorRGBA32(0, 0, 0, 255)) << "unknown handles change nothing";
    halos.Update(2, Vector3f(1, 1, 1), ColorRGBA32(1, 2, 3, 4), 2, 5.0f);
    EXPECT_EQ(halos[1].size, 5.0f);
    EXPECT_EQ(halos[1].layerMask, 2u);
}

// Unlike halo handles, 0 is a valid flare handle here, so it can't serve as a mark for "no flare".
TEST(LensFlareManagerTest, HandlesCountUpFromZero)
{
    LensFlareManager flares;
    EXPECT_EQ(flares.AddFlare(), 0);
    EXPECT_EQ(flares.AddFlare(), 1);
    flares.RemoveFlare(0);
}
}  // namespace light_tests
