#pragma once
// The render node: one self-contained record per drawable of a camera's frame
// (matrices, bounds, renderer settings, materials, geometry handle and the
// callbacks that draw and release it), and the per-renderer-type table that
// says how a type's visible renderers become nodes.
//
// Contract:
// - Nodes live in the node queue the cameras fill (RenderNodeQueue); the
//   render loops draw from them and the device's batching reads them. A node
//   is written once, by the job or the main-thread pass that prepares it, and
//   only read afterwards until the queue releases it.
// - A node owns one count of each shared record it names: the property sheet
//   (when set), the shared geometry (when set) and the shared material data of
//   every entry of its material list. The queue drops them when it empties;
//   the node's clean-up callback (when set) runs first and drops what its
//   custom data holds.
// - Draw callbacks run on the thread that renders, with the node array of the
//   queue; clean-up may run on any thread.
// - Renderer types register their preparation with RegisterRenderNodeType at
//   start-up (main thread, before the first camera renders); types without an
//   entry use the queue's defaults. The table is read from job threads while
//   nodes are prepared and never changes then.

#include <cstdint>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector4.h"

class BaseRenderer;
class LabelledSharedObject;
struct InstancingLayout;
class SharedMaterialData;
class ShaderPropertySheet;
struct PageBlock;
struct RenderNode;

// Renderer types (the low 6 bits of a renderer's flags word) that may have a
// node preparation of their own.
constexpr int kRenderNodeTypeCount = 16;
constexpr uint32_t kRendererTypeMask = 0x3F;

// Sort key and sorting-group word of a renderer that sets neither.
constexpr uint32_t kDefaultRendererSortKey = 0x80008000u;
constexpr uint32_t kNoSortingGroup = 0xFFFFF000u;
constexpr uint16_t kNoLightmapIndex = 0xFFFF;

// A renderer's transform as the render side uses it.
struct TransformInfo
{
    int32_t transformUpdateFrame = -1;  // renderer-kind table frame of the last update, -1 never
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    Matrix4x4f prevWorldMatrix = Matrix4x4f::identity;  // for motion vectors
    AABB worldAABB;
    AABB localAABB;
    int32_t transformType = 0;  // bit 1 non-uniform scale, bit 2 odd negative scale
};

// The renderer settings a node copies from its renderer.
struct RendererNodeSettings
{
    uint16_t firstSubMesh = 0;  // static batch: first sub-mesh of the combined mesh
    uint16_t subMeshCount = 0;  // static batch: sub-mesh count, 0 = not batched
    uint32_t sortKey = kDefaultRendererSortKey;
    uint32_t sortingGroup = kNoSortingGroup;
    ShaderPropertySheet* propertySheet = nullptr;  // counted; null = none
    Vector4f lightmapST{1.0f, 1.0f, 0.0f, 0.0f};
    Vector4f lightmapSTDynamic{1.0f, 1.0f, 0.0f, 0.0f};
    uint16_t lightmapIndex = kNoLightmapIndex;
    uint16_t lightmapIndexDynamic = kNoLightmapIndex;
    uint32_t rendererFlags = 0;                      // kind in bits 0-5, then the renderer's settings
    LabelledSharedObject* sharedGeometry = nullptr;  // counted; null = none
};

// One entry of a node's material list.
struct RenderNodeMaterial
{
    SharedMaterialData* sharedMaterialData = nullptr;  // counted
    int32_t customRenderQueue = -1;                    // -1: the shader's queue
};

// Probe data of a node.
struct RenderNodeProbes
{
    int16_t lightProbeProxyVolumeIndex = -1;
    // The reflection-probe anchor: the probe index it selects (-1 none) and
    // that probe's importance; the bounds the probes are blended over (the
    // renderer's, centred on an anchor without a probe).
    int16_t reflectionProbeIndices[2] = {-1, -1};
    AABB reflectionProbeBounds;
    float reflectionProbeBlend[2] = {0.0f, 0.0f};
    uint32_t lightProbeUsage = 0;                   // what the node uses: 0 off, 1 blend probes, 2 proxy volume
    const float* lightProbeCoefficients = nullptr;  // owned by the frame, null = none
    int32_t lightProbeTetrahedron = -1;
};

// The arguments a node's draw callbacks receive besides the node array.
struct RenderNodeDrawArgs
{
    uint32_t channels = 0;  // vertex channels the applied pass reads
    int32_t instanceCount = 1;
    // Batches: whether the renderer kind may merge the items into one draw
    // (dynamic batching allowed and not suppressed), and whether the pass
    // draws procedurally instanced geometry.
    bool dynamicBatching = false;
    bool procedural = false;
    // The applied pass's per-instance layout while it is drawn instanced
    // (null otherwise): the batch is then drawn with instanced draws.
    const InstancingLayout* instancing = nullptr;
};

// One item of a batched draw: a node and the sub-mesh it draws.
struct RenderNodeBatchItem
{
    uint32_t node = 0;
    int32_t subMesh = 0;
};

using RenderNodeDrawCallback = void (*)(const RenderNode* nodes, uint32_t nodeIndex, int subMeshIndex,
                                        const RenderNodeDrawArgs& args);
using RenderNodeDrawBatchCallback = void (*)(const RenderNode* nodes, const RenderNodeBatchItem* items,
                                             uint32_t itemCount, const RenderNodeDrawArgs& args);
using RenderNodeCleanupCallback = void (*)(RenderNode* nodes, uint32_t nodeIndex);

// Node kinds.
constexpr uint32_t kRenderNodeRenderer = 0;
constexpr uint32_t kRenderNodeProjector = 1;

