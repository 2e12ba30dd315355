// The dynamic geometry buffer over device buffers: placement of chunks in
// shared and exact-size buffers, handles across frames, quads converted at
// release, draws of whole chunks and of ranges, and the misuse it survives.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/Buffers/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace generic_dynamic_vbo_tests
{
// A memory device that keeps every draw and counts buffer creations.
class DrawLogDevice final : public NullGfxDevice
{
public:
    // Streams and ranges are copied because the caller's arrays need not outlive the call. The
    // buffer pointers are borrowed and can be followed only while the buffers exist.
    struct Draw
    {
        GfxBuffer* indexBuffer;
        std::vector<VertexStreamSource> streams;
        std::vector<DrawBuffersRange> ranges;
    };
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* data, std::uint32_t flags) override
    {
        if (refuse)
            return nullptr;
        // Recorded after the refusal check, so the list holds accepted requests only. Vertex and
        // index buffers share it, in order of creation.
        createdSizes.push_back(desc.size);
        lastDesc = desc;
        return NullGfxDevice::CreateBuffer(desc, data, flags);
    }
    void DeleteBuffer(GfxBuffer* buffer, std::uint32_t flags) override
    {
        // The size is read before the base call, since the buffer may be gone afterwards.
        deletedSizes.push_back(buffer->GetDesc().size);
        NullGfxDevice::DeleteBuffer(buffer, flags);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size) override
    {
        // Vertex and index windows go into one list. A chunk with indices adds two entries, the
        // vertex offset first.
        writeOffsets.push_back(offset);
        return NullGfxDevice::BeginBufferWrite(buffer, offset, size);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration*, int) override
    {
        draws.push_back({indexBuffer, std::vector<VertexStreamSource>(streams, streams + streamCount),
                         std::vector<DrawBuffersRange>(ranges, ranges + rangeCount)});
    }
    // The bytes of a memory buffer.
    static const std::uint8_t* Bytes(GfxBuffer* buffer) { return static_cast<MemoryGfxBuffer*>(buffer)->data.data(); }

    // Tests switch this on to make space run out and off again to go on with the same device.
    bool refuse = false;  // CreateBuffer fails
    GfxBufferDesc lastDesc;
    std::vector<std::uint64_t> createdSizes;
    std::vector<std::uint64_t> deletedSizes;
    std::vector<std::size_t> writeOffsets;
    std::vector<Draw> draws;
};

// Writes `count` vertices of `stride` bytes, each filled with its number.
void WriteVertices(const DynamicVBOChunk& chunk, std::uint32_t stride, std::uint32_t count)
{
    // Vertex 0 is filled with 1, vertex 1 with 2 and so on, which tells them from zeroed memory.
    // memset keeps the low byte only, so the numbers stay distinct for up to 255 vertices.
    for (std::uint32_t i = 0; i < count; ++i)
        std::memset(static_cast<std::uint8_t*>(chunk.vertexData) + i * stride, int(i + 1), stride);
}

std::vector<std::uint16_t> IndicesOf(GfxBuffer* buffer, std::uint32_t firstByte, std::uint32_t count)
{
    std::vector<std::uint16_t> indices(count);
    // The offset is in bytes while the count is in 16-bit indices, hence count * 2 bytes to copy.
    // A wrong offset would read outside the buffer, as nothing here checks it.
    std::memcpy(indices.data(), DrawLogDevice::Bytes(buffer) + firstByte, count * 2);
    return indices;
}

// Ends the main thread's frame and starts the next one on the buffer.
void NextFrame(DynamicVBO& buffer)
{
    // The static call returns the number of the frame that ended, and the buffer derives its
    // current frame from it. Both steps are needed for old handles to lapse.
    buffer.BeginRenderThreadFrame(DynamicVBO::BeginMainThreadFrame());
}

class GenericDynamicVBOTest : public testing::Test
{
protected:
    // The capabilities are global and one test below edits them, so they are reset on both sides
    // of each test.
    void SetUp() override { ResetGraphicsCaps(); }
    void TearDown() override { ResetGraphicsCaps(); }
    // A test's buffer is a local variable and is destroyed before this member, so the device it
    // refers to is still alive then.
    DrawLogDevice device;
};

