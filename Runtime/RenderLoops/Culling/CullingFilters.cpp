/*
 * Holds the culling tests that do not depend on the node type: LOD masks, layer distances, plane
 * tests over a range or an index list, the union of listed boxes and the spot frustum test. The
 * range cull fills an index list from its start, while the list cull shrinks one in place; both
 * first regroup the pass's planes for the batched box test.
 */
#include "Runtime/RenderLoops/Culling/CullingFilters.h"

bool IsLODVisible(std::uint32_t lodGroup, std::uint8_t lodMask, std::uint8_t lodDataSet,
                  const CullingParameters& params)
{
    if (lodDataSet >= params.lodDataSetCount)
        return false;
    const LODDataSet& set = params.lodDataSets[lodDataSet];
    if (lodGroup >= set.groupCount)
        return false;
    return (set.shownLODMasks[lodGroup] & lodMask) != 0;
}

bool PassesLayerCullDistance(int layer, const AABB& box, const CullingParameters& params)
{
    // In spherical mode 0 means no limit, and a centre exactly at the distance stays. Planar mode
    // does not treat 0 specially, since its entry is already a plane offset.
    const float d = params.layerCullDistances[layer & 31];
    switch (params.layerCullMode)
    {
    case kLayerCullSpherical: return d == 0.0f || !(SqrMagnitude(box.m_Center - params.position) > d * d);
    case kLayerCullPlanar: {
        const Plane layerFar(params.cullingPlanes[5].normal, d);
        return IntersectAABBPlanes(box, &layerFar, 1);
    }
    default: return true;
    }
}

void CullNodeRangeByPlanes(IndexList& output, const CullingParameters& params, const AABB* boxes, int begin, int end)
{
    TransposedPlanes planes[kMaxTransposedPlaneGroups];
    const int planeCount = TransposePlanesSoA(params.cullingPlanes, params.cullingPlaneCount, planes);
    output.size = CullAABBRangeByPlanesSoA(boxes, begin, end, planes, planeCount, output.indices);
}

void CullNodeListByPlanes(const CullingParameters& params, const AABB* boxes, IndexList& list)
{
    TransposedPlanes planes[kMaxTransposedPlaneGroups];
    const int planeCount = TransposePlanesSoA(params.cullingPlanes, params.cullingPlaneCount, planes);
    culling_filters::CompactIndexList(
        list, [&](std::int32_t i) { return IntersectAABBPlanesSoA(boxes[i], planes, planeCount); });
}

MinMaxAABB CalculateNodeListBounds(const AABB* boxes, const IndexList& list)
{
    MinMaxAABB bounds;
    for (int i = 0; i < list.size; ++i)
    {
        const AABB& box = boxes[list.indices[i]];
        bounds.Encapsulate(box.GetMin());
        bounds.Encapsulate(box.GetMax());
    }
    return bounds;
}

bool IntersectLocalAABBSpotFrustum(const AABB& localBox, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLight,
                                   const Matrix4x4f& spotProjection)
{
    // The planes of this combined matrix lie in the renderer's local space, so the local box needs
    // no transform.
    const Matrix4x4f localToClip = spotProjection * worldToLight * localToWorld;
    Plane planes[6];
    ExtractFrustumPlanes(localToClip, planes);
    return IntersectAABBFrustum(localBox, planes);
}
