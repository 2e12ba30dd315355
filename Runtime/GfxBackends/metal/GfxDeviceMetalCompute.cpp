// GfxDeviceMetal: compute programs and dispatch, compute buffers, random-write
// targets and native pointers.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalPipelines.h"
#include "Platform/Metal/MetalResources.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/metal/Buffers/BufferMetal.h"
#include "Runtime/GfxBackends/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

using namespace metal;

// A compute program: its pipeline and thread-group size.
struct GfxDeviceMetal::ComputeProgramMetal
{
    // The program's entry point. GetMetalComputePipelineState looks pipelines up by this object.
    Ref<MTLFunction> function;
    Ref<MTLComputePipelineState> pipeline;
    // Threads per group along x, y and z. Metal takes them with each dispatch rather than from the
    // pipeline, so they are stored here for both dispatch methods.
    std::uint32_t threads[3] = {};
};

namespace
{
// Length of the block at the end of the program code: three 32-bit thread counts. It must stay
// equal to the size of ComputeProgramMetal::threads, because it is also the length of the memcpy
// into that array.
constexpr std::uint32_t kComputeSizeBytes = 12;
}

// Returns the pipeline for a function, building it on the first request and taking it from
// m_ComputePipelines afterwards. The result is a plain pointer whose reference is held by the
// cache, and it is null when Metal could not build the pipeline.
MTLComputePipelineState* GfxDeviceMetal::GetMetalComputePipelineState(MTLFunction* function)
{
    auto found = m_ComputePipelines.find(function);
    if (found != m_ComputePipelines.end())
        return found->second.Get();
    auto descriptor = Ref<MTLComputePipelineDescriptor>::Adopt(new MTLComputePipelineDescriptor());
    descriptor->computeFunction = function;
    MTLError* error = nullptr;
    auto state =
        Ref<MTLComputePipelineState>::Adopt(m_Device->NewComputePipelineStateWithDescriptor(descriptor.Get(), &error));
    if (!state)
    {
        char message[1024];
        std::snprintf(message, sizeof(message), "Metal: Error creating compute pipeline state: %s\n%s",
                      error != nullptr ? error->GetLocalizedDescription().c_str() : "<unknown>", "");
        PrintConsole("%s", message);
    }
    // Done after the message is printed, because the description is read from this object.
    if (error != nullptr)
        error->Release();
    // A failed build is stored too: asking again for the same function finds the null entry and
    // returns null without another build or another message.
    m_ComputePipelines.emplace(function, state);
    return state.Get();
}

// Builds a program from Metal source text followed by the thread counts. The steps are library,
// entry point, pipeline, then the check of the group size against the device; a failure at any of
// them gives a null handle. The caller gives the handle back through DestroyComputeProgram.
ComputeProgramHandle GfxDeviceMetal::CreateComputeProgram(const std::uint8_t* code, std::size_t codeSize)
{
    if (!GetGraphicsCaps().hasComputeShaders || code == nullptr || codeSize < kComputeSizeBytes)
        return nullptr;
    // Everything before the trailing counts is source text. With a codeSize of 1012, bytes 0 to
    // 999 are compiled and bytes 1000 to 1011 hold the counts. The text needs no terminator, since
    // its length is passed on.
    const std::size_t sourceSize = codeSize - kComputeSizeBytes;
    MTLError* error = nullptr;
    auto options = Ref<MTLCompileOptions>::Adopt(new MTLCompileOptions());
    auto library = Ref<MTLLibrary>::Adopt(m_Device->NewLibraryWithSource(
        std::string(reinterpret_cast<const char*>(code), sourceSize), options.Get(), &error));
    // Metal can hand back an error object for mere warnings along with a usable library, so
    // success is judged by the library below and not by this pointer.
    if (error != nullptr)
        error->Release();
    if (!library)
    {
        PrintConsole("Metal: Failed to create compute library\n");
        return nullptr;
    }
    // The entry point is looked up by this fixed name, so the source must define a kernel called
    // computeMain.
    auto function = Ref<MTLFunction>::Adopt(library->NewFunctionWithName("computeMain"));
    if (!function)
    {
        PrintConsole("Metal: Failed to get shader entry point\n");
        return nullptr;
    }
    MTLComputePipelineState* pipeline = GetMetalComputePipelineState(function.Get());
    if (pipeline == nullptr)
        return nullptr;
    auto* program = new ComputeProgramMetal();
    program->function = function;
    program->pipeline = pipeline;
    // The counts are copied bytewise, as the end of the source text need not fall on a 4-byte
    // boundary. They are read in the byte order of the machine.
    std::memcpy(program->threads, code + sourceSize, kComputeSizeBytes);
    auto* cell = new ComputeProgramCell();
    cell->program = program;
    // Multiplied in 64 bits: 2048 x 2048 x 1024 is 4294967296, which would wrap to 0 in 32 bits
    // and pass the check below.
    const std::int64_t total =
        std::int64_t(program->threads[0]) * std::int64_t(program->threads[1]) * std::int64_t(program->threads[2]);
    // The limit belongs to the built pipeline and not just to the device, so this check can only
    // come after the pipeline exists.
    const std::uint32_t maximum = pipeline->GetMaxTotalThreadsPerThreadgroup();
    if (total > std::int64_t(maximum))
    {
        char message[256];
        // The total is capped at 0x7FFFFFFF to fit the %d in the message.
        std::snprintf(message, sizeof(message),
                      "Metal: Compute shader has %d threads in a threadgroup which is more than the supported max of "
                      "%d in this device\n",
                      int(std::min<std::int64_t>(total, 0x7FFFFFFF)), int(maximum));
        PrintConsole("%s", message);
        // Going through DestroyComputeProgram frees the cell and the program and also takes the
        // pipeline just built out of the cache.
        ComputeProgramHandle handle = cell;
        DestroyComputeProgram(handle);
        return nullptr;
    }
    return cell;
}

