/*
 * Drives a recording device through calls and compares the text log it keeps with expected lines.
 * Calls with plain arguments are matched by their exact text, while lines that carry addresses or
 * hashes are matched by prefix. The later tests take chunks from the device's RAM dynamic buffer
 * and watch chunk counts, held bytes and the last chunk's contents. The usual path of a chunk is
 * GetChunk, a write through vertexData, ReleaseChunk with the count really used, then DrawChunk; a
 * frame reset ends the chunks taken before it.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

namespace recording_gfx_device_tests
{
using RecordingDevice = RecordingDeviceFixture;

TEST_F(RecordingDevice, LogsStateChangesWithDecodedArgumentsAndSkipsQueries)
{
    m_Device.SetViewport(RectInt{1, 2, 30, 40});
    (void)m_Device.GetViewport();
    // The two flags are logged as their combined number, 3, and floats print in short form, so
    // 1.0f becomes 1.
    m_Device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.5f, 0.25f, 0, 1), 1.0f, 0);
    // The three fields of a binding print in order, so the second one reads (3 1 12) in the log.
    const GfxTextureBinding bindings[2] = {{0, -1, 11}, {3, 1, 12}};
    m_Device.SetTextures(kShaderStageFragment, 2, bindings);
    m_Device.SetTextureName(11, "Albedo");
    m_Device.SetWireframe(true);
    // The whole vector is compared, so a line logged by GetViewport would fail the test: six calls
    // leave five lines.
    EXPECT_EQ(m_Device.GetLog(), (std::vector<std::string>{
                                     "SetViewport((1 2 30 40))",
                                     "Clear(3, (0.5 0.25 0 1), 1, 0)",
                                     "SetTextures(1, 2, (0 -1 11), (3 1 12))",
                                     "SetTextureName(11, \"Albedo\")",
                                     "SetWireframe(true)",
                                 }));
    EXPECT_TRUE(m_Device.GetWireframe());
}

TEST_F(RecordingDevice, KeepsBufferContentsInRamAndLogsTheirHash)
{
    const std::uint8_t initial[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    GfxBufferDesc desc;
    desc.size = sizeof(initial);
    GfxBuffer* buffer = m_Device.CreateBuffer(desc, initial, 0);
    EXPECT_EQ(m_Device.GetBufferContents(buffer), std::vector<std::uint8_t>(initial, initial + 8));
    // Offset 2 and size 4 cover bytes 2 to 5 of the 8, so mapped[0] is byte 2 of the buffer, which
    // held 3.
    std::uint8_t* mapped = static_cast<std::uint8_t*>(m_Device.BeginBufferWrite(buffer, 2, 4));
    ASSERT_NE(mapped, nullptr);
    mapped[0] = 99;
    m_Device.EndBufferWrite(buffer, 4);
    EXPECT_EQ(m_Device.GetBufferContents(buffer)[2], 99);
    // A range past the buffer maps nothing.
    EXPECT_EQ(m_Device.BeginBufferWrite(buffer, 6, 4), nullptr);
    EXPECT_EQ(m_Device.GetLiveBufferCount(), 1);
    m_Device.DeleteBuffer(buffer, 0);
    EXPECT_EQ(m_Device.GetLiveBufferCount(), 0);

    const std::vector<std::string> log = m_Device.GetLog();
    // The five lines are the create, the two write begins (the refused one included), the end and
    // the delete; reading contents and counts adds none. ASSERT stops the test here, because the
    // checks below index the log.
    ASSERT_EQ(log.size(), 5u);
    // rfind with position 0 can match at the start only, so a result of 0 means "begins with". The
    // prefix ends before the hash, which the test leaves open.
    EXPECT_EQ(log[0].rfind("CreateBuffer({size=8 stride=0 target=0 usage=0 flags=0}, bytes=8:", 0), 0u) << log[0];
    EXPECT_EQ(log[2].rfind("EndBufferWrite(0x", 0), 0u) << log[2];
}

TEST_F(RecordingDevice, EqualStateDescriptionsGiveTheSameObject)
{
    GfxDepthState depth;
    DeviceDepthState* first = m_Device.CreateDepthState(depth);
    EXPECT_EQ(m_Device.CreateDepthState(depth), first);
    // One changed field is enough to get another object.
    depth.depthFunc = 2;
    EXPECT_NE(m_Device.CreateDepthState(depth), first);
}

TEST_F(RecordingDevice, SheetsAreLoggedByTheirContents)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(ShaderPropertyId("_Glossiness"), 0.5f);
    m_Device.SetShaderPropertiesShared(sheet);
    const std::vector<std::string> log = m_Device.GetLog();
    ASSERT_EQ(log.size(), 2u);  // the shared form forwards to the copied one
    EXPECT_EQ(log[0].rfind("SetShaderPropertiesShared(sheet{1 bytes=44:", 0), 0u) << log[0];
    // Cutting both lines at their first parenthesis drops the call names, so the logged arguments,
    // hash included, must be equal.
    EXPECT_EQ(log[1].substr(log[1].find('(')), log[0].substr(log[0].find('(')));
}

TEST(GfxTrace, AddressesBecomeNumbersByFirstAppearance)
{
    const std::vector<std::string> lines = {"A(0x10, 0x20)", "B(0x20, null, 0x30)", "C(0x10)"};
    // Numbering runs on across lines: 0x20 is second in the first line and stays #2 in the next,
    // and null takes no number.
    EXPECT_EQ(CanonicalizeGfxTrace(lines), (std::vector<std::string>{"A(#1, #2)", "B(#2, null, #3)", "C(#1)"}));
}

TEST_F(RecordingDevice, TheRamDynamicBufferDrawsThroughDrawBuffers)
{
    DynamicVBO& buffer = m_Device.GetDynamicVBO();
    DynamicVBOChunk chunk;
    ASSERT_TRUE(buffer.GetChunk(12, 3, 0, kPrimitiveTriangles, &chunk));
    ASSERT_NE(chunk.vertexData, nullptr);
    buffer.ReleaseChunk(chunk, 3, 0);
    buffer.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
    // The stream shows a null buffer with stride 12, as the vertices live in RAM. The 3 in the
    // range is the vertex count given to ReleaseChunk.
    EXPECT_EQ(m_Device.GetLog().back(), "DrawBuffers(null, null, 0, stream(null 12), range(0 0 0 0 0 3 0 0))");
    // A frame reset drops the chunks.
    m_Device.ResetDynamicResources(DynamicVBO::BeginMainThreadFrame());
    EXPECT_EQ(static_cast<MemoryDynamicVBO&>(buffer).GetChunkCount(), 0u);
}

// Chunks of later frames reuse the storage of ended ones: what a chunk
// hands back is what was written into it in its own frame, never an older
// chunk's bytes or counts.
TEST_F(RecordingDevice, TheRamDynamicBufferReusesChunksAcrossFramesWithoutStaleData)
{
    auto& buffer = static_cast<MemoryDynamicVBO&>(m_Device.GetDynamicVBO());
    // Takes room for one number of vertices but writes and releases another, at 4 bytes a vertex.
    // ASSERT_TRUE returns from the lambda only, which therefore has to return void.
    auto fill = [&](std::uint32_t vertices, std::uint32_t released, std::uint8_t value) {
        DynamicVBOChunk chunk;
        ASSERT_TRUE(buffer.GetChunk(4, vertices, 0, kPrimitiveTriangles, &chunk));
        std::memset(chunk.vertexData, value, std::size_t(released) * 4);
        buffer.ReleaseChunk(chunk, released, 0);
    };
    // Each frame leaves old bytes and counts behind for the checks below: 64 vertices of 0xAA, and
    // 8 of 0xBB in a chunk with room for 16.
    for (int frame = 0; frame < 3; ++frame)
    {
        fill(64, 64, 0xAA);
        fill(16, 8, 0xBB);
        m_Device.ResetDynamicResources(DynamicVBO::BeginMainThreadFrame());
    }
    std::vector<std::uint8_t> vertices;
    std::vector<std::uint16_t> indices;
    std::uint32_t stride = 0;
    // The last loop pass ended with a reset, so there is no last chunk even if its storage was
    // kept.
    EXPECT_FALSE(buffer.GetLastChunkData(vertices, indices, stride));

    fill(32, 3, 0xCC);
    ASSERT_TRUE(buffer.GetLastChunkData(vertices, indices, stride));
    EXPECT_EQ(stride, 4u);
    // The size follows the released count, not the room asked for: 3 vertices of 4 bytes give 12
    // bytes, not 128.
    EXPECT_EQ(vertices, std::vector<std::uint8_t>(12, 0xCC));
    // A chunk taken and never released draws nothing of an older frame.
    DynamicVBOChunk unreleased;
    ASSERT_TRUE(buffer.GetChunk(4, 64, 0, kPrimitiveTriangles, &unreleased));
    buffer.DrawChunk(unreleased, 1, 1, nullptr, nullptr, 0);
    // The vertex count must be 0, neither the 64 asked for here nor a count left in a reused
    // record.
    EXPECT_EQ(m_Device.GetLog().back(), "DrawBuffers(null, null, 0, stream(null 4), range(0 0 0 0 0 0 0 0))");
    // Chunks since the last reset count whether released or not: the filled one and the unreleased
    // one.
    EXPECT_EQ(buffer.GetChunkCount(), 2u);
}

// Frame after frame drawn without the frame reset (as render-loop tests and
// benchmarks draw) the buffer keeps a bounded amount of memory, and the
// chunk just taken still holds what was written into it; a reset then keeps
// at most the spare records' share.
TEST_F(RecordingDevice, TheRamDynamicBufferStaysBoundedWithoutFrameResets)
{
    auto& buffer = static_cast<MemoryDynamicVBO&>(m_Device.GetDynamicVBO());
    constexpr std::uint32_t kVertices = 256 * 1024;  // 1 MiB a chunk at stride 4
    // 129 MiB, that is 128 MiB plus one chunk of 1 MiB. The loop asks for 300 MiB in total, so a
    // buffer that kept every chunk would exceed it.
    constexpr std::size_t kBound = std::size_t(128 + 1) << 20;
    std::size_t most = 0;
    for (int i = 0; i < 300; ++i)
    {
        DynamicVBOChunk chunk;
        ASSERT_TRUE(buffer.GetChunk(4, kVertices, 0, kPrimitiveTriangles, &chunk));
        static_cast<std::uint8_t*>(chunk.vertexData)[0] = std::uint8_t(i);
        buffer.ReleaseChunk(chunk, kVertices, 0);
        // The peak is sampled after each chunk, since a final reading alone would miss memory held
        // for a while and then freed.
        most = std::max(most, buffer.GetHeldBytes());
    }
    EXPECT_LE(most, kBound);
    std::vector<std::uint8_t> vertices;
    std::vector<std::uint16_t> indices;
    std::uint32_t stride = 0;
    ASSERT_TRUE(buffer.GetLastChunkData(vertices, indices, stride));
    ASSERT_EQ(vertices.size(), std::size_t(kVertices) * 4);
    // The marker wraps at 256, so the last pass, i = 299, wrote 43.
    EXPECT_EQ(vertices[0], std::uint8_t(299));

    m_Device.ResetDynamicResources(DynamicVBO::BeginMainThreadFrame());
    EXPECT_EQ(buffer.GetChunkCount(), 0u);
    EXPECT_LE(buffer.GetHeldBytes(), std::size_t(64) << 20);
}
}  // namespace recording_gfx_device_tests
