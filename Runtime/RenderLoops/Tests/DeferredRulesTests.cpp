// The rules the deferred paths decide by, each against a table: the layer
// stencil map, the stencil states and references of the G-buffer, the light
// and the volume marking, the light geometry, the spot light's cookie
// projection, the probe order, the legacy opaque order, the shadow
// distance, the sort and shadow-mask modes, and the classification of the
// opaque objects between the deferred and the forward lists.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/Cameras/Lighting/VisibleLights.h"
#include "Runtime/Cameras/Probes/ReflectionProbes.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/Deferred/DeferredGBuffer.h"
#include "Runtime/RenderLoops/Deferred/DeferredLights.h"
#include "Runtime/RenderLoops/Deferred/DeferredReflections.h"
#include "Runtime/RenderLoops/Deferred/DeferredShading.h"
#include "Runtime/RenderLoops/Deferred/LegacyDeferredLighting.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"

namespace deferred_rules_tests
{
using namespace render_loop_test;

// --- The layer stencil map ------------------------------------------------------------------------

TEST(LightLayerStencilMap, TheFirstFourExcludedLayersGetBitsThreeToZero)
{
    // Bits are handed out in ascending layer order, the lowest excluded layer taking bit 3. In the
    // row of six, layers 2, 5, 7 and 8 use up bits 3 to 0, so 20 and 31 get -1: still excluded and
    // still counted, but with no stencil bit to test.
    struct Row
    {
        const char* name;
        std::uint32_t excluded;
        std::vector<std::pair<int, int>> bits;  // (layer, stencil bit)
        int count;
    };
    const Row rows[] = {
        {"none", 0u, {}, 0},
        {"one", 1u << 9, {{9, 3}}, 1},
        {"six",
         (1u << 2) | (1u << 5) | (1u << 7) | (1u << 8) | (1u << 20) | (1u << 31),
         {{2, 3}, {5, 2}, {7, 1}, {8, 0}, {20, -1}, {31, -1}},
         6},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        LightLayerStencilMap map;
        BuildLightLayerStencilMap(map, row.excluded);
        EXPECT_EQ(map.excludedLayers, row.excluded);
        EXPECT_EQ(map.excludedCount, row.count) << "every excluded layer counts";
        int withBits = 0;
        // The whole map is scanned, not just the layers the row names, so a bit given to a layer
        // outside the table shows as a wrong total. The row of six must give 4, not 6.
        for (int layer = 0; layer < 32; ++layer)
            withBits += map.stencilBit[layer] >= 0 ? 1 : 0;
        EXPECT_EQ(withBits, std::min(row.count, 4));
        for (const auto& [layer, bit] : row.bits)
            EXPECT_EQ(map.stencilBit[layer], bit) << "layer " << layer;
    }
}

// The result is the union of the layers that the culling masks leave out, with a mask of 0 passed
// over. The lights go in by steps to show this: the full and the zero mask together still give 0,
// and the third light alone brings in layers 3 and 12.
TEST(LightLayerStencilMap, ExcludedLayersComeFromTheLightsNonZeroMasks)
{
    VisibleLightList lights;
    EXPECT_EQ(ComputeExcludedLightLayers(lights), 0u) << "no lights exclude nothing";
    VisibleLight all;
    all.cullingMask = 0xFFFFFFFFu;
    VisibleLight some;
    some.cullingMask = ~((1u << 3) | (1u << 12));
    VisibleLight none;
    none.cullingMask = 0;  // lights nothing: it excludes nothing either
    lights.lights.push_back(all);
    lights.lights.push_back(none);
    EXPECT_EQ(ComputeExcludedLightLayers(lights), 0u);
    lights.lights.push_back(some);
    EXPECT_EQ(ComputeExcludedLightLayers(lights), (1u << 3) | (1u << 12));

    LightLayerStencilMap map;
    BuildLightLayerStencilMap(map, (1u << 3) | (1u << 12));
    // Layer 3 is the lowest excluded layer and takes bit 3, hence 0x08; layer 12 takes bit 2,
    // hence 0x04. Layer 4 has no bit and must give an empty mask.
    EXPECT_EQ(GetLayerStencilMask(map, 3), 0x08u);
    EXPECT_EQ(GetLayerStencilMask(map, 12), 0x04u);
    EXPECT_EQ(GetLayerStencilMask(map, 4), 0u);
    // This lookup goes from a light's culling mask to the stencil bits the light must avoid. A
    // mask without layers 3 and 12 gives 0x08 | 0x04 = 0x0C, one without layer 12 alone gives
    // 0x04, and a full mask avoids nothing.
    EXPECT_EQ(GetExcludedLayerStencilMask(map, some.cullingMask), 0x0Cu);
    EXPECT_EQ(GetExcludedLayerStencilMask(map, ~(1u << 12)), 0x04u);
    EXPECT_EQ(GetExcludedLayerStencilMask(map, 0xFFFFFFFFu), 0u);
    lights.lights.clear();  // the records hold no light to release
}

// --- Stencil states and references ------------------------------------------------------------------

TEST(DeferredStencil, GBufferReferencesCarryTheObjectsBits)
{
    // A reference is the union of independent bits: 0x80 in every row, 0x40 for an unlit object,
    // 0x20 for one beyond the shadow distance, and the layer's bit among the low four. The last
    // row has them together: 0x80 | 0x40 | 0x20 | 0x02 = 0xE2.
    struct Row
    {
        bool unlit;
        bool within;
        std::uint32_t layer;
        std::uint32_t expected;
    };
    const Row rows[] = {
        {false, true, 0, 0x80},
        {true, true, 0, 0xC0},
        {false, false, 0, 0xA0},  // beyond the shadow distance
        {true, false, 0x02, 0xE2},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MakeGBufferStencilRef(row.unlit, row.within, row.layer), row.expected)
            << row.unlit << row.within << row.layer;
    const GfxStencilState state = MakeGBufferStencilState();
    EXPECT_EQ(state.stencilEnable, 1);
    EXPECT_EQ(state.readMask, 0xFF);
    // 0xEF is every bit except 0x10, the one MakeVolumeMarkStencil writes. Keeping the two write
    // masks apart lets the objects' bits and the volume marks share one stencil buffer.
    EXPECT_EQ(state.writeMask, 0xEF) << "never the volume bit";
    EXPECT_EQ(state.stencilFuncFront, 8);
    EXPECT_EQ(state.stencilPassOpFront, 2);
    EXPECT_EQ(state.stencilPassOpBack, 2);
    EXPECT_EQ(state.stencilZFailOpFront, 0);
}

TEST(DeferredStencil, LightPassesTestTheirPixels)
{
    // The mode is the value GetDeferredLightmapMode returns, and the pass matters only to mode 2.
    // Excluded layer bits are read but stay 0 in the reference (0x85 against 0x80), so a pixel
    // carrying one of them is left out. The two mixed passes both read 0x40 but ask for opposite
    // values of it, so no pixel is lit by both. A marked volume adds 0x10 to mask and reference
    // and may write only that bit.
    struct Row
    {
        const char* name;
        int mode;
        std::uint32_t excluded;
        bool marked;
        int pass;
        int readMask, writeMask, op, reference;
    };
    const Row rows[] = {
        {"drawn pixels", 0, 0, false, 0, 0x80, 0xFF, 0, 0x80},
        {"excluded layer bits", 0, 0x05, false, 0, 0x85, 0xFF, 0, 0x80},
        {"marked volume", 0, 0, true, 0, 0x90, 0x10, 1, 0x90},
        {"baked: unlit pixels only", 1, 0, false, 0, 0xC0, 0xFF, 0, 0xC0},
        {"mixed, first pass: unlit pixels", 2, 0, false, 0, 0xC0, 0xFF, 0, 0xC0},
        {"mixed, second pass: lightmapped pixels", 2, 0, false, 1, 0xC0, 0xFF, 0, 0x80},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const LightStencil stencil = MakeLightPassStencil(row.mode, row.excluded, row.marked, row.pass);
        EXPECT_EQ(stencil.state.readMask, row.readMask);
        EXPECT_EQ(stencil.state.writeMask, row.writeMask);
        EXPECT_EQ(stencil.state.stencilFuncFront, 3);
        EXPECT_EQ(stencil.state.stencilFuncBack, 3);
        // One expected value covers the front pass slot and the back depth-fail slot: a pass over
        // a marked volume uses the same op in both, and the other rows hold 0.
        EXPECT_EQ(stencil.state.stencilPassOpFront, row.op);
        EXPECT_EQ(stencil.state.stencilZFailOpBack, row.op);
        EXPECT_EQ(stencil.reference, row.reference);
    }
    // Marking may write only bit 0x10. Its op sits in the depth-fail slots of both faces while the
    // pass slot holds 0, so the mark depends on the volume's faces failing against the scene's
    // depth. With no layer excluded, the reference comes back as it was given.
    const LightStencil plain = MakeVolumeMarkStencil(0, 0xC0);
    EXPECT_EQ(plain.state.writeMask, 0x10);
    EXPECT_EQ(plain.state.stencilFuncFront, 8);
    EXPECT_EQ(plain.state.stencilZFailOpFront, 5);
    EXPECT_EQ(plain.state.stencilZFailOpBack, 5);
    EXPECT_EQ(plain.state.stencilPassOpFront, 0);
    EXPECT_EQ(plain.reference, 0xC0);
    // The excluded layer bits are merged into the reference, 0xC0 | 0x03 = 0xC3, and the compare
    // function changes with them.
    const LightStencil layered = MakeVolumeMarkStencil(0x03, 0xC0);
    EXPECT_EQ(layered.state.stencilFuncFront, 6) << "NotEqual with excluded layers";
    EXPECT_EQ(layered.reference, 0xC3);
}

// --- Light geometry and the cookie projection -----------------------------------------------------

TEST(DeferredLightGeometry, QuadsVolumesAndMarking)
{
    // The rows vary one thing at a time. Crossing the near plane costs a point light its marking
    // but not its volume, and crossing both planes turns it into a quad. A baked light, mode 1, is
    // not marked even when it lies inside the frustum. The height picks between the two spheres,
    // with 0.2 and 0.3 on either side of the limit, and a spot gets the pyramid at 0.5.
    struct Row
    {
        const char* name;
        int type;
        bool nearHit, farHit;
        int mode;
        float height;
        bool quad, marked;
        int geometry;
    };
    const Row rows[] = {
        {"directional", kLightDirectional, false, false, 0, 1.0f, true, false, kLightGeometryQuad},
        {"point inside", kLightPoint, false, false, 0, 0.2f, false, true, kLightGeometryCoarseSphere},
        {"point above a quarter of the screen", kLightPoint, false, false, 0, 0.3f, false, true,
         kLightGeometryFineSphere},
        {"point cut by the near plane", kLightPoint, true, false, 0, 0.2f, false, false, kLightGeometryCoarseSphere},
        {"point cut by both planes", kLightPoint, true, true, 0, 0.2f, true, false, kLightGeometryQuad},
        {"spot inside, baked", kLightSpot, false, false, 1, 0.5f, false, false, kLightGeometryPyramid},
        {"spot inside", kLightSpot, false, false, 0, 0.5f, false, true, kLightGeometryPyramid},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        VisibleLight light;
        light.type = row.type;
        light.mayCrossNearPlane = row.nearHit;
        light.mayCrossFarPlane = row.farHit;
        EXPECT_EQ(IsLightDrawnAsQuad(light), row.quad);
        EXPECT_EQ(IsLightVolumeMarked(light, row.mode), row.marked);
        // The expected quad flag is passed on, not the computed one, so a wrong answer from
        // IsLightDrawnAsQuad does not also show up as a wrong geometry.
        EXPECT_EQ(ChooseLightGeometry(row.type, row.quad, row.height), row.geometry);
    }
}

TEST(DeferredLightGeometry, TheSpotProjectionMapsTheConeOntoTheCookie)
{
    SharedLightData light;
    light.type = kLightSpot;
    light.range = 5.0f;
    light.spotAngle = 60.0f;
    // The cotangent is that of half the spot angle, 30 of the 60 degrees, and has to agree with
    // spotAngle because the record stores both.
    light.spotCotangent = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    light.localToWorld.SetTranslate(Vector3f(1, 2, 3));
    light.worldToLocal.SetTranslate(Vector3f(-1, -2, -3));
    Matrix4x4f matrix;
    ASSERT_TRUE(ComputeDeferredWorldToLight(light, matrix));
    // Points are given relative to the light and moved to world space by adding its position. This
    // is enough only because the light has no rotation, so its local +z is also the world's.
    const auto project = [&](const Vector3f& local) {
        return matrix.MultiplyVector4(Vector4f(local.x + 1, local.y + 2, local.z + 3, 1));
    };
    const float edge = std::tan(30.0f * 3.14159265f / 180.0f);
    const Vector4f centre = project(Vector3f(0, 0, 2));
    // The sign of w is what separates the front from the back: dividing by w cancels it, so a
    // point behind the light could otherwise land on the cookie as well.
    EXPECT_LT(centre.w, 0.0f) << "in front of the light";
    EXPECT_NEAR(centre.x / centre.w, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y / centre.w, 0.5f, 1e-5f);
    // At depth 2 the cone's radius is 2 * tan(30°), about 1.155. Scaled by the cotangent and
    // divided by the depth this is 1, and mapping -1..1 to 0..1 gives 0.5 + 0.5 = 1, the cookie's
    // border.
    const Vector4f rim = project(Vector3f(2 * edge, 0, 2));
    EXPECT_NEAR(rim.x / rim.w, 1.0f, 1e-4f) << "the cone's edge is the cookie's";
    EXPECT_GT(project(Vector3f(0, 0, -1)).w, 0.0f) << "behind the light";

    // A light type without a cookie projection is reported through the return value, so a caller
    // must check it before using the matrix.
    SharedLightData area;
    area.type = kLightArea;
    EXPECT_FALSE(ComputeDeferredWorldToLight(area, matrix));
}

// --- Probe order, legacy order, shadow distance, modes -----------------------------------------------------

TEST(DeferredReflectionOrder, LessImportantThenLargerProbesDrawFirst)
{
    ReflectionProbeData important;
    important.importance = 2;
    ReflectionProbeData ordinary;
    ordinary.importance = 1;
    // The second AABB argument is the half size. The most important probe is also the largest, so
    // that ordering by size alone would put it first and fail the test.
    const DeferredReflectionProbe large{&ordinary, AABB(Vector3f(0, 0, 0), Vector3f(3, 3, 3))};
    const DeferredReflectionProbe small{&ordinary, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1))};
    const DeferredReflectionProbe top{&important, AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5))};
    const DeferredReflectionProbe missing{nullptr, AABB()};
    EXPECT_TRUE(CompareReflectionProbes(&large, &small)) << "equal importance: the larger first";
    EXPECT_FALSE(CompareReflectionProbes(&small, &large));
    EXPECT_TRUE(CompareReflectionProbes(&small, &top));
    EXPECT_FALSE(CompareReflectionProbes(&top, &large));
    EXPECT_TRUE(CompareReflectionProbes(&small, &missing)) << "a missing probe counts importance 1, extent 0";
    EXPECT_FALSE(CompareReflectionProbes(&missing, &small));
    // Two null entries compare as equal, never as one before the other, which a sort needs from
    // its comparison.
    EXPECT_FALSE(CompareReflectionProbes(nullptr, nullptr));
}

