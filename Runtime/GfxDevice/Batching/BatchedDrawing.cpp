/*
 * Draws a run of render nodes with as few device calls as it can. A run with an instancing layout
 * is drawn instanced; otherwise each item is described for a planner, whose steps become static
 * batches, dynamic batches or single draws. Static batches draw many index ranges from the first
 * item's buffers. Dynamic batches have jobs transform vertices into one chunk, using a block of
 * memory that the finishing callback frees. Instanced batches fill per-instance property sheets
 * and issue a draw for each stretch of items with the same geometry.
 */
#include "Runtime/GfxDevice/Batching/BatchedDrawing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/Batching/DynamicBatching.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

namespace
{
constexpr std::uint32_t kNormalBit = 1u << kShaderChannelNormal;
constexpr std::uint32_t kColorBit = 1u << kShaderChannelColor;
constexpr std::uint32_t kTexCoord0Bit = 1u << kShaderChannelTexCoord0;
constexpr std::uint32_t kTangentBit = 1u << kShaderChannelTangent;
constexpr std::uint32_t kNonUniformScale = 1u << 1;
constexpr std::uint32_t kOddNegativeScale = 1u << 2;

const StaticBatchSubMesh* SubMeshOf(const BatchMeshData& mesh, int subMesh)
{
    // Null means the mesh has nothing to draw, and callers skip the item. Otherwise the index is
    // clamped, so sub-mesh 7 of a mesh with 3 yields the last one, index 2.
    if (mesh.subMeshes == nullptr || mesh.subMeshCount <= 0)
        return nullptr;
    return &mesh.subMeshes[std::clamp(subMesh, 0, mesh.subMeshCount - 1)];
}

int ChannelSize(const ChannelInfo& channel)
{
    // Missing channels count as 0 bytes. Otherwise the size is component bytes times dimension:
    // three floats give 12, two half floats 4, four one-byte components 4.
    if (!channel.IsValid())
        return 0;
    const int format = channel.format == kChannelFormatFloat || channel.format == kChannelFormatUInt32 ? 4
                       : channel.format == kChannelFormatFloat16                                       ? 2
                                                                                                       : 1;
    return format * channel.dimension;
}

bool HasFloatChannel(const ChannelInfo& channel, int dimension)
{
    // Other formats fail here even with enough components, so a normal stored as half floats
    // counts as absent for the output layout.
    return channel.IsValid() && channel.format == kChannelFormatFloat && channel.dimension >= dimension;
}

// The source layout the vertex writer sees: position and the batch's
// channels only, so that every mesh of the batch writes the same vertex.
VertexChannelsLayout MaskLayout(const VertexChannelsLayout& layout, std::uint32_t channels)
{
    VertexChannelsLayout masked;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (channel == kShaderChannelVertex || (channels & (1u << channel)) != 0)
            masked.channels[channel] = layout.channels[channel];
    return masked;
}

// The output of the vertex writer for a masked source layout and fill flags,
// in the order it writes: position, normal, the filled colour, the filled
// first texture coordinate, the source's colour and texture coordinates as
// they lie, tangent; all in stream 0.
VertexChannelsLayout BatchOutputLayout(const VertexChannelsLayout& source, std::uint32_t fill, std::uint32_t& stride)
{
    VertexChannelsLayout out;
    std::uint32_t offset = 0;
    auto place = [&](int channel, std::uint8_t format, std::uint8_t dimension, int bytes) {
        // The offset is kept in one byte of ChannelInfo, so the output vertex must keep every
        // channel start at or below 255.
        out.channels[channel] = ChannelInfo{0, static_cast<std::uint8_t>(offset), format, dimension};
        offset += static_cast<std::uint32_t>(bytes);
    };
    place(kShaderChannelVertex, kChannelFormatFloat, 3, 12);
    // The order of these placements must match the order the vertex writer writes, or the
    // declaration would read the wrong bytes. With position, normal, filled colour, filled first
    // texture coordinate and tangent, the offsets are 0, 12, 24, 28 and 36, and the stride is 52.
    if (HasFloatChannel(source.channels[kShaderChannelNormal], 3) || (fill & kBatchFillNormal) != 0)
        place(kShaderChannelNormal, kChannelFormatFloat, 3, 12);
    // Filled only when the source has no colour; the loop below places colour only when the source
    // has it, so a channel is never placed twice. The first texture coordinate works the same way.
    if (!source.channels[kShaderChannelColor].IsValid() && (fill & kBatchFillColor) != 0)
        place(kShaderChannelColor, kChannelFormatColor, 4, 4);
    if (!source.channels[kShaderChannelTexCoord0].IsValid() && (fill & kBatchFillTexCoord0) != 0)
        place(kShaderChannelTexCoord0, kChannelFormatFloat, 2, 8);
    // Relies on the colour and texture coordinate channels being consecutive in the enum. These
    // are copied in their source format, unlike normal and tangent, which are always written as
    // floats.
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        const ChannelInfo& in = source.channels[channel];
        if (in.IsValid())
            place(channel, in.format, in.dimension, ChannelSize(in));
    }
    if (HasFloatChannel(source.channels[kShaderChannelTangent], 4) || (fill & kBatchFillTangent) != 0)
        place(kShaderChannelTangent, kChannelFormatFloat, 4, 16);
    stride = offset;
    return out;
}

