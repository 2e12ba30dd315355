#pragma once
// The deferred shading path: a camera's opaque objects drawn into a geometry
// buffer (G-buffer, DeferredGBuffer.h), reflections drawn into a target of
// their own (DeferredReflections.h), every visible light accumulated into
// the lighting target (DeferredLights.h) and, for a low-dynamic-range
// camera, the lighting decoded into the camera's target. What cannot be
// drawn deferred goes back to the camera's dispatch as the forward list.
//
// Contract:
// - RunDeferredShading runs on the main thread inside the camera's render,
//   in a camera stack (the G-buffer and the other targets are the stack's
//   built-in temporaries, held until the camera render ends). The opaque
//   objects are sorted on one job and classified on a second one after it;
//   the G-buffer parts run after the classification, one after another on
//   the calling thread (GfxDevice::ExecuteScratchArray), as do the light
//   and reflection passes: every part writes the device's one block of
//   built-in values.
// - The loop object (count 1 at creation, kMemTempJobAlloc) is held by the
//   classification scratch and by every G-buffer scratch; the device drops
//   the last references once their recorded commands have run.
// - The stencil bits below connect the passes: the G-buffer writes them
//   (write mask 0xEF, never the volume bit), the light, reflection and
//   final passes test them. The device's extra stencil bits are OR-ed into
//   every G-buffer reference.
// - Without the deferred-shading material (the graphics settings' built-in
//   shader 0 with at least 2 passes) nothing is drawn deferred: every opaque
//   object goes to the forward list and the other outputs are empty. Without
//   the "Hidden/Internal-CombineDepthNormals" shader the depth-normals output
//   stays null.
//
// Sections: stencil bits and events; the layer stencil map; the light list;
// targets; the loop and its scratch; jobs and steps; the entry.

#include <cstdint>

#include "Runtime/Cameras/Lighting/LightingState.h"
#include "Runtime/Cameras/Lighting/ShadowMapCache.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/RenderLoops/Common/RenderLoopContext.h"
#include "Runtime/RenderLoops/Common/RenderLoopRoutines.h"
#include "Runtime/RenderLoops/Culling/CullingGeometry.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"

class Camera;
class GfxDevice;
class Material;
class RenderTexture;
class ShadowMapJobHeader;
class SharedLightmapSettingsData;
class VisibleLightList;
struct CullResults;
struct VisibleLight;

// --- Stencil bits and events -------------------------------------------------------------------

enum DeferredStencilBits : std::uint32_t
{
    kDeferredStencilGeometry = 0x80,              // drawn by the geometry pass (not background)
    kDeferredStencilNoLightmap = 0x40,            // neither lightmaps nor light probes
    kDeferredStencilBeyondShadowDistance = 0x20,  // the object lies beyond the shadow distance
    kDeferredStencilVolume = 0x10,                // scratch bit of the light and probe volumes
    kDeferredStencilLayers = 0x0F,                // the first four layers some light excludes
};
inline constexpr std::uint32_t kGBufferStencilWriteMask = 0xEF;

// The device's numbers of the state values the deferred passes set.
namespace device_state
{
// Compare functions.
inline constexpr std::uint8_t kLessEqual = 4;
inline constexpr std::uint8_t kEqual = 3;
inline constexpr std::uint8_t kGreater = 5;
inline constexpr std::uint8_t kNotEqual = 6;
inline constexpr std::uint8_t kAlways = 8;
// Stencil operations.
inline constexpr std::uint8_t kKeep = 0;
inline constexpr std::uint8_t kZero = 1;
inline constexpr std::uint8_t kReplace = 2;
inline constexpr std::uint8_t kInvert = 5;
// Blend factors.
inline constexpr float kBlendZero = 0.0f;
inline constexpr float kBlendOne = 1.0f;
inline constexpr float kBlendDstColor = 2.0f;
inline constexpr float kBlendSrcAlpha = 5.0f;
inline constexpr float kBlendOneMinusSrcAlpha = 10.0f;
// Cull modes.
inline constexpr std::int32_t kCullOff = 0;
inline constexpr std::int32_t kCullFront = 1;
inline constexpr std::int32_t kCullBack = 2;
}  // namespace device_state

