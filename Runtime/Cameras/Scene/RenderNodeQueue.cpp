#include "Runtime/Cameras/Scene/RenderNodeQueue.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/CoreServices/Jobs/BlockRange.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/RenderLoops/Culling/CullingGeometry.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"

// Nodes are moved as bytes when the jobs' ranges are joined and when the
// array grows.
static_assert(std::is_trivially_copyable_v<RenderNode>);

// Index: the build context; jobs; joining the jobs' ranges; the queue;
// projectors.

// --- The build context ----------------------------------------------------------------------------

namespace
{
// One job's share of the build.
class PrepareJob final : public RenderNodeBuildJob
{
public:
    PrepareJob() : deferred(kMemTempJobAlloc) {}

    RenderNode* GetNodes() override;
    PageBlock& GetNodeMemory() override { return memory; }
    void* GetTypeData(int type) override { return type >= 0 && type < kRenderNodeTypeCount ? typeData[type] : nullptr; }
    void DeferRenderNode(const RenderNodeSourceItem& item) override { deferred.push_back(item); }
    bool WantsLightProbes() const override;

    RenderNodeQueuePrepareContext* context = nullptr;
    std::uint32_t start = 0;  // first item and first node of the range
    std::uint32_t size = 0;
    std::uint32_t written = 0;  // nodes written from `start` on
    PageBlock memory;
    dynamic_array<RenderNodeSourceItem> deferred;
    void* typeData[kRenderNodeTypeCount] = {};
};
}  // namespace

struct RenderNodeQueuePrepareContext
{
    RenderNodeQueue* queue = nullptr;
    RenderNodePrepareInput input;
    std::uint32_t flags = 0;
    std::uint32_t total = 0;
    std::uint32_t listStarts[kSceneCullingListCount + 1] = {};  // first item of each list, then the total
    std::uint32_t previousJobNodeCount = 0;
    std::uint32_t jobNodeCount = 0;  // after the join
    int jobCount = 0;
    PrepareJob jobs[kMaxJobsPerLoop];
    JobFence fence;

    RenderNode* Nodes() { return queue->m_Nodes; }
};

RenderNode* PrepareJob::GetNodes()
{
    return context->Nodes();
}

bool PrepareJob::WantsLightProbes() const
{
    return context->input.wantsLightProbes;
}

namespace
{
// The type of a renderer's preparation entry: the callbacks only cover 16
// types; larger types use the defaults.
const RenderNodeTypeCallbacks& CallbacksOf(int type)
{
    return GetRenderNodeTypeCallbacks(type);
}

int VisibleCount(const RenderNodePrepareInput& input, int list)
{
    return input.visible != nullptr && input.lists.lists[list].nodes != nullptr ? input.visible->lists[list].size : 0;
}

// --- Jobs --------------------------------------------------------------------------------------------

// Items of a run handed to a preparation at once.
constexpr std::uint32_t kItemsPerCall = 64;

struct RunBuffer
{
    RenderNodeSourceItem items[kItemsPerCall];
    std::uint32_t count = 0;
    int type = -1;

