// Compute shaders over the recording device: variant choice, where values
// land, what a dispatch tells the device, and the failures a command buffer
// goes on after.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/ShadersMaterials/Compute/ComputeBuffer.h"
#include "Runtime/ShadersMaterials/Compute/ComputeShader.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace compute_shader_tests
{
// The recording device with compute programs and constant buffers that
// exist, and the resources of the last UpdateComputeResources kept.
class ComputeRecordingDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;

    ComputeProgramHandle CreateComputeProgram(const std::uint8_t* code, std::size_t codeSize) override
    {
        // Called so that the base records the call; its result is dropped. The caller gets a heap
        // cell instead, which holds the caller's code pointer rather than a copy and is deleted in
        // DestroyComputeProgram.
        RecordingGfxDevice::CreateComputeProgram(code, codeSize);
        return new ComputeProgramCell{const_cast<std::uint8_t*>(code)};
    }
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        // The base runs first, while the handle still points to a live cell. Nulling the reference
        // afterwards leaves the caller no dangling handle.
        RecordingGfxDevice::DestroyComputeProgram(program);
        delete program;
        program = nullptr;
    }
    void CreateComputeConstantBuffers(unsigned count, const std::uint32_t* sizes,
                                      ConstantBufferHandle* outBuffers) override
    {
        RecordingGfxDevice::CreateComputeConstantBuffers(count, sizes, outBuffers);
        // Runs after the base call, so these cells are what outBuffers holds in the end, whatever
        // the base wrote there.
        for (unsigned i = 0; i < count; ++i)
            outBuffers[i] = new ConstantBufferCell{nullptr, sizes[i]};
    }
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override
    {
        RecordingGfxDevice::DestroyComputeConstantBuffers(count, buffers);
        for (unsigned i = 0; i < count; ++i)
        {
            delete buffers[i];
            buffers[i] = nullptr;
        }
    }
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, std::uint32_t dirtyMask,
                                      std::size_t dataSize, const std::uint8_t* data, const std::uint32_t* sizes,
                                      const std::uint32_t* offsets, const int* bindPoints) override
    {
        RecordingGfxDevice::UpdateComputeConstantBuffers(count, buffers, dirtyMask, dataSize, data, sizes, offsets,
                                                         bindPoints);
        // Masks of 0 are recorded too, so a test can tell a dispatch with nothing to upload from
        // one that made no call.
        uploadMasks.push_back(dirtyMask);
    }
    void UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures, unsigned samplerCount,
                                const std::int32_t* samplers, unsigned bufferCount, const ComputeBufferBinding* buffers,
                                unsigned imageCount, const ComputeImageBinding* images) override
    {
        RecordingGfxDevice::UpdateComputeResources(textureCount, textures, samplerCount, samplers, bufferCount, buffers,
                                                   imageCount, images);
        // The arrays are copied, so a test can look at them after the dispatch that passed them
        // has returned. Each call replaces the previous contents.
        lastTextures.assign(textures, textures + textureCount);
        lastBuffers.assign(buffers, buffers + bufferCount);
        lastImages.assign(images, images + imageCount);
    }

    std::vector<std::uint32_t> uploadMasks;
    std::vector<ComputeTextureBinding> lastTextures;
    std::vector<ComputeBufferBinding> lastBuffers;
    std::vector<ComputeImageBinding> lastImages;
};

// For a constant buffer member, offset is its byte position in the buffer. An arraySize of 0 marks
// a parameter that is no array. The name is interned here, so the property names must have been
// started.
ComputeShaderParam Param(const char* name, int offset, int rows, int columns, int arraySize)
{
    ComputeShaderParam parameter;
    parameter.nameIndex = ShaderPropertyId(name);
    parameter.location = offset;
    parameter.rowCount = rows;
    parameter.columnCount = columns;
    parameter.arraySize = arraySize;
    return parameter;
}

ComputeShaderResource Resource(const char* name, int bindPoint, int sampler = -1)
{
    return {ShaderPropertyId(name), bindPoint, sampler};
}

class ComputeShaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Names come first because Describe interns its parameters. The caps are reset before they
        // are set, or the reset would undo the two values the tests depend on.
        InitializeFastPropertyNames();
        ResetGraphicsCaps();
        GetGraphicsCaps().hasComputeShaders = true;
        GetGraphicsCaps().gles.level = kGLContextLevelES31;
        m_Previous = SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The device is a member of the fixture, so it has to be uninstalled before the fixture is
        // destroyed.
        SetGfxDevice(m_Previous);
        ResetGraphicsCaps();
        CleanupFastPropertyNames();
    }

    // A shader for the running device (OpenGL ES 3.1) with two kernels: the
    // first reads the constant buffer "Params" (160 bytes: 8 weights, a
    // scale at 128, a tint at 144) and has a loose "_Seed"; the second reads
    // the buffer "Values" at 11 and writes "_Output" at 1.
    void Describe(ComputeShader& shader, bool secondKernelHasProgram = true)
    {
        // The first request for this renderer and level appends an empty variant, which is filled
        // in place through the reference. CreateKernels has to come last, since it makes the
        // device programs from what was filled in.
        ComputeShaderPlatformVariant& variant = shader.GetVariant(kGfxRendererOpenGLES3x, kGLContextLevelES31);
        ComputeShaderCB params;
        params.nameIndex = ShaderPropertyId("Params");
        params.byteSize = 160;
        // _Weights takes 8 vectors of 16 bytes, bytes 0 to 127. The last two entries are
        // deliberately bad: _Late would end at 166 and _Outside starts at 400, both beyond the 160
        // bytes. _Late also overlaps _Tint, so the order in which a test writes them matters.
        params.params = {Param("_Weights", 0, 1, 4, 8), Param("_Scale", 128, 1, 1, 0), Param("_Tint", 144, 1, 3, 0),
                         Param("_Late", 150, 1, 4, 0), Param("_Outside", 400, 1, 1, 0)};
        variant.constantBuffers.buffers = {params};

        ComputeShaderKernel first;
        first.name = "Accumulate";
        first.program = {'a', 'b', 'c'};
        // Binds the buffer to this kernel by name. The second kernel has no such binding, which
        // the dirty mask test depends on.
        first.resources.cbBindings = {Resource("Params", 2)};
        first.resources.textures = {Resource("_MainTex", 4, 5)};
        first.uniforms.params = {Param("_Seed", 9, 1, 1, 0)};
        ComputeShaderKernel second;
        second.name = "Scatter";
        // Without a program the kernel still counts towards the index range, but dispatching it
        // fails as invalid.
        if (secondKernelHasProgram)
            second.program = {'d', 'e'};
        second.resources.buffers = {Resource("Values", 11)};
        second.resources.images = {Resource("_Output", 1)};
        variant.kernels = {first, second};
        shader.CreateKernels();
    }

    std::vector<std::string> CallNames() const
    {
        std::vector<std::string> names;
        // Keeps the part of a log line before its arguments, so tests can compare the order of
        // calls without handle values. A line without a parenthesis is kept whole.
        for (const std::string& line : device.GetLog())
            names.push_back(line.substr(0, line.find('(')));
        return names;
    }

    // As a fixture member it outlives the shaders and buffers declared in test bodies, whose
    // destructors still call the device.
    ComputeRecordingDevice device{kGfxRendererOpenGLES3x};

private:
    GfxDevice* m_Previous = nullptr;
};

// --- variants --------------------------------------------------------------------------------------

