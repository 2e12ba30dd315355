/*
 * Checks how the OpenGL ES device turns vertex layouts, buffers, textures and stencil state into
 * GL calls, using a fake GL that records them as text. The fixture hands out buffers made by the
 * device and deletes them before the device goes away. Much of what is checked hangs on state the
 * device keeps between calls: enabled attributes, bound textures, stencil state and pooled buffer
 * storage. Tests therefore often make a first call to set that state, clear the record, and then
 * look at what the next call adds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Containers/VertexData.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/FakeGLESFixture.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace draw_gles_tests
{
using fake_gles::CallsStartingWith;
using fake_gles::ClearCalls;

// For vertex buffers the tested modes 0, 2 and 3 are the usage kind itself, and index buffers add
// 4, so index mode 2 gives 6. A mode out of range falls back to mode 1, giving 1 or 5, and the
// unknown target 5 gives 0.
TEST(BufferUsageGLES, TargetAndUpdateModeChooseTheUsageKind)
{
    struct Case
    {
        std::int32_t target;
        std::int32_t mode;
        int usage;
    };
    const Case cases[] = {
        {kGfxBufferTargetVertex, 0, 0}, {kGfxBufferTargetVertex, 2, 2},  {kGfxBufferTargetVertex, 3, 3},
        {kGfxBufferTargetVertex, 9, 1}, {kGfxBufferTargetVertex, -1, 1}, {kGfxBufferTargetIndex, 0, 4},
        {kGfxBufferTargetIndex, 2, 6},  {kGfxBufferTargetIndex, 7, 5},   {5, 1, 0},
    };
    for (const Case& c : cases)
    {
        GfxBufferDesc desc;
        desc.target = c.target;
        desc.usage = c.mode;
        EXPECT_EQ(GetBufferUsageGLES(desc), c.usage) << "target " << c.target << " mode " << c.mode;
    }
}

// A device on the fake GL (ES 3.0: range mapping, no base-vertex draws).
class DrawGLESTest : public fake_gles::FakeDeviceFixture
{
protected:
    void TearDown() override
    {
        // The buffers need a living device to be deleted, so this comes before the base class
        // tears it down.
        for (GfxBuffer* buffer : buffers)
            device->DeleteBuffer(buffer, 0);
        fake_gles::FakeDeviceFixture::TearDown();
    }
    // The buffer is remembered in the list that TearDown deletes, so a test must not delete it as
    // well.
    GfxBuffer* MakeBuffer(std::int32_t target, std::int32_t mode, std::uint64_t size, const void* data = nullptr)
    {
        GfxBufferDesc desc;
        desc.target = target;
        desc.usage = mode;
        desc.size = size;
        buffers.push_back(device->CreateBuffer(desc, data, 0));
        return buffers.back();
    }
    // Position (float3), normal (float3) and colour (4 bytes) in one stream;
    // the fourth texture coordinate in the stream after the last (missing).
    static VertexChannelsLayout MeshLayout()
    {
        VertexChannelsLayout layout;
        // The entries are stream, byte offset, format and component count. Position takes 12
        // bytes, normal 12 and colour 4, which gives the stride of 28 used throughout the tests.
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelColor] = {0, 24, kChannelFormatColor, 4};
        layout.channels[kShaderChannelTexCoord3] = {1, 0, kChannelFormatFloat, 2};
        return layout;
    }

    std::vector<GfxBuffer*> buffers;
};

// A pass applied while a command buffer holds the stencil state records its
// reference alone: the stencil state in force takes it.
TEST_F(DrawGLESTest, AStencilReferenceAloneReappliesTheStencilStateInForce)
{
    GfxStencilState description;
    description.stencilEnable = 1;
    description.stencilFuncFront = 3;
    // The state goes in with reference 1, so the 4 found later can only come from SetStencilRef.
    device->SetStencilState(device->CreateStencilState(description), 1);
    ClearCalls();
    device->SetStencilRef(4);
    const std::vector<std::string> functions = CallsStartingWith("glStencilFuncSeparate");
    // One call for front faces and one for back faces. The reference is a middle argument, which
    // is why the search below includes the commas around it.
    ASSERT_EQ(functions.size(), 2u);
    for (const std::string& call : functions)
        EXPECT_NE(call.find(", 4, "), std::string::npos) << call;
    EXPECT_EQ(device->GetStencilRef(), 4);
    ClearCalls();
    device->SetStencilRef(4);
    EXPECT_TRUE(CallsStartingWith("glStencil").empty()) << "nothing changed";
}

TEST_F(DrawGLESTest, AttributesTakeTheLocationsOfTheProgramsChannelMask)
{
    GfxBuffer* vertices = MakeBuffer(kGfxBufferTargetVertex, 0, 28 * 4);
    const std::uint32_t name = static_cast<BufferGLES*>(vertices)->GetName();
    VertexDeclaration* declaration = device->GetVertexDeclaration(MeshLayout());
    // Equal layouts share one declaration, so pointers can be compared to tell layouts apart.
    EXPECT_EQ(declaration, device->GetVertexDeclaration(MeshLayout()));
    VertexStreamSource stream{vertices, 28, 0};
    ClearCalls();

    // Position and colour: colour is location 1 although the mesh has normals;
    // colour bytes bind normalised with four components.
    SetVertexAttributes(*device, 0b101, *declaration, &stream, 2, 1, 4);
    // The base vertex of 2 moves the start by 2 * 28 = 56 bytes, 0x38. Colour lies 24 bytes
    // further on, at 80 or 0x50. Locations are handed out by counting the channels in the mask, so
    // skipping normals moves colour from 2 to 1.
    EXPECT_EQ(CallsStartingWith("glVertexAttribPointer"),
              (std::vector<std::string>{"glVertexAttribPointer(0x0, 3, 0x1406, 0x0, 28, 0x38)",
                                        "glVertexAttribPointer(0x1, 4, 0x1401, 0x1, 28, 0x50)"}));
    // Both attributes read the same buffer, so it is bound once.
    EXPECT_EQ(CallsStartingWith("glBindBuffer(0x8892"),
              (std::vector<std::string>{"glBindBuffer(0x8892, 0x" + std::to_string(name) + ")"}));

    // Locations bound before and not now are switched off.
    SetVertexAttributes(*device, 0b111, *declaration, &stream, 0, 1, 4);
    ClearCalls();
    SetVertexAttributes(*device, 0b101, *declaration, &stream, 0, 1, 4);
    // Three channels used locations 0 to 2 and two channels use 0 and 1. Left on, location 2 would
    // go on reading through its old pointer.
    EXPECT_EQ(CallsStartingWith("glDisableVertexAttribArray"),
              std::vector<std::string>{"glDisableVertexAttribArray(0x2)"});
}

TEST_F(DrawGLESTest, AMissingChannelIsFedDefaultDataOnlyWithAVertexCount)
{
    GfxBuffer* vertices = MakeBuffer(kGfxBufferTargetVertex, 0, 28 * 5);
    VertexDeclaration* declaration = device->GetVertexDeclaration(MeshLayout());
    VertexStreamSource stream{vertices, 28, 0};
    const std::uint32_t texCoord3 = 1u << kShaderChannelTexCoord3;
    ClearCalls();

    // The channel's data would come from stream 1 but a single stream is passed, so it gets
    // default data for 5 vertices: two floats each, hence the stride of 8. It is the second
    // channel in the mask and takes location 1.
    SetVertexAttributes(*device, 0b1 | texCoord3, *declaration, &stream, 0, 1, 5);
    const std::vector<std::string> fed = CallsStartingWith("glVertexAttribPointer(0x1");
    ASSERT_EQ(fed.size(), 1u);
    EXPECT_EQ(fed[0], "glVertexAttribPointer(0x1, 2, 0x1406, 0x0, 8, 0x0)");  // white colour data, stride 8

    ClearCalls();
    // A vertex count of 0 does not say how much default data a draw would read, so the location is
    // switched off instead.
    SetVertexAttributes(*device, 0b1 | texCoord3, *declaration, &stream, 0, 1, 0);
    EXPECT_TRUE(CallsStartingWith("glVertexAttribPointer(0x1").empty());
    EXPECT_EQ(CallsStartingWith("glDisableVertexAttribArray(0x1)").size(), 1u);
}

TEST_F(DrawGLESTest, TooManyAttributesAreSkippedWithAWarning)
{
    // Lowered to 2 while the mask below asks for three channels, so the third one has to be left
    // out.
    GetGraphicsCaps().gles.maxVertexAttributes = 2;
    GfxBuffer* vertices = MakeBuffer(kGfxBufferTargetVertex, 0, 28 * 4);
    VertexStreamSource stream{vertices, 28, 0};
    ReportCapture capture;
    SetVertexAttributes(*device, 0b111, *device->GetVertexDeclaration(MeshLayout()), &stream, 0, 1, 4);
    EXPECT_EQ(CallsStartingWith("glVertexAttribPointer").size(), 2u);
    const std::vector<std::string> lines = capture.ConsoleLines();
    // Searched for among the lines and not compared as a whole, so other console output does not
    // fail the test.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "OpenGL warning: Trying to bind too many vertex attributes (got 2 max is 2).\n"),
              lines.end());
}

TEST_F(DrawGLESTest, DrawRangesSetUpVertexInputAndCountTheirStatistics)
{
    GfxBuffer* vertices = MakeBuffer(kGfxBufferTargetVertex, 0, 28 * 200);
    GfxBuffer* indices = MakeBuffer(kGfxBufferTargetIndex, 0, 2 * 64);
    VertexDeclaration* declaration = device->GetVertexDeclaration(MeshLayout());
    VertexStreamSource stream{vertices, 28, 0};
    DrawBuffersRange ranges[3];
    for (DrawBuffersRange& range : ranges)
        range.indexCount = 6;
    ranges[0].topology = kPrimitiveQuads;  // 6 indices: one whole quad and a part, 2 triangles
    ranges[1].topology = kPrimitiveTriangles;
    // One instance counts the range's primitives once, just as the default does in the first
    // range.
    ranges[1].instanceCount = 1;
    ranges[2].topology = kPrimitiveTriangleStrip;
    ranges[2].indexCount = 2;  // a strip of two vertices draws nothing
    ranges[2].baseVertex = 100;

    // Without base-vertex draws the offset of 100 vertices has to go into the attribute pointers.
    // The first two ranges share a set-up with base 0 and the third needs its own, which makes 2.
    // With base-vertex draws one set-up serves all three.
    for (bool baseVertexDraws : {false, true})
    {
        GetGraphicsCaps().gles.hasDrawBaseVertex = baseVertexDraws;
        device->GetFrameStats().m_Draw = GfxDrawStats();
        // The counter keeps running over the device's life, so the difference is what matters.
        const int setupsBefore = device->GetVertexInputSetupCount();
        device->DrawBuffers(indices, &stream, 1, ranges, 3, declaration, 0b1);
        EXPECT_EQ(device->GetVertexInputSetupCount() - setupsBefore, baseVertexDraws ? 1 : 2);
        const GfxDrawStats& stats = device->GetFrameStats().m_Draw;
        EXPECT_EQ(stats.batches, 1);
        EXPECT_EQ(stats.drawCalls, 3);
        EXPECT_EQ(stats.primitives, 2 + 2 + 0);
        // Vertices count the indices submitted, including the 2 of the strip that is too short to
        // draw a triangle.
        EXPECT_EQ(stats.vertices, 6 + 6 + 2);
    }
    // Instanced ranges count per instance.
    device->GetFrameStats().m_Draw = GfxDrawStats();
    ranges[1].instanceCount = 3;
    device->DrawBuffers(indices, &stream, 1, &ranges[1], 1, declaration, 0b1);
    // 6 indices make 2 triangles, and 3 instances make 6.
    EXPECT_EQ(device->GetFrameStats().m_Draw.primitives, 6);

    // No declaration: nothing happens.
    ClearCalls();
    device->DrawBuffers(indices, &stream, 1, ranges, 3, nullptr, 0b1);
    EXPECT_TRUE(CallsStartingWith("glDraw").empty());
}

TEST_F(DrawGLESTest, TheSameTextureTwiceOnAUnitIsBoundOnce)
{
    // The id needs a texture record first, or there would be no GL texture to bind.
    ASSERT_NE(GetOrCreateTextureRecordGLES(device->GetApi(), 77, GL_TEXTURE_2D), nullptr);
    ClearCalls();
    const GfxTextureBinding binding{3, -1, 77};
    device->SetTextures(kShaderStageFragment, 1, &binding);
    device->SetTextures(kShaderStageFragment, 1, &binding);
    // The device remembers what each unit holds, so the second call sends nothing to GL.
    EXPECT_EQ(CallsStartingWith("glBindTexture").size(), 1u);
    EXPECT_EQ(CallsStartingWith("glActiveTexture"), std::vector<std::string>{"glActiveTexture(0x84C3)"});
    device->DeleteTexture(77);
}

TEST_F(DrawGLESTest, WritesWithoutRangeMappingGoThroughTheStagingArray)
{
    GetGraphicsCaps().gles.hasBufferMapRange = false;
    GfxBuffer* buffer = MakeBuffer(kGfxBufferTargetVertex, 1, 1024);
    auto* bytes = static_cast<std::uint8_t*>(device->BeginBufferWrite(buffer, 256, 64));
    ASSERT_NE(bytes, nullptr);
    // The pointer leads into the staging array at the same offset as in the buffer, so byte 256 of
    // one matches byte 256 of the other.
    EXPECT_EQ(bytes, static_cast<BufferGLES*>(buffer)->m_Staging.data() + 256);
    for (int i = 0; i < 16; ++i)
        bytes[i] = std::uint8_t(i + 1);
    ClearCalls();
    // 64 bytes were asked for but 16 are declared written. The upload covers those 16 alone, at
    // offset 256, and the other 48 must not overwrite the buffer.
    device->EndBufferWrite(buffer, 16);
    const std::vector<std::string> uploads = CallsStartingWith("glBufferSubData");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_NE(uploads[0].find(", 256, 16, ptr)"), std::string::npos) << uploads[0];
    ASSERT_EQ(fake_gles::Get().lastUpload.size(), 16u);
    EXPECT_EQ(fake_gles::Get().lastUpload[0], 1);
    EXPECT_EQ(fake_gles::Get().lastUpload[15], 16);
}

TEST_F(DrawGLESTest, WritesOutsideTheBufferAreRefused)
{
    GfxBuffer* buffer = MakeBuffer(kGfxBufferTargetVertex, 1, 128);
    ReportCapture capture;
    // 100 + 64 = 164 runs past the 128 bytes. The next call asks for no bytes at all, but its
    // start at 200 is already outside.
    EXPECT_EQ(device->BeginBufferWrite(buffer, 100, 64), nullptr);
    EXPECT_EQ(device->BeginBufferWrite(buffer, 200, 0), nullptr);
    ASSERT_EQ(capture.Reports().size(), 2u);
    EXPECT_EQ(capture.Reports()[0].message,
              "OpenGL ES: buffer write of 64 bytes at 100 is outside the 128-byte buffer");
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    // A mapped dynamic write in bounds works.
    EXPECT_NE(device->BeginBufferWrite(buffer, 64, 0), nullptr);
    // The length of 0 given above still allows 64 bytes to be written, exactly the rest of the
    // buffer from 64 to 128.
    device->EndBufferWrite(buffer, 64);
    // The single unmap belongs to the valid write; the two refused ones left nothing mapped.
    EXPECT_EQ(CallsStartingWith("glUnmapBuffer").size(), 1u);
}

TEST_F(DrawGLESTest, GrowingABufferTradesItsStorageThroughThePool)
{
    auto* buffer = static_cast<BufferGLES*>(MakeBuffer(kGfxBufferTargetVertex, 1, 256));
    DataBufferGLES* first = buffer->GetData();
    buffer->EnsureStorage(128);
    EXPECT_EQ(buffer->GetData(), first);  // large enough and idle: kept
    buffer->EnsureStorage(1024);
    EXPECT_NE(buffer->GetData(), first);
    // At least the size asked for, since storage may be larger than requested.
    EXPECT_GE(buffer->GetData()->GetSize(), 1024u);
    // The old storage is handed back and not deleted, so another buffer may receive it. That is
    // why the old pointer is compared above but not used.
    EXPECT_EQ(DataBufferPoolGLES::Get().GetFreeCount(1), 1u);  // the old storage waits in the pool
}
}  // namespace draw_gles_tests