// A probe's box of half size 1 grown by a blend distance of 0.5 (reach
// about 2.6 from its centre), seen by a camera at the origin looking down +z.
TEST(DeferredReflectionVolume, ThePlanesThatCutTheBoxDecide)
{
    // With the blend distance the half size is 1.5, and its diagonal 1.5 * sqrt(3) is about 2.6.
    // At z 10 the box spans 7.4 to 12.6, clear of both planes. At 0.5 it starts at -2.1, before
    // the near plane; at 99 it ends at 101.6, past 100; at 1 with a far plane of 3 it spans -1.6
    // to 3.6 and crosses both.
    struct Row
    {
        const char* name;
        Vector3f center;
        float farClip;
        DeferredProbeVolume expected;
    };
    const Row rows[] = {
        {"well inside the frustum", {0, 0, 10}, 100.0f, kProbeVolumeMarked},
        {"around the camera", {0, 0, 0.5f}, 100.0f, kProbeVolumeBackFaces},
        {"beyond the far plane", {0, 0, 99}, 100.0f, kProbeVolumeFrontFaces},
        {"through both planes", {0, 0, 1}, 3.0f, kProbeVolumeQuad},
    };
    // The function takes the camera's backward axis, so a camera looking down +z passes -z.
    const Vector3f back(0, 0, -1);
    for (const Row& row : rows)
        EXPECT_EQ(ClassifyProbeVolume(AABB(row.center, Vector3f(1, 1, 1)), 0.5f, Vector3f(0, 0, 0), back, 0.3003f,
                                      row.farClip),
                  row.expected)
            << row.name;
}

