/*
 * Tests the parameter buffer, the stream of 32-bit words that carries a program's values and
 * textures to the device. A layout says what the program expects, property sheets and built-in
 * values supply the contents, and the writers merge them. Value blocks come first, each closed by
 * 0xFFFF, then a texture count with its entries, then 0xFFFFFFFF. Most tests compare whole buffers
 * word by word, so a change of the format has to be made here as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Programs/GpuProgramParameterBuffer.h"
#include "Runtime/GfxDevice/Programs/GraphicsHelper.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

namespace gpu_program_parameter_buffer_tests
{
// Copies the bytes into words so they can be compared without caring about alignment. Bytes beyond
// the last full word are dropped.
std::vector<std::uint32_t> Words(const dynamic_array<std::uint8_t>& bytes)
{
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Gives the bit pattern of a float, as the buffer is compared as integers.
std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

class ParameterBuffer : public RecordingDeviceFixture
{
protected:
    // MakeReady has to come first, as it completes the layout and its size estimate. A null second
    // sheet means that missing values go straight to the defaults. Built-in values come from the
    // fixture's recording device.
    dynamic_array<std::uint8_t> Write(GpuProgramParameters& layout, const ShaderPropertySheet* first,
                                      const ShaderPropertySheet* second = nullptr)
    {
        layout.MakeReady();
        dynamic_array<std::uint8_t> out(kMemTempAlloc);
        WriteParameterBuffer(layout, first, second, &m_Device.GetBuiltinParamValues(), out);
        return out;
    }
    ShaderPropertySheet m_Sheet{kMemTempAlloc};
};

TEST_F(ParameterBuffer, AnEmptyProgramWritesTwelveBytesEqualToItsEstimate)
{
    GpuProgramParameters layout;
    const dynamic_array<std::uint8_t> out = Write(layout, &m_Sheet);
    // The three words below are 12 bytes, so for an empty layout the estimate is exact.
    EXPECT_EQ(layout.m_BufferSizeEstimate, 12u);
    EXPECT_EQ(Words(out), (std::vector<std::uint32_t>{
                              0xFFFF,      // end of the value block
                              0,           // no textures
                              0xFFFFFFFF,  // end of the buffer
                          }));
}

// A program array has a fixed size, so the writer emits all 8 elements although the sheet holds 3.
// Leaving out the rest would shift every word behind it.
TEST_F(ParameterBuffer, ArraysAreZeroFilledPastWhatTheSheetHolds)
{
    GpuProgramParameters layout;
    layout.AddVectorParam("_Colors", 0, 8, 0, 4, -1, nullptr);
    const float held[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    m_Sheet.SetArrayProperty(ShaderPropertyId("_Colors"), kShaderPropertyVector, held, 3);
    const std::vector<std::uint32_t> words = Words(Write(layout, &m_Sheet));
    // One header, 8 * 4 floats, the end of the values, the texture count and the end of the buffer
    // make 36 words.
    ASSERT_EQ(words.size(), 1 + 32 + 1 + 1 + 1u);
    // A value header holds the element count in the upper 16 bits and the position in the lower
    // 16.
    EXPECT_EQ(words[0], (8u << 16) | 0u);  // eight elements, position 0
    EXPECT_EQ(words[1], FloatBits(1));
    EXPECT_EQ(words[12], FloatBits(12));
    for (int i = 13; i <= 32; ++i)  // 5 vectors = 80 zero bytes
        EXPECT_EQ(words[i], 0u) << i;
    EXPECT_EQ(words[33], 0xFFFFu);
    EXPECT_EQ(words[34], 0u);
    EXPECT_EQ(words[35], 0xFFFFFFFFu);
}

TEST_F(ParameterBuffer, ValuesComeFromTheFirstSheetThenTheSecondThenDefaults)
{
    GpuProgramParameters layout;
    layout.AddVectorParam("_Local", 0, 0, 0, 1, -1, nullptr);   // scalar
    layout.AddVectorParam("_Global", 0, 0, 0, 1, -1, nullptr);  // scalar
    layout.AddMatrixParam("_Missing", 0, 0, 0, 4, 4, -1, nullptr);
    m_Sheet.SetFloat(ShaderPropertyId("_Local"), 1.0f);
    m_Sheet.SetFloat(ShaderPropertyId("_Global"), 9.0f);
    ShaderPropertySheet global(kMemTempAlloc);
    global.SetFloat(ShaderPropertyId("_Global"), 2.0f);
    global.SetFloat(ShaderPropertyId("_Local"), 7.0f);
    ShaderPropertySheet empty(kMemTempAlloc);
    // The sheet passed first is empty, so both scalars come from the second one: 7 and 2. An array
    // size of 0 is still written as one element in the header.
    const std::vector<std::uint32_t> words = Words(Write(layout, &empty, &global));
    // Scalars first (0, 1), then the matrix (2): the missing one is identity.
    EXPECT_EQ(words[0], (1u << 16) | 0u);
    EXPECT_EQ(words[1], FloatBits(7));
    EXPECT_EQ(words[2], (1u << 16) | 1u);
    EXPECT_EQ(words[3], FloatBits(2));
    EXPECT_EQ(words[4], (1u << 16) | 2u);
    EXPECT_EQ(words[5], FloatBits(1));
    EXPECT_EQ(words[6], FloatBits(0));
    // The matrix starts at word 5, so its diagonal lies at the words 5, 10, 15 and 20.
    EXPECT_EQ(words[10], FloatBits(1));
}

// The object-to-world matrix changes per draw, so the layout just notes its position and keeps it
// out of the values. The view matrix does both: it fills its slot and is written as a value.
TEST_F(ParameterBuffer, TheObjectToWorldMatrixOnlyFillsItsBuiltinSlot)
{
    GpuProgramParameters layout;
    layout.AddMatrixParam("ombra_ObjectToWorld", 16, 0, 0, 4, 4, -1, nullptr);
    layout.AddMatrixParam("ombra_MatrixV", 80, 0, 0, 4, 4, -1, nullptr);
    EXPECT_EQ(layout.m_BuiltinMatrices[kBuiltinObjectToWorld].m_Index, 16);
    EXPECT_EQ(layout.m_BuiltinMatrices[kBuiltinPerDrawMatrixV].m_Index, 80);
    ASSERT_EQ(layout.m_Values.size(), 1u);
    // The top bit marks a built-in value, and the low bits hold its number instead of a property
    // id.
    EXPECT_EQ(static_cast<std::uint32_t>(layout.m_Values[0].m_NameID), 0x80000000u | 1);
    // The built-in view matrix comes from the device's values.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(4, 5, 6));
    m_Device.GetBuiltinParamValues().matrices[kBuiltinMatrixView] = view;
    const std::vector<std::uint32_t> words = Words(Write(layout, &m_Sheet));
    // Word 0 is the header. Matrices are stored column by column, so element 12 is the x
    // translation.
    EXPECT_EQ(words[1 + 12], FloatBits(4));
}

// The normal writer leaves a per-instance buffer empty even when the sheet has its values, but
// still writes the end word so that the following blocks keep their place. The sheet form writes
// the values too.
TEST_F(ParameterBuffer, APerInstanceBufferWritesOnlyItsEndWordUnlessFromASheet)
{
    GpuProgramParameters layout;
    const int buffer = layout.AddConstantBuffer("OmbraDrawCallInfo", 64, 0, kGpuConstantBufferPerInstance);
    layout.AddVectorParam("_InstColor", 0, 2, 0, 4, buffer, nullptr);
    const float colors[2][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}};
    m_Sheet.SetArrayProperty(ShaderPropertyId("_InstColor"), kShaderPropertyVector, colors, 2);
    EXPECT_EQ(Words(Write(layout, &m_Sheet)),
              (std::vector<std::uint32_t>{0xFFFF, /* per-instance buffer */ 0xFFFF, 0, 0xFFFFFFFF}));

    dynamic_array<std::uint8_t> fromSheet(kMemTempAlloc);
    WriteParameterBufferFromSheet(layout, m_Sheet, fromSheet);
    const std::vector<std::uint32_t> words = Words(fromSheet);
    // The end of the global values, one header, 2 * 4 floats, the buffer's end, the texture count
    // and the final word make 13.
    ASSERT_EQ(words.size(), 1 + 1 + 8 + 1 + 1 + 1u);
    EXPECT_EQ(words[1], (2u << 16) | 0u);
    EXPECT_EQ(words[2], FloatBits(1));
    EXPECT_EQ(words[10], 0xFFFFu);
}

