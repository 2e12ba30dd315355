/*
 * Creates the device's resources and pipeline states and runs committed command buffers one after
 * another on a GPU thread that each device starts for itself. The New... calls check their
 * descriptor, then give an injected failure its chance, and only then construct the object; a
 * refusal returns null with either a validation error or an MTLError. Two locks split the shared
 * state: m_QueueLock with m_QueueChanged covers submission, pausing and shutdown, while m_Lock
 * covers the error list and the failure counts. Children hold a count on the device, so it
 * outlives them, and the last count may be dropped on the GPU thread itself. A small locked global
 * decides what MTLCreateSystemDefaultDevice returns.
 */
#include "Platform/Metal/MetalDevice.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace metal
{

// The device must not be null. The count is taken first, so the device cannot go away between here
// and this child's destructor.
MTLDeviceChild::MTLDeviceChild(MTLDevice* device) : m_Device(device)
{
    m_Device->Retain();
    m_CreationNumber = m_Device->ObjectCreated();
}

MTLDeviceChild::~MTLDeviceChild()
{
    // Has to come before Release: that call may destroy the device, and m_Device may not be
    // touched after it.
    m_Device->ObjectDestroyed();
    // May be the device's last count (its destructor then runs here).
    m_Device->Release();
}

MTLDevice::MTLDevice(MTLDeviceOptions options) : m_Options(std::move(options))
{
    // Started in the constructor body, when the members are already initialised, because the new
    // thread locks m_QueueLock and reads the queue at once.
    m_GpuThread = std::thread([this] { GpuThreadMain(); });
}

MTLDevice::~MTLDevice()
{
    // The GPU thread itself lets go of the last count when the last command
    // buffer it ran held it: nothing is queued then (every queued buffer holds
    // a count), and the thread ends as soon as this returns.
    if (std::this_thread::get_id() == m_GpuThread.get_id())
    {
        // A thread cannot join itself, and destroying a std::thread that is still joinable ends
        // the program, so the handle is detached before the members go.
        m_GpuThread.detach();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        // Both flags change under the lock the GPU thread waits with, so it cannot miss them
        // between testing its condition and going to sleep. With m_Paused left set and buffers
        // still queued, neither half of that condition would hold and the join below would never
        // return.
        m_Stopping = true;
        m_Paused = false;  // the committed work still runs
    }
    m_QueueChanged.notify_all();
    m_GpuThread.join();
}

bool MTLDevice::SupportsFeatureSet(MTLFeatureSet featureSet) const
{
    // The enum's value is used as a bit index: a feature set with value 2 is supported when
    // featureSets has bit 2 (value 4) set.
    return (m_Options.featureSets >> static_cast<uint32_t>(featureSet)) & 1u;
}

bool MTLDevice::SupportsTextureSampleCount(uint32_t count) const
{
    // Bit n stands for n samples, so a mask of 0x12 (bits 1 and 4) allows 1 and 4 samples. The
    // bound is tested first to keep the shift count below 32.
    return count < 32 && ((m_Options.sampleCounts >> count) & 1u);
}

// --- faults, failures and the GPU thread ---------------------------------------------------

void MTLDevice::RecordValidationError(std::string text)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_ValidationErrors.push_back(std::move(text));
}

// Returns a copy made while the lock is held, so the caller can walk it while other threads go on
// recording errors.
std::vector<std::string> MTLDevice::GetValidationErrors() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_ValidationErrors;
}

void MTLDevice::ClearValidationErrors()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_ValidationErrors.clear();
}

void MTLDevice::InjectFailures(MTLFailurePoint point, int count)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Replaces the count rather than adding to it: injecting 2 and then 3 leaves 3 failures, and 0
    // cancels those still pending.
    m_Failures[static_cast<size_t>(point)] = count;
}

// Tests and decrements under one lock, so two threads cannot use up the same failure. With a count
// of 2, the next two calls for that point return true and the third returns false.
bool MTLDevice::ConsumeFailure(MTLFailurePoint point)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    int& left = m_Failures[static_cast<size_t>(point)];
    if (left <= 0)
        return false;
    --left;
    return true;
}