TEST_F(ComputeShaderTest, TheRunningDevicesVariantFallsBackWithinItsFamilyOfLevels)
{
    struct Case
    {
        const char* name;
        GfxDeviceRenderer running;
        int deviceLevel;  // the OpenGL context level
        int askedRenderer;
        int askedLevel;
        int renderer;  // of the variant returned
        int level;
        bool appended;
    };
    // Asking for renderer 23 gives the running device's renderer and level, and the asked level is
    // ignored: the third row asks for 7 and gets 2. Fallback stays within a family, so level 7
    // drops to 6, but level 5 does not drop to the existing 3.
    const Case cases[] = {
        {"exact ES 3.1", kGfxRendererOpenGLES3x, 3, 23, 0, 11, 3, false},
        {"ES 3.1 AEP falls back to ES 3.1", kGfxRendererOpenGLES3x, 4, 23, 0, 11, 3, false},
        {"exact ES 3.0", kGfxRendererOpenGLES3x, 2, 23, 7, 11, 2, false},
        {"GL 4.0 falls back to GL 3.3", kGfxRendererOpenGLES3x, 7, 23, 0, 11, 6, false},
        {"GL 3.2 has nothing below it", kGfxRendererOpenGLES3x, 5, 23, 0, 11, 5, true},
        {"exact ES 2.0", kGfxRendererOpenGLES3x, 1, 23, 0, 11, 1, false},
        {"a named renderer never falls back", kGfxRendererOpenGLES3x, 3, 11, 4, 11, 4, true},
        {"Metal takes its first variant", kGfxRendererMetal, 0, 23, 9, 16, 0, false},
        {"a named Metal level takes the first too", kGfxRendererOpenGLES3x, 3, 16, 5, 16, 0, false},
        {"an unknown renderer is appended", kGfxRendererOpenGLES3x, 3, 8, 2, 8, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ComputeRecordingDevice running(c.running);
        SetGfxDevice(&running);
        GetGraphicsCaps().gles.level = GLContextLevel(c.deviceLevel);
        ComputeShader shader;
        // Levels 4, 5 and 7 are left out on purpose, so that asking for them has to fall back or
        // append.
        const std::pair<int, int> existing[] = {{11, 1}, {11, 2}, {11, 3}, {11, 6}, {16, 0}};
        for (auto [renderer, level] : existing)
            shader.GetVariant(renderer, level);
        const ComputeShaderPlatformVariant& found = shader.GetVariant(c.askedRenderer, c.askedLevel);
        EXPECT_EQ(found.rendererID, c.renderer);
        EXPECT_EQ(found.level, c.level);
        EXPECT_TRUE(found.kernels.empty());
        // Five variants exist beforehand, so a sixth shows that the request appended one, and five
        // that it reused one.
        EXPECT_EQ(shader.GetVariants().size(), c.appended ? 6u : 5u);
        // The local device ends with this pass, so the fixture's goes back in first. The checks
        // above are EXPECTs because a failing ASSERT would return before this line.
        SetGfxDevice(&device);
    }
}

// --- values --------------------------------------------------------------------------------------

TEST_F(ComputeShaderTest, ValuesLandInTheirConstantBufferAndOnlyAsFarAsGivenAndRoomAllow)
{
    ComputeShader shader(-40);
    Describe(shader);
    ASSERT_EQ(shader.GetKernelCount(), 2);
    EXPECT_EQ(shader.FindKernel("Scatter"), 1);
    // Reads count floats from a byte offset. memcpy is used because the offset need not be a
    // multiple of 4, as with 150. The caller must keep offset + count * 4 within the 160 bytes.
    const auto block = [&shader](std::size_t offset, std::size_t count) {
        std::vector<float> values(count);
        std::memcpy(values.data(), shader.GetConstantBufferBlock().data() + offset, count * 4);
        return values;
    };
    ASSERT_EQ(shader.GetConstantBufferBlock().size(), 160u);
    // 160 bytes in all, more than any single parameter here can take, so each write that uses it
    // has to be cut short.
    const std::vector<float> many(40, 2.0f);

    // Three floats on an array of eight vectors: 12 bytes, nothing after.
    const float three[3] = {1, 1, 1};
    EXPECT_EQ(shader.SetValue(ShaderPropertyId("_Weights"), three, sizeof(three)), 1);
    EXPECT_EQ(block(0, 5), (std::vector<float>{1, 1, 1, 0, 0}));
    // Forty floats: the array's 128 bytes, the scale after it untouched.
    shader.SetValue(ShaderPropertyId("_Weights"), many.data(), many.size() * 4);
    // Byte 124 is the last float of the array and byte 128 is _Scale, so the pair straddles the
    // boundary.
    EXPECT_EQ(block(124, 2), (std::vector<float>{2, 0}));
    // A vector of three takes 12 bytes however much is given.
    shader.SetValue(ShaderPropertyId("_Tint"), many.data(), many.size() * 4);
    // Covers bytes 140 to 159: the gap before _Tint, its three floats from 144, and the float at
    // 156 that a fourth component would have hit.
    EXPECT_EQ(block(140, 5), (std::vector<float>{0, 2, 2, 2, 0}));

    // Offsets from data stay inside the buffer: a vector at byte 150 of 160
    // gets 10 bytes, one at 400 nothing (and an error).
    const float ones[4] = {1, 1, 1, 1};
    shader.SetValue(ShaderPropertyId("_Late"), ones, sizeof(ones));
    // Ten bytes hold two whole floats and half of a third, so only the first two can be compared.
    EXPECT_EQ(block(150, 2), (std::vector<float>{1, 1}));
    EXPECT_EQ(shader.GetConstantBufferBlock().size(), 160u);
    ReportCapture capture;
    // The result is still 1: an offset outside the buffer is reported, not returned as a failure.
    EXPECT_EQ(shader.SetValue(ShaderPropertyId("_Outside"), ones, 4), 1);
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0],
              "Compute shader parameter _Outside at byte offset 400 lies outside its 160-byte constant buffer");
    EXPECT_EQ(capture.Reports()[0].instanceID, -40);

    // A value outside every constant buffer goes to each kernel that has it.
    device.ClearLog();
    const float seed = 3.0f;
    shader.SetValue(ShaderPropertyId("_Seed"), &seed, 4);
    shader.SetValue(ShaderPropertyId("_Unknown"), &seed, 4);
    // One call in all: only the first kernel has _Seed, and a name that no kernel knows reaches
    // the device not at all.
    EXPECT_EQ(CallNames(), std::vector<std::string>{"SetComputeUniform"});
}

