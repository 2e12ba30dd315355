// The batch callback of mesh render nodes (MeshNodeDrawBatch, declared in
// ImmediateDrawing.h): the device's batching draw over the nodes' mesh
// records. Runs of nodes become static batches, dynamic batches of small
// meshes (packed by TransformBatchVertices through the device's seam) and
// single draws through MeshNodeDraw; a pass drawn instanced draws the run with
// instanced draws, one per mesh and per group of m_MaxInstances nodes.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Utilities/Prefetch.h"
#include "Runtime/GfxDevice/Batching/BatchedDrawing.h"
#include "Runtime/GfxDevice/Buffers/DefaultVertexStreams.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Mesh/MeshRenderingData.h"
#include "Runtime/MeshRendering/Mesh/SharedMeshData.h"
#include "Runtime/MeshRendering/Mesh/TransformBatchVertices.h"

namespace
{
// The device's dynamic batches pack their vertices with the meshes' routine.
struct BatchVertexTransformInstaller
{
    BatchVertexTransformInstaller() { g_BatchVertexTransform.Set(&TransformBatchVertices); }
} s_BatchVertexTransformInstaller;

// Whether the CPU vertices can be packed: one stream, the position first,
// and the colour and texture coordinates side by side (the packer copies
// them as one block).
bool IsPackable(const VertexData& vertices)
{
    if (!vertices.batchingFriendly || vertices.data == nullptr || vertices.GetStreamCount() != 1)
        return false;
    const ChannelInfo& position = vertices.channels[kShaderChannelVertex];
    if (!position.IsValid() || position.stream != 0 || position.offset != 0)
        return false;
    int start = -1, end = -1, bytes = 0;
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        const ChannelInfo& info = vertices.channels[channel];
        if (!info.IsValid())
            continue;
        if (start < 0)
            start = info.offset;
        if (info.offset < end)
            return false;  // not in channel order
        end = info.offset + int(info.GetElementSize());
        bytes += int(info.GetElementSize());
    }
    return end - start == bytes;
}

// What the batching draw reads of one mesh: its sub-meshes and CPU data.
struct MeshBatchRecord
{
    explicit MeshBatchRecord(const MeshRenderingData& record)
    {
        const SharedMeshData& mesh = *record.meshData;
        subMeshes.reserve(mesh.m_SubMeshes.size());
        for (const SubMesh& subMesh : mesh.m_SubMeshes)
        {
            StaticBatchSubMesh out;
            out.firstIndexByte = subMesh.firstByte;
            out.indexCount = subMesh.indexCount;
            out.topology = GfxPrimitiveType(subMesh.topology);
            out.firstVertex = subMesh.firstVertex;
            out.vertexCount = subMesh.vertexCount;
            out.triangleFirstIndexByte = subMesh.convertedFirstByte;
            out.triangleIndexCount = subMesh.convertedIndexCount;
            subMeshes.push_back(out);
        }
        const VertexData& vertices = mesh.m_VertexData;
        data.subMeshes = subMeshes.data();
        data.subMeshCount = std::int32_t(subMeshes.size());
        data.availableChannels = vertices.GetChannelMask();
        std::copy(std::begin(vertices.channels), std::end(vertices.channels), data.layout.channels);
        const bool packable = IsPackable(vertices);
        data.vertexData = packable ? vertices.data + vertices.streams[0].offset : nullptr;
        data.vertexStride = vertices.streams[0].stride;
        data.vertexCount = vertices.GetVertexCount();
        data.indexData = mesh.GetIndexCount() != 0 ? mesh.GetIndices() : nullptr;
        data.mayBeBatched = packable;
        data.extraStream = record.additionalMeshData != nullptr;
        data.sharedData = record.meshData;
    }

    std::vector<StaticBatchSubMesh> subMeshes;
    BatchMeshData data;
};

