#pragma once
// The legacy deferred lighting path (light pre-pass): the opaque objects are
// drawn three times. Their "PREPASSBASE" passes write normals and specular
// power into "Deferred NormalsSpec" with the camera target's depth and the
// stencil bits of the deferred shading path; the lights accumulate into the
// "Light Buffer" (DeferredLights.h, with the legacy lighting material:
// pass 0 for a low-dynamic-range camera, pass 1 for a high-dynamic-range
// one); the objects' "PREPASSFINAL" passes then draw into the camera target
// reading it as "_LightBuffer". Its outputs to the dispatch are those of
// RunDeferredShading.
//
// Contract:
// - Main thread only; the opaque list is sorted on the calling thread.
// - Without the legacy lighting material (the graphics settings' built-in
//   shader 2, at least 2 passes) no light is drawn and the final pass reads a
//   16 x 16 "Fake Light Buffer" holding no light: black for a
//   high-dynamic-range camera, white (encoded: no light) otherwise; the same
//   without any light.
// - On OpenGL ES 2 the depth of the objects is drawn again into
//   "Deferred BasePassDepth", which becomes the depth texture; no depth copy
//   is resolved there.
// - An object whose shader has no pre-pass sub-shader goes to the forward
//   list and is drawn by the forward loop only.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/RenderLoops/Common/RenderLoopContext.h"
#include "Runtime/RenderLoops/Common/RenderLoopRoutines.h"
#include "Runtime/RenderLoops/Culling/CullingGeometry.h"
#include "Runtime/RenderLoops/Deferred/DeferredShading.h"

class GfxDevice;
class RenderTexture;
struct CullResults;
struct DeferredCameraTarget;
struct DeferredLightList;
struct ShaderPassState;

// The state of one legacy render: its sorted copy of the opaque list, the
// order it visits it in, the lighting snapshot, the layer stencil map and
// the shadow receivers within the shadow distance.
struct LegacyDeferredLoop
{
    explicit LegacyDeferredLoop(RenderLoopContext& context) : context(&context) {}

    RenderLoopContext* context = nullptr;
    dynamic_array<DrawItem> objects{kMemTempJobAlloc};
    dynamic_array<std::uint32_t> indexList = dynamic_array<std::uint32_t>(kMemTempJobAlloc);
    LightingEnvironment lightingEnvironment;
    LightLayerStencilMap layerStencilMap;
    MinMaxAABB receiverBounds;
    bool forwardReceiversInRange = false;
    float shadowDistance = 0.0f;
    Vector3f viewAxis{0.0f, 0.0f, 1.0f};
};

// The opaque order with one more key: two items outside static batches that
// tie on every key up to the sort distance draw the renderer with the larger
// tie value first.
bool CompareLegacyOpaque(const DrawItem& a, const DrawItem& b, const VisibleRenderer* renderers, bool distanceSort);
// The engine sort with that order.
void SortLegacyOpaque(dynamic_array<DrawItem>& items, const VisibleRenderer* renderers, bool distanceSort);

// "ombra_LODFade" = (|fade|, min(floor(16 |fade|), 15) / 16, 0, 0) and the
// LOD-fade keywords of the fade's sign.
void SetLodFadeValues(GfxDevice& device, ShaderPassState& passContext, float fade);

// The normals pass; answers "Deferred NormalsSpec" (null when it cannot be
// made) and appends the objects without a pre-pass sub-shader to `forward`.
RenderTexture* RenderPrePassNormals(LegacyDeferredLoop& loop, const DeferredCameraTarget& cameraTarget,
                                    dynamic_array<DrawItem>& forward);
// OpenGL ES 2: the objects' depth drawn into "Deferred BasePassDepth".
RenderTexture* RenderBasePassDepth(LegacyDeferredLoop& loop, const DeferredCameraTarget& cameraTarget,
                                   ShaderPassState& passContext);
// The lights into the light buffer (or the fake one, see the contract);
// answers the buffer the final pass reads.
RenderTexture* RenderPrePassLights(LegacyDeferredLoop& loop, const DeferredLightList& lights,
                                   const DeferredCameraTarget& cameraTarget, TextureID depthTextureID,
                                   RenderTexture* normals, const Vector4f& shadowData, bool hdr);
// The objects' final passes into the camera target.
void RenderPrePassFinal(LegacyDeferredLoop& loop, const DeferredCameraTarget& cameraTarget, RenderTexture* lightBuffer,
                        bool hdr);

// The entry of the render-loop dispatch for rendering path 2.
DeferredPathOutput RunDeferredLighting(RenderLoopContext& context, const dynamic_array<DrawItem>& opaqueObjects,
                                       dynamic_array<DrawItem>& forwardObjects, CullResults& results);
