#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Buffers/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace generic_dynamic_vbo_tests
{
// A memory device that keeps every draw and counts buffer creations.
class DrawLogDevice final : public NullGfxDevice
{
public:
    struct Draw
    {
        GfxBuffer* indexBuffer;
        GfxBuffer* vertexBuffer;
        std::uint32_t stride;
        std::vector<DrawBuffersRange> ranges;
    };
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* data, std::uint32_t flags) override
    {
        if (refuse)
            return nullptr;
        createdSizes.push_back(desc.size);
        return NullGfxDevice::CreateBuffer(desc, data, flags);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration*, int) override
    {
        draws.push_back({indexBuffer, streams[0].buffer, streams[0].stride,
                         std::vector<DrawBuffersRange>(ranges, ranges + rangeCount)});
    }
    // The bytes of a memory buffer.
    static const std::uint8_t* Bytes(GfxBuffer* buffer) { return static_cast<MemoryGfxBuffer*>(buffer)->data.data(); }

    bool refuse = false;  // CreateBuffer fails
    std::vector<std::uint64_t> createdSizes;
    std::vector<Draw> draws;
};

// Writes `count` vertices of `stride` bytes, each filled with its number.
void WriteVertices(const DynamicVBOChunk& chunk, std::uint32_t stride, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
        std::memset(static_cast<std::uint8_t*>(chunk.vertexData) + i * stride, int(i + 1), stride);
}

std::vector<std::uint16_t> IndicesOf(GfxBuffer* buffer, std::uint32_t firstByte, std::uint32_t count)
{
    std::vector<std::uint16_t> indices(count);
    std::memcpy(indices.data(), DrawLogDevice::Bytes(buffer) + firstByte, count * 2);
    return indices;
}

TEST(GenericDynamicVBO, SharedModePlacesChunksOneAfterAnotherAtWholeVertices)
{
    DrawLogDevice device;
    GenericDynamicVBO buffer(device, GenericDynamicVBO::kModeShared, 1024, 256);
    DynamicVBOChunk first, second;
    ASSERT_TRUE(buffer.GetChunk(12, 3, 3, kPrimitiveTriangles, &first));
    WriteVertices(first, 12, 3);
    const std::uint16_t firstIndices[3] = {0, 1, 2};
    std::memcpy(first.indexData, firstIndices, sizeof(firstIndices));
    buffer.ReleaseChunk(first, 3, 3);
    // A 16-byte vertex after 36 bytes starts at byte 48 (vertex 3).
    ASSERT_TRUE(buffer.GetChunk(16, 2, 3, kPrimitiveTriangles, &second));
    WriteVertices(second, 16, 2);
    const std::uint16_t secondIndices[3] = {1, 0, 1};
    std::memcpy(second.indexData, secondIndices, sizeof(secondIndices));
    buffer.ReleaseChunk(second, 2, 3);
    EXPECT_EQ(buffer.GetVertexBufferCount(), 1u);
    EXPECT_EQ(device.createdSizes, (std::vector<std::uint64_t>{1024, 256}));  // minimum sizes, powers of two

    buffer.DrawChunk(second, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    const DrawLogDevice::Draw& draw = device.draws[0];
    ASSERT_EQ(draw.ranges.size(), 1u);
    EXPECT_EQ(draw.stride, 16u);
    EXPECT_EQ(draw.ranges[0].baseVertex, 3u);
    EXPECT_EQ(draw.ranges[0].firstIndexByte, 6u);
    EXPECT_EQ(draw.ranges[0].indexCount, 3u);
    EXPECT_EQ(DrawLogDevice::Bytes(draw.vertexBuffer)[48], 1);
    EXPECT_EQ(DrawLogDevice::Bytes(draw.vertexBuffer)[64], 2);
    EXPECT_EQ(IndicesOf(draw.indexBuffer, 6, 3), (std::vector<std::uint16_t>{1, 0, 1}));

    // Ranges of a non-indexed chunk move its first vertex.
    DynamicVBOChunk lines;
    ASSERT_TRUE(buffer.GetChunk(16, 4, 0, kPrimitiveLines, &lines));
    buffer.ReleaseChunk(lines, 4, 0);
    const DynamicVBODrawParams ranges[2] = {{16, 0, 2, 0, 0}, {16, 2, 2, 0, 0}};
    buffer.DrawChunk(lines, 1, 1, nullptr, ranges, 2);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[1].indexBuffer, nullptr);
    EXPECT_EQ(device.draws[1].ranges[0].firstVertex, 5u);  // after 48 + 32 bytes
    EXPECT_EQ(device.draws[1].ranges[1].firstVertex, 7u);
}