// The mesh nodes of one batch as the batching draw sees them. Records are
// made once per mesh of the batch; a node's record is found in a table of
// the batch's nodes (the draw asks for each node several times, and a batch
// may hold every node of a large scene: an answer takes about one read
// whatever the batch's size). When the batch's node numbers lie close
// together (most of a scene's nodes in one batch) the table is indexed by
// node number, a pointer per node, which stays in the cache where a hash
// table of a large batch would not; otherwise it is a hash table twice the
// batch's size.
class MeshNodeBatchSource final : public BatchNodeSource
{
public:
    MeshNodeBatchSource(const RenderNode* nodes, const RenderNodeBatchItem* items, uint32_t count,
                        const RenderNodeDrawArgs& args)
        : m_Nodes(nodes), m_Args(args)
    {
        uint32_t highest = 0;
        for (uint32_t i = 0; i < count; ++i)
            highest = std::max(highest, items[i].node);
        if (std::size_t(highest) < std::size_t(count) * kDenseSpread)
        {
            m_Dense.assign(std::size_t(highest) + 1, nullptr);
            for (uint32_t i = 0; i < count; ++i)
            {
                PrefetchAhead(nodes, items, i, count);
                const MeshBatchRecord*& record = m_Dense[items[i].node];
                if (record == nullptr)
                    record = RecordOf(nodes[items[i].node]);
            }
            return;
        }
        std::size_t size = 16;
        while (size < std::size_t(count) * 2)
            size *= 2;
        m_Slots.assign(size, NodeRecord{kNoNode, nullptr});
        m_Mask = size - 1;
        for (uint32_t i = 0; i < count; ++i)
        {
            PrefetchAhead(nodes, items, i, count);
            NodeRecord& slot = SlotOf(items[i].node);
            if (slot.node == kNoNode)
                slot = NodeRecord{items[i].node, RecordOf(nodes[items[i].node])};
        }
    }

    const Matrix4x4f& GetWorldMatrix(int node) const override { return m_Nodes[node].worldMatrix; }
    std::uint32_t GetTransformType(int node) const override { return std::uint32_t(m_Nodes[node].transformType); }
    const BatchMeshData* GetMeshData(int node) const override
    {
        const MeshBatchRecord* record = Find(node);
        return record != nullptr ? &record->data : nullptr;
    }
    bool IsStaticBatched(int node) const override { return m_Nodes[node].settings.subMeshCount != 0; }
    // The renderers of one static batch draw one combined mesh.
    std::int32_t GetStaticBatchID(int node) const override
    {
        return IsStaticBatched(node) ? std::int32_t(m_Nodes[node].meshKey) : 0;
    }
    const ShaderPropertySheet* GetPropertySheet(int node) const override
    {
        return m_Nodes[node].settings.propertySheet;
    }
    float GetLODFade(int node) const override { return m_Nodes[node].lodFade; }
    // Every mesh node takes its per-instance values from its property block.
    std::uint32_t GetInstanceKey(int) const override { return 0; }
    // One instanced draw draws one mesh.
    std::uint32_t GetDrawKey(int node) const override { return m_Nodes[node].meshKey; }
    bool PrepareVertexSetup(int node, std::uint32_t channels, BatchVertexSetup& setup) override
    {
        const auto* record = static_cast<const MeshRenderingData*>(m_Nodes[node].customData);
        MeshBuffers buffers;
        if (record == nullptr || !record->GetMeshBuffers(channels, buffers) || buffers.indexBuffer == nullptr)
            return false;
        setup.indexBuffer = buffers.indexBuffer;
        std::copy(std::begin(buffers.vertexStreams), std::end(buffers.vertexStreams), setup.streams);
        setup.streamCount = buffers.vertexStreamCount;
        setup.declaration = buffers.vertexDeclaration;
        return true;
    }
    void DrawNode(int node, std::uint32_t, int subMesh) override
    {
        MeshNodeDraw(m_Nodes, uint32_t(node), subMesh, m_Args);
    }
    void PrefetchNodes(int far, int near) const override
    {
        if (far >= 0)
            PrefetchObject(&m_Nodes[far]);
        if (near >= 0)
            PrefetchNode(m_Nodes[near]);
    }

private:
    struct NodeRecord
    {
        uint32_t node;
        const MeshBatchRecord* record;
    };
    // The nodes the constructor visits after item i, fetched ahead of it.
    void PrefetchAhead(const RenderNode* nodes, const RenderNodeBatchItem* items, uint32_t i, uint32_t count) const
    {
        const uint32_t near = i + uint32_t(kBatchPrefetchAhead);
        if (near >= count)
            return;
        if (near + uint32_t(kBatchPrefetchAhead) < count)
            PrefetchObject(&nodes[items[near + uint32_t(kBatchPrefetchAhead)].node]);
        PrefetchNode(nodes[items[near].node]);
    }

