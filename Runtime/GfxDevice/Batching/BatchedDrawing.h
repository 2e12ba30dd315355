#pragma once
// Drawing runs of render nodes: the batching draw function the render loops
// call for a run of items that share a material pass (static batches, dynamic
// batches transformed on jobs, single draws through the node's own callback)
// and the instanced draw of a batch of nodes.
//
// Contract:
// - The render loops own the nodes. They hand them to these functions through
//   BatchNodeSource, which answers what the draw paths read of a node and runs
//   the node's own draw callback; the functions keep nothing after they
//   return except what the device holds.
// - A run with an instancing layout (m_MaxInstances above 0) is drawn
//   instanced; otherwise PlanBatchedRun decides the steps (see MeshBatching.h).
// - Runs on the thread that renders; the dynamic-batch jobs run on the job
//   system's workers and only read the meshes' CPU data: each batch takes a
//   reference to every mesh's shared data (BatchMeshData::sharedData), which
//   the jobs' combine step drops once every job has run.
// - Dynamic batches pack vertices through g_BatchVertexTransform (the
//   meshes'); without it a run is drawn as static batches and single draws.

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/GfxDevice/Batching/MeshBatching.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class ShaderPropertySheet;
struct InstancingLayout;

// One item of a run: a render node and the sub-mesh it draws.
struct BatchDrawItem
{
    std::int32_t node = 0;
    std::int32_t subMesh = 0;
};

// What the draw paths read of a node's mesh.
struct BatchMeshData
{
    const StaticBatchSubMesh* subMeshes = nullptr;
    std::int32_t subMeshCount = 0;
    std::uint32_t availableChannels = 0;       // channel bits of the vertex data
    VertexChannelsLayout layout;               // of the CPU vertex data
    const std::uint8_t* vertexData = nullptr;  // CPU copy; null when the mesh keeps none
    std::uint32_t vertexStride = 0;
    std::uint32_t vertexCount = 0;
    const std::uint16_t* indexData = nullptr;  // CPU copy of the 16-bit indices
    bool mayBeBatched = false;                 // VertexLayoutAllowsDynamicBatching held for the layout
    bool extraStream = false;                  // the renderer adds a vertex stream of its own
    // Kept alive while dynamic-batch jobs read vertexData and indexData
    // (null: the caller guarantees they outlive the frame).
    LabelledSharedObject* sharedData = nullptr;
};

// The buffers a node's geometry is drawn from in a pass.
struct BatchVertexSetup
{
    GfxBuffer* indexBuffer = nullptr;
    VertexStreamSource streams[kMaxVertexStreams];
    std::int32_t streamCount = 0;
    VertexDeclaration* declaration = nullptr;
};

// The render loops' nodes, as the draw paths see them. Node indices are the
// ones in the run's items.
class BatchNodeSource
{
public:
    virtual ~BatchNodeSource() = default;

    virtual const Matrix4x4f& GetWorldMatrix(int node) const = 0;
    // Bit 1 non-uniform scale, bit 2 odd negative scale.
    virtual std::uint32_t GetTransformType(int node) const = 0;
    // Null when the node carries no mesh (renderer kinds 2-8, no render data).
    virtual const BatchMeshData* GetMeshData(int node) const = 0;
    virtual bool IsStaticBatched(int node) const = 0;
    virtual std::int32_t GetStaticBatchID(int node) const = 0;
    // The renderer's own property block; null when it has none.
    virtual const ShaderPropertySheet* GetPropertySheet(int node) const = 0;
    virtual float GetLODFade(int node) const = 0;
    // The two keys an instanced batch compares: a new property run starts
    // where the per-instance key changes, a new draw where the draw key does.
    virtual std::uint32_t GetInstanceKey(int node) const = 0;
    virtual std::uint32_t GetDrawKey(int node) const = 0;
    // Sprite renderers' colour and flips; other nodes answer white, unflipped.
    virtual ColorRGBAf GetSpriteColor(int node) const { return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f); }
    virtual void GetSpriteFlip(int node, bool& flipX, bool& flipY) const
    {
        flipX = false;
        flipY = false;
    }
    // Prepares the node's geometry for a pass that reads `channels`; false
    // when it cannot be drawn (the item is skipped).
    virtual bool PrepareVertexSetup(int node, std::uint32_t channels, BatchVertexSetup& setup) = 0;
    // The node's own draw callback.
    virtual void DrawNode(int node, std::uint32_t passFlags, int subMesh) = 0;
    // A hint before the items of a run are visited in turn (their nodes lie
    // anywhere in memory): the memory `far` is read from may be fetched, and
    // the memory `near` leads to (found through what `far` fetched a few
    // items earlier). Nothing by default.
    virtual void PrefetchNodes(int far, int near) const
    {
        (void)far;
        (void)near;
    }
};

// How many items ahead of the one visited the node fetch of a run is asked
// for: `near` this many items ahead, `far` twice as many.
inline constexpr int kBatchPrefetchAhead = 8;

// Draws a run: instanced when `instancing` has per-instance data, otherwise
// static batches, dynamic batches and single draws.
void DrawBatchedRun(GfxDevice& device, BatchNodeSource& nodes, const BatchDrawItem* items, int count,
                    bool dynamicBatchingAllowed, const InstancingLayout* instancing, std::uint32_t passFlags);

// One static batch: the items' sub-meshes of one vertex buffer in one
// DrawBuffers call, contiguous index ranges merged.
void DrawStaticBatch(GfxDevice& device, const Matrix4x4f& worldMatrix, BatchNodeSource& nodes,
                     const BatchVertexSetup& setup, const BatchDrawItem* items, int count, std::uint32_t passFlags);

// One dynamic batch: the items' meshes transformed on jobs into shared
// chunks, one chunk and one draw per block of at most kBatchItemsPerBlock
// items. `channels` are the batch's available channels within the pass's;
// the first mesh's vertex layout is every item's (the planner checked).
void DrawDynamicBatch(GfxDevice& device, BatchNodeSource& nodes, const BatchDrawItem* items, int count,
                      std::uint32_t passFlags, std::uint32_t channels, GfxPrimitiveType topology);

// A batch of nodes drawn instanced with the layout: per-instance sheets of
// at most m_MaxInstances instances, one draw per run of equal draw keys and
// sub-meshes. Answers the number of draws.
int DrawInstancedBatch(GfxDevice& device, const InstancingLayout& layout, BatchNodeSource& nodes,
                       const BatchDrawItem* items, int count, int flags);