    void Flush(PrepareJob& job)
    {
        if (count == 0)
            return;
        RenderNodePrepareCallback prepare = CallbacksOf(type).prepare;
        (prepare != nullptr ? prepare : &DefaultPrepareRenderNodes)(job, items, count);
        count = 0;
    }
};

void RunPrepareJob(void* userData, std::uint32_t index)
{
    RenderNodeQueuePrepareContext& context = *static_cast<RenderNodeQueuePrepareContext*>(userData);
    PrepareJob& job = context.jobs[index];
    RenderNode* nodes = context.Nodes();
    std::uninitialized_default_construct(nodes + job.start, nodes + job.start + job.size);
    job.outputIndex = job.start;

    const RenderNodePrepareInput& input = context.input;
    RunBuffer run;
    const std::uint32_t end = job.start + job.size;
    int list = 0;
    for (std::uint32_t item = job.start; item < end; ++item)
    {
        while (item >= context.listStarts[list + 1])
            ++list;
        const std::int32_t nodeIndex = input.visible->lists[list].indices[item - context.listStarts[list]];
        const RendererSceneNode& sceneNode = input.lists.lists[list].nodes[nodeIndex];
        if (sceneNode.renderer == nullptr)
            continue;
        const int type = sceneNode.renderer->GetRendererKind();
        if (type != run.type || run.count == kItemsPerCall)
        {
            run.Flush(job);
            run.type = type;
        }
        run.items[run.count++] = RenderNodeSourceItem{
            sceneNode.renderer, sceneNode.flags, ComputeLODFade(sceneNode, input.lodDataSets, input.lodDataSetCount)};
    }
    run.Flush(job);
    job.written = job.outputIndex - job.start;
}

// --- Joining the jobs' ranges -------------------------------------------------------------------------

// Jobs that defer or skip items leave gaps after their nodes. The ranges are
// joined in order, so the nodes keep their culling order whatever the number
// of jobs the build was cut into.
void JoinJobRanges(void* userData)
{
    RenderNodeQueuePrepareContext& context = *static_cast<RenderNodeQueuePrepareContext*>(userData);
    RenderNode* nodes = context.Nodes();
    std::uint32_t cursor = 0;
    for (int i = 0; i < context.jobCount; ++i)
    {
        const PrepareJob& job = context.jobs[i];
        if (job.start != cursor && job.written != 0)
            std::memmove(static_cast<void*>(nodes + cursor), nodes + job.start, sizeof(RenderNode) * job.written);
        cursor += job.written;
    }
    context.jobNodeCount = cursor;
}

// The main thread's part: the deferred items of every job, in job order,
// runs of one type at a time. Answers the count after them.
std::uint32_t FlattenDeferred(RenderNodeQueuePrepareContext& context, std::uint32_t count)
{
    for (int i = 0; i < context.jobCount; ++i)
    {
        PrepareJob& job = context.jobs[i];
        const RenderNodeSourceItem* items = job.deferred.data();
        const std::uint32_t itemCount = std::uint32_t(job.deferred.size());
        for (std::uint32_t first = 0; first < itemCount;)
        {
            const int type = items[first].renderer->GetRendererKind();
            std::uint32_t last = first + 1;
            while (last < itemCount && items[last].renderer->GetRendererKind() == type)
                ++last;
            RenderNodeFlattenCallback flatten = CallbacksOf(type).flatten;
            job.outputIndex = count;
            const int written =
                (flatten != nullptr ? flatten : &DefaultFlattenRenderNodes)(job, items + first, last - first, count);
            if (written >= 0)
                count = std::uint32_t(written) + 1;
            first = last;
        }
    }
    return count;
}

void DestroyContext(RenderNodeQueuePrepareContext* context)
{
    for (int type = 0; type < kRenderNodeTypeCount; ++type)
    {
        RenderNodeJobCleanupCallback cleanup = CallbacksOf(type).cleanup;
        for (PrepareJob& job : context->jobs)
        {
            if (cleanup != nullptr && job.typeData[type] != nullptr)
                cleanup(job.typeData[type]);
        }
    }
    OMBRA_DELETE(context, kMemTempJobAlloc);
}
}  // namespace

float ComputeLODFade(const RendererSceneNode& node, const LODDataSet* sets, int setCount)
{
    const std::uint32_t group = node.flags & kSceneNodeLODGroupMask;
    if (group == 0 || node.lodMask == 0 || sets == nullptr || node.lodDataSet >= setCount)
        return 0.0f;
    const LODDataSet& set = sets[node.lodDataSet];
    return set.fadeValues != nullptr && group < set.groupCount ? set.fadeValues[group] : 0.0f;
}

void DefaultPrepareRenderNodes(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if ((items[i].sceneFlags & kSceneNodePendingRemoval) == 0)
            job.DeferRenderNode(items[i]);
    }
}

int DefaultFlattenRenderNodes(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, std::uint32_t count,
                              std::uint32_t outputIndex)
{
    job.outputIndex = outputIndex;
    int last = -1;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const int index = items[i].renderer->AddAsRenderNode(job, items[i], true);
        if (index >= 0)
            last = index;
    }
    return last;
}