TEST_F(GenericDynamicVBOTest, SharedModePlacesChunksAtWholeVerticesOneAfterAnother)
{
    GenericDynamicVBO buffer(device, GenericDynamicVBO::kModeShared, 1024, 256);
    NextFrame(buffer);
    DynamicVBOChunk first, second;
    // 100 bytes of vertices, then a chunk of stride 24: it starts at byte 120.
    ASSERT_TRUE(buffer.GetChunk(20, 5, 3, kPrimitiveTriangles, &first));
    WriteVertices(first, 20, 5);
    const std::uint16_t firstIndices[3] = {0, 1, 2};
    std::memcpy(first.indexData, firstIndices, sizeof(firstIndices));
    buffer.ReleaseChunk(first, 5, 3);
    ASSERT_TRUE(buffer.GetChunk(24, 2, 3, kPrimitiveTriangles, &second));
    WriteVertices(second, 24, 2);
    // These values differ from the first chunk's 0, 1, 2, so reading the wrong index window would
    // show.
    const std::uint16_t secondIndices[3] = {1, 0, 1};
    std::memcpy(second.indexData, secondIndices, sizeof(secondIndices));
    buffer.ReleaseChunk(second, 2, 3);
    // Vertex windows at 0 and 120; index windows at 0 and at 6 rounded up to
    // the vertex stride (24).
    EXPECT_EQ(device.writeOffsets, (std::vector<std::size_t>{0, 0, 120, 24}));
    EXPECT_EQ(buffer.GetVertexBufferCount(), 1u);
    EXPECT_EQ(device.createdSizes, (std::vector<std::uint64_t>{1024, 256}));  // minimum sizes
    EXPECT_EQ(device.lastDesc.usage, GenericDynamicVBO::kModeShared);

    // No ranges are passed, which draws the whole chunk as one range.
    buffer.DrawChunk(second, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    const DrawLogDevice::Draw& draw = device.draws[0];
    ASSERT_EQ(draw.ranges.size(), 1u);
    EXPECT_EQ(draw.streams[0].stride, 24u);
    EXPECT_EQ(draw.ranges[0].baseVertex, 5u);  // byte 120 / 24
    EXPECT_EQ(draw.ranges[0].firstIndexByte, 24u);
    EXPECT_EQ(draw.ranges[0].indexCount, 3u);
    EXPECT_EQ(DrawLogDevice::Bytes(draw.streams[0].buffer)[120], 1);
    // Indices stay relative to the chunk and baseVertex shifts them: index 1 means vertex 5 + 1 =
    // 6, at byte 6 * 24 = 144.
    EXPECT_EQ(DrawLogDevice::Bytes(draw.streams[0].buffer)[144], 2);
    EXPECT_EQ(IndicesOf(draw.indexBuffer, 24, 3), (std::vector<std::uint16_t>{1, 0, 1}));

    // The next frame starts at the first buffer's start.
    NextFrame(buffer);
    DynamicVBOChunk third;
    ASSERT_TRUE(buffer.GetChunk(24, 1, 0, kPrimitiveTriangles, &third));
    // Without the frame change this chunk would have followed the second one, at byte 120 + 48 =
    // 168.
    EXPECT_EQ(device.writeOffsets.back(), 0u);
}

TEST_F(GenericDynamicVBOTest, SharedBuffersGrowToPowersOfTwoAndAnExactFitMovesOn)
{
    GenericDynamicVBO buffer(device, GenericDynamicVBO::kModeShared, 1 << 20, 1 << 16);
    NextFrame(buffer);
    DynamicVBOChunk chunk;
    // 98304 vertices of 16 bytes exceed the 1 MiB minimum, so the size rises to the next power of
    // two, 2 MiB. With no indices asked for, no index buffer is created.
    ASSERT_TRUE(buffer.GetChunk(16, (3 << 20) / 2 / 16, 0, kPrimitiveTriangles, &chunk));  // 1.5 MiB
    buffer.ReleaseChunk(chunk, (3 << 20) / 2 / 16, 0);
    EXPECT_EQ(device.createdSizes, (std::vector<std::uint64_t>{2 << 20}));
    // 1.5 MiB used: a chunk ending exactly at 2 MiB goes to the next buffer.
    DynamicVBOChunk exact;
    ASSERT_TRUE(buffer.GetChunk(16, (1 << 20) / 2 / 16, 0, kPrimitiveTriangles, &exact));
    EXPECT_EQ(buffer.GetVertexBufferCount(), 2u);
    EXPECT_EQ(device.writeOffsets.back(), 0u);
}

TEST_F(GenericDynamicVBOTest, ExactSizeBuffersAreReusedByPositionAndMadeAgainForAnotherSize)
{
    GenericDynamicVBO buffer(device, GenericDynamicVBO::kModeExactSize, 0, 0);
    DynamicVBOChunk a, b;
    // In each frame the first chunk asks for 4 * 16 = 64 bytes and the second for 1024, 1024 and
    // then 960. Position 0 is therefore created once, position 1 is reused in the second frame and
    // replaced in the third.
    for (std::uint32_t vertices : {64u, 64u, 60u})
    {
        NextFrame(buffer);
        ASSERT_TRUE(buffer.GetChunk(16, 4, 0, kPrimitiveTriangles, &a));
        buffer.ReleaseChunk(a, 4, 0);
        ASSERT_TRUE(buffer.GetChunk(16, vertices, 0, kPrimitiveTriangles, &b));
        buffer.ReleaseChunk(b, vertices, 0);
    }
    // The second position held 1024 bytes; 960 make it again at 960.
    EXPECT_EQ(buffer.GetVertexBufferCount(), 2u);
    EXPECT_EQ(device.createdSizes, (std::vector<std::uint64_t>{64, 1024, 960}));
    // Checked while the buffer object still exists, so this is the replacement and not the
    // clean-up at its destruction.
    EXPECT_EQ(device.deletedSizes, (std::vector<std::uint64_t>{1024}));
    EXPECT_EQ(device.lastDesc.usage, GenericDynamicVBO::kModeExactSize);
    EXPECT_EQ(device.lastDesc.target, kGfxBufferTargetVertex);
}

TEST_F(GenericDynamicVBOTest, HandlesKeepTheirIdWithinAFrameAndGetANewOneAfter)
{
    GenericDynamicVBO buffer(device, GenericDynamicVBO::kModeShared, 1024, 256);
    NextFrame(buffer);
    DynamicVBOChunk chunk;
    ASSERT_TRUE(buffer.GetChunk(16, 2, 0, kPrimitiveTriangles, &chunk));
    buffer.ReleaseChunk(chunk, 2, 0);
    // A copy is needed because GetChunk writes to the handle it is given.
    const DynamicVBOChunk before = chunk;
    // The same handle again: its record is overwritten and new space taken.
    ASSERT_TRUE(buffer.GetChunk(16, 3, 0, kPrimitiveLines, &chunk));
    buffer.ReleaseChunk(chunk, 3, 0);
    EXPECT_EQ(chunk.chunkID, before.chunkID);
    EXPECT_EQ(buffer.GetChunkRecord(chunk, false)->primitiveKind, kPrimitiveLines);
    // The first use took 2 * 16 = 32 bytes. Taking the handle again does not give them back, so
    // the new vertices start at 32.
    EXPECT_EQ(buffer.GetChunkRecord(chunk, false)->vertexByteOffset, 32u);

    NextFrame(buffer);
    EXPECT_FALSE(buffer.IsCurrentFrameHandle(chunk));
    EXPECT_EQ(buffer.GetChunkRecord(chunk, false), nullptr);  // the ended frame's records are gone
    ASSERT_TRUE(buffer.GetChunk(16, 1, 0, kPrimitiveTriangles, &chunk));
    // Numbering restarts with the frame, so an ID means something only together with its frameID.
    EXPECT_EQ(chunk.chunkID, 0);
    EXPECT_EQ(chunk.frameID, DynamicVBO::GetMainThreadFrameID());
    EXPECT_TRUE(buffer.IsCurrentFrameHandle(chunk));
}

TEST_F(GenericDynamicVBOTest, ARenderThreadBufferStampsItsChunksAndKeepsThemApart)
{
    GenericDynamicVBO* made = nullptr;
    // The owner is decided by the thread that runs the constructor, so the object is made on a
    // second thread. The join ensures that the pointer is set before it is read.
    std::thread([&] { made = new GenericDynamicVBO(device, GenericDynamicVBO::kModeShared, 1024, 256); }).join();
    std::unique_ptr<GenericDynamicVBO> buffer(made);
    ASSERT_TRUE(buffer->IsOwnedByRenderThread());
    const std::uint32_t ended = DynamicVBO::BeginMainThreadFrame();
    // Called here instead of through NextFrame because the ended frame's number is needed for the
    // checks.
    buffer->BeginRenderThreadFrame(ended);
    EXPECT_EQ(DynamicVBO::GetRenderThreadFrameID(), ended + 1);

    DynamicVBOChunk chunk;
    ASSERT_TRUE(buffer->GetChunk(16, 2, 0, kPrimitiveTriangles, &chunk));
    EXPECT_EQ(chunk.frameID, (ended + 1) | DynamicVBO::kRenderThreadFrameBit);
    EXPECT_TRUE(buffer->IsCurrentFrameHandle(chunk));  // bit 31 is not part of the frame
    // The record lives in the render-thread table, not in a main-thread one.
    DynamicVBOChunk asMainThread = chunk;
    // Only the thread bit changes; frame and chunk ID stay the same. A null record therefore shows
    // that this bit alone selects the table.
    asMainThread.frameID &= ~DynamicVBO::kRenderThreadFrameBit;
    EXPECT_NE(buffer->GetChunkRecord(chunk, false), nullptr);
    EXPECT_EQ(buffer->GetChunkRecord(asMainThread, false), nullptr);
}

// A quad a, b, c, d becomes the triangles a, b, c and a, c, d; left-over vertices are dropped, so
// six vertices give one quad. Vertices without indices get a generated index list, and the chunk
// counts as indexed from then on, even when no whole quad remains.
TEST_F(GenericDynamicVBOTest, QuadsBecomeTrianglesAtRelease)
{
    struct Case
    {
        const char* name;
        std::uint32_t vertices;
        std::vector<std::uint16_t> quadIndices;  // empty: not indexed
        std::vector<std::uint16_t> triangles;    // empty: nothing drawn
    };
    const Case cases[] = {
        {"six vertices make one quad", 6, {}, {0, 1, 2, 0, 2, 3}},
        {"indexed quads", 8, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {"indexed quads keep their order", 4, {3, 2, 1, 0}, {3, 2, 1, 3, 1, 0}},
        {"no whole quad", 3, {}, {}},
    };
    for (const Case& c : cases)
    {
        // A new device for each case keeps the draw list at one entry at most.
        DrawLogDevice quadDevice;
        GenericDynamicVBO buffer(quadDevice, GenericDynamicVBO::kModeExactSize, 0, 0);
        DynamicVBOChunk chunk;
        const auto indexCount = std::uint32_t(c.quadIndices.size());
        ASSERT_TRUE(buffer.GetChunk(8, c.vertices, indexCount, kPrimitiveQuads, &chunk)) << c.name;
        WriteVertices(chunk, 8, c.vertices);
        // Without indices there is nothing to copy, and indexData is left untouched.
        if (indexCount != 0)
            std::memcpy(chunk.indexData, c.quadIndices.data(), indexCount * 2);
        buffer.ReleaseChunk(chunk, c.vertices, indexCount);
        // The record is looked up after the release, because that is when the kind and the index
        // count change.
        const DynamicChunkRecord* record = buffer.GetChunkRecord(chunk, false);
        EXPECT_TRUE(record->indexed) << c.name;
        EXPECT_EQ(record->primitiveKind, kPrimitiveTriangles) << c.name;
        EXPECT_EQ(record->indexCount, c.triangles.size()) << c.name;
        buffer.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
        if (c.triangles.empty())
        {
            EXPECT_TRUE(quadDevice.draws.empty()) << c.name;
            // Nothing was drawn, so there is no entry to inspect below.
            continue;
        }
        ASSERT_EQ(quadDevice.draws.size(), 1u) << c.name;
        const DrawLogDevice::Draw& draw = quadDevice.draws[0];
        EXPECT_EQ(draw.ranges[0].topology, kPrimitiveTriangles) << c.name;
        EXPECT_EQ(IndicesOf(draw.indexBuffer, draw.ranges[0].firstIndexByte, draw.ranges[0].indexCount), c.triangles)
            << c.name;
    }
}

TEST_F(GenericDynamicVBOTest, NonIndexedQuadsBeyondSixteenBitIndicesAreRefused)
{
    GenericDynamicVBO buffer(device, GenericDynamicVBO::kModeExactSize, 0, 0);
    DynamicVBOChunk chunk;
    // 65536 vertices use the indices 0 to 65535, the most that 16 bits hold. The next whole quad
    // would need 65536 to 65539.
    EXPECT_TRUE(buffer.GetChunk(4, 65536, 0, kPrimitiveQuads, &chunk));
    buffer.ReleaseChunk(chunk, 65536, 0);
    EXPECT_FALSE(buffer.GetChunk(4, 65540, 0, kPrimitiveQuads, &chunk));
    // The earlier success had filled this handle; a refusal must clear the pointer so that a
    // caller cannot write through the old one.
    EXPECT_EQ(chunk.vertexData, nullptr);
    EXPECT_FALSE(buffer.GetLastChunkResult());
}

TEST_F(GenericDynamicVBOTest, RangesAreByteOffsetsIntoTheChunk)
{
    GenericDynamicVBO buffer(device, GenericDynamicVBO::kModeShared, 1024, 256);
    NextFrame(buffer);
    DynamicVBOChunk padding, lines, indexed;
    ASSERT_TRUE(buffer.GetChunk(16, 3, 0, kPrimitiveTriangles, &padding));  // the chunks below start at byte 48
    buffer.ReleaseChunk(padding, 3, 0);
    ASSERT_TRUE(buffer.GetChunk(16, 4, 0, kPrimitiveLines, &lines));
    buffer.ReleaseChunk(lines, 4, 0);
    // In order: stride, byte offset of the vertices, vertex count, byte offset of the indices,
    // index count. Offsets count from the start of the chunk, not of the buffer.
    const DynamicVBODrawParams lineRanges[2] = {{16, 0, 2, 0, 0}, {16, 32, 2, 0, 0}};
    buffer.DrawChunk(lines, 1, 1, nullptr, lineRanges, 2);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].indexBuffer, nullptr);
    EXPECT_EQ(device.draws[0].ranges[0].firstVertex, 3u);
    EXPECT_EQ(device.draws[0].ranges[1].firstVertex, 5u);  // (48 + 32) / 16

    ASSERT_TRUE(buffer.GetChunk(16, 4, 6, kPrimitiveTriangles, &indexed));
    buffer.ReleaseChunk(indexed, 4, 6);
    // Takes the last three of the six indices, which start at byte 3 * 2 = 6. The chunk's vertices
    // start at 48 + 4 * 16 = 112.
    const DynamicVBODrawParams triangleRanges[1] = {{16, 16, 3, 6, 3}};
    buffer.DrawChunk(indexed, 1, 1, nullptr, triangleRanges, 1);
    const DrawBuffersRange& range = device.draws.back().ranges[0];
    EXPECT_EQ(range.baseVertex, 8u);      // (112 + 16) / 16
    EXPECT_EQ(range.firstIndexByte, 6u);  // the chunk's indices start at 0
    EXPECT_EQ(range.indexCount, 3u);
}

