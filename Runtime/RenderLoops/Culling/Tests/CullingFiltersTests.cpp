/*
 * Checks the culling filters on small hand-built scenes whose right answers can be worked out by
 * eye. Plain structs take the place of scene nodes, renderers and shadow data, and offer the
 * fields and accessor functions the filter templates look for. List tests start from the indices 0
 * to count-1 in a ListFixture, let a filter shrink that list in place, and compare what Kept
 * returns. Predicate tests walk a table of named cases instead, so a failure prints the name of
 * its case.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/RenderLoops/Culling/CullingFilters.h"

namespace culling_filter_tests
{
// A stand-in renderer: what the shadow-caster filters read of one.
struct Renderer
{
    // Not lightmapped unless a test says so; ShadowCasterTests sets 3 to get a renderer that
    // excludeLightmapped rejects.
    std::uint16_t staticLightmapIndex = kNoStaticLightmap;
    Matrix4x4f localToWorld;
    AABB localBounds{Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f)};
};

struct Node
{
    // Null marks a free slot, which the renderability check has to turn away before anything reads
    // through the pointer.
    const Renderer* renderer = nullptr;
    int layer = 0;
    std::uint8_t lodMask = 0;
    std::uint8_t lodDataSet = 0;
    std::uint32_t flags = 0;
};

// This accessor and the two after it live in Node's namespace so that argument-dependent lookup
// finds them when a filter template is instantiated with Node. They dereference the renderer
// unchecked, so a free slot must not get this far.
std::uint16_t GetRendererStaticLightmapIndex(const Node& node)
{
    return node.renderer->staticLightmapIndex;
}
const Matrix4x4f& GetRendererLocalToWorld(const Node& node)
{
    return node.renderer->localToWorld;
}
const AABB& GetRendererLocalAABB(const Node& node)
{
    return node.renderer->localBounds;
}

// Field names and plane order have to match ShadowCullData, because the filters are templates that
// read this data by field name.
struct ShadowData
{
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    Vector3f position;
    Plane shadowCullPlanes[6];
    float farPlaneOffset = 0.0f;
    Vector3f shadowFadeCenter;
    float shadowFadeRadius = 0.0f;
    float shadowFadeRadiusSq = 0.0f;
    bool useSphereFade = false;
};

// Returns only the shadow bits, ready to be combined with other flags by OR. In the cases below
// mode 0 casts nothing, 1 draws and casts, and 3 only casts.
std::uint32_t ShadowMode(int mode)
{
    return std::uint32_t(mode) << kSceneNodeShadowModeShift;
}

// Indices 0..count-1 in a list with its own storage.
struct ListFixture
{
    std::vector<std::int32_t> storage;
    IndexList list;
    // The list points into the vector's buffer and owns nothing, so code that replaces the storage
    // must point the list at it again, as NodeListBounds does.
    explicit ListFixture(int count) : storage(count)
    {
        for (int i = 0; i < count; ++i)
            storage[i] = i;
        list.indices = storage.data();
        list.size = list.reservedSize = count;
    }
    // Copies just the first size entries; after a filter has compacted the list, whatever lies
    // beyond them is left over.
    std::vector<std::int32_t> Kept() const { return std::vector<std::int32_t>(list.indices, list.indices + list.size); }
};

// A camera at the origin looking down -z with planes 1 unit around the z
// axis and its far plane at z = -100.
CullingParameters CameraParameters()
{
    CullingParameters p;
    // A plane keeps the points where normal · p + distance is at least 0, so this one keeps x >=
    // -10 and the next x <= 10. Planes 4 and 5 keep z between -100 and -0.1.
    p.cullingPlanes[0] = Plane(1, 0, 0, 10);
    p.cullingPlanes[1] = Plane(-1, 0, 0, 10);
    p.cullingPlanes[2] = Plane(0, 1, 0, 10);
    p.cullingPlanes[3] = Plane(0, -1, 0, 10);
    p.cullingPlanes[4] = Plane(0, 0, -1, -0.1f);
    p.cullingPlanes[5] = Plane(0, 0, 1, 100);
    p.cullingPlaneCount = 6;
    return p;
}
}  // namespace culling_filter_tests

using namespace culling_filter_tests;

TEST(CullingFilters, NodeRenderability)
{
    const Renderer renderer;
    // One mask of visible LODs per LOD group. Group 0 means the node has no group, so its entry is
    // not consulted.
    const std::uint8_t shown[3] = {0, 0b001, 0b110};
    const LODDataSet set{shown, 3};
    CullingParameters params = CameraParameters();
    params.cullingMask = ~(1u << 7);
    params.lodDataSets = &set;
    params.lodDataSetCount = 1;

    struct Case
    {
        const char* name;
        Node node;
        bool renderable;
    };
    // The low bits of the flags carry the LOD group index. With flags 2 the group's mask is 0b110:
    // a node mask of 0b100 shares a bit and is shown, 0b001 shares none and is hidden. Group 3 and
    // data set 1 are one past the end and must be rejected, not read.
    const Case cases[] = {
        {"plain", {&renderer, 0, 0, 0, 0}, true},
        {"free slot", {nullptr, 0, 0, 0, 0}, false},
        {"layer masked out", {&renderer, 7, 0, 0, 0}, false},
        {"pending removal", {&renderer, 0, 0, 0, kSceneNodePendingRemoval}, false},
        {"LOD group 0 ignores the LOD mask", {&renderer, 0, 0b1000, 5, 0}, true},
        {"shown LOD", {&renderer, 0, 0b001, 0, 1}, true},
        {"hidden LOD", {&renderer, 0, 0b001, 0, 2}, false},
        {"one of the shown LODs", {&renderer, 0, 0b100, 0, 2}, true},
        {"LOD group out of range", {&renderer, 0, 0xFF, 0, 3}, false},
        {"LOD data set out of range", {&renderer, 0, 0xFF, 1, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNodeRenderable(c.node, params), c.renderable) << c.name;
}

TEST(CullingFilters, LayerCullDistances)
{
    CullingParameters params = CameraParameters();
    params.position = Vector3f(0, 0, 0);
    params.layerCullDistances[1] = 10.0f;

    struct Case
    {
        const char* name;
        int mode;
        int layer;
        AABB box;
        bool passes;
    };
    // Spherical mode measures to the box centre alone: a centre at z = -11 fails a limit of 10
    // although the box reaches z = -6. Planar mode tests the nearest part of the box: -14 + 5 = -9
    // passes, -16 + 5 = -11 does not.
    const Case cases[] = {
        {"spherical, no limit", kLayerCullSpherical, 0, AABB(Vector3f(0, 0, -90), Vector3f(1, 1, 1)), true},
        {"spherical, inside", kLayerCullSpherical, 1, AABB(Vector3f(0, 0, -9), Vector3f(1, 1, 1)), true},
        {"spherical, centre on the sphere", kLayerCullSpherical, 1, AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1)), true},
        {"spherical, straddling with the centre out", kLayerCullSpherical, 1,
         AABB(Vector3f(0, 0, -11), Vector3f(5, 5, 5)), false},
        // Planar entries already hold depth + far offset: the plane (0,0,1,10)
        // keeps z >= -10.
        {"planar, near part within", kLayerCullPlanar, 1, AABB(Vector3f(0, 0, -14), Vector3f(5, 5, 5)), true},
        {"planar, beyond", kLayerCullPlanar, 1, AABB(Vector3f(0, 0, -16), Vector3f(5, 5, 5)), false},
        {"no layer culling", kLayerCullNone, 1, AABB(Vector3f(0, 0, -90), Vector3f(1, 1, 1)), true},
    };
    for (const Case& c : cases)
    {
        params.layerCullMode = c.mode;
        EXPECT_EQ(PassesLayerCullDistance(c.layer, c.box, params), c.passes) << c.name;
    }
}

TEST(CullingFilters, ViewFiltersAndCasterCandidates)
{
    const Renderer renderer;
    // 0 drawn, 1 shadows only, 2 pending removal, 3 outside the planes,
    // 4 beyond its layer distance, 5 a free slot.
    const Node nodes[6] = {
        {&renderer, 0, 0, 0, ShadowMode(1)},
        {&renderer, 0, 0, 0, ShadowMode(3)},
        {&renderer, 0, 0, 0, kSceneNodePendingRemoval | ShadowMode(1)},
        {&renderer, 0, 0, 0, 0},
        {&renderer, 2, 0, 0, 0},
        {nullptr, 0, 0, 0, 0},
    };
    // Box 3 spans x from 49 to 51, outside the side plane at x = 10. Box 4 is inside all six
    // planes but 50 units away, past the limit of 20 on layer 2.
    const AABB boxes[6] = {
        AABB(Vector3f(0, 0, -5), Vector3f::one),  AABB(Vector3f(0, 0, -5), Vector3f::one),
        AABB(Vector3f(0, 0, -5), Vector3f::one),  AABB(Vector3f(50, 0, -5), Vector3f::one),
        AABB(Vector3f(0, 0, -50), Vector3f::one), AABB(Vector3f(0, 0, -5), Vector3f::one),
    };
    CullingParameters params = CameraParameters();
    params.layerCullMode = kLayerCullSpherical;
    params.layerCullDistances[2] = 20.0f;

    ListFixture range(6);
    // The three filters run in turn on the same list, each seeing only what the one before left.
    // This one drops the shadows-only node, the one pending removal and the free slot, but does
    // not look at boxes, so 3 and 4 stay for the next two.
    FilterRenderableNodes(params, nodes, 0, 6, range.list);
    EXPECT_EQ(range.Kept(), (std::vector<std::int32_t>{0, 3, 4}));
    CullNodeListByPlanes(params, boxes, range.list);
    EXPECT_EQ(range.Kept(), (std::vector<std::int32_t>{0, 4}));
    CullNodeListByLayerDistance(params, nodes, boxes, range.list);
    EXPECT_EQ(range.Kept(), (std::vector<std::int32_t>{0}));

    // A range filter writes absolute indices from the start of the storage.
    ListFixture planes(6);
    // Only boxes are passed in, so the free slot 5 and the pending node 2 survive; rejecting them
    // is left to the node filters.
    CullNodeRangeByPlanes(planes.list, params, boxes, 2, 6);
    EXPECT_EQ(planes.Kept(), (std::vector<std::int32_t>{2, 4, 5}));

    ListFixture occlusion(6);
    // Node 3 stays although it lies outside the planes: this filter checks renderability and layer
    // distance but does not repeat the plane test.
    FilterOcclusionResults(params, nodes, boxes, occlusion.list);
    EXPECT_EQ(occlusion.Kept(), (std::vector<std::int32_t>{0, 3}));

    ListFixture casters(6);
    // Unlike the view filters, this one keeps the shadows-only node 1. Node 3 has shadow mode 0
    // and still passes, so the casting mode must be tested later, per light.
    FilterCasterCandidates(params, nodes, boxes, casters.list);
    EXPECT_EQ(casters.Kept(), (std::vector<std::int32_t>{0, 1, 3}));
}

TEST(CullingFilters, NodeListBounds)
{
    const AABB boxes[3] = {AABB(Vector3f(0, 0, 0), Vector3f::one), AABB(Vector3f(10, 0, 0), Vector3f::one),
                           AABB(Vector3f(0, -5, 3), Vector3f(1, 2, 1))};
    ListFixture none(0);
    // An empty list gives the default box, which is invalid; callers can tell it from real bounds
    // with IsValid.
    EXPECT_EQ(CalculateNodeListBounds(boxes, none.list), MinMaxAABB());
    EXPECT_FALSE(CalculateNodeListBounds(boxes, none.list).IsValid());

    ListFixture some(3);
    some.storage = {0, 2};
    some.list.indices = some.storage.data();
    some.list.size = 2;
    // Box 1 at x = 10 is not listed and must not widen the result. Boxes 0 and 2 together span y
    // from -5 - 2 = -7 to 1 and z from -1 to 3 + 1 = 4.
    EXPECT_EQ(CalculateNodeListBounds(boxes, some.list), MinMaxAABB(Vector3f(-1, -7, -1), Vector3f(1, 1, 4)));
}

TEST(CullingFilters, ShadowCasterTests)
{
    Renderer plain;
    Renderer lightmapped;
    lightmapped.staticLightmapIndex = 3;

    ShadowData data;
    // Taken alone this plane would keep z >= 0 and reject both boxes. The cases on layer 0 pass
    // because a layer without a limit skips the test, and layer 1 swaps in its own distance of 10
    // + 0.
    data.shadowCullPlanes[5] = Plane(0, 0, 1, 0);
    data.farPlaneOffset = 0.0f;
    data.layerCullDistances[1] = 10.0f;  // planar: keeps z >= -10
    ShadowCasterFilter<ShadowData> filter;
    filter.cullData = &data;
    filter.layerMask = 0b11;
    filter.excludeLightmapped = true;

    const AABB nearBox(Vector3f(0, 0, -5), Vector3f::one);
    const AABB farBox(Vector3f(0, 0, -50), Vector3f::one);
    struct Case
    {
        const char* name;
        Node node;
        const AABB* box;
        bool spherical;
        bool caster;
    };
    const Case cases[] = {
        {"casts", {&plain, 0, 0, 0, ShadowMode(1)}, &nearBox, false, true},
        {"shadows only casts", {&plain, 0, 0, 0, ShadowMode(3)}, &nearBox, false, true},
        {"casting off", {&plain, 0, 0, 0, ShadowMode(0)}, &nearBox, false, false},
        {"lightmapped and excluded", {&lightmapped, 0, 0, 0, ShadowMode(1)}, &nearBox, false, false},
        {"layer outside the light's mask", {&plain, 4, 0, 0, ShadowMode(1)}, &nearBox, false, false},
        {"distance 0 means no limit", {&plain, 0, 0, 0, ShadowMode(1)}, &farBox, false, true},
        {"distance 0 means no limit, spherical", {&plain, 0, 0, 0, ShadowMode(1)}, &farBox, true, true},
        {"planar, within the layer distance", {&plain, 1, 0, 0, ShadowMode(1)}, &nearBox, false, true},
        {"planar, beyond the layer distance", {&plain, 1, 0, 0, ShadowMode(1)}, &farBox, false, false},
        {"spherical, beyond the layer distance", {&plain, 1, 0, 0, ShadowMode(1)}, &farBox, true, false},
    };
    for (const Case& c : cases)
    {
        // The filter holds a pointer to data, so this change reaches it without rebuilding the
        // filter.
        data.layerCullSpherical = c.spherical;
        EXPECT_EQ(IsShadowCasterForLight(filter, c.node, *c.box), c.caster) << c.name;
    }
}

TEST(CullingFilters, PointAndSpotLightCasters)
{
    ShadowData data;
    data.shadowCullPlanes[5] = Plane(0, 0, 1, 100);
    ShadowCasterFilter<ShadowData> filter;
    filter.cullData = &data;
    filter.layerMask = ~0u;
    filter.pointLight = BoundingSphere{Vector3f(0, 0, 0), 5.0f};
    // A spot light at the origin shining down +z with a 90 degree cone.
    filter.worldToLight = Matrix4x4f::identity;
    filter.spotProjection.SetPerspective(90.0f, 1.0f, 0.0001f, 20.0f);
    // SetPerspective looks down -z, so z is mirrored before projecting to make the light shine
    // along +z.
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1, 1, -1));
    filter.spotProjection = filter.spotProjection * flipZ;
    ExtractFrustumPlanes(filter.spotProjection * filter.worldToLight, filter.spotPlanes);

    // Renderers at their positions, unit local boxes.
    const Vector3f positions[4] = {Vector3f(0, 0, 3), Vector3f(0, 0, 15), Vector3f(0, 0, -3), Vector3f(30, 0, 3)};
    Renderer renderers[4];
    Node nodes[4];
    AABB boxes[4];
    for (int i = 0; i < 4; ++i)
    {
        renderers[i].localToWorld.SetTranslate(positions[i]);
        nodes[i] = Node{&renderers[i], 0, 0, 0, ShadowMode(1)};
        // World boxes are derived from the same matrices the renderers hold, so tests on the world
        // box and on the transformed local box describe one and the same object.
        TransformAABB(renderers[i].localBounds, renderers[i].localToWorld, boxes[i]);
    }

    ListFixture point(4);
    FilterPointLightShadowCasters(point.list, nodes, boxes, filter);
    // With half extents of 0.5, renderers 0 and 2 come within 2.5 of the light, inside its radius
    // of 5. The others are 14.5 and more than 29 away.
    EXPECT_EQ(point.Kept(), (std::vector<std::int32_t>{0, 2}));

    ListFixture spot(4);
    FilterSpotLightShadowCasters(spot.list, nodes, boxes, filter);
    // Renderer 2 is behind the light. At z = 3 the 90 degree cone is only 3 units wide to each
    // side, far short of renderer 3 at x = 30.
    EXPECT_EQ(spot.Kept(), (std::vector<std::int32_t>{0, 1}));

    ListFixture all(4);
    FilterShadowCasters(all.list, nodes, boxes, filter);
    // The general filter applies no light volume, so all four stay although pointLight and
    // spotPlanes are set.
    EXPECT_EQ(all.Kept(), (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST(CullingFilters, WithinShadowDistance)
{
    ShadowData data;
    data.shadowCullPlanes[5] = Plane(0, 0, 1, 10);  // keeps z >= -10
    data.shadowFadeCenter = Vector3f(0, 0, -5);
    data.shadowFadeRadius = 5.0f;
    // Kept by hand as the square of shadowFadeRadius; change the two together.
    data.shadowFadeRadiusSq = 25.0f;

    struct Case
    {
        const char* name;
        bool sphere;
        AABB box;
        bool within;
    };
    // The whole box counts here, not its centre: the second box ends at z = -9.5, 4.5 from the
    // fade centre, so it is within 5. The third comes no closer than 6. For the plane, -12 + 1 =
    // -11 misses the limit of -10.
    const Case cases[] = {
        {"sphere, centre inside", true, AABB(Vector3f(0, 0, -6), Vector3f::one), true},
        {"sphere, box reaching in", true, AABB(Vector3f(0, 0, -11), Vector3f(1.5f, 1.5f, 1.5f)), true},
        {"sphere, box just outside", true, AABB(Vector3f(7, 0, -5), Vector3f(1, 1, 1)), false},
        {"plane, in front", false, AABB(Vector3f(0, 0, -9), Vector3f::one), true},
        {"plane, beyond", false, AABB(Vector3f(0, 0, -12), Vector3f::one), false},
    };
    for (const Case& c : cases)
    {
        data.useSphereFade = c.sphere;
        EXPECT_EQ(IsWithinShadowDistance(data, c.box), c.within) << c.name;
    }
}