// The channels a pass reads that the batch's meshes lack, as writer flags.
std::uint32_t FillFlags(std::uint32_t required, std::uint32_t channels)
{
    // Only what the pass reads and the meshes lack is filled. Missing channels other than these
    // four get no flag.
    const std::uint32_t missing = required & ~channels;
    std::uint32_t flags = 0;
    if ((missing & kNormalBit) != 0)
        flags |= kBatchFillNormal;
    if ((missing & kColorBit) != 0)
        flags |= kBatchFillColor;
    if ((missing & kTexCoord0Bit) != 0)
        flags |= kBatchFillTexCoord0;
    if ((missing & kTangentBit) != 0)
        flags |= kBatchFillTangent;
    return flags;
}

// Turns writer flags back into channel bits, so that the draw can name the filled channels beside
// those taken from the meshes.
std::uint32_t FilledChannels(std::uint32_t fill)
{
    std::uint32_t channels = 0;
    if ((fill & kBatchFillNormal) != 0)
        channels |= kNormalBit;
    if ((fill & kBatchFillColor) != 0)
        channels |= kColorBit;
    if ((fill & kBatchFillTexCoord0) != 0)
        channels |= kTexCoord0Bit;
    if ((fill & kBatchFillTangent) != 0)
        channels |= kTangentBit;
    return channels;
}

// The node source's fetch of the items ahead of item i of a run.
void PrefetchRunNodes(const BatchNodeSource& nodes, const BatchDrawItem* items, int i, int count)
{
    // Looks two distances ahead: the farther node is passed first, as -1 once it lies past the end
    // of the run, and the nearer one second. Close to the end nothing is fetched.
    const int near = i + kBatchPrefetchAhead;
    if (near < count)
        nodes.PrefetchNodes(near + kBatchPrefetchAhead < count ? items[near + kBatchPrefetchAhead].node : -1,
                            items[near].node);
}

// A draw range of one sub-mesh: quads as their triangle list unless
// tessellation draws them, strips as their triangle list when it does.
DrawBuffersRange SubMeshRange(const StaticBatchSubMesh& subMesh, bool tessellation)
{
    // Reuses the static batch builder with a one-element list, so single and batched ranges follow
    // the same topology rules. It takes the first range without testing for an empty result.
    return BuildStaticBatchRanges({subMesh}, tessellation).front();
}

bool TessellationActive(GfxDevice& device)
{
    // Either stage alone is enough to count as tessellation.
    return device.IsShaderActive(kShaderStageHull) || device.IsShaderActive(kShaderStageDomain);
}
}  // namespace

