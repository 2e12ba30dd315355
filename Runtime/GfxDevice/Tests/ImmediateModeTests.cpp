/*
 * Drives a recording device through its immediate-mode calls and checks what comes out of them.
 * Draws are read back as vertex counts from the device's text log, while open primitives are
 * examined through ImmediateModeState. The fixture binds a fragment program before a test starts,
 * because ending a primitive without one reports an error and draws nothing. Vertices count only
 * between a begin and its end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace immediate_mode_tests
{
class ImmediateMode : public RecordingDeviceFixture
{
protected:
    void SetUp() override
    {
        RecordingDeviceFixture::SetUp();
        BindFragmentProgram(true);
        // Drops what the set-up logged, so a test starts with an empty log.
        m_Device.ClearLog();
    }
    // Whether a fragment program is bound, as the pass check asks.
    void BindFragmentProgram(bool bound)
    {
        // Zero-initialised, so the stages other than the fragment stage are passed as null.
        GpuProgram* programs[kShaderStageCount] = {};
        programs[kShaderStageFragment] = bound ? &m_Program : nullptr;
        m_Device.SetShadersThreadable(programs, nullptr, nullptr);
    }
    // The vertex counts of the immediate draws, in order.
    std::vector<int> DrawnVertexCounts()
    {
        std::vector<int> counts;
        for (const std::string& line : m_Device.GetLog())
        {
            // Searching backwards from position 0 can match only at the start of the line, which
            // makes this a prefix test.
            if (line.rfind("DrawBuffers(", 0) != 0)
                continue;
            // The vertex count is the sixth number after "range(". The five before it are read
            // just to reach it.
            const std::size_t range = line.find("range(");
            int topology, firstIndex, indexCount, baseVertex, firstVertex, vertexCount;
            std::sscanf(line.c_str() + range, "range(%d %d %d %d %d %d", &topology, &firstIndex, &indexCount,
                        &baseVertex, &firstVertex, &vertexCount);
            counts.push_back(vertexCount);
        }
        return counts;
    }
    // Sends one whole primitive. The mask of -1 has all bits set, and x is the vertex's number, so
    // the vertices differ.
    void Emit(GfxPrimitiveType topology, int vertices)
    {
        m_Device.ImmediateBegin(topology, -1);
        for (int i = 0; i < vertices; ++i)
            m_Device.ImmediateVertex(static_cast<float>(i), 0, 0);
        m_Device.ImmediateEnd();
    }

    GpuProgram m_Program;
};

// A chunk is full at 768 vertices, and a strip needs its last two again in the next one. Of 1000
// vertices 232 remain, and the two repeated ones make 234. The triangles are 766 + 232 = 998,
// which is 1000 - 2, so none is lost or drawn twice.
TEST_F(ImmediateMode, ChunksOf768AndStripsContinueAcrossThem)
{
    struct Case
    {
        const char* name;
        GfxPrimitiveType topology;
        int vertices;
        std::vector<int> draws;
        // The GetPrimitiveCount result for the draw at the same position. Ten quad vertices hold
        // two whole quads, counted as four triangles.
        std::vector<std::uint32_t> primitives;
    };
    const Case cases[] = {
        // 766 + 232 triangles: the second chunk starts with vertices 767 and 768.
        {"strip_of_1000", kPrimitiveTriangleStrip, 1000, {768, 234}, {766, 232}},
        // The 768th vertex draws 256 triangles; the empty chunk then draws nothing.
        {"triangles_768", kPrimitiveTriangles, 768, {768}, {256}},
        {"quads_10", kPrimitiveQuads, 10, {10}, {4}},
        {"two_triangle_vertices", kPrimitiveTriangles, 2, {}, {}},
    };
    for (const Case& c : cases)
    {
        m_Device.ClearLog();
        Emit(c.topology, c.vertices);
        const std::vector<int> draws = DrawnVertexCounts();
        EXPECT_EQ(draws, c.draws) << c.name;
        // Bounded by both lists, since the failed comparison above does not stop the test and the
        // lengths may differ.
        for (std::size_t i = 0; i < draws.size() && i < c.primitives.size(); ++i)
            EXPECT_EQ(GetPrimitiveCount(static_cast<std::uint32_t>(draws[i]), c.topology), c.primitives[i]) << c.name;
    }
}

TEST_F(ImmediateMode, TheStripsSecondChunkRepeatsTheLastTwoVertices)
{
    Emit(kPrimitiveTriangleStrip, 770);
    ImmediateModeState& state = *m_Device.GetImmediateModeState();
    EXPECT_FALSE(state.IsOpen());
    // 768 + 4 vertices (767, 768, 769, 770) were drawn.
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<int>{768, 4}));
}

TEST_F(ImmediateMode, WithoutAFragmentProgramTheEndReportsAndDrawsNothing)
{
    BindFragmentProgram(false);
    // Must exist before the primitive is emitted, so that the report lands in it.
    ReportCapture capture;
    // Two vertices make no whole triangle, so the report does not depend on there being something
    // to draw.
    Emit(kPrimitiveTriangles, 2);
    // Stops the test on a wrong count, because the next lines read the first report.
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "GL.End requires material.SetPass before!");
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    EXPECT_TRUE(DrawnVertexCounts().empty());
    // The next primitive works normally once a program is bound.
    BindFragmentProgram(true);
    Emit(kPrimitiveTriangles, 3);
    EXPECT_EQ(DrawnVertexCounts(), std::vector<int>{3});
}

TEST_F(ImmediateMode, ASecondBeginKeepsTheFirstPrimitive)
{
    m_Device.ImmediateBegin(kPrimitiveLines, 1);
    // Comes while the line primitive is still open, so neither its topology nor its mask may take
    // effect.
    m_Device.ImmediateBegin(kPrimitiveTriangles, -1);
    ImmediateModeState& state = *m_Device.GetImmediateModeState();
    EXPECT_EQ(state.topology, kPrimitiveLines);
    EXPECT_EQ(state.channelMask, 1);
    m_Device.ImmediateEnd();
    m_Device.ImmediateBegin(kPrimitiveTriangles, -1);
    // After the end a begin counts again. The mask of -1 is kept as 127, its low seven bits.
    EXPECT_EQ(state.channelMask, 127);
    m_Device.ImmediateEnd();
}

// Colour, normal and texture coordinates are current values that ImmediateVertex writes out
// together with the position, so they are set before it.
TEST_F(ImmediateMode, VerticesCarryTheCurrentAttributes)
{
    m_Device.ImmediateBegin(kPrimitiveTriangles, -1);
    m_Device.ImmediateColor(0.5f, 0.25f, 0.125f, 1.0f);
    m_Device.ImmediateNormal(0, 1, 0);
    m_Device.ImmediateTexCoord(2, 7, 8, 9);
    m_Device.ImmediateVertex(1, 2, 3);
    ImmediateModeState& state = *m_Device.GetImmediateModeState();
    // Read before ImmediateEnd, while the chunk is still being filled. The only vertex sent so far
    // is at its start.
    const ImmediateVertex* written = static_cast<const ImmediateVertex*>(state.chunk.vertexData);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->position[2], 3.0f);
    EXPECT_EQ(written->normal[1], 1.0f);
    EXPECT_EQ(written->color[1], 0.25f);
    EXPECT_EQ(written->texCoords[2][0], 7.0f);
    // Set 3 was not given a value and stays 0, so setting coordinate set 2 does not spill into its
    // neighbour.
    EXPECT_EQ(written->texCoords[3][0], 0.0f);
    m_Device.ImmediateEnd();
    // Vertices outside a primitive are ignored.
    m_Device.ImmediateVertex(4, 5, 6);
    EXPECT_FALSE(state.IsOpen());
}
}  // namespace immediate_mode_tests