// A texture whose dimension differs from the parameter's is not used. The normal writer then puts
// the default id 0 in its entry, while the sheet form leaves the entry out and lowers the count to
// 2. The parameter _Any, declared with dimension 1, accepts a texture of dimension 3.
TEST_F(ParameterBuffer, TexturesFallBackToTheDefaultAndTheSheetFormChecksDimensions)
{
    GpuProgramParameters layout;
    layout.AddTextureParam("_MainTex", 0, -1, 2, nullptr);
    layout.AddTextureParam("_Cube", 1, 3, 4, nullptr);
    layout.AddTextureParam("_Any", 2, -1, 1, nullptr);
    m_Sheet.SetTextureRaw(ShaderPropertyId("_MainTex"), 21, 2, 0);
    m_Sheet.SetTextureRaw(ShaderPropertyId("_Cube"), 22, 2, 0);  // wrong dimension
    m_Sheet.SetTextureRaw(ShaderPropertyId("_Any"), 23, 3, 0);
    const std::vector<std::uint32_t> words = Words(Write(layout, &m_Sheet));
    // value block end, count 3, three (unit, sampler, id) entries, end.
    EXPECT_EQ(words,
              (std::vector<std::uint32_t>{0xFFFF, 3, 0, 0xFFFFFFFF, 21, 1, 3, 0, 2, 0xFFFFFFFF, 23, 0xFFFFFFFF}));

    dynamic_array<std::uint8_t> fromSheet(kMemTempAlloc);
    WriteParameterBufferFromSheet(layout, m_Sheet, fromSheet);
    EXPECT_EQ(Words(fromSheet),
              (std::vector<std::uint32_t>{0xFFFF, 2, 0, 0xFFFFFFFF, 21, 2, 0xFFFFFFFF, 23, 0xFFFFFFFF}));

    ParameterPatchSet patches;
    bool missing = false;
    // The estimate was set when Write made the layout ready. This form writes into memory of a
    // fixed size, so the block must have room for the whole buffer.
    std::vector<std::uint8_t> block(layout.m_BufferSizeEstimate);
    ShaderPropertySheet empty(kMemTempAlloc);
    WriteParameterBuffer(layout, &empty, &m_Sheet, &m_Device.GetBuiltinParamValues(), block.data(), block.size(), 100,
                         &patches, &missing);
    EXPECT_TRUE(missing);                                 // the cube is found nowhere
    ASSERT_EQ(patches.lists[kPatchTextures].size(), 2u);  // _MainTex and _Any came from the second sheet
    // The 100 passed as base offset is added to the position in the block. The first texture entry
    // follows the end of the values and the count, 4 bytes each, which gives 108.
    EXPECT_EQ(patches.lists[kPatchTextures][0].m_Offset, 100u + 8);
    // The index is that of the parameter in the layout, not of the patch: _Any is the third
    // parameter but the second patch.
    EXPECT_EQ(patches.lists[kPatchTextures][1].m_ParamIndex, 2);
    EXPECT_EQ(patches.totals[kPatchTextures], 2u);
}

