#pragma once
// RendererScene: the one process-wide table of every renderer that takes
// part in culling, one node and one world box per renderer at the same index
// (its scene handle), so that culling jobs walk flat arrays.
//
// Contract:
// - Main thread only, except that culling jobs read the node and bounds
//   arrays while the main thread keeps the scene iterating (SetIterating):
//   while the iteration depth is above 0 additions and removals are recorded
//   (a removed node only gets its removal-pending flag) and take effect in
//   ApplyPendingChanges, so the arrays neither move nor reallocate under the
//   jobs.
// - The first GetStaticRendererCount nodes are the static part (fixed by the
//   baked occlusion data; removing one leaves a hole with a null renderer).
//   No occlusion system is registered in this program, so the static part is
//   empty unless set for a test. Dynamic nodes follow and stay dense:
//   removing one moves the last node into its slot.
// - A renderer keeps its own scene handle; the scene rewrites it through the
//   client whenever it moves a node.
// - What the scene does to a renderer (rewrite its handle, became visible or
//   invisible, re-add it, keep its previous matrix, release an intermediate
//   renderer, the updates before culling, what the visible-list gathering
//   asks of it) goes through the installed
//   RendererSceneClient (the one over Renderer is installed with the scene,
//   RendererSceneHooks.h; tests install their own); while none is installed
//   those steps do nothing.
// - Visibility byte per node: bit 0 visible this frame, bit 1 visible last
//   frame, bit 2 became-visible sent this frame.
//
// Sections: nodes and culling lists; the client; the scene; access.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/RenderLoops/Culling/CullingFilters.h"

class BaseRenderer;
class IntermediateRenderer;

// --- Nodes and culling lists ------------------------------------------------

struct RendererSceneNode
{
    BaseRenderer* renderer = nullptr;  // null: a hole
    std::int32_t layer = 0;
    std::int32_t staticIndex = -1;  // index in the occlusion data, -1 none
    std::uint8_t lodMask = 0;
    std::uint8_t lodDataSet = 0;
    std::uint32_t flags = 0;  // LOD group, scene flag, removal pending, shadow casting mode (CullingFilters.h)
};

// The renderer lists a camera culls, in this order.
enum SceneCullingList : int
{
    kCullStaticRenderers = 0,
    kCullDynamicRenderers,
    kCullSceneIntermediateRenderers,
    kCullCameraIntermediateRenderers,
    kCullTerrainRenderers,
    kSceneCullingListCount
};

// One list to cull: nodes and their world boxes (absent when nodes is null).
struct SceneCullingInputList
{
    const RendererSceneNode* nodes = nullptr;
    const AABB* bounds = nullptr;
    int size = 0;
};

struct SceneCullingInput
{
    SceneCullingInputList lists[kSceneCullingListCount];
};

// Per list the visible node indices (storage for every node of the list).
// Indices of the dynamic list are relative to the static count.
struct SceneCullingOutput
{
    IndexList lists[kSceneCullingListCount];
};

// --- The client -------------------------------------------------------------

class RendererSceneClient
{
public:
    virtual ~RendererSceneClient() = default;
    // The scene moved the renderer's node: its new handle (-1: removed).
    virtual void SetSceneHandle(BaseRenderer& renderer, int handle) = 0;
    virtual int GetSceneHandle(const BaseRenderer& renderer) = 0;
    // Sets the renderer's visible flag and sends "OnBecameVisible".
    virtual void BecameVisible(BaseRenderer& renderer) = 0;
    // Clears the visible flag and sends "OnBecameInvisible".
    virtual void BecameInvisible(BaseRenderer& renderer) = 0;
    // Re-runs the renderer's add-to-scene step (which calls AddRenderer).
    virtual void AddToScene(BaseRenderer& renderer) = 0;
    // Copies the current world matrix into the previous one when the
    // renderer's last transform update was in `frame`.
    virtual void StorePreviousMatrix(BaseRenderer& renderer, std::int32_t frame) = 0;
    virtual void ReleaseIntermediateRenderer(IntermediateRenderer& renderer) = 0;
    // The renderer's type (its flags' low 6 bits, 0-63).
    virtual int GetRendererType(const BaseRenderer& renderer) = 0;
    // Whether the renderer's game object listens to "OnWillRenderObject".
    virtual bool WantsWillRenderObject(const BaseRenderer& renderer) = 0;
    // Sends "OnWillRenderObject" to the renderer's game object.
    virtual void SendWillRenderObject(BaseRenderer& renderer) = 0;
    // The renderer-type updates and bounds refresh, then the light-probe
    // proxy volumes, before anything is culled.
    virtual void UpdateRenderersBeforeCulling() = 0;
};