// The queue stores a plain pointer. It relies on the hold taken at commit, which GpuThreadMain
// drops after running the buffer. The order of calls here is the order of execution.
void MTLDevice::Submit(MTLCommandBuffer* buffer)
{
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        m_Submitted.push_back(buffer);
    }
    // The GPU thread and the callers of WaitUntilIdle sleep on the same condition variable, so
    // waking just one could pick a waiter this change does not concern.
    m_QueueChanged.notify_all();
}

void MTLDevice::PauseExecution()
{
    std::lock_guard<std::mutex> guard(m_QueueLock);
    // Takes effect between buffers: one that has already left the queue still runs to its end. No
    // wake-up is needed, since pausing cannot make a waiter's condition true.
    m_Paused = true;
}

void MTLDevice::ResumeExecution()
{
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        m_Paused = false;
    }
    m_QueueChanged.notify_all();
}

void MTLDevice::SetSimulatedGpuTime(std::chrono::microseconds perCommandBuffer)
{
    std::lock_guard<std::mutex> guard(m_QueueLock);
    m_SimulatedGpuTime = perCommandBuffer;
}

// Blocks for as long as execution is paused with work queued. It must not be called from a command
// buffer's handler: those run inside Execute, where m_Executing stays true until the handler
// returns.
void MTLDevice::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_QueueLock);
    // An empty queue is not enough, because a buffer is popped before it runs; m_Executing covers
    // that stretch.
    m_QueueChanged.wait(lock, [&] { return m_Submitted.empty() && !m_Executing; });
}

void MTLDevice::GpuThreadMain()
{
    std::unique_lock<std::mutex> lock(m_QueueLock);
    for (;;)
    {
        // Pausing holds back queued work, but stopping ends the loop only once the queue is empty,
        // so buffers already submitted are run before the thread exits.
        m_QueueChanged.wait(lock,
                            [&] { return (!m_Submitted.empty() && !m_Paused) || (m_Stopping && m_Submitted.empty()); });
        if (m_Submitted.empty())
            return;  // stopping, and nothing left to run
        MTLCommandBuffer* buffer = m_Submitted.front();
        m_Submitted.pop_front();
        // Set under the same lock as the pop, so WaitUntilIdle never sees an empty queue with the
        // flag still false while this buffer is pending.
        m_Executing = true;
        // Read while the lock is held; a later SetSimulatedGpuTime applies from the next buffer
        // on.
        std::chrono::microseconds busy = m_SimulatedGpuTime;
        // The lock is dropped for the sleep and for Execute, so other threads and the buffer's
        // handlers can submit, pause or resume without deadlock.
        lock.unlock();
        if (busy.count() > 0)
            std::this_thread::sleep_for(busy);  // the GPU's work takes time
        buffer->Execute();
        // The buffer may hold the device's last count: the device is held
        // across the buffer's release, and let go last, after which this
        // thread touches nothing of it.
        Retain();
        buffer->Release();  // the hold taken at commit
        lock.lock();
        // Cleared only after the buffer's release, so a caller returning from WaitUntilIdle knows
        // the queue's hold on each finished buffer is gone.
        m_Executing = false;
        m_QueueChanged.notify_all();
        // The lock is released before the device's count, because dropping the last count destroys
        // the mutex as well.
        lock.unlock();
        if (ReleaseWasLast())
            return;
        lock.lock();
    }
}

// --- object creation ------------------------------------------------------------------------

MTLCommandQueue* MTLDevice::NewCommandQueue()
{
    return new MTLCommandQueue(this);
}

