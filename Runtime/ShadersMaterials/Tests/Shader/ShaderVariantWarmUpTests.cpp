/*
 * Warms up shader variant collections on recording devices and checks, from the logged calls, what
 * was drawn and what state was left behind. The shaders are built from small passes whose code
 * string names them, so a bound program can be traced back to its pass. A collection pairs a
 * shader with keywords and a pass type; WarmUp walks the sub-shaders for the first pass that fits
 * and draws three vertices with it. The current device and the maximum level of detail are global,
 * so the tests put the device back themselves and the fixture restores the level.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/ShaderVariantCollection.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tests/Shader/ShaderAssetTestSupport.h"

namespace variant_warm_up_tests
{
using namespace shader_asset_test;

// A normal pass of the light mode whose programs are named `code`.
SerializedPass LightModePass(int lightMode, const std::string& code)
{
    SerializedPass pass = NormalPass("", code);
    // Warm-up finds the pass by this tag, which is stored as a pair of IDs and not as text.
    pass.m_State.m_Tags.tags.Set(GetPredefinedShaderTagID(kTagLightMode), GetLightModeTagID(lightMode));
    return pass;
}

SerializedSubShader SubShaderAtLOD(int lod, std::vector<SerializedPass> passes)
{
    SerializedSubShader subShader = SubShaderOf(std::move(passes));
    subShader.m_LOD = lod;
    return subShader;
}

SerializedPass GrabPass()
{
    SerializedPass pass;
    // Only the type is set. The pass has no programs and no light mode tag, yet it still counts as
    // a match for kLightModeAlways.
    pass.m_Type = kSerializedPassGrab;
    return pass;
}

// A device whose state can be lost and that keeps the code of every vertex
// program bound.
class LosableDevice : public shaderlab_test::ProgramRecordingDevice
{
public:
    using ProgramRecordingDevice::ProgramRecordingDevice;
    bool IsValidState() override { return valid; }
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const std::uint8_t* const* blocks) override
    {
        // A null vertex slot is not recorded. The cast relies on the programs bound here being the
        // recording device's own fakes.
        if (auto* vertex = static_cast<shaderlab_test::FakeGpuProgram*>(programs[kShaderStageVertex]))
            boundVertexCode.push_back(vertex->code);
        // The call is passed on so that it still reaches the log, where CountCalls looks for it.
        ProgramRecordingDevice::SetShadersThreadable(programs, parameters, blocks);
    }
    bool valid = true;
    std::vector<std::string> boundVertexCode;
};

class VariantWarmUp : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        m_PreviousLOD = ShaderLab::GetGlobalMaximumShaderLOD();
    }
    void TearDown() override
    {
        // The level outlives a test, so a limit such as the 200 set below would hide sub-shaders
        // from the tests that follow.
        ShaderLab::SetGlobalMaximumShaderLOD(m_PreviousLOD);
        ShaderAssetTest::TearDown();
    }

    void Add(ShaderVariantCollection& collection, Shader* shader, int passType, const char* keywords = "")
    {
        // Indexing creates the shader's entry on first use, so adding the same shader again
        // appends another variant to it.
        collection.GetShaders()[PPtr<Shader>(shader)].push_back({shaderlab_test::Keywords(keywords), passType});
    }

    int m_PreviousLOD = 0;
};

// The vertex count of each draw, in order.
std::vector<int> DrawnVertexCounts(const RecordingGfxDevice& traced)
{
    std::vector<int> counts;
    for (const std::string& line : traced.GetLog())
        if (line.rfind("DrawBuffers(", 0) == 0)
        {
            const std::size_t range = line.find("range(");
            // The numbers come in a fixed order with the vertex count last; the first five are
            // read only to get to it.
            int topology, firstIndex, indexCount, baseVertex, firstVertex, vertexCount;
            std::sscanf(line.c_str() + range, "range(%d %d %d %d %d %d", &topology, &firstIndex, &indexCount,
                        &baseVertex, &firstVertex, &vertexCount);
            counts.push_back(vertexCount);
        }
    return counts;
}

TEST_F(VariantWarmUp, WalksSubShadersWithinTheLevelOfDetailAndDrawsThreeZeroVertices)
{
    Shader* shader = MakeShader(Named("Lit", {SubShaderAtLOD(300, {LightModePass(kLightModeForwardBase, "rich"),
                                                                   LightModePass(kLightModeAlways, "a")}),
                                              SubShaderAtLOD(100, {LightModePass(kLightModeShadowCaster, "caster"),
                                                                   LightModePass(kLightModeForwardBase, "simple")})}));
    // With a limit of 200 the sub-shader at 300 is passed over, so its "rich" pass is not used
    // although it has the right light mode.
    ShaderLab::SetGlobalMaximumShaderLOD(200);
    ShaderVariantCollection collection;
    Add(collection, shader, kLightModeForwardBase);
    // Neither 14 nor -1 leads to a draw. Of the four variants in the collection only the forward
    // base one does.
    Add(collection, shader, 14);
    Add(collection, shader, -1);
    Add(collection, shader, kLightModeMeta);  // no pass of that light mode anywhere
    LosableDevice traced(kGfxRendererOpenGLES3x);
    GfxDevice* previous = SetGfxDevice(&traced);
    collection.WarmUp();
    std::vector<std::uint8_t> vertices;
    std::vector<std::uint16_t> indices;
    std::uint32_t stride = 0;
    const bool chunkWritten =
        static_cast<MemoryDynamicVBO&>(traced.GetDynamicVBO()).GetLastChunkData(vertices, indices, stride);
    // The device is put back before the checks, because a failed ASSERT returns at once and would
    // leave a destroyed local device as the current one.
    SetGfxDevice(previous);

    EXPECT_TRUE(collection.IsWarmedUp());
    // The shadow caster pass comes first in the chosen sub-shader, but its light mode differs and
    // the walk goes on to the next pass.
    EXPECT_EQ(std::vector<std::string>{"vertex:simple"}, traced.boundVertexCode);
    EXPECT_EQ(std::vector<int>{3}, DrawnVertexCounts(traced));
    ASSERT_TRUE(chunkWritten);
    EXPECT_EQ(60u, stride);
    // Three vertices of 60 bytes make 180 bytes, all zero.
    EXPECT_EQ(std::vector<std::uint8_t>(180, 0), vertices);
    EXPECT_TRUE(indices.empty());
    // The frame was begun for the warm-up and ended after it.
    const std::vector<std::string> log = traced.GetLog();
    EXPECT_EQ("BeginFrame()", log.front());
    EXPECT_EQ("EndFrame()", log.back());
    EXPECT_FALSE(traced.IsInsideFrame());
}

TEST_F(VariantWarmUp, TheFirstMatchingPassEndsTheWalkEvenWhenItIsAGrabPass)
{
    GetGraphicsCaps().npotRenderTextureSupport = 2;  // grab passes are supported
    Shader* shader = MakeShader(
        Named("Grabbing", {SubShaderOf({GrabPass()}), SubShaderOf({LightModePass(kLightModeAlways, "later")})}));
    ShaderVariantCollection collection;
    Add(collection, shader, kLightModeAlways);
    // Drops the calls made while the shader was built, so that the log covers the warm-up alone.
    device.ClearLog();
    collection.WarmUp();
    // Shows that the sub-shader with the grab pass was kept. Had it been left out, the walk would
    // have started at "later".
    ASSERT_EQ(2, shader->GetShaderLabShader()->GetSubShaderCount());
    // The grab pass ends the walk and is not drawn itself, so the "later" pass is never reached
    // although its light mode fits.
    EXPECT_TRUE(DrawnVertexCounts(device).empty());
    EXPECT_EQ(0, device.CountCalls("SetShadersThreadable"));
}

TEST_F(VariantWarmUp, RunsOnceAndKeepsTheMatricesAndTheGlobalKeywords)
{
    Shader* shader = MakeShader(Named("Plain", {SubShaderOf({LightModePass(kLightModeAlways, "plain")})}));
    ShaderVariantCollection collection;
    Add(collection, shader, kLightModeAlways, "FOG_LINEAR");
    // Two keyword sets for the same pass count as two variants, which gives two draws of three
    // vertices.
    Add(collection, shader, kLightModeAlways, "FOG_EXP");
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f projection;
    projection.SetPerspective(60, 1, 1, 100);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(world);
    // A copy and not a reference, so that it can be compared after the warm-up has applied
    // keywords of its own.
    const ShaderKeywordSet globalKeywords = GetShaderPassState().keywords;
    // With a frame already open, the warm-up neither begins nor ends one. The log is cleared after
    // this call so that it is not counted.
    device.BeginFrame();
    device.ClearLog();

    collection.WarmUp();
    EXPECT_EQ((std::vector<int>{3, 3}), DrawnVertexCounts(device));
    EXPECT_EQ(0, device.CountCalls("BeginFrame"));
    EXPECT_EQ(0, device.CountCalls("EndFrame"));
    EXPECT_TRUE(device.IsInsideFrame());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(world[i], device.GetWorldMatrix()[i]);
        EXPECT_EQ(projection[i], device.GetProjectionMatrix()[i]);
    }
    EXPECT_TRUE(GetShaderPassState().keywords == globalKeywords);

    device.ClearLog();
    collection.WarmUp();
    // A collection that is warmed up returns without a single device call.
    EXPECT_TRUE(device.GetLog().empty());
    device.EndFrame();
}

TEST_F(VariantWarmUp, ALostDeviceOrTheNullRendererDrawsNothingAndTheCollectionStaysWarmedUp)
{
    Shader* shader = MakeShader(Named("Plain", {SubShaderOf({LightModePass(kLightModeAlways, "plain")})}));
    struct Case
    {
        const char* name;
        GfxDeviceRenderer renderer;
        bool valid;
    } const cases[] = {{"lost device", kGfxRendererOpenGLES3x, false}, {"null renderer", kGfxRendererNull, true}};
    for (const Case& c : cases)
    {
        LosableDevice other(c.renderer);
        other.valid = c.valid;
        GfxDevice* previous = SetGfxDevice(&other);
        ShaderVariantCollection collection;
        Add(collection, shader, kLightModeAlways);
        collection.WarmUp();
        // The lost device works again before the second call, which still draws nothing: the first
        // attempt already marked the collection as warmed up.
        other.valid = true;
        collection.WarmUp();
        // The local device is about to go out of scope, so it must not stay the current one.
        SetGfxDevice(previous);

        EXPECT_TRUE(collection.IsWarmedUp()) << c.name;
        EXPECT_TRUE(DrawnVertexCounts(other).empty()) << c.name;
        EXPECT_EQ(0, other.CountCalls("SetShadersThreadable")) << c.name;
        // The frame is begun and ended once, by the first call only.
        EXPECT_EQ(1, other.CountCalls("BeginFrame")) << c.name;
        EXPECT_EQ(1, other.CountCalls("EndFrame")) << c.name;
    }
}

TEST_F(VariantWarmUp, PreloadedCollectionsThatResolveAreWarmedInOrder)
{
    Shader* shader = MakeShader(Named("Plain", {SubShaderOf({LightModePass(kLightModeAlways, "plain")})}));
    ShaderVariantCollection first, second;
    Add(first, shader, kLightModeAlways);
    Add(second, shader, kLightModeAlways);
    RegisterShaderVariantCollection(501, &first);
    RegisterShaderVariantCollection(503, &second);
    GraphicsSettings* settings = Make<GraphicsSettings>();
    // Nothing is registered under 502. It is passed over, and 503 after it is still warmed up.
    settings->m_PreloadedShaders = {{501}, {502}, {503}};
    WarmUpPreloadedShaders(*settings);
    // The registry was given pointers to local collections, so both are taken out before the test
    // ends.
    UnregisterShaderVariantCollection(501);
    UnregisterShaderVariantCollection(503);
    EXPECT_TRUE(first.IsWarmedUp());
    EXPECT_TRUE(second.IsWarmedUp());
    EXPECT_EQ(nullptr, FindShaderVariantCollection(501));
}
}  // namespace variant_warm_up_tests
