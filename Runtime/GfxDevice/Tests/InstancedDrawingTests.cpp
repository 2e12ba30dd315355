// Instanced drawing: the layout a shader's per-instance arrays give, which
// property sheets may be drawn instanced, the fade quantisation, and how a
// list of matrices is split into draws.

#include <gtest/gtest.h>

#include <memory>

#include "Runtime/CoreServices/MemoryPools/MemoryPool.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

namespace instanced_drawing_tests
{
// Remembers the instance count of every draw.
class InstanceCountingDevice : public RecordingGfxDevice
{
public:
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration, int flags) override
    {
        // Looks at the first range alone. A call without ranges is noted as -1, so it still shows
        // up in the list.
        instanceCounts.push_back(rangeCount > 0 ? static_cast<int>(ranges[0].instanceCount) : -1);
        RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, flags);
    }
    // Notes how many properties each shared sheet has, in the order sent, which is enough to tell
    // the sheets of a split draw apart. The base class still handles the call.
    void SetShaderPropertiesShared(const ShaderPropertySheet& properties) override
    {
        sharedSheets.push_back(properties.GetPropertyCount());
        RecordingGfxDevice::SetShaderPropertiesShared(properties);
    }
    std::vector<int> instanceCounts;
    std::vector<int> sharedSheets;
};

class InstancedDrawingTest : public RecordingDeviceFixture
{
protected:
    // A vertex program with a per-instance buffer: object-to-world matrices
    // (250), colours and glosses (125); a tint outside it.
    void SetUp() override
    {
        RecordingDeviceFixture::SetUp();
        // The per-instance flag on this buffer is what makes the arrays in it per-instance data.
        // The returned index ties the parameters below to it, while the tint passes -1 and belongs
        // to no buffer.
        const int buffer = m_Program.AddConstantBuffer("OmbraDrawCallInfo", 16384, 0, kGpuConstantBufferPerInstance);
        m_Program.AddMatrixParam("ombra_ObjectToWorldArray", 0, 250, 0, 4, 4, buffer, nullptr);
        m_Program.AddVectorParam("_Color", 0, 125, 0, 4, buffer, nullptr);
        m_Program.AddVectorParam("_Gloss", 0, 125, 0, 1, buffer, nullptr);
        m_Program.AddVectorParam("_Tint", 0, 0, 0, 4, -1, nullptr);
        // Called after the last parameter is added and before the layout is built from the
        // program.
        m_Program.MakeReady();
        // Only the first stage is filled. The rest are null, and BuildInstancingLayout has to pass
        // over them.
        const GpuProgramParameters* stages[kShaderStageCount] = {&m_Program};
        BuildInstancingLayout(m_Layout, stages);
    }

    GpuProgramParameters m_Program;
    InstancingLayout m_Layout;
};

TEST_F(InstancedDrawingTest, TheSmallestArrayLimitsTheInstancesOfOneDraw)
{
    // The matrices would allow 250 instances, but colour and gloss have room for 125, and one draw
    // cannot index past its shortest array.
    EXPECT_EQ(m_Layout.m_MaxInstances, 125);
    EXPECT_TRUE(m_Layout.m_HasObjectToWorld);
    EXPECT_FALSE(m_Layout.m_HasWorldToObject);
    // The layout keeps its properties sorted by ID. The test does not know the ID values, so it
    // sorts its own list the same way. The object-to-world matrices are not in the list, as they
    // have a flag of their own.
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = [] {
        std::vector<std::pair<std::int32_t, std::int32_t>> list = {
            {ShaderPropertyId("_Color"), kInstancingVector},
            {ShaderPropertyId("_Gloss"), kInstancingFloat},
            {ShaderPropertyId("_Tint"), kInstancingNotPerInstance}};
        std::sort(list.begin(), list.end());
        return list;
    }();
    EXPECT_EQ(m_Layout.m_Properties, expected);
    EXPECT_EQ(m_Layout.m_PropertyCount, 3);  // colour, gloss, object-to-world
    // A colour of four floats, a gloss of one float and a 4x4 matrix. The tint adds nothing, as it
    // is not per-instance data.
    EXPECT_EQ(m_Layout.m_BytesPerInstance, 16 + 4 + 64);

    GpuProgramParameters plain;
    plain.AddVectorParam("_Tint", 0, 0, 0, 4, -1, nullptr);
    plain.MakeReady();
    const GpuProgramParameters* stages[kShaderStageCount] = {&plain};
    // Built into the layout that SetUp already filled, so this also checks that the earlier
    // properties and instance limit are cleared.
    BuildInstancingLayout(m_Layout, stages);
    EXPECT_EQ(m_Layout.m_MaxInstances, 0);
    EXPECT_TRUE(m_Layout.m_Properties.empty());
}