// Batching flags of a node.
constexpr uint32_t kRenderNodeBatchable = 1u << 0;          // the node draws through the batching paths
constexpr uint32_t kRenderNodeInstancingRequest = 1u << 1;  // the loops may draw it instanced (their request bit)

// The fields are the union of what the node queue fills, the render loops
// read (as their visible-renderer record) and the device and meshes read.
struct RenderNode
{
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    Matrix4x4f prevWorldMatrix = Matrix4x4f::identity;
    AABB worldAABB;
    AABB localAABB;
    int32_t transformType = 0;
    RendererNodeSettings settings;
    uint32_t nodeKind = kRenderNodeRenderer;
    int32_t layer = 0;
    uint32_t materialCount = 0;
    float lodFade = 0.0f;
    uint32_t geometryCounts[2] = {0, 0};  // taken from the shared geometry
    RenderNodeProbes probes;
    RenderNodeMaterial* materials = nullptr;  // materialCount entries, in the queue's node memory
    void* customData = nullptr;               // the renderer type's record, in the queue's node memory
    uint32_t meshKey = 0;                     // the mesh's unique id (mesh renderers)
    uint32_t batchingFlags = 0;
    RenderNodeDrawCallback draw = nullptr;
    RenderNodeDrawBatchCallback drawBatch = nullptr;
    RenderNodeCleanupCallback cleanup = nullptr;
    int32_t instanceID = 0;  // the renderer component's, 0 for intermediate renderers
    BaseRenderer* renderer = nullptr;

    // What the render loops keep per node while they sort and batch (the
    // sort group and the sort-point override word are the settings' sort key
    // and sorting group).
    int32_t renderQueue = 0;       // callback nodes: the queue at which the node is called
    int32_t staticBatchIndex = 0;  // index of its static batch
    float sortBias = 0.0f;         // added to the distance when sorting
    uint32_t batchValue = 0;       // the renderer's part of the batch key
    uint32_t propertyBlockID = 0;  // instancing compatibility id of the property sheet, 0 none
    uint16_t tieValue = 0;         // late tie-break of the sorts
    uint32_t batchGroup = 0;
};

// The render loops' name for a node: one record, not two.
using VisibleRenderer = RenderNode;

// --- how a renderer type's visible renderers become nodes ------------------------------------

// One visible renderer handed to a type's preparation, in culling order.
struct RenderNodeSourceItem
{
    BaseRenderer* renderer = nullptr;
    uint32_t sceneFlags = 0;  // the scene node's flags word (CullingFilters.h: kSceneNodePendingRemoval)
    float lodFade = 0.0f;     // 0 unless the renderer is in a LOD group
};

// One job's share of a node build, as a preparation sees it. The node queue
// implements it; a preparation writes nodes at `outputIndex` and advances it,
// or defers items to the main-thread pass.
class RenderNodeBuildJob
{
public:
    virtual ~RenderNodeBuildJob() = default;
    // The queue's node array (sized for every item before the jobs start).
    virtual RenderNode* GetNodes() = 0;
    // This job's allocator for node side data (material lists, custom data).
    virtual PageBlock& GetNodeMemory() = 0;
    // This job's data of the given type (from its initialise callback), or null.
    virtual void* GetTypeData(int type) = 0;
    // Puts an item on the list the main thread prepares after the jobs.
    virtual void DeferRenderNode(const RenderNodeSourceItem& item) = 0;
    // Whether the build asks for light-probe data in the nodes.
    virtual bool WantsLightProbes() const = 0;

    uint32_t outputIndex = 0;
};

// On a job: writes nodes for the items it can, defers the others.
using RenderNodePrepareCallback = void (*)(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, uint32_t count);
// On the main thread, for deferred items: writes their nodes from
// `outputIndex` on and returns the last index written, or -1 for none.
using RenderNodeFlattenCallback = int (*)(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, uint32_t count,
                                          uint32_t outputIndex);
using RenderNodeJobInitCallback = void* (*)();
using RenderNodeJobCleanupCallback = void (*)(void* jobData);

struct RenderNodeTypeCallbacks
{
    RenderNodeJobInitCallback initialise = nullptr;
    RenderNodeJobCleanupCallback cleanup = nullptr;
    RenderNodeFlattenCallback flatten = nullptr;
    RenderNodePrepareCallback prepare = nullptr;
};

// A node array the main thread may append nodes of its own to between
// builds (a command buffer's draws). The camera's node queue implements it.
class PageAllocator;
class RenderNodeAppendQueue
{
public:
    virtual ~RenderNodeAppendQueue() = default;
    // Appends `count` default nodes (no callbacks, no references, no custom
    // data) and answers the index of the first; the node array may move.
    virtual uint32_t AppendRenderNodes(uint32_t count) = 0;
    virtual RenderNode* GetRenderNodes() = 0;
    virtual uint32_t GetRenderNodeCount() const = 0;
    // The allocator the queue releases its node side data with.
    virtual PageAllocator& GetNodeAllocator() = 0;
};

// Fills the entry of a renderer type (0-15); a type out of range is
// reported and ignored. Null callbacks mean the defaults.
void RegisterRenderNodeType(int type, RenderNodeFlattenCallback flatten, RenderNodePrepareCallback prepare,
                            RenderNodeJobInitCallback initialise = nullptr,
                            RenderNodeJobCleanupCallback cleanup = nullptr);
// The entry of a type (all null when none was registered or out of range).
const RenderNodeTypeCallbacks& GetRenderNodeTypeCallbacks(int type);
// Clears every entry (shutdown and tests).
void ClearRenderNodeTypes();