namespace
{

// 256 << 20 is 268435456 bytes (256 MiB); a buffer of exactly this length is still accepted.
constexpr size_t kMaxBufferLength = 256u << 20;
constexpr uint32_t kMaxTextureDimension = 16384;

// Returns the first fault found as text, or an empty string when the descriptor is acceptable. The
// zero checks come early, so the level and size arithmetic further down works with real
// dimensions.
std::string ValidateTexture(const MTLTextureDescriptor& d, const MTLDevice& device, uint64_t workingSet)
{
    const PixelFormatInfo& info = GetPixelFormatInfo(d.pixelFormat);
    if (info.bytesPerBlock == 0)
        return "invalid pixel format";
    if (d.width == 0 || d.height == 0 || d.depth == 0 || d.arrayLength == 0 || d.mipmapLevelCount == 0)
        return "a size, array length or level count of zero";
    if (d.width > kMaxTextureDimension || d.height > kMaxTextureDimension || d.depth > 2048 || d.arrayLength > 2048)
        return "a size above the device's limits";
    // Depth counts towards the mip chain only for 3-D textures. The bit width of the largest side
    // is the length of the full chain: 1000 x 600 gives bit_width(1000) = 10, so 10 levels pass
    // and 11 are refused.
    uint32_t largest = std::max({d.width, d.height, d.textureType == MTLTextureType::Type3D ? d.depth : 1u});
    if (d.mipmapLevelCount > uint32_t(std::bit_width(largest)))
        return "more mipmap levels than the size has";
    bool multisample = d.textureType == MTLTextureType::Type2DMultisample;
    // Compares two booleans, so it catches both mismatches: a multisample type with 1 sample, and
    // another type with 4.
    if (multisample != (d.sampleCount > 1))
        return "a sample count above 1 needs the multisample type, and the other way round";
    // The sample count is checked against the device only if the device answers that query;
    // otherwise any count above 1 passes this test.
    if (multisample &&
        (d.mipmapLevelCount != 1 || info.compressed ||
         (device.RespondsToSupportsTextureSampleCount() && !device.SupportsTextureSampleCount(d.sampleCount))))
        return "an unsupported multisampled texture";
    if ((d.textureType == MTLTextureType::TypeCube || d.textureType == MTLTextureType::TypeCubeArray) &&
        d.width != d.height)
        return "a cube texture must be square";
    if ((d.textureType == MTLTextureType::Type1D || d.textureType == MTLTextureType::Type1DArray) && d.height != 1)
        return "a 1-D texture has height 1";
    if ((info.depth || info.stencil) && d.textureType == MTLTextureType::Type3D)
        return "a depth or stencil format cannot be 3-D";
    // Summed in 64 bits over the levels of one slice. For 256 x 256 at 4 bytes a pixel and three
    // levels this is 262144 + 65536 + 16384 = 344064 bytes. Each side is held at 1 or more: 8 x 2
    // at level 2 counts as 2 x 1, not 2 x 0.
    uint64_t bytes = 0;
    uint32_t slices = TextureSliceCount(d.textureType, d.arrayLength);
    for (uint32_t level = 0; level < d.mipmapLevelCount; ++level)
        bytes +=
            PixelFormatBytesPerImage(d.pixelFormat, std::max(1u, d.width >> level), std::max(1u, d.height >> level)) *
            (d.textureType == MTLTextureType::Type3D ? std::max(1u, d.depth >> level) : 1u);
    if (bytes * slices * d.sampleCount > workingSet)
        return "larger than the device's working set";
    return {};
}

// Returns the first fault as text, or an empty string. SettingsOf dereferences the vertex function
// without a test, so it depends on this check having passed.
std::string ValidateRenderPipeline(const MTLRenderPipelineDescriptor& d, const MTLDevice& device)
{
    if (!d.vertexFunction)
        return "No vertex function was set";
    if (d.vertexFunction->GetFunctionType() != MTLFunctionType::Vertex)
        return "Function " + d.vertexFunction->GetName() + " is not a vertex function";
    if (d.fragmentFunction && d.fragmentFunction->GetFunctionType() != MTLFunctionType::Fragment)
        return "Function " + d.fragmentFunction->GetName() + " is not a fragment function";
    for (uint32_t i = 0; i < kMaxColorAttachments; ++i)
    {
        if (!d.colorAttachments[i])
            continue;
        const PixelFormatInfo& info = GetPixelFormatInfo(d.colorAttachments[i]->pixelFormat);
        // An attachment whose format is Invalid counts as unused and passes, just like an empty
        // slot.
        if (d.colorAttachments[i]->pixelFormat != MTLPixelFormat::Invalid &&
            (info.compressed || info.depth || info.stencil))
            return "Colour attachment " + std::to_string(i) + " has the non-renderable pixel format " + info.name;
    }
    if (d.depthAttachmentPixelFormat != MTLPixelFormat::Invalid &&
        !GetPixelFormatInfo(d.depthAttachmentPixelFormat).depth)
        return std::string("The depth attachment pixel format ") +
               GetPixelFormatInfo(d.depthAttachmentPixelFormat).name + " is not a depth format";
    if (d.stencilAttachmentPixelFormat != MTLPixelFormat::Invalid &&
        !GetPixelFormatInfo(d.stencilAttachmentPixelFormat).stencil)
        return std::string("The stencil attachment pixel format ") +
               GetPixelFormatInfo(d.stencilAttachmentPixelFormat).name + " is not a stencil format";
    if (d.sampleCount != 1 && device.RespondsToSupportsTextureSampleCount() &&
        !device.SupportsTextureSampleCount(d.sampleCount))
        return "Sample count " + std::to_string(d.sampleCount) + " is not supported";
    if (d.vertexDescriptor)
        for (uint32_t i = 0; i < kMaxVertexAttributes; ++i)
        {
            const auto& attribute = d.vertexDescriptor->attributes[i];
            if (!attribute || attribute->format == MTLVertexFormat::Invalid)
                continue;
            // The index has to be checked before it is used to look up the layout below. Offsets
            // go in steps of 4: 8 passes, 6 is refused.
            if (attribute->bufferIndex >= kMaxBufferArguments || attribute->offset % 4)
                return "Vertex attribute " + std::to_string(i) + " has an invalid buffer index or unaligned offset";
            const auto& layout = d.vertexDescriptor->layouts[attribute->bufferIndex];
            // Every attribute in use needs a layout at its buffer index. A constant step function
            // accepts any stride, zero included; for the others 12 passes while 0 and 10 are
            // refused.
            if (!layout || (layout->stepFunction != MTLVertexStepFunction::Constant &&
                            (layout->stride == 0 || layout->stride % 4)))
                return "Vertex buffer layout " + std::to_string(attribute->bufferIndex) +
                       " needs a stride that is a non-zero multiple of 4";
        }
    return {};
}

// Flattens the descriptor tree into one settings value with every slot filled, so a reader of the
// settings needs no null checks.
MTLRenderPipelineSettings SettingsOf(const MTLRenderPipelineDescriptor& d)
{
    MTLRenderPipelineSettings s{};
    s.vertexFunction = d.vertexFunction->GetName();
    s.fragmentFunction = d.fragmentFunction ? d.fragmentFunction->GetName() : std::string();
    for (uint32_t i = 0; i < kMaxColorAttachments; ++i)
    {
        // An empty slot is recorded with the values of a freshly made attachment descriptor, so it
        // reads the same as an attachment left at its defaults.
        MTLRenderPipelineColorAttachmentDescriptor defaults;
        const auto& c = d.colorAttachments[i] ? *d.colorAttachments[i] : defaults;
        // Filled by position: the order here must follow the order of the fields in the settings
        // struct.
        s.colorAttachments[i] = {
            c.pixelFormat,       c.blendingEnabled,        c.sourceRGBBlendFactor,        c.destinationRGBBlendFactor,
            c.rgbBlendOperation, c.sourceAlphaBlendFactor, c.destinationAlphaBlendFactor, c.alphaBlendOperation,
            c.writeMask};
    }
    s.depthAttachmentPixelFormat = d.depthAttachmentPixelFormat;
    s.stencilAttachmentPixelFormat = d.stencilAttachmentPixelFormat;
    s.sampleCount = d.sampleCount;
    s.alphaToCoverageEnabled = d.alphaToCoverageEnabled;
    s.rasterizationEnabled = d.rasterizationEnabled;
    // Keeps apart two cases that the loops below record alike: no vertex descriptor, and one with
    // nothing set in it.
    s.hasVertexDescriptor = static_cast<bool>(d.vertexDescriptor);
    for (uint32_t i = 0; i < kMaxVertexAttributes; ++i)
    {
        const auto* a = d.vertexDescriptor ? d.vertexDescriptor->attributes[i].Get() : nullptr;
        s.attributes[i] = a ? MTLRenderPipelineSettings::VertexAttribute{a->format, a->offset, a->bufferIndex}
                            : MTLRenderPipelineSettings::VertexAttribute{MTLVertexFormat::Invalid, 0, 0};
    }
    for (uint32_t i = 0; i < kMaxBufferArguments; ++i)
    {
        const auto* l = d.vertexDescriptor ? d.vertexDescriptor->layouts[i].Get() : nullptr;
        s.layouts[i] = l ? MTLRenderPipelineSettings::VertexLayout{l->stride, l->stepFunction, l->stepRate}
                         : MTLRenderPipelineSettings::VertexLayout{0, MTLVertexStepFunction::PerVertex, 1};
    }
    return s;
}

// A face without a descriptor gets the default stencil values, so both faces are always filled in.
// The values are positional.
MTLDepthStencilSettings::Stencil StencilOf(const MTLStencilDescriptor* d)
{
    MTLStencilDescriptor defaults;
    const MTLStencilDescriptor& s = d ? *d : defaults;
    return {s.stencilCompareFunction,
            s.stencilFailureOperation,
            s.depthFailureOperation,
            s.depthStencilPassOperation,
            s.readMask,
            s.writeMask};
}

}  // namespace