// The camera's command-buffer events the deferred paths run.
enum DeferredCameraEvent : int
{
    kCameraEventBeforeGBuffer = 4,
    kCameraEventAfterGBuffer = 5,
    kCameraEventBeforeLighting = 6,
    kCameraEventAfterLighting = 7,
    kCameraEventBeforeFinalPass = 8,
    kCameraEventAfterFinalPass = 9,
    kCameraEventBeforeReflections = 21,
    kCameraEventAfterReflections = 22,
};

// Runs the camera's command buffers of the event; nothing without a camera.
void RunDeferredCameraEvent(Camera* camera, int event);

// --- The layer stencil map -----------------------------------------------------------------------

// Which layers some light does not light, and the stencil bit number (3, 2,
// 1, 0) of the first four of them in increasing layer order; -1 for the
// others.
struct LightLayerStencilMap
{
    std::uint32_t excludedLayers = 0;
    std::int32_t stencilBit[32] = {};
    std::int32_t excludedCount = 0;  // every excluded layer, also those past the fourth
};

void BuildLightLayerStencilMap(LightLayerStencilMap& map, std::uint32_t excludedLayers);
// The layers some light excludes: the complement of the AND of the lights'
// non-zero culling masks; 0 without lights.
std::uint32_t ComputeExcludedLightLayers(const VisibleLightList& lights);
// The stencil bit (mask) of a layer, 0 when it has none.
std::uint32_t GetLayerStencilMask(const LightLayerStencilMap& map, std::uint32_t layer);
// The OR of the stencil bits of the layers a culling mask excludes.
std::uint32_t GetExcludedLayerStencilMask(const LightLayerStencilMap& map, std::uint32_t cullingMask);

// --- The light list ------------------------------------------------------------------------------

// How a light treats lightmapped pixels: 0 lights every pixel; 1 only pixels
// without lightmaps (the light is baked into the others); 2 draws twice, the
// second time over the lightmapped pixels with its real-time part fading
// into their lightmaps towards the shadow distance (a mixed light).
int GetDeferredLightmapMode(const VisibleLight& light);

// One light to draw: its record, and either the shadow-map job prepared for
// it or the shadow data the camera's cache already holds for it (or neither).
struct DeferredLightEntry
{
    const VisibleLight* light = nullptr;
    ShadowMapJobHeader* job = nullptr;  // one reference, dropped by ReleaseDeferredLightList
    const CachedShadowMap* cached = nullptr;
    int lightmapMode = 0;
};

struct DeferredLightList
{
    dynamic_array<DeferredLightEntry> entries{kMemTempJobAlloc};
    DeferredLightEntry mainLight;  // light null when there is no main light
};

// The visible lights other than the main one, in list order, then the main
// light apart; each looked up in the camera's shadow-map cache by its
// light's instance id, or given a shadow-map job over the receiver bounds
// when it has a shadowed-light slot and the quality level has shadows.
void BuildDeferredLightList(DeferredLightList& list, const VisibleLightList& lights, CullResults& results,
                            ShadowMapCache* cache, const MinMaxAABB& receiverBounds);
// Drops every job reference and empties the list.
void ReleaseDeferredLightList(DeferredLightList& list);

// --- Targets ---------------------------------------------------------------------------------------

// The camera target of a deferred render: the camera's current target
// texture with its surfaces (created), or the back buffer's surfaces.
struct DeferredCameraTarget
{
    RenderTexture* texture = nullptr;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    int width = 0;
    int height = 0;
};
DeferredCameraTarget GetDeferredCameraTarget(Camera& camera);

// The camera stack's built-in temporary of a slot (BuiltinTemporaryType),
// named, point-filtered and created; null (reported by the stack) when the
// pool has none, and null outside a camera stack.
RenderTexture* GetDeferredTemporary(int slot, int width, int height, int depthFormat, int colorFormat, int readWrite,
                                    const char* name);

// Makes `count` colour surfaces with the depth surface current; the viewport
// and flip follow `texture` (the render textures of the deferred paths all
// share the camera target's size).
void SetDeferredTargets(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* texture,
                        int flags);

