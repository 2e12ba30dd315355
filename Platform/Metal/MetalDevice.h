#pragma once
// The Metal stand-in's device: "Ombra CPU Metal", a GPU that keeps every
// resource in CPU memory, records draws and dispatches, and executes clears,
// resolves, copies and mipmap generation on its one serial "GPU" thread.
//
// Contract:
// - MTLCreateSystemDefaultDevice makes the system's device (owned by the
//   caller), or gives null when the machine is set to have none
//   (SetSystemDefaultDeviceAvailable(false)): that is how the shell's "does
//   Metal load and give a device" question is answered on Linux. Tests make
//   devices of their own with CreateDevice(options).
// - New... calls return owned objects (release them), or null: on a
//   descriptor the framework would refuse (recorded as a validation error;
//   pipeline and library failures also come back as an error object), or
//   when a failure was injected for that kind of object.
// - Validation errors are what a debug layer would print: calls outside a
//   texture, encoders used wrongly. The stand-in records them instead of
//   stopping the program; tests assert that there are none.
// - The GPU thread runs committed command buffers one after the other in
//   commit order. PauseExecution holds it before the next buffer (tests use it
//   to keep frames in flight); SetSimulatedGpuTime makes each buffer take that
//   long. The device's destructor waits for the committed work to finish.
// - Everything made from a device holds a count of it (as the framework's
//   objects retain their device): the device ends when its owner and the
//   last object made from it have let go, in any order -- a command buffer
//   still running on the GPU thread included (the device then ends on that
//   thread, after the buffer).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalObject.h"
#include "Platform/Metal/MetalPipelines.h"
#include "Platform/Metal/MetalResources.h"
#include "Platform/Metal/MetalTypes.h"

namespace metal
{

// The kinds of object creation (and command-buffer execution) a test can
// make fail.
enum class MTLFailurePoint : uint8_t
{
    Buffer,
    Texture,
    SamplerState,
    Library,
    RenderPipelineState,
    ComputePipelineState,
    DepthStencilState,
    CommandBuffer,       // CommandQueue::CommandBuffer returns null
    CommandBufferError,  // a committed buffer ends in Error (its passes do not run)
    Count
};

struct MTLDeviceOptions
{
    std::string name = "Ombra CPU Metal";
    // Bit (1 << MTLFeatureSet) per supported feature set.
    uint32_t featureSets = (1u << static_cast<uint32_t>(MTLFeatureSet::Count)) - 1;
    // False: the device does not answer supportsTextureSampleCount: (old
    // systems), and callers must assume every count.
    bool respondsToSupportsTextureSampleCount = true;
    // Bit (1 << count) per supported sample count.
    uint32_t sampleCounts = (1u << 1) | (1u << 2) | (1u << 4);
    uint64_t recommendedMaxWorkingSetSize = 512ull << 20;
};

class MTLDevice : public MTLObject
{
public:
    explicit MTLDevice(MTLDeviceOptions options);
    ~MTLDevice() override;

    const std::string& GetName() const { return m_Options.name; }
    bool SupportsFeatureSet(MTLFeatureSet featureSet) const;
    bool RespondsToSupportsTextureSampleCount() const { return m_Options.respondsToSupportsTextureSampleCount; }
    // Only meaningful when RespondsToSupportsTextureSampleCount().
    bool SupportsTextureSampleCount(uint32_t count) const;

    MTLCommandQueue* NewCommandQueue();
    MTLBuffer* NewBufferWithLength(size_t length, uint32_t options);
    MTLBuffer* NewBufferWithBytes(const void* bytes, size_t length, uint32_t options);
    MTLTexture* NewTextureWithDescriptor(const MTLTextureDescriptor* descriptor);
    MTLSamplerState* NewSamplerStateWithDescriptor(const MTLSamplerDescriptor* descriptor);
    MTLLibrary* NewLibraryWithSource(const std::string& source, const MTLCompileOptions* options, MTLError** error);
    MTLRenderPipelineState* NewRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* descriptor,
                                                                 MTLError** error);
    MTLComputePipelineState* NewComputePipelineStateWithDescriptor(const MTLComputePipelineDescriptor* descriptor,
                                                                   MTLError** error);
    MTLDepthStencilState* NewDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor* descriptor);

    // --- test controls ---------------------------------------------------------------
    void SetFeatureSets(uint32_t featureSets) { m_Options.featureSets = featureSets; }
    // The next `count` creations of that kind fail.
    void InjectFailures(MTLFailurePoint point, int count);
    // The validation errors recorded so far, oldest first.
    std::vector<std::string> GetValidationErrors() const;
    void ClearValidationErrors();
    void PauseExecution();
    void ResumeExecution();
    void SetSimulatedGpuTime(std::chrono::microseconds perCommandBuffer);
    // Blocks until every committed command buffer has completed.
    void WaitUntilIdle();
    // Objects of the device alive now (buffers, textures, states, ...): tests
    // use it to see that nothing leaks.
    int LiveObjectCount() const { return m_LiveObjects.load(); }

    // --- used by the stand-in's objects ------------------------------------------------
    void RecordValidationError(std::string text);
    // True (and one injection used up) when a failure is due at this point.
    bool ConsumeFailure(MTLFailurePoint point);
    void Submit(MTLCommandBuffer* buffer);
    // Counts the object; answers its creation number (1 for the device's
    // first object, then 2, ...), which traces name objects by.
    uint64_t ObjectCreated()
    {
        m_LiveObjects.fetch_add(1);
        return m_CreatedObjects.fetch_add(1) + 1;
    }
    void ObjectDestroyed() { m_LiveObjects.fetch_sub(1); }

private:
    void GpuThreadMain();

    MTLDeviceOptions m_Options;
    std::atomic<int> m_LiveObjects{0};
    std::atomic<uint64_t> m_CreatedObjects{0};

    mutable std::mutex m_Lock;
    std::vector<std::string> m_ValidationErrors;
    int m_Failures[static_cast<size_t>(MTLFailurePoint::Count)] = {};

    std::mutex m_QueueLock;
    std::condition_variable m_QueueChanged;
    std::deque<MTLCommandBuffer*> m_Submitted;
    bool m_Paused = false;
    bool m_Stopping = false;
    bool m_Executing = false;
    std::chrono::microseconds m_SimulatedGpuTime{0};
    std::thread m_GpuThread;
};

// The system's device (owned by the caller), or null when there is none.
MTLDevice* MTLCreateSystemDefaultDevice();
void SetSystemDefaultDeviceAvailable(bool available);
// The options MTLCreateSystemDefaultDevice makes its device with.
void SetSystemDefaultDeviceOptions(const MTLDeviceOptions& options);

}  // namespace metal