TEST_F(InstancedDrawingTest, ThreeHundredMatricesDrawAs125And125And50)
{
    InstanceCountingDevice device;
    ShaderPropertySheet sheet(kMemTempAlloc);
    std::vector<Matrix4x4f> matrices(300);
    sheet.SetArrayProperty(ShaderPropertyId("ombra_ObjectToWorldArray"), kShaderPropertyMatrix, matrices.data(), 300);
    // Gives the array its length without any source values, which is enough because the test looks
    // at counts alone. Gloss is left out on purpose, so that DrawMeshInstanced has to supply it.
    sheet.SetArrayProperty(ShaderPropertyId("_Color"), kShaderPropertyVector, nullptr, 300);
    InstancedGeometry geometry;
    DrawBuffersRange range;
    range.vertexCount = 3;
    // The result is the number of draws: 125 + 125 + 50 = 300 instances in three.
    EXPECT_EQ(DrawMeshInstanced(device, m_Layout, sheet, geometry, range, 0), 3);
    EXPECT_EQ(device.instanceCounts, (std::vector<int>{125, 125, 50}));
    // The missing gloss array once, then the caller's sheet for the first
    // draw and a sheet of its slice (colour, matrices) for each later one.
    EXPECT_EQ(device.sharedSheets, (std::vector<int>{1, 2, 2, 2}));
}

TEST_F(InstancedDrawingTest, WithoutMatricesNothingIsDrawn)
{
    InstanceCountingDevice device;
    ShaderPropertySheet sheet(kMemTempAlloc);
    // The sheet has no matrix array to take an instance count from, so the result is 0 and the
    // device must not see even an empty draw.
    EXPECT_EQ(DrawMeshInstanced(device, m_Layout, sheet, InstancedGeometry(), DrawBuffersRange(), 0), 0);
    EXPECT_TRUE(device.instanceCounts.empty());
}

// One draw shares whatever is not in a per-instance array. A value can therefore differ between
// instances only if the layout has an array of the same name and kind for it. A property that the
// shader does not use does no harm.
TEST_F(InstancedDrawingTest, OnlySingleValuesOfPerInstanceKindsAreCompatible)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, which works because the lambdas below capture nothing.
        void (*fill)(ShaderPropertySheet& sheet);
        bool compatible;
    };
    const Case cases[] = {
        {"a per-instance vector", [](ShaderPropertySheet& s) { s.SetVector(ShaderPropertyId("_Color"), Vector4f()); },
         true},
        {"a property the shader does not use",
         [](ShaderPropertySheet& s) { s.SetFloat(ShaderPropertyId("_Unused"), 1.0f); }, true},
        {"a float where the shader wants a vector",
         [](ShaderPropertySheet& s) { s.SetFloat(ShaderPropertyId("_Color"), 1.0f); }, false},
        {"a value used only outside the per-instance buffer",
         [](ShaderPropertySheet& s) { s.SetVector(ShaderPropertyId("_Tint"), Vector4f()); }, false},
        {"an array",
         [](ShaderPropertySheet& s) {
             // Same name and kind as the first case, so being an array is the only thing that
             // rules it out.
             s.SetArrayProperty(ShaderPropertyId("_Color"), kShaderPropertyVector, nullptr, 2);
         },
         false},
        {"a texture", [](ShaderPropertySheet& s) { s.SetTextureRaw(ShaderPropertyId("_MainTex"), 1, 2, 0); }, false},
    };
    for (const Case& test : cases)
    {
        // A new sheet per case, so that properties do not pile up from one case to the next.
        ShaderPropertySheet sheet(kMemTempAlloc);
        test.fill(sheet);
        EXPECT_EQ(IsSheetInstancingCompatible(m_Layout, sheet), test.compatible) << test.name;
    }
}