    // The node index of an empty slot (render nodes are far fewer).
    static constexpr uint32_t kNoNode = 0xFFFFFFFFu;
    // The node table is indexed by node number when the highest number is
    // below this many times the batch's size.
    static constexpr std::size_t kDenseSpread = 4;

    // The slot that holds the node, or the empty slot where it would go.
    NodeRecord& SlotOf(uint32_t node) { return const_cast<NodeRecord&>(std::as_const(*this).SlotOf(node)); }
    const NodeRecord& SlotOf(uint32_t node) const
    {
        std::size_t slot = (std::size_t(node) * 0x9E3779B1u) & m_Mask;
        while (m_Slots[slot].node != node && m_Slots[slot].node != kNoNode)
            slot = (slot + 1) & m_Mask;
        return m_Slots[slot];
    }

    // What the draw reads through a node (fetched before it is visited):
    // its rendering record and that record's slot in the node table.
    void PrefetchNode(const RenderNode& node) const
    {
        if (node.customData != nullptr)
            PrefetchObject(static_cast<const MeshRenderingData*>(node.customData));
    }

    // The record of the node's mesh, made on first sight of the mesh.
    const MeshBatchRecord* RecordOf(const RenderNode& node)
    {
        const auto* rendering = static_cast<const MeshRenderingData*>(node.customData);
        if (rendering == nullptr || rendering->meshData == nullptr)
            return nullptr;
        // Consecutive nodes mostly draw one mesh; a batch holds few meshes.
        if (m_Last != 0 && SameMesh(*m_Renderings[m_Last - 1], *rendering))
            return m_Records[m_Last - 1].get();
        for (std::size_t i = 0; i < m_Records.size(); ++i)
            if (SameMesh(*m_Renderings[i], *rendering))
            {
                m_Last = i + 1;
                return m_Records[i].get();
            }
        m_Records.push_back(std::make_unique<MeshBatchRecord>(*rendering));
        m_Renderings.push_back(rendering);
        m_Last = m_Records.size();
        return m_Records.back().get();
    }

    static bool SameMesh(const MeshRenderingData& a, const MeshRenderingData& b)
    {
        return a.meshData == b.meshData && a.additionalMeshData == b.additionalMeshData;
    }

    const MeshBatchRecord* Find(int node) const
    {
        if (node < 0)
            return nullptr;
        if (!m_Dense.empty())
            return std::size_t(node) < m_Dense.size() ? m_Dense[std::size_t(node)] : nullptr;
        return SlotOf(uint32_t(node)).record;
    }

    const RenderNode* m_Nodes;
    RenderNodeDrawArgs m_Args;
    std::vector<const MeshBatchRecord*> m_Dense;  // by node number (empty: the hash table is used)
    std::vector<NodeRecord> m_Slots;              // open addressing over the batch's nodes
    std::size_t m_Mask = 0;
    std::vector<std::unique_ptr<MeshBatchRecord>> m_Records;
    std::vector<const MeshRenderingData*> m_Renderings;  // parallel to m_Records
    std::size_t m_Last = 0;                              // 1 + the record found last, 0 none
};
}  // namespace

void MeshNodeDrawBatch(const RenderNode* nodes, const RenderNodeBatchItem* items, uint32_t itemCount,
                       const RenderNodeDrawArgs& args)
{
    if (itemCount == 0)
        return;
    MeshNodeBatchSource source(nodes, items, itemCount, args);
    std::vector<BatchDrawItem> run;
    run.reserve(itemCount);
    for (uint32_t i = 0; i < itemCount; ++i)
        run.push_back({std::int32_t(items[i].node), items[i].subMesh});
    DrawBatchedRun(GetGfxDevice(), source, run.data(), int(itemCount), args.dynamicBatching, args.instancing,
                   args.channels);
}
