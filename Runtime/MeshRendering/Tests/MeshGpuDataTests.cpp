// The mesh's GPU side: uploads as recording-device traces (dynamic meshes
// rewrite their buffers in place, static ones make new ones), triangle lists
// for quads and strips, vertex formats and their declarations with default
// streams, the buffers gathered for a draw, and the upload's hold on the CPU
// data until a threaded device has read it.

#include <condition_variable>
#include <mutex>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Jobs/JobSystem.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/MeshRendering/Mesh/MeshRenderingData.h"
#include "Runtime/MeshRendering/Tests/MeshTestSupport.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

using namespace mesh_test_support;

namespace mesh_gpu_data_tests
{
// Turns a channel number into its mask bit; the channel must be 0 to 31, or the shift is
// undefined.
constexpr uint32_t Bit(int channel)
{
    return 1u << channel;
}

// A quad of four vertices with colours and one texture coordinate, two
// triangles.
void FillQuad(Mesh& mesh, float offset = 0.0f)
{
    // The offset moves just the first x. A second fill with 0.5 thus changes the vertex bytes and
    // leaves the index bytes alone, which is why the traces below show a new vertex hash beside
    // the same index hash.
    const Vector3f positions[4] = {Vector3f(offset, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    mesh.SetVertices(positions, 4);
    const ColorRGBA32 colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    mesh.SetColors32(colours, 4);
    const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh.SetUv(0, uvs, 2, 4);
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles, false);
}

// Keeps lines with a buffer call anywhere in them and lines that start with ReleaseSharedData, in
// their order, so other device calls in the trace don't shift the positions a test reads.
std::vector<std::string> OnlyBufferCalls(const std::vector<std::string>& trace)
{
    std::vector<std::string> calls;
    for (const std::string& line : trace)
        if (line.find("Buffer(") != std::string::npos || line.rfind("ReleaseSharedData", 0) == 0)
            calls.push_back(line);
    return calls;
}

// Reads back what the device was given and not the mesh's CPU indices, so added triangle lists
// show up too. It takes two bytes as one index, so the mesh must use 16-bit indices.
std::vector<uint16_t> IndexBufferOf(RecordingGfxDevice& device, const Mesh& mesh)
{
    const std::vector<uint8_t> bytes = device.GetBufferContents(mesh.GetSharedRenderingData().m_IndexBuffer);
    std::vector<uint16_t> indices(bytes.size() / 2);
    std::memcpy(indices.data(), bytes.data(), bytes.size());
    return indices;
}

using MeshGpuData = MeshTest;

TEST_F(MeshGpuData, ADynamicMeshMakesItsBuffersOnceAndThenRewritesThem)
{
    Mesh& mesh = MakeMesh();
    mesh.MarkDynamic();
    FillQuad(mesh);
    TakeTrace();
    mesh.UploadMeshData(false);
    // 24-byte vertices (position, colour, uv) and six indices, passed by
    // reference (flag 1); the upload's hold on the data released after them.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{
                               "CreateBuffer({size=96 stride=0 target=0 usage=1 flags=0}, bytes=96:384c4625, 1)",
                               "CreateBuffer({size=12 stride=0 target=1 usage=1 flags=0}, bytes=12:16265387, 1)",
                               "ReleaseSharedData(#1)"}));
    // Same vertex count and layout, so the sizes still fit and buffers #1 and #2 are updated in
    // place.
    FillQuad(mesh, 0.5f);
    mesh.UploadMeshData(false);
    EXPECT_EQ(TakeTrace(),
              (std::vector<std::string>{"UpdateBuffer(#1, bytes=96:5234a278, 1)",
                                        "UpdateBuffer(#2, bytes=12:16265387, 1)", "ReleaseSharedData(#3)"}));
    EXPECT_EQ(m_Device.GetLiveBufferCount(), 2);
    EXPECT_EQ(mesh.GetSharedMeshData().GetRefCount(), 1);  // the device released at once
}