TEST(DeferredShadowDistance, TheBoxReachDecides)
{
    const Vector3f axis(0, 0, 1);
    // The half extents are 3, 1 and 2, so along z the box reaches 2 either way. At 11.5 its near
    // end lies at 9.5, inside the distance of 10; at 12.5 it lies at 10.5, outside.
    const AABB box(Vector3f(0, 0, 0), Vector3f(3, 1, 2));
    EXPECT_TRUE(IsWithinDeferredShadowDistance(9.0f, box, axis, 10.0f));
    EXPECT_TRUE(IsWithinDeferredShadowDistance(11.5f, box, axis, 10.0f)) << "its near end reaches into it";
    EXPECT_FALSE(IsWithinDeferredShadowDistance(12.5f, box, axis, 10.0f));
    // Along the normalized (1, 0, 1) the reach is (3 + 2) / sqrt(2), about 3.54, which brings the
    // near end from 12.5 to about 8.96.
    EXPECT_TRUE(IsWithinDeferredShadowDistance(12.5f, box, Normalize(Vector3f(1, 0, 1)), 10.0f))
        << "the reach along a tilted axis is longer";
}

TEST(DeferredModes, SortAndShadowMaskModes)
{
    // Mode 0 leaves the choice to the second argument, sorting when it is false. Modes 1 and 2 are
    // each tested with the value that would give mode 0 the opposite answer, which shows that they
    // override it.
    EXPECT_TRUE(UsesOpaqueDistanceSort(1, true));
    EXPECT_TRUE(UsesOpaqueDistanceSort(0, false));
    EXPECT_FALSE(UsesOpaqueDistanceSort(0, true));
    EXPECT_FALSE(UsesOpaqueDistanceSort(2, false));
    // The flag outweighs the number of targets: even 8 give no shadow mask when it is false. With
    // it set, a fifth target is what allows the mask a target of its own.
    EXPECT_EQ(ChooseShadowMaskMode(false, 8), kShadowMaskNone);
    EXPECT_EQ(ChooseShadowMaskMode(true, 5), kShadowMaskTarget);
    EXPECT_EQ(ChooseShadowMaskMode(true, 4), kShadowMaskForward) << "Metal's four targets";
    VisibleLight light;
    // An untouched VisibleLight counts as mode 0. These three values are the modes that
    // MakeLightPassStencil and IsLightVolumeMarked take.
    EXPECT_EQ(GetDeferredLightmapMode(light), 0);
    light.bakeMode = kLightBakeModeBaked;
    EXPECT_EQ(GetDeferredLightmapMode(light), 1);
    light.bakeMode = kLightBakeModeMixed;
    EXPECT_EQ(GetDeferredLightmapMode(light), 2);
}

