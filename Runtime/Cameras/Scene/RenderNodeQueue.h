#pragma once
// RenderNodeQueue: the flat array of render nodes a camera's render loops draw
// from, and its build from the camera's culled renderer lists. Worker jobs
// turn the visible renderers into nodes through their type's preparation
// (RenderNode.h), the main thread then prepares the renderers the jobs
// deferred, and projector nodes come last.
//
// Contract:
// - Main thread: BeginPrepare schedules the build and returns its context;
//   EndPrepare waits for it, finishes it on the main thread and frees the
//   context. Between the two the queue may not be touched (its count stays
//   what it was: the new nodes are published by EndPrepare only, so a queue
//   cleared or destroyed in between never cleans up half-written nodes).
// - BeginPrepare with nothing visible returns null and leaves the queue as
//   it is; otherwise it first empties the queue of earlier nodes.
// - Jobs: each writes only its own node range, its own side-data block and
//   its deferred list, so the result does not depend on the number of
//   workers: the nodes come out in culling order, deferred ones after.
// - The queue owns its nodes: emptying or destroying it runs each node's
//   clean-up callback, then drops the node's counts of its property sheet,
//   shared geometry and materials. Node side data lives in the queue's
//   allocator until then.
//
// Sections: build input; the queue; projectors.

#include <cstddef>
#include <cstdint>

#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/MemoryPools/PageAllocator.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/RenderLoops/Culling/CullingFilters.h"

struct CullResults;
struct ProjectorEntry;
struct RenderNodeQueuePrepareContext;

// --- Build input ---------------------------------------------------------------------------------

// Flags of a build.
enum RenderNodePrepareFlags : std::uint32_t
{
    kPrepareProjectorNodes = 1u << 0,  // append the projectors' nodes
};

// At least this many visible renderers per job.
inline constexpr int kRenderNodeMinItemsPerJob = 128;

// What a build reads: the culled lists (in culling order), their visible
// indices, the LOD data the nodes' LOD groups index, and the camera's view
// of projectors. Read until EndPrepare returns.
struct RenderNodePrepareInput
{
    SceneCullingInput lists;
    const SceneCullingOutput* visible = nullptr;
    const LODDataSet* lodDataSets = nullptr;
    int lodDataSetCount = 0;
    bool wantsLightProbes = true;

    // Projectors by ascending key; with the current camera's culling mask and
    // whether it renders with a replacement shader.
    const ProjectorEntry* projectors = nullptr;
    std::size_t projectorCount = 0;
    std::uint32_t cameraCullingMask = 0xFFFFFFFFu;
    bool cameraHasReplacementShader = false;
};

// The input of a camera's own culling output.
RenderNodePrepareInput MakeRenderNodePrepareInput(const CullResults& results);

// --- The queue -------------------------------------------------------------------------------------

class RenderNodeQueue : public RenderNodeAppendQueue
{
public:
    explicit RenderNodeQueue(MemoryLabel label = kMemTempJobAlloc);
    ~RenderNodeQueue() override;
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Schedules the build (after `dependency` when not empty); null when
    // nothing is visible.
    static RenderNodeQueuePrepareContext* BeginPrepare(RenderNodeQueue& queue, const RenderNodePrepareInput& input,
                                                       std::uint32_t flags, JobFence dependency = JobFence());
    // Finishes the build and frees the context; whether the node count
    // changed (false for null).
    static bool EndPrepare(RenderNodeQueuePrepareContext* context);

    // Releases every node and the side data; the array is kept.
    void Clear();

    RenderNode* GetNodes() { return m_Nodes; }
    const RenderNode* GetNodes() const { return m_Nodes; }
    std::uint32_t GetNodeCount() const { return m_Count; }
    RenderNode& GetNode(std::uint32_t index) { return m_Nodes[index]; }
    const RenderNode& GetNode(std::uint32_t index) const { return m_Nodes[index]; }
    // Nodes of renderers; the projector nodes follow them.
    std::uint32_t GetJobNodeCount() const { return m_JobNodeCount; }
    std::uint32_t GetExtraNodeCount() const { return m_ExtraNodeCount; }
    PageAllocator& GetAllocator() { return m_Allocator; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }

    // Nodes appended on the main thread outside a build (a command buffer's
    // draws): default nodes after the existing ones, released with them.
    std::uint32_t AppendRenderNodes(std::uint32_t count) override;
    RenderNode* GetRenderNodes() override { return m_Nodes; }
    std::uint32_t GetRenderNodeCount() const override { return m_Count; }
    PageAllocator& GetNodeAllocator() override { return m_Allocator; }

private:
    friend struct RenderNodeQueuePrepareContext;

    static constexpr std::uint64_t kNotOwned = std::uint64_t(1) << 63;

    // Room for `count` nodes (never shrinks).
    void Reserve(std::uint64_t count);
    void ReleaseNodes();

    RenderNode* m_Nodes = nullptr;
    MemoryLabel m_Label;
    std::uint32_t m_Count = 0;
    std::uint64_t m_Capacity = 0;
    PageAllocator m_Allocator;
    std::uint32_t m_JobNodeCount = 0;
    std::uint32_t m_ExtraNodeCount = 0;
};

// BeginPrepare and EndPrepare at once, over a camera's culling output.
bool PrepareRenderNodeQueue(const CullResults& results, std::uint32_t flags, RenderNodeQueue& queue);
bool PrepareRenderNodeQueue(const RenderNodePrepareInput& input, std::uint32_t flags, RenderNodeQueue& queue);

// The preparation of types that register none: every item of the run is
// left to the main thread, except those whose scene node is being removed.
void DefaultPrepareRenderNodes(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, std::uint32_t count);
// On the main thread: each renderer writes its own node.
int DefaultFlattenRenderNodes(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, std::uint32_t count,
                              std::uint32_t outputIndex);

// The cross-fade value of a scene node: from its LOD data set's group when
// it is in a LOD group with a mask, else 0.
float ComputeLODFade(const RendererSceneNode& node, const LODDataSet* sets, int setCount);

// --- Projectors --------------------------------------------------------------------------------------

// What a projector provides to the queue (the camera registry keeps them by
// key; no projector component exists in this program).
struct ProjectorData
{
    std::int32_t materialID = 0;
    std::int32_t layer = 0;          // its game object's layer
    std::uint32_t ignoreLayers = 0;  // receivers on these layers are skipped
    Matrix4x4f worldToLocal;         // the projector transform's, without scale
    bool orthographic = false;
    float orthographicSize = 10.0f;
    float fieldOfView = 60.0f;  // degrees
    float aspectRatio = 1.0f;
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
};

struct ProjectorEntry
{
    std::int32_t key = 0;
    const ProjectorData* projector = nullptr;
};

struct ProjectorMatrices
{
    Matrix4x4f projector;  // into the projector's texture space
    Matrix4x4f distance;   // depth over the far distance
    Matrix4x4f clip;       // depth between the near and far planes, 0..1
    Matrix4x4f frustum;    // whose planes find the receivers
};

ProjectorMatrices ComputeProjectorMatrices(const ProjectorData& projector);

// Adds the projector's node at `index` when it resolves, the camera sees
// it and some node of the queue receives it; answers the nodes added (0 or
// 1).
int AddProjectorNode(std::int32_t key, std::uint32_t index, const ProjectorData& projector, RenderNodeQueue& queue,
                     PageBlock& memory, const RenderNodePrepareInput& input);