TEST_F(ParameterBuffer, ApplyingTheTextureSectionBindsItsEntries)
{
    GpuProgramParameters layout;
    layout.AddTextureParam("_MainTex", 5, -1, 2, nullptr);
    m_Sheet.SetTextureRaw(ShaderPropertyId("_MainTex"), 31, 2, 0);
    const dynamic_array<std::uint8_t> out = Write(layout, &m_Sheet);
    m_Device.ClearLog();
    // The layout has no values, so its value block is the single end word and the texture section
    // starts at byte 4.
    const std::uint8_t* after = ApplyTextureSection(out.data() + 4, m_Device, kShaderStageFragment);
    // The returned pointer lies behind the count and one 12-byte entry, at the word that ends the
    // buffer.
    EXPECT_EQ(after, out.data() + 4 + 4 + 12);
    EXPECT_EQ(m_Device.GetLog(), std::vector<std::string>{"SetTextures(1, 1, (5 -1 31))"});
}

TEST_F(ParameterBuffer, UsedIdsStaySortedWithoutBuiltins)
{
    GpuProgramParameters layout;
    UsedPropertyIds used;
    layout.AddVectorParam("_Zeta", 0, 0, 0, 4, -1, &used);
    layout.AddVectorParam("_Alpha", 0, 0, 0, 4, -1, &used);
    layout.AddVectorParam("_Zeta", 0, 0, 0, 4, -1, &used);
    layout.AddMatrixParam("ombra_MatrixVP", 0, 0, 0, 4, 4, -1, &used);
    layout.AddTextureParam("_Tex", 0, -1, 2, &used);
    // _Zeta is added twice but kept once, and the built-in matrix is left out as it has no sheet
    // property behind it. The three left are _Zeta, _Alpha and _Tex.
    EXPECT_EQ(used.size(), 3u);
    EXPECT_TRUE(std::is_sorted(used.begin(), used.end()));
}

