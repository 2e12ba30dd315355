/*
 * Records Metal-style commands in memory and runs them later, when the command buffer is executed.
 * A command buffer hands out one encoder at a time; setters change the encoder's current state,
 * and draws, dispatches and copies are appended to its pass. EndEncoding moves the pass into the
 * command buffer, Commit submits the buffer to the device, and Execute runs the passes, presents
 * the drawables and calls the handlers. Calls that fail a check are reported through the device's
 * RecordValidationError and record nothing, except that Commit ends an open encoder and goes on.
 */
#include "Platform/Metal/MetalCommands.h"

#include <cstring>
#include <string>

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalExecution.h"
#include "Platform/Metal/MetalLayer.h"

namespace metal
{

// Fills every slot with a descriptor, so callers can set fields without creating one first. A slot
// whose texture is left empty counts as unused when the encoder is made.
MTLRenderPassDescriptor::MTLRenderPassDescriptor()
    : depthAttachment(Ref<MTLRenderPassDepthAttachmentDescriptor>::Adopt(new MTLRenderPassDepthAttachmentDescriptor())),
      stencilAttachment(
          Ref<MTLRenderPassStencilAttachmentDescriptor>::Adopt(new MTLRenderPassStencilAttachmentDescriptor()))
{
    for (auto& attachment : colorAttachments)
        attachment = Ref<MTLRenderPassColorAttachmentDescriptor>::Adopt(new MTLRenderPassColorAttachmentDescriptor());
}

// --- encoders ------------------------------------------------------------------------------

void MTLCommandEncoder::EndEncoding()
{
    // A second call is reported and stops here; otherwise it would hand an extra, empty pass to
    // the command buffer.
    if (!CheckOpen("endEncoding"))
        return;
    // Set before Finish gives the pass away, so that from here on the recording calls fail
    // CheckOpen and cannot write into a pass that has been moved out.
    m_Ended = true;
    Finish();
}

// Reports the misuse itself under the name of the call, so callers just return on false and must
// not report again.
bool MTLCommandEncoder::CheckOpen(const char* call) const
{
    if (!m_Ended)
        return true;
    m_CommandBuffer->GetDevice()->RecordValidationError(std::string(call) + ": the encoder has already ended");
    return false;
}

// Tests for an ended encoder first, so one bad call gives one message. The limit is exclusive
// while the message names the highest valid index: with a limit of 4, index 4 is refused as "index
// 4 above the limit 3".
bool MTLCommandEncoder::CheckIndex(uint32_t index, uint32_t limit, const char* call) const
{
    if (!CheckOpen(call))
        return false;
    if (index < limit)
        return true;
    m_CommandBuffer->GetDevice()->RecordValidationError(std::string(call) + ": index " + std::to_string(index) +
                                                        " above the limit " + std::to_string(limit - 1));
    return false;
}

// Copies the bytes into the binding, so the caller may reuse or free its memory as soon as the
// setter returns. The binding has no buffer and offset 0; a length of 0 gives an empty copy.
BufferBinding MTLCommandEncoder::InlineBytes(const void* bytes, uint32_t length)
{
    auto* begin = static_cast<const uint8_t*>(bytes);
    return BufferBinding{{}, 0, std::vector<uint8_t>(begin, begin + length)};
}

MTLRenderCommandEncoder::MTLRenderCommandEncoder(MTLCommandBuffer* buffer, RenderPassRecord pass)
    : MTLCommandEncoder(buffer), m_Pass(std::move(pass))
{
    // The viewport starts as the whole of the first attachment.
    for (const AttachmentRecord* attachment : {&m_Pass.colorAttachments[0], &m_Pass.depthAttachment})
        if (attachment->texture)
        {
            // Sizes are read from the storage, not from the texture, so the attachment's level
            // must first be turned into a level of that storage. A 256 by 128 storage drawn at its
            // level 1 starts with a viewport of 128 by 64.
            const auto& storage = *attachment->texture->GetStorage();
            uint32_t level = attachment->texture->StorageLevel(attachment->level);
            m_State.viewport =
                MTLViewport{0, 0, double(storage.LevelWidth(level)), double(storage.LevelHeight(level)), 0, 1};
            // Colour attachment 0 wins over depth; without the break a depth texture would
            // overwrite the viewport just set.
            break;
        }
}

// Like the other setters, this changes the current state only. Draws recorded earlier keep the
// pipeline they were recorded with, and the state stays in force for later draws until it is set
// again or encoding ends.
void MTLRenderCommandEncoder::SetRenderPipelineState(MTLRenderPipelineState* state)
{
    if (CheckOpen("setRenderPipelineState"))
        m_State.pipeline = state;
}

void MTLRenderCommandEncoder::SetDepthStencilState(MTLDepthStencilState* state)
{
    if (CheckOpen("setDepthStencilState"))
        m_State.depthStencil = state;
}

// Replaces the whole binding, including inline bytes left at this index by SetVertexBytes.
void MTLRenderCommandEncoder::SetVertexBuffer(MTLBuffer* buffer, uint32_t offset, uint32_t index)
{
    if (CheckIndex(index, kMaxBufferArguments, "setVertexBuffer"))
        m_State.vertexBuffers[index] = BufferBinding{buffer, offset, {}};
}

// Moves the offset and leaves the rest of the binding alone, so one buffer can serve many draws:
// bind it once, then change the offset before each draw.
void MTLRenderCommandEncoder::SetVertexBufferOffset(uint32_t offset, uint32_t index)
{
    if (CheckIndex(index, kMaxBufferArguments, "setVertexBufferOffset"))
        m_State.vertexBuffers[index].offset = offset;
}

// Takes the place of a buffer bound at the same index. The copied bytes are part of the state, so
// each draw recorded while they are bound carries its own copy; large data costs memory per draw.
void MTLRenderCommandEncoder::SetVertexBytes(const void* bytes, uint32_t length, uint32_t index)
{
    if (CheckIndex(index, kMaxBufferArguments, "setVertexBytes"))
        m_State.vertexBuffers[index] = InlineBytes(bytes, length);
}

void MTLRenderCommandEncoder::SetFragmentBuffer(MTLBuffer* buffer, uint32_t offset, uint32_t index)
{
    if (CheckIndex(index, kMaxBufferArguments, "setFragmentBuffer"))
        m_State.fragmentBuffers[index] = BufferBinding{buffer, offset, {}};
}

void MTLRenderCommandEncoder::SetFragmentBufferOffset(uint32_t offset, uint32_t index)
{
    if (CheckIndex(index, kMaxBufferArguments, "setFragmentBufferOffset"))
        m_State.fragmentBuffers[index].offset = offset;
}

void MTLRenderCommandEncoder::SetFragmentBytes(const void* bytes, uint32_t length, uint32_t index)
{
    if (CheckIndex(index, kMaxBufferArguments, "setFragmentBytes"))
        m_State.fragmentBuffers[index] = InlineBytes(bytes, length);
}

void MTLRenderCommandEncoder::SetVertexTexture(MTLTexture* texture, uint32_t index)
{
    if (CheckIndex(index, kMaxTextureArguments, "setVertexTexture"))
        m_State.vertexTextures[index] = texture;
}

void MTLRenderCommandEncoder::SetFragmentTexture(MTLTexture* texture, uint32_t index)
{
    if (CheckIndex(index, kMaxTextureArguments, "setFragmentTexture"))
        m_State.fragmentTextures[index] = texture;
}

void MTLRenderCommandEncoder::SetVertexSamplerState(MTLSamplerState* sampler, uint32_t index)
{
    if (CheckIndex(index, kMaxSamplerArguments, "setVertexSamplerState"))
        m_State.vertexSamplers[index] = sampler;
}

void MTLRenderCommandEncoder::SetFragmentSamplerState(MTLSamplerState* sampler, uint32_t index)
{
    if (CheckIndex(index, kMaxSamplerArguments, "setFragmentSamplerState"))
        m_State.fragmentSamplers[index] = sampler;
}

void MTLRenderCommandEncoder::SetViewport(const MTLViewport& viewport)
{
    if (CheckOpen("setViewport"))
        m_State.viewport = viewport;
}

void MTLRenderCommandEncoder::SetScissorRect(const MTLScissorRect& rect)
{
    if (CheckOpen("setScissorRect"))
        m_State.scissor = rect;
}

void MTLRenderCommandEncoder::SetCullMode(MTLCullMode mode)
{
    if (CheckOpen("setCullMode"))
        m_State.cullMode = mode;
}

void MTLRenderCommandEncoder::SetFrontFacingWinding(MTLWinding winding)
{
    if (CheckOpen("setFrontFacingWinding"))
        m_State.frontFacingWinding = winding;
}

void MTLRenderCommandEncoder::SetTriangleFillMode(MTLTriangleFillMode mode)
{
    if (CheckOpen("setTriangleFillMode"))
        m_State.triangleFillMode = mode;
}

void MTLRenderCommandEncoder::SetDepthBias(float depthBias, float slopeScale, float clamp)
{
    if (!CheckOpen("setDepthBias"))
        return;
    m_State.depthBias = depthBias;
    m_State.depthSlopeScale = slopeScale;
    m_State.depthBiasClamp = clamp;
}

void MTLRenderCommandEncoder::SetStencilReferenceValue(uint32_t value)
{
    // The open check is left to the two-value call, so an ended encoder is reported once.
    SetStencilReferenceValues(value, value);
}

void MTLRenderCommandEncoder::SetStencilReferenceValues(uint32_t front, uint32_t back)
{
    if (!CheckOpen("setStencilReferenceValue"))
        return;
    m_State.frontStencilReference = front;
    m_State.backStencilReference = back;
}

void MTLRenderCommandEncoder::SetBlendColor(float red, float green, float blue, float alpha)
{
    if (CheckOpen("setBlendColor"))
        m_State.blendColor = MTLClearColor{red, green, blue, alpha};
}

// Gate for the four draw calls. A pipeline is the one piece of state a draw must have; setting a
// null pipeline later makes the following draws fail here again.
bool MTLRenderCommandEncoder::CheckDraw(const char* call) const
{
    if (!CheckOpen(call))
        return false;
    if (m_State.pipeline)
        return true;
    GetCommandBuffer()->GetDevice()->RecordValidationError(std::string(call) + ": no render pipeline state is set");
    return false;
}

// Copies the current state into the draw, which is what lets a later setter leave earlier draws
// untouched. The state must be copied and not moved, because the next draw builds on it.
void MTLRenderCommandEncoder::Record(DrawRecord draw)
{
    draw.state = m_State;
    m_Pass.draws.push_back(std::move(draw));
}

void MTLRenderCommandEncoder::DrawPrimitives(MTLPrimitiveType type, uint32_t vertexStart, uint32_t vertexCount,
                                             uint32_t instanceCount, uint32_t baseInstance)
{
    // Counts and starts are recorded as given, zero included; they are not compared with the bound
    // vertex buffers here.
    if (!CheckDraw("drawPrimitives"))
        return;
    DrawRecord draw;
    draw.kind = DrawRecord::Kind::Primitives;
    draw.primitiveType = type;
    draw.vertexStart = vertexStart;
    draw.vertexCount = vertexCount;
    draw.instanceCount = instanceCount;
    draw.baseInstance = baseInstance;
    Record(std::move(draw));
}

void MTLRenderCommandEncoder::DrawPrimitivesIndirect(MTLPrimitiveType type, MTLBuffer* indirectBuffer,
                                                     uint32_t indirectBufferOffset)
{
    if (!CheckDraw("drawPrimitives:indirectBuffer"))
        return;
    // The arguments are four 32-bit values, 16 bytes, at a multiple of 4. In a 64-byte buffer
    // offset 48 fits and 52 does not (68 > 64). The sum is made in 64 bits, since in 32 bits an
    // offset of 4294967288 plus 16 would wrap to 8 and pass.
    if (!indirectBuffer || indirectBufferOffset % 4 ||
        uint64_t(indirectBufferOffset) + 16 > indirectBuffer->GetLength())
    {
        GetCommandBuffer()->GetDevice()->RecordValidationError(
            "drawPrimitives:indirectBuffer: the arguments lie outside the indirect buffer");
        return;
    }
    DrawRecord draw;
    draw.kind = DrawRecord::Kind::PrimitivesIndirect;
    draw.primitiveType = type;
    // Only the place of the arguments is recorded. Their values are not read while encoding, so
    // earlier work in the same command buffer can still write them.
    draw.indirectBuffer = indirectBuffer;
    draw.indirectBufferOffset = indirectBufferOffset;
    Record(std::move(draw));
}

void MTLRenderCommandEncoder::DrawIndexedPrimitives(MTLPrimitiveType type, uint32_t indexCount, MTLIndexType indexType,
                                                    MTLBuffer* indexBuffer, uint32_t indexBufferOffset,
                                                    uint32_t instanceCount, int32_t baseVertex, uint32_t baseInstance)
{
    if (!CheckDraw("drawIndexedPrimitives"))
        return;
    // Being 64 bits wide, this also makes the range sum below 64 bits wide, so a large index count
    // cannot wrap around.
    uint64_t indexSize = indexType == MTLIndexType::UInt16 ? 2 : 4;
    // The null test must come first, as the range test reads the buffer's length. With 16-bit
    // indices at offset 6 in a 64-byte buffer, 29 indices end at 64 and fit, while 30 end at 66
    // and are refused. The index values themselves are not looked at.
    if (!indexBuffer || indexBufferOffset % indexSize ||
        indexBufferOffset + indexSize * indexCount > indexBuffer->GetLength())
    {
        GetCommandBuffer()->GetDevice()->RecordValidationError(
            "drawIndexedPrimitives: the indices lie outside the index buffer");
        return;
    }
    DrawRecord draw;
    draw.kind = DrawRecord::Kind::IndexedPrimitives;
    draw.primitiveType = type;
    draw.indexCount = indexCount;
    draw.indexType = indexType;
    draw.indexBuffer = indexBuffer;
    draw.indexBufferOffset = indexBufferOffset;
    draw.instanceCount = instanceCount;
    draw.baseVertex = baseVertex;
    draw.baseInstance = baseInstance;
    Record(std::move(draw));
}

void MTLRenderCommandEncoder::DrawIndexedPrimitivesIndirect(MTLPrimitiveType type, MTLIndexType indexType,
                                                            MTLBuffer* indexBuffer, uint32_t indexBufferOffset,
                                                            MTLBuffer* indirectBuffer, uint32_t indirectBufferOffset)
{
    if (!CheckDraw("drawIndexedPrimitives:indirectBuffer"))
        return;
    // Indexed arguments are five 32-bit values, hence 20 bytes. The index count is among them and
    // so unknown at this point, which is why the index range is not tested as it is in
    // DrawIndexedPrimitives.
    if (!indexBuffer || !indirectBuffer || indirectBufferOffset % 4 ||
        uint64_t(indirectBufferOffset) + 20 > indirectBuffer->GetLength())
    {
        GetCommandBuffer()->GetDevice()->RecordValidationError(
            "drawIndexedPrimitives:indirectBuffer: missing buffers or arguments outside the indirect buffer");
        return;
    }
    DrawRecord draw;
    draw.kind = DrawRecord::Kind::IndexedPrimitivesIndirect;
    draw.primitiveType = type;
    draw.indexType = indexType;
    draw.indexBuffer = indexBuffer;
    draw.indexBufferOffset = indexBufferOffset;
    draw.indirectBuffer = indirectBuffer;
    draw.indirectBufferOffset = indirectBufferOffset;
    Record(std::move(draw));
}

void MTLRenderCommandEncoder::Finish()
{
    // Gives up the pass for good; the command buffer owns the recorded draws from here on.
    GetCommandBuffer()->EncoderEnded(this, std::move(m_Pass));
    // The encoder object lives on in the command buffer's list, so it is emptied here: a
    // moved-from pass has no defined content, and the current state would otherwise keep its
    // bindings and inline bytes until the command buffer goes.
    m_Pass = {};
    m_State = {};
}

void MTLComputeCommandEncoder::SetComputePipelineState(MTLComputePipelineState* state)
{
    if (CheckOpen("setComputePipelineState"))
        m_State.pipeline = state;
}

// The binding rules match those of the render encoder, with one set of buffers, textures and
// samplers instead of separate vertex and fragment sets.
void MTLComputeCommandEncoder::SetBuffer(MTLBuffer* buffer, uint32_t offset, uint32_t index)
{
    if (CheckIndex(index, kMaxBufferArguments, "setBuffer"))
        m_State.buffers[index] = BufferBinding{buffer, offset, {}};
}

void MTLComputeCommandEncoder::SetBufferOffset(uint32_t offset, uint32_t index)
{
    if (CheckIndex(index, kMaxBufferArguments, "setBufferOffset"))
        m_State.buffers[index].offset = offset;
}

void MTLComputeCommandEncoder::SetBytes(const void* bytes, uint32_t length, uint32_t index)
{
    if (CheckIndex(index, kMaxBufferArguments, "setBytes"))
        m_State.buffers[index] = InlineBytes(bytes, length);
}

void MTLComputeCommandEncoder::SetTexture(MTLTexture* texture, uint32_t index)
{
    if (CheckIndex(index, kMaxTextureArguments, "setTexture"))
        m_State.textures[index] = texture;
}

void MTLComputeCommandEncoder::SetSamplerState(MTLSamplerState* sampler, uint32_t index)
{
    if (CheckIndex(index, kMaxSamplerArguments, "setSamplerState"))
        m_State.samplers[index] = sampler;
}

void MTLComputeCommandEncoder::DispatchThreadgroups(const MTLSize& threadgroups, const MTLSize& threadsPerThreadgroup)
{
    if (!CheckOpen("dispatchThreadgroups"))
        return;
    if (!m_State.pipeline)
    {
        GetCommandBuffer()->GetDevice()->RecordValidationError(
            "dispatchThreadgroups: no compute pipeline state is set");
        return;
    }
    // The empty buffer and the 0 fill the indirect fields, marking a dispatch whose counts are
    // given directly. The state is copied, so later setters do not reach this dispatch.
    m_Pass.dispatches.push_back(DispatchRecord{threadgroups, threadsPerThreadgroup, {}, 0, m_State});
}

void MTLComputeCommandEncoder::DispatchThreadgroupsIndirect(MTLBuffer* indirectBuffer, uint32_t indirectBufferOffset,
                                                            const MTLSize& threadsPerThreadgroup)
{
    if (!CheckOpen("dispatchThreadgroupsWithIndirectBuffer"))
        return;
    // The arguments are three 32-bit threadgroup counts, 12 bytes: a 12-byte buffer accepts offset
    // 0, while offset 4 would end at 16. A missing pipeline shares the message with a bad range.
    if (!m_State.pipeline || !indirectBuffer || indirectBufferOffset % 4 ||
        uint64_t(indirectBufferOffset) + 12 > indirectBuffer->GetLength())
    {
        GetCommandBuffer()->GetDevice()->RecordValidationError(
            "dispatchThreadgroupsWithIndirectBuffer: no pipeline state, or arguments outside the indirect buffer");
        return;
    }
    // The direct counts stay empty because they come from the buffer when the dispatch runs; the
    // threadgroup size is still given by the caller.
    m_Pass.dispatches.push_back(
        DispatchRecord{{}, threadsPerThreadgroup, indirectBuffer, indirectBufferOffset, m_State});
}

void MTLComputeCommandEncoder::Finish()
{
    GetCommandBuffer()->EncoderEnded(this, std::move(m_Pass));
    m_Pass = {};
    m_State = {};
}

namespace
{

// Decides whether texels can be copied as raw bytes, without conversion. Formats of different
// kinds may match, such as RGBA8Unorm and R32Float with 4 bytes per texel each. BC1 and RGBA16Uint
// both use 8 bytes per block but do not match, as one block covers 4 by 4 texels and the other a
// single one.
bool SameBlocks(MTLPixelFormat a, MTLPixelFormat b)
{
    const PixelFormatInfo& x = GetPixelFormatInfo(a);
    const PixelFormatInfo& y = GetPixelFormatInfo(b);
    return x.bytesPerBlock == y.bytesPerBlock && x.blockWidth == y.blockWidth && x.blockHeight == y.blockHeight;
}

}  // namespace

void MTLBlitCommandEncoder::CopyFromTexture(MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel,
                                            MTLOrigin sourceOrigin, MTLSize sourceSize, MTLTexture* destination,
                                            uint32_t destinationSlice, uint32_t destinationLevel,
                                            MTLOrigin destinationOrigin)
{
    if (!CheckOpen("copyFromTexture"))
        return;
    MTLDevice* device = GetCommandBuffer()->GetDevice();
    // The chain stops at the first fault, and its order matters: the null test guards the calls
    // after it. Both regions are tested with the source size, since a copy does not scale.
    std::string fault;
    if (!source || !destination)
        fault = "a texture is missing";
    else if (!SameBlocks(source->GetPixelFormat(), destination->GetPixelFormat()))
        fault = "the pixel formats differ in texel size";
    else if (source->GetSampleCount() != destination->GetSampleCount())
        fault = "the sample counts differ";
    else if (std::string f = source->RegionFault({sourceOrigin, sourceSize}, sourceLevel, sourceSlice); !f.empty())
        fault = "source: " + f;
    else if (std::string g =
                 destination->RegionFault({destinationOrigin, sourceSize}, destinationLevel, destinationSlice);
             !g.empty())
        fault = "destination: " + g;
    if (!fault.empty())
    {
        device->RecordValidationError("copyFromTexture: " + fault);
        return;
    }
    // Nothing is copied yet. The parameters are stored, and the texels are read when the pass
    // executes, so they include what earlier passes wrote.
    m_Pass.commands.push_back(CopyTextureRecord{source, sourceSlice, sourceLevel, sourceOrigin, sourceSize, destination,
                                                destinationSlice, destinationLevel, destinationOrigin});
}

void MTLBlitCommandEncoder::CopyFromBuffer(MTLBuffer* source, uint32_t sourceOffset, uint32_t sourceBytesPerRow,
                                           uint32_t sourceBytesPerImage, MTLSize sourceSize, MTLTexture* destination,
                                           uint32_t destinationSlice, uint32_t destinationLevel,
                                           MTLOrigin destinationOrigin)
{
    if (!CheckOpen("copyFromBuffer"))
        return;
    // The span is compared with the bytes left after the offset. Clamping the offset to the length
    // keeps the unsigned subtraction from wrapping: with a length of 256, offset 100 leaves 156
    // bytes, and offset 300 leaves 0 instead of a huge number.
    std::string fault;
    if (!source || !destination)
        fault = "a buffer or texture is missing";
    else if (std::string f =
                 destination->RegionFault({destinationOrigin, sourceSize}, destinationLevel, destinationSlice);
             !f.empty())
        fault = "destination: " + f;
    else if (BufferSpan(destination->GetPixelFormat(), sourceSize, sourceBytesPerRow, sourceBytesPerImage) >
             source->GetLength() - std::min<uint64_t>(sourceOffset, source->GetLength()))
        fault = "the texels lie outside the source buffer";
    if (!fault.empty())
    {
        GetCommandBuffer()->GetDevice()->RecordValidationError("copyFromBuffer: " + fault);
        return;
    }
    m_Pass.commands.push_back(CopyBufferToTextureRecord{source, sourceOffset, sourceBytesPerRow, sourceBytesPerImage,
                                                        sourceSize, destination, destinationSlice, destinationLevel,
                                                        destinationOrigin});
}

void MTLBlitCommandEncoder::CopyFromTexture(MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel,
                                            MTLOrigin sourceOrigin, MTLSize sourceSize, MTLBuffer* destination,
                                            uint32_t destinationOffset, uint32_t destinationBytesPerRow,
                                            uint32_t destinationBytesPerImage)
{
    if (!CheckOpen("copyFromTexture:toBuffer"))
        return;
    // Mirrors the copy from a buffer, with the region test on the source and the span test on the
    // destination. A multisampled source is refused because a buffer row has no place for several
    // samples per texel.
    std::string fault;
    if (!source || !destination)
        fault = "a texture or buffer is missing";
    else if (source->GetSampleCount() > 1)
        fault = "a multisampled source";
    else if (std::string f = source->RegionFault({sourceOrigin, sourceSize}, sourceLevel, sourceSlice); !f.empty())
        fault = "source: " + f;
    else if (BufferSpan(source->GetPixelFormat(), sourceSize, destinationBytesPerRow, destinationBytesPerImage) >
             destination->GetLength() - std::min<uint64_t>(destinationOffset, destination->GetLength()))
        fault = "the texels lie outside the destination buffer";
    if (!fault.empty())
    {
        GetCommandBuffer()->GetDevice()->RecordValidationError("copyFromTexture:toBuffer: " + fault);
        return;
    }
    m_Pass.commands.push_back(CopyTextureToBufferRecord{source, sourceSlice, sourceLevel, sourceOrigin, sourceSize,
                                                        destination, destinationOffset, destinationBytesPerRow,
                                                        destinationBytesPerImage});
}

void MTLBlitCommandEncoder::CopyFromBuffer(MTLBuffer* source, uint32_t sourceOffset, MTLBuffer* destination,
                                           uint32_t destinationOffset, uint32_t size)
{
    if (!CheckOpen("copyFromBuffer:toBuffer"))
        return;
    // Sums are made in 64 bits, so offset plus size cannot wrap past the test. A size of 0 passes
    // as long as both offsets are within their buffers, the very end included.
    if (!source || !destination || uint64_t(sourceOffset) + size > source->GetLength() ||
        uint64_t(destinationOffset) + size > destination->GetLength())
    {
        GetCommandBuffer()->GetDevice()->RecordValidationError(
            "copyFromBuffer:toBuffer: a buffer is missing or the range lies outside it");
        return;
    }
    m_Pass.commands.push_back(CopyBufferRecord{source, sourceOffset, destination, destinationOffset, size});
}

void MTLBlitCommandEncoder::FillBuffer(MTLBuffer* buffer, uint32_t offset, uint32_t length, uint8_t value)
{
    if (!CheckOpen("fillBuffer"))
        return;
    // The range may end exactly at the buffer's length: offset 192 with length 64 fits a 256-byte
    // buffer, offset 193 does not.
    if (!buffer || uint64_t(offset) + length > buffer->GetLength())
    {
        GetCommandBuffer()->GetDevice()->RecordValidationError("fillBuffer: the range lies outside the buffer");
        return;
    }
    m_Pass.commands.push_back(FillBufferRecord{buffer, offset, length, value});
}

void MTLBlitCommandEncoder::GenerateMipmapsForTexture(MTLTexture* texture)
{
    if (!CheckOpen("generateMipmapsForTexture"))
        return;
    // The null test protects the two that follow. The number of levels is not tested, so a texture
    // with a single level is recorded as well.
    if (!texture || GetPixelFormatInfo(texture->GetPixelFormat()).compressed || texture->GetSampleCount() > 1)
    {
        GetCommandBuffer()->GetDevice()->RecordValidationError(
            "generateMipmapsForTexture: needs an uncompressed, single-sampled texture");
        return;
    }
    m_Pass.commands.push_back(GenerateMipmapsRecord{texture});
}

void MTLBlitCommandEncoder::Finish()
{
    // Blit commands carry their own parameters, so there is no current state to reset besides the
    // pass.
    GetCommandBuffer()->EncoderEnded(this, std::move(m_Pass));
    m_Pass = {};
}

// --- command buffers -----------------------------------------------------------------------

MTLCommandBuffer::MTLCommandBuffer(MTLCommandQueue* queue) : MTLDeviceChild(queue->GetDevice()), m_Queue(queue)
{
    // Held until the destructor, so the queue outlives its command buffers even if the caller
    // drops it early. This pairs with exactly one Release.
    m_Queue->Retain();
}

MTLCommandBuffer::~MTLCommandBuffer()
{
    m_Queue->Release();
}

MTLCommandBufferStatus MTLCommandBuffer::GetStatus() const
{
    // The status is written while the buffer executes, which may be on another thread than the
    // reader's, hence the lock.
    std::lock_guard<std::mutex> guard(m_StatusLock);
    return m_Status;
}

// Allows one open encoder at a time, which is what makes the order of passes well defined. A
// committed buffer is reported as such before an open encoder is considered.
bool MTLCommandBuffer::CheckCanEncode(const char* call) const
{
    const char* fault = m_Committed     ? "the command buffer is committed"
                        : m_OpenEncoder ? "another encoder of the command buffer is still open"
                                        : nullptr;
    if (!fault)
        return true;
    GetDevice()->RecordValidationError(std::string(call) + ": " + fault);
    return false;
}

namespace
{

// Copies the settings out of the descriptor, so the caller may change or reuse it once the encoder
// exists. Clear values are not part of this common descriptor type; the caller adds them for
// colour, depth and stencil.
AttachmentRecord RecordAttachment(const MTLRenderPassAttachmentDescriptor& d)
{
    AttachmentRecord record;
    record.texture = d.texture;
    record.level = d.level;
    record.slice = d.slice;
    record.depthPlane = d.depthPlane;
    record.loadAction = d.loadAction;
    record.storeAction = d.storeAction;
    record.resolveTexture = d.resolveTexture;
    record.resolveLevel = d.resolveLevel;
    record.resolveSlice = d.resolveSlice;
    record.resolveDepthPlane = d.resolveDepthPlane;
    return record;
}

// Why an attachment cannot be rendered to, or "".
std::string AttachmentFault(const AttachmentRecord& a)
{
    // An unused slot is no fault; whether the pass has a texture at all is decided by the caller.
    if (!a.texture)
        return {};
    const MTLTexture& t = *a.texture;
    // A 3D texture is addressed by depth plane, so its slice is ignored and 0 is tested instead.
    // Depth halves per level but stays at least 1: a depth of 16 at level 2 has planes 0 to 3, and
    // a depth of 4 at level 3 still has plane 0. The level is tested first, so the shift runs only
    // for a level that exists.
    if (!t.HasLevelAndSlice(a.level, t.GetTextureType() == MTLTextureType::Type3D ? 0 : a.slice) ||
        (t.GetTextureType() == MTLTextureType::Type3D && a.depthPlane >= std::max(1u, t.GetDepth() >> a.level)))
        return "level, slice or depth plane outside the texture";
    if (GetPixelFormatInfo(t.GetPixelFormat()).compressed)
        return "a compressed texture cannot be rendered to";
    bool resolves = a.storeAction == MTLStoreAction::MultisampleResolve ||
                    a.storeAction == MTLStoreAction::StoreAndMultisampleResolve;
    if (resolves && !a.resolveTexture)
        return "a resolving store action without a resolve texture";
    // Resolving turns several samples into one, so for example a 4-sample texture may resolve into
    // a 1-sample one but not the reverse. The test above has made sure that the resolve texture
    // exists before it is used here.
    if (resolves && (t.GetSampleCount() < 2 || a.resolveTexture->GetSampleCount() != 1 ||
                     !a.resolveTexture->HasLevelAndSlice(a.resolveLevel, a.resolveSlice)))
        return "a resolve needs a multisampled texture and a single-sampled resolve level and slice";
    return {};
}

}  // namespace

MTLRenderCommandEncoder* MTLCommandBuffer::RenderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor)
{
    if (!CheckCanEncode("renderCommandEncoderWithDescriptor"))
        return nullptr;
    if (!descriptor)
    {
        GetDevice()->RecordValidationError("renderCommandEncoderWithDescriptor: no descriptor");
        return nullptr;
    }
    RenderPassRecord pass;
    pass.label = descriptor->GetLabel();
    bool anyTexture = false;
    std::string fault;
    // Checks one attachment and passes its record through. Only the first fault is kept, though
    // the remaining slots are still visited, so the message names the earliest slot in the order
    // colour, depth, stencil.
    auto take = [&](AttachmentRecord record, const char* what) {
        std::string f = AttachmentFault(record);
        if (!f.empty() && fault.empty())
            fault = std::string(what) + ": " + f;
        anyTexture |= static_cast<bool>(record.texture);
        return record;
    };
    for (uint32_t i = 0; i < kMaxColorAttachments; ++i)
        if (const auto& color = descriptor->colorAttachments[i])
        {
            pass.colorAttachments[i] = take(RecordAttachment(*color), "colour attachment");
            pass.colorAttachments[i].clearColor = color->clearColor;
        }
    if (const auto& depth = descriptor->depthAttachment)
    {
        pass.depthAttachment = take(RecordAttachment(*depth), "depth attachment");
        pass.depthAttachment.clearDepth = depth->clearDepth;
    }
    if (const auto& stencil = descriptor->stencilAttachment)
    {
        pass.stencilAttachment = take(RecordAttachment(*stencil), "stencil attachment");
        pass.stencilAttachment.clearStencil = stencil->clearStencil;
    }
    // The constructor gives every slot a descriptor, so having descriptors proves nothing; a
    // texture must have been seen in at least one of them.
    if (fault.empty() && !anyTexture)
        fault = "the pass has no attachment";
    if (!fault.empty())
    {
        GetDevice()->RecordValidationError("renderCommandEncoderWithDescriptor: " + fault);
        return nullptr;
    }
    auto encoder = Ref<MTLRenderCommandEncoder>::Adopt(new MTLRenderCommandEncoder(this, std::move(pass)));
    // A plain pointer that marks the encoder as open; EncoderEnded clears it.
    m_OpenEncoder = encoder.Get();
    // The list keeps the encoder alive as long as the command buffer, so the returned pointer is
    // borrowed. A call made after EndEncoding therefore still reaches a live object and gets a
    // validation error.
    m_Encoders.push_back(Ref<MTLCommandEncoder>(encoder.Get()));
    return encoder.Get();
}

