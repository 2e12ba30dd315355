// The small decisions of shadow drawing, without a device: the caster sort
// keys and their order, how caster groups are cut into draw parts, and which
// lights the forward loop keeps for its receivers.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Cameras/Lighting/VisibleLights.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/RenderLoops/Culling/CullingFilters.h"
#include "Runtime/RenderLoops/Forward/ForwardShadows.h"
#include "Runtime/RenderLoops/Shadows/ShadowCasterDrawing.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapRendering.h"

namespace shadow_drawing_tests
{
// A node at `centre` (depth along z through the identity clip matrix).
VisibleRenderer MakeNode(float depth, int castingMode = kShadowCastingOn, int staticBatch = 0,
                         std::uint16_t batchSubMeshes = 0, std::uint16_t firstBatchSubMesh = 0)
{
    VisibleRenderer node;
    node.worldAABB = AABB(Vector3f(0.0f, 0.0f, depth), Vector3f(0.5f, 0.5f, 0.5f));
    node.settings.rendererFlags = std::uint32_t(castingMode) << kCastShadowsShift;
    node.staticBatchIndex = staticBatch;
    node.settings.subMeshCount = batchSubMeshes;
    node.settings.firstSubMesh = firstBatchSubMesh;
    return node;
}

TEST(ShadowCasterKeys, FieldsSitWhereTheOrderNeedsThem)
{
    const Matrix4x4f clip = Matrix4x4f::identity;
    struct Case
    {
        const char* name;
        VisibleRenderer node;
        int subMesh;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"depth 0.5, sub-mesh 3", MakeNode(0.5f), 3, (3ull << 16) | std::uint64_t(0.5f * 0x3FFF)},
        {"depth clamped below", MakeNode(-2.0f), 0, 0},
        {"depth clamped above", MakeNode(4.0f), 0, 0x3FFF},
        {"two-sided", MakeNode(0.0f, kShadowCastingTwoSided), 0, 1ull << 63},
        {"static batch 7", MakeNode(0.25f, kShadowCastingOn, 7), 1,
         (7ull << 24) | (1ull << 16) | std::uint64_t(0.25f * 0x3FFF)},
        {"statically batched: first batch sub-mesh, no depth", MakeNode(0.75f, kShadowCastingOn, 2, 4, 9), 1,
         (2ull << 24) | 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadowCasterNodeKey(c.node, c.subMesh, clip), c.expected) << c.name;
}

TEST(ShadowCasterKeys, TwoSidedCastersSortAfterTheOthersAndDepthsNearToFar)
{
    const Matrix4x4f clip = Matrix4x4f::identity;
    const VisibleRenderer nodes[] = {MakeNode(0.9f, kShadowCastingTwoSided), MakeNode(0.8f), MakeNode(0.1f),
                                     MakeNode(0.1f, kShadowCastingTwoSided)};
    std::vector<std::pair<std::uint64_t, int>> keys;
    for (int i = 0; i < 4; ++i)
        keys.emplace_back(ShadowCasterNodeKey(nodes[i], 0, clip), i);
    std::sort(keys.begin(), keys.end());
    const int order[] = {2, 1, 3, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(keys[std::size_t(i)].second, order[i]) << "position " << i;
}

TEST(ShadowCasterParts, GroupsAreCutIntoRangesOfAtLeast128)
{
    struct Case
    {
        int groups, deviceJobs, expected;
    };
    const Case cases[] = {
        {0, 8, 0},     // no casters: no part
        {1, 8, 1},     // a few casters: one part
        {128, 8, 1},   // 128 fill one part
        {129, 8, 2},   //
        {1000, 4, 4},  // the device's parts bound the count
        {1000, 0, 1},  // at least one part while there are casters
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadowCasterJobsPerSplit(c.groups, c.deviceJobs), c.expected)
            << c.groups << " groups, " << c.deviceJobs << " device jobs";
}

// --- The forward loop's shadowed lights --------------------------------------------------------------

VisibleLight MakeLight(int type, const Vector3f& position, float range)
{
    VisibleLight light;
    light.type = type;
    light.positionAndRange = Vector4f(position.x, position.y, position.z, range);
    return light;
}

TEST(ForwardShadowedLights, FarLocalLightsAreSkippedDirectionalOnesNever)
{
    // The camera at the origin looks down -z in camera space: world z is the
    // view depth with the identity world-to-camera flipped on z.
    Matrix4x4f worldToCamera;
    worldToCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    const MinMaxAABB receiver(Vector3f(-1, -1, 1), Vector3f(1, 1, 3));
    struct Case
    {
        const char* name;
        VisibleLight light;
        bool added;
    };
    const Case cases[] = {
        {"point within distance plus range", MakeLight(kLightPoint, Vector3f(0, 0, 24), 5), true},
        {"point deeper than distance plus range", MakeLight(kLightPoint, Vector3f(0, 0, 26), 5), false},
        {"spot deeper than distance plus range", MakeLight(kLightSpot, Vector3f(0, 0, 40), 5), false},
        {"directional far away", MakeLight(kLightDirectional, Vector3f(0, 0, 1000), 0), true},
    };
    for (const Case& c : cases)
    {
        dynamic_array<ForwardShadowedLight> lights(kMemTempAlloc);
        AddShadowedLight(receiver, c.light, worldToCamera, lights, 20.0f);
        EXPECT_EQ(lights.size(), c.added ? 1u : 0u) << c.name;
    }
}

TEST(ForwardShadowedLights, ALightMetAgainGrowsItsReceiverBounds)
{
    const VisibleLight light = MakeLight(kLightPoint, Vector3f(0, 0, 0), 10);
    dynamic_array<ForwardShadowedLight> lights(kMemTempAlloc);
    AddShadowedLight(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), light, Matrix4x4f::identity, lights, 20.0f);
    AddShadowedLight(MinMaxAABB(Vector3f(-2, 0, 0), Vector3f(0, 3, 1)), light, Matrix4x4f::identity, lights, 20.0f);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].receiverBounds, MinMaxAABB(Vector3f(-2, 0, 0), Vector3f(1, 3, 1)));
}
}  // namespace shadow_drawing_tests