TEST_F(MeshGpuData, AStaticMeshGetsNewBuffersAtEveryUpload)
{
    Mesh& mesh = MakeMesh();
    FillQuad(mesh);
    mesh.UploadMeshData(false);
    TakeTrace();
    FillQuad(mesh, 0.5f);
    mesh.UploadMeshData(false);
    // Usage is 0 here, and a buffer is deleted just before its successor is made, vertices first,
    // then indices. The live count therefore ends at 2 again.
    EXPECT_EQ(
        TakeTrace(),
        (std::vector<std::string>{
            "DeleteBuffer(#1, 0)", "CreateBuffer({size=96 stride=0 target=0 usage=0 flags=0}, bytes=96:5234a278, 1)",
            "DeleteBuffer(#2, 0)", "CreateBuffer({size=12 stride=0 target=1 usage=0 flags=0}, bytes=12:16265387, 1)",
            "ReleaseSharedData(#3)"}));
    EXPECT_EQ(m_Device.GetLiveBufferCount(), 2);
}

TEST_F(MeshGpuData, ANewVertexCountMakesANewBufferForADynamicMesh)
{
    Mesh& mesh = MakeMesh();
    mesh.MarkDynamic();
    FillQuad(mesh);
    mesh.UploadMeshData(false);
    // Setting five positions enlarges the mesh but keeps its colours and texture coordinates in
    // the layout, so a vertex still takes 24 bytes and the new size is 5 * 24 = 120. That no
    // longer fits the 96-byte buffer, which has to be replaced even on a dynamic mesh.
    const Vector3f more[5] = {};
    mesh.SetVertices(more, 5);
    TakeTrace();
    mesh.UploadMeshData(false);
    const std::vector<std::string> calls = OnlyBufferCalls(TakeTrace());
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("DeleteBuffer(", 0), 0u);
    EXPECT_EQ(calls[1].rfind("CreateBuffer({size=120 stride=0 target=0 usage=1", 0), 0u);
    EXPECT_EQ(m_Device.GetLiveBufferCount(), 2);
}

TEST_F(MeshGpuData, QuadAndStripSubMeshesUploadAddedTriangleLists)
{
    Mesh& mesh = MakeMesh();
    const std::vector<Vector3f> positions = Grid(8);
    mesh.SetVertices(positions.data(), 8);
    mesh.SetSubMeshCount(2, false);
    const uint32_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    mesh.SetIndices(quads, 8, 0, kPrimitiveQuads, false);
    const uint32_t strip[4] = {0, 1, 2, 3};
    mesh.SetIndices(strip, 4, 1, kPrimitiveTriangleStrip, false);
    mesh.UploadMeshData(false);
    // The upload writes the stored indices first and the added lists after them. Two quads become
    // four triangles, and the strip 0 1 2 3 becomes 0 1 2 and 2 1 3, where the second triangle is
    // turned round to keep its winding.
    EXPECT_EQ(IndexBufferOf(m_Device, mesh),
              (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3,                       // stored
                                     0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 0, 1, 2, 2, 1, 3}));  // added
    // The 12 stored indices take 24 bytes, so the quads' list starts at 24. Its 12 indices take
    // another 24, which puts the strip's list at 48.
    EXPECT_EQ(mesh.GetSubMesh(0).convertedFirstByte, 24u);
    EXPECT_EQ(mesh.GetSubMesh(0).convertedIndexCount, 12u);
    EXPECT_EQ(mesh.GetSubMesh(1).convertedFirstByte, 48u);
    EXPECT_EQ(mesh.GetSubMesh(1).convertedIndexCount, 6u);
    // The CPU indices stay as they were set.
    EXPECT_EQ(mesh.GetSharedMeshData().GetIndexCount(), 12u);

    // One quad sub-mesh of 8 indices alone: 8 + 12 indices, converted from byte 16.
    Mesh& single = MakeMesh();
    single.SetVertices(positions.data(), 8);
    single.SetIndices(quads, 8, 0, kPrimitiveQuads, false);
    single.UploadMeshData(false);
    EXPECT_EQ(IndexBufferOf(m_Device, single).size(), 20u);
    EXPECT_EQ(single.GetSubMesh(0).convertedFirstByte, 16u);
    EXPECT_EQ(single.GetSubMesh(0).convertedIndexCount, 12u);
    // False asks for the range to draw, which for quads is the added triangle list; true gives the
    // sub-mesh in its own topology.
    const SubMeshDrawRange draw = single.GetSubMeshForDraw(0, false);
    EXPECT_EQ(draw.topology, kPrimitiveTriangles);
    EXPECT_EQ(draw.firstByte, 16u);
    EXPECT_EQ(single.GetSubMeshForDraw(0, true).topology, kPrimitiveQuads);
}