MTLBuffer* MTLDevice::NewBufferWithLength(size_t length, uint32_t options)
{
    if (length == 0 || length > kMaxBufferLength)
    {
        RecordValidationError("newBufferWithLength: a length of " + std::to_string(length) +
                              " bytes (it must be 1 to " + std::to_string(kMaxBufferLength) + ")");
        return nullptr;
    }
    // Comes after validation, so a faulty call does not use up an injected failure. This null
    // leaves no validation error behind, which tells it from a refused length.
    if (ConsumeFailure(MTLFailurePoint::Buffer))
        return nullptr;
    return new MTLBuffer(this, length, options);
}

MTLBuffer* MTLDevice::NewBufferWithBytes(const void* bytes, size_t length, uint32_t options)
{
    if (!bytes)
    {
        RecordValidationError("newBufferWithBytes: no bytes");
        return nullptr;
    }
    // The length check, its error text and the injected failure all come from NewBufferWithLength;
    // the copy happens only if a buffer was made.
    MTLBuffer* buffer = NewBufferWithLength(length, options);
    if (buffer)
        std::memcpy(buffer->Bytes(), bytes, length);
    return buffer;
}

MTLTexture* MTLDevice::NewTextureWithDescriptor(const MTLTextureDescriptor* descriptor)
{
    // A null descriptor is caught here and never dereferenced; it becomes a fault like the others.
    std::string fault = descriptor ? ValidateTexture(*descriptor, *this, m_Options.recommendedMaxWorkingSetSize)
                                   : std::string("no descriptor");
    if (!fault.empty())
    {
        RecordValidationError("newTextureWithDescriptor: " + fault);
        return nullptr;
    }
    if (ConsumeFailure(MTLFailurePoint::Texture))
        return nullptr;
    return new MTLTexture(this, *descriptor);
}

