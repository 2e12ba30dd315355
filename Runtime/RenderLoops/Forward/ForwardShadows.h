#pragma once
// Forward loop shadows: the lights whose shadows the forward loop's opaque
// items receive. While the loop prepares its items it collects those lights
// and the boxes of their receivers; before drawing it reuses each light's
// shadow map from the camera's shadow-map cache or renders it; while drawing
// it binds each light's map and constants for the objects that receive it;
// afterwards it gives back the maps it owns.
//
// Contract:
// - Main thread, except SetupShadowedLight, which the draw parts call; they
//   only read the records.
// - Ownership of a light's textures, one owner each: a map stored in the
//   camera's shadow-map cache is the cache's (the camera gives it back at
//   the end of its render), and the loop never releases it. A record owns
//   its temporary (`ownedMap`) only when nothing else does: the camera
//   renders per-render maps, or there is no cache to store it in. A
//   cascade atlas handed to the screen-space collection is released there
//   unless the cache keeps it.

#include <cstdint>

#include "Runtime/Cameras/Lighting/ShadowMapCache.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/RenderLoops/Culling/CullingGeometry.h"

class DynamicPropertySheet;
class ForwardShaderRenderLoop;
class GfxDevice;
class RenderTexture;
class ShaderKeywordSet;
struct CullResults;
struct ShaderPassState;
class ShadowMapJobHeader;
struct VisibleLight;

// One light whose shadows the loop's items receive.
struct ForwardShadowedLight
{
    const VisibleLight* light = nullptr;
    MinMaxAABB receiverBounds;  // empty until a receiver grows it
    // The map the receivers read: the light's shadow map, or its
    // screen-space mask (`screenSpace`).
    RenderTexture* shadowMap = nullptr;
    bool screenSpace = false;
    Matrix4x4f worldToShadow = Matrix4x4f::identity;
    // The texture this record gives back to the pool after drawing (null:
    // the camera's cache, or nobody, holds it).
    RenderTexture* ownedMap = nullptr;
    // The cached data of the light, or the job rendering its map.
    const CachedShadowMap* cached = nullptr;
    ShadowMapJobHeader* job = nullptr;
    bool rendered = false;
};

// Adds the light with the receiver's box, or grows the box of its record.
// A light other than a directional one is skipped when its position lies
// deeper in front of the camera than the shadow distance plus its range.
void AddShadowedLight(const MinMaxAABB& receiver, const VisibleLight& light, const Matrix4x4f& worldToCamera,
                      dynamic_array<ForwardShadowedLight>& lights, float shadowDistance);

// Looks every collected light up in the camera's cache or starts its
// shadow-map job; answers whether the main light has cached data or a job.
bool PrepareShadowMaps(ForwardShaderRenderLoop& loop, CullResults& results);

// Renders (or takes from the cache) every collected light's map, collects
// the screen-space mask of a cascaded directional light, and sets the
// loop's shadow flags; the camera is set up again for drawing afterwards.
void RenderShadowMaps(ForwardShaderRenderLoop& loop, ShaderPassState& passContext);

// The receivers' constants of the light: its map, world-to-shadow matrix,
// shadow data and texel offsets, and its shadow keywords; without a map the
// shadow keywords are cleared.
void SetupShadowedLight(const ForwardShaderRenderLoop& loop, const ForwardShadowedLight* shadowed, GfxDevice& device,
                        DynamicPropertySheet& sheet, ShaderKeywordSet& keywords);

// The record of a light among the main one and the others, or null.
const ForwardShadowedLight* FindShadowedLight(const ForwardShaderRenderLoop& loop, const VisibleLight* light);

// Gives back the maps the loop owns and drops the jobs.
void ReleaseForwardShadows(ForwardShaderRenderLoop& loop);