TEST_F(MeshGpuData, AClearedMeshKeepsItsFormatButHasNoBuffers)
{
    Mesh& mesh = MakeMesh();
    FillQuad(mesh);
    mesh.UploadMeshData(false);
    // Drops vertices and indices but keeps the layout. The next upload must then remove both
    // buffers, yet leave a vertex format with the old channels, and a request for draw buffers
    // must fail instead of returning null ones.
    mesh.Clear(true);
    mesh.UploadMeshData(false);
    const SharedMeshRenderingData& rendering = mesh.GetSharedRenderingData();
    EXPECT_EQ(rendering.m_IndexBuffer, nullptr);
    for (const MeshVertexBuffer& stream : rendering.m_VertexBuffers)
        EXPECT_EQ(stream.buffer, nullptr);
    ASSERT_NE(rendering.m_VertexFormat, nullptr);
    EXPECT_EQ(rendering.m_VertexFormat->GetChannelMask(),
              Bit(kShaderChannelVertex) | Bit(kShaderChannelColor) | Bit(kShaderChannelTexCoord0));
    EXPECT_EQ(m_Device.GetLiveBufferCount(), 0);
    MeshBuffers buffers;
    EXPECT_FALSE(mesh.GetMeshBuffers(buffers, Bit(kShaderChannelVertex)));
}

TEST_F(MeshGpuData, DrawsGetTheMeshStreamsDefaultStreamsAndADeclaration)
{
    // Names the missing channels the device can fill with default streams. The second texture
    // coordinate is not among them and is served from the first one below.
    GetGraphicsCaps().defaultVertexChannels = int(Bit(kShaderChannelColor) | Bit(kShaderChannelNormal));
    Mesh& mesh = MakeMesh();
    const std::vector<Vector3f> positions = Grid(4);
    mesh.SetVertices(positions.data(), 4);
    const float uvs[8] = {};
    mesh.SetUv(0, uvs, 2, 4);
    MeshBuffers buffers;
    const uint32_t wanted = Bit(kShaderChannelVertex) | Bit(kShaderChannelNormal) | Bit(kShaderChannelColor) |
                            Bit(kShaderChannelTexCoord0) | Bit(kShaderChannelTexCoord1);
    ASSERT_TRUE(mesh.GetMeshBuffers(buffers, wanted));  // uploads first: the mesh changed
    // One stream of the mesh, then one default stream for the normal and one for the colour. The
    // mesh's stride of 20 is 12 bytes of position plus 8 of texture coordinate.
    ASSERT_EQ(buffers.vertexStreamCount, 3);
    EXPECT_EQ(buffers.vertexStreams[0].buffer, mesh.GetSharedRenderingData().m_VertexBuffers[0].buffer);
    EXPECT_EQ(buffers.vertexStreams[0].stride, 20u);
    std::uint32_t stride = 0;
    EXPECT_EQ(buffers.vertexStreams[1].buffer, m_Device.GetDefaultStreamBuffer(kDefaultStreamColorPair, 4, &stride));
    EXPECT_EQ(buffers.vertexStreams[2].buffer, m_Device.GetDefaultStreamBuffer(kDefaultStreamColorWhite, 4, &stride));
    ASSERT_NE(buffers.vertexDeclaration, nullptr);
    const VertexChannelsLayout& layout = buffers.vertexDeclaration->layout;
    // uv2 reads uv's data; the missing normal reads default kind 1 in the
    // first free stream, the missing colour kind 0 in the next.
    EXPECT_EQ(layout.channels[kShaderChannelTexCoord1], layout.channels[kShaderChannelTexCoord0]);
    EXPECT_EQ(layout.channels[kShaderChannelTexCoord0], (ChannelInfo{0, 12, kChannelFormatFloat, 2}));
    EXPECT_EQ(layout.channels[kShaderChannelNormal], (ChannelInfo{1, 0, kChannelFormatColor, 4}));
    EXPECT_EQ(layout.channels[kShaderChannelColor], (ChannelInfo{2, 0, kChannelFormatColor, 4}));
    EXPECT_EQ(layout.channels[kShaderChannelTangent], ChannelInfo{});
}