extern InstalledSlot<RendererSceneClient> g_RendererSceneClient;

// --- The scene --------------------------------------------------------------

class RendererScene
{
public:
    struct IntermediateEntry
    {
        IntermediateRenderer* renderer = nullptr;
        std::uintptr_t words[2] = {0, 0};
    };
    struct PendingAddition
    {
        BaseRenderer* renderer = nullptr;  // null: cancelled, skipped
        bool addBeforeRemovals = true;
    };

    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // The new scene handle, or -1 when the addition is deferred.
    int AddRenderer(BaseRenderer* renderer, std::int32_t layer);
    // The renderer that occupied the node (null for an invalid handle,
    // reported as "Invalid SceneHandle").
    BaseRenderer* RemoveRenderer(int handle);
    // Cancels a deferred addition of the renderer.
    void RemovePendingRenderer(BaseRenderer* renderer);

    void SetIterating(bool begin);
    bool IsIterating() const { return m_IterationDepth > 0; }
    void PrepareForCulling();
    void ApplyPendingChanges();

    // After a camera's culling: bit 0 for every listed node, then
    // "OnBecameVisible" for the nodes not visible last frame.
    void NotifyBecameVisible(const SceneCullingOutput& visible);
    // End of the frame's rendering: "OnBecameInvisible" for the nodes seen
    // last frame and not this one; shifts this frame into last frame.
    void NotifyBecameInvisible();

    void StorePreviousMatrices(std::int32_t frame);
    void ClearStaticRenderers();
    void RebuildStaticRenderers();
    // The occlusion system's object count; only tests set it here.
    void SetStaticRendererCount(int count) { m_StaticRendererCount = count; }

    void AddIntermediateRenderer(IntermediateRenderer* renderer, const AABB& bounds);
    // Releases the intermediate renderers from index `first` on.
    void ClearIntermediateRenderers(int first = 0);

    // --- access (culling reads the arrays in place) ---------------------------
    RendererSceneNode* GetNodes() { return m_Nodes.data(); }
    const RendererSceneNode* GetNodes() const { return m_Nodes.data(); }
    AABB* GetBounds() { return m_Bounds.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    const std::uint8_t* GetVisibility() const { return m_Visibility.data(); }
    int GetRendererCount() const { return int(m_Nodes.size()); }
    int GetStaticRendererCount() const { return m_StaticRendererCount; }
    int GetDynamicRendererCount() const { return GetRendererCount() - m_StaticRendererCount; }
    const RendererSceneNode* GetDynamicNodes() const { return m_Nodes.data() + m_StaticRendererCount; }
    const AABB* GetDynamicBounds() const { return m_Bounds.data() + m_StaticRendererCount; }
    int GetIntermediateRendererCount() const { return int(m_Intermediate.size()); }
    const IntermediateEntry* GetIntermediateRenderers() const { return m_Intermediate.data(); }
    const AABB* GetIntermediateBounds() const { return m_IntermediateBounds.data(); }
    const dynamic_array<PendingAddition>& GetPendingAdditions() const { return m_PendingAdditions; }
    const dynamic_array<std::int32_t>& GetPendingRemovals() const { return m_PendingRemovals; }

    // The static and dynamic lists of a culling input.
    void FillCullingInput(SceneCullingInput& input) const;

private:
    void RemoveNow(int handle);
    void ReaddPending(bool addBeforeRemovals);

    dynamic_array<IntermediateEntry> m_Intermediate;
    dynamic_array<AABB> m_IntermediateBounds;
    dynamic_array<PendingAddition> m_PendingAdditions;
    dynamic_array<std::int32_t> m_PendingRemovals;
    dynamic_array<RendererSceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<std::uint8_t> m_Visibility;
    int m_StaticRendererCount = 0;
    std::int32_t m_IterationDepth = 0;
    bool m_StaticRebuildRequested = false;
};

// Visibility bits of a node.
inline constexpr std::uint8_t kVisibleThisFrame = 1u << 0;
inline constexpr std::uint8_t kVisibleLastFrame = 1u << 1;
inline constexpr std::uint8_t kBecameVisibleSent = 1u << 2;

// The process-wide scene: it exists from the engine's static initialisation
// to its static clean-up (null outside).
RendererScene* GetRendererScenePtr();
// Makes the scene (with the cameras' hooks, RendererSceneHooks.h) and
// destroys it; the static initialisation and clean-up call them, and tests
// that need the scene without the whole engine.
void CreateRendererScene();
void DestroyRendererScene();
RendererScene& GetRendererScene();

// The renderer-side updates before anything is culled (camera rendering and
// two player-loop steps call it).
void UpdateRenderersBeforeCulling();