// Frees a program and its cell and sets the caller's handle to null, so a second call with the
// same variable does nothing. Other copies of the handle are left dangling.
void GfxDeviceMetal::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    if (handle == nullptr)
        return;
    auto* program = static_cast<ComputeProgramMetal*>(handle->program);
    if (program != nullptr)
    {
        // The cache is searched by pipeline, not by function, so each entry that refers to this
        // pipeline goes. This has to happen before the program is deleted, because the comparison
        // reads its pipeline.
        for (auto it = m_ComputePipelines.begin(); it != m_ComputePipelines.end();)
            it = it->second.Get() == program->pipeline.Get() ? m_ComputePipelines.erase(it) : std::next(it);
        // Without this, UpdateComputeResources would go on reading the deleted program through
        // m_CurrentComputeProgram.
        if (m_CurrentComputeProgram == program)
        {
            m_CurrentComputeProgram = nullptr;
            m_CurrentComputePipeline = nullptr;
        }
        delete program;
    }
    delete handle;
    handle = nullptr;
}

// Starts the recording of one dispatch. It opens a new compute encoder, which the constant and
// resource updates then fill and the dispatch closes, so it must be called again before every
// dispatch.
void GfxDeviceMetal::SetComputeProgram(ComputeProgramHandle handle)
{
    if (handle == nullptr || handle->program == nullptr)
        return;
    // A Metal command buffer can have only one open encoder at a time, so the render pass and any
    // earlier compute encoder must end before the new one is made.
    EndMetalRenderPass();
    m_Commands.EndMetalComputeEncoder();
    if (!EnsureCommandBuffer())
        return;
    m_Commands.SetComputeEncoder(GetCurrentCommandBuffer()->ComputeCommandEncoder());
    InvalidateState();
    m_CurrentComputeProgram = static_cast<ComputeProgramMetal*>(handle->program);
    // A new encoder has no pipeline. Clearing this makes UpdateComputeResources set one even when
    // the same program is used again.
    m_CurrentComputePipeline = nullptr;
}

