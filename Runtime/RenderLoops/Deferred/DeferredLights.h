#pragma once
// The light pass of the deferred paths: every visible light drawn into the
// lighting target (deferred shading: G-buffer target 3 or the camera target;
// light pre-pass: the "Light Buffer") with the light material's pass, as a
// volume (a sphere for a point light, a pyramid for a spot light) or as a
// quad over its screen rectangle. The G-buffer's stencil bits restrict a
// light to drawn pixels, to the layers it lights and, for baked and mixed
// lights, to the pixels with or without lightmaps. A shadowed light's map is
// rendered (or taken from the camera's shadow-map cache) right before it is
// drawn.
//
// Contract:
// - Main thread, inside the camera's render, after the G-buffer and the
//   reflections; the device records the commands.
// - Shadow textures have one owner each: a map the camera's cache holds (one
//   it held before, or one stored here for the forward objects) stays the
//   cache's and is neither collected from nor released here; every other map
//   and every screen-space mask goes back to the pool once its light is
//   drawn.
// - The light volume meshes are the built-in resources "icosahedron.fbx"
//   (coarse sphere), "icosphere.fbx" (fine sphere) and "pyramid.fbx",
//   remembered by instance id (a vanished mesh is looked up again); a missing
//   mesh draws nothing for its lights.
//
// Sections: pure rules; meshes and drawing; the pass.

#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Camera;
class DeferredRenderLoop;
class GfxDevice;
class Material;
class Mesh;
class RenderLoopContext;
class RenderTexture;
struct DeferredCameraTarget;
struct DeferredLightEntry;
struct DeferredLightList;
struct LightLayerStencilMap;
struct ShaderPassState;
struct SharedLightData;
struct VisibleLight;

// --- Pure rules --------------------------------------------------------------------------------

// A directional light, and a volume cut by both clip planes, are drawn as a
// quad over the light's screen rectangle.
bool IsLightDrawnAsQuad(const VisibleLight& light);
// A spot or point volume inside both planes, of lightmap mode 0, first marks
// the pixels it holds (stencil bit 0x10) and lights only those.
bool IsLightVolumeMarked(const VisibleLight& light, int lightmapMode);

enum LightGeometry : int
{
    kLightGeometryQuad = 0,
    kLightGeometryCoarseSphere = 1,
    kLightGeometryFineSphere = 2,
    kLightGeometryPyramid = 3,
};
// Point lights a sphere, the fine one above a screen-rectangle height of
// 0.25; spot lights the pyramid; everything else, and any light drawn as a
// quad, the quad.
int ChooseLightGeometry(int lightType, bool asQuad, float screenRectHeight);

// The stencil of light pass `passIndex`: read mask 0x80 (0xC0 for lightmap
// modes 1 and 2) with the light's excluded layer bits, compare Equal; a
// marked volume also tests and clears the volume bit. The reference is the
// geometry bit, with the unlit bit on the first pass of modes 1 and 2 (so
// that mode 2 lights unlit pixels first, then lightmapped ones).
struct LightStencil
{
    GfxStencilState state;
    int reference = 0;
};
LightStencil MakeLightPassStencil(int lightmapMode, std::uint32_t excludedLayerBits, bool marked, int passIndex);
// The volume-marking stencil: write mask 0x10, depth-fail Invert on both
// faces, compare NotEqual with excluded layer bits (else Always); reference
// `reference` OR the bits.
LightStencil MakeVolumeMarkStencil(std::uint32_t excludedLayerBits, int reference);

// "ombra_WorldToLight" of the deferred light shader: point lights the world-
// to-light matrix; directional lights the cookie projection; spot lights the
// cone projection onto the cookie (w < 0 in front of the light). Other types:
// false, and the matrix is not written.
bool ComputeDeferredWorldToLight(const SharedLightData& light, Matrix4x4f& matrix);

// --- Meshes and drawing ----------------------------------------------------------------------------

// The built-in mesh of the name, remembered in `instanceID` while the
// built-in resources keep it; null without it.
Mesh* GetBuiltinMeshByInstanceID(std::int32_t& instanceID, const char* name);

struct LightVolumeMeshes
{
    Mesh* coarseSphere = nullptr;
    Mesh* fineSphere = nullptr;
    Mesh* pyramid = nullptr;
};
LightVolumeMeshes GetLightVolumeMeshes();

// The light's volume with its matrix, or DrawViewportQuad over its screen
// rectangle at the camera's near distance x 1.001; `channels` is the applied
// pass's result.
void DrawLightGeometry(GfxDevice& device, const Camera& camera, const VisibleLight& light, bool asQuad, int channels);

// Stencil marking of a volume: the built-in stencil-write material's pass 0
// with colour writes off on target 0, culling off, depth test LessEqual
// without writes, and the marking stencil; the channels to draw with, or -1.
int BeginVolumeStencilMark(GfxDevice& device, ShaderPassState& passContext, std::uint32_t excludedLayerBits,
                           int reference);
// Every target's colour writes back on (blend One Zero).
void RestoreColorWrites(GfxDevice& device);

// "_LightTexture0" of the light material: the light's cookie, or the render
// settings' spot cookie (looked up once) when it has none.
void SetLightCookie(const SharedLightData& light, Material& material);

// Applies pass `pass` of the material's active sub-shader; the channels, or -1.
int ApplyMaterialPass(Material& material, int pass, ShaderPassState& passContext);

// --- The pass -----------------------------------------------------------------------------------------

// Where the lights go and with what: the target (null for the light
// pre-pass until its first light makes the "Light Buffer"), its colour
// surface when it is not the texture's own (the camera target of a
// high-dynamic-range camera), the light material and its pass.
struct DeferredLightTarget
{
    RenderTexture* texture = nullptr;
    RenderSurfaceBase* color = nullptr;
    Material* material = nullptr;
    int pass = 0;
    bool hdr = false;
    bool legacy = false;  // the light pre-pass: the buffer on demand, no blend factors, no forced culling
};

// What every light of one render shares.
struct DeferredLightPassInput
{
    RenderLoopContext* context = nullptr;
    const LightLayerStencilMap* layerStencilMap = nullptr;
    const DeferredCameraTarget* cameraTarget = nullptr;
    Vector4f shadowData{0.0f, 0.0f, 0.0f, 0.0f};
    int shadows = 0;  // the quality level's: 0 none, 1 hard only, 2 all
    int shadowProjection = 0;
    bool forwardReceiversInRange = false;
    const DeviceStencilState* stencilOff = nullptr;
};

// One light (see the contract).
void RenderDeferredLight(const DeferredLightPassInput& input, const DeferredLightEntry& entry,
                         DeferredLightTarget& target);
// Event 6, every entry of the list then its main light, the shadow keywords
// cleared and the stencil off, with the render-mode flag and the matrices
// saved around it. The caller runs event 7.
void RenderDeferredLightList(DeferredLightPassInput& input, const DeferredLightList& list, DeferredLightTarget& target);

// The deferred shading path's light pass: the G-buffer normals published,
// the lights into `target`, event 7.
void RenderDeferredLights(DeferredRenderLoop& loop, const DeferredLightList& list,
                          const DeferredCameraTarget& cameraTarget, RenderTexture* const gbuffer[],
                          const Vector4f& shadowData, DeferredLightTarget& target, bool forwardReceiversInRange);