// --- The loop and its scratch ----------------------------------------------------------------------

enum DeferredLoopFlags : std::uint8_t
{
    kDeferredUseReflections = 1u << 0,
    kDeferredAllowBatching = 1u << 1,
};

// Bits of a classified object's flag byte.
enum DeferredObjectFlags : std::uint8_t
{
    kDeferredObjectInShadowDistance = 1u << 0,
    kDeferredObjectForward = 1u << 1,
};

// How the shadow masks of lightmapped objects are drawn: not at all, into a
// fifth G-buffer target, or by sending lightmapped objects forward.
enum DeferredShadowMaskMode : int
{
    kShadowMaskNone = 0,
    kShadowMaskTarget = 1,
    kShadowMaskForward = 2,
};

class DeferredRenderLoop final : public GfxDeviceAsyncCommand::Arg
{
public:
    explicit DeferredRenderLoop(RenderLoopContext& context);
    // Waits for the jobs; drops the lightmap and context references.
    ~DeferredRenderLoop() override;

    RenderLoopContext* context = nullptr;                        // one reference
    SharedLightmapSettingsData* lightmapSettingsData = nullptr;  // one reference, or null
    LightmapRenderingData lightmapData;                          // what it holds (empty without it)
    dynamic_array<DrawItem> objects{kMemTempJobAlloc};           // sorted in place by the sort job
    dynamic_array<std::uint8_t> objectFlags =
        dynamic_array<std::uint8_t>(kMemTempJobAlloc);  // DeferredObjectFlags, by position
    MinMaxAABB receiverBounds;                          // shadow receivers within the distance
    std::uint8_t forwardReceiversInRange = 0;           // stored atomically by the classification
    dynamic_array<DrawItem>* forwardList = nullptr;     // the caller's
    dynamic_array<std::uint32_t> objectOrder = dynamic_array<std::uint32_t>(kMemTempJobAlloc);
    LightLayerStencilMap layerStencilMap;
    Vector4f lightmapDecodeValues{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4f dynamicLightmapDecodeValues{0.0f, 0.0f, 0.0f, 0.0f};
    LightingEnvironment lightingEnvironment;
    std::uint8_t loopFlags = kDeferredAllowBatching;

    // What the jobs read besides: the distance sort flag, the shadow
    // distance and the camera's view axis of the classification.
    bool distanceSort = true;
    float shadowDistance = 0.0f;
    Vector3f viewAxis{0.0f, 0.0f, 1.0f};
    JobFence sortFence;
    JobFence classifyFence;
};

class DeferredRenderLoopScratch final : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    DeferredRenderLoopScratch(DeferredRenderLoop& loop, const ShaderPassState& passContext);
    ~DeferredRenderLoopScratch() override;
    // Drops the loop reference.
    void Finish() override;

    ShaderPassState passContext;  // a private copy
    const DeviceStencilState* stencilState = nullptr;
    DeferredRenderLoop* loopRef = nullptr;  // one reference until Finish
    int shadowMaskMode = kShadowMaskNone;
    bool mainLightMode1 = false;  // the main light's lightmap mode is 1
    std::uint32_t begin = 0;      // positions in the loop's objectOrder
    std::uint32_t end = 0;
};

// --- Jobs and steps ----------------------------------------------------------------------------------

// Whether opaque objects sort near to far: camera sort mode 1 always, 0
// unless the GPU removes hidden surfaces itself, any other mode never.
bool UsesOpaqueDistanceSort(int cameraOpaqueSortMode, bool gpuRemovesHiddenSurfaces);
// Whether the GPU removes hidden surfaces itself (tile-based deferred GPUs).
bool GpuRemovesHiddenSurfaces();
// The shadow-mask mode: 0 without a shadow-mask flag in the cull, else 1
// with at least five colour targets and 2 with fewer.
int ChooseShadowMaskMode(bool shadowMaskFlags, int colorTargetCount);

// The run-time shader's per-kind sub-shader indices the deferred paths draw
// with: light pre-pass and deferred shading.
inline constexpr int kLightPrePassPassType = 3;
inline constexpr int kDeferredShadingPassType = 4;
// The item's sub-shader for a pass type: its own (a replacement's) or the
// shader's default one of the type; -1 without.
int GetDeferredSubShader(const DrawItem& item, int passType);

