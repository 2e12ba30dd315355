/*
 * Decides how draw items are grouped, without issuing a draw itself. PlanBatchedRun walks a run
 * once and grows a static or dynamic batch from its first item until the next one does not fit;
 * the mesh and layout tests above it supply answers that callers store in the items.
 * PlanDynamicBatchJobs then divides a dynamic batch among workers, and BuildStaticBatchRanges
 * merges the sub-meshes of a static one. The functions keep no state, so results depend on the
 * arguments alone.
 */
#include "Runtime/GfxDevice/Batching/MeshBatching.h"

#include <algorithm>
#include <bit>

namespace
{
int FormatSize(std::uint8_t format)
{
    switch (format)
    {
    case kChannelFormatFloat:
    case kChannelFormatUInt32: return 4;
    case kChannelFormatFloat16: return 2;
    default: return 1;
    }
}

constexpr std::uint32_t kColorAndTexCoordMask = 0x7C;  // channels 2-6

// Index budget of an item in a batch: strips join with extra indices.
std::uint32_t BatchIndices(const BatchItem& item)
{
    return item.indexCount + (item.topology == kPrimitiveTriangleStrip ? 3u : 0u);
}
}  // namespace

bool CanDynamicBatchMesh(bool hasCpuVertexData, bool mayBeBatched, std::uint32_t channelMask, std::uint32_t vertexCount)
{
    // The vertex limit is tested first, so the product stays small and cannot overflow. 300
    // vertices pass with 3 channels (900), but with 4 channels the most is 225.
    return vertexCount <= kMaxDynamicBatchMeshVertices && hasCpuVertexData &&
           vertexCount * static_cast<std::uint32_t>(std::popcount(channelMask)) <= kMaxDynamicBatchVertexChannels &&
           mayBeBatched;
}

bool VertexLayoutAllowsDynamicBatching(const VertexChannelsLayout& layout)
{
    for (int channel : {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent})
        if (layout.channels[channel].IsValid() && layout.channels[channel].format != kChannelFormatFloat)
            return false;
    int texCoordBytes = 0;
    for (int channel = kShaderChannelTexCoord0; channel <= kShaderChannelTexCoord3; ++channel)
        if (layout.channels[channel].IsValid())
            texCoordBytes += layout.channels[channel].dimension * FormatSize(layout.channels[channel].format);
    // One texture coordinate of three 16-bit floats takes 6 bytes and fails; two of them take 12
    // and pass. No texture coordinates at all gives 0, which passes.
    return texCoordBytes % 4 == 0;
}

bool VertexLayoutsMatch(const VertexChannelsLayout& layout, std::uint32_t channelMask,
                        const VertexChannelsLayout& other)
{
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        if (layout.channels[channel].format != other.channels[channel].format ||
            layout.channels[channel].dimension != other.channels[channel].dimension)
            return false;
    }
    return true;
}

std::uint32_t FillTexCoordGap(std::uint32_t passChannels)
{
    const std::uint32_t bits = passChannels & kColorAndTexCoordMask;
    // Without this test the bit scans below would yield 32 and -1 for an empty mask, and shifting
    // by 32 is undefined.
    if (bits == 0)
        return passChannels;
    const int low = std::countr_zero(bits);
    const int high = 31 - std::countl_zero(bits);
    // Sets the bits from low to high inclusive: for 0x24 (channels 2 and 5) low is 2, high is 5
    // and the result is 0x3C.
    const std::uint32_t filled = ((1u << (high + 1)) - 1) & ~((1u << low) - 1);
    return passChannels | filled;
}

// Steps come out in item order and never overlap, and each turn of the loop moves i forward by at
// least one.
std::vector<BatchStep> PlanBatchedRun(const std::vector<BatchItem>& items, std::uint32_t passChannels,
                                      bool dynamicBatchingAllowed)
{
    const std::uint32_t required = FillTexCoordGap(passChannels);
    std::vector<BatchStep> steps;
    const int count = static_cast<int>(items.size());
    int i = 0;
    while (i < count)
    {
        const BatchItem& item = items[i];
        // An unusable item also ends a batch that is growing, so the items on either side of it
        // never share a step.
        if (!item.hasMesh || !item.setupOk)
        {
            ++i;
            continue;
        }
        if (item.staticBatched)
        {
            std::uint32_t total = item.indexCount;
            int end = i + 1;
            while (end < count)
            {
                const BatchItem& next = items[end];
                // The XOR finds channels that only one of the two items has. Differences in
                // channels the pass does not read are masked away and do not split the batch.
                if (!next.hasMesh || !next.setupOk || !next.staticBatched || next.staticBatchID != item.staticBatchID ||
                    next.topology != item.topology || next.vertexBuffer != item.vertexBuffer ||
                    ((next.availableChannels ^ item.availableChannels) & passChannels) != 0)
                    break;
                const std::uint32_t added = BatchIndices(next);
                if (total + added > kMaxStaticBatchIndices)
                    break;
                total += added;
                ++end;
            }
            // A lone static item still becomes a static step with count 1, unlike the dynamic case
            // below.
            steps.push_back({BatchStepKind::Static, i, end - i});
            i = end;
            continue;
        }
        const std::uint32_t budget = item.indexCount + (item.topology == kPrimitiveTriangleStrip ? 1u : 0u);
        const bool eligible = item.vertexBuffer != nullptr && !item.extraStream &&
                              item.topology != kPrimitiveLineStrip && budget < kMaxDynamicBatchIndices &&
                              dynamicBatchingAllowed && !item.oddNegativeScale && item.canDynamicBatch;
        int end = i + 1;
        if (eligible)
        {
            // The batch is held to the channels its first item can supply: if that item lacks a
            // required channel, the following items must lack it too.
            const std::uint32_t channels = required & item.availableChannels;
            std::uint32_t vertices = item.vertexCount;
            std::uint32_t indices = BatchIndices(item);
            while (end < count)
            {
                const BatchItem& next = items[end];
                if (next.staticBatched || next.oddNegativeScale || !next.hasMesh || next.extraStream ||
                    next.topology != item.topology || !next.canDynamicBatch || !next.setupOk ||
                    !next.layoutMatchesFirst || (next.availableChannels & required) != channels)
                    break;
                if (vertices + next.vertexCount > kMaxDynamicBatchVertices ||
                    indices + BatchIndices(next) > kMaxDynamicBatchIndices)
                    break;
                vertices += next.vertexCount;
                indices += BatchIndices(next);
                ++end;
            }
            // A batch of one, or one with nothing to draw, falls through to a single step for item
            // i alone. The items after it are planned afresh from i + 1.
            if (end - i >= 2 && vertices != 0 && indices != 0)
            {
                steps.push_back({BatchStepKind::Dynamic, i, end - i});
                i = end;
                continue;
            }
        }
        steps.push_back({BatchStepKind::Single, i, 1});
        i = i + 1;
    }
    return steps;
}