MTLSamplerState* MTLDevice::NewSamplerStateWithDescriptor(const MTLSamplerDescriptor* descriptor)
{
    if (!descriptor || descriptor->maxAnisotropy < 1 || descriptor->maxAnisotropy > 16)
    {
        RecordValidationError("newSamplerStateWithDescriptor: no descriptor, or a maximum anisotropy outside 1-16");
        return nullptr;
    }
    if (ConsumeFailure(MTLFailurePoint::SamplerState))
        return nullptr;
    return new MTLSamplerState(this, *descriptor);
}

MTLLibrary* MTLDevice::NewLibraryWithSource(const std::string& source, const MTLCompileOptions*, MTLError** error)
{
    // Cleared up front, so a pointer left from an earlier call is not mistaken for this call's
    // result.
    if (error)
        *error = nullptr;
    // Tested before the source is scanned, unlike the descriptor checks elsewhere, so source that
    // would not compile still uses up an injected failure.
    if (ConsumeFailure(MTLFailurePoint::Library))
    {
        SetError(error, "MTLLibraryErrorDomain", 1, "Compilation failed: internal error (injected)");
        return nullptr;
    }
    std::vector<MTLEntryPoint> entryPoints;
    std::string failure, warnings;
    if (!ScanShaderSource(source, entryPoints, failure, warnings))
    {
        SetError(error, "MTLLibraryErrorDomain", 3, "Compilation failed: \n\n" + failure);
        return nullptr;
    }
    // Warnings set the error although a library is returned. Callers must judge success by the
    // returned library, not by the error being null.
    if (!warnings.empty())
        SetError(error, "MTLLibraryErrorDomain", 4, "Compilation succeeded with: \n\n" + warnings);
    return new MTLLibrary(this, std::move(entryPoints));
}