void DrawBatchedRun(GfxDevice& device, BatchNodeSource& nodes, const BatchDrawItem* items, int count,
                    bool dynamicBatchingAllowed, const InstancingLayout* instancing, std::uint32_t passFlags)
{
    if (items == nullptr || count <= 0)
        return;
    // Instancing takes the whole run, with no planning and no fallback to the other paths. Its
    // item loop, property sheets and draw calls are all in DrawInstancedBatch.
    if (instancing != nullptr && instancing->m_MaxInstances > 0)
    {
        DrawInstancedBatch(device, *instancing, nodes, items, count, static_cast<int>(passFlags));
        return;
    }
    // One sheet is set for the whole run from its first item, so the items of a run that is not
    // instanced are expected to share their properties.
    if (const ShaderPropertySheet* sheet = nodes.GetPropertySheet(items[0].node))
        device.SetShaderPropertiesShared(*sheet);

    // What the planner needs of each item; the vertex set-ups are kept for
    // the static batches, which draw from the first item's buffers.
    const std::uint32_t required = FillTexCoordGap(passFlags);
    std::vector<BatchItem> plan(static_cast<std::size_t>(count));
    std::vector<BatchVertexSetup> setups(static_cast<std::size_t>(count));
    const BatchMeshData* previous = nullptr;
    for (int i = 0; i < count; ++i)
    {
        PrefetchRunNodes(nodes, items, i, count);
        const int node = items[i].node;
        BatchItem& item = plan[i];
        const BatchMeshData* mesh = nodes.GetMeshData(node);
        const StaticBatchSubMesh* subMesh = mesh != nullptr ? SubMeshOf(*mesh, items[i].subMesh) : nullptr;
        if (subMesh == nullptr)
        {
            // An item without a mesh stays in the plan so that plan, setups and items keep the
            // same indices. Clearing the previous mesh makes the next real mesh count as matching,
            // since it has nothing to be compared with.
            item.hasMesh = false;
            previous = nullptr;
            continue;
        }
        // The setup is written into the slot with the item's own index, because a static step
        // later looks it up by its first item.
        item.setupOk = nodes.PrepareVertexSetup(node, required, setups[i]);
        item.staticBatched = nodes.IsStaticBatched(node);
        item.staticBatchID = nodes.GetStaticBatchID(node);
        // A setup without streams gives a null buffer instead of reading an unfilled stream entry.
        item.vertexBuffer = setups[i].streamCount > 0 ? setups[i].streams[0].buffer : nullptr;
        item.extraStream = mesh->extraStream;
        // Kept apart because an odd number of negative scale axes flips the triangle winding,
        // which one draw cannot vary between its items.
        item.oddNegativeScale = (nodes.GetTransformType(node) & kOddNegativeScale) != 0;
        item.topology = subMesh->topology;
        item.indexCount = subMesh->indexCount;
        item.vertexCount = subMesh->vertexCount;
        item.availableChannels = mesh->availableChannels;
        // The mesh must have both its vertex and index data readable on the CPU, since the jobs
        // copy from those pointers.
        item.canDynamicBatch = CanDynamicBatchMesh(mesh->vertexData != nullptr && mesh->indexData != nullptr,
                                                   mesh->mayBeBatched, required, subMesh->vertexCount);
        // Equal formats under one mask is transitive: matching the item
        // before is matching the batch's first.
        item.layoutMatchesFirst = previous == nullptr || VertexLayoutsMatch(previous->layout, required, mesh->layout);
        previous = mesh;
    }

    // Without the meshes' vertex transform nothing can be packed.
    const bool dynamic = dynamicBatchingAllowed && g_BatchVertexTransform.IsInstalled();
    for (const BatchStep& step : PlanBatchedRun(plan, passFlags, dynamic))
    {
        const BatchDrawItem* first = items + step.first;
        switch (step.kind)
        {
        case BatchStepKind::Static:
            DrawStaticBatch(device, nodes.GetWorldMatrix(first->node), nodes, setups[step.first], first, step.count,
                            passFlags);
            break;
        case BatchStepKind::Dynamic:
            // The channels are narrowed to what the pass reads and the first item has; the first
            // item also gives the topology. The whole step must therefore agree with its first
            // item on both.
            DrawDynamicBatch(device, nodes, first, step.count, passFlags, required & plan[step.first].availableChannels,
                             plan[step.first].topology);
            break;
        case BatchStepKind::Single:
            // A single node is drawn from its untransformed mesh, so its own matrix and transform
            // type must be set before the node draws itself.
            device.SetWorldMatrixAndType(nodes.GetWorldMatrix(first->node),
                                         static_cast<int>(nodes.GetTransformType(first->node)));
            nodes.DrawNode(first->node, passFlags, first->subMesh);
            break;
        }
    }
}

void DrawStaticBatch(GfxDevice& device, const Matrix4x4f& worldMatrix, BatchNodeSource& nodes,
                     const BatchVertexSetup& setup, const BatchDrawItem* items, int count, std::uint32_t passFlags)
{
    // Opens a batching region that the last line closes with zeroes. Nothing between the two
    // returns early, so the region is closed even when there is nothing to draw.
    device.SetBatchingRegion(1, 0, 0);
    // One matrix serves every item, so the vertices of a static batch must already lie in a common
    // space.
    device.SetWorldMatrixAndType(worldMatrix, 0);
    std::vector<StaticBatchSubMesh> subMeshes;
    subMeshes.reserve(static_cast<std::size_t>(std::max(count, 0)));
    // Items that have lost their mesh or sub-mesh are left out, so there may be fewer ranges than
    // items.
    for (int i = 0; i < count; ++i)
        if (const BatchMeshData* mesh = nodes.GetMeshData(items[i].node))
            if (const StaticBatchSubMesh* subMesh = SubMeshOf(*mesh, items[i].subMesh))
                subMeshes.push_back(*subMesh);
    const std::vector<DrawBuffersRange> ranges = BuildStaticBatchRanges(subMeshes, TessellationActive(device));
    // All ranges index into the buffers of this one setup, which is why only items sharing the
    // first item's buffers may be in the batch.
    if (!ranges.empty())
        device.DrawBuffers(setup.indexBuffer, setup.streams, setup.streamCount, ranges.data(),
                           static_cast<int>(ranges.size()), setup.declaration, static_cast<int>(passFlags));
    device.SetBatchingRegion(0, 0, 0);
}

// --- dynamic batches on jobs ---------------------------------------------------------------