// --- The queue -----------------------------------------------------------------------------------------

RenderNodeQueue::RenderNodeQueue(MemoryLabel label) : m_Label(label), m_Allocator("RenderNodeQueue", label) {}

RenderNodeQueue::~RenderNodeQueue()
{
    ReleaseNodes();
    OMBRA_FREE(m_Label, m_Nodes);
}

void RenderNodeQueue::ReleaseNodes()
{
    for (std::uint32_t i = 0; i < m_Count; ++i)
    {
        if (m_Nodes[i].cleanup != nullptr)
            m_Nodes[i].cleanup(m_Nodes, i);
        ReleaseRenderNodeReferences(m_Nodes[i]);
    }
    m_Count = 0;
    m_Allocator.ReleaseAll();
}

void RenderNodeQueue::Clear()
{
    ReleaseNodes();
    m_JobNodeCount = 0;
    m_ExtraNodeCount = 0;
}

std::uint32_t RenderNodeQueue::AppendRenderNodes(std::uint32_t count)
{
    ASSERT_MAIN_THREAD();
    const std::uint32_t first = m_Count;
    Reserve(std::uint64_t(first) + count);
    // Default nodes: a node its command never fills must give the queue's
    // clean-up nothing to call or release.
    for (std::uint32_t i = 0; i < count; ++i)
        new (&m_Nodes[first + i]) RenderNode();
    m_Count = first + count;
    return first;
}

void RenderNodeQueue::Reserve(std::uint64_t count)
{
    if (count <= m_Capacity)
        return;
    m_Nodes = static_cast<RenderNode*>(
        OMBRA_REALLOC_ALIGNED(m_Label, m_Nodes, sizeof(RenderNode) * std::size_t(count), alignof(RenderNode)));
    m_Capacity = count;
}

RenderNodeQueuePrepareContext* RenderNodeQueue::BeginPrepare(RenderNodeQueue& queue,
                                                             const RenderNodePrepareInput& input, std::uint32_t flags,
                                                             JobFence dependency)
{
    ASSERT_MAIN_THREAD();
    std::uint32_t listStarts[kSceneCullingListCount + 1] = {};
    for (int list = 0; list < kSceneCullingListCount; ++list)
        listStarts[list + 1] = listStarts[list] + std::uint32_t(VisibleCount(input, list));
    const std::uint32_t total = listStarts[kSceneCullingListCount];
    if (total == 0)
        return nullptr;

    queue.Clear();
    auto* context = OMBRA_NEW(RenderNodeQueuePrepareContext, kMemTempJobAlloc)();
    context->queue = &queue;
    context->input = input;
    context->flags = flags;
    context->total = total;
    std::copy(std::begin(listStarts), std::end(listStarts), context->listStarts);
    for (int type = 0; type < kRenderNodeTypeCount; ++type)
    {
        if (RenderNodeJobInitCallback initialise = CallbacksOf(type).initialise)
            for (PrepareJob& job : context->jobs)
                job.typeData[type] = initialise();
    }

    const std::uint32_t extra = (flags & kPrepareProjectorNodes) != 0 ? std::uint32_t(input.projectorCount) : 0;
    queue.Reserve(std::uint64_t(total) + extra);

    BlockRange ranges[kMaxJobsPerLoop];
    context->jobCount = ConfigureBlockRanges(ranges, int(total), kRenderNodeMinItemsPerJob);
    for (int i = 0; i < context->jobCount; ++i)
    {
        PrepareJob& job = context->jobs[i];
        job.context = context;
        job.start = std::uint32_t(ranges[i].startIndex);
        job.size = std::uint32_t(ranges[i].rangeSize);
        job.memory.Init(&queue.m_Allocator);
    }
    context->previousJobNodeCount = queue.m_JobNodeCount;
    ScheduleJobForEachDepends(context->fence, &RunPrepareJob, context, std::uint32_t(context->jobCount), dependency,
                              &JoinJobRanges);
    return context;
}