// Whether the renderer receives shadows (bit 8 of its flags).
bool ReceivesDeferredShadows(const VisibleRenderer& renderer);
// Within the shadow distance unless the view depth and the view depth less
// the box's reach along the view axis both exceed it.
bool IsWithinDeferredShadowDistance(float viewDepth, const AABB& bounds, const Vector3f& viewAxis,
                                    float shadowDistance);

// The job bodies: `loop` a DeferredRenderLoop, `scratch` the classification
// DeferredRenderLoopScratch over all objects.
void SortDeferredObjects(void* loop);
void ClassifyDeferredObjects(void* scratch);

// Draws the forward objects' shadow-caster passes into G-buffer target 0's
// colour and the camera's depth (only receivers with a caster pass unless
// the camera asked for a depth texture).
void RenderForwardCastersIntoDepth(RenderLoopContext& context, RenderTexture* target,
                                   const dynamic_array<DrawItem>& forwardObjects, RenderSurfaceBase* colorSurface,
                                   RenderSurfaceBase* depthSurface, bool depthTextureRequested);
// On OpenGL ES 3 and desktop OpenGL: the current depth surface copied into
// "Deferred Depth" (slot 5, width x height, the camera target's depth
// format), which becomes the depth texture; elsewhere nothing changes.
void ResolveDeferredDepth(GfxDevice& device, int width, int height, int depthFormat, RenderTexture*& depthTexture,
                          TextureID& depthTextureID, bool& depthCopied);
// The "Camera DepthNormals" texture (slot 4) made from the G-buffer and
// published; null without the combine shader.
RenderTexture* BuildDepthNormalsTexture(int width, int height);
// Low dynamic range: the lighting target decoded into the camera target
// through the deferred-shading material's pass 1, between events 8 and 9.
void FinalDeferredPass(DeferredRenderLoop& loop, const DeferredCameraTarget& target, RenderTexture* lightTarget,
                       Material& material);

// The deferred-shading material (built-in shader 0, at least 2 passes), or null.
Material* GetDeferredShadingMaterial();

// --- Steps both deferred paths share ------------------------------------------------------------------

// The render's visible lights: the scene's (the cull's without a scene).
const VisibleLightList& GetDeferredSceneLights(const RenderLoopContext& context, const CullResults& results);
// "ombra_ShadowFadeCenterAndType" from the cull's shadow record; answers the
// light shadow data vector of strength 1.
Vector4f SetDeferredShadowFade(const RenderLoopContext& context, const CullResults& results);
// "ombra_Ambient": the render settings' ambient colour, linear in linear space.
void SetDeferredAmbient();
void SetDeferredLightmapFade(const Vector4f& value);
bool IsMainLightShadowedDirectional(const VisibleLightList& lights);
// "_CameraDepthTexture" and "_LastCameraDepthTexture" by texture id and size.
void PublishDeferredDepthTexture(TextureID depthTextureID, int width, int height);
// The texture id of the camera target's depth, 0 when it has none to sample.
TextureID GetCameraDepthTextureID(const DeferredCameraTarget& target);
// The camera target current again, its stencil cleared when the camera
// asks, the view matrix and winding back to the camera's.
void FinishDeferredRender(const RenderLoopContext& context, const DeferredCameraTarget& target);

// --- The entry -----------------------------------------------------------------------------------------

struct DeferredPathOutput
{
    RenderTexture* depthTexture = nullptr;         // G-buffer target 0, the "Deferred Depth" copy, or null
    RenderTexture* depthNormalsTexture = nullptr;  // null unless the camera asked for it
    bool depthCopied = false;
};

// The entry of the render-loop dispatch for rendering path 3 (see the
// contract); `forwardObjects` receives what the forward loop must draw.
DeferredPathOutput RunDeferredShading(RenderLoopContext& context, const dynamic_array<DrawItem>& opaqueObjects,
                                      dynamic_array<DrawItem>& forwardObjects, CullResults& results);
