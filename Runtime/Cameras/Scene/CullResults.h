#pragma once
// CullResults: one camera cull's output, consumed by its render: the visible
// indices of every culled renderer list, the visible renderers gathered per
// renderer type and those that want "OnWillRenderObject", the visible and
// shadowed lights, and the frame's shared scene snapshot.
//
// Contract:
// - Made and destroyed on the main thread. The work scheduled for a record
//   (renderer culling, the gathering of visible renderer lists, light
//   culling, each shadowed light's caster culling) runs on jobs that write
//   only into the record; the main thread reads it after waiting on the
//   fences. Destruction waits for every fence before it frees anything.
// - Arrays are allocated with TempJobAlloc.
// - The shared scene snapshot is reference counted and may outlive the
//   record (the render loop holds it); it waits for its own fence before it
//   goes.
// - Render nodes, visible lights and probe data are filled by the node
//   queue and light culling that build on this record; until then the
//   snapshot and the light arrays stay empty.
//
// Sections: shadowed lights; the shared scene; the record; jobs.

#include <cstdint>

#include "Runtime/Cameras/Lighting/VisibleLights.h"
#include "Runtime/Cameras/Probes/ReflectionProbes.h"
#include "Runtime/Cameras/Scene/RenderNodeQueue.h"
#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/MeshRendering/Renderer/SortingGroupRegistry.h"
#include "Runtime/RenderLoops/Culling/ShadowCullData.h"

class Shader;

// --- Shadowed lights --------------------------------------------------------

// A visible light that casts shadows; shadow-caster culling fills its caster
// lists and bounds.
struct ShadowedLight
{
    int visibleLightIndex = 0;
    CullingParameters cullingParameters;
    IndexList visibleCasters[kSceneCullingListCount];
    MinMaxAABB casterBounds;
    JobFence fence;
};

// --- The shared scene -------------------------------------------------------

// What the render loops keep with a shared scene (the per-renderer light
// lists): theirs to make, destroyed with the scene after its fence.
class SharedSceneLoopData
{
public:
    virtual ~SharedSceneLoopData() = default;
};

// The frame's scene data as the render loop reads it: the camera's visible
// renderers as render nodes (the render loops' visible-renderer records), in
// culling order, and the visible lights.
class SharedRendererScene : public SharedObject
{
public:
    SharedRendererScene() = default;
    // Waits for the per-renderer light job first.
    ~SharedRendererScene() override;

    JobFence fence;  // the per-renderer light job of the snapshot
    // Made by the render loops' light culling (null: none).
    SharedSceneLoopData* loopData = nullptr;
    // The results' visible lights, each with one more reference.
    VisibleLightList visibleLights;
    // The reflection probes as this frame sees them (GetRendererReflectionProbeBlend).
    ReflectionProbesCullingData reflectionProbes;
    // The visible renderers' nodes, built when the snapshot is made.
    RenderNodeQueue renderNodes;
    // The sort points renderers' override indices select: the sorting-group
    // registry's as the scene was made.
    dynamic_array<SortPointOverride> sortPointOverrides{kMemTempJobAlloc};
};

// --- The record -------------------------------------------------------------

enum CullResultsFence : int
{
    kCullFenceRenderers = 0,
    kCullFenceVisibleLists,
    kCullFenceLights,
    kCullFenceShadowSetup,
    kCullFenceOther,
    kCullFenceCount
};

struct CullResults
{
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // The five per-list visible index arrays, one index per list entry.
    void AllocateVisibleIndexArrays(const int listSizes[kSceneCullingListCount]);
    // The snapshot, made on the first request; the caller takes no reference.
    SharedRendererScene& GetSharedRendererScene();
    // Waits for every fence of the record (not the shadowed lights').
    void WaitForAllFences();

    JobFence fences[kCullFenceCount];
    // The lists the cull ran over (what the output's indices index), kept
    // for the render-node build; the renderer scene keeps them in place
    // while the camera renders.
    SceneCullingInput sceneCullingInput;
    SceneCullingOutput sceneCullingOutput;
    // What the camera's cull filled in besides: its parameters, the path
    // and the replacement tag of the render, and whether the cull finished
    // (a render skips results that were not culled).
    CullingParameters cullingParameters;
    int renderingPath = 0;
    bool cullLights = false;
    bool isCulled = false;
    int replacementTagID = 0;
    dynamic_array<BaseRenderer*> visibleRenderersByType[kRendererTypeCount];
    dynamic_array<BaseRenderer*> willRenderObjectRenderers;
    // Filled by the light culling; read after kCullFenceLights.
    VisibleLightList visibleLights;
    dynamic_array<std::int32_t> lightIndices;
    dynamic_array<ShadowedLight*> shadowedLights;
    // Light culling found a light whose shadows are collected in screen space.
    bool needsScreenSpaceShadows = false;
    // Shadow-caster culling: on when the camera prepared shadowCullData for
    // this cull (realtime shadows on and within reach); whether the casters'
    // bounds are gathered; whether lights with a shadow-mask channel count
    // as partly baked (their lightmapped casters are left out).
    bool shadowCastingEnabled = false;
    bool computeShadowCasterBounds = true;
    bool useShadowMaskChannel = false;
    ShadowCullData shadowCullData;
    // The replacement shader the cull was made with (null: none).
    Shader* replacementShader = nullptr;
    SharedRendererScene* sharedScene = nullptr;
};

// --- Jobs -------------------------------------------------------------------

inline constexpr int kVisibleListMinRenderersPerJob = 500;

// After the renderer culling fence: collects the visible renderers of the
// culled lists (`lists`, read until the gathering's fence is done) whose
// type has visibility callbacks, per type, and those that want
// "OnWillRenderObject".
void ScheduleVisibleRendererLists(CullResults& results, const SceneCullingInput& lists);
// With the renderer scene locked against changes, in order.
void SendWillRenderObject(const dynamic_array<BaseRenderer*>& renderers);
// Light culling for the record: the directional records at once, the spot
// and point ones on jobs; the results' light fence is done when the visible
// lights and their shadowed lights are complete. Moved lights are refreshed
// first. False when there is nothing to cull (no lights and no light-culling
// callback registered). Either way the record starts with no visible light.
bool ScheduleLightCulling(const LightCullingParameters& params, CullResults& results);
