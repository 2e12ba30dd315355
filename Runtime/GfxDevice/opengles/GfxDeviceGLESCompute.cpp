// GfxDeviceGLES: compute programs and buffers, random-write targets and the
// memory-barrier bookkeeping that draws, dispatches and CPU accesses consult.
//
// Barriers: every GPU-written resource carries the barrier-clock value of its
// last write; a read of it needs a barrier of a kind when that kind was last
// issued before the write. Needed kinds collect in a pending set; the next
// draw or dispatch issues the pending kinds its mask allows in one
// glMemoryBarrier, and the clock advances. CPU accesses (SyncBarrier) issue
// their kind at once.

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
// Bit 8, value 256, of the flags given to CreateComputeBuffer. BindComputeBuffer tests it to
// decide whether the buffer's contents may also be read as indirect arguments.
constexpr std::uint32_t kIndirectArgumentsFlag = 1u << 8;

// The GL program behind a compute handle.
std::uint32_t ProgramOf(ComputeProgramHandle handle)
{
    // The pointer field carries the GL program name as a number and is never dereferenced. A null
    // handle gives 0, which GL treats as no program.
    return handle != nullptr ? std::uint32_t(reinterpret_cast<std::uintptr_t>(handle->program)) : 0;
}
}  // namespace

// --- barriers ---------------------------------------------------------------------------------

void GfxDeviceGLES::SyncBarrier(int kind, std::uint64_t time)
{
    // A barrier stamped at or after the write already covers it. With a write at 7 and the kind
    // last issued at 5, a barrier goes out; if the clock stands at 9, the kind is stamped 9 and
    // the clock moves to 10, so a second call for that write returns here.
    if (kind < 0 || kind >= kBarrierKindCountGLES || m_BarrierIssued[kind] >= time)
        return;
    m_Api.gl.glMemoryBarrier(gles_tables::kMemoryBarrier[kind]);
    m_BarrierIssued[kind] = m_BarrierClock++;
    // The barrier just issued also covers earlier requests for this kind, so the next draw or
    // dispatch need not repeat it.
    m_PendingBarriers &= ~gles_tables::kMemoryBarrier[kind];
}

void GfxDeviceGLES::MarkBarrierPending(int kind, std::uint64_t time)
{
    // Only records the need, using the same comparison as SyncBarrier. Repeated requests merge
    // into one bit, so many resources read by one draw cost a single barrier.
    if (kind >= 0 && kind < kBarrierKindCountGLES && m_BarrierIssued[kind] < time)
        m_PendingBarriers |= gles_tables::kMemoryBarrier[kind];
}

void GfxDeviceGLES::IssuePendingBarriers()
{
    // The clock advances with every operation, pending bits or not: a write
    // stamped clock + 1 by this operation is then covered by the next
    // barrier of its kind, and later reads find that barrier issued.
    // Pending bits and masks are GL barrier bits.
    const std::uint32_t issue = m_PendingBarriers & m_BarrierMask;
    // Pending bits outside the mask are not lost: they wait for an operation whose mask lets them
    // through.
    if (issue != 0)
    {
        m_Api.gl.glMemoryBarrier(GLbitfield(issue));
        for (int kind = 0; kind < kBarrierKindCountGLES; ++kind)
            if ((issue & gles_tables::kMemoryBarrier[kind]) != 0)
                m_BarrierIssued[kind] = m_BarrierClock;
        m_PendingBarriers &= ~issue;
    }
    // Example with the clock at 10: a buffer bound for writing is stamped 11, this operation's
    // barrier is stamped 10 and the clock becomes 11. A later read finds 10 < 11 and marks the
    // barrier pending; once issued it is stamped 11, and further reads need none.
    ++m_BarrierClock;
    // Plain draws rely on this default. Dispatches and indirect draws need a different mask and
    // therefore set it again each time before their barriers are issued.
    m_BarrierMask = kBarrierMaskDrawGLES;
}

// --- compute buffers -----------------------------------------------------------------------------

