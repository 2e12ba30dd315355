/*
 * Checks how the OpenGL ES back end turns GLSL text into programs, by running the code against a
 * fake GL whose recorded calls, statuses and uniform list the tests read or set. Some tests call
 * the text helpers directly; the others go through the fixture's device, which creates a program
 * and fills a GpuProgramCreateInfo with the reflected parameter layout. That layout drives both
 * sides of the value tests: the buffer builder below encodes values by their index in it, and the
 * program decodes them with it. The fake's call list keeps growing, so a test clears it just
 * before the step it wants to judge.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/GpuProgramGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/FakeGLESFixture.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameterBuffer.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace programs_gles_tests
{
using fake_gles::CallsStartingWith;
using fake_gles::ClearCalls;

// A parameter buffer for a layout: the given global values (by name), no
// constant-buffer values, no textures.
struct ValueEntry
{
    // Looked up as a property id. A name the layout does not hold adds nothing to the buffer,
    // without a report.
    const char* name;
    // Flat values of the whole array, so the length must be a multiple of the element size: 1, 4
    // or 16 floats.
    std::vector<float> floats;
};
// Builds the word stream that ApplyGpuProgram reads: a header and raw floats per value, an end
// marker, one end marker per constant buffer, a texture count and the closing marker. Values
// follow the order of `values`, not that of the layout, since each header carries its own index.
std::vector<std::uint8_t> MakeParameterBuffer(const GpuProgramParameters& layout, const std::vector<ValueEntry>& values)
{
    std::vector<std::uint32_t> words;
    for (const ValueEntry& entry : values)
    {
        const std::int32_t id = ShaderPropertyId(entry.name);
        for (std::size_t i = 0; i < layout.m_Values.size(); ++i)
            if (layout.m_Values[i].m_NameID == id)
            {
                // The layout keeps scalars first, then vectors, then matrices, so the index alone
                // gives the element size. With 0 scalars and 1 vector, index 0 takes 4 floats and
                // index 1 takes 16.
                const std::size_t elementFloats = i < layout.m_ScalarCount                          ? 1
                                                  : i < layout.m_ScalarCount + layout.m_VectorCount ? 4
                                                                                                    : 16;
                // The high 16 bits hold the number of array elements, the low 16 bits the value's
                // index. Four floats for a vector at index 0 give 4 / 4 = 1, so the word is
                // 0x00010000.
                words.push_back(std::uint32_t(entry.floats.size() / elementFloats) << 16 | std::uint32_t(i));
                for (float f : entry.floats)
                {
                    // The float's bit pattern is copied unchanged; a cast to an integer would
                    // convert the number instead.
                    std::uint32_t bits;
                    std::memcpy(&bits, &f, 4);
                    words.push_back(bits);
                }
            }
    }
    words.push_back(kParameterBlockEnd);
    // Each constant buffer of the layout has its own block, so an empty one still needs its end
    // marker for the reader to stay in step.
    for (std::size_t i = 0; i < layout.m_ConstantBuffers.size(); ++i)
        words.push_back(kParameterBlockEnd);
    words.push_back(0);  // no textures
    words.push_back(kParameterBufferEnd);
    std::vector<std::uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

class ProgramsGLESTest : public fake_gles::FakeDeviceFixture
{
protected:
    // The property names are set up before the base fixture starts, so they are ready for the
    // tests' ShaderPropertyId lookups.
    void SetUp() override
    {
        InitializeFastPropertyNames();
        fake_gles::FakeDeviceFixture::SetUp();
    }
    // Returns a program the caller owns: the tests hold it in a unique_ptr or hand it to
    // DestroyGpuProgram. `info` comes back with the created parameter layout, and its shader name
    // is the one quoted in the failure note.
    GlslGpuProgramGLES* Create(const std::string& source, GpuProgramCreateInfo& info)
    {
        info.shaderName = "Test/Shader";
        return static_cast<GlslGpuProgramGLES*>(device->CreateGlslProgram(
            kGlslProgramKind, reinterpret_cast<const std::uint8_t*>(source.data()), source.size(), info));
    }
};

TEST_F(ProgramsGLESTest, StagesAreSplitOutOfTheCombinedText)
{
    struct Case
    {
        const char* label;
        std::string source;
        std::vector<std::string> shaders;  // glCreateShader calls, in order
    };
    // In GL's numbering 0x8B31 is a vertex shader, 0x8B30 a fragment shader and 0x8DD9 a geometry
    // shader. The blank hull block must add no fourth kind of call.
    const Case cases[] = {
        {"no blocks: the whole text is both stages",
         "void main() {}\n",
         {"glCreateShader(0x8B31)", "glCreateShader(0x8B30)"}},
        {"a hull block of blanks is absent",
         "#ifdef VERTEX\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n#ifdef HULL\n \n#endif\n",
         {"glCreateShader(0x8B31)", "glCreateShader(0x8B30)"}},
        {"geometry stage",
         "#ifdef VERTEX\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n#ifdef GEOMETRY\nvoid "
         "main() {}\n#endif\n",
         {"glCreateShader(0x8B31)", "glCreateShader(0x8B30)", "glCreateShader(0x8DD9)"}},
    };
    // The optional stages are switched on in the capabilities, so a stage that is left out is left
    // out because of the text.
    GetGraphicsCaps().gles.hasTessellationShader = true;
    GetGraphicsCaps().gles.hasGeometryShader = true;
    for (const Case& c : cases)
    {
        ClearCalls();
        GpuProgramCreateInfo info;
        std::unique_ptr<GlslGpuProgramGLES> program(Create(c.source, info));
        EXPECT_EQ(CallsStartingWith("glCreateShader"), c.shaders) << c.label;
    }
}

TEST_F(ProgramsGLESTest, AttributeNamesBindDenseLocationsInChannelOrder)
{
    struct Case
    {
        const char* text;
        int limit;
        bool result;
        std::uint32_t mask;
        std::size_t binds;
    };
    // Each mask bit is a channel: vertex is bit 0, normal bit 1, colour bit 2, the second texture
    // coordinate bit 4 and tangent bit 7. Position, colour and tangent thus give 1 + 4 + 128 =
    // 0x85. In the last row the limit of 1 stops the second attribute, so the mask and the bind
    // count keep the first one.
    const Case cases[] = {
        {"in vec4 _glesVertex; in vec3 _glesNormal;", 15, true, 3, 2},
        {"in vec2 in_TEXCOORD1;", 15, true, 16, 1},
        {"in vec4 in_POSITION0; in vec4 in_COLOR0; in vec4 in_TANGENT0;", 15, true, 0x85, 3},
        {"in vec4 in_POSITION0; in vec4 in_COLOR0;", 1, false, 1, 1},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().gles.maxVertexAttributes = c.limit;
        ClearCalls();
        ReportCapture capture;
        std::uint32_t mask = 0;
        EXPECT_EQ(BindAttributeLocations(c.text, 9, mask), c.result) << c.text;
        EXPECT_EQ(mask, c.mask) << c.text;
        // The program name passed above is 9, hence the 0x9 in the prefix.
        EXPECT_EQ(CallsStartingWith("glBindAttribLocation(0x9").size(), c.binds) << c.text;
        const std::vector<std::string> reports =
            c.result ? std::vector<std::string>{}
                     : std::vector<std::string>{"Shader uses too many vertex attributes for this platform (max is 1)"};
        EXPECT_EQ(capture.Messages(), reports) << c.text;
    }
}

TEST_F(ProgramsGLESTest, DirectiveHeadsKeepVersionAndExtensionLinesFirst)
{
    struct Case
    {
        const char* text;
        const char* head;
    };
    // Blank lines, indentation and \r\n endings stay in the head as written. A #define ahead of
    // #version leaves the head empty, so the whole text becomes the body.
    const Case cases[] = {
        {"#version 300 es\n#extension GL_OES_x : enable\nvoid main() {}",
         "#version 300 es\n#extension GL_OES_x : enable\n"},
        {"\n  #version 300 es\r\nprecision highp float;", "\n  #version 300 es\r\n"},
        {"#define A 1\n#version 300 es\n", ""},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        std::string head, body;
        SplitDirectiveHead(c.text, head, body);
        EXPECT_EQ(head, c.head) << c.text;
        // The two parts joined must give back the input, so the split may neither drop nor change
        // a character.
        EXPECT_EQ(head + body, c.text);
    }
    // GLSL wants #version ahead of other directives, so the define goes after that line and not at
    // the start of the text.
    EXPECT_EQ(InsertAdrenoDefine("#version 300 es\nvoid main() {}"),
              "#version 300 es\n#define OMBRA_ADRENO_ES3 1\nvoid main() {}");
}

TEST_F(ProgramsGLESTest, FailedProgramsStayUnsupportedWithANote)
{
    struct Case
    {
        GLint compile;
        GLint link;
    };
    // One step fails per round while the other succeeds, so both failure paths are taken
    // separately.
    for (const Case c : {Case{GL_FALSE, GL_TRUE}, Case{GL_TRUE, GL_FALSE}})
    {
        fake_gles::Get().compileStatus = c.compile;
        fake_gles::Get().linkStatus = c.link;
        ReportCapture capture;
        GpuProgramCreateInfo info;
        std::unique_ptr<GlslGpuProgramGLES> program(Create("void main() {}", info));
        EXPECT_FALSE(program->IsSupported());
        EXPECT_EQ(program->GetGLProgram(), 0u);
        const std::vector<std::string> lines = capture.ConsoleLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "Note: Creation of internal variant of shader 'Test/Shader' failed.\n"),
                  lines.end());
    }
    // An empty source makes a supported program without a GL program.
    GpuProgramCreateInfo info;
    // The fake's link status is still GL_FALSE from the last round, so being supported here cannot
    // come from a successful link.
    std::unique_ptr<GlslGpuProgramGLES> empty(Create("", info));
    EXPECT_TRUE(empty->IsSupported());
    EXPECT_EQ(empty->GetGLProgram(), 0u);
}

TEST_F(ProgramsGLESTest, UniformsAreReflectedIntoTheLayout)
{
    // Each entry is name, array size, type and location. The hlslcc_mtx4x4 prefix marks matrices
    // sent as four vectors per matrix: 4 vectors are one matrix, 8 are an array of two. "_Bad" has
    // 3 elements but no "[0]" in its name, which is what gets it refused.
    fake_gles::Get().uniforms = {
        {"gl_DepthRange.near", 1, GL_FLOAT, 0},
        {"hlslcc_mtx4x4ombra_ObjectToWorld[0]", 4, GL_FLOAT_VEC4, 1},
        {"hlslcc_mtx4x4_Bones[0]", 8, GL_FLOAT_VEC4, 2},
        {"_Bad", 3, GL_FLOAT_VEC4, 3},
        {"_Colors[0]", 5, GL_FLOAT_VEC4, 4},
        {"_MainTex", 1, GL_SAMPLER_2D, 5},
        {"_Count", 1, GL_INT, 6},
        {"_Normal", 1, GL_FLOAT_MAT3, 7},
    };
    ReportCapture capture;
    GpuProgramCreateInfo info;
    std::unique_ptr<GlslGpuProgramGLES> program(Create("void main() {}", info));
    ASSERT_TRUE(program->IsSupported());
    ASSERT_NE(info.createdParameters, nullptr);
    const GpuProgramParameters& layout = *info.createdParameters;
    // Exactly one message is expected, so the gl_ built-in has to be passed over silently.
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"GLSL: unsupported array parameter '_Bad'"});

    // The object-to-world matrix only fills its built-in slot.
    EXPECT_EQ(layout.m_BuiltinMatrices[kBuiltinObjectToWorld].m_Index, 1);
    EXPECT_TRUE(layout.m_BuiltinMatrices[kBuiltinObjectToWorld].m_IsVectorArray);
    auto find = [&](const char* name) -> const GpuProgramParameters::ValueParameter* {
        for (const auto& value : layout.m_Values)
            if (value.m_NameID == ShaderPropertyId(name))
                return &value;
        return nullptr;
    };
    struct Expected
    {
        const char* name;
        int location, arraySize, type, rows, columns;
        std::uint8_t flags;
    };
    // An array size of 0 marks a plain value, as for "_Count". "_Bones" shows the regrouping: 8
    // vectors / 4 rows = 2 matrices, at the location of the first vector. Type 1 goes with the
    // integer uniform, 0 with the float ones.
    const Expected expected[] = {
        {"_Bones", 2, 2, 0, 4, 4, kGpuParamMatrix | kGpuParamVectorArray},
        {"_Colors", 4, 5, 0, 1, 4, 0},
        {"_Count", 6, 0, 1, 1, 1, 0},
        {"_Normal", 7, 0, 0, 3, 3, kGpuParamMatrix},
    };
    for (const Expected& e : expected)
    {
        const GpuProgramParameters::ValueParameter* value = find(e.name);
        ASSERT_NE(value, nullptr) << e.name;
        EXPECT_EQ(value->m_Index, e.location) << e.name;
        EXPECT_EQ(value->m_ArraySize, e.arraySize) << e.name;
        EXPECT_EQ(value->m_Type, e.type) << e.name;
        EXPECT_EQ(value->m_RowCount, e.rows) << e.name;
        EXPECT_EQ(value->m_ColCount, e.columns) << e.name;
        EXPECT_EQ(value->m_Flags, e.flags) << e.name;
    }
    EXPECT_EQ(find("_Bad"), nullptr);
    ASSERT_EQ(layout.m_Textures.size(), 1u);
    // A texture's index is its texture unit, here the first one, and not the uniform location 5.
    EXPECT_EQ(layout.m_Textures[0].m_Index, 0);
    EXPECT_EQ(layout.m_Textures[0].m_Dimension, 2);
    // The sampler at location 5 is pointed at unit 0 during creation, so applying values later
    // need not do it.
    EXPECT_EQ(CallsStartingWith("glUniform1i"), std::vector<std::string>{"glUniform1i(5, 0)"});
}

TEST_F(ProgramsGLESTest, UnchangedVectorsAreNotSentAgainButMatricesAre)
{
    fake_gles::Get().uniforms = {{"_Tint", 1, GL_FLOAT_VEC4, 7}, {"_M", 1, GL_FLOAT_MAT4, 8}};
    GpuProgramCreateInfo info;
    std::unique_ptr<GlslGpuProgramGLES> program(Create("void main() {}", info));
    const GpuProgramParameters& layout = *info.createdParameters;
    std::vector<float> matrix(16, 0.0f);
    const std::vector<std::uint8_t> buffer =
        MakeParameterBuffer(layout, {{"_Tint", {1.0f, 0.5f, 0.25f, 1.0f}}, {"_M", matrix}});
    ClearCalls();
    // The same bytes are applied twice. The vector is compared with what was last sent and skipped
    // the second time; the matrix goes out on both passes.
    program->ApplyGpuProgram(layout, buffer.data());
    program->ApplyGpuProgram(layout, buffer.data());
    EXPECT_EQ(CallsStartingWith("glUniform4fv").size(), 1u);
    EXPECT_EQ(CallsStartingWith("glUniformMatrix4fv").size(), 2u);

    // A value index the layout does not have is refused before anything is read.
    std::vector<std::uint8_t> bad = buffer;
    // The first word of the buffer is a value header, so overwriting it names index 9, with one
    // element, in a layout of two values.
    const std::uint32_t header = (1u << 16) | 9u;
    std::memcpy(bad.data(), &header, 4);
    ReportCapture capture;
    ClearCalls();
    program->ApplyGpuProgram(layout, bad.data());
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"GLSL: parameter buffer names value 9; its program has 2"});
    EXPECT_TRUE(CallsStartingWith("glUniform").empty());
}

TEST_F(ProgramsGLESTest, DestroyingTheBoundProgramLeavesNoneActive)
{
    GpuProgramCreateInfo info;
    GlslGpuProgramGLES* program = Create("void main() {}", info);
    // Only slot 0 is filled, yet the vertex and fragment stages both report active below, because
    // one GLSL program holds both.
    GpuProgram* programs[kShaderStageCount] = {program};
    const GpuProgramParameters* parameters[kShaderStageCount] = {info.createdParameters};
    const std::uint8_t* blocks[kShaderStageCount] = {};
    device->SetShadersThreadable(programs, parameters, blocks);
    EXPECT_TRUE(device->IsShaderActive(kShaderStageVertex));
    EXPECT_TRUE(device->IsShaderActive(kShaderStageFragment));
    EXPECT_FALSE(device->IsShaderActive(kShaderStageGeometry));
    // Takes over the raw pointer from Create, so it must not be used or deleted afterwards.
    device->DestroyGpuProgram(program);
    EXPECT_FALSE(device->IsShaderActive(kShaderStageVertex));
    EXPECT_EQ(device->GetActiveProgram(), nullptr);
}
}  // namespace programs_gles_tests