// Each stage's block starts where the buffer ended before the stage wrote,
// even when a later stage made the buffer grow (and move); stages without a
// program or a layout get nulls and write nothing.
TEST_F(ParameterBuffer, PreparedStagesPointIntoTheFinalBufferAfterItGrew)
{
    GpuProgramParameters vertexLayout, fragmentLayout;
    // The 64 vectors alone take 1024 bytes, which the one-byte buffer prepared below cannot hold.
    vertexLayout.AddVectorParam("_Colors", 0, 64, 0, 4, -1, nullptr);
    fragmentLayout.AddVectorParam("_Tint", 0, 1, 0, 4, -1, nullptr);
    vertexLayout.MakeReady();
    fragmentLayout.MakeReady();
    m_Sheet.SetVector(ShaderPropertyId("_Tint"), Vector4f(7, 7, 7, 7));
    GpuProgram vertexProgram, fragmentProgram;
    GfxProgramBinding stages[kShaderStageCount];
    stages[kShaderStageVertex] = {&vertexProgram, &vertexLayout, kShaderStageVertex};
    stages[kShaderStageFragment] = {&fragmentProgram, &fragmentLayout, kShaderStageFragment};
    stages[kShaderStageGeometry] = {nullptr, &vertexLayout, kShaderStageGeometry};  // a layout without a program

    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.push_back(0xAB);  // what the caller had in the buffer stays first
    // Without spare capacity the buffer has to grow while the stages are written and may move
    // then. Block pointers taken before the last stage has been written could point to freed
    // memory.
    buffer.shrink_to_fit();
    GraphicsHelper::PreparedShaders prepared;
    GraphicsHelper::PrepareSetShaders(buffer, prepared, stages, &m_Sheet, nullptr, &m_Device.GetBuiltinParamValues());

    // A block holds no addresses or offsets into the whole buffer, so one written alone has the
    // same size and bytes as one written behind other data.
    const dynamic_array<std::uint8_t> vertexAlone = Write(vertexLayout, &m_Sheet);
    const dynamic_array<std::uint8_t> fragmentAlone = Write(fragmentLayout, &m_Sheet);
    ASSERT_EQ(buffer.size(), 1 + vertexAlone.size() + fragmentAlone.size());
    EXPECT_EQ(buffer[0], 0xAB);
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        const bool used = stage == kShaderStageVertex || stage == kShaderStageFragment;
        EXPECT_EQ(prepared.programs[stage] != nullptr, used) << "stage " << stage;
        EXPECT_EQ(prepared.layouts[stage] != nullptr, used) << "stage " << stage;
        EXPECT_EQ(prepared.blocks[stage] != nullptr, used) << "stage " << stage;
    }
    // The caller's single byte puts the blocks at an odd offset, so nothing here may rely on their
    // alignment.
    EXPECT_EQ(prepared.blocks[kShaderStageVertex], buffer.data() + 1);
    EXPECT_EQ(prepared.blocks[kShaderStageFragment], buffer.data() + 1 + vertexAlone.size());
    EXPECT_EQ(std::memcmp(prepared.blocks[kShaderStageFragment], fragmentAlone.data(), fragmentAlone.size()), 0);
}

// Whether a kind can be used depends on the renderer and, for some kinds, on the program types
// listed in the caps. Kind 4 is the one listed here: it works on renderer 11 but not on 16, while
// the unlisted kind 3 is refused on 11.
TEST(GpuProgramKinds, UsabilityFollowsRendererAndCaps)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are shared by the whole process, so they are reset before the test fills them in
    // and again at its end. The checks in the loop do not abort the test, so a failed case still
    // reaches that last reset.
    ResetGraphicsCaps();
    caps.gles.supportedProgramTypes[0] = 4;
    caps.gles.supportedProgramTypeCount = 1;
    struct Case
    {
        int kind;
        int renderer;
        bool usable;
    };
    const Case cases[] = {
        {1, 4, true},   {1, 11, false}, {12, 16, false}, {25, 16, false}, {4, 11, true}, {4, 16, false},
        {3, 11, false}, {23, 16, true}, {24, 11, false}, {0, 11, true},   {30, 8, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProgramKindUsable(c.kind, c.renderer), c.usable) << c.kind << " on " << c.renderer;
    ResetGraphicsCaps();
}
}  // namespace gpu_program_parameter_buffer_tests
