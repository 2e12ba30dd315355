#pragma once
// Renderer and shadow-caster culling filters: the per-node steps that decide
// which renderers a camera sees and which throw a shadow for a light.
//
// Contract:
// - Pure functions of their inputs except the index list they fill or
//   compact; nodes, boxes, parameters and shadow data are read-only while
//   culling runs, so blocks of one list run in parallel jobs without locks,
//   each job writing only its own `IndexList`.
// - No allocation: the caller sizes every list at its block's node count.
// - A list filter compacts in place and keeps the survivors' order; a range
//   filter writes absolute node indices from the start of the list's storage.
// - Each node's tests run cheapest first: flags and masks before any box.
//
// The node record (`RendererSceneNode`) belongs to the scene above this
// library, and its renderer is a class above it too, so the node filters are
// templates over the node type. A node type provides the fields `renderer`
// (a pointer, null for a free slot), `layer`, `lodMask`, `lodDataSet` and
// `flags` (layout below); the shadow-caster filters also call, found by
// argument-dependent lookup:
//   std::uint16_t GetRendererStaticLightmapIndex(const Node&);  0xFFFF: none
//   const Matrix4x4f& GetRendererLocalToWorld(const Node&);
//   const AABB& GetRendererLocalAABB(const Node&);
// The shadow-side templates read the shadow culling record's fields by name
// (`layerCullDistances`, `layerCullSpherical`, `position`, `shadowCullPlanes`,
// `farPlaneOffset`, `shadowFadeCenter`, `shadowFadeRadius`,
// `shadowFadeRadiusSq`, `useSphereFade`).
//
// Sections: records; node tests; list and range filters; shadow casters.

#include <cstdint>

#include "Runtime/RenderLoops/Culling/CullingGeometry.h"

// --- Records ----------------------------------------------------------------

// The flags word of a scene node.
inline constexpr std::uint32_t kSceneNodeLODGroupMask = 0x0FFFFFFFu;  // bits 0-27: LOD group index, 0 none
inline constexpr std::uint32_t kSceneNodeSceneFlag = 1u << 28;        // kept for the scene's own use
inline constexpr std::uint32_t kSceneNodePendingRemoval = 1u << 29;   // left the scene while culling may run
inline constexpr int kSceneNodeShadowModeShift = 30;                  // bits 30-31: shadow casting mode

// Shadow casting modes mirrored into the flags word.
enum ShadowCastingMode : int
{
    kShadowCastingOff = 0,
    kShadowCastingOn = 1,
    kShadowCastingTwoSided = 2,
    kShadowCastingShadowsOnly = 3,  // casts shadows, never drawn in the view
};

inline constexpr std::uint16_t kNoStaticLightmap = 0xFFFF;

template <class Node>
inline int GetNodeShadowCastingMode(const Node& node)
{
    return int(node.flags >> kSceneNodeShadowModeShift);
}

// The surviving node indices of one culling step.
struct IndexList
{
    std::int32_t* indices = nullptr;
    int size = 0;
    int reservedSize = 0;
};

enum LayerCullMode : int
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

// The shown LOD mask of every LOD group of one LOD data set.
struct LODDataSet
{
    const std::uint8_t* shownLODMasks = nullptr;
    std::uint32_t groupCount = 0;
    const float* fadeValues = nullptr;  // per group the cross-fade value of its nodes; null: none fade
};

// An extra culling step a pass may add after the others: (nodes, boxes,
// list, user data), compacting the list like the filters here.
using CullingExtraFilter = void (*)(const void* nodes, const AABB* boxes, IndexList& list, void* userData);

inline constexpr int kLayerCount = 32;

// The record of one culling pass (a camera's view or a light's casters).
struct CullingParameters
{
    Matrix4x4f cullingMatrix;
    Vector3f position;  // camera position
    // Level-of-detail values.
    bool isOrthographic = false;
    float orthoSize = 0.0f;
    float fieldOfView = 0.0f;
    int pixelHeight = 0;

    Plane cullingPlanes[kMaxCullingPlanes];
    int cullingPlaneCount = 0;
    std::uint32_t cullingMask = 0xFFFFFFFFu;