TEST_F(MeshGpuData, DeclarationsAreSharedPerFormatAndChannelSubset)
{
    Mesh& a = MakeMesh();
    Mesh& b = MakeMesh();
    FillQuad(a);
    // The vertices differ from those of the first mesh but the channels are the same, so both
    // meshes get the same format object.
    FillQuad(b, 0.5f);
    a.UploadMeshData(false);
    b.UploadMeshData(false);
    VertexFormat* format = a.GetSharedRenderingData().m_VertexFormat;
    EXPECT_EQ(format, b.GetSharedRenderingData().m_VertexFormat);
    const uint32_t channels = Bit(kShaderChannelVertex) | Bit(kShaderChannelColor);
    VertexDeclaration* declaration = format->GetVertexDeclaration(channels);
    EXPECT_EQ(format->GetVertexDeclaration(channels), declaration);
    EXPECT_NE(format->GetVertexDeclaration(channels | Bit(kShaderChannelTexCoord0)), declaration);
    // Channels neither in the format nor filled by the device do not make another one.
    EXPECT_EQ(format->GetVertexDeclaration(channels | Bit(kShaderChannelTangent)), declaration);

    // A new device gets declarations of its own.
    RecordingGfxDevice other;
    // The format outlives a change of device, so it has to keep declarations per device. The
    // previous device is put back before the local one goes out of scope at the end of the test.
    GfxDevice* previous = SetGfxDevice(&other);
    VertexDeclaration* otherDeclaration = format->GetVertexDeclaration(channels);
    SetGfxDevice(previous);
    EXPECT_EQ(otherDeclaration->layout.channels[kShaderChannelColor],
              declaration->layout.channels[kShaderChannelColor]);
    EXPECT_NE(format->GetVertexDeclaration(channels), nullptr);
}

StaticVertexFormat s_DeclaredForTests(Bit(kShaderChannelVertex) | Bit(kShaderChannelColor) |
                                      Bit(kShaderChannelTexCoord0));

TEST_F(MeshGpuData, StaticFormatsAreResolvedWhenTheEngineStartsWithoutGraphics)
{
    s_DeclaredForTests.SetResolved(nullptr);
    GetGlobalCallbacks().initializedEngineNoGraphics.Invoke();
    auto* format = static_cast<VertexFormat*>(s_DeclaredForTests.GetResolved());
    ASSERT_NE(format, nullptr);
    const ChannelInfo* channels = format->GetDescription().channels;
    // Channels are packed in order: colour after 12 bytes of position, texture coordinate after 4
    // more bytes of colour.
    EXPECT_EQ(channels[kShaderChannelColor], (ChannelInfo{0, 12, kChannelFormatColor, 4}));
    EXPECT_EQ(channels[kShaderChannelTexCoord0], (ChannelInfo{0, 16, kChannelFormatFloat, 2}));
    int resolved = 0;
    StaticVertexFormat::ForEach([&](StaticVertexFormat& declared) { resolved += declared.GetResolved() != nullptr; });
    EXPECT_GE(resolved, 2);  // the mesh's own normal stream too
    // Code below the meshes reaches the format's declarations through the seam.
    ASSERT_TRUE(g_StaticVertexFormatDeclaration.IsInstalled());
    const uint32_t read = Bit(kShaderChannelVertex) | Bit(kShaderChannelColor);
    EXPECT_EQ(g_StaticVertexFormatDeclaration.Get()(s_DeclaredForTests, read), format->GetVertexDeclaration(read));
}