namespace
{
// One mesh of a block, as its job writes it.
struct BatchJobMesh
{
    // Points into the mesh's own memory rather than copying it, as do the indices below; the
    // block's references on shared mesh data cover the time until the jobs end.
    DynamicBatchVertexData vertices;
    // A copy, so the job does not read the node source from another thread.
    Matrix4x4f matrix;
    const std::uint16_t* indices;
    std::uint32_t indexCount;
    std::uint32_t firstVertex;
    std::uint32_t vertexCount;
    std::uint32_t flags;  // the vertex writer's (fill channels, renormalised normals)
    bool joinsPrevious;   // a strip after another in its job
};

// One job: meshes [first, first + count) of the block, whose vertices start
// at vertex `vertexBase` of the block's chunk.
struct BatchJob
{
    int first;
    int count;
    std::uint32_t vertexBase;
};

// One block of a dynamic batch in one allocation (TempJobAlloc): what the
// jobs read, the job descriptions ScheduleDynamicGeometryJobs fills with the
// write pointers, and the shared mesh data held until the combine step, which
// frees the block once every job has run.
struct BatchJobBlock
{
    GfxPrimitiveType topology;
    // Number of mesh entries filled, which is below the item count when items were skipped.
    int meshCount;
    int jobCount;
    // Number of references to give back. It can be lower than the mesh count, since neighbouring
    // entries may share one reference.
    int heldCount;
    BatchJobMesh* meshes;
    BatchJob* jobs;
    DynamicGeometryJobDescription* descriptions;
    LabelledSharedObject** held;
};

BatchJobBlock* AllocateBatchJobBlock(int items, int jobs)
{
    // Each array has room for the worst case: one mesh entry and one held reference per item.
    // Skipped items just leave the tail unused.
    const std::size_t meshBytes = sizeof(BatchJobMesh) * static_cast<std::size_t>(items);
    const std::size_t jobBytes = sizeof(BatchJob) * static_cast<std::size_t>(jobs);
    const std::size_t descriptionBytes = sizeof(DynamicGeometryJobDescription) * static_cast<std::size_t>(jobs);
    const std::size_t heldBytes = sizeof(LabelledSharedObject*) * static_cast<std::size_t>(items);
    auto* bytes = static_cast<std::uint8_t*>(
        OMBRA_MALLOC(kMemTempJobAlloc, sizeof(BatchJobBlock) + meshBytes + jobBytes + descriptionBytes + heldBytes));
    // The empty parentheses zero the counts and pointers. The gathering code depends on that: it
    // uses jobCount as an index and tests heldCount before writing either.
    auto* block = new (bytes) BatchJobBlock();
    bytes += sizeof(BatchJobBlock);
    block->meshes = reinterpret_cast<BatchJobMesh*>(bytes);
    bytes += meshBytes;
    block->jobs = reinterpret_cast<BatchJob*>(bytes);
    bytes += jobBytes;
    // The descriptions are constructed here, while the mesh, job and held arrays are raw memory
    // whose entries are assigned before they are read.
    block->descriptions = new (bytes) DynamicGeometryJobDescription[static_cast<std::size_t>(jobs)];
    bytes += descriptionBytes;
    block->held = reinterpret_cast<LabelledSharedObject**>(bytes);
    return block;
}

// A job: indices then vertices of each of its meshes, into the chunk space
// its description was given (nothing when the chunk could not be had).
void RunBatchJob(void* data, std::uint32_t jobIndex)
{
    auto& block = *static_cast<BatchJobBlock*>(data);
    const DynamicGeometryJobDescription& description = block.descriptions[jobIndex];
    auto* vertexWrite = static_cast<std::uint8_t*>(description.vertexData);
    auto* indexWrite = static_cast<std::uint16_t*>(description.indexData);
    // A job without space writes nothing, but the block is still released by the finishing
    // callback, not here.
    if (vertexWrite == nullptr || indexWrite == nullptr)
        return;
    const BatchJob& job = block.jobs[jobIndex];
    // Starts at the count of vertices in all earlier jobs, so each job can write its indices
    // without waiting for the others.
    std::uint32_t vertexBase = job.vertexBase;
    for (int m = job.first; m < job.first + job.count; ++m)
    {
        const BatchJobMesh& mesh = block.meshes[m];
        // The write pointer moves by the count returned, which has to agree with the count summed
        // for this job when the space was requested.
        indexWrite += WriteBatchIndices(indexWrite, mesh.indices, mesh.indexCount, block.topology, mesh.firstVertex,
                                        vertexBase, mesh.joinsPrevious);
        WriteBatchVertices(vertexWrite, description.vertexStride, mesh.matrix, mesh.vertices, mesh.firstVertex,
                           mesh.vertexCount, mesh.flags);
        // Vertices are packed without gaps: after a mesh of 24 vertices at a stride of 32, the
        // pointer has moved 768 bytes and the index base 24.
        vertexWrite += std::size_t(mesh.vertexCount) * description.vertexStride;
        vertexBase += mesh.vertexCount;
    }
}

// After the last job: the meshes' shared data is let go and the block freed.
void FinishBatchJobs(void* data)
{
    auto* block = static_cast<BatchJobBlock*>(data);
    // Gives back one reference per held entry, matching the AddRef made for that entry. The block
    // goes last because the held array lies inside it.
    for (int i = 0; i < block->heldCount; ++i)
        ReleaseSharedObject(block->held[i], block->held[i]->GetMemoryLabel());
    block->~BatchJobBlock();
    OMBRA_FREE(kMemTempJobAlloc, block);
}

struct BatchFormat
{
    std::uint32_t channels;  // the batch's available channels within the pass's
    std::uint32_t fill;      // the writer's fill flags
    // Bytes per output vertex; the jobs' writes and the final draw must use the same value.
    std::uint32_t stride;
    // Obtained once for the whole batch and shared by all of its blocks.
    VertexDeclaration* declaration;
};

// Gathers items [first, first + count) into a block, schedules its jobs and
// draws the chunk they write with one call.
void DrawBatchBlock(GfxDevice& device, BatchNodeSource& nodes, const BatchDrawItem* items, int count,
                    std::uint32_t passFlags, const BatchFormat& format, GfxPrimitiveType topology)
{
    std::vector<std::uint32_t> indexCounts;
    indexCounts.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const BatchMeshData* mesh = nodes.GetMeshData(items[i].node);
        const StaticBatchSubMesh* subMesh = mesh != nullptr ? SubMeshOf(*mesh, items[i].subMesh) : nullptr;
        // An item without a mesh is entered as 0 rather than left out, so that positions in the
        // job plan still refer to positions in the item list.
        indexCounts.push_back(subMesh != nullptr ? BatchIndexCount(subMesh->indexCount, topology, false) : 0);
    }
    // Strips are joined to the mesh before them, which only a job's own
    // output holds: a strip block is one job.
    const int workers = std::max(GetJobQueueWorkerCount(), 1);
    std::vector<BatchJobPlan> plan = PlanDynamicBatchJobs(indexCounts, workers);
    // Replaces the balanced plan with one job over all items, since a strip's joining indices
    // depend on the strip written before it.
    if (topology == kPrimitiveTriangleStrip)
        plan.assign(1, BatchJobPlan{0, count, 0});