// Copies constant blocks into staging memory and binds them to the open compute encoder. Entry i
// takes sizes[i] bytes from data + offsets[i] and goes to slot bindPoints[i]; entries whose slot
// lies outside 0 to kMetalBufferSlots - 1 are skipped.
void GfxDeviceMetal::UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle*, std::uint32_t,
                                                  std::size_t dataSize, const std::uint8_t* data,
                                                  const std::uint32_t* sizes, const std::uint32_t* offsets,
                                                  const int* bindPoints)
{
    MTLComputeCommandEncoder* encoder = m_Commands.GetComputeEncoder();
    if (encoder == nullptr || sizes == nullptr || offsets == nullptr || bindPoints == nullptr)
        return;
    // The stager is left untouched when no entry has a usable slot.
    bool any = false;
    for (unsigned i = 0; i < count; ++i)
        any |= bindPoints[i] >= 0 && bindPoints[i] < kMetalBufferSlots;
    if (!any)
        return;
    m_Stager->Commit();
    // All blocks are reserved first and Finish is called before any address is asked for. The slot
    // test must match the one in the loop below, so that addresses are requested only for reserved
    // blocks.
    for (unsigned i = 0; i < count; ++i)
        if (bindPoints[i] >= 0 && bindPoints[i] < kMetalBufferSlots)
            m_Stager->Reserve(kShaderStageCompute, bindPoints[i], sizes[i]);
    m_Stager->Finish();
    for (unsigned i = 0; i < count; ++i)
    {
        if (bindPoints[i] < 0 || bindPoints[i] >= kMetalBufferSlots)
            continue;
        std::uint8_t* target = m_Stager->GetBlockAddress(kShaderStageCompute, bindPoints[i]);
        // Constants beyond the data handed over are left as they are.
        if (target != nullptr && data != nullptr && std::uint64_t(offsets[i]) + sizes[i] <= dataSize)
            std::memcpy(target, data + offsets[i], sizes[i]);
        // The block is bound even when its copy was skipped, so the shader still finds a buffer in
        // that slot.
        if (m_Stager->GetBuffer() != nullptr)
            encoder->SetBuffer(m_Stager->GetBuffer(), m_Stager->GetBindOffset(kShaderStageCompute, bindPoints[i]),
                               std::uint32_t(bindPoints[i]));
    }
}

// Sets the pipeline if the encoder lacks it, then binds textures, read-only buffers and
// random-write resources. It needs the encoder opened by SetComputeProgram and does nothing
// without it. This is the only place here where the pipeline reaches the encoder, so it must run
// before a dispatch even if there is nothing to bind.
void GfxDeviceMetal::UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures, unsigned,
                                            const std::int32_t*, unsigned bufferCount,
                                            const ComputeBufferBinding* buffers, unsigned imageCount,
                                            const ComputeImageBinding* images)
{
    MTLComputeCommandEncoder* encoder = m_Commands.GetComputeEncoder();
    if (m_CurrentComputeProgram == nullptr || encoder == nullptr)
        return;
    if (m_CurrentComputeProgram->pipeline.Get() != m_CurrentComputePipeline)
    {
        encoder->SetComputePipelineState(m_CurrentComputeProgram->pipeline.Get());
        m_CurrentComputePipeline = m_CurrentComputeProgram->pipeline.Get();
    }
    for (unsigned i = 0; textures != nullptr && i < textureCount; ++i)
        if (textures[i].textureID != 0)
            BindMetalTexture(kShaderStageCompute, textures[i].unit, textures[i].unit, textures[i].textureID);
    for (unsigned i = 0; buffers != nullptr && i < bufferCount; ++i)
        BindMetalComputeBuffer(buffers[i].bufferID, buffers[i].bindPoint, kShaderStageCompute, false);
    for (unsigned i = 0; images != nullptr && i < imageCount; ++i)
    {
        // The sign bit of unit tells the two kinds of random-write resource apart: set means a
        // texture, clear means a buffer. The slot is in the other 31 bits, so 0x80000003 is a
        // texture in slot 3 and 3 is a buffer in slot 3.
        if (images[i].unit < 0)
        {
            const int slot = int(std::uint32_t(images[i].unit) & 0x7FFFFFFFu);
            BindMetalTexture(kShaderStageCompute, slot, slot, TextureID(images[i].id));
        }
        else
        {
            // Passing true records the current command buffer as the writer of the data, which
            // later CPU access waits for.
            BindMetalComputeBuffer(ComputeBufferID(images[i].id), images[i].unit, kShaderStageCompute, true);
        }
    }
}

// Records a dispatch of x by y by z thread groups and closes the encoder. The bindings end with
// that encoder.
void GfxDeviceMetal::DispatchComputeProgram(ComputeProgramHandle handle, int x, int y, int z)
{
    ASSERT_GFX_RENDER_THREAD();
    if (handle == nullptr || handle->program == nullptr)
        return;
    const auto* program = static_cast<const ComputeProgramMetal*>(handle->program);
    if (MTLComputeCommandEncoder* encoder = m_Commands.GetComputeEncoder())
        encoder->DispatchThreadgroups(
            MTLSize{std::uint32_t(std::max(x, 0)), std::uint32_t(std::max(y, 0)), std::uint32_t(std::max(z, 0))},
            MTLSize{program->threads[0], program->threads[1], program->threads[2]});
    m_Commands.EndMetalComputeEncoder();
    m_CurrentComputePipeline = nullptr;
}