MTLComputeCommandEncoder* MTLCommandBuffer::ComputeCommandEncoder()
{
    if (!CheckCanEncode("computeCommandEncoder"))
        return nullptr;
    auto encoder = Ref<MTLComputeCommandEncoder>::Adopt(new MTLComputeCommandEncoder(this));
    // From here until EndEncoding, requests for another encoder return null.
    m_OpenEncoder = encoder.Get();
    m_Encoders.push_back(Ref<MTLCommandEncoder>(encoder.Get()));
    return encoder.Get();
}

MTLBlitCommandEncoder* MTLCommandBuffer::BlitCommandEncoder()
{
    if (!CheckCanEncode("blitCommandEncoder"))
        return nullptr;
    auto encoder = Ref<MTLBlitCommandEncoder>::Adopt(new MTLBlitCommandEncoder(this));
    m_OpenEncoder = encoder.Get();
    m_Encoders.push_back(Ref<MTLCommandEncoder>(encoder.Get()));
    return encoder.Get();
}

// Called from an encoder's Finish. As one encoder is open at a time, passes line up in the order
// the encoders were made. A pass without commands is kept too, so a render pass that merely clears
// its attachments still gets executed.
void MTLCommandBuffer::EncoderEnded(MTLCommandEncoder* encoder, PassRecord pass)
{
    if (m_OpenEncoder == encoder)
        m_OpenEncoder = nullptr;
    m_Passes.push_back(std::move(pass));
}

