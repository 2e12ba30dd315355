// What the device sees of a shader's life on the three kinds of renderer the
// program knows: the build, a material's state preparation and two
// applications of a pass whose fog variant the device refuses (renderer kind 4
// accepts every variant). Addresses are numbered by first appearance.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ShadersMaterials/Tests/ShaderLabTestSupport.h"

namespace shaderlab_trace_tests
{
using namespace shaderlab_test;

struct TraceCase
{
    const char* name;
    GfxDeviceRenderer renderer;
    std::vector<std::string> trace;
};

class ShaderLabTraceTest : public ShaderLabTest, public testing::WithParamInterface<TraceCase>
{
protected:
    ShaderLabTraceTest() : ShaderLabTest(GetParam().renderer) {}
};

TEST_P(ShaderLabTraceTest, TheDeviceSeesTheBuildThePreparationAndTwoApplications)
{
    device.refused = {"vertex:FOG_LINEAR"};
    PassSpec pass;
    pass.programs = {{ShaderLab::kProgramSlotVertex, {"", "FOG_LINEAR"}},
                     {ShaderLab::kProgramSlotFragment, {"", "FOG_LINEAR"}}};
    pass.state = [](ShaderLab::PassState& state) {
        state.m_BlendTargets[0].srcBlend = FromProperty("_SrcBlend");
        state.m_StencilRef = Fixed(2);
    };
    TestShader& shader = MakeShader({"Trace", {{{}, 0, {pass}}}, "", {}, {{"_SrcBlend", 1}}});
    ShaderPropertySheet material(kMemTempAlloc);
    material.SetFloat(ShaderPropertyId("_SrcBlend"), 5.0f);
    const std::uint32_t key =
        ShaderLab::ComputeStateKey(shader.form->m_StateProperties, &material, &context.properties);
    shader.form->PrepareStateObjects(key, &material, &context.properties);
    context.keywords = Keywords("FOG_LINEAR");
    ShaderLab::Pass& applied = *shader.form->GetSubShader(0).GetPass(0);
    for (int draw = 0; draw < 2; ++draw)
        applied.ApplyPass(key, &material, context, &shader, 0, nullptr);
    EXPECT_EQ(Calls(), GetParam().trace);
}

// The build: each program's first variant gets its GPU program, named after
// the shader; the key-0 states, then the material's (source factor 5).
const std::vector<std::string> kBuildAndPreparation = {
    "CreateGpuProgram(vertex:)",
    "SetGpuProgramName(#1, \"Trace\")",
    "CreateGpuProgram(fragment:)",
    "SetGpuProgramName(#2, \"Trace\")",
    "CreateBlendState(bytes=68:a282c24a)",
    "CreateDepthState({write=1 func=4})",
    "CreateRasterState({cull=2 bias=0 slope=0})",
    "CreateStencilState(bytes=11:85487ead)",
    "CreateBlendState(bytes=68:1d7b9321)",
    "CreateDepthState({write=1 func=4})",
    "CreateRasterState({cull=2 bias=0 slope=0})",
    "CreateStencilState(bytes=11:85487ead)",
};

std::vector<std::string> Concatenate(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Renderer kind 4 takes the refused fog variants as they are (the vertex one
// unnamed: it is not supported).
const std::vector<std::string> kFogAccepted = {
    "CountSetPassCall()",
    "CreateGpuProgram(vertex:FOG_LINEAR)",
    "CreateGpuProgram(fragment:FOG_LINEAR)",
    "SetGpuProgramName(#3, \"Trace\")",
    "SetShadersThreadable(#4, #3, null, null, null, null)",
    "SetBlendState(#5)",
    "SetDepthState(#6)",
    "SetRasterState(#7)",
    "SetStencilState(#8, 2)",
    "CountSetPassCall()",
    "SetShadersThreadable(#4, #3, null, null, null, null)",
    "SetBlendState(#5)",
    "SetDepthState(#6)",
    "SetRasterState(#7)",
    "SetStencilState(#8, 2)",
};

// The others refuse the vertex fog variant: the retry chooses the plain
// variants, and the fog variants of both stages are destroyed (the fragment
// one never had a GPU program).
const std::vector<std::string> kFogRefused = {
    "CountSetPassCall()",      "CreateGpuProgram(vertex:FOG_LINEAR)",
    "DestroySubProgram(data)", "DestroyGpuProgram(#3)",
    "DestroySubProgram(data)", "SetShadersThreadable(#1, #2, null, null, null, null)",
    "SetBlendState(#4)",       "SetDepthState(#5)",
    "SetRasterState(#6)",      "SetStencilState(#7, 2)",
    "CountSetPassCall()",      "SetShadersThreadable(#1, #2, null, null, null, null)",
    "SetBlendState(#4)",       "SetDepthState(#5)",
    "SetRasterState(#6)",      "SetStencilState(#7, 2)",
};

const TraceCase kTraces[] = {
    {"null", kGfxRendererNull, Concatenate(kBuildAndPreparation, kFogAccepted)},
    {"gles3", kGfxRendererOpenGLES3x, Concatenate(kBuildAndPreparation, kFogRefused)},
    {"metal", kGfxRendererMetal, Concatenate(kBuildAndPreparation, kFogRefused)},
};

INSTANTIATE_TEST_SUITE_P(Renderers, ShaderLabTraceTest, testing::ValuesIn(kTraces),
                         [](const testing::TestParamInfo<TraceCase>& info) { return std::string(info.param.name); });
}  // namespace shaderlab_trace_tests
