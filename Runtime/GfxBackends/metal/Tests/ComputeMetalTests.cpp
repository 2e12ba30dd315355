/*
 * Runs the Metal device's compute programs, compute buffers, random-write targets and plug-in
 * interface against a device whose command buffers keep a record of their passes. Kernel builds a
 * program blob, the device turns it into a program, and a dispatch lands as a DispatchRecord in a
 * compute pass of the current command buffer, where Dispatches collects it. Tests that look at
 * records first let the command buffer run, either through a readback that waits or through
 * RunCurrentCommandBuffer. A second fixture narrows the feature sets so that an indirect dispatch
 * takes its CPU path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/metal/Buffers/BufferMetal.h"
#include "Runtime/GfxBackends/metal/MetalPluginInterface.h"
#include "Runtime/GfxBackends/metal/Tests/MetalDeviceTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace compute_metal_tests
{
using namespace metal_device_test_support;

// Kernel source followed by the thread-group size.
std::vector<std::uint8_t> Kernel(std::uint32_t x, std::uint32_t y, std::uint32_t z, const char* entry = "computeMain")
{
    // Only the entry name varies, so a blob made with another name differs from a good one in
    // nothing but the function the device looks up.
    const std::string source = std::string("#include <metal_stdlib>\nusing namespace metal;\nkernel void ") + entry +
                               "(device float* data [[buffer(0)]], uint id [[thread_position_in_grid]]) "
                               "{ data[id] = 1; }\n";
    std::vector<std::uint8_t> blob(source.begin(), source.end());
    // The three counts go last as raw 4-byte words in x, y, z order, with no terminator after the
    // source. The blob therefore ends in a 12-byte trailer, and the source is whatever comes
    // before it.
    for (std::uint32_t value : {x, y, z})
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        blob.insert(blob.end(), bytes, bytes + 4);
    }
    return blob;
}

// Flattens the compute passes in recording order and skips the other pass kinds. The records are
// copied out, so a caller may hand in a temporary list, as the indirect test does.
std::vector<DispatchRecord> Dispatches(const std::vector<PassRecord>& passes)
{
    std::vector<DispatchRecord> dispatches;
    for (const PassRecord& pass : passes)
        if (const auto* compute = std::get_if<ComputePassRecord>(&pass))
            dispatches.insert(dispatches.end(), compute->dispatches.begin(), compute->dispatches.end());
    return dispatches;
}

// The device is made in the constructor body, so a derived fixture has to settle its options
// before this constructor runs; changing them in a test body would come too late.
class MetalCompute : public MetalDeviceTest
{
protected:
    explicit MetalCompute(MTLDeviceOptions options = {}) : MetalDeviceTest(options) { CreateDevice(); }
};

TEST_F(MetalCompute, ProgramsCheckTheirThreadGroupSizeAndEntryPoint)
{
    ReportCapture capture;
    // 16 * 16 * 4 = 1024 threads, twice the 512 named in the message.
    std::vector<std::uint8_t> tooLarge = Kernel(16, 16, 4);
    EXPECT_EQ(Device().CreateComputeProgram(tooLarge.data(), tooLarge.size()), nullptr);
    EXPECT_TRUE(capture.Console().find("Metal: Compute shader has 1024 threads in a threadgroup which is more than "
                                       "the supported max of 512 in this device\n") != std::string::npos);

    // 8 * 8 * 1 = 64 threads pass the size check, so only the entry name can make this program
    // fail.
    std::vector<std::uint8_t> unnamed = Kernel(8, 8, 1, "otherKernel");
    EXPECT_EQ(Device().CreateComputeProgram(unnamed.data(), unnamed.size()), nullptr);
    EXPECT_TRUE(capture.Console().find("Metal: Failed to get shader entry point\n") != std::string::npos);

    // Four bytes cannot even hold the 12-byte size trailer; the creation has to give null instead
    // of reading in front of the blob.
    const std::uint8_t tooShort[4] = {};
    EXPECT_EQ(Device().CreateComputeProgram(tooShort, sizeof(tooShort)), nullptr);
}

TEST_F(MetalCompute, ADispatchIsRecordedWithItsBoundStateAndWritersAreWaitedFor)
{
    testsupport::DeadlockGuard guard("compute writer wait");
    // Gives the command buffer a running time on the simulated GPU, so the readback below has
    // something to wait for.
    Mtl().SetSimulatedGpuTime(std::chrono::milliseconds(5));
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    std::vector<std::uint8_t> blob = Kernel(8, 4, 2);
    ComputeProgramHandle program = device.CreateComputeProgram(blob.data(), blob.size());
    ASSERT_NE(program, nullptr);
    const ComputeBufferID id = device.CreateComputeBufferID();
    // Ten elements of 16 bytes make the 160 data bytes that the readback checks rely on.
    device.CreateComputeBuffer(id, 10, 16, 0);

    device.SetComputeProgram(program);
    ComputeImageBinding output;
    output.id = std::int32_t(id);
    // Unit 0 is the slot the kernel source names as buffer(0), and the dispatch record is checked
    // at that same index.
    output.unit = 0;
    device.UpdateComputeResources(0, nullptr, 0, nullptr, 0, nullptr, 1, &output);
    device.DispatchComputeProgram(program, 3, 2, 1);
    // The reference is taken before the readback because the readback sends this command buffer
    // and the device moves on to another one; the writer's status and passes are still needed
    // afterwards.
    Ref<MTLCommandBuffer> writer(device.GetCurrentCommandBuffer());

    // Reading waits until the GPU ran the writer: it is sent and completed.
    std::vector<std::uint8_t> data(200, 0xEE);
    // Asks for 200 bytes from a buffer that holds 160. The copy stops at the buffer's end, so
    // bytes 160 to 199 keep their 0xEE fill.
    device.GetComputeBufferData(id, data.data(), data.size());
    EXPECT_EQ(writer->GetStatus(), MTLCommandBufferStatus::Completed);
    EXPECT_NE(device.GetCurrentCommandBuffer(), writer.Get());
    EXPECT_EQ(data[0], 0);    // zero-filled storage
    EXPECT_EQ(data[159], 0);  // 160 data bytes copied
    EXPECT_EQ(data[160], 0xEE);

    const std::vector<DispatchRecord> dispatches = Dispatches(writer->GetPasses());
    ASSERT_EQ(dispatches.size(), 1u);
    EXPECT_EQ(dispatches[0].threadgroups.width, 3u);
    // The thread-group size comes from the blob's trailer (8, 4, 2), while the group count comes
    // from the dispatch call (3, 2, 1).
    EXPECT_EQ(dispatches[0].threadsPerThreadgroup.width, 8u);
    EXPECT_EQ(dispatches[0].threadsPerThreadgroup.depth, 2u);
    ASSERT_TRUE(dispatches[0].state.pipeline);
    EXPECT_EQ(dispatches[0].state.pipeline->GetFunctionName(), "computeMain");
    // The shader sees the buffer from its data onwards: the bound offset is the buffer's place in
    // its storage plus kDataOffset, which skips the counter kept in front of the data.
    EXPECT_EQ(dispatches[0].state.buffers[0].buffer.Get(), device.FindComputeBuffer(id)->GetMetalBuffer());
    EXPECT_EQ(dispatches[0].state.buffers[0].offset,
              device.FindComputeBuffer(id)->GetStorage().offset + ComputeBufferMetal::kDataOffset);

    // Data written by the CPU reads back; a buffer without counter keeps no counter.
    const float values[2] = {1.5f, -2.0f};
    device.SetComputeBufferData(id, values, sizeof(values));
    float back[2] = {};
    device.GetComputeBufferData(id, back, sizeof(back));
    EXPECT_EQ(back[1], -2.0f);
    device.SetComputeBufferCounterValue(id, 42);
    // The counter's place is the start of the storage. It still reads 0 after the attempt to set
    // 42, since this buffer was created without a counter.
    EXPECT_EQ(device.FindComputeBuffer(id)->GetStorage().base[device.FindComputeBuffer(id)->GetStorage().offset], 0);
    // The counter's 4 bytes are reserved even when unused: 4 + 10 * 16 = 164.
    EXPECT_EQ(device.FindComputeBuffer(id)->GetStorageSize(), 164u);

    device.DestroyComputeBuffer(id);
    device.DestroyComputeProgram(program);
    // Destroying the program also clears the caller's handle.
    EXPECT_EQ(program, nullptr);
    EXPECT_TRUE(Mtl().GetValidationErrors().empty());
}

TEST_F(MetalCompute, RandomWriteTargetsStayWithinEightSlots)
{
    GfxDeviceMetal& device = Device();
    ReportCapture capture;
    // Valid slots are 0 to 7. Slot 8 is reported and leaves no target active.
    device.SetRandomWriteTargetBuffer(8, 5);
    EXPECT_TRUE(capture.Contains("Random write target index out of bounds"));
    EXPECT_FALSE(device.HasActiveRandomWriteTargets());
    device.SetRandomWriteTargetBuffer(7, 5);
    EXPECT_EQ(device.GetRandomWriteHighest(), 7);
    device.SetRandomWriteTargetTexture(2, 11);
    // The highest slot is a maximum, not the last one set: binding slot 2 after slot 7 leaves it
    // at 7.
    EXPECT_EQ(device.GetRandomWriteHighest(), 7);
    device.ClearRandomWriteTargets();
    EXPECT_FALSE(device.HasActiveRandomWriteTargets());
}

// A device limited to the first two GPU families, for the path taken when the GPU cannot read the
// group counts itself.
class MetalComputeOldGpu : public MetalCompute
{
protected:
    // Static because it is called in the constructor's initializer list, before the base fixture
    // exists.
    static MTLDeviceOptions Family2()
    {
        MTLDeviceOptions options;
        // One bit per feature set, at the position of its enum value; assigning the mask replaces
        // the default sets instead of adding to them.
        options.featureSets =
            (1u << unsigned(MTLFeatureSet::iOS_GPUFamily1_v1)) | (1u << unsigned(MTLFeatureSet::iOS_GPUFamily2_v1));
        return options;
    }
    MetalComputeOldGpu() : MetalCompute(Family2()) {}
};

TEST_F(MetalComputeOldGpu, IndirectDispatchReadsTheGroupCountsOnTheCpu)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    std::vector<std::uint8_t> blob = Kernel(4, 4, 1);
    ComputeProgramHandle program = device.CreateComputeProgram(blob.data(), blob.size());
    ASSERT_NE(program, nullptr);
    const ComputeBufferID args = device.CreateComputeBufferID();
    // Three 4-byte elements, one for each of the x, y and z group counts.
    device.CreateComputeBuffer(args, 3, 4, 0);
    const std::uint32_t groups[3] = {5, 2, 1};
    device.SetComputeBufferData(args, groups, sizeof(groups));
    device.SetComputeProgram(program);
    device.UpdateComputeResources(0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
    // The device reads {5, 2, 1} from the argument buffer at byte 0 and issues a direct dispatch,
    // which is why the record below carries the counts and no indirect buffer.
    device.DispatchComputeProgramIndirect(program, args, 0);
    const std::vector<DispatchRecord> dispatches = Dispatches(RunCurrentCommandBuffer());
    ASSERT_EQ(dispatches.size(), 1u);
    EXPECT_FALSE(dispatches[0].indirectBuffer);
    EXPECT_EQ(dispatches[0].threadgroups.width, 5u);
    EXPECT_EQ(dispatches[0].threadgroups.height, 2u);
    device.DestroyComputeBuffer(args);
    device.DestroyComputeProgram(program);
}

// A native plug-in of the test binary, using the interface as a plug-in does.
struct TestPlugin
{
    // Null until Load has run. The cast there checks nothing: the id alone decides which type the
    // pointer has.
    const MetalPluginInterface* metal = nullptr;
    // The plug-in gets the registry's function table from the engine and
    // asks it for the Metal interface by id.
    void Load(const PluginInterfaces& registry)
    {
        metal = static_cast<const MetalPluginInterface*>(
            registry.getInterfaceSplit(kMetalPluginInterfaceId.high, kMetalPluginInterfaceId.low));
    }
};

TEST_F(MetalCompute, ANativePluginReachesTheDeviceItsPassesAndSurfaces)
{
    GfxDeviceMetal& device = Device();
    // The plug-in functions take no device argument, so the device under test has to be the
    // current one while they are called; the former device is put back at the end.
    GfxDevice* previous = SetGfxDevice(&device);
    // The engine's start-up registry registers the table.
    StaticInitCleanupRegistry::ExecuteInitializations();
    TestPlugin plugin;
    plugin.Load(GetPluginInterfaces());
    ASSERT_NE(plugin.metal, nullptr);
    EXPECT_EQ(plugin.metal, &GetMetalPluginInterface());
    // Both halves of the id count: the right high half with another low half finds nothing.
    EXPECT_EQ(GetPluginInterface(PluginInterfaceGUID{kMetalPluginInterfaceId.high, 2}), nullptr);
    EXPECT_EQ(plugin.metal->GetMetalDevice(), device.GetNativeDevicePointer());
    EXPECT_NE(plugin.metal->GetMetalBundle(), nullptr);

    device.BeginFrame();
    // The clear opens a render pass, which gives the plug-in a current encoder to see and then to
    // end.
    device.Clear(kGfxClearAll, ColorRGBAf{}, 1.0f, 0);
    EXPECT_EQ(plugin.metal->GetCurrentCommandBuffer(), device.GetCurrentCommandBuffer());
    EXPECT_NE(plugin.metal->GetCurrentRenderEncoder(), nullptr);
    plugin.metal->EndCurrentRenderPass();
    EXPECT_EQ(plugin.metal->GetCurrentRenderEncoder(), nullptr);

    RenderSurfaceMetal* color = plugin.metal->GetRenderSurfaceOfBuffer(device.GetBackBufferColorSurface().object);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(plugin.metal->GetSurfaceTexture(color), color->texture);
    // Neither surface has a separate texture to resolve into, so the answer is null rather than
    // the surface's own texture.
    EXPECT_EQ(plugin.metal->GetSurfaceResolveTexture(color), nullptr);  // single-sampled
    RenderSurfaceMetal* depth = plugin.metal->GetRenderSurfaceOfBuffer(device.GetBackBufferDepthSurface().object);
    EXPECT_NE(plugin.metal->GetSurfaceStencilTexture(depth), nullptr);
    EXPECT_EQ(plugin.metal->GetSurfaceResolveTexture(depth), nullptr);
    SetGfxDevice(previous);
}

TEST_F(MetalCompute, ANativeBufferPointerKeepsTheGpusCopyWhenTheBufferIsWrittenAgain)
{
    GfxDeviceMetal& device = Device();
    GfxBufferDesc desc;
    desc.size = 64;
    desc.usage = 1;
    const std::vector<std::uint8_t> initial(64, 9);
    GfxBuffer* buffer = device.CreateBuffer(desc, initial.data(), 0);
    void* native = device.GetNativeVertexBufferPointer(buffer);
    ASSERT_NE(native, nullptr);
    // The write starts after the native pointer was handed out. The device answers with other
    // storage, so the byte set to 1 below never reaches the buffer the plug-in holds.
    std::uint8_t* target = static_cast<std::uint8_t*>(device.BeginBufferWrite(buffer, 0, 16));
    ASSERT_NE(target, nullptr);
    target[0] = 1;
    device.EndBufferWrite(buffer, 16);
    // A native pointer is good for one version of the contents; it has to be asked for again after
    // a write to see the new one.
    EXPECT_NE(device.GetNativeVertexBufferPointer(buffer), native);
    EXPECT_EQ(static_cast<MTLBuffer*>(native)->Bytes()[0], 9);  // what the plug-in holds is unchanged
    device.DeleteBuffer(buffer, 0);
}
}  // namespace compute_metal_tests