GfxDeviceGLES::ComputeBufferGLES* GfxDeviceGLES::FindComputeBuffer(ComputeBufferID id)
{
    // The map owns the record. The returned pointer must not be kept past DestroyComputeBuffer or
    // a CreateComputeBuffer with the same id, both of which free it.
    auto found = m_ComputeBuffers.find(id);
    return found != m_ComputeBuffers.end() ? found->second.get() : nullptr;
}

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, std::size_t count, std::size_t stride, std::uint32_t flags)
{
    // Id 0 is refused because the random-write slots use 0 for an empty slot.
    if (!GetGraphicsCaps().hasComputeShaders || id == 0)
        return;
    // count x stride must neither overflow nor ask for an absurd allocation.
    if (stride == 0 || count > (std::size_t(1) << 31) / stride)
    {
        ErrorStringFormat("OpenGL ES: compute buffer of %zu elements of %zu bytes is too large", count, stride);
        return;
    }
    // Creating an id that already exists replaces it. The old storage is released, and
    // random-write slots that named the id are emptied.
    DestroyComputeBuffer(id);
    auto record = std::make_unique<ComputeBufferGLES>();
    // At least 4 bytes are requested, so a buffer of zero elements still has storage to bind.
    record->storage = DataBufferPoolGLES::Get().Acquire(std::max<std::size_t>(count * stride, 4), 9, false);
    record->storage->EnsureAllocated(record->storage->GetSize());
    record->count = count;
    record->stride = stride;
    record->flags = flags;
    m_ComputeBuffers[id] = std::move(record);
}

void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end())
        return;
    // A slot left with this id would bind an unrelated buffer if the id were used again later.
    for (int i = 0; i < kMaxRandomWriteTargetsGLES; ++i)
        if (m_RandomWriteBuffers[i] == id)
            m_RandomWriteBuffers[i] = 0;
    // Must come before the erase, which frees the record and with it the pointer to the storage.
    found->second->storage->Release();
    m_ComputeBuffers.erase(found);
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, std::size_t size)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr || data == nullptr || size == 0)
        return;
    // Storage that is busy or too small is swapped for another one; otherwise the data is written
    // in place, after a barrier for earlier shader writes. The swap keeps at least the old size:
    // 64 bytes sent to a busy 256-byte buffer get 256 bytes again, while 512 bytes get 512.
    if (record->storage->IsInUse() || record->storage->GetSize() < size)
    {
        // Fresh storage instead of waiting for the GPU; the old contents
        // beyond `size` are not kept, like a whole-buffer upload.
        const std::size_t bytes = std::max(size, record->storage->GetSize());
        record->storage->Release();
        record->storage = DataBufferPoolGLES::Get().Acquire(bytes, 9, false);
        record->storage->EnsureAllocated(bytes);
    }
    else
        SyncBarrier(kBarrierBufferUpdateGLES, record->lastWrite);
    record->storage->Upload(0, size, data);
    // Both ways of issuing a barrier stamp it with the clock and then advance the clock, so the
    // current value is later than each barrier issued so far. The next read of this buffer will
    // therefore ask for one.
    record->lastWrite = m_BarrierClock;
    MarkBarrierPending(kBarrierBufferUpdateGLES, record->lastWrite);
}

void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, std::size_t size)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr || destination == nullptr || size == 0)
        return;
    // Never read past the storage.
    size = std::min(size, record->storage->GetSize());
    // Makes shader writes visible to the mapping below. It is issued at once because no draw or
    // dispatch comes in between to issue a pending one.
    SyncBarrier(kBarrierBufferUpdateGLES, record->lastWrite);
    const void* mapped = record->storage->Map(0, size, GL_MAP_READ_BIT);
    if (mapped == nullptr)
    {
        ErrorString("OpenGL ES: compute buffer data could not be mapped for reading");
        return;
    }
    // The mapped pointer is valid only until Unmap, so the copy has to finish first. When size was
    // cut to the storage, the rest of the destination stays as it was.
    std::memcpy(destination, mapped, size);
    record->storage->Unmap();
}

void* GfxDeviceGLES::GetNativeComputeBufferPointer(ComputeBufferID id)
{
    const ComputeBufferGLES* record = FindComputeBuffer(id);
    // This is the GL buffer name in pointer form, not an address. SetComputeBufferData may swap
    // the storage, after which the name has to be asked for again.
    return record != nullptr ? reinterpret_cast<void*>(std::uintptr_t(record->storage->GetName())) : nullptr;
}