// May be called while an encoder is open. The place of the call among the passes does not matter,
// because Execute presents the drawables after the last pass; a null drawable is ignored.
void MTLCommandBuffer::PresentDrawable(CAMetalDrawable* drawable)
{
    if (m_Committed)
    {
        GetDevice()->RecordValidationError("presentDrawable: the command buffer is committed");
        return;
    }
    if (drawable)
        m_Drawables.push_back(Ref<CAMetalDrawable>(drawable));
}

// Refused after Commit, because Execute walks the handler list and must not have it grow
// underneath.
void MTLCommandBuffer::AddScheduledHandler(Handler handler)
{
    if (m_Committed)
        GetDevice()->RecordValidationError("addScheduledHandler: the command buffer is committed");
    else
        m_ScheduledHandlers.push_back(std::move(handler));
}

void MTLCommandBuffer::AddCompletedHandler(Handler handler)
{
    if (m_Committed)
        GetDevice()->RecordValidationError("addCompletedHandler: the command buffer is committed");
    else
        m_CompletedHandlers.push_back(std::move(handler));
}

void MTLCommandBuffer::SetStatus(MTLCommandBufferStatus status)
{
    {
        std::lock_guard<std::mutex> guard(m_StatusLock);
        m_Status = status;
    }
    // Sent after the lock is released, so a woken waiter does not run straight into a held mutex.
    m_StatusChanged.notify_all();
}