// Like DispatchComputeProgram, but the group counts are three 32-bit values found argsOffset bytes
// into the data of argsBuffer. If the buffer is missing or the counts do not fit, nothing is
// dispatched, yet the encoder is closed all the same.
void GfxDeviceMetal::DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID argsBuffer,
                                                    std::uint32_t argsOffset)
{
    if (handle == nullptr || handle->program == nullptr)
        return;
    const auto* program = static_cast<const ComputeProgramMetal*>(handle->program);
    const MTLSize size{program->threads[0], program->threads[1], program->threads[2]};
    MTLComputeCommandEncoder* encoder = m_Commands.GetComputeEncoder();
    ComputeBufferMetal* buffer = FindComputeBuffer(argsBuffer);
    // The counts take 12 bytes and must lie wholly within the data: with 16 bytes of data an
    // offset of 4 is accepted and 8 is refused. The sum is made in 64 bits so that a huge offset
    // cannot wrap.
    if (encoder != nullptr && buffer != nullptr && buffer->GetMetalBuffer() != nullptr &&
        std::uint64_t(argsOffset) + 12 <= buffer->GetDataSize())
    {
        // The offset counts from the start of the Metal buffer: the place of this storage in it,
        // then the start of the data behind the counter, then the caller's offset.
        const std::uint32_t offset = buffer->GetStorage().offset + ComputeBufferMetal::kDataOffset + argsOffset;
        if (GetGraphicsCaps().metal.hasFamily3Textures)
        {
            encoder->DispatchThreadgroupsIndirect(buffer->GetMetalBuffer(), offset, size);
        }
        else
        {
            // Without that capability the counts are taken from memory here and passed to an
            // ordinary dispatch.
            std::uint32_t groups[3];
            std::memcpy(groups, buffer->GetStorage().base + offset, sizeof(groups));
            encoder->DispatchThreadgroups(MTLSize{groups[0], groups[1], groups[2]}, size);
        }
        buffer->MarkUsed();
    }
    m_Commands.EndMetalComputeEncoder();
    m_CurrentComputePipeline = nullptr;
}

// --- compute buffers ----------------------------------------------------------------------------

ComputeBufferMetal* GfxDeviceMetal::FindComputeBuffer(ComputeBufferID buffer)
{
    auto found = m_ComputeBuffers.find(buffer);
    return found != m_ComputeBuffers.end() ? found->second.get() : nullptr;
}

// Creates the buffer under the given id, replacing one that already has it. On a refused size the
// map is not changed.
void GfxDeviceMetal::CreateComputeBuffer(ComputeBufferID id, std::size_t count, std::size_t stride, std::uint32_t flags)
{
    // The division undoes the multiplication to detect overflow: 2^62 elements of 4 bytes wrap to
    // a size of 0, and 0 / 4 is not 2^62. A stride of 0 is tested first to avoid dividing by zero.
    const std::uint64_t size = std::uint64_t(count) * std::uint64_t(stride);
    if ((stride != 0 && size / stride != count) || size > 0x7FFFFFF0ull)
    {
        ErrorStringFormat("Cannot create a compute buffer of %zu elements of %zu bytes", count, stride);
        return;
    }
    // Either of these two flag bits gives the buffer a counter, which SetComputeBufferCounterValue
    // requires.
    const bool counter = (flags & (2u | 4u)) != 0;
    m_ComputeBuffers[id] =
        std::make_unique<ComputeBufferMetal>(*m_Device, GetFrameSync(), &m_DeferredPages, id, size, counter);
}

void GfxDeviceMetal::DestroyComputeBuffer(ComputeBufferID id)
{
    m_ComputeBuffers.erase(id);
}