std::vector<BatchJobPlan> PlanDynamicBatchJobs(const std::vector<std::uint32_t>& indexCounts, int workerCount)
{
    // Four workers give 8000 indices per job; sixteen would give 2000, which is raised to 4000. A
    // worker count of zero or less is treated as one, which avoids dividing by zero.
    const std::uint32_t budget =
        std::max<std::uint32_t>(kMaxDynamicBatchIndices / static_cast<std::uint32_t>(std::max(workerCount, 1)), 4000);
    std::vector<BatchJobPlan> jobs;
    bool open = false;
    for (int i = 0; i < static_cast<int>(indexCounts.size()); ++i)
    {
        // A job is opened only when a mesh is waiting for it, so no empty job is left at the end
        // and an empty list gives no jobs.
        if (!open)
        {
            jobs.push_back({i, 0, 0});
            open = true;
        }
        BatchJobPlan& job = jobs.back();
        ++job.count;
        job.indexCount += indexCounts[i];
        // The test follows the addition, so a job may pass the budget by part of its last mesh:
        // with a budget of 4000, counts of 3000, 3000 and 3000 give jobs of 6000 and 3000.
        if (job.indexCount >= budget || job.count == kMaxMeshesPerBatchJob)
            open = false;
    }
    return jobs;
}

std::vector<DrawBuffersRange> BuildStaticBatchRanges(const std::vector<StaticBatchSubMesh>& subMeshes,
                                                     bool tessellation)
{
    std::vector<DrawBuffersRange> ranges;
    const StaticBatchSubMesh* previous = nullptr;
    for (const StaticBatchSubMesh& subMesh : subMeshes)
    {
        // Lists can be appended because each primitive has its own indices; joining strips this
        // way would form stray triangles at the seam.
        const bool listLike = subMesh.topology == kPrimitiveTriangles || subMesh.topology == kPrimitiveQuads;
        // Indices take 2 bytes, so after a sub-mesh at byte 0 with 300 indices the next must start
        // at byte 600.
        if (previous != nullptr && !ranges.empty() && listLike && subMesh.topology == previous->topology &&
            subMesh.firstIndexByte == previous->firstIndexByte + 2 * previous->indexCount)
        {
            DrawBuffersRange& range = ranges.back();
            range.indexCount += subMesh.indexCount;
            // The end is taken before firstVertex changes, since it depends on the old value.
            // Vertices 100-149 merged with 0-39 give end 150, first 0 and count 150.
            const std::uint32_t end =
                std::max(range.firstVertex + range.vertexCount, subMesh.firstVertex + subMesh.vertexCount);
            range.firstVertex = std::min(range.firstVertex, subMesh.firstVertex);
            range.vertexCount = end - range.firstVertex;
            previous = &subMesh;
            continue;
        }
        DrawBuffersRange range;
        range.topology = subMesh.topology;
        range.firstIndexByte = subMesh.firstIndexByte;
        range.indexCount = subMesh.indexCount;
        range.firstVertex = subMesh.firstVertex;
        range.vertexCount = subMesh.vertexCount;
        // Quads without tessellation and strips with it are drawn from their triangle-list
        // indices. The vertex range is unchanged.
        if ((subMesh.topology == kPrimitiveQuads && !tessellation) ||
            (subMesh.topology == kPrimitiveTriangleStrip && tessellation))
        {
            range.topology = kPrimitiveTriangles;
            range.firstIndexByte = subMesh.triangleFirstIndexByte;
            range.indexCount = subMesh.triangleIndexCount;
        }
        ranges.push_back(range);
        previous = &subMesh;
    }
    return ranges;
}