void MTLCommandBuffer::Enqueue()
{
    // Acts on a fresh buffer only; a later call must not move a committed or finished buffer back
    // to Enqueued.
    if (GetStatus() == MTLCommandBufferStatus::NotEnqueued)
        SetStatus(MTLCommandBufferStatus::Enqueued);
}

void MTLCommandBuffer::Commit()
{
    if (m_Committed)
    {
        GetDevice()->RecordValidationError("commit: the command buffer is already committed");
        return;
    }
    if (m_OpenEncoder)
    {
        GetDevice()->RecordValidationError("commit: an encoder is still open (it is ended now)");
        // Goes through Finish and EncoderEnded, so the unfinished pass joins the others and the
        // open pointer is cleared before the buffer is submitted.
        m_OpenEncoder->EndEncoding();
    }
    // Flag, status and the extra reference must all be in place before Submit. Should the buffer
    // run before Submit returns, setting the status afterwards would overwrite Completed with
    // Committed, and a late Retain could touch a buffer already gone.
    m_Committed = true;
    SetStatus(MTLCommandBufferStatus::Committed);
    Retain();  // the queue's hold until the buffer has run
    GetDevice()->Submit(this);
}

void MTLCommandBuffer::WaitUntilScheduled()
{
    std::unique_lock<std::mutex> lock(m_StatusLock);
    // Without a commit nothing would ever advance the status, so the call returns at once instead
    // of blocking for good.
    if (!m_Committed)
        return;
    // Relies on the order of the status values: Completed and Error come after Scheduled, so a
    // buffer that has already run, or failed without being scheduled, ends the wait too.
    m_StatusChanged.wait(lock, [&] { return m_Status >= MTLCommandBufferStatus::Scheduled; });
}