void GfxDeviceGLES::BindComputeBuffer(ComputeBufferID id, std::int32_t binding, bool recordUse, bool written)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr || binding < 0)
        return;
    // The API layer caches a fixed number of storage bindings: bindings from
    // shader data beyond it are refused.
    if (binding >= kBindingAtomicFirst - kBindingStorageFirst)
    {
        ErrorStringFormat("OpenGL ES: storage buffer binding %d is beyond the %d this device binds", binding,
                          kBindingAtomicFirst - kBindingStorageFirst);
        return;
    }
    // The storage is looked up at each bind, so a buffer whose storage was swapped by an upload is
    // bound under its current name.
    m_Api.BindShaderStorageBuffer(binding, record->storage->GetName());
    if (recordUse)
        record->storage->RecordRender();
    // The read barrier is decided from the previous write, before the stamp below replaces it. In
    // the opposite order the write about to happen would itself ask for a barrier.
    MarkBarrierPending(kBarrierShaderStorageGLES, record->lastWrite);
    // The plain dispatch mask leaves the command barrier out, so this bit can stay pending until
    // an indirect draw or dispatch issues it.
    if ((record->flags & kIndirectArgumentsFlag) != 0)
        MarkBarrierPending(kBarrierCommandGLES, record->lastWrite);
    if (written)
    {
        // The write happens in the coming operation, after that operation's barrier has been
        // stamped with the current clock. A stamp without the + 1 would equal the barrier's, and
        // later readers would take the write as already covered.
        record->lastWrite = m_BarrierClock + 1;
        record->storage->RecordUpdate();
    }
}

void GfxDeviceGLES::BindImage(TextureID texture, int unit)
{
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    // A record with name 0 has no GL texture behind it to bind.
    if (record == nullptr || record->name == 0 || unit < 0 || unit >= kMaxRandomWriteTargetsGLES)
        return;
    MarkBarrierPending(kBarrierImageAccessGLES, record->lastWriteStamp);
    // Replaces the stamp after the barrier for the previous write has been considered, as
    // BindComputeBuffer does; images are bound write-only here, so each bind counts as a write.
    record->lastWriteStamp = m_BarrierClock + 1;
    // The internal format stored with the texture wins, since the image unit must be given a
    // format compatible with the texture's own. Only when none is stored is it derived from the
    // general format.
    const std::uint32_t format = record->internalFormat != 0
                                     ? record->internalFormat
                                     : m_Api.GetTranslation().GetFormatDesc(record->format).internalFormat;
    // Binds mip level 0 with all its layers. Under GL_WRITE_ONLY a shader can store to the image,
    // but what it loads from it is undefined.
    m_Api.gl.glBindImageTexture(GLuint(unit), record->name, 0, GL_TRUE, 0, GL_WRITE_ONLY, format);
}

// --- random-write targets --------------------------------------------------------------------------

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index >= kMaxRandomWriteTargetsGLES)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // Slots up to this index are visited when binding and clearing. Setting a slot to 0 raises it
    // too, and BindRandomWriteTargets then passes over the empty slot.
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteTextures[index] = texture;
    // A slot holds either a texture or a buffer. The other kind is cleared because
    // BindRandomWriteTargets looks at the texture first.
    m_RandomWriteBuffers[index] = 0;
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kMaxRandomWriteTargetsGLES)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteBuffers[index] = buffer;
    // Without this a texture set earlier in the same slot would hide the buffer.
    m_RandomWriteTextures[index] = 0;
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_RandomWriteHighest; ++i)
    {
        m_RandomWriteTextures[i] = 0;
        m_RandomWriteBuffers[i] = 0;
    }
    // The value -1 stands for no targets: it makes HasActiveRandomWriteTargets answer false and
    // the loops over the slots run zero times.
    m_RandomWriteHighest = -1;
}

bool GfxDeviceGLES::HasActiveRandomWriteTargets()
{
    return m_RandomWriteHighest != -1;
}

void GfxDeviceGLES::BindRandomWriteTargets()
{
    // Buffers are bound only in slots below the active program's buffer count. With two buffers in
    // the program, slots 0 and 1 can bind one and a buffer in slot 2 is skipped; without active
    // parameters none is bound. Textures have no such limit.
    const std::size_t programBuffers =
        m_ActiveParameters != nullptr ? m_ActiveParameters->m_Buffers.size() : std::size_t(0);
    // The slot index is also the image unit or storage binding. This loop marks barriers and
    // stamps writes with clock + 1, so it has to run before the draw's IssuePendingBarriers.
    for (int i = 0; i <= m_RandomWriteHighest; ++i)
    {
        if (m_RandomWriteTextures[i] != 0)
            BindImage(m_RandomWriteTextures[i], i);
        else if (m_RandomWriteBuffers[i] != 0 && std::size_t(i) < programBuffers)
            BindComputeBuffer(m_RandomWriteBuffers[i], i, false, true);
    }
}