    BatchJobBlock* block = AllocateBatchJobBlock(count, static_cast<int>(plan.size()));
    block->topology = topology;
    std::uint32_t vertexTotal = 0, indexTotal = 0;
    int meshCount = 0;
    for (const BatchJobPlan& job : plan)
    {
        // Mesh entries are compacted, so a job's range counts entries, not items. If item 1 of
        // five is skipped and the plan is items 0 to 2 and 3 to 4, the jobs get entries 0 to 1 and
        // 2 to 3.
        const int first = meshCount;
        std::uint32_t jobVertices = 0, jobIndices = 0;
        for (int i = job.first; i < job.first + job.count; ++i)
        {
            PrefetchRunNodes(nodes, items, i, count);
            const int node = items[i].node;
            const BatchMeshData* mesh = nodes.GetMeshData(node);
            const StaticBatchSubMesh* subMesh = mesh != nullptr ? SubMeshOf(*mesh, items[i].subMesh) : nullptr;
            // The gathering loop repeats the mesh lookup and also requires CPU data, so an item
            // counted for the plan may still be dropped here without upsetting the totals.
            if (subMesh == nullptr || mesh->vertexData == nullptr || mesh->indexData == nullptr)
                continue;
            // One reference per mesh for the block's life: the items of a
            // block mostly share one mesh, whose count is then taken (and
            // later given back) once rather than by every item.
            if (mesh->sharedData != nullptr &&
                (block->heldCount == 0 || block->held[block->heldCount - 1] != mesh->sharedData))
            {
                mesh->sharedData->AddRef();
                block->held[block->heldCount++] = mesh->sharedData;
            }
            BatchJobMesh& entry = block->meshes[meshCount++];
            entry.vertices = DynamicBatchVertexData();
            // Masked with the batch's channels, so extra channels of one mesh cannot lengthen its
            // vertices beyond the common stride.
            entry.vertices.layout = MaskLayout(mesh->layout, format.channels);
            entry.vertices.data = mesh->vertexData;
            entry.vertices.stride = mesh->vertexStride;
            entry.vertices.vertexCount = mesh->vertexCount;
            entry.vertices.availableChannels = format.channels;
            entry.vertices.outputStride = format.stride;
            entry.vertices.fillChannels = format.fill;
            entry.matrix = nodes.GetWorldMatrix(node);
            // The sub-mesh gives its start in bytes while the pointer counts 16-bit indices: byte
            // 24 is element 12.
            entry.indices = mesh->indexData + subMesh->firstIndexByte / 2;
            entry.indexCount = subMesh->indexCount;
            entry.firstVertex = subMesh->firstVertex;
            entry.vertexCount = subMesh->vertexCount;
            entry.flags = format.fill;
            // Non-uniform scaling changes the length of transformed normals, so they are
            // normalised again, but only if the pass reads normals.
            if ((passFlags & kNormalBit) != 0 && (nodes.GetTransformType(node) & kNonUniformScale) != 0)
                entry.flags |= kBatchRenormalizeNormals;
            // The counter has already moved past this entry, so minus one is its own index. The
            // first strip of a job has nothing to join; later ones do.
            entry.joinsPrevious = topology == kPrimitiveTriangleStrip && meshCount - 1 != first;
            jobVertices += entry.vertexCount;
            // Counted with the same join flag the job will use; a mismatch would make the job
            // write past or short of its index space.
            jobIndices += BatchIndexCount(entry.indexCount, topology, entry.joinsPrevious);
        }
        BatchJob& written = block->jobs[block->jobCount];
        written.first = first;
        written.count = meshCount - first;
        // Running sum of the vertices before this job: jobs of 100 and 60 vertices get bases 0 and
        // 100.
        written.vertexBase = vertexTotal;
        DynamicGeometryJobDescription& description = block->descriptions[block->jobCount++];
        description.vertexCount = jobVertices;
        description.indexCount = jobIndices;
        description.vertexStride = format.stride;
        vertexTotal += jobVertices;
        indexTotal += jobIndices;
    }
    block->meshCount = meshCount;
    // With nothing to write no job is scheduled, so the finishing callback is called directly to
    // drop the references and free the block.
    if (vertexTotal == 0 || indexTotal == 0)
    {
        FinishBatchJobs(block);
        return;
    }
    // The jobs write quads out as triangles, so the chunk must be requested and drawn as a
    // triangle list; other topologies pass through.
    const GfxPrimitiveType chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    DynamicVBOChunk chunk;
    // From here on the block belongs to the jobs and their finishing callback and may be freed at
    // any moment. The code below uses only local totals and the format, never the block.
    device.ScheduleDynamicGeometryJobs(&RunBatchJob, &FinishBatchJobs, nullptr, block, block->descriptions,
                                       block->jobCount, chunkTopology, &chunk);
    if (const ShaderPropertySheet* sheet = nodes.GetPropertySheet(items[0].node))
        device.SetShaderPropertiesShared(*sheet);
    // The jobs have already applied each mesh's world matrix, so a matrix set here would transform
    // the vertices twice.
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    // The counts are given: a client of a render thread never sees the
    // chunk the jobs write there.
    const DynamicVBODrawParams whole{format.stride, 0, vertexTotal, 0, indexTotal};
    // The channel mask joins mesh channels and filled ones, since the chunk's vertices contain
    // both.
    device.GetDynamicVBO().DrawChunk(chunk, passFlags, format.channels | FilledChannels(format.fill),
                                     format.declaration, &whole, 1);
}
}  // namespace