// --- The legacy order and the classification ---------------------------------------------------------------

class DeferredObjectsTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, as AddShader and AddMaterial come from it. The two
        // materials differ in the deferred sub-shader entry alone, which is what the
        // classification tells them apart by.
        RenderLoopTest::SetUp();
        deferred = AddMaterial(WithDeferredPass(AddShader({"Deferred", "Geometry"})));
        forwardOnly = AddMaterial(AddShader({"ForwardOnly", "Geometry"}));
    }

    // The shader draws deferred (its sub-shader 0 is its deferred one).
    static Shader* WithDeferredPass(Shader* shader)
    {
        shader->GetRuntimeShader()->m_SubShaderForPassType[kDeferredShadingPassType] = 0;
        return shader;
    }

    // Classifies the context's opaque items as the classification job does.
    DeferredRenderLoop& Classify(RenderLoopContext& context, int shadowMaskMode, bool mainLightMode1,
                                 float shadowDistance, dynamic_array<DrawItem>& forward)
    {
        // The draw items have to be built before the loop copies the context's opaque list, or
        // there would be nothing to classify.
        BuildDrawItems(context);
        auto* loop = OMBRA_NEW(DeferredRenderLoop, kMemTempJobAlloc)(context);
        // The fixture keeps the loop until TearDown, so the returned reference stays valid for the
        // rest of the test, even when a test classifies several times.
        m_Loops.push_back(loop);
        loop->objects.assign(context.opaqueItems.begin(), context.opaqueItems.end());
        for (std::uint32_t i = 0; i < loop->objects.size(); ++i)
            loop->objectOrder.push_back(i);
        // The loop stores only the address of the caller's list, so that list must exist while the
        // classification runs.
        loop->forwardList = &forward;
        loop->shadowDistance = shadowDistance;
        loop->viewAxis = Vector3f(0, 0, 1);
        DeferredRenderLoopScratch scratch(*loop, GetShaderPassState());
        // The scratch describes a range of objects; ending it at the object count lets this single
        // call cover what the job may split.
        scratch.end = std::uint32_t(loop->objects.size());
        scratch.shadowMaskMode = shadowMaskMode;
        scratch.mainLightMode1 = mainLightMode1;
        ClassifyDeferredObjects(&scratch);
        return *loop;
    }
    void TearDown() override
    {
        // The loops are released with the label they were allocated under, and before the base
        // fixture goes, since each was built on one of its contexts.
        for (DeferredRenderLoop* loop : m_Loops)
            ReleaseSharedObject(loop, kMemTempJobAlloc);
        RenderLoopTest::TearDown();
    }

    SharedMaterialData* deferred = nullptr;
    SharedMaterialData* forwardOnly = nullptr;