// --- dispatch ------------------------------------------------------------------------------------

TEST_F(ComputeShaderTest, ADispatchBindsUploadsAnnouncesAndUploadsUnchangedValuesOnlyOnce)
{
    ComputeShader shader(-42);
    Describe(shader);
    device.ClearLog();
    EXPECT_EQ(shader.Dispatch(0, 4, 2, 1), 1);
    // Comparing vectors checks the order as well: the program is set before its data and
    // resources, and the announcement comes directly before the dispatch.
    EXPECT_EQ(CallNames(),
              (std::vector<std::string>{"SetComputeProgram", "UpdateComputeConstantBuffers", "UpdateComputeResources",
                                        "BeforeComputeDispatch", "DispatchComputeProgram"}));
    // The closing parenthesis in the pattern pins the group counts to the end of the argument
    // list.
    EXPECT_NE(device.GetLog().back().find(", 4, 2, 1)"), std::string::npos) << device.GetLog().back();
    EXPECT_EQ(shader.Dispatch(0, 4, 2, 1), 1);
    // The buffer went up before the first dispatch only; a new value marks
    // it again, and the indirect form uploads it.
    const float scale = 0.5f;
    shader.SetValue(ShaderPropertyId("_Scale"), &scale, 4);
    // The shader has a single constant buffer, which is bit 0 of the mask.
    EXPECT_EQ(shader.GetDirtyMask(), 1u);
    EXPECT_EQ(shader.DispatchIndirect(0, 77, 12), 1);
    // One mask per dispatch: 1 for the first upload, 0 for the repeat with unchanged values, and 1
    // again after _Scale was set. The update call is made even when nothing is dirty.
    EXPECT_EQ(device.uploadMasks, (std::vector<std::uint32_t>{1, 0, 1}));
    EXPECT_EQ(shader.GetDirtyMask(), 0u);
    EXPECT_EQ(device.CountCalls("DispatchComputeProgramIndirect"), 1);

    // A kernel that does not read the buffer leaves its dirty bit for the
    // next one that does.
    shader.SetValue(ShaderPropertyId("_Scale"), &scale, 4);
    // Kernel 1 has no constant buffer binding, so this dispatch has no reason to clear the bit.
    EXPECT_EQ(shader.Dispatch(1, 1, 1, 1), 1);
    EXPECT_EQ(shader.GetDirtyMask(), 1u);
}