void DrawDynamicBatch(GfxDevice& device, BatchNodeSource& nodes, const BatchDrawItem* items, int count,
                      std::uint32_t passFlags, std::uint32_t channels, GfxPrimitiveType topology)
{
    if (items == nullptr || count <= 0)
        return;
    const BatchMeshData* firstMesh = nodes.GetMeshData(items[0].node);
    // Returns before the batching region opens, so there is nothing to close.
    if (firstMesh == nullptr)
        return;
    // The region covers the whole batch with its full item count, even when several blocks, and so
    // several draws, follow.
    device.SetBatchingRegion(2, count, 0);

    // Every mesh writes the batch's channels plus what the pass needs and the
    // meshes lack (filled with defaults) into one vertex layout.
    BatchFormat format;
    format.channels = channels;
    format.fill = FillFlags(FillTexCoordGap(passFlags), channels);
    // The first mesh's layout stands for all, which holds only because the batch's meshes have
    // equal formats for these channels.
    const VertexChannelsLayout source = MaskLayout(firstMesh->layout, channels);
    const VertexChannelsLayout output = BatchOutputLayout(source, format.fill, format.stride);
    format.declaration = device.GetVertexDeclaration(output);
    // Every block gets its own jobs and chunk; the last takes the remainder. The block size bounds
    // how many items one allocation and one draw cover.
    for (int first = 0; first < count; first += kBatchItemsPerBlock)
        DrawBatchBlock(device, nodes, items + first, std::min(kBatchItemsPerBlock, count - first), passFlags, format,
                       topology);
    device.SetBatchingRegion(0, 0, 0);
}