TEST_F(MeshGpuData, RenderNodeRecordsHoldTheDataAndDrawTheChosenSubMesh)
{
    Mesh& mesh = MakeMesh();
    const std::vector<Vector3f> positions = Grid(8);
    mesh.SetVertices(positions.data(), 8);
    mesh.SetSubMeshCount(2, false);
    const uint32_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    mesh.SetIndices(quads, 8, 1, kPrimitiveQuads, false);
    mesh.UploadMeshData(false);

    MeshRenderingData record;
    record.Init(&mesh.GetSharedMeshData(), &mesh.GetSharedRenderingData(), nullptr, nullptr, 7);
    EXPECT_EQ(mesh.GetSharedMeshData().GetRefCount(), 2);
    MeshBuffers buffers;
    DrawBuffersRange range;
    // Sub-mesh 5 of 2 becomes 1. Its 8 stored indices take 16 bytes, so the added triangles start
    // at byte 16 with 12 indices.
    ASSERT_TRUE(record.GetSubMeshDraw(Bit(kShaderChannelVertex), 5, buffers, range));  // clamped to the last
    EXPECT_EQ(range.topology, kPrimitiveTriangles);
    EXPECT_EQ(range.firstIndexByte, 16u);
    EXPECT_EQ(range.indexCount, 12u);
    EXPECT_EQ(buffers.indexBuffer, mesh.GetSharedRenderingData().m_IndexBuffer);

    // The record keeps the data the mesh drops.
    SharedMeshData* held = record.meshData;
    DestroySingleObject(&mesh);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(held->m_VertexData.m_VertexCount, 8u);
    // Gives up the last count on the data, so held must not be used after this line.
    record.Release();
    EXPECT_EQ(record.meshData, nullptr);
}

// --- the upload's hold on the data with a render thread -----------------------------------

// A recording device whose buffer creations wait, once armed, until the test
// lets them go: the render thread stops inside the upload's commands.
class GatedRecordingDevice : public RecordingGfxDevice
{
public:
    explicit GatedRecordingDevice(GfxDeviceRenderer renderer) : RecordingGfxDevice(renderer) {}
    // Reports that a creation has arrived, wakes WaitUntilBlocked and sleeps until m_Open is true;
    // a device that was never armed is open and doesn't stop. The inner block ends the lock before
    // the real creation, so the test thread can use the gate meanwhile.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* data, std::uint32_t flags) override
    {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Waiting = true;
            m_Changed.notify_all();
            m_Changed.wait(lock, [this] { return m_Open; });
        }
        return RecordingGfxDevice::CreateBuffer(desc, data, flags);
    }
    // Must be called before the upload that is to be stopped. Clearing m_Waiting matters as much
    // as closing the gate: earlier creations leave it true, and WaitUntilBlocked would then return
    // at once.
    void Arm()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open = false;
        m_Waiting = false;
    }
    void WaitUntilBlocked()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_Waiting; });
    }
    // The gate stays open until the next Arm, so further creations of the same upload pass without
    // stopping.
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open = true;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Waiting = false;
    bool m_Open = true;
};

// Hands the threaded client a gated device and remembers it in last, through which the test
// reaches the device behind the client. The factory does not delete it.
class GatedDeviceFactory : public GfxDeviceFactory
{
public:
    GfxDevice* CreateDevice(GfxDeviceRenderer renderer) override
    {
        last = new GatedRecordingDevice(renderer);
        return last;
    }
    GpuProgram* CreateGpuProgram(int, const std::uint8_t*, std::size_t, GpuProgramCreateInfo&) override
    {
        return nullptr;
    }
    GatedRecordingDevice* last = nullptr;
};

