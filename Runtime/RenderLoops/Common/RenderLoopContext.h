#pragma once
// RenderLoopContext: the state of one camera render that every render loop
// and every job of that render reads: the camera snapshot, the sort
// settings, the visible renderers and the opaque and transparent DrawItem
// lists built from them.
//
// Contract:
// - BeginCameraRenderLoop makes the context (count 1, the holder's) on the
//   main thread and stores it in the camera's CameraRenderLoop; each loop
//   object and scratch that reads it takes one more reference and drops it
//   with ReleaseSharedObject(context, kMemTempJobAlloc) when it is done.
//   EndCameraRenderLoop drops the holder's. The last release frees both draw
//   lists and the reference to the visible renderers.
// - The main thread writes the context while it builds the draw lists
//   (RunCameraRenderLoop); after that it is read-only, so sort jobs and draw
//   parts read it without locks.
// - DrawItems index the visible renderers of the context's list; the list is
//   kept alive by the context.
//
// Sections: draw items; the camera snapshot; the context; sorting helpers.

#include <cstdint>

#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/GfxDevice/RenderNode.h"

class Camera;
class CameraRenderLoop;
class SharedMaterialData;
class Shader;
class ShadowMapCache;
struct RendererLightLists;

// --- Draw items --------------------------------------------------------------------------------

// Queues up to this one draw in the opaque list; above it in the transparent one.
inline constexpr int kLastOpaqueRenderQueue = 2500;

// Bits 12-31 of a renderer's override word: its sort-point override index.
inline constexpr int kSortPointOverrideShift = 12;
inline constexpr std::uint32_t kNoSortPointOverride = 0xFFFFF;

// Bits 6 and 7 of a renderer's flags both set (shadows only): the loops draw
// nothing of it.
inline constexpr std::uint32_t kRendererShadowsOnlyBits = 0xC0;

// One material slot of one visible renderer: the unit every loop sorts and
// draws.
struct DrawItem
{
    // The material's shared data (the replacement shader, when one is
    // active, is the context's: `subShaderIndex` says which of its
    // sub-shaders draws this item).
    SharedMaterialData* materialData = nullptr;
    std::uint32_t batchKey = 0;  // bits 0-19 the renderer's batch value, 20-31 the material's
    std::uint32_t rendererIndex = 0;
    std::int16_t renderQueue = 0;
    std::uint16_t subMesh = 0;
    std::int16_t subShaderIndex = -1;  // -1 without a replacement shader
    std::uint16_t materialSlot = 0;
    float sortDistance = 0.0f;
    float viewDepth = 0.0f;             // the negated view-space depth of the sort point
    std::uint32_t staticBatchWord = 0;  // low 16 bits the sub-mesh, high 16 the static-batch index
    std::int32_t sortGroup = 0;
    std::uint32_t overrideWord = 0;
};

// --- The camera snapshot ----------------------------------------------------------------------

// The camera's values as they were when the render started, so that jobs
// read this render's values while the main thread moves on.
struct RenderLoopCameraSnapshot
{
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Vector3f position{0.0f, 0.0f, 0.0f};
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    bool orthographic = false;
    std::uint32_t cullingMask = 0xFFFFFFFFu;
};

// Transparency sort modes.
enum TransparencySortMode : int
{
    kTransparencySortDefault = 0,
    kTransparencySortPerspective = 1,
    kTransparencySortOrthographic = 2,
    kTransparencySortCustomAxis = 3,
};

// --- The context ---------------------------------------------------------------------------------

class RenderLoopContext : public ThreadSharedObject
{
public:
    RenderLoopContext();
    // Releases the visible renderers and frees both draw lists.
    ~RenderLoopContext() override;

    // The renderers' records and how many there are (callback nodes after them).
    const VisibleRenderer* GetRenderers() const { return renderers; }
    std::uint32_t GetRendererCount() const { return rendererCount; }

    Camera* camera = nullptr;
    RenderLoopCameraSnapshot snapshot;
    ShadowMapCache* shadowMapCache = nullptr;

    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    float cameraValues[4] = {};  // near, far, orthographic size, field of view
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    Vector3f transparencySortAxis{0.0f, 0.0f, 1.0f};
    int transparencySortMode = kTransparencySortPerspective;
    bool skipCallbackNodes = false;
    bool replacementActive = false;
    int renderStage = 2;

    // The visible renderers (one reference held by the context).
    SharedRendererScene* visibleList = nullptr;
    const VisibleRenderer* renderers = nullptr;
    std::uint32_t rendererCount = 0;
    std::uint32_t extraNodeCount = 0;
    const SortPointOverride* sortPointOverrides = nullptr;
    std::uint32_t sortPointOverrideCount = 0;
    // The per-renderer light lists (null: none scheduled); read after
    // SyncFence on their fence.
    const RendererLightLists* lightLists = nullptr;

    dynamic_array<DrawItem> opaqueItems;
    dynamic_array<DrawItem> transparentItems;

    // The replacement shader and tag of the render (null and 0: none); the
    // depth pass uses an empty one of its own.
    Shader* replacementShader = nullptr;
    std::int32_t replacementTag = 0;

    CameraRenderLoop* owner = nullptr;
};

// Makes the context of a render (count 1) and stores it in `loop`, with a
// reference to the camera's visible renderers. A context still held by the
// loop is released first.
RenderLoopContext* BeginCameraRenderLoop(Camera& camera, SharedRendererScene& visible, CameraRenderLoop& loop);
// Drops the holder's reference; nothing when the loop holds none.
void EndCameraRenderLoop(CameraRenderLoop& loop);

// --- Sorting helpers ----------------------------------------------------------------------------

// The sort distance of a point and its (not negated) view depth, by the
// context's sort mode; an unknown mode writes neither.
void ComputeSortDistance(const RenderLoopContext& context, const Vector3f& point, float& sortDistance, float& viewDepth,
                         float sortBias);

// The sub-mesh material slot `slot` draws: the first sub-mesh plus the slot,
// limited to the last sub-mesh of a static batch's range.
std::uint32_t GetSlotSubMesh(const VisibleRenderer& renderer, std::uint32_t slot);

// Fills every DrawItem list of the context from its visible renderers:
// opaque for queues up to 2500, transparent above.
void BuildDrawItems(RenderLoopContext& context);

// The keys of the opaque order, first to last (the sort distance last): -1
// when `a` draws first, 1 when `b` does, 0 when every key is equal.
int CompareOpaqueDrawItemKeys(const DrawItem& a, const DrawItem& b, const VisibleRenderer* renderers,
                              bool distanceSort);
// The opaque order: true when `a` draws before `b`. With `distanceSort`
// a coarse near-to-far bucket of the sort distance comes before the
// lightmap and batch keys.
bool CompareOpaqueDrawItems(const DrawItem& a, const DrawItem& b, const VisibleRenderer* renderers, bool distanceSort);

// The comparison object of the opaque order for the engine's sort.
struct OpaqueDrawItemOrder
{
    const VisibleRenderer* renderers = nullptr;
    bool distanceSort = false;
    bool operator()(const DrawItem& a, const DrawItem& b) const
    {
        return CompareOpaqueDrawItems(a, b, renderers, distanceSort);
    }
};