TEST_F(ComputeShaderTest, TexturesAndBuffersBindToTheirParametersAndRandomWritesKnowWhichTheyHold)
{
    ComputeShader shader;
    Describe(shader);
    const std::int32_t output = ShaderPropertyId("_Output");
    EXPECT_EQ(shader.SetTexture(0, ShaderPropertyId("_MainTex"), 31, 2), 1);
    EXPECT_EQ(shader.SetBuffer(1, ShaderPropertyId("Values"), 8), 1);
    // _Output is listed among the kernel's images, so the texture lands in a random-write slot and
    // not in the texture list.
    EXPECT_EQ(shader.SetTexture(1, output, 32, 2), 1);
    shader.Dispatch(0, 1, 1, 1);
    // Checked before the next dispatch, which replaces the recorded lists.
    ASSERT_EQ(device.lastTextures.size(), 1u);
    EXPECT_EQ(device.lastTextures[0].textureID, 31u);
    EXPECT_EQ(device.lastTextures[0].unit, 4);
    EXPECT_EQ(device.lastTextures[0].sampler, 5);

    shader.Dispatch(1, 1, 1, 1);
    ASSERT_EQ(device.lastBuffers.size(), 1u);
    EXPECT_EQ(device.lastBuffers[0].bufferID, 8u);
    EXPECT_EQ(device.lastBuffers[0].bindPoint, 11);
    ASSERT_EQ(device.lastImages.size(), 1u);
    EXPECT_EQ(device.lastImages[0].id, 32);
    // The unit combines the bind point 1 with a flag saying that the id is a texture's. The cast
    // lets it be compared with the unsigned flag.
    EXPECT_EQ(std::uint32_t(device.lastImages[0].unit), kComputeRandomWriteTextureFlag | 1u);
    // The same target given a buffer loses the texture flag.
    EXPECT_EQ(shader.SetBuffer(1, output, 9), 1);
    shader.Dispatch(1, 1, 1, 1);
    // The slot is replaced, not added to: id 32 becomes 9, and the unit is the bare bind point
    // again.
    EXPECT_EQ(device.lastImages[0].id, 9);
    EXPECT_EQ(device.lastImages[0].unit, 1);
}

TEST_F(ComputeShaderTest, FailuresReportWithTheObjectAndLeaveTheDeviceAlone)
{
    ComputeShader shader(-44);
    // Leaves kernel 1 without a program, which the last row needs.
    Describe(shader, false);
    struct Case
    {
        const char* name;
        bool compute;
        int kernel;
        const char* report;
    };
    // Each row breaks one condition. Kernel 0 is valid, so the first row can fail only for lack of
    // support; with two kernels, 2 is the first index beyond the range.
    const Case cases[] = {
        {"no compute support", false, 0, "Platform does not support compute shaders"},
        {"index below", true, -1, "Kernel index (-1) out of range"},
        {"index beyond", true, 2, "Kernel index (2) out of range"},
        {"kernel without a program", true, 1, "Kernel at index (1) is invalid"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps().hasComputeShaders = c.compute;
        // Removes the creation calls logged by Describe and any earlier pass, so an empty log
        // means that the failed dispatches called nothing.
        device.ClearLog();
        ReportCapture capture;
        EXPECT_EQ(shader.Dispatch(c.kernel, 1, 1, 1), 0);
        EXPECT_EQ(shader.DispatchIndirect(c.kernel, 5, 0), 0);
        EXPECT_TRUE(device.GetLog().empty());
        // The text appears twice because Dispatch and DispatchIndirect each report the failure
        // once.
        ASSERT_EQ(capture.Messages(), (std::vector<std::string>{c.report, c.report}));
        EXPECT_EQ(capture.Reports()[0].instanceID, -44);
        // Tests just the error bits, as the mode may carry others.
        EXPECT_EQ(capture.Reports()[0].mode & kModeError, kModeError);
    }
    // Keeps the setter checks below independent of what the last table row left set.
    GetGraphicsCaps().hasComputeShaders = true;
    ReportCapture capture;
    // The names exist in the shader, so the kernel index alone is at fault in both calls.
    EXPECT_EQ(shader.SetTexture(3, ShaderPropertyId("_MainTex"), 1, 2), 0);
    EXPECT_EQ(shader.SetBuffer(-2, ShaderPropertyId("Values"), 1), 0);
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{"Kernel index (3) out of range", "Kernel index (-2) out of range"}));
}