void MTLCommandBuffer::WaitUntilCompleted()
{
    std::unique_lock<std::mutex> lock(m_StatusLock);
    if (!m_Committed)
        return;
    // Waits for the finished flag and not for the status, which becomes Completed before the
    // completed handlers run. On return those handlers are done. A completed handler must not call
    // this on its own buffer, as the flag is set only after the handlers return.
    m_StatusChanged.wait(lock, [&] { return m_Finished; });
}

void MTLCommandBuffer::Execute()
{
    MTLDevice* device = GetDevice();
    // A requested failure skips the scheduled handlers, the passes and the drawables. The
    // completed handlers still run, so callers waiting on them hear of the error.
    if (device->ConsumeFailure(MTLFailurePoint::CommandBufferError))
    {
        // Stored before the status changes, so whoever sees Error finds the error object in place.
        m_Error = Ref<MTLError>::Adopt(new MTLError("MTLCommandBufferErrorDomain", 1, "Internal error (injected)"));
        {
            std::lock_guard<std::mutex> guard(m_StatusLock);
            m_Status = MTLCommandBufferStatus::Error;
        }
    }
    else
    {
        // Must come before the scheduled handlers, which may ask for the status, and it wakes
        // callers of WaitUntilScheduled before the passes start.
        SetStatus(MTLCommandBufferStatus::Scheduled);
        for (Handler& handler : m_ScheduledHandlers)
            handler(*this);
        for (PassRecord& pass : m_Passes)
            ExecutePass(pass);
        for (Ref<CAMetalDrawable>& drawable : m_Drawables)
            drawable->Present();
        // This guard ends with the block, before the completed handlers run. They may call
        // GetStatus, which takes the same mutex and would deadlock if it were still held.
        std::lock_guard<std::mutex> guard(m_StatusLock);
        m_Status = MTLCommandBufferStatus::Completed;
    }
    for (Handler& handler : m_CompletedHandlers)
        handler(*this);
    {
        // Changed under the lock so that a waiter cannot test the flag, miss the change and then
        // sleep through the notification. That notification also serves the Completed and Error
        // statuses, which were set without one.
        std::lock_guard<std::mutex> guard(m_StatusLock);
        m_Finished = true;
    }
    m_StatusChanged.notify_all();
    // What the buffer holds for the GPU goes: drawables and handlers (with
    // what they captured). Encoders stay valid while the buffer lives, and the
    // records stay readable.
    m_Drawables.clear();
    // A handler that captured a reference to this buffer would otherwise form a cycle and keep it
    // alive.
    m_ScheduledHandlers.clear();
    m_CompletedHandlers.clear();
}

// Gives null when a failure has been requested for this point, so callers must test the result.
// The queue stores no pointer to the new buffer, while the buffer retains the queue.
MTLCommandBuffer* MTLCommandQueue::CommandBuffer()
{
    if (GetDevice()->ConsumeFailure(MTLFailurePoint::CommandBuffer))
        return nullptr;
    return new MTLCommandBuffer(this);
}

}  // namespace metal