TEST_F(GenericDynamicVBOTest, ManyRangesAreDrawnInOneCall)
{
    GenericDynamicVBO buffer(device, GenericDynamicVBO::kModeExactSize, 0, 0);
    DynamicVBOChunk chunk;
    ASSERT_TRUE(buffer.GetChunk(4, 200, 0, kPrimitivePoints, &chunk));
    buffer.ReleaseChunk(chunk, 200, 0);
    std::vector<DynamicVBODrawParams> ranges;
    for (std::uint32_t i = 0; i < 100; ++i)
        ranges.push_back({4, 8 * i, 2, 0, 0});
    buffer.DrawChunk(chunk, 1, 1, nullptr, ranges.data(), int(ranges.size()));
    ASSERT_EQ(device.draws.size(), 1u);
    ASSERT_EQ(device.draws[0].ranges.size(), 100u);
    EXPECT_EQ(device.draws[0].ranges[99].firstVertex, 198u);
}

TEST_F(GenericDynamicVBOTest, DrawsAddDefaultStreamsForChannelsTheChunkLacks)
{
    GetGraphicsCaps().defaultVertexChannels = (1 << kShaderChannelColor) | (1 << kShaderChannelNormal);
    GenericDynamicVBO buffer(device, GenericDynamicVBO::kModeExactSize, 0, 0);
    DynamicVBOChunk chunk;
    ASSERT_TRUE(buffer.GetChunk(12, 3, 0, kPrimitiveTriangles, &chunk));
    buffer.ReleaseChunk(chunk, 3, 0);
    const std::uint32_t shaderChannels =
        (1 << kShaderChannelVertex) | (1 << kShaderChannelNormal) | (1 << kShaderChannelColor);
    // The shader reads three channels and the chunk supplies only the vertex channel, so the other
    // two must come from default streams.
    buffer.DrawChunk(chunk, shaderChannels, 1 << kShaderChannelVertex, nullptr, nullptr, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    // The chunk's stream, then the normal's kind (1) and the colour's kind (0).
    const std::vector<VertexStreamSource>& streams = device.draws[0].streams;
    ASSERT_EQ(streams.size(), 3u);
    std::uint32_t stride = 0;
    // Asking for the same kind and count again gives the existing buffer, which allows a
    // comparison of pointers.
    EXPECT_EQ(streams[1].buffer, device.GetDefaultStreamBuffer(kDefaultStreamColorPair, 3, &stride));
    EXPECT_EQ(streams[2].buffer, device.GetDefaultStreamBuffer(kDefaultStreamColorWhite, 3, &stride));
    EXPECT_EQ(streams[2].stride, 8u);
}

TEST_F(GenericDynamicVBOTest, MisusedHandlesAndRefusedSpaceDrawNothing)
{
    GenericDynamicVBO buffer(device, GenericDynamicVBO::kModeShared, 1024, 256);
    NextFrame(buffer);
    DynamicVBOChunk chunk;
    // No device buffer, or more than 32-bit offsets hold.
    device.refuse = true;
    EXPECT_FALSE(buffer.GetChunk(16, 4, 0, kPrimitiveTriangles, &chunk));
    EXPECT_EQ(chunk.vertexData, nullptr);
    device.refuse = false;
    // 2^30 vertices of 64 bytes make 2^36 bytes. The device accepts buffers again at this point,
    // so the refusal comes from the size.
    EXPECT_FALSE(buffer.GetChunk(64, 1u << 30, 0, kPrimitiveTriangles, &chunk));
    // The handle has no space behind it; releasing and drawing it must be harmless, since callers
    // may not have looked at the result.
    buffer.ReleaseChunk(chunk, 10, 0);
    buffer.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
    EXPECT_TRUE(device.draws.empty());

    // Indexed, but no index written: nothing to draw.
    ASSERT_TRUE(buffer.GetChunk(16, 4, 6, kPrimitiveTriangles, &chunk));
    // Six indices were asked for and none used. The chunk must not be drawn as plain vertices
    // instead.
    buffer.ReleaseChunk(chunk, 4, 0);
    buffer.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
    EXPECT_TRUE(device.draws.empty());

    // More than was asked for counts as what was asked for; a second release
    // changes nothing.
    ASSERT_TRUE(buffer.GetChunk(16, 4, 0, kPrimitiveTriangles, &chunk));
    buffer.ReleaseChunk(chunk, 40, 0);
    buffer.ReleaseChunk(chunk, 1, 0);
    // The first release cuts 40 down to the 4 requested; had the second one counted, this would be
    // 1.
    EXPECT_EQ(buffer.GetChunkRecord(chunk, false)->vertexCount, 4u);

    // Handles of an ended frame, or beyond the tables, are ignored.
    DynamicVBOChunk stale = chunk;
    NextFrame(buffer);
    buffer.ReleaseChunk(stale, 4, 0);
    buffer.DrawChunk(stale, 1, 1, nullptr, nullptr, 0);
    // A fresh handle carries the current frame, so the chunk ID is the only thing wrong with it.
    DynamicVBOChunk beyond = buffer.NewChunkHandle();
    beyond.chunkID = 5000;
    buffer.ReleaseChunk(beyond, 4, 0);
    buffer.DrawChunk(beyond, 1, 1, nullptr, nullptr, 0);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(GenericDynamicVBOTest, AChunkNeverReleasedIsClosedByTheNextOne)
{
    GenericDynamicVBO buffer(device, GenericDynamicVBO::kModeShared, 1024, 256);
    NextFrame(buffer);
    DynamicVBOChunk forgotten, next;
    ASSERT_TRUE(buffer.GetChunk(16, 2, 0, kPrimitiveTriangles, &forgotten));
    ASSERT_TRUE(buffer.GetChunk(16, 2, 0, kPrimitiveTriangles, &next));
    EXPECT_EQ(device.writeOffsets, (std::vector<std::size_t>{0, 32}));  // after the forgotten one's space
    buffer.ReleaseChunk(forgotten, 2, 0);                               // closed already: ignored
    buffer.ReleaseChunk(next, 2, 0);
    // Closing kept the vertices that were asked for, so the chunk can still be drawn from its own
    // place at vertex 0.
    buffer.DrawChunk(forgotten, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].ranges[0].firstVertex, 0u);
}
}  // namespace generic_dynamic_vbo_tests
