// Drawing runs of render nodes: how a run is cut into static batches,
// dynamic batches and single draws on a real device, what a dynamic batch
// writes, and how an instanced batch fills its per-instance sheets and
// splits its draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "Runtime/GfxDevice/Batching/BatchedDrawing.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

namespace batched_drawing_tests
{
constexpr std::uint32_t kPosition = 1u << kShaderChannelVertex;
constexpr std::uint32_t kNormal = 1u << kShaderChannelNormal;
constexpr std::uint32_t kColor = 1u << kShaderChannelColor;
constexpr std::uint32_t kTexCoord0 = 1u << kShaderChannelTexCoord0;

// A quad of four vertices (position, normal, uv: 32 bytes each) whose
// triangles are its only sub-mesh.
struct QuadMesh
{
    // The vertex buffer is made when a device is given.
    explicit QuadMesh(GfxDevice* device)
    {
        for (int v = 0; v < 4; ++v)
        {
            // Eight floats make one 32-byte vertex. The bits of v pick the corner: v = 2 gives x =
            // 0, y = 1, and v = 3 gives (1, 1).
            float* vertex = vertices + v * 8;
            vertex[0] = static_cast<float>(v & 1);
            vertex[1] = static_cast<float>(v >> 1);
            vertex[2] = 0.5f;
            vertex[3] = 0.0f;
            vertex[4] = 0.0f;
            vertex[5] = 1.0f;
            vertex[6] = 0.25f * static_cast<float>(v);
            vertex[7] = 1.0f - 0.25f * static_cast<float>(v);
        }
        subMesh.indexCount = 6;
        subMesh.vertexCount = 4;
        data.subMeshes = &subMesh;
        data.subMeshCount = 1;
        data.availableChannels = kPosition | kNormal | kTexCoord0;
        // The byte offsets 0, 12 and 24 must match the float slots 0, 3 and 6 filled above; 24
        // plus two floats gives the stride of 32.
        data.layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.layout.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
        data.layout.channels[kShaderChannelTexCoord0] = {0, 24, kChannelFormatFloat, 2};
        // data points at this object's own arrays, sub-mesh and shared record, so a QuadMesh must
        // stay at its address: a copy would still refer to the original's members.
        data.vertexData = reinterpret_cast<const std::uint8_t*>(vertices);
        data.vertexStride = 32;
        data.vertexCount = 4;
        data.indexData = indices;
        data.mayBeBatched = true;
        data.sharedData = &shared;
        // Without a device the buffer stays null and the caller has to lend one, as the static
        // parts below do.
        if (device == nullptr)
            return;
        GfxBufferDesc desc;
        desc.size = sizeof(vertices);
        desc.stride = 32;
        // No destructor releases the buffer, so each test deletes it on the device that made it
        // before it ends.
        buffer = device->CreateBuffer(desc, vertices, 0);
    }

    float vertices[32] = {};
    std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    // What a dynamic batch holds while its jobs read the quad (the test's
    // own count never lets it go).
    LabelledSharedObject shared{kMemTempAlloc};
    StaticBatchSubMesh subMesh;
    BatchMeshData data;
    GfxBuffer* buffer = nullptr;
};

struct FakeNode
{
    const QuadMesh* mesh = nullptr;  // null: a node without mesh data
    Matrix4x4f matrix;
    std::uint32_t transformType = 0;
    bool staticBatched = false;
    bool setupFails = false;
    const ShaderPropertySheet* block = nullptr;
    float fade = 0.0f;
    std::uint32_t drawKey = 0;
    bool flipX = false;
};

// Answers the drawing code from the nodes vector, indexed by a batch item's node number, and notes
// in drawn which nodes were left to their own callback. GetWorldMatrix returns a reference into
// the vector, so nodes must not grow during a run.
class FakeNodes : public BatchNodeSource
{
public:
    const Matrix4x4f& GetWorldMatrix(int node) const override { return nodes[node].matrix; }
    std::uint32_t GetTransformType(int node) const override { return nodes[node].transformType; }
    const BatchMeshData* GetMeshData(int node) const override
    {
        return nodes[node].mesh != nullptr ? &nodes[node].mesh->data : nullptr;
    }
    bool IsStaticBatched(int node) const override { return nodes[node].staticBatched; }
    std::int32_t GetStaticBatchID(int node) const override { return nodes[node].staticBatched ? 7 : 0; }
    const ShaderPropertySheet* GetPropertySheet(int node) const override { return nodes[node].block; }
    float GetLODFade(int node) const override { return nodes[node].fade; }
    // The key is constant, so nodes never part over it; the tests split instanced draws through
    // the draw key or the instance limit.
    std::uint32_t GetInstanceKey(int node) const override { return 1; }
    std::uint32_t GetDrawKey(int node) const override { return nodes[node].drawKey; }
    void GetSpriteFlip(int node, bool& flipX, bool& flipY) const override
    {
        flipX = nodes[node].flipX;
        flipY = false;
    }
    bool PrepareVertexSetup(int node, std::uint32_t channels, BatchVertexSetup& setup) override
    {
        // The failure check comes first; past it the mesh is dereferenced, so nodes without mesh
        // data must be dropped before this is called.
        if (nodes[node].setupFails)
            return false;
        setup.streamCount = 1;
        setup.streams[0] = {nodes[node].mesh->buffer, 32, 0};
        return true;
    }
    void DrawNode(int node, std::uint32_t passFlags, int subMesh) override { drawn.push_back(node); }