MTLRenderPipelineState* MTLDevice::NewRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* descriptor,
                                                                        MTLError** error)
{
    if (error)
        *error = nullptr;
    std::string fault = descriptor ? ValidateRenderPipeline(*descriptor, *this) : std::string("No descriptor");
    // The && short-circuits, so an injected failure is consumed only by a descriptor that passed
    // validation. Both kinds of fault then leave through the same error path.
    if (fault.empty() && ConsumeFailure(MTLFailurePoint::RenderPipelineState))
        fault = "Internal error (injected)";
    if (!fault.empty())
    {
        SetError(error, "CompilerError", 1, fault);
        return nullptr;
    }
    auto* state = new MTLRenderPipelineState(this, SettingsOf(*descriptor));
    state->SetLabel(descriptor->label);
    return state;
}

MTLComputePipelineState* MTLDevice::NewComputePipelineStateWithDescriptor(
    const MTLComputePipelineDescriptor* descriptor, MTLError** error)
{
    if (error)
        *error = nullptr;
    std::string fault;
    // The chain stops at the first match, which protects the dereferences in the next test and
    // leaves an injected failure unused when the function is missing or of the wrong type.
    if (!descriptor || !descriptor->computeFunction)
        fault = "No compute function was set";
    else if (descriptor->computeFunction->GetFunctionType() != MTLFunctionType::Kernel)
        fault = "Function " + descriptor->computeFunction->GetName() + " is not a kernel function";
    else if (ConsumeFailure(MTLFailurePoint::ComputePipelineState))
        fault = "Internal error (injected)";
    if (!fault.empty())
    {
        SetError(error, "CompilerError", 1, fault);
        return nullptr;
    }
    auto* state = new MTLComputePipelineState(this, descriptor->computeFunction->GetName());
    state->SetLabel(descriptor->label);
    return state;
}

MTLDepthStencilState* MTLDevice::NewDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor* descriptor)
{
    // This call has no error parameter, so the fault goes to the device's validation list instead.
    if (!descriptor)
    {
        RecordValidationError("newDepthStencilStateWithDescriptor: no descriptor");
        return nullptr;
    }
    if (ConsumeFailure(MTLFailurePoint::DepthStencilState))
        return nullptr;
    MTLDepthStencilSettings settings{descriptor->depthCompareFunction, descriptor->depthWriteEnabled,
                                     StencilOf(descriptor->frontFaceStencil.Get()),
                                     StencilOf(descriptor->backFaceStencil.Get())};
    auto* state = new MTLDepthStencilState(this, settings);
    state->SetLabel(descriptor->label);
    return state;
}

// --- the system's device -----------------------------------------------------------------------

namespace
{

struct SystemDevice
{
    std::mutex lock;
    bool available = true;
    MTLDeviceOptions options;
};

SystemDevice& System()
{
    // Built on first use, and C++ makes that initialisation thread-safe, so the setters work even
    // when called before a device was ever requested.
    static SystemDevice system;
    return system;
}

}  // namespace

// Makes a new device, with its own GPU thread, on each call instead of sharing one; returns null
// while the system device is set unavailable.
MTLDevice* MTLCreateSystemDefaultDevice()
{
    SystemDevice& system = System();
    std::lock_guard<std::mutex> guard(system.lock);
    return system.available ? new MTLDevice(system.options) : nullptr;
}

void SetSystemDefaultDeviceAvailable(bool available)
{
    SystemDevice& system = System();
    std::lock_guard<std::mutex> guard(system.lock);
    system.available = available;
}

void SetSystemDefaultDeviceOptions(const MTLDeviceOptions& options)
{
    SystemDevice& system = System();
    std::lock_guard<std::mutex> guard(system.lock);
    // Reaches only devices created afterwards, since each device takes its own copy of the options
    // when it is constructed.
    system.options = options;
}

}  // namespace metal