namespace
{
bool PropertyBlocksDiffer(const ShaderPropertySheet* a, const ShaderPropertySheet* b)
{
    // Two missing blocks count as equal; one missing block differs from any present one.
    if (a == nullptr || b == nullptr)
        return a != b;
    // Compares by content, so separate sheets with the same values can still share a property run.
    return a->GetContentHash() != b->GetContentHash();
}

int SheetKindOfEntry(const ShaderPropertySheet& sheet, int entry)
{
    // Entries of a kind occupy one contiguous index range, so the kind is found by testing each
    // half-open range; -1 means the entry is in none, and the caller skips it.
    for (int kind = 0; kind < kShaderPropertyKindCount; ++kind)
        if (entry >= sheet.GetKindBegin(kind) && entry < sheet.GetKindEnd(kind))
            return kind;
    return -1;
}

// Fills elements [offset, offset + count) of every array of a per-instance
// sheet from the nodes of one property run.
void FillInstances(ShaderPropertySheet& sheet, const InstancingLayout& layout, const BatchNodeSource& nodes,
                   const BatchDrawItem* items, int count, int offset)
{
    const InstancingNames& names = GetInstancingNames();
    // Stands for the whole run when deciding where the values of ordinary properties come from.
    const ShaderPropertySheet* ownBlock = nodes.GetPropertySheet(items[0].node);
    for (int entry = 0; entry < sheet.GetPropertyCount(); ++entry)
    {
        const std::int32_t id = sheet.GetNameID(entry);
        const int kind = SheetKindOfEntry(sheet, entry);
        if (kind < 0)
            continue;
        // Arrays are packed by element size, so a run at offset 3 with 16-byte elements starts 48
        // bytes into the array.
        const std::size_t element = static_cast<std::size_t>(kShaderPropertyElementBytes[kind]);
        auto* out =
            static_cast<std::uint8_t*>(sheet.GetValueAtIndex(entry)) + element * static_cast<std::size_t>(offset);
        if (id == names.lodFadeArray)
        {
            for (int i = 0; i < count; ++i)
            {
                const float fade = QuantizeLODFade(nodes.GetLODFade(items[i].node));
                std::memcpy(out + element * static_cast<std::size_t>(i), &fade, sizeof(fade));
            }
        }
        else if (id == names.spriteColorArray)
        {
            for (int i = 0; i < count; ++i)
            {
                const ColorRGBAf color = nodes.GetSpriteColor(items[i].node);
                const float value[4] = {color.r, color.g, color.b, color.a};
                std::memcpy(out + element * static_cast<std::size_t>(i), value, sizeof(value));
            }
        }
        else if (id == names.spriteFlipArray)
        {
            for (int i = 0; i < count; ++i)
            {
                bool flipX = false, flipY = false;
                nodes.GetSpriteFlip(items[i].node, flipX, flipY);
                // Flips become signs to multiply by: flipped in x only gives (-1, 1, 0, 0).
                const float value[4] = {flipX ? -1.0f : 1.0f, flipY ? -1.0f : 1.0f, 0.0f, 0.0f};
                std::memcpy(out + element * static_cast<std::size_t>(i), value, sizeof(value));
            }
        }
        else if (id == names.objectToWorldArray || id == names.worldToObjectArray)
        {
            const bool inverse = id == names.worldToObjectArray;
            for (int i = 0; i < count; ++i)
            {
                const Matrix4x4f& matrix = nodes.GetWorldMatrix(items[i].node);
                Matrix4x4f value = matrix;
                // A matrix without an inverse, such as one with a zero scale, yields an all-zero
                // inverse instead of leaving the forward matrix in the array.
                if (inverse && !InvertAffineMatrix4x4(matrix, value))
                    std::memset(static_cast<void*>(&value), 0, sizeof(value));
                std::memcpy(out + element * static_cast<std::size_t>(i), &value, sizeof(value));
            }
        }
        else
        {
            // The run's own blocks supply the value when the first holds it;
            // otherwise the fallback sheet, or zero, fills every element.
            const bool own = ownBlock != nullptr && ownBlock->FindPropertyIndex(id, kind) >= 0;
            std::uint8_t fallback[64] = {};
            if (!own && layout.m_FallbackSheet != nullptr)
            {
                const int index = layout.m_FallbackSheet->FindPropertyIndex(id, kind);
                if (index >= 0)
                    std::memcpy(fallback, layout.m_FallbackSheet->GetValueAtIndex(index), element);
            }
            for (int i = 0; i < count; ++i)
            {
                const void* value = fallback;
                if (own)
                {
                    // Each item is looked up again in its own block. If that lacks the property
                    // the element becomes zero, because the fallback sheet is read only when the
                    // first block lacks it.
                    const ShaderPropertySheet* block = nodes.GetPropertySheet(items[i].node);
                    const int index = block != nullptr ? block->FindPropertyIndex(id, kind) : -1;
                    if (index >= 0)
                        value = block->GetValueAtIndex(index);
                }
                std::memcpy(out + element * static_cast<std::size_t>(i), value, element);
            }
        }
    }
}

// A stretch of consecutive items. Property runs and draw runs share this type and are split
// independently, so one draw may span several property runs and the reverse.
struct InstanceRun
{
    int first;
    int count;
    int offset;  // inside the current per-instance sheet
    // Used by draw runs only; false means the previous run's vertex setup still applies.
    bool needsSetup;
};
}  // namespace