// --- programs and dispatch ---------------------------------------------------------------------------

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const std::uint8_t* code, std::size_t codeSize)
{
    if (!GetGraphicsCaps().hasComputeShaders || code == nullptr || codeSize == 0)
        return nullptr;
    // The source ends at the first zero byte or after codeSize bytes, whichever comes first, so
    // the block need not be terminated.
    const std::string source(reinterpret_cast<const char*>(code),
                             strnlen(reinterpret_cast<const char*>(code), codeSize));
    std::uint32_t shader = m_Api.CreateShader(5, source.c_str());
    if (!m_Api.CheckShader(shader))
    {
        m_Api.DeleteShader(shader);
        return nullptr;
    }
    std::uint32_t program = m_Api.CreateComputeProgram(shader);
    // The linked program keeps its own executable code, so the shader object is no longer needed
    // whether or not the link succeeded.
    m_Api.DeleteShader(shader);
    if (!m_Api.CheckProgram(program))
    {
        ErrorString("ERROR: Unable to link compute shader!");
        return nullptr;
    }
    // The caller owns this cell and gives it back through DestroyComputeProgram, which deletes
    // both the GL program and the cell.
    auto* handle = new ComputeProgramCell();
    handle->program = reinterpret_cast<void*>(std::uintptr_t(program));
    return handle;
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    if (handle == nullptr)
        return;
    std::uint32_t program = ProgramOf(handle);
    m_Api.DeleteProgram(program);
    delete handle;
    // The handle is passed by reference and cleared, so destroying it a second time does nothing.
    handle = nullptr;
}

void GfxDeviceGLES::UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures, unsigned,
                                           const std::int32_t*, unsigned bufferCount,
                                           const ComputeBufferBinding* buffers, unsigned imageCount,
                                           const ComputeImageBinding* images)
{
    // Has to run before the dispatch that uses these resources: the barriers marked here are
    // issued there, and the writes stamped here are counted as that dispatch's writes. Entries
    // without a texture or a record leave their unit unchanged.
    for (unsigned i = 0; i < textureCount; ++i)
    {
        const TextureRecordGLES* record = FindTextureRecordGLES(textures[i].textureID);
        if (textures[i].textureID == 0 || record == nullptr)
            continue;
        MarkBarrierPending(kBarrierTextureFetchGLES, record->lastWriteStamp);
        // Values 0 to 3 pass through and others become 4, so both -1 and 7 give 4.
        const int sampler = textures[i].sampler >= 0 && textures[i].sampler < 4 ? textures[i].sampler : 4;
        BindTextureUnit(record->name, record->target, textures[i].unit, sampler);
    }
    // These buffers are bound as inputs, so their use is recorded but their write stamp stays.
    for (unsigned i = 0; i < bufferCount; ++i)
        BindComputeBuffer(buffers[i].bufferID, buffers[i].bindPoint, true, false);
    // The top bit of the unit tells the two kinds apart, and masking it off gives the real unit:
    // the bits 0x80000003 read as a negative number and bind image unit 3, while a plain 3 binds a
    // compute buffer at binding 3.
    for (unsigned i = 0; i < imageCount; ++i)
    {
        // A negative unit names a texture image; otherwise the id is a
        // compute buffer written at that binding.
        if (images[i].unit < 0)
            BindImage(TextureID(images[i].id), images[i].unit & 0x7FFFFFFF);
        else
            BindComputeBuffer(ComputeBufferID(images[i].id), images[i].unit, false, true);
    }
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle handle, int x, int y, int z)
{
    if (handle == nullptr)
        return;
    SetProgramState(ProgramOf(handle), false, 0, 0);
    // Set directly before the barriers are issued, because IssuePendingBarriers puts the draw mask
    // back. The barriers must precede the dispatch, or its shader could read data that is not yet
    // visible.
    m_BarrierMask = kBarrierMaskDispatchGLES;
    IssuePendingBarriers();
    // Negative counts become 0, which makes GL do no work. Converted directly, -1 would ask for
    // 4,294,967,295 groups.
    m_Api.Dispatch(std::uint32_t(std::max(x, 0)), std::uint32_t(std::max(y, 0)), std::uint32_t(std::max(z, 0)));
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID arguments,
                                                   std::uint32_t offset)
{
    const ComputeBufferGLES* record = FindComputeBuffer(arguments);
    if (handle == nullptr || record == nullptr)
        return;
    SetProgramState(ProgramOf(handle), false, 0, 0);
    // Arguments a shader wrote need the command barrier, which the plain
    // dispatch mask leaves out.
    m_BarrierMask = kBarrierMaskDispatchGLES | GL_COMMAND_BARRIER_BIT;
    // Marked before the pending barriers are issued, so that a shader's writes to the arguments
    // are visible when GL reads the group counts from the buffer.
    MarkBarrierPending(kBarrierCommandGLES, record->lastWrite);
    IssuePendingBarriers();
    m_Api.DispatchIndirect(record->storage->GetName(), offset);
}

