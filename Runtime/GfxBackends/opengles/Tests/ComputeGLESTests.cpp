/*
 * Exercises the compute side of the OpenGL ES device in two ways. The tests on the fake GL drive
 * the device directly and compare the GL calls it recorded as text, which pins barriers, bind
 * points, uniform setters and refusals without a driver. The tests on a real context compile small
 * kernels, dispatch them and compare what the buffers hold afterwards, and they skip where the
 * machine or driver lacks support. In the fake tests ClearCalls sets the point from which recorded
 * calls count, so moving it changes what a test proves. Buffers are created in two steps, first an
 * id and then the storage behind it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/FakeGLESFixture.h"
#include "Runtime/GfxBackends/opengles/Tests/HeadlessGLES.h"
#include "Runtime/GfxDevice/ComputeShaderResources.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace compute_gles_tests
{
using fake_gles::CallsStartingWith;
using fake_gles::ClearCalls;

class ComputeGLESFakeTest : public fake_gles::FakeDeviceFixture
{
protected:
    void SetUp() override
    {
        fake_gles::FakeDeviceFixture::SetUp();
        // Set after the base set-up, so that nothing done there to the global caps can overwrite
        // it.
        GetGraphicsCaps().hasComputeShaders = true;
    }
};

// A write leaves a barrier owing; the next read pays for it, and later reads cost nothing until
// something writes again.
TEST_F(ComputeGLESFakeTest, AWrittenBufferIsFencedOnceBeforeItIsRead)
{
    const ComputeBufferID id = device->CreateComputeBufferID();
    // 16 elements of 4 bytes, 64 bytes in all.
    device->CreateComputeBuffer(id, 16, 4, 0);
    // A dispatch writes the buffer...
    device->BindComputeBuffer(id, 0, false, true);
    // The cell carries a GL program name in its pointer, not an address to follow. The fake GL
    // needs no compiled shader behind the name.
    ComputeProgramCell program{reinterpret_cast<void*>(std::uintptr_t(5))};
    device->DispatchComputeProgram(&program, 1, 1, 1);
    // Dropping the calls made so far leaves only those of the reading bind and the draw in the
    // record, so the exact comparison below cannot pick up a barrier from the dispatch.
    ClearCalls();
    // ...the first draw reading it waits for the write, the second does not.
    device->BindComputeBuffer(id, 0, true, false);
    device->BeforeDrawCall();
    EXPECT_EQ(CallsStartingWith("glMemoryBarrier"), std::vector<std::string>{"glMemoryBarrier(0x2000)"});
    ClearCalls();
    // The same read again with no write in between: the barrier already issued covers the earlier
    // dispatch, and a second one would stall the GPU for nothing.
    device->BindComputeBuffer(id, 0, true, false);
    device->BeforeDrawCall();
    EXPECT_TRUE(CallsStartingWith("glMemoryBarrier").empty());
    device->DestroyComputeBuffer(id);
}

TEST_F(ComputeGLESFakeTest, BitsOutsideAnOperationsMaskStayPending)
{
    // The first argument is a bit number, not a mask: 0 comes back below as mask 0x1. The second
    // places the write one step past the current barrier clock, which makes it count as not yet
    // waited for.
    device->MarkBarrierPending(0, device->GetBarrierClock() + 1);  // vertex attributes
    ComputeProgramCell program{reinterpret_cast<void*>(std::uintptr_t(5))};
    device->DispatchComputeProgram(&program, 2, 1, 1);
    // A dispatch does not fetch vertex attributes, so it must neither issue this barrier nor
    // forget it. Losing the bit here would let the later draw read stale vertices.
    EXPECT_TRUE(CallsStartingWith("glMemoryBarrier").empty());
    EXPECT_EQ(CallsStartingWith("glDispatchCompute"), std::vector<std::string>{"glDispatchCompute(0x2, 0x1, 0x1)"});
    EXPECT_EQ(device->GetPendingBarriers(), std::uint32_t(GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT));
    // The draw does fetch vertices, so it issues the bit that was left over, and the pending mask
    // drops to zero.
    device->BeforeDrawCall();
    EXPECT_EQ(CallsStartingWith("glMemoryBarrier"), std::vector<std::string>{"glMemoryBarrier(0x1)"});
    EXPECT_EQ(device->GetPendingBarriers(), 0u);
}

// Index 3 is filled twice, first with a texture and then with a buffer, and a single clear has to
// empty it whichever kind it holds.
TEST_F(ComputeGLESFakeTest, RandomWriteTargetsHoldATextureOrABuffer)
{
    EXPECT_FALSE(device->HasActiveRandomWriteTargets());
    device->SetRandomWriteTargetTexture(3, 77);
    device->SetRandomWriteTargetBuffer(3, 12);
    EXPECT_TRUE(device->HasActiveRandomWriteTargets());
    // The capture begins after the valid calls, so the exact message list below belongs to the
    // out-of-range index alone.
    ReportCapture capture;
    device->SetRandomWriteTargetTexture(8, 78);
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Random write target index out of bounds"});
    EXPECT_EQ(capture.Reports()[0].mode & kModeWarning, kModeWarning);
    device->ClearRandomWriteTargets();
    EXPECT_FALSE(device->HasActiveRandomWriteTargets());
}

TEST_F(ComputeGLESFakeTest, BadBuffersAndBindingsAreRefused)
{
    ReportCapture capture;
    const ComputeBufferID id = device->CreateComputeBufferID();
    // 2^40 elements of 16 bytes ask for 2^44 bytes. The request is reported as too large, and the
    // id is left with no native buffer behind it.
    device->CreateComputeBuffer(id, std::size_t(1) << 40, 16, 0);
    EXPECT_EQ(device->GetNativeComputeBufferPointer(id), nullptr);
    // The id whose creation was refused is used again with a sensible size, so a refusal must not
    // spoil the id.
    device->CreateComputeBuffer(id, 4, 4, 0);
    ClearCalls();
    // Binding 500 has to be stopped before GL sees it: one report and no glBindBufferBase call.
    device->BindComputeBuffer(id, 500, false, false);
    EXPECT_TRUE(CallsStartingWith("glBindBufferBase").empty());
    EXPECT_EQ(capture.Count("is too large"), 1);
    EXPECT_EQ(capture.Count("storage buffer binding 500"), 1);
    // Unknown ids do nothing.
    device->SetComputeBufferData(id + 1, "abcd", 4);
    // The buffer exists this time but the program is null, and again no dispatch may reach GL.
    device->DispatchComputeProgramIndirect(nullptr, id, 0);
    EXPECT_TRUE(CallsStartingWith("glDispatch").empty());
    device->DestroyComputeBuffer(id);
}

TEST_F(ComputeGLESFakeTest, IndirectDrawsReadTheirArgumentsAfterTheCommandBarrier)
{
    GetGraphicsCaps().gles.hasIndirectDraw = true;
    const ComputeBufferID arguments = device->CreateComputeBufferID();
    // Five 4-byte values make 20 bytes. A glDrawArraysIndirect command takes four of them, 16
    // bytes, so one command fits at offset 0.
    device->CreateComputeBuffer(arguments, 5, 4, 1u << 8);
    VertexChannelsLayout layout;
    layout.channels[0] = {0, 0, 0, 3};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);

    // Unknown arguments: nothing.
    device->DrawBuffersIndirect(nullptr, nullptr, 0, declaration, kPrimitiveTriangles, arguments + 1, 0, 1);
    EXPECT_TRUE(CallsStartingWith("glDraw").empty());

    // Arguments a dispatch wrote: one command barrier before the draw.
    device->BindComputeBuffer(arguments, 0, false, true);
    ComputeProgramCell program{reinterpret_cast<void*>(std::uintptr_t(5))};
    device->DispatchComputeProgram(&program, 1, 1, 1);
    // Cleared after the dispatch, so that the barrier found below must come from the indirect draw
    // itself.
    ClearCalls();
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, arguments, 0);
    // The GPU reads the draw's arguments from the buffer, so the dispatch's writes must be visible
    // to command fetching before the draw is issued. The exact list also rules out any further
    // barrier here.
    EXPECT_EQ(CallsStartingWith("glMemoryBarrier"), std::vector<std::string>{"glMemoryBarrier(0x40)"});
    EXPECT_EQ(CallsStartingWith("glDrawArraysIndirect").size(), 1u);
    ClearCalls();
    // A different entry point reads the same arguments. The barrier of the draw before it still
    // counts, because pending writes are tracked by the device and not by each kind of draw.
    device->DrawBuffersIndirect(nullptr, nullptr, 0, declaration, kPrimitiveTriangles, arguments, 0, 1);
    EXPECT_TRUE(CallsStartingWith("glMemoryBarrier").empty());
    EXPECT_EQ(CallsStartingWith("glDrawArraysIndirect").size(), 1u);
    device->DestroyComputeBuffer(arguments);
}

TEST_F(ComputeGLESFakeTest, ComputeConstantBuffersUploadOnlyFromInsideTheirBlock)
{
    const std::uint32_t sizes[2] = {16, 32};
    ConstantBufferHandle buffers[2] = {};
    device->CreateComputeConstantBuffers(2, sizes, buffers);
    ASSERT_NE(buffers[0], nullptr);
    ASSERT_NE(buffers[1], nullptr);
    // The block is 40 bytes long. The first buffer takes bytes 0 to 16 and fits; the second starts
    // at 16 and wants 32, which ends at 48, 8 bytes past the end.
    std::uint8_t block[40] = {};
    const std::uint32_t offsets[2] = {0, 16};
    const int bindings[2] = {2, 3};
    ReportCapture capture;
    ClearCalls();
    device->UpdateComputeConstantBuffers(2, buffers, 0b11, sizeof(block), block, sizes, offsets, bindings);
    EXPECT_EQ(CallsStartingWith("glBufferSubData").size(), 1u);  // the second would read past the 40 bytes
    EXPECT_EQ(capture.Count("lies outside the 40-byte block"), 1);
    // The prefix stops before the binding index, so a bind at either 2 or 3 would be counted. A
    // buffer whose upload was refused must not be bound with old contents.
    EXPECT_EQ(CallsStartingWith("glBindBufferBase(0x8A11").size(), 1u);  // the refused one is not bound
    device->DestroyComputeConstantBuffers(2, buffers);
    // Destroying also clears the handle in the caller's array, so a stale handle is not left
    // there.
    EXPECT_EQ(buffers[0], nullptr);
}

// Rows, columns and array size together choose the glProgramUniform variant and the number of
// elements needed. Too much data is cut down with a warning, while too little sets nothing and is
// an error.
TEST_F(ComputeGLESFakeTest, UniformsPickTheirSetterAndRefuseShortData)
{
    // The name 9 stored in the cell is the 0x9 that opens the argument list of the expected calls.
    ComputeProgramCell program{reinterpret_cast<void*>(std::uintptr_t(9))};
    struct Case
    {
        int type;
        int rows;
        int columns;
        // 0 means a plain value, which still reaches GL with a count of 1.
        int arraySize;
        // Number of 4-byte elements passed in, also for the int and uint cases.
        std::size_t floats;
        const char* call;  // empty: nothing is set
        // Null means that nothing may be reported.
        const char* report;
    };
    // GL names matrices by columns and then rows, so 3 rows by 2 columns becomes Matrix2x3. With
    // an array size of 2 that case needs 3 * 2 * 2 = 12 elements. A 4x4 matrix needs 16, so 17 is
    // one too many and 15 one too few.
    const Case cases[] = {
        {ComputeShaderParam::kFloat, 3, 1, 0, 3, "glProgramUniform3fv(0x9, 4, 1, ptr)", nullptr},
        {ComputeShaderParam::kFloat, 4, 4, 0, 17, "glProgramUniformMatrix4fv(0x9, 4, 1, 0x0, ptr)",
         "ComputeShader: Trying to set uniform with 17 elements whereas only 16 were expected. The excess data is "
         "being discarded."},
        {ComputeShaderParam::kFloat, 4, 4, 0, 15, "",
         "ComputeShader: Trying to set uniform with 15 elements whereas 16 were expected. Could not set uniform."},
        {ComputeShaderParam::kFloat, 3, 2, 2, 12, "glProgramUniformMatrix2x3fv(0x9, 4, 2, 0x0, ptr)", nullptr},
        {ComputeShaderParam::kInt, 2, 1, 3, 6, "glProgramUniform2iv(0x9, 4, 3, ptr)", nullptr},
        {ComputeShaderParam::kUInt, 4, 1, 0, 4, "glProgramUniform4uiv(0x9, 4, 1, ptr)", nullptr},
        // Vectors as program reflection describes them: one row of n columns.
        {ComputeShaderParam::kFloat, 1, 4, 0, 4, "glProgramUniform4fv(0x9, 4, 1, ptr)", nullptr},
        {ComputeShaderParam::kInt, 1, 2, 2, 4, "glProgramUniform2iv(0x9, 4, 2, ptr)", nullptr},
    };
    // Large enough for the longest case, 17 elements. The int cases may point at floats too, since
    // the recorded calls show just ptr in place of the data.
    const float data[32] = {};
    for (const Case& c : cases)
    {
        ComputeShaderParam parameter;
        parameter.type = c.type;
        parameter.location = 4;
        parameter.rowCount = c.rows;
        parameter.columnCount = c.columns;
        parameter.arraySize = c.arraySize;
        ReportCapture capture;
        ClearCalls();
        // The size goes in as bytes, hence the factor of 4, while the reports speak of elements.
        device->SetComputeUniform(&program, parameter, c.floats * 4, data);
        const std::vector<std::string> calls = CallsStartingWith("glProgramUniform");
        if (*c.call == '\0')
            EXPECT_TRUE(calls.empty()) << c.floats;
        else
            EXPECT_EQ(calls, std::vector<std::string>{c.call});
        if (c.report != nullptr)
        {
            // An assertion that ends the test, because the next check reads the first report.
            ASSERT_EQ(capture.Messages(), std::vector<std::string>{c.report});
            // Two cases get here: 17 elements is excess data and a warning, 15 is missing data and
            // an error.
            EXPECT_EQ(capture.Reports()[0].mode & (kModeError | kModeWarning),
                      c.floats > 16 ? kModeWarning : kModeError);
        }
        else
            EXPECT_TRUE(capture.Messages().empty()) << capture.Messages()[0];
    }
}

// The high bits of a bind point choose how the buffer is bound and the low bits give the unit:
// 0x80000003 samples through texture unit 3, 0x40000001 is image unit 1, and a small plain number
// is a storage buffer binding.
TEST_F(ComputeGLESFakeTest, BufferViewsAreMadeOnceAndBoundForSamplingOrAsImages)
{
    GetGraphicsCaps().gles.hasTextureBuffer = true;
    const ComputeBufferID id = device->CreateComputeBufferID();
    device->CreateComputeBuffer(id, 16, 4, 0);
    device->BindComputeBuffer(id, std::int32_t(0x80000003u), true, false);
    const TextureID view = device->GetComputeBufferView(id);
    ASSERT_NE(view, 0u);
    const TextureRecordGLES* record = FindTextureRecordGLES(view);
    // Ends the test on null, since the record is dereferenced from here on.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->target, std::uint32_t(GL_TEXTURE_BUFFER));
    EXPECT_EQ(record->internalFormat, std::uint32_t(GL_R32F));
    // GL numbers its texture units upwards from 0x84C0, so 0x84C3 is unit 3, the low bits of the
    // bind point above.
    EXPECT_EQ(CallsStartingWith("glActiveTexture"), std::vector<std::string>{"glActiveTexture(0x84C3)"});
    ClearCalls();
    device->BindComputeBuffer(id, 0x40000001, false, true);
    // Binding as an image reuses the view made for sampling. A second view for the same buffer
    // would show up here as a different id.
    EXPECT_EQ(device->GetComputeBufferView(id), view);
    // The texture's GL name is known only at run time, so it is printed in upper-case hex without
    // padding, the way the recorder writes numbers.
    EXPECT_EQ(CallsStartingWith("glBindImageTexture"), std::vector<std::string>{"glBindImageTexture(0x1, 0x" + [&] {
                  char text[16];
                  std::snprintf(text, sizeof(text), "%X", record->name);
                  return std::string(text);
              }() + ", 0, 0x0, 0, 0x88BA, 0x822E)"});
    // Units from shader data beyond the device's tables are refused.
    ReportCapture capture;
    ClearCalls();
    device->BindComputeBuffer(id, 0x40000009, false, true);
    EXPECT_TRUE(CallsStartingWith("glBindImageTexture").empty());
    EXPECT_EQ(capture.Count("image unit 9 is beyond"), 1);
    // The view goes with its buffer. The record pointer taken earlier must not be used after this
    // call; the check looks the id up afresh.
    device->DestroyComputeBuffer(id);
    EXPECT_EQ(FindTextureRecordGLES(view), nullptr);
}

TEST_F(ComputeGLESFakeTest, CountersOutsideTheSharedBufferAreRefused)
{
    const ComputeBufferID id = device->CreateComputeBufferID();
    device->CreateComputeBuffer(id, 4, 4, 2);
    ReportCapture capture;
    ClearCalls();
    // The 64-bit counter argument packs two 32-bit halves. This call puts 1024 in the upper half
    // and the next puts 8 in the lower one, so both halves have to be range-checked.
    device->BindComputeBuffer(id, 0, false, true, std::uint64_t(0) | (std::uint64_t(1024) << 32));
    device->BindComputeBuffer(id, 0, false, true, std::uint64_t(8));
    EXPECT_EQ(capture.Count("is outside the"), 2);
    EXPECT_TRUE(CallsStartingWith("glBindBufferBase(0x92C0").empty());
    // Counter copies to offsets outside the destination are refused too.
    device->BindComputeBuffer(id, 0, false, true, std::uint64_t(0));
    // The count is 4 bytes, and the buffer is 4 * 4 = 16 bytes long. Offset 16 is the first byte
    // past the end, so the last offset that fits is 12. The valid bind before this gives the
    // buffer a counter to copy.
    device->CopyComputeBufferCount(id, id, 16);
    EXPECT_EQ(capture.Count("does not fit the 16-byte buffer"), 1);
    device->DestroyComputeBuffer(id);
    // The buffer took slot 0 with the valid bind. Destroying it must release the slot, with 0
    // meaning no owner, or the slot would name a buffer that is gone.
    EXPECT_EQ(device->GetCounterSlotOwner(0), 0u);
}

// --- a real context at OpenGL ES 3.1 -----------------------------------------------------------

// The texture-id map for the length of a test (texture views live there).
struct TextureIdMapScope
{
    TextureIdMapScope() { CreateTextureIdMap(); }
    ~TextureIdMapScope() { DestroyTextureIdMap(); }
};

// Makes the shell report a chosen graphics API for as long as the object lives. It installs itself
// in the global hook and puts the earlier one back when destroyed, so instances have to be
// destroyed in the reverse order of their creation.
class ShellApi final : public GfxShellHooks
{
public:
    // Set returns the hook it replaces, which is kept for the destructor.
    explicit ShellApi(int api) : m_Api(api), m_Previous(g_GfxShellHooks.Set(this)) {}
    ~ShellApi() override { g_GfxShellHooks.Set(m_Previous); }
    int GetGraphicsApi() override { return m_Api; }
    void OnGraphicsInitialized() override {}

private:
    int m_Api;
    GfxShellHooks* m_Previous;
};

// The compute tests on a real context: the shell's graphics API, the
// texture-id map when asked, the headless shell and a device on it. Start
// skips the test where the machine has no surfaceless EGL or the driver no
// compute shaders (or, when asked, no texture buffers); the test goes on
// only when Started().
class ComputeGLESHeadless : public testing::Test
{
protected:
    // A skip or a failed assertion in here returns from Start alone and not from the test that
    // called it. Each caller therefore has to check Started() before it touches the device.
    void Start(int api, bool textureBuffers = false)
    {
        // Program reflection interns the blocks' names: the name tables must exist.
        InitializeFastPropertyNames();
        // The last argument of 0 keeps a value that is already in the environment, so a machine
        // can choose its own platform.
        setenv("EGL_PLATFORM", "surfaceless", 0);
        m_ShellApi = std::make_unique<ShellApi>(api);
        if (textureBuffers)
            m_Textures = std::make_unique<TextureIdMapScope>();
        m_Shell = std::make_unique<headless_gles::HeadlessShell>(16, 16);
        if (!m_Shell->IsAvailable())
            GTEST_SKIP() << "no surfaceless EGL on this machine";
        // The caps are global, so values left by an earlier test are dropped before the new device
        // is created.
        ResetGraphicsCaps();
        device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x)));
        ASSERT_NE(device, nullptr);
        if (!textureBuffers && !GetGraphicsCaps().hasComputeShaders)
            GTEST_SKIP() << "the driver offers no compute shaders at OpenGL ES 3.1";
        if (textureBuffers && (!GetGraphicsCaps().hasComputeShaders || !GetGraphicsCaps().gles.hasTextureBuffer))
            GTEST_SKIP() << "the driver offers no compute shaders with texture buffers";
    }
    // The device alone is not enough: the skips for missing compute or texture buffers happen
    // after it was created.
    bool Started() const { return device != nullptr && !IsSkipped() && !HasFatalFailure(); }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        // The device goes while the shell it was made on still exists. The remaining members
        // follow when the fixture itself is destroyed, after TearDown.
        device.reset();
        ResetGraphicsCaps();
    }

    // Made in this order, gone in the other.
    std::unique_ptr<ShellApi> m_ShellApi;
    // Stays null unless Start was asked for texture buffers.
    std::unique_ptr<TextureIdMapScope> m_Textures;
    std::unique_ptr<headless_gles::HeadlessShell> m_Shell;
    std::unique_ptr<GfxDeviceGLES> device;
};

TEST_F(ComputeGLESHeadless, AComputeProgramWritesABufferThatReadsBack)
{
    Start(4);  // OpenGL ES 3.1
    if (!Started())
        return;

    // Four groups of 8 invocations give 32, one for each of the 32 elements, so each element is
    // changed once and none is reached out of range.
    const char source[] = R"(#version 310 es
layout(local_size_x = 8) in;
layout(std430, binding = 0) buffer Values { uint values[]; };
void main()
{
    uint i = gl_GlobalInvocationID.x;
    values[i] = values[i] * 3u + i;
}
)";
    ComputeProgramHandle program =
        device->CreateComputeProgram(reinterpret_cast<const std::uint8_t*>(source), sizeof(source));
    ASSERT_NE(program, nullptr);
    const ComputeBufferID id = device->CreateComputeBufferID();
    device->CreateComputeBuffer(id, 32, 4, 0);
    std::vector<std::uint32_t> input(32);
    for (std::uint32_t i = 0; i < 32; ++i)
        input[i] = i + 1;
    device->SetComputeBufferData(id, input.data(), input.size() * 4);
    device->BindComputeBuffer(id, 0, true, true);
    device->DispatchComputeProgram(program, 4, 1, 1);
    std::vector<std::uint32_t> output(32, 0);
    // No barrier is requested between the dispatch and this call, so the readback itself has to
    // see what the shader wrote.
    device->GetComputeBufferData(id, output.data(), output.size() * 4);
    // For i = 5 the input is 6 and the result 6 * 3 + 5 = 23. Adding the index also catches
    // results that land in the wrong element.
    for (std::uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(output[i], (i + 1) * 3 + i) << i;

    device->DestroyComputeBuffer(id);
    // The handle is cleared in the caller's variable as well.
    device->DestroyComputeProgram(program);
    EXPECT_EQ(program, nullptr);
}

// Append buffers share one counter slot; each keeps its own count, the
// counts copy into other buffers and can be set from the CPU; the kernel's
// description names the buffer, its counter, its uniform and its group size.
TEST_F(ComputeGLESHeadless, AppendBuffersKeepTheirCountsThroughTheSharedSlot)
{
    Start(4);  // OpenGL ES 3.1
    if (!Started())
        return;

    const char source[] = R"(#version 310 es
layout(local_size_x = 4) in;
layout(binding = 0, offset = 0) uniform atomic_uint Items_counter;
layout(std430, binding = 0) buffer Items { uint items[]; };
uniform uint base;
void main()
{
    uint slot = atomicCounterIncrement(Items_counter);
    items[slot] = base + gl_GlobalInvocationID.x;
}
)";
    ComputeProgramHandle program =
        device->CreateComputeProgram(reinterpret_cast<const std::uint8_t*>(source), sizeof(source));
    ASSERT_NE(program, nullptr);

    ComputeShaderKernelResources kernel;
    ComputeShaderConstantBuffers constantBuffers;
    ComputeShaderUniforms uniforms;
    device->ResolveComputeProgramResources(program, &kernel, &constantBuffers, &uniforms, false);
    EXPECT_EQ(kernel.threadGroupSize[0], 4u);
    // The atomic counter is not listed as a buffer of its own. It hangs on Items through the
    // bufferBindings entry at the same index.
    ASSERT_EQ(kernel.buffers.size(), 1u);
    EXPECT_EQ(kernel.buffers[0].nameIndex, ShaderPropertyId("Items"));
    EXPECT_EQ(kernel.buffers[0].bindPoint, 0);
    ASSERT_EQ(kernel.bufferBindings.size(), 1u);
    EXPECT_EQ(kernel.bufferBindings[0].counterOffset, 0u);  // binding 0, offset 0
    // The counter is declared as a uniform in the source but must not be listed here; base is the
    // single entry, and the dispatches below rely on it being params[0].
    ASSERT_EQ(uniforms.params.size(), 1u);
    EXPECT_EQ(uniforms.params[0].nameIndex, ShaderPropertyId("base"));
    EXPECT_EQ(uniforms.params[0].type, int(ComputeShaderParam::kUInt));

    const ComputeBufferID a = device->CreateComputeBufferID();
    const ComputeBufferID b = device->CreateComputeBufferID();
    const ComputeBufferID counts = device->CreateComputeBufferID();
    for (ComputeBufferID id : {a, b})
        device->CreateComputeBuffer(id, 16, 4, 2);  // append buffers
    device->CreateComputeBuffer(counts, 4, 4, 0);
    const std::uint64_t counter = kernel.bufferBindings[0].counterOffset;
    const auto dispatch = [&](ComputeBufferID id, std::uint32_t value, int groups) {
        device->SetComputeUniform(program, uniforms.params[0], 4, &value);
        device->BindComputeBuffer(id, 0, true, true, counter);
        device->DispatchComputeProgram(program, groups, 1, 1);
    };
    // One group of 4 invocations increments the counter four times, so a now holds 4 items.
    dispatch(a, 100, 1);
    EXPECT_EQ(device->GetCounterSlotOwner(0), a);
    // Binding b hands it the slot, so a's count of 4 has to be put aside first.
    dispatch(b, 200, 2);
    EXPECT_EQ(device->GetCounterSlotOwner(0), b);
    // a takes the slot back and must carry on from 4. Starting again from 0 would write the 300s
    // over the first four items.
    dispatch(a, 300, 1);

    // The last argument is a byte offset: 0, 4 and 8 land in copied[0], copied[1] and copied[2]. b
    // is copied once before its count is set to 77 and once after.
    device->CopyComputeBufferCount(a, counts, 0);
    device->CopyComputeBufferCount(b, counts, 4);
    device->SetComputeBufferCounterValue(b, 77);
    device->CopyComputeBufferCount(b, counts, 8);
    std::uint32_t copied[4] = {};
    device->GetComputeBufferData(counts, copied, sizeof(copied));
    EXPECT_EQ(copied[0], 8u);  // a: 4 + 4
    EXPECT_EQ(copied[1], 8u);  // b: two groups of 4
    EXPECT_EQ(copied[2], 77u);

    // a's items: 100-103 from the first dispatch, then 300-303 after them.
    std::uint32_t items[16] = {};
    device->GetComputeBufferData(a, items, sizeof(items));
    // Invocations of a group run in no fixed order, so the values are sorted within each dispatch.
    // The split at 4 still proves which dispatch came first.
    std::vector<std::uint32_t> first(items, items + 4), second(items + 4, items + 8);
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    EXPECT_EQ(first, (std::vector<std::uint32_t>{100, 101, 102, 103}));
    EXPECT_EQ(second, (std::vector<std::uint32_t>{300, 301, 302, 303}));

    for (ComputeBufferID id : {a, b, counts})
        device->DestroyComputeBuffer(id);
    device->DestroyComputeProgram(program);
}

// A compute buffer read through its texture view.
TEST_F(ComputeGLESHeadless, AKernelSamplesABufferThroughItsTextureView)
{
    Start(5, true);  // OpenGL ES 3.1 with the extension pack
    if (!Started())
        return;

    const char source[] = R"(#version 310 es
#extension GL_EXT_texture_buffer : require
layout(local_size_x = 8) in;
uniform highp samplerBuffer Source;
layout(std430, binding = 1) buffer Result { float result[]; };
void main()
{
    int i = int(gl_GlobalInvocationID.x);
    result[i] = texelFetch(Source, i).r * 2.0;
}
)";
    ComputeProgramHandle program =
        device->CreateComputeProgram(reinterpret_cast<const std::uint8_t*>(source), sizeof(source));
    ASSERT_NE(program, nullptr);
    ComputeShaderKernelResources kernel;
    // The constant buffers and uniforms are not needed here, and null may be passed for them.
    device->ResolveComputeProgramResources(program, &kernel, nullptr, nullptr, false);
    ASSERT_EQ(kernel.buffers.size(), 2u);  // the sampled view first, then the storage block
    // The same encoding as for binding by hand: the high bit marks sampling and the low bits give
    // texture unit 0.
    EXPECT_EQ(std::uint32_t(kernel.buffers[0].bindPoint), 0x80000000u);
    EXPECT_EQ(kernel.buffers[1].bindPoint, 1);

    const ComputeBufferID source_ = device->CreateComputeBufferID();
    const ComputeBufferID result = device->CreateComputeBufferID();
    device->CreateComputeBuffer(source_, 8, 4, 0);
    device->CreateComputeBuffer(result, 8, 4, 0);
    const float input[8] = {1, 2, 3, 4, 5, 6, 7, 8.5f};
    device->SetComputeBufferData(source_, input, sizeof(input));
    // The view is read like a buffer; the result is written like a random-write target.
    const ComputeBufferBinding read{source_, kernel.buffers[0].bindPoint, kernel.bufferBindings[0].counterOffset};
    ComputeImageBinding written;
    // The written entry has no buffer type of its own: the buffer's id is cast into the image
    // binding, with the storage block's bind point as the unit.
    written.id = std::int32_t(result);
    written.unit = kernel.buffers[1].bindPoint;
    written.counterOffset = kernel.bufferBindings[1].counterOffset;
    device->UpdateComputeResources(0, nullptr, 0, nullptr, 1, &read, 1, &written);
    device->DispatchComputeProgram(program, 1, 1, 1);
    float output[8] = {};
    device->GetComputeBufferData(result, output, sizeof(output));
    // The last input, 8.5, gives 17 only if the view delivers real floats; values cut to integers
    // would give 16.
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(output[i], input[i] * 2.0f) << i;

    device->DestroyComputeBuffer(source_);
    device->DestroyComputeBuffer(result);
    device->DestroyComputeProgram(program);
}
}  // namespace compute_gles_tests