// A step is 1/16 = 0.0625 and values are rounded down: 0.99 x 16 = 15.84 gives 15/16 = 0.9375. The
// value 1.0 is held at that last step too. A negative value only loses its sign: -0.3 gives 0.3,
// which is not on a step.
TEST(InstancedDrawing, FadeValuesAreQuantisedToSixteenSteps)
{
    const std::pair<float, float> cases[] = {{0.5f, 0.5f},  {0.99f, 0.9375f}, {1.0f, 0.9375f},
                                             {-0.3f, 0.3f}, {0.0f, 0.0f},     {0.07f, 0.0625f}};
    for (const auto& [fade, expected] : cases)
        EXPECT_FLOAT_EQ(QuantizeLODFade(fade), expected) << fade;
}

TEST_F(InstancedDrawingTest, AnInverseOnlyLayoutGivesSheetsWithOnlyTheInverses)
{
    GpuProgramParameters program;
    const int buffer = program.AddConstantBuffer("OmbraDrawCallInfo", 4096, 0, kGpuConstantBufferPerInstance);
    program.AddMatrixParam("ombra_WorldToObjectArray", 0, 32, 0, 4, 4, buffer, nullptr);
    program.MakeReady();
    const GpuProgramParameters* stages[kShaderStageCount] = {&program};
    InstancingLayout layout;
    BuildInstancingLayout(layout, stages);
    EXPECT_TRUE(layout.m_HasWorldToObject);
    EXPECT_FALSE(layout.m_HasObjectToWorld);
    // Asks for 8 instances where the layout allows 32. The array must have the requested size and
    // not the maximum.
    ShaderPropertySheet* sheet = CreateInstanceSheet(layout, 8);
    // Ends the test on a wrong count, since the lines below read property 0.
    ASSERT_EQ(sheet->GetPropertyCount(), 1);
    EXPECT_EQ(sheet->GetNameID(0), ShaderPropertyId("ombra_WorldToObjectArray"));
    EXPECT_EQ(ShaderPropertySheet::GetArraySize(sheet->GetDescriptor(0)), 8);
    // The test holds the reference that CreateInstanceSheet returned and has to give it up itself.
    ReleaseSharedObject(sheet, kMemTempJobAlloc);
}

TEST(InstancedDrawing, TheInstancingFlagFollowsTheCapabilitiesWhileInstalled)
{
    ResetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasInstancing = true;
    // The capability is set before installing, because the flag must be right straight away,
    // without waiting for SetUpDerivedFlags.
    InstallInstancingSupport();
    EXPECT_TRUE(IsInstancingSupported());
    // The flag is true at this point, so false and then true makes it change in both directions.
    const bool steps[] = {false, true};
    for (bool supported : steps)
    {
        caps.hasInstancing = supported;
        caps.SetUpDerivedFlags(0);
        EXPECT_EQ(IsInstancingSupported(), supported);
    }
    RemoveInstancingSupport();
    // The capability is still true here, so it is the removal itself that clears the flag.
    EXPECT_FALSE(IsInstancingSupported());
    caps.SetUpDerivedFlags(0);  // no longer followed
    EXPECT_FALSE(IsInstancingSupported());
    // These capabilities are global, so the defaults are put back for the tests that run later.
    ResetGraphicsCaps();
}

TEST(InstancedDrawing, IntermediateRendererPoolsRoundTheirBubblesUp)
{
    // The pool is freed through OMBRA_DELETE with its memory label, so the pointer needs a deleter
    // of its own in place of plain delete.
    std::unique_ptr<MemoryPool, void (*)(MemoryPool*)> pool(
        CreateIntermediateRendererPool("InstancedMeshIntermediateRenderer", 512),
        [](MemoryPool* p) { OMBRA_DELETE(p, kMemPoolAlloc); });
    EXPECT_EQ(pool->GetBubbleSize(), 24576);
    EXPECT_EQ(pool->GetMemoryLabel(), kMemPoolAlloc);
}
}  // namespace instanced_drawing_tests