// --- indirect draws ------------------------------------------------------------------------------

GfxDeviceGLES::ComputeBufferGLES* GfxDeviceGLES::PrepareIndirectDraw(ComputeBufferID arguments)
{
    // A null result tells the callers to skip the draw. Otherwise the mask and the command barrier
    // are ready, and the caller's draw has to follow so that they are used for it.
    ComputeBufferGLES* record = arguments != 0 ? FindComputeBuffer(arguments) : nullptr;
    if (record == nullptr)
        return nullptr;
    if (!GetGraphicsCaps().gles.hasIndirectDraw)
    {
        // Reported once only, since a scene can request such draws many times in each frame.
        ReportErrorOnce("OpenGL ES: this context has no indirect draws; the draw is skipped", kModeError);
        return nullptr;
    }
    m_BarrierMask = kBarrierMaskIndirectDrawGLES;
    MarkBarrierPending(kBarrierCommandGLES, record->lastWrite);
    return record;
}

void GfxDeviceGLES::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                        VertexDeclaration* declaration, GfxPrimitiveType topology,
                                        ComputeBufferID argsBuffer, int argsOffset, int channelMask)
{
    ComputeBufferGLES* arguments = PrepareIndirectDraw(argsBuffer);
    if (arguments == nullptr || declaration == nullptr || argsOffset < 0)
        return;
    SetupVertexInput(std::uint32_t(channelMask), *declaration, streams, streamCount, 0, 0);
    BeforeDrawCall();
    // A null index buffer is valid and selects the non-indexed draw, whose argument layout in GL
    // differs from the indexed one.
    auto* index = static_cast<BufferGLES*>(indexBuffer);
    if (index != nullptr)
    {
        // In GL the element array binding belongs to the vertex array object, so it is made after
        // the vertex input has been set up.
        m_Api.BindElementArrayBuffer(index->GetName());
        m_Api.DrawElementsIndirect(topology, arguments->storage->GetName(), std::uintptr_t(argsOffset));
        if (index->GetData() != nullptr)
            index->GetData()->RecordRender();
    }
    else
        m_Api.DrawArraysIndirect(topology, arguments->storage->GetName(), std::uintptr_t(argsOffset));
    // Uses are recorded once the draw has been issued, for the argument buffer, the constant
    // buffers and each vertex stream that has storage.
    arguments->storage->RecordRender();
    m_ConstantBuffers.RecordUse();
    for (int s = 0; s < streamCount; ++s)
        if (auto* stream = static_cast<BufferGLES*>(streams[s].buffer); stream != nullptr && stream->GetData())
            stream->GetData()->RecordRender();
    AfterDrawCall();
}

void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer,
                                             std::uint32_t argsOffset)
{
    ComputeBufferGLES* arguments = PrepareIndirectDraw(argsBuffer);
    if (arguments == nullptr)
        return;
    // No streams or declaration are set up: the vertex shader has to produce its vertices without
    // attributes, for example from the vertex index.
    BeforeDrawCall();
    m_Api.DrawArraysIndirect(topology, arguments->storage->GetName(), argsOffset);
    arguments->storage->RecordRender();
}