bool RenderNodeQueue::EndPrepare(RenderNodeQueuePrepareContext* context)
{
    if (context == nullptr)
        return false;
    ASSERT_MAIN_THREAD();
    SyncFence(context->fence);
    RenderNodeQueue& queue = *context->queue;
    std::uint32_t count = FlattenDeferred(*context, context->jobNodeCount);

    std::uint32_t extra = 0;
    if ((context->flags & kPrepareProjectorNodes) != 0)
    {
        const RenderNodePrepareInput& input = context->input;
        for (std::size_t i = 0; i < input.projectorCount; ++i)
        {
            const ProjectorEntry& entry = input.projectors[i];
            if (entry.projector != nullptr)
                extra += std::uint32_t(AddProjectorNode(entry.key, count + extra, *entry.projector, queue,
                                                        context->jobs[0].memory, input));
        }
    }
    queue.m_Count = count + extra;
    queue.m_ExtraNodeCount = extra;
    queue.m_JobNodeCount = count;
    const bool changed = queue.m_Count != context->previousJobNodeCount;
    DestroyContext(context);
    return changed;
}

RenderNodePrepareInput MakeRenderNodePrepareInput(const CullResults& results)
{
    RenderNodePrepareInput input;
    input.lists = results.sceneCullingInput;
    input.visible = &results.sceneCullingOutput;
    return input;
}

bool PrepareRenderNodeQueue(const RenderNodePrepareInput& input, std::uint32_t flags, RenderNodeQueue& queue)
{
    return RenderNodeQueue::EndPrepare(RenderNodeQueue::BeginPrepare(queue, input, flags));
}

bool PrepareRenderNodeQueue(const CullResults& results, std::uint32_t flags, RenderNodeQueue& queue)
{
    return PrepareRenderNodeQueue(MakeRenderNodePrepareInput(results), flags, queue);
}

// --- Projectors --------------------------------------------------------------------------------------------

ProjectorMatrices ComputeProjectorMatrices(const ProjectorData& projector)
{
    const float nearPlane = projector.nearClipPlane;
    const float farPlane = projector.farClipPlane;
    Matrix4x4f projection;
    if (projector.orthographic)
    {
        const float size = projector.orthographicSize;
        projection.SetOrtho(-size * projector.aspectRatio, size * projector.aspectRatio, -size, size, nearPlane,
                            farPlane);
    }
    else
        projection.SetPerspective(projector.fieldOfView, projector.aspectRatio, nearPlane, farPlane);

    const Matrix4x4f& world = projector.worldToLocal;
    Matrix4x4f toTexture;
    toTexture.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f half;
    half.SetScale(Vector3f(0.5f, 0.5f, 1.0f));
    Matrix4x4f depthRow;  // the identity whose first row picks z
    depthRow.SetRow(0, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));

    ProjectorMatrices result;
    result.projector = toTexture * projection * flipZ * half * world;
    Matrix4x4f overFar;
    overFar.SetScale(Vector3f(1.0f / farPlane, 1.0f / farPlane, 1.0f / farPlane));
    result.distance = depthRow * overFar * world;
    const float k = 1.0f / (farPlane - nearPlane);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(k, k, k));
    Matrix4x4f offset;
    offset.SetTranslate(Vector3f(-nearPlane, -nearPlane, -nearPlane));
    result.clip = depthRow * scale * offset * world;
    result.frustum = projection * flipZ * world;
    return result;
}

