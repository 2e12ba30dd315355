/*
 * Tests compute buffers, dispatches, memory barriers, indirect draws and compute constant buffers.
 * Most tests drive a device on a fake GL and compare the recorded calls, which shows when a
 * barrier is issued and which bad requests never reach GL. They share a pattern: prepare state,
 * clear the recorded calls, act, then count. The last test runs a real shader on a headless
 * context and checks the numbers it wrote.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeGLESFixture.h"
#include "Runtime/GfxDevice/opengles/Tests/HeadlessGLES.h"

namespace compute_gles_tests
{
using fake_gles::CallsStartingWith;
using fake_gles::ClearCalls;

class ComputeGLESFakeTest : public fake_gles::FakeGLESFixture
{
protected:
    void SetUp() override
    {
        fake_gles::FakeGLESFixture::SetUp();
        device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x, &fake_gles::Resolve)));
        ASSERT_NE(device, nullptr);
        // Compute support is switched on by hand once the device exists, and the calls made while
        // creating it are dropped, so each test starts from an empty record.
        GetGraphicsCaps().hasComputeShaders = true;
        ClearCalls();
    }
    void TearDown() override
    {
        device.reset();
        fake_gles::FakeGLESFixture::TearDown();
    }

    std::unique_ptr<GfxDeviceGLES> device;
};

TEST_F(ComputeGLESFakeTest, AWrittenBufferIsFencedOnceBeforeItIsRead)
{
    const ComputeBufferID id = device->CreateComputeBufferID();
    // Sixteen elements of four bytes.
    device->CreateComputeBuffer(id, 16, 4, 0);
    // A dispatch writes the buffer...
    device->BindComputeBuffer(id, 0, false, true);
    // The pointer holds the made-up value 5, not an address. It only has to be non-null, since no
    // shader runs on the fake.
    ComputeProgramCell program{reinterpret_cast<void*>(std::uintptr_t(5))};
    device->DispatchComputeProgram(&program, 1, 1, 1);
    ClearCalls();
    // ...the first draw reading it waits for the write, the second does not.
    device->BindComputeBuffer(id, 0, true, false);
    device->BeforeDrawCall();
    // 0x2000 is the shader storage barrier bit.
    EXPECT_EQ(CallsStartingWith("glMemoryBarrier"), std::vector<std::string>{"glMemoryBarrier(0x2000)"});
    ClearCalls();
    // The barrier above already covers the only write, so binding for reading again must not cost
    // another one.
    device->BindComputeBuffer(id, 0, true, false);
    device->BeforeDrawCall();
    EXPECT_TRUE(CallsStartingWith("glMemoryBarrier").empty());
    device->DestroyComputeBuffer(id);
}

TEST_F(ComputeGLESFakeTest, BitsOutsideAnOperationsMaskStayPending)
{
    // A mark later than the current clock counts as pending, as though a write had just happened.
    device->MarkBarrierPending(0, device->GetBarrierClock() + 1);  // vertex attributes
    ComputeProgramCell program{reinterpret_cast<void*>(std::uintptr_t(5))};
    device->DispatchComputeProgram(&program, 2, 1, 1);
    // A dispatch fetches no vertex attributes, so it neither issues this bit nor drops it. The
    // draw that follows does fetch them and clears it.
    EXPECT_TRUE(CallsStartingWith("glMemoryBarrier").empty());
    EXPECT_EQ(CallsStartingWith("glDispatchCompute"), std::vector<std::string>{"glDispatchCompute(0x2, 0x1, 0x1)"});
    EXPECT_EQ(device->GetPendingBarriers(), std::uint32_t(GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT));
    device->BeforeDrawCall();
    EXPECT_EQ(CallsStartingWith("glMemoryBarrier"), std::vector<std::string>{"glMemoryBarrier(0x1)"});
    EXPECT_EQ(device->GetPendingBarriers(), 0u);
}

TEST_F(ComputeGLESFakeTest, RandomWriteTargetsHoldATextureOrABuffer)
{
    EXPECT_FALSE(device->HasActiveRandomWriteTargets());
    device->SetRandomWriteTargetTexture(3, 77);
    // The buffer goes into the slot the texture held, and the slot still counts as active.
    device->SetRandomWriteTargetBuffer(3, 12);
    EXPECT_TRUE(device->HasActiveRandomWriteTargets());
    ReportCapture capture;
    // Index 8 is past the last slot, so the request ends in a warning.
    device->SetRandomWriteTargetTexture(8, 78);
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Random write target index out of bounds"});
    // The mode is a set of bits, so the warning bit is masked out before comparing.
    EXPECT_EQ(capture.Reports()[0].mode & kModeWarning, kModeWarning);
    device->ClearRandomWriteTargets();
    EXPECT_FALSE(device->HasActiveRandomWriteTargets());
}

TEST_F(ComputeGLESFakeTest, BadBuffersAndBindingsAreRefused)
{
    ReportCapture capture;
    const ComputeBufferID id = device->CreateComputeBufferID();
    // 2^40 elements of 16 bytes make 2^44 bytes. The shift is done in size_t because it would
    // overflow an int.
    device->CreateComputeBuffer(id, std::size_t(1) << 40, 16, 0);
    EXPECT_EQ(device->GetNativeComputeBufferPointer(id), nullptr);
    // The refused size leaves the id usable, and a reasonable size is accepted afterwards.
    device->CreateComputeBuffer(id, 4, 4, 0);
    ClearCalls();
    // Binding 500 must be refused before glBindBufferBase is called, with one message for it.
    device->BindComputeBuffer(id, 500, false, false);
    EXPECT_TRUE(CallsStartingWith("glBindBufferBase").empty());
    EXPECT_EQ(capture.Count("is too large"), 1);
    EXPECT_EQ(capture.Count("storage buffer binding 500"), 1);
    // Unknown ids do nothing.
    device->SetComputeBufferData(id + 1, "abcd", 4);
    // Here the buffer id is known and the program is null; no dispatch may reach GL either way.
    device->DispatchComputeProgramIndirect(nullptr, id, 0);
    EXPECT_TRUE(CallsStartingWith("glDispatch").empty());
    device->DestroyComputeBuffer(id);
}

TEST_F(ComputeGLESFakeTest, IndirectDrawsReadTheirArgumentsAfterTheCommandBarrier)
{
    GetGraphicsCaps().gles.hasIndirectDraw = true;
    const ComputeBufferID arguments = device->CreateComputeBufferID();
    // Five 32-bit words, enough for an indexed indirect command; the non-indexed one used below
    // takes four.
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
    ClearCalls();
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, arguments, 0);
    // 0x40 is the command barrier bit. GL fetches the draw arguments from the buffer itself, so
    // the dispatch's write must be made visible to that fetch.
    EXPECT_EQ(CallsStartingWith("glMemoryBarrier"), std::vector<std::string>{"glMemoryBarrier(0x40)"});
    EXPECT_EQ(CallsStartingWith("glDrawArraysIndirect").size(), 1u);
    ClearCalls();
    // No index buffer is given, so this is a glDrawArraysIndirect too. The previous draw already
    // issued the barrier and nothing has written since.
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
    std::uint8_t block[40] = {};
    const std::uint32_t offsets[2] = {0, 16};
    const int bindings[2] = {2, 3};
    ReportCapture capture;
    ClearCalls();
    // Both bits of the mask are set, so both buffers are considered. The first takes bytes 0 to
    // 15, while the second would need 16 + 32 = 48 bytes of a 40-byte block.
    device->UpdateComputeConstantBuffers(2, buffers, 0b11, sizeof(block), block, sizes, offsets, bindings);
    EXPECT_EQ(CallsStartingWith("glBufferSubData").size(), 1u);  // the second would read past the 40 bytes
    EXPECT_EQ(capture.Count("lies outside the 40-byte block"), 1);
    // 0x8A11 is the uniform buffer target.
    EXPECT_EQ(CallsStartingWith("glBindBufferBase(0x8A11").size(), 1u);  // the refused one is not bound
    device->DestroyComputeConstantBuffers(2, buffers);
    // Destroying also clears the caller's handles.
    EXPECT_EQ(buffers[0], nullptr);
}

// --- a real context at OpenGL ES 3.1 -----------------------------------------------------------

class ShellApi final : public GfxShellHooks
{
public:
    // The hooks are global, so the object installs itself and keeps the previous ones for the
    // destructor to put back. Such objects must therefore be destroyed in reverse order of
    // creation.
    explicit ShellApi(int api) : m_Api(api), m_Previous(gGfxShellHooks.Set(this)) {}
    ~ShellApi() override { gGfxShellHooks.Set(m_Previous); }
    int GetGraphicsApi() override { return m_Api; }
    void OnGraphicsInitialized() override {}

private:
    int m_Api;
    GfxShellHooks* m_Previous;
};

TEST(ComputeGLESHeadless, AComputeProgramWritesABufferThatReadsBack)
{
    setenv("EGL_PLATFORM", "surfaceless", 0);
    // Declared ahead of the shell and the device, so the requested API is in place while they are
    // created and is withdrawn after they are gone.
    ShellApi api(4);  // OpenGL ES 3.1
    headless_gles::HeadlessShell shell(16, 16);
    if (!shell.IsAvailable())
        GTEST_SKIP() << "no surfaceless EGL on this machine";
    ResetGraphicsCaps();
    std::unique_ptr<GfxDeviceGLES> device(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x)));
    ASSERT_NE(device, nullptr);
    if (!GetGraphicsCaps().hasComputeShaders)
        GTEST_SKIP() << "the driver offers no compute shaders at OpenGL ES 3.1";

    // The version directive must come first in the shader, so the raw string starts with it and
    // not with a line break.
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
    // Four groups of eight invocations give 32, one for each element.
    device->DispatchComputeProgram(program, 4, 1, 1);
    std::vector<std::uint32_t> output(32, 0);
    // The readback has to see what the dispatch wrote, although the test asks for no barrier
    // itself.
    device->GetComputeBufferData(id, output.data(), output.size() * 4);
    // Element 5 starts as 6 and must become 6 * 3 + 5 = 23.
    for (std::uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(output[i], (i + 1) * 3 + i) << i;

    device->DestroyComputeBuffer(id);
    device->DestroyComputeProgram(program);
    EXPECT_EQ(program, nullptr);
    // The device is released before the shell, which lives until the end of the scope.
    device.reset();
    ResetGraphicsCaps();
}
}  // namespace compute_gles_tests