void GfxDeviceGLES::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer,
                                                    ComputeBufferID argsBuffer, std::uint32_t argsOffset)
{
    // Tested before PrepareIndirectDraw, so a call refused here leaves the barrier mask and the
    // pending bits as they were.
    if (indexBuffer == nullptr)
        return;
    ComputeBufferGLES* arguments = PrepareIndirectDraw(argsBuffer);
    if (arguments == nullptr)
        return;
    BeforeDrawCall();
    auto* index = static_cast<BufferGLES*>(indexBuffer);
    m_Api.BindElementArrayBuffer(index->GetName());
    m_Api.DrawElementsIndirect(topology, arguments->storage->GetName(), argsOffset);
    arguments->storage->RecordRender();
}

// --- compute constant buffers ------------------------------------------------------------------------

void GfxDeviceGLES::CreateComputeConstantBuffers(unsigned count, const std::uint32_t* sizes,
                                                 ConstantBufferHandle* outBuffers)
{
    for (unsigned i = 0; i < count; ++i)
    {
        // Written before the checks, so a skipped entry is null, which the update and destroy
        // functions below pass over.
        outBuffers[i] = nullptr;
        if (!GetGraphicsCaps().hasComputeShaders || sizes[i] == 0)
            continue;
        DataBufferGLES* storage = DataBufferPoolGLES::Get().Acquire(sizes[i], 8, false);
        storage->EnsureAllocated(sizes[i]);
        // The cell keeps the size next to the storage, because updates need it to limit the copy
        // and to acquire a replacement.
        outBuffers[i] = new ConstantBufferCell{storage, sizes[i]};
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers)
{
    for (unsigned i = 0; i < count; ++i)
    {
        if (buffers[i] == nullptr)
            continue;
        // The storage goes back to the pool before the cell holding its pointer is deleted.
        // Clearing the caller's entry makes a repeated call harmless for it.
        static_cast<DataBufferGLES*>(buffers[i]->buffer)->Release();
        delete buffers[i];
        buffers[i] = nullptr;
    }
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, std::uint32_t dirtyMask,
                                                 std::size_t dataSize, const std::uint8_t* data,
                                                 const std::uint32_t* sizes, const std::uint32_t* offsets,
                                                 const int* bindPoints)
{
    for (unsigned i = 0; i < count; ++i)
    {
        ConstantBufferCell* cell = buffers[i];
        if (cell == nullptr || bindPoints[i] < 0)
            continue;
        // The uniform bindings end where the storage bindings begin, so a larger index would fall
        // into the range of another binding type.
        if (bindPoints[i] >= kBindingStorageFirst - kBindingUniformFirst)
        {
            ErrorStringFormat("OpenGL ES: compute constant buffer binding %d is beyond the %d this device binds",
                              bindPoints[i], kBindingStorageFirst - kBindingUniformFirst);
            continue;
        }
        auto* storage = static_cast<DataBufferGLES*>(cell->buffer);
        // The mask has 32 bits, and shifting by 32 or more is undefined in C++, hence the test on
        // i. A buffer whose bit is clear keeps its contents and is only bound.
        if (i < 32 && (dirtyMask & (1u << i)) != 0)
        {
            // The bytes come from the caller's block: never read past it or
            // write past the buffer.
            const std::size_t size = std::min<std::size_t>(sizes[i], cell->size);
            // Testing the offset first keeps the subtraction from wrapping. In a 256-byte block,
            // 128 bytes at offset 192 fail because only 64 remain; the buffer is then neither
            // updated nor bound.
            if (offsets[i] > dataSize || size > dataSize - offsets[i])
            {
                ErrorStringFormat("OpenGL ES: compute constant buffer data of %zu bytes at %u lies outside the "
                                  "%zu-byte block",
                                  size, offsets[i], dataSize);
                continue;
            }
            // Overwriting storage the GPU still reads would mean waiting for it, so other storage
            // of the full size takes its place. The cell must point to it, since later updates and
            // the destroy call find the storage there.
            if (storage->IsInUse())
            {
                storage->Release();
                storage = DataBufferPoolGLES::Get().Acquire(cell->size, 8, false);
                storage->EnsureAllocated(cell->size);
                cell->buffer = storage;
            }
            storage->Upload(0, size, data + offsets[i]);
        }
        // Done for unchanged buffers as well, because another program may have used the binding
        // point since, and replaced storage has a different name.
        m_Api.BindUniformBuffer(bindPoints[i], storage->GetName());
        // Records the use for this dispatch, so that a later update can tell whether the storage
        // is still busy.
        storage->RecordRender();
    }
}
