#pragma once
// ShadowCullData: one camera cull condensed for its shadows — the camera's
// matrices, its frustum planes cut at the shadow distance, the shadow fade
// sphere and the distances cascade fitting needs.
//
// Contract:
// - One record per cull, kept in the cull's results (CullResults) and filled
//   on the main thread by the render loops' PrepareShadowCullData before the
//   light culling starts; from then on it is read-only, so every shadow
//   caster job and every shadow-map job reads it without locks.
// - It lives as long as its cull results; a shadow-map job that outlives
//   them keeps its own copy.
// - Plane order is left, right, bottom, top, near, far (CullingGeometry.h).
//
// The shadow-caster filters (CullingFilters.h) read it by field name.

#include <cstdint>

#include "Runtime/RenderLoops/Culling/CullingFilters.h"

class Shader;
struct CullResults;

struct ShadowCullData
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f shadowCullClipToWorld;  // inverse of shadowCullWorldToClip
    // The camera's world-to-clip matrix, or a symmetric one rebuilt from its
    // field of view and aspect when the camera's projection is skewed.
    Matrix4x4f shadowCullWorldToClip;
    Matrix4x4f worldToClip;           // the camera's own
    Matrix4x4f stereoWorldToClip[2];  // one per eye, stereo culls only
    // Rebuilt from projectionNear/Far, field of view and aspect (or the
    // orthographic size): what stable cascade fitting measures with.
    Matrix4x4f cameraProjection;
    Matrix4x4f cullingMatrix;
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    Vector3f position;
    Vector3f viewDir;  // unit view direction; zero for a degenerate camera
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    bool stereo = false;
    bool orthographic = false;
    float orthoSize = 0.0f;
    int pixelHeight = 0;
    Plane cameraCullPlanes[6];  // far plane at the far clip distance
    Plane shadowCullPlanes[6];  // far plane at the shadow distance
    Vector3f shadowFadeCenter;
    float shadowFadeRadius = 0.0f;
    float shadowFadeRadiusSq = 0.0f;
    bool useSphereFade = false;
    float shadowDistance = 0.0f;
    // Near and far distances the projection matrix gives (the clip planes
    // unless the camera has a custom projection).
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    float fieldOfView = 0.0f;
    float aspect = 1.0f;
    float shadowDistanceFraction = 0.0f;         // shadowDistance / projectionFar
    float layerCullDistances[kLayerCount] = {};  // 0: no limit
    bool layerCullSpherical = false;
    // Minus the dot product of the camera position and the far-plane
    // normal: a layer's distance plus this places its far plane.
    float farPlaneOffset = 0.0f;
    Shader* replacementShader = nullptr;
    int replacementTag = 0;
    CullResults* cullResults = nullptr;
};