    // Planar mode: the layer's view depth plus the far plane's offset, so
    // that (far normal, entry) cuts there. Spherical mode: the camera's own
    // distances, 0 meaning no limit.
    float layerCullDistances[kLayerCount] = {};
    int layerCullMode = kLayerCullNone;

    const LODDataSet* lodDataSets = nullptr;
    int lodDataSetCount = 0;

    CullingExtraFilter extraFilter = nullptr;
    void* extraFilterUserData = nullptr;
};

// --- Node tests -------------------------------------------------------------

// Whether the shown LOD of the node's group includes the node. A group or
// data set the parameters do not hold culls the node.
bool IsLODVisible(std::uint32_t lodGroup, std::uint8_t lodMask, std::uint8_t lodDataSet,
                  const CullingParameters& params);

template <class Node>
bool IsNodeRenderable(const Node& node, const CullingParameters& params)
{
    if ((params.cullingMask & (1u << (node.layer & 31))) == 0 || node.renderer == nullptr ||
        (node.flags & kSceneNodePendingRemoval) != 0)
        return false;
    const std::uint32_t lodGroup = node.flags & kSceneNodeLODGroupMask;
    return lodGroup == 0 || IsLODVisible(lodGroup, node.lodMask, node.lodDataSet, params);
}

// The layer's cull distance: in spherical mode the box centre's distance
// from the camera, in planar mode the box against the layer's far plane.
bool PassesLayerCullDistance(int layer, const AABB& box, const CullingParameters& params);

template <class Node>
bool PassesLayerCullDistance(const Node& node, const AABB& box, const CullingParameters& params)
{
    return PassesLayerCullDistance(node.layer, box, params);
}

template <class Node>
bool IsNodeVisibleInLayerDistance(const Node& node, const AABB& box, const CullingParameters& params)
{
    return IsNodeRenderable(node, params) && PassesLayerCullDistance(node.layer, box, params);
}

// --- List and range filters -------------------------------------------------

namespace culling_filters
{
// Keeps the listed nodes for which keep(index) holds, in order.
template <class Keep>
void CompactIndexList(IndexList& list, Keep keep)
{
    int kept = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const std::int32_t index = list.indices[i];
        if (keep(index))
            list.indices[kept++] = index;
    }
    list.size = kept;
}
}  // namespace culling_filters

// Renderable nodes of [begin, end) that are drawn in the view (shadows-only
// nodes are not).
template <class Node>
void FilterRenderableNodes(const CullingParameters& params, const Node* nodes, int begin, int end, IndexList& output)
{
    int kept = 0;
    for (int i = begin; i < end; ++i)
        if (GetNodeShadowCastingMode(nodes[i]) != kShadowCastingShadowsOnly && IsNodeRenderable(nodes[i], params))
            output.indices[kept++] = i;
    output.size = kept;
}

// Nodes of [begin, end) whose boxes meet the parameters' planes.
void CullNodeRangeByPlanes(IndexList& output, const CullingParameters& params, const AABB* boxes, int begin, int end);
// Listed nodes whose boxes meet the parameters' planes.
void CullNodeListByPlanes(const CullingParameters& params, const AABB* boxes, IndexList& list);

template <class Node>
void CullNodeListByLayerDistance(const CullingParameters& params, const Node* nodes, const AABB* boxes, IndexList& list)
{
    if (params.layerCullMode != kLayerCullPlanar && params.layerCullMode != kLayerCullSpherical)
        return;
    culling_filters::CompactIndexList(
        list, [&](std::int32_t i) { return PassesLayerCullDistance(nodes[i].layer, boxes[i], params); });
}

template <class Node>
void FilterOcclusionResults(const CullingParameters& params, const Node* nodes, const AABB* boxes, IndexList& list)
{
    culling_filters::CompactIndexList(list, [&](std::int32_t i) {
        return GetNodeShadowCastingMode(nodes[i]) != kShadowCastingShadowsOnly &&
               IsNodeVisibleInLayerDistance(nodes[i], boxes[i], params);
    });
}