// The line a recording device logs for a vertex buffer made of these positions.
std::string CreationLineOf(const std::vector<Vector3f>& positions)
{
    RecordingGfxDevice scratch;
    GfxBufferDesc desc;
    desc.size = positions.size() * sizeof(Vector3f);
    desc.target = kGfxBufferTargetVertex;
    // The creation is the first line in the scratch log, which front() returns; four positions of
    // 12 bytes give size 48.
    scratch.DeleteBuffer(scratch.CreateBuffer(desc, positions.data(), kGfxBufferByReference), 0);
    return scratch.GetLog().front();
}

TEST_F(MeshGpuData, TheUploadHoldsTheDataUntilTheRenderThreadReleasesIt)
{
    testsupport::DeadlockGuard guard("mesh upload on a render thread");
    const bool ownsJobs = GetJobQueue() == nullptr;
    if (ownsJobs)
        CreateJobSystem();
    InitializeFastPropertyNames();
    GatedDeviceFactory factory;
    // Set returns the factory it replaces, which is put back at the end. The client has to be
    // created after this so that it gets the gated device.
    GfxDeviceFactory* previousFactory = GetGfxDeviceFactorySlot(GfxBackEnd::Metal).Set(&factory);
    GfxDeviceClient* client = CreateGfxDeviceClient(kGfxRendererMetal, kGfxCreateRenderThread, 1 << 20);
    ASSERT_NE(client, nullptr);
    GfxDevice* previousDevice = SetGfxDevice(client);
    GatedRecordingDevice& real = *factory.last;

    Mesh& mesh = MakeMesh();
    const std::vector<Vector3f> first = Grid(4);
    mesh.SetVertices(first.data(), 4);
    real.Arm();
    mesh.UploadMeshData(false);
    // With the render thread stopped inside the creation, the recorded release can't have run yet,
    // so reading a count of 2 doesn't depend on timing.
    real.WaitUntilBlocked();
    SharedMeshData* uploaded = &mesh.GetSharedMeshData();
    EXPECT_EQ(uploaded->GetRefCount(), 2);  // the mesh's and the upload's
    real.Open();
    client->FinishRendering();
    EXPECT_EQ(uploaded->GetRefCount(), 1);  // the recorded release ran

    // An edit while the device has not read the bytes yet copies them: the
    // device gets the bytes of the upload, not the edit's.
    const std::vector<Vector3f> second = {Vector3f(7, 7, 7), Vector3f(8, 8, 8), Vector3f(9, 9, 9), Vector3f()};
    mesh.SetVertices(second.data(), 4);
    real.Arm();
    mesh.UploadMeshData(false);
    real.WaitUntilBlocked();
    const std::vector<Vector3f> third(4, Vector3f(1, 2, 3));
    // The render thread is stopped before it has read the second set. If this edit wrote into the
    // shared bytes, the device would log the third set's contents and the comparison below would
    // fail.
    mesh.SetVertices(third.data(), 4);
    real.Open();
    client->FinishRendering();
    // Size 48 with target 0 picks vertex buffers of four 12-byte positions. The third set has no
    // line, as it was never uploaded.
    std::vector<std::string> creations;
    for (const std::string& line : real.GetLog())
        if (line.rfind("CreateBuffer({size=48 stride=0 target=0", 0) == 0)
            creations.push_back(line);
    EXPECT_EQ(creations, (std::vector<std::string>{CreationLineOf(first), CreationLineOf(second)}));

    // The mesh goes while its device is still current, and FinishRendering then lets the render
    // thread carry out what that queued. After that the old device is put back before the client
    // is deleted, so that the current device never points to a deleted one.
    DestroySingleObject(&mesh);
    client->FinishRendering();
    SetGfxDevice(previousDevice);
    delete client;
    GetGfxDeviceFactorySlot(GfxBackEnd::Metal).Set(previousFactory);
    if (ownsJobs)
        DestroyJobSystem();
}
}  // namespace mesh_gpu_data_tests