private:
    std::vector<DeferredRenderLoop*> m_Loops;
};

TEST_F(DeferredObjectsTest, ObjectsWithoutADeferredPassAndLightmappedOnesGoForward)
{
    // Each renderer stands for one case: 0 draws deferred, 1 has no deferred pass, 2 is
    // lightmapped and does not carry the receiver flag, and 3 is a receiver at z 30, far beyond
    // the shadow distance of 10.
    constexpr std::uint32_t kReceives = 1u << 8;
    SetRenderers({
        {.center = {0, 0, 5}, .slots = {{deferred}}, .rendererFlags = kReceives},
        {.center = {0, 0, 6}, .slots = {{forwardOnly}}, .rendererFlags = kReceives},
        {.center = {0, 0, 7}, .slots = {{deferred}}, .lightmapIndex = 3},
        {.center = {0, 0, 30}, .slots = {{deferred}}, .rendererFlags = kReceives},
    });
    // Renderer 1 goes forward in each row yet keeps flags 1; the 2 appears on renderer 2, which
    // has a deferred pass but is diverted by its lightmap, giving 1 | 2 = 3. Renderer 3 is out of
    // range and has 0.
    struct Row
    {
        const char* name;
        int shadowMaskMode;
        bool mainLightMode1;
        std::vector<std::uint32_t> forward;  // renderer indices
        std::vector<std::uint8_t> flags;     // by renderer
        bool forwardReceivers;
    };
    const Row rows[] = {
        {"plain", kShadowMaskNone, false, {1}, {1, 1, 1, 0}, true},
        {"shadow mask through forward", kShadowMaskForward, false, {1, 2}, {1, 1, 3, 0}, true},
        {"main light baked", kShadowMaskNone, true, {1, 2}, {1, 1, 3, 0}, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        dynamic_array<DrawItem> forward(kMemTempAlloc);
        DeferredRenderLoop& loop =
            Classify(MakeContext({.position = {0, 0, 0}}), row.shadowMaskMode, row.mainLightMode1, 10.0f, forward);
        std::vector<std::uint32_t> sent;
        for (const DrawItem& item : forward)
            sent.push_back(item.rendererIndex);
        EXPECT_EQ(sent, row.forward);
        // The fill of 0xFF is no expected value, so a renderer the classification never reached
        // fails the comparison. Flags are stored in object order and are brought back to renderer
        // order through rendererIndex.
        std::vector<std::uint8_t> flags(4, 0xFF);
        for (std::uint32_t i = 0; i < loop.objects.size(); ++i)
            flags[loop.objects[i].rendererIndex] = loop.objectFlags[i];
        EXPECT_EQ(flags, row.flags) << "bit 0 within the shadow distance, bit 1 sent forward";
        EXPECT_EQ(loop.forwardReceiversInRange != 0, row.forwardReceivers);
        // The receivers within the distance: the two at 5 and 6.
        ASSERT_TRUE(loop.receiverBounds.IsValid());
        // Each box reaches 0.5 from its centre, so z 5 and 6 give 4.5 to 6.5. Renderer 2 would
        // stretch this to 7.5 if boxes without the receiver flag were counted.
        EXPECT_FLOAT_EQ(loop.receiverBounds.m_Min.z, 4.5f);
        EXPECT_FLOAT_EQ(loop.receiverBounds.m_Max.z, 6.5f);
    }
}

TEST_F(DeferredObjectsTest, TheLegacyOrderBreaksTiesWithTheLargerTieValue)
{
    // Position and material are the same for both renderers, which leaves the tie value as the
    // only difference the comparison can use.
    SetRenderers({{.center = {0, 0, 5}, .slots = {{deferred}}}, {.center = {0, 0, 5}, .slots = {{deferred}}}});
    nodes[0].tieValue = 3;
    nodes[1].tieValue = 9;
    RenderLoopContext& context = MakeContext({.position = {0, 0, 0}});
    BuildDrawItems(context);
    // The size is asserted, not just expected, because the next lines index both items.
    ASSERT_EQ(context.opaqueItems.size(), 2u);
    const DrawItem& a = context.opaqueItems[0];
    const DrawItem& b = context.opaqueItems[1];
    EXPECT_FALSE(CompareOpaqueDrawItems(a, b, nodes.data(), true)) << "the opaque order ties";
    EXPECT_FALSE(CompareOpaqueDrawItems(b, a, nodes.data(), true));
    EXPECT_TRUE(CompareLegacyOpaque(b, a, nodes.data(), true));
    EXPECT_FALSE(CompareLegacyOpaque(a, b, nodes.data(), true));
    dynamic_array<DrawItem> items(kMemTempAlloc);
    items.assign(context.opaqueItems.begin(), context.opaqueItems.end());
    SortLegacyOpaque(items, nodes.data(), true);
    EXPECT_EQ(items[0].rendererIndex, 1u);
    // In a static batch the tie value plays no part.
    nodes[0].settings.subMeshCount = nodes[1].settings.subMeshCount = 1;
    // The comparison reads the nodes at the time of the call, so changing the sub-mesh counts
    // takes effect without building the draw items again.
    EXPECT_FALSE(CompareLegacyOpaque(b, a, nodes.data(), true));
}
}  // namespace deferred_rules_tests