namespace
{
// What a projector node keeps in the queue's memory.
struct ProjectorNodeData
{
    SharedMaterialData* sharedMaterial;  // counted
    Material* material;
    int passCount;
    ProjectorMatrices matrices;
    std::uint32_t* receivers;
    std::uint32_t receiverCount;
};

constexpr int kBuiltinMatrixProjector = 11;
constexpr int kBuiltinMatrixProjectorDistance = 12;
constexpr int kBuiltinMatrixProjectorClip = 13;

bool IgnoresProjectors(const RenderNodeMaterial& entry)
{
    const Shader* shader = entry.sharedMaterialData != nullptr ? entry.sharedMaterialData->m_ResolvedShader : nullptr;
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    return runtime != nullptr && runtime->m_IgnoreProjector;
}

// Sub-mesh i of a node: within its static batch's range, the range's last
// one beyond it.
int ReceiverSubMesh(const RenderNode& node, std::uint32_t i)
{
    const std::uint32_t first = node.settings.firstSubMesh;
    const std::uint32_t count = node.settings.subMeshCount;
    if (count != 0 && i >= count)
        return int(first + count - 1);
    return int(first + i);
}

void DrawProjectorNode(const RenderNode* nodes, std::uint32_t nodeIndex, int, const RenderNodeDrawArgs&)
{
    const auto& data = *static_cast<const ProjectorNodeData*>(nodes[nodeIndex].customData);
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved(device);
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    for (std::uint32_t r = 0; r < data.receiverCount; ++r)
    {
        const RenderNode& receiver = nodes[data.receivers[r]];
        builtins.GetMatrix(kBuiltinMatrixProjector) = data.matrices.projector * receiver.worldMatrix;
        builtins.GetMatrix(kBuiltinMatrixProjectorDistance) = data.matrices.distance * receiver.worldMatrix;
        builtins.GetMatrix(kBuiltinMatrixProjectorClip) = data.matrices.clip * receiver.worldMatrix;
        device.SetWorldMatrixAndType(receiver.worldMatrix, receiver.transformType);
        for (int pass = 0; pass < data.passCount; ++pass)
        {
            const int channels = data.material->SetPass(pass, GetShaderPassState(), 0);
            if (channels < 0 || receiver.draw == nullptr)
                continue;
            const RenderNodeDrawArgs args{std::uint32_t(channels), 1};
            for (std::uint32_t m = 0; m < receiver.materialCount; ++m)
            {
                if (!IgnoresProjectors(receiver.materials[m]))
                    receiver.draw(nodes, data.receivers[r], ReceiverSubMesh(receiver, m), args);
            }
        }
    }
}

void ReleaseProjectorNode(RenderNode* nodes, std::uint32_t nodeIndex)
{
    auto* data = static_cast<ProjectorNodeData*>(nodes[nodeIndex].customData);
    if (data != nullptr && data->sharedMaterial != nullptr)
        ReleaseSharedMaterialData(data->sharedMaterial);
    nodes[nodeIndex].customData = nullptr;
}
}  // namespace

int AddProjectorNode(std::int32_t key, std::uint32_t index, const ProjectorData& projector, RenderNodeQueue& queue,
                     PageBlock& memory, const RenderNodePrepareInput& input)
{
    Material* material = InstanceIDToObjectOfType<Material>(projector.materialID);
    if (material == nullptr || (input.cameraCullingMask & (1u << (projector.layer & 31))) == 0 ||
        input.cameraHasReplacementShader)
        return 0;

    const ProjectorMatrices matrices = ComputeProjectorMatrices(projector);
    Plane planes[6];
    ExtractFrustumPlanes(matrices.frustum, planes);
    RenderNode* nodes = queue.GetNodes();
    // Every node before this one may receive it.
    auto* receivers = static_cast<std::uint32_t*>(memory.Append(sizeof(std::uint32_t) * std::max(index, 1u)));
    if (receivers == nullptr)
        return 0;
    std::uint32_t receiverCount = 0;
    for (std::uint32_t i = 0; i < index; ++i)
    {
        const RenderNode& node = nodes[i];
        if (node.nodeKind == kRenderNodeRenderer && (projector.ignoreLayers & (1u << (node.layer & 31))) == 0 &&
            IntersectAABBFrustum(node.worldAABB, planes))
            receivers[receiverCount++] = i;
    }
    if (receiverCount == 0)
        return 0;

    auto* data = static_cast<ProjectorNodeData*>(memory.Append(sizeof(ProjectorNodeData)));
    if (data == nullptr)
        return 0;
    *data = ProjectorNodeData{
        material->AcquireSharedMaterialData(), material, material->GetPassCount(), matrices, receivers, receiverCount};
    RenderNode& node = *new (nodes + index) RenderNode();
    node.nodeKind = kRenderNodeProjector;
    node.layer = key;
    node.customData = data;
    node.draw = &DrawProjectorNode;
    node.cleanup = &ReleaseProjectorNode;
    return 1;
}