    std::vector<FakeNode> nodes;
    std::vector<int> drawn;
};

// The meshes' vertex transform stands in for the batch packer (this library
// links no meshes): it writes nothing, the batches' shape is what counts.
void NoTransform(void*, const Matrix4x4f&, std::uint32_t, const void*, int, int, std::uint32_t, const void*,
                 std::uint32_t, std::uint32_t, std::uint64_t)
{
}

// Installs a vertex transform for one scope. Set hands back the function it replaces and the
// destructor reinstalls that one, so nested scopes have to end in reverse order.
class BatchVertexTransformScope
{
public:
    explicit BatchVertexTransformScope(BatchVertexTransformFunction transform)
        : m_Previous(g_BatchVertexTransform.Set(transform))
    {
    }
    ~BatchVertexTransformScope() { g_BatchVertexTransform.Set(m_Previous); }
    BatchVertexTransformScope(const BatchVertexTransformScope&) = delete;
    BatchVertexTransformScope& operator=(const BatchVertexTransformScope&) = delete;

private:
    BatchVertexTransformFunction m_Previous;
};

std::vector<BatchDrawItem> AllItems(const FakeNodes& nodes)
{
    std::vector<BatchDrawItem> items;
    for (int i = 0; i < static_cast<int>(nodes.nodes.size()); ++i)
        items.push_back({i, 0});
    return items;
}

Matrix4x4f Translation(float x, float y)
{
    // Only the x and y translation are written, in elements 12 and 13; the rest relies on a new
    // matrix being the identity.
    Matrix4x4f matrix;
    matrix.m_Data[12] = x;
    matrix.m_Data[13] = y;
    return matrix;
}

using BatchedDrawingTest = RecordingDeviceFixture;

// Runs each case as one DrawBatchedRun and checks three outcomes: nodes drawn by their own
// callback, chunks of dynamic batches, and a static range in the log.
TEST_F(BatchedDrawingTest, ARunIsCutIntoStaticDynamicAndSingleDraws)
{
    QuadMesh quad(&m_Device);
    enum Kind
    {
        kSmall,       // dynamically batchable
        kMirrored,    // odd negative scale
        kNoMesh,      // renderer without mesh data
        kFailsSetup,  // its geometry cannot be prepared
        kStatic,      // static batch 7, its sub-mesh right after the previous one's
    };
    struct Case
    {
        const char* name;
        std::vector<Kind> kinds;
        bool dynamicAllowed;
        std::vector<int> drawnAlone;
        int dynamicDraws;         // chunks the dynamic batches drew
        const char* staticRange;  // the range of the one static draw, or null
        bool transform = true;    // the meshes' vertex transform is installed
    };
    // 100 items exceed the limit of 88 but not twice that, so the case below expects two chunks.
    const std::vector<Kind> hundredSmall(100, kSmall);
    // In the skipped-items case one eligible item remains, too few for a batch, so node 2 draws
    // itself. In the static case three quads of 6 indices and 4 vertices join into 18 indices and
    // 12 vertices.
    const Case cases[] = {
        {"one eligible item is drawn by its own callback", {kSmall}, true, {0}, 0, nullptr},
        {"two eligible items make a batch", {kSmall, kSmall}, true, {}, 1, nullptr},
        {"a batch draws at most 88 items at once", hundredSmall, true, {}, 2, nullptr},
        {"a mirrored item ends the batch and is drawn alone", {kSmall, kSmall, kMirrored}, true, {2}, 1, nullptr},
        {"no batching when the run forbids it", {kSmall, kSmall}, false, {0, 1}, 0, nullptr},
        {"no batching without the vertex transform", {kSmall, kSmall}, true, {0, 1}, 0, nullptr, false},
        {"items without mesh or set-up are skipped", {kNoMesh, kFailsSetup, kSmall}, true, {2}, 0, nullptr},
        {"contiguous static items share one range",
         {kStatic, kStatic, kStatic},
         true,
         {},
         0,
         "range(0 0 18 0 0 12 0 0)"},
    };
    for (const Case& test : cases)
    {
        // Lives for one iteration, so the case that passes null does not leave the next one
        // without a transform.
        BatchVertexTransformScope transform(test.transform ? &NoTransform : nullptr);
        FakeNodes nodes;
        std::vector<StaticBatchSubMesh> staticSubMeshes(test.kinds.size());
        // The nodes keep pointers into these parts; with unique_ptr the vector may grow without
        // moving the parts themselves.
        std::vector<std::unique_ptr<QuadMesh>> staticMeshes;
        for (std::size_t i = 0; i < test.kinds.size(); ++i)
        {
            FakeNode node;
            node.mesh = &quad;
            node.matrix = Translation(static_cast<float>(i), 0.0f);
            switch (test.kinds[i])
            {
            case kSmall: break;
            // 4 is bit 2 of the transform type, odd negative scale.
            case kMirrored: node.transformType = 4; break;
            case kNoMesh: node.mesh = nullptr; break;
            case kFailsSetup: node.setupFails = true; break;
            case kStatic: {
                // One combined mesh: each item draws the next 6 indices.
                staticMeshes.push_back(std::make_unique<QuadMesh>(nullptr));
                QuadMesh& part = *staticMeshes.back();
                part.buffer = quad.buffer;
                // Six 16-bit indices take 12 bytes and a quad has 4 vertices: item 2 starts at
                // byte 24 and vertex 8, right where item 1 ends.
                part.subMesh.firstIndexByte = static_cast<std::uint32_t>(12 * i);
                part.subMesh.firstVertex = static_cast<std::uint32_t>(4 * i);
                node.mesh = &part;
                node.staticBatched = true;
                break;
            }
            }
            nodes.nodes.push_back(node);
        }
        // Drops the lines of earlier cases and of the buffer's creation, so the counts cover this
        // run alone.
        m_Device.ClearLog();
        const std::vector<BatchDrawItem> items = AllItems(nodes);
        DrawBatchedRun(m_Device, nodes, items.data(), static_cast<int>(items.size()), test.dynamicAllowed, nullptr,
                       kPosition | kNormal | kTexCoord0);
        EXPECT_EQ(nodes.drawn, test.drawnAlone) << test.name;
        EXPECT_EQ(m_Device.CountCalls("ScheduleDynamicGeometryJobs"), test.dynamicDraws) << test.name;
        // The nodes' own draws are theirs: the device draws the chunks and the static range.
        EXPECT_EQ(m_Device.CountCalls("DrawBuffers"), test.dynamicDraws + (test.staticRange != nullptr ? 1 : 0))
            << test.name;
        // The batches' jobs let the quad go again once they ran.
        EXPECT_EQ(quad.shared.GetRefCount(), 1) << test.name;
        // rfind with position 0 matches only at the start of a line. Without an expected range the
        // flag stays false, which the check after the loop then requires.
        bool foundStaticRange = false;
        for (const std::string& line : m_Device.GetLog())
            if (test.staticRange != nullptr && line.rfind("DrawBuffers(", 0) == 0 &&
                line.find(test.staticRange) != std::string::npos)
                foundStaticRange = true;
        EXPECT_EQ(foundStaticRange, test.staticRange != nullptr) << test.name;
    }
    m_Device.DeleteBuffer(quad.buffer, 0);
}

// Remembers the draws and the per-instance sheets of an instanced batch.
class InstanceRecordingDevice : public RecordingGfxDevice
{
public:
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration, int flags) override
    {
        // Notes just the first range of a call; the guard keeps an empty list from being read.
        if (rangeCount > 0)
            draws.emplace_back(ranges[0].instanceCount, ranges[0].baseInstance);
        RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, flags);
    }
    void SetShaderPropertiesShared(const ShaderPropertySheet& properties) override
    {
        // Keeps a copy, because the reference gives no promise that the caller's sheet outlives
        // the call or stays unchanged until the test reads it.
        sheets.push_back(std::make_unique<ShaderPropertySheet>(properties, kMemTempAlloc));
        RecordingGfxDevice::SetShaderPropertiesShared(properties);
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override
    {
        // Copied sheets without the base instance property are passed on but not noted, so the
        // list has one entry per sheet that carries it.
        const int entry = properties.FindPropertyIndex(GetInstancingNames().baseInstanceID, kShaderPropertyFloat);
        if (entry >= 0)
            baseInstanceIDs.push_back(properties.GetFloatAtIndex(entry));
        RecordingGfxDevice::SetShaderPropertiesCopied(properties);
    }
    void SetOddNegativeScale(bool odd) override
    {
        oddNegativeScale = odd;
        RecordingGfxDevice::SetOddNegativeScale(odd);
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> draws;  // (instances, first instance)
    std::vector<std::unique_ptr<ShaderPropertySheet>> sheets;
    std::vector<float> baseInstanceIDs;
    bool oddNegativeScale = false;
};

// Element `index` of the sheet's array `name` of `kind`, as floats.
std::vector<float> Element(const ShaderPropertySheet& sheet, const char* name, int kind, int index)
{
    const int entry = sheet.FindPropertyIndex(ShaderPropertyId(name), kind);
    // A missing property gives an empty vector, which differs from any value the tests expect.
    if (entry < 0)
        return {};
    // Bytes per element over the 4 bytes of a float gives the stride: with 4 floats per vector,
    // element 1 starts at float 4. index is unchecked and must lie within the array.
    const int floats = kShaderPropertyElementBytes[kind] / 4;
    const auto* data = static_cast<const float*>(sheet.GetValueAtIndex(entry)) + index * floats;
    return std::vector<float>(data, data + floats);
}

// Five nodes go through a layout with room for two instances, which needs three sheets; a change
// of draw key inside the second sheet splits its draw, so four draws result.
TEST_F(BatchedDrawingTest, AnInstancedBatchFillsItsSheetsAndSplitsItsDraws)
{
    // Two instances per draw: matrices, their inverses, fades, sprite flips
    // and a colour per instance.
    GpuProgramParameters program;
    const int buffer = program.AddConstantBuffer("OmbraDrawCallInfo", 1024, 0, kGpuConstantBufferPerInstance);
    // The array size of 2, the same in every per-instance array here, is what limits a draw to two
    // instances.
    program.AddMatrixParam("ombra_ObjectToWorldArray", 0, 2, 0, 4, 4, buffer, nullptr);
    program.AddMatrixParam("ombra_WorldToObjectArray", 0, 2, 0, 4, 4, buffer, nullptr);
    program.AddVectorParam("ombra_LODFadeArray", 0, 2, 0, 1, buffer, nullptr);
    program.AddVectorParam("ombra_SpriteFlipArray", 0, 2, 0, 4, buffer, nullptr);
    program.AddVectorParam("_Color", 0, 2, 0, 4, buffer, nullptr);
    program.MakeReady();
    const GpuProgramParameters* stages[kShaderStageCount] = {&program};
    InstancingLayout layout;
    BuildInstancingLayout(layout, stages);
    ASSERT_EQ(layout.m_MaxInstances, 2);
    ShaderPropertySheet fallback(kMemTempAlloc);
    // Blue marks the nodes without a sheet of their own. The layout holds a plain pointer, so
    // fallback has to live until the draw is done.
    fallback.SetVector(ShaderPropertyId("_Color"), Vector4f(0, 0, 1, 1));
    layout.m_FallbackSheet = &fallback;

    InstanceRecordingDevice device;
    QuadMesh quad(&device);
    ShaderPropertySheet red(kMemTempAlloc);
    red.SetVector(ShaderPropertyId("_Color"), Vector4f(1, 0, 0, 1));
    red.ComputeHash();
    FakeNodes nodes;
    for (int i = 0; i < 5; ++i)
    {
        FakeNode node;
        node.mesh = &quad;
        // Node i moves by i + 1, so instance 1 of the first sheet has 2 in element 12 and its
        // inverse has -2.
        node.matrix = Translation(static_cast<float>(i + 1), 0.0f);
        // All five are mirrored alike, so the batch can stay whole and the device is expected to
        // end with odd negative scale set.
        node.transformType = 4;
        node.block = i < 2 ? &red : nullptr;
        // The sheet is expected to hold 0.3 for -0.3, and 0.9375 (15/16) for 0.99.
        node.fade = i == 1 ? 0.99f : -0.3f;
        node.drawKey = i < 3 ? 1 : 2;
        node.flipX = i == 0;
        nodes.nodes.push_back(node);
    }
    Matrix4x4f singular;
    // Zeroing the x scale makes the determinant 0, so node 4's matrix has no inverse.
    singular.m_Data[0] = 0.0f;
    nodes.nodes[4].matrix = singular;
    const std::vector<BatchDrawItem> items = AllItems(nodes);
    DrawBatchedRun(device, nodes, items.data(), 5, true, &layout, 0);

    EXPECT_TRUE(device.oddNegativeScale);
    // Sheets of instances 0-1, 2-3 and 4; node 3 changes the draw key.
    EXPECT_EQ(device.draws, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 0}, {1, 0}, {1, 1}, {1, 0}}));
    // Each value is the first instance of the draw plus 0.5; the third draw starts at instance 1
    // of its sheet, hence 1.5.
    EXPECT_EQ(device.baseInstanceIDs, (std::vector<float>{0.5f, 0.5f, 1.5f, 0.5f}));
    ASSERT_EQ(device.sheets.size(), 3u);
    const ShaderPropertySheet& first = *device.sheets[0];
    EXPECT_EQ(Element(first, "_Color", kShaderPropertyVector, 0), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(Element(first, "_Color", kShaderPropertyVector, 1), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(Element(first, "ombra_LODFadeArray", kShaderPropertyFloat, 0), (std::vector<float>{0.3f}));
    EXPECT_EQ(Element(first, "ombra_LODFadeArray", kShaderPropertyFloat, 1), (std::vector<float>{0.9375f}));
    EXPECT_EQ(Element(first, "ombra_SpriteFlipArray", kShaderPropertyVector, 0), (std::vector<float>{-1, 1, 0, 0}));
    EXPECT_EQ(Element(first, "ombra_ObjectToWorldArray", kShaderPropertyMatrix, 1)[12], 2.0f);
    EXPECT_EQ(Element(first, "ombra_WorldToObjectArray", kShaderPropertyMatrix, 1)[12], -2.0f);
    const ShaderPropertySheet& second = *device.sheets[1];
    EXPECT_EQ(Element(second, "_Color", kShaderPropertyVector, 0), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(Element(second, "_Color", kShaderPropertyVector, 1), (std::vector<float>{0, 0, 1, 1}));
    // A matrix that cannot be inverted gets a zero inverse.
    EXPECT_EQ(Element(*device.sheets[2], "ombra_WorldToObjectArray", kShaderPropertyMatrix, 0),
              std::vector<float>(16, 0.0f));
    device.DeleteBuffer(quad.buffer, 0);
}

// Node 0 has a draw of its own; nodes 1 and 2 share draw key 2, and node 1, the first of them,
// fails its set-up. The whole draw is expected to go, node 2 included, although node 2 could be
// set up.
TEST_F(BatchedDrawingTest, AnInstancedRunWhoseGeometryFailsSkipsItsDraws)
{
    GpuProgramParameters program;
    const int buffer = program.AddConstantBuffer("OmbraDrawCallInfo", 1024, 0, kGpuConstantBufferPerInstance);
    // Room for four instances keeps all three nodes in one sheet, so only the draw key splits
    // them.
    program.AddMatrixParam("ombra_ObjectToWorldArray", 0, 4, 0, 4, 4, buffer, nullptr);
    program.MakeReady();
    const GpuProgramParameters* stages[kShaderStageCount] = {&program};
    InstancingLayout layout;
    BuildInstancingLayout(layout, stages);
    InstanceRecordingDevice device;
    QuadMesh quad(&device);
    FakeNodes nodes;
    for (int i = 0; i < 3; ++i)
    {
        FakeNode node;
        node.mesh = &quad;
        node.drawKey = i == 0 ? 1 : 2;
        node.setupFails = i == 1;
        nodes.nodes.push_back(node);
    }
    const std::vector<BatchDrawItem> items = AllItems(nodes);
    // Called directly for its result, which counts the draws issued: one of the two.
    EXPECT_EQ(DrawInstancedBatch(device, layout, nodes, items.data(), 3, 0), 1);
    EXPECT_EQ(device.draws, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 0}}));
    device.DeleteBuffer(quad.buffer, 0);
}
}  // namespace batched_drawing_tests