TEST_F(ComputeShaderTest, KernelsComeOffTheDeviceWithTheShader)
{
    {
        // The inner scope destroys the shader before the calls are counted.
        ComputeShader shader;
        Describe(shader);
    }
    // Two kernels give two programs, while the variant's constant buffers are made and destroyed
    // in one call each.
    EXPECT_EQ(device.CountCalls("CreateComputeProgram"), 2);
    EXPECT_EQ(device.CountCalls("DestroyComputeProgram"), 2);
    EXPECT_EQ(device.CountCalls("CreateComputeConstantBuffers"), 1);
    EXPECT_EQ(device.CountCalls("DestroyComputeConstantBuffers"), 1);
}

// --- counters ------------------------------------------------------------------------------------

TEST_F(ComputeShaderTest, CountsCopyOnlyFromAppendAndCounterBuffersWithDeviceBuffers)
{
    ComputeBuffer destination(4, 4, kComputeBufferDefault);
    ASSERT_NE(destination.GetBufferHandle(), 0u);
    struct Case
    {
        const char* name;
        std::uint32_t type;
        bool copies;
    };
    const Case cases[] = {
        {"append", kComputeBufferAppend, true},
        {"counter", kComputeBufferCounter, true},
        {"plain", kComputeBufferDefault, false},
        {"raw", kComputeBufferRaw, false},
        {"indirect arguments", kComputeBufferDrawIndirect, false},
    };
    for (const Case& c : cases)
    {
        ComputeBuffer source(8, 4, c.type);
        // Cleared after the source buffer is made, so that the log holds just what CopyCount does.
        device.ClearLog();
        ComputeBuffer::CopyCount(&source, &destination, 4);
        EXPECT_EQ(device.CountCalls("CopyComputeBufferCount"), c.copies ? 1 : 0) << c.name;
    }
    ComputeBuffer append(8, 4, kComputeBufferAppend);
    device.ClearLog();
    ComputeBuffer::CopyCount(nullptr, &destination, 0);
    ComputeBuffer::CopyCount(&append, nullptr, 0);
    // With no device installed, the next buffer gets handle 0. `append` was made earlier and keeps
    // its device buffer.
    SetGfxDevice(nullptr);
    {
        // Made without a device: no device buffer, nothing to copy.
        ComputeBuffer orphan(8, 4, kComputeBufferAppend);
        EXPECT_EQ(orphan.GetBufferHandle(), 0u);
        // The device goes back before the copies, so that the missing device buffer, and not a
        // missing device, is what stops them.
        SetGfxDevice(&device);
        ComputeBuffer::CopyCount(&orphan, &destination, 0);
        ComputeBuffer::CopyCount(&append, &orphan, 0);
    }
    // Covers four calls since the log was cleared: a null source, a null destination, and the
    // orphan in either role.
    EXPECT_EQ(device.CountCalls("CopyComputeBufferCount"), 0);
}
}  // namespace compute_shader_tests