// Possible shadow casters: shadows-only nodes stay.
template <class Node>
void FilterCasterCandidates(const CullingParameters& params, const Node* nodes, const AABB* boxes, IndexList& list)
{
    culling_filters::CompactIndexList(
        list, [&](std::int32_t i) { return IsNodeVisibleInLayerDistance(nodes[i], boxes[i], params); });
}

// The union of the listed boxes; an empty list gives the empty box.
MinMaxAABB CalculateNodeListBounds(const AABB* boxes, const IndexList& list);

// --- Shadow casters ---------------------------------------------------------

// What one light's caster culling tests, built per light.
template <class ShadowData>
struct ShadowCasterFilter
{
    const ShadowData* cullData = nullptr;
    bool excludeLightmapped = false;  // the light's shadows are partly baked
    std::uint32_t layerMask = 0;      // camera culling mask AND light culling mask
    BoundingSphere pointLight;        // position and range
    Matrix4x4f worldToLight;
    Matrix4x4f spotProjection;
    Plane spotPlanes[6];  // of spotProjection x worldToLight
};

// Whether the box lies where shadows are drawn: inside the fade sphere, or
// in front of the shadow distance's far plane.
template <class ShadowData>
bool IsWithinShadowDistance(const ShadowData& data, const AABB& box)
{
    if (data.useSphereFade)
    {
        if (SqrMagnitude(box.m_Center - data.shadowFadeCenter) < data.shadowFadeRadiusSq)
            return true;
        return IntersectAABBSphere(box, BoundingSphere{data.shadowFadeCenter, data.shadowFadeRadius});
    }
    return IntersectAABBPlanes(box, &data.shadowCullPlanes[5], 1);
}

template <class ShadowData, class Node>
bool IsShadowCasterForLight(const ShadowCasterFilter<ShadowData>& filter, const Node& node, const AABB& box)
{
    if (GetNodeShadowCastingMode(node) == kShadowCastingOff)
        return false;
    if (filter.excludeLightmapped && GetRendererStaticLightmapIndex(node) != kNoStaticLightmap)
        return false;
    const int layer = node.layer & 31;
    if ((filter.layerMask & (1u << layer)) == 0)
        return false;
    const ShadowData& data = *filter.cullData;
    const float d = data.layerCullDistances[layer];
    if (d == 0.0f)
        return true;
    if (data.layerCullSpherical)
        return !(SqrMagnitude(box.m_Center - data.position) > d * d);
    const Plane layerFar(data.shadowCullPlanes[5].normal, d + data.farPlaneOffset);
    return IntersectAABBPlanes(box, &layerFar, 1);
}

template <class ShadowData, class Node>
void FilterShadowCasters(IndexList& list, const Node* nodes, const AABB* boxes,
                         const ShadowCasterFilter<ShadowData>& filter)
{
    culling_filters::CompactIndexList(
        list, [&](std::int32_t i) { return IsShadowCasterForLight(filter, nodes[i], boxes[i]); });
}

template <class ShadowData, class Node>
void FilterPointLightShadowCasters(IndexList& list, const Node* nodes, const AABB* boxes,
                                   const ShadowCasterFilter<ShadowData>& filter)
{
    culling_filters::CompactIndexList(list, [&](std::int32_t i) {
        return IsShadowCasterForLight(filter, nodes[i], boxes[i]) && IntersectAABBSphere(boxes[i], filter.pointLight);
    });
}

// The precise spot test: the renderer's local box against the spot frustum
// taken into the renderer's local space.
bool IntersectLocalAABBSpotFrustum(const AABB& localBox, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLight,
                                   const Matrix4x4f& spotProjection);

template <class ShadowData, class Node>
void FilterSpotLightShadowCasters(IndexList& list, const Node* nodes, const AABB* boxes,
                                  const ShadowCasterFilter<ShadowData>& filter)
{
    culling_filters::CompactIndexList(list, [&](std::int32_t i) {
        return IsShadowCasterForLight(filter, nodes[i], boxes[i]) &&
               IntersectAABBFrustum(boxes[i], filter.spotPlanes) &&
               IntersectLocalAABBSpotFrustum(GetRendererLocalAABB(nodes[i]), GetRendererLocalToWorld(nodes[i]),
                                             filter.worldToLight, filter.spotProjection);
    });
}