TEST(GenericDynamicVBO, QuadsBecomeTrianglesAtRelease)
{
    struct Case
    {
        std::uint32_t vertices;
        std::vector<std::uint16_t> quadIndices;  // empty: not indexed
        std::vector<std::uint16_t> triangles;
    };
    const Case cases[] = {
        {4, {3, 2, 1, 0}, {3, 2, 1, 3, 1, 0}},
        {8, {}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {6, {}, {0, 1, 2, 0, 2, 3}},  // the incomplete quad is dropped
        {3, {}, {}},                  // no whole quad: nothing to draw
    };
    for (const Case& c : cases)
    {
        DrawLogDevice device;
        GenericDynamicVBO buffer(device, GenericDynamicVBO::kModeExactSize, 0, 0);
        DynamicVBOChunk chunk;
        ASSERT_TRUE(buffer.GetChunk(8, c.vertices, std::uint32_t(c.quadIndices.size()), kPrimitiveQuads, &chunk));
        WriteVertices(chunk, 8, c.vertices);
        if (!c.quadIndices.empty())
            std::memcpy(chunk.indexData, c.quadIndices.data(), c.quadIndices.size() * 2);
        buffer.ReleaseChunk(chunk, c.vertices, std::uint32_t(c.quadIndices.size()));
        buffer.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
        if (c.triangles.empty())
        {
            EXPECT_TRUE(device.draws.empty()) << c.vertices;
            continue;
        }
        ASSERT_EQ(device.draws.size(), 1u) << c.vertices;
        const DrawLogDevice::Draw& draw = device.draws[0];
        EXPECT_EQ(draw.ranges[0].topology, kPrimitiveTriangles);
        EXPECT_EQ(draw.ranges[0].indexCount, c.triangles.size());
        EXPECT_EQ(IndicesOf(draw.indexBuffer, draw.ranges[0].firstIndexByte, draw.ranges[0].indexCount), c.triangles);
    }
}

TEST(GenericDynamicVBO, ExactSizeBuffersAreReusedByPositionAcrossFrames)
{
    DrawLogDevice device;
    GenericDynamicVBO buffer(device, GenericDynamicVBO::kModeExactSize, 0, 0);
    DynamicVBOChunk a, b;
    for (int frame = 0; frame < 3; ++frame)
    {
        buffer.ResetFrame(std::uint32_t(frame + 1));
        EXPECT_FALSE(buffer.IsCurrentFrameHandle(a));  // last frame's chunk is gone
        ASSERT_TRUE(buffer.GetChunk(16, 4, 0, kPrimitiveTriangles, &a));
        buffer.ReleaseChunk(a, 4, 0);
        // The same handle again in the frame keeps its id.
        const std::int32_t id = a.chunkID;
        ASSERT_TRUE(buffer.GetChunk(16, 4, 0, kPrimitiveTriangles, &a));
        EXPECT_EQ(a.chunkID, id);
        buffer.ReleaseChunk(a, 4, 0);
        ASSERT_TRUE(buffer.GetChunk(16, frame == 2 ? 8 : 2, 0, kPrimitiveTriangles, &b));
        buffer.ReleaseChunk(b, 2, 0);
    }
    // Three positions, made in the first frame; the third is made again when
    // its chunk's size changes in the last frame.
    EXPECT_EQ(buffer.GetVertexBufferCount(), 3u);
    EXPECT_EQ(device.createdSizes, (std::vector<std::uint64_t>{64, 64, 32, 128}));
}

TEST(GenericDynamicVBO, ChunksTheDeviceCannotHoldAreRefusedAndNotDrawn)
{
    DrawLogDevice device;
    GenericDynamicVBO buffer(device, GenericDynamicVBO::kModeShared, 1024, 256);
    DynamicVBOChunk chunk;
    // No device buffer, or more than 32-bit offsets hold.
    device.refuse = true;
    EXPECT_FALSE(buffer.GetChunk(16, 4, 0, kPrimitiveTriangles, &chunk));
    EXPECT_EQ(chunk.vertexData, nullptr);
    device.refuse = false;
    EXPECT_FALSE(buffer.GetChunk(64, 1u << 30, 0, kPrimitiveTriangles, &chunk));
    EXPECT_EQ(chunk.vertexData, nullptr);
    buffer.ReleaseChunk(chunk, 10, 0);
    buffer.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
    EXPECT_TRUE(device.draws.empty());
    // The buffer still serves the next chunk.
    ASSERT_TRUE(buffer.GetChunk(16, 4, 6, kPrimitiveTriangles, &chunk));
    buffer.ReleaseChunk(chunk, 4, 0);  // indexed, but no index written: nothing to draw
    buffer.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
    EXPECT_TRUE(device.draws.empty());
}
}  // namespace generic_dynamic_vbo_tests
