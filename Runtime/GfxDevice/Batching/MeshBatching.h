#pragma once
// Mesh batching decisions: which meshes may be batched dynamically, how a
// run of draw items is cut into static batches, dynamic batches and single
// draws, how a dynamic batch is split into jobs, and the draw ranges of a
// static batch.
//
// Contract:
// - The render loops describe each item of a run (BatchItem); PlanBatchedRun
//   answers the steps in order. A single eligible item is drawn by its own
//   callback, never as a batch of one.
// - Limits: a static batch stops before its index total would pass 49152; a
//   dynamic batch keeps at most 65535 vertices and 32000 indices; a dynamic
//   mesh has at most 300 vertices and 900 vertex x channel products; a job
//   holds at most 64 meshes and about max(32000 / workers, 4000) indices.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

constexpr std::uint32_t kMaxStaticBatchIndices = 0xC000;
constexpr std::uint32_t kMaxDynamicBatchVertices = 0xFFFF;
constexpr std::uint32_t kMaxDynamicBatchIndices = 32000;
constexpr std::uint32_t kMaxDynamicBatchMeshVertices = 300;
constexpr std::uint32_t kMaxDynamicBatchVertexChannels = 900;
constexpr int kMaxMeshesPerBatchJob = 64;
constexpr int kBatchItemsPerBlock = 88;

// Vertex count at most 300, CPU data present, vertex x channels at most 900
// and the mesh marked as batchable.
bool CanDynamicBatchMesh(bool hasCpuVertexData, bool mayBeBatched, std::uint32_t channelMask,
                         std::uint32_t vertexCount);
// False when position, normal or tangent is not 32-bit float; otherwise
// whether the texture coordinates' total size is a multiple of 4.
bool VertexLayoutAllowsDynamicBatching(const VertexChannelsLayout& layout);
// Same format and dimension for every colour and texture-coordinate channel
// of the mask.
bool VertexLayoutsMatch(const VertexChannelsLayout& layout, std::uint32_t channelMask,
                        const VertexChannelsLayout& other);
// The pass's channels with the gap between its lowest and highest
// colour/texture-coordinate channel filled.
std::uint32_t FillTexCoordGap(std::uint32_t passChannels);

// What the planner needs to know of one draw item.
struct BatchItem
{
    bool hasMesh = true;  // kinds 2-8 and items without render data are skipped
    bool setupOk = true;  // the vertex setup for the pass succeeded
    bool staticBatched = false;
    std::int32_t staticBatchID = 0;
    const void* vertexBuffer = nullptr;
    bool extraStream = false;
    bool oddNegativeScale = false;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    std::uint32_t indexCount = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t availableChannels = 0;
    bool canDynamicBatch = false;    // CanDynamicBatchMesh for the required channels
    bool layoutMatchesFirst = true;  // VertexLayoutsMatch with the batch's first mesh
};

enum class BatchStepKind
{
    Static,   // DrawStaticBatch over the items
    Dynamic,  // DrawDynamicBatch over the items
    Single,   // the item's own draw callback
};

struct BatchStep
{
    BatchStepKind kind;
    int first;
    int count;
};

// Cuts a run into steps; items without a mesh or whose set-up fails appear in
// no step.
std::vector<BatchStep> PlanBatchedRun(const std::vector<BatchItem>& items, std::uint32_t passChannels,
                                      bool dynamicBatchingAllowed);

// One job of a dynamic batch: its meshes [first, first + count).
struct BatchJobPlan
{
    int first;
    int count;
    std::uint32_t indexCount;
};
// Splits a dynamic batch's meshes (index counts already in batch form) into
// jobs of at most 64 meshes, closing a job when its indices reach the budget.
std::vector<BatchJobPlan> PlanDynamicBatchJobs(const std::vector<std::uint32_t>& indexCounts, int workerCount);

// One sub-mesh of a static batch.
struct StaticBatchSubMesh
{
    std::uint32_t firstIndexByte = 0;
    std::uint32_t indexCount = 0;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t triangleFirstIndexByte = 0;  // the triangle-list form of quads and strips
    std::uint32_t triangleIndexCount = 0;
};
// The draw ranges of a static batch: contiguous sub-meshes of the same
// topology (triangles or quads) share a range.
std::vector<DrawBuffersRange> BuildStaticBatchRanges(const std::vector<StaticBatchSubMesh>& subMeshes,
                                                     bool tessellation);