// Blocks until the GPU has finished the command buffer last recorded as writing the data, or the
// counter if counter is true, and then forgets that writer. It can commit the current command
// buffer and end the render pass, so encoders obtained before the call must not be used after it.
void GfxDeviceMetal::WaitForComputeBufferGpuWrite(ComputeBufferMetal& buffer, bool counter)
{
    MTLCommandBuffer* writer = counter ? buffer.GetCounterWriter() : buffer.GetDataWriter();
    if (writer == nullptr)
        return;
    // Holds a reference for the whole wait, since the status is read again after the commit.
    Ref<MTLCommandBuffer> keep(writer);
    const MTLCommandBufferStatus status = writer->GetStatus();
    // Metal can complete only a committed command buffer, so waiting on one still being recorded
    // would never return.
    if (status == MTLCommandBufferStatus::NotEnqueued || status == MTLCommandBufferStatus::Enqueued)
    {
        // The writer is the buffer being recorded: send it now and go on in a
        // new one.
        EndMetalRenderPass();
        // Cleared here so that the block further down does not commit a second time.
        buffer.SetGpuWritten(false);
        m_Commands.CommitMetalCommandBuffer(false);
        EnsureCommandBuffer();
    }
    // Read again because the commit above changes the status. A command buffer that ended in an
    // error is finished as well and needs no wait.
    const MTLCommandBufferStatus now = writer->GetStatus();
    if (now != MTLCommandBufferStatus::Completed && now != MTLCommandBufferStatus::Error)
        writer->WaitUntilCompleted();
    if (buffer.IsGpuWritten())
    {
        EndMetalRenderPass();
        m_Commands.CommitMetalCommandBuffer(true);
        EnsureCommandBuffer();
        buffer.SetGpuWritten(false);
    }
    if (counter)
        buffer.DropCounterWriter();
    else
        buffer.DropDataWriter();
}

// Overwrites the start of the buffer's data from the CPU. Input longer than the data is cut to
// fit, and shorter input leaves the rest alone.
void GfxDeviceMetal::SetComputeBufferData(ComputeBufferID id, const void* data, std::size_t size)
{
    ComputeBufferMetal* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || data == nullptr)
        return;
    // Both writers are waited for, so no recorded GPU write to the data or the counter is still
    // pending when the CPU writes.
    WaitForComputeBufferGpuWrite(*buffer, false);
    WaitForComputeBufferGpuWrite(*buffer, true);
    const std::uint64_t length = std::min<std::uint64_t>(size, buffer->GetDataSize());
    if (length == 0)
        return;
    if (std::uint8_t* target = buffer->BeginWrite(ComputeBufferMetal::kDataOffset, length))
        std::memcpy(target, data, std::size_t(length));
    buffer->EndWrite();
}

// Reads the data back, waiting for the GPU first because the copy comes straight from the buffer's
// memory. At most size bytes are written, and the destination is not touched if the buffer is
// unknown or has no CPU address.
void GfxDeviceMetal::GetComputeBufferData(ComputeBufferID id, void* destination, std::size_t size)
{
    ComputeBufferMetal* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || destination == nullptr || buffer->GetStorage().base == nullptr)
        return;
    WaitForComputeBufferGpuWrite(*buffer, false);
    const std::uint64_t length =
        std::min<std::uint64_t>(size, buffer->GetStorageSize() - ComputeBufferMetal::kDataOffset);
    std::memcpy(destination, buffer->GetStorage().base + buffer->GetStorage().offset + ComputeBufferMetal::kDataOffset,
                std::size_t(length));
}

// Sets the 4-byte counter at the very start of the storage, ahead of the data. Only the counter's
// writer is waited for, as the data is not touched.
void GfxDeviceMetal::SetComputeBufferCounterValue(ComputeBufferID id, std::uint32_t value)
{
    ComputeBufferMetal* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || !buffer->HasCounter())
        return;
    WaitForComputeBufferGpuWrite(*buffer, true);
    if (std::uint8_t* target = buffer->BeginWrite(0, 4))
        std::memcpy(target, &value, 4);
    buffer->EndWrite();
}

