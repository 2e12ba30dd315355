// A compute shader on a real OpenGL ES 3.1 context (Mesa llvmpipe through
// surfaceless EGL): a kernel built from GLSL ES 3.10 source fills a buffer
// from a constant buffer and a loose value, directly and indirectly, and the
// buffer reads back.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/GfxBackends/opengles/Tests/HeadlessGLES.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ShadersMaterials/Compute/ComputeBuffer.h"
#include "Runtime/ShadersMaterials/Compute/ComputeShader.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace compute_shader_gles_tests
{
constexpr int kShellApiES31 = 4;

// The shell's answer to "which API": OpenGL ES 3.1.
class ES31Shell final : public GfxShellHooks
{
public:
    ES31Shell() : m_Previous(g_GfxShellHooks.Set(this)) {}
    ~ES31Shell() override { g_GfxShellHooks.Set(m_Previous); }
    int GetGraphicsApi() override { return kShellApiES31; }
    void OnGraphicsInitialized() override {}

private:
    GfxShellHooks* m_Previous;
};

const char kFillSource[] = R"(#version 310 es
layout(local_size_x = 8) in;
layout(std140, binding = 0) uniform Params { uint scale; uint bias; };
uniform uint offset;
layout(std430, binding = 1) buffer Result { uint values[]; };
void main()
{
    uint i = gl_GlobalInvocationID.x;
    values[i] = i * scale + bias + offset;
}
)";

class ComputeShaderGLES : public headless_gles::HeadlessDeviceTest
{
protected:
    ComputeShaderGLES() : HeadlessDeviceTest(16, 16) {}
    void SetUp() override
    {
        InitializeFastPropertyNames();
        HeadlessDeviceTest::SetUp();
        if (IsSkipped() || device == nullptr)
            return;
        m_Previous = SetGfxDevice(device.get());
    }
    void TearDown() override
    {
        if (device != nullptr)
            SetGfxDevice(m_Previous);
        HeadlessDeviceTest::TearDown();
        CleanupFastPropertyNames();
    }

    std::vector<std::uint32_t> ReadBack(const ComputeBuffer& buffer)
    {
        std::vector<std::uint32_t> values(buffer.GetCount(), 0);
        GetGfxDevice().GetComputeBufferData(buffer.GetBufferHandle(), values.data(), values.size() * 4);
        return values;
    }

private:
    ES31Shell m_Shell;  // set before the device is made
    GfxDevice* m_Previous = nullptr;
};

TEST_F(ComputeShaderGLES, AKernelFromGLSLSourceFillsABufferThatReadsBack)
{
    if (!GetGraphicsCaps().hasComputeShaders)
        GTEST_SKIP() << "the driver offers no compute shaders at OpenGL ES 3.1";

    ComputeShader shader;
    ComputeShaderPlatformVariant& variant = shader.GetVariant(kGfxRendererOpenGLES3x, kGLContextLevelES31);
    ComputeShaderKernel kernel;
    kernel.name = "Fill";
    kernel.program.assign(kFillSource, kFillSource + sizeof(kFillSource));
    // The storage block is written: declared as a random-write target, as
    // compiled data declares it. Everything else comes from reflection.
    kernel.resources.images = {{ShaderPropertyId("Result"), 1, -1}};
    variant.kernels = {kernel};
    shader.CreateKernels();
    ASSERT_EQ(shader.GetKernelCount(), 1);
    const int fill = shader.FindKernel("Fill");
    ASSERT_EQ(fill, 0);

    ComputeBuffer result(32, 4, kComputeBufferDefault);
    ASSERT_NE(result.GetBufferHandle(), 0u);
    EXPECT_EQ(shader.SetBuffer(fill, ShaderPropertyId("Result"), result.GetBufferHandle()), 1);
    const std::uint32_t scale = 3, bias = 1, offset = 100;
    shader.SetValue(ShaderPropertyId("scale"), &scale, 4);
    shader.SetValue(ShaderPropertyId("bias"), &bias, 4);
    shader.SetValue(ShaderPropertyId("offset"), &offset, 4);  // a loose uniform
    ASSERT_EQ(shader.Dispatch(fill, 4, 1, 1), 1);
    std::vector<std::uint32_t> values = ReadBack(result);
    for (std::uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(values[i], i * 3 + 1 + 100) << i;

    // A new bias and an indirect dispatch of two groups: the first 16 values
    // change, the rest keep the first run's.
    ComputeBuffer arguments(3, 4, kComputeBufferDrawIndirect);
    const std::uint32_t groups[3] = {2, 1, 1};
    GetGfxDevice().SetComputeBufferData(arguments.GetBufferHandle(), groups, sizeof(groups));
    const std::uint32_t newBias = 7;
    shader.SetValue(ShaderPropertyId("bias"), &newBias, 4);
    ASSERT_EQ(shader.DispatchIndirect(fill, arguments.GetBufferHandle(), 0), 1);
    values = ReadBack(result);
    for (std::uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(values[i], i * 3 + (i < 16 ? 7 : 1) + 100) << i;
}
}  // namespace compute_shader_gles_tests