int DrawInstancedBatch(GfxDevice& device, const InstancingLayout& layout, BatchNodeSource& nodes,
                       const BatchDrawItem* items, int count, int flags)
{
    if (items == nullptr || count <= 0 || layout.m_MaxInstances <= 0)
        return 0;
    // Set once from the first item, so all items of the batch must agree on the sign of their
    // scale.
    device.SetOddNegativeScale((nodes.GetTransformType(items[0].node) & kOddNegativeScale) != 0);

    // Property runs share a property block and per-instance key; draw runs a
    // draw key and sub-mesh. Both restart where a new sheet of at most
    // m_MaxInstances instances starts.
    std::vector<InstanceRun> propertyRuns, drawRuns;
    int sheetStart = 0;
    for (int i = 0; i < count; ++i)
    {
        // With at most 4 instances and 10 items, sheets start at items 0, 4 and 8.
        const bool newSheet = i == 0 || i - sheetStart == layout.m_MaxInstances;
        if (newSheet)
            sheetStart = i;
        // A new sheet splits both kinds of run but does not ask for a new vertex setup, since the
        // geometry may be unchanged across the boundary.
        bool newProperty = newSheet, newDraw = newSheet, needsSetup = i == 0;
        if (i > 0)
        {
            const int node = items[i].node, previous = items[i - 1].node;
            if (PropertyBlocksDiffer(nodes.GetPropertySheet(node), nodes.GetPropertySheet(previous)) ||
                nodes.GetInstanceKey(node) != nodes.GetInstanceKey(previous))
                newProperty = true;
            if (nodes.GetDrawKey(node) != nodes.GetDrawKey(previous) || items[i].subMesh != items[i - 1].subMesh)
                newDraw = needsSetup = true;
        }
        // Runs are added with count 0 and the line after counts the current item, so new and
        // continued runs take the same path. Item 0 always opens a run, which makes back() valid.
        if (newProperty)
            propertyRuns.push_back({i, 0, i - sheetStart, false});
        ++propertyRuns.back().count;
        if (newDraw)
            drawRuns.push_back({i, 0, i - sheetStart, needsSetup});
        ++drawRuns.back().count;
    }

    const InstancingNames& names = GetInstancingNames();
    ShaderPropertySheet base(kMemTempAlloc);
    base.SetFloat(names.baseInstanceID, 0.0f);
    const bool tessellation = TessellationActive(device);
    std::size_t nextProperty = 0;
    BatchVertexSetup setup;
    const StaticBatchSubMesh* subMesh = nullptr;
    bool skipping = false;
    int draws = 0;
    for (const InstanceRun& run : drawRuns)
    {
        // Offset 0 occurs exactly where a sheet starts, because every sheet start also forces a
        // new draw run.
        if (run.offset == 0)
        {
            const int instances = std::min(layout.m_MaxInstances, count - run.first);
            ShaderPropertySheet* sheet = CreateInstanceSheet(layout, instances);
            // The index continues from the previous sheet. Property runs never cross a sheet
            // boundary, so the covered count lands exactly on the number of instances: runs of 3
            // and 1 fill a sheet of 4.
            for (int covered = 0; covered < instances && nextProperty < propertyRuns.size(); ++nextProperty)
            {
                const InstanceRun& property = propertyRuns[nextProperty];
                FillInstances(*sheet, layout, nodes, items + property.first, property.count, property.offset);
                covered += property.count;
            }
            device.SetShaderPropertiesShared(*sheet);
            // Drops this function's reference straight after handing the sheet over, so the sheet
            // must not be touched past this line.
            ReleaseSharedObject(sheet, kMemTempJobAlloc);
        }
        if (run.needsSetup)
        {
            const int node = items[run.first].node;
            const BatchMeshData* mesh = nodes.GetMeshData(node);
            subMesh = mesh != nullptr ? SubMeshOf(*mesh, items[run.first].subMesh) : nullptr;
            setup = BatchVertexSetup();
            // A failed setup skips this run and the following ones until a run asks for a new
            // setup. The sheet above is filled regardless, because later runs in it may still
            // draw.
            skipping = subMesh == nullptr || !nodes.PrepareVertexSetup(node, static_cast<std::uint32_t>(flags), setup);
        }
        if (skipping)
            continue;
        // The added half keeps truncation to an integer stable: offset 3 is sent as 3.5 and still
        // reads as 3 after a small rounding error.
        base.SetFloat(names.baseInstanceID, static_cast<float>(run.offset) + 0.5f);
        // Copied rather than shared, because the same local sheet is overwritten for the next run.
        device.SetShaderPropertiesCopied(base);
        DrawBuffersRange range = SubMeshRange(*subMesh, tessellation);
        range.instanceCount = static_cast<std::uint32_t>(run.count);
        // The same offset goes to the draw itself and, through the property above, to the shader;
        // both are relative to the current sheet, not to the item list.
        range.baseInstance = static_cast<std::uint32_t>(run.offset);
        device.DrawBuffers(setup.indexBuffer, setup.streams, setup.streamCount, &range, 1, setup.declaration, flags);
        ++draws;
    }
    return draws;
}