// Records a GPU copy of the source's counter into the destination's data, destinationOffset bytes
// in. The value is the one the counter has when the GPU reaches this command.
void GfxDeviceMetal::CopyComputeBufferCount(ComputeBufferID sourceId, ComputeBufferID destinationId,
                                            std::uint32_t destinationOffset)
{
    ComputeBufferMetal* source = FindComputeBuffer(sourceId);
    ComputeBufferMetal* destination = FindComputeBuffer(destinationId);
    if (source == nullptr || destination == nullptr || source->GetMetalBuffer() == nullptr ||
        destination->GetMetalBuffer() == nullptr || std::uint64_t(destinationOffset) + 4 > destination->GetDataSize())
        return;
    // The blit needs an encoder of its own, so any open one is ended first.
    EndMetalRenderPass();
    m_Commands.EndMetalComputeEncoder();
    if (!EnsureCommandBuffer())
        return;
    if (MTLBlitCommandEncoder* blit = GetCurrentCommandBuffer()->BlitCommandEncoder())
    {
        blit->CopyFromBuffer(source->GetMetalBuffer(), source->GetStorage().offset, destination->GetMetalBuffer(),
                             destination->GetStorage().offset + ComputeBufferMetal::kDataOffset + destinationOffset, 4);
        blit->EndEncoding();
    }
    // Makes a later GetComputeBufferData on the destination wait for this copy.
    destination->SetDataWriter(GetCurrentCommandBuffer());
}

// Binds a buffer to a slot of the compute, vertex or fragment stage. Unknown buffers and slots out
// of range are ignored, and any stage other than compute and vertex counts as fragment.
void GfxDeviceMetal::BindMetalComputeBuffer(ComputeBufferID id, int slot, int stage, bool written)
{
    ComputeBufferMetal* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || buffer->GetMetalBuffer() == nullptr || slot < 0 || slot >= kMetalBufferSlots)
        return;
    buffer->MarkUsed();
    // Shaders see the data; the counter before it is the device's.
    const std::uint32_t offset = buffer->GetStorage().offset + ComputeBufferMetal::kDataOffset;
    if (stage == kShaderStageCompute)
    {
        if (MTLComputeCommandEncoder* encoder = m_Commands.GetComputeEncoder())
            encoder->SetBuffer(buffer->GetMetalBuffer(), offset, std::uint32_t(slot));
    }
    else if (MTLRenderCommandEncoder* encoder = m_Commands.GetRenderEncoder())
    {
        if (stage == kShaderStageVertex)
            encoder->SetVertexBuffer(buffer->GetMetalBuffer(), offset, std::uint32_t(slot));
        else
            encoder->SetFragmentBuffer(buffer->GetMetalBuffer(), offset, std::uint32_t(slot));
    }
    if (written)
        buffer->SetDataWriter(GetCurrentCommandBuffer());
    // Recorded for read-only bindings too, so setting the counter later waits for every command
    // buffer that was last to bind this buffer.
    if (buffer->HasCounter())
        buffer->SetCounterWriter(GetCurrentCommandBuffer());
}

// --- random-write targets ---------------------------------------------------------------------

void GfxDeviceMetal::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    // The cast turns negative indices into large values, so one comparison limits the index to 0
    // to 7.
    if (std::uint32_t(index) > 7)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // The highest index used since the last clear. It only grows until ClearRandomWriteTargets
    // resets it.
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteTextures[index] = texture;
    // An index holds either a texture or a buffer, so setting one kind clears the other.
    m_RandomWriteBuffers[index] = 0;
}

void GfxDeviceMetal::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (std::uint32_t(index) > 7)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteBuffers[index] = buffer;
    m_RandomWriteTextures[index] = 0;
}

void GfxDeviceMetal::ClearRandomWriteTargets()
{
    std::fill(std::begin(m_RandomWriteTextures), std::end(m_RandomWriteTextures), TextureID(0));
    std::fill(std::begin(m_RandomWriteBuffers), std::end(m_RandomWriteBuffers), ComputeBufferID(0));
    // With -1 for no targets, the first index set, even 0, becomes the highest.
    m_RandomWriteHighest = -1;
}

// --- native pointers ----------------------------------------------------------------------------

void* GfxDeviceMetal::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    auto* metalBuffer = static_cast<BufferMetal*>(buffer);
    // Marked as used because the caller may employ the Metal buffer in ways the device does not
    // see. No reference is added for the caller here.
    metalBuffer->MarkUsed();
    return metalBuffer->GetMetalBuffer();
}

void* GfxDeviceMetal::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    // Vertex and index buffers are both BufferMetal objects, so the same cast serves.
    return GetNativeVertexBufferPointer(buffer);
}

// Gives the whole Metal buffer, without the offset at which this buffer's data begins in it.
void* GfxDeviceMetal::GetNativeComputeBufferPointer(ComputeBufferID id)
{
    ComputeBufferMetal* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || buffer->GetMetalBuffer() == nullptr)
        return nullptr;
    buffer->MarkUsed();
    return buffer->GetMetalBuffer();
}
