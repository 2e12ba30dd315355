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
#include "Runtime/GfxBackends/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/ComputeShaderResources.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
// Buffers created with this flag can feed indirect draws and dispatches, so BindComputeBuffer also
// asks for the command barrier for them.
constexpr std::uint32_t kIndirectArgumentsFlag = 1u << 8;
constexpr std::uint32_t kCounterFlags = 2u | 4u;  // append and counter buffers
constexpr FormatGLES kBufferViewFormat = 24;      // 32-bit float elements
// One 32-bit counter per slot, so the slot at index s starts at byte s * 4.
constexpr std::size_t kCounterBufferSize = kCounterSlotCountGLES * 4;
// The atomic counter bindings are those from kBindingAtomicFirst up to the end of the binding
// range. BindCounter refuses a binding at or past this count.
constexpr int kAtomicCounterBindings = kBufferBindingCount - kBindingAtomicFirst;

// The GL program behind a compute handle.
std::uint32_t ProgramOf(ComputeProgramHandle handle)
{
    // The handle's pointer field carries the GL name itself and is never dereferenced. A null
    // handle gives 0, which in GL names no program.
    return handle != nullptr ? std::uint32_t(reinterpret_cast<std::uintptr_t>(handle->program)) : 0;
}
}  // namespace

// --- barriers ---------------------------------------------------------------------------------

void GfxDeviceGLES::SyncBarrier(int kind, std::uint64_t time)
{
    // Nothing to do when a barrier of this kind was already issued at or after the write. With a
    // write stamped 11 and the last barrier at 10, one is issued; if the clock stands at 11, it is
    // recorded as 11 and a second read returns here.
    if (kind < 0 || kind >= kBarrierKindCountGLES || m_BarrierIssued[kind] >= time)
        return;
    m_Api.gl.glMemoryBarrier(gles_tables::kMemoryBarrier[kind]);
    // The barrier takes the current clock value and the clock moves on, so a later write gets a
    // higher stamp and needs a new barrier.
    m_BarrierIssued[kind] = m_BarrierClock++;
    // The barrier just issued covers all earlier writes for this kind, so the next draw or
    // dispatch need not issue it again.
    m_PendingBarriers &= ~gles_tables::kMemoryBarrier[kind];
}

// Uses the same test as SyncBarrier but only collects the bit, so several resources bound for one
// draw or dispatch share a single glMemoryBarrier. An unknown kind is ignored.
void GfxDeviceGLES::MarkBarrierPending(int kind, std::uint64_t time)
{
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
    // Pending bits outside the mask are not lost: they stay in m_PendingBarriers until an
    // operation whose mask includes them.
    if (issue != 0)
    {
        m_Api.gl.glMemoryBarrier(GLbitfield(issue));
        // Each kind that was part of the call is recorded as issued at the clock value before the
        // increment below. With the clock at 10, kinds are stamped 10, while writes made by this
        // operation carry 11 and so still count as uncovered.
        for (int kind = 0; kind < kBarrierKindCountGLES; ++kind)
            if ((issue & gles_tables::kMemoryBarrier[kind]) != 0)
                m_BarrierIssued[kind] = m_BarrierClock;
        m_PendingBarriers &= ~issue;
    }
    ++m_BarrierClock;
    // The mask holds for one operation only. A dispatch or indirect draw must set its own mask
    // before it gets here, and the next operation falls back to the draw mask.
    m_BarrierMask = kBarrierMaskDrawGLES;
}

// --- compute buffers -----------------------------------------------------------------------------

GfxDeviceGLES::ComputeBufferGLES* GfxDeviceGLES::FindComputeBuffer(ComputeBufferID id)
{
    // The map owns the records, so the returned pointer is good only until the buffer is destroyed
    // or created again under the same id. Unknown ids give null, which the callers treat as
    // nothing to do.
    auto found = m_ComputeBuffers.find(id);
    return found != m_ComputeBuffers.end() ? found->second.get() : nullptr;
}

// Makes the record and its storage, plus a separate 4-byte storage for the counter when the flags
// ask for one. A refused request returns before the existing buffer of that id is touched.
void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, std::size_t count, std::size_t stride, std::uint32_t flags)
{
    if (!GetGraphicsCaps().hasComputeShaders || id == 0)
        return;
    // count x stride must neither overflow nor ask for an absurd allocation.
    if (stride == 0 || count > (std::size_t(1) << 31) / stride)
    {
        // The limit is 2^31 bytes in total, tested by division so that the product is never formed
        // for a bad request. With a stride of 16, up to 134217728 elements pass.
        ErrorStringFormat("OpenGL ES: compute buffer of %zu elements of %zu bytes is too large", count, stride);
        return;
    }
    // Creating under an id already in use replaces that buffer; its view, counter slot and
    // random-write bindings are released first.
    DestroyComputeBuffer(id);
    auto record = std::make_unique<ComputeBufferGLES>();
    // At least 4 bytes are requested, so a buffer with a count of 0 still has storage with a GL
    // name to bind.
    record->storage = DataBufferPoolGLES::Get().Acquire(std::max<std::size_t>(count * stride, 4), 9, false);
    record->storage->EnsureAllocated(record->storage->GetSize());
    record->count = count;
    record->stride = stride;
    record->flags = flags;
    if ((flags & kCounterFlags) != 0)
    {
        // The hidden counter starts at 0.
        const std::uint32_t zero = 0;
        // This storage holds the counter while the buffer has no slot in the shared counter
        // buffer. BindCounter copies it into a slot and EvictCounterSlot copies it back.
        record->counter = DataBufferPoolGLES::Get().Acquire(4, 9, false);
        record->counter->Allocate(4, &zero);
    }
    m_ComputeBuffers[id] = std::move(record);
}

// Removes every reference other tables hold to the id before the record goes. An unknown id is
// ignored, which lets CreateComputeBuffer call this without checking.
void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end())
        return;
    // Slots that name this buffer are emptied, so BindRandomWriteTargets skips them.
    // m_RandomWriteHighest is left as it is, since it only bounds the loops.
    for (int i = 0; i < kMaxRandomWriteTargetsGLES; ++i)
        if (m_RandomWriteBuffers[i] == id)
            m_RandomWriteBuffers[i] = 0;
    ComputeBufferGLES& record = *found->second;
    // The view is a texture over this storage, so it is deleted before the storage is given up.
    if (record.view != 0)
        DeleteTexture(record.view);
    // The shared slot is freed only while the table still names this id; otherwise another
    // buffer's counter would lose its entry.
    if (record.counterSlot >= 0 && m_CounterSlots[record.counterSlot] == id)
        m_CounterSlots[record.counterSlot] = 0;
    if (record.counter != nullptr)
        record.counter->Release();
    record.storage->Release();
    // Must come last: erasing destroys the record that `record` refers to.
    m_ComputeBuffers.erase(found);
}

// Replaces the start of the buffer with CPU data. Storage that the GPU still uses, or that is too
// small, is swapped for another one; otherwise the data is written in place after the barrier for
// earlier writes.
void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, std::size_t size)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr || data == nullptr || size == 0)
        return;
    if (record->storage->IsInUse() || record->storage->GetSize() < size)
    {
        // Fresh storage instead of waiting for the GPU; the old contents
        // beyond `size` are not kept, like a whole-buffer upload.
        const std::size_t bytes = std::max(size, record->storage->GetSize());
        // The size never shrinks. Uploading 16 bytes to a 64-byte storage that is in use takes a
        // new 64-byte one, of which only the first 16 bytes are then defined.
        record->storage->Release();
        record->storage = DataBufferPoolGLES::Get().Acquire(bytes, 9, false);
        record->storage->EnsureAllocated(bytes);
        // A texture view shows the old storage: it is made again on its next use.
        if (record->view != 0)
        {
            // Zeroing the id makes GetOrCreateBufferView build a new texture over the new storage.
            DeleteTexture(record->view);
            record->view = 0;
        }
    }
    else
        SyncBarrier(kBarrierBufferUpdateGLES, record->lastWrite);
    record->storage->Upload(0, size, data);
    // The stamp is the current clock, not clock + 1, because the upload happens before the next
    // draw or dispatch and not as part of it. A barrier issued from now on records at least this
    // value and so covers it.
    record->lastWrite = m_BarrierClock;
    MarkBarrierPending(kBarrierBufferUpdateGLES, record->lastWrite);
}

// Reads back synchronously through a mapping. When the request is larger than the storage, only
// the part that exists is copied and the rest of the destination keeps its contents; on an early
// return or a failed map nothing is written.
void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, std::size_t size)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr || destination == nullptr || size == 0)
        return;
    // Never read past the storage.
    size = std::min(size, record->storage->GetSize());
    // The barrier has to precede the mapping, or the mapped bytes might not include what a shader
    // wrote last.
    SyncBarrier(kBarrierBufferUpdateGLES, record->lastWrite);
    const void* mapped = record->storage->Map(0, size, GL_MAP_READ_BIT);
    if (mapped == nullptr)
    {
        ErrorString("OpenGL ES: compute buffer data could not be mapped for reading");
        return;
    }
    std::memcpy(destination, mapped, size);
    record->storage->Unmap();
}

// Returns the GL buffer name packed into a pointer, not an address. The name can change when
// SetComputeBufferData swaps the storage, so it should be asked for again after an upload.
void* GfxDeviceGLES::GetNativeComputeBufferPointer(ComputeBufferID id)
{
    const ComputeBufferGLES* record = FindComputeBuffer(id);
    return record != nullptr ? reinterpret_cast<void*>(std::uintptr_t(record->storage->GetName())) : nullptr;
}

// Binds one buffer in the form its encoded binding selects, then its counter. 0x80000003 means
// sampled at texture unit 3, 0x40000002 means image unit 2, and a plain 2 means storage binding 2.
// `written` stamps the buffer as changed by the coming operation. The paths that refuse a binding
// return at once, so the counter is not bound either.
void GfxDeviceGLES::BindComputeBuffer(ComputeBufferID id, std::int32_t binding, bool recordUse, bool written,
                                      std::uint64_t counterInfo)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr)
        return;
    const std::uint32_t bits = std::uint32_t(binding);
    // Tested before the high bits, so this special value is never read as an encoded unit.
    if (binding == kCounterOnlyBindingGLES)
    {
        // Only the counter is bound.
    }
    else if ((bits & 0xC0000000u) != 0)
    {
        // The buffer seen as a texture: sampled (bit 31) or as an image.
        TextureRecordGLES* view = GetOrCreateBufferView(*record);
        if (view == nullptr)
            return;
        // Bit 31 is looked at first and decides alone: with both high bits set, the buffer is
        // bound as a sampled texture.
        if ((bits & 0x80000000u) != 0)
        {
            // The unit comes from the low 16 bits only; the bits between them and the flags do not
            // count.
            const int unit = int(bits & 0xFFFFu);
            if (unit >= kMaxTextureUnitsGLES)
            {
                ErrorStringFormat("OpenGL ES: texture unit %d is beyond the %d this device binds", unit,
                                  kMaxTextureUnitsGLES);
                return;
            }
            // Sampling a buffer that a shader wrote earlier needs the texture-fetch barrier,
            // because writes through images or storage blocks are not otherwise visible to
            // fetches.
            MarkBarrierPending(kBarrierTextureFetchGLES, record->lastWrite);
            BindTextureUnit(view->name, GL_TEXTURE_BUFFER, unit, 4);
        }
        else
        {
            const int unit = int(bits & 0x3FFFFFFFu);
            if (unit >= kMaxRandomWriteTargetsGLES)
            {
                ErrorStringFormat("OpenGL ES: image unit %d is beyond the %d this device binds", unit,
                                  kMaxRandomWriteTargetsGLES);
                return;
            }
            MarkBarrierPending(kBarrierImageAccessGLES, record->lastWrite);
            // A buffer texture has a single level and no layers, hence level 0 and no layering.
            // The view's own internal format is passed because an image binding needs one given
            // explicitly.
            m_Api.gl.glBindImageTexture(GLuint(unit), view->name, 0, GL_FALSE, 0, GL_READ_WRITE, view->internalFormat);
        }
    }
    else
    {
        // The API layer caches a fixed number of storage bindings: bindings
        // from shader data beyond it are refused.
        if (binding < 0 || binding >= kBindingAtomicFirst - kBindingStorageFirst)
        {
            ErrorStringFormat("OpenGL ES: storage buffer binding %d is beyond the %d this device binds", binding,
                              kBindingAtomicFirst - kBindingStorageFirst);
            return;
        }
        m_Api.BindShaderStorageBuffer(binding, record->storage->GetName());
    }
    if (recordUse)
        record->storage->RecordRender();
    // The storage barrier is requested for every form of binding, in addition to the texture or
    // image barrier asked for above.
    MarkBarrierPending(kBarrierShaderStorageGLES, record->lastWrite);
    if ((record->flags & kIndirectArgumentsFlag) != 0)
        MarkBarrierPending(kBarrierCommandGLES, record->lastWrite);
    if (written)
    {
        // The stamp has to follow the barrier requests above. Set earlier, it would make the
        // buffer's coming write look like a past one and request a barrier on every bind. The
        // value clock + 1 is what the clock will read once the coming operation has issued its
        // barriers.
        record->lastWrite = m_BarrierClock + 1;
        record->storage->RecordUpdate();
    }
    BindCounter(id, *record, counterInfo);
}

// Makes the texture over a buffer's storage on first use and keeps its id in the record.
// SetComputeBufferData resets the id when it swaps the storage, and DestroyComputeBuffer deletes
// the texture.
TextureRecordGLES* GfxDeviceGLES::GetOrCreateBufferView(ComputeBufferGLES& record)
{
    if (!GetGraphicsCaps().gles.hasTextureBuffer)
    {
        ReportErrorOnce("OpenGL ES: this context has no texture buffers; the buffer is not bound", kModeError);
        return nullptr;
    }
    if (record.view == 0)
    {
        record.view = CreateTextureID();
        TextureRecordGLES* view = GetOrCreateTextureRecordGLES(m_Api, record.view, GL_TEXTURE_BUFFER);
        if (view == nullptr)
        {
            // Back to 0, so that the next bind tries again instead of looking up an id without a
            // record.
            record.view = 0;
            return nullptr;
        }
        view->format = kBufferViewFormat;
        // Stored in the view because glBindImageTexture is later given this value.
        view->internalFormat = m_Api.GetTranslation().GetFormatDesc(kBufferViewFormat).internalFormat;
        // The texture is tied to the GL buffer of this moment, so a view must not outlive a change
        // of storage.
        m_Api.SetTextureBuffer(view->name, kBufferViewFormat, record.storage->GetName());
    }
    return FindTextureRecordGLES(record.view);
}

// Only reports a view that already exists. The result is 0 for an unknown buffer and for one that
// has not been bound as a texture since its storage was last set up.
TextureID GfxDeviceGLES::GetComputeBufferView(ComputeBufferID buffer)
{
    const ComputeBufferGLES* record = FindComputeBuffer(buffer);
    return record != nullptr ? record->view : 0;
}

// --- counters of append and counter buffers ------------------------------------------------------

void GfxDeviceGLES::EvictCounterSlot(int slot)
{
    // A counter lives either in its buffer's own 4-byte storage or in a slot of the shared buffer.
    // Eviction moves the slot's value back to the owner's storage, so the owner can take a slot
    // again later without losing its count.
    ComputeBufferGLES* owner = FindComputeBuffer(m_CounterSlots[slot]);
    // The slot is freed even when its owner no longer exists or has no counter; in that case there
    // is nothing to save.
    m_CounterSlots[slot] = 0;
    if (owner == nullptr || owner->counter == nullptr)
        return;
    SyncBarrier(kBarrierAtomicCounterGLES, owner->counterLastWrite);
    owner->counter->CopyFrom(*m_CounterBuffer, std::size_t(slot) * 4, 0, 4);
    // From here on the owner's own storage holds the current value, and CopyComputeBufferCount
    // reads it there.
    owner->counterSlot = -1;
}

// Brings the buffer's counter into the shared-buffer slot that the shader's offset names, then
// binds the shared buffer. Whatever other counter held that slot is saved first.
void GfxDeviceGLES::BindCounter(ComputeBufferID id, ComputeBufferGLES& record, std::uint64_t counterInfo)
{
    // The low half is the binding and the high half the byte offset. 0x0000000800000001 gives
    // binding 1 and offset 8, which is slot 2. A half of 0xFFFFFFFF reads as -1 and means the
    // shader uses no counter here.
    const std::int32_t binding = std::int32_t(std::uint32_t(counterInfo));
    const std::int32_t offset = std::int32_t(std::uint32_t(counterInfo >> 32));
    if (binding < 0 || offset < 0 || record.counter == nullptr)
        return;
    // Binding and offset come from shader data: both must fit what the
    // device binds and the shared buffer's slots.
    if (binding >= kAtomicCounterBindings || std::size_t(offset) + 4 > kCounterBufferSize || offset % 4 != 0)
    {
        ErrorStringFormat("OpenGL ES: counter at binding %d, offset %d is outside the %d bindings of %zu bytes",
                          binding, offset, kAtomicCounterBindings, kCounterBufferSize);
        return;
    }
    // A binding of 0 or more also tells CopyComputeBufferCount that the counter has been bound at
    // least once.
    record.counterBinding = binding;
    record.counterOffset = offset;
    // The shared buffer is made when the first counter is bound, so code that runs before that
    // must allow for null.
    if (m_CounterBuffer == nullptr)
    {
        m_CounterBuffer = DataBufferPoolGLES::Get().Acquire(kCounterBufferSize, 10, false);
        m_CounterBuffer->EnsureAllocated(kCounterBufferSize);
    }
    // The slot follows from the offset alone. Every binding gets the same shared buffer, so equal
    // offsets mean the same counter whatever the binding.
    const int slot = offset / 4;
    // The present holder must be saved before the copies below overwrite the slot.
    if (m_CounterSlots[slot] != 0 && m_CounterSlots[slot] != id)
        EvictCounterSlot(slot);
    if (m_CounterSlots[slot] != id)
    {
        // The counter moves in: from the slot it held so far, else from its
        // own storage.
        SyncBarrier(kBarrierAtomicCounterGLES, record.counterLastWrite);
        // The same buffer may be bound at another offset than before. Going from offset 8 to 16,
        // the value is copied from slot 2 to slot 4 and slot 2 is freed; the copy in the buffer's
        // own storage is out of date and must not be used.
        if (record.counterSlot >= 0 && m_CounterSlots[record.counterSlot] == id)
        {
            m_CounterBuffer->CopyFrom(*m_CounterBuffer, std::size_t(record.counterSlot) * 4, std::size_t(offset), 4);
            m_CounterSlots[record.counterSlot] = 0;
        }
        else
            m_CounterBuffer->CopyFrom(*record.counter, 0, std::size_t(offset), 4);
    }
    else
        MarkBarrierPending(kBarrierAtomicCounterGLES, record.counterLastWrite);
    record.counterLastWrite = m_BarrierClock;
    // The record and the slot table must agree: code that looks for the current value trusts the
    // slot only when both name each other.
    record.counterSlot = slot;
    m_CounterSlots[slot] = id;
    // The whole shared buffer is bound without an offset, since the offset is part of the
    // counter's declaration in the shader.
    m_Api.BindAtomicCounterBuffer(binding, m_CounterBuffer->GetName());
}

// Writes the value to the counter's own storage and, if it currently has a slot, to the slot as
// well, so it holds wherever the counter is read next. Buffers without a counter are ignored.
void GfxDeviceGLES::SetComputeBufferCounterValue(ComputeBufferID id, std::uint32_t value)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr || record->counter == nullptr)
        return;
    SyncBarrier(kBarrierBufferUpdateGLES, record->counterLastWrite);
    record->counter->Upload(0, 4, &value);
    if (record->counterSlot >= 0 && m_CounterSlots[record->counterSlot] == id)
        m_CounterBuffer->Upload(std::size_t(record->counterSlot) * 4, 4, &value);
}

// Copies the 4-byte count into another buffer on the GPU, for example as the instance count of
// indirect arguments. Nothing happens when the source has no counter or its counter was never
// bound.
void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                           std::uint32_t destinationOffset)
{
    ComputeBufferGLES* from = FindComputeBuffer(source);
    ComputeBufferGLES* to = FindComputeBuffer(destination);
    if (from == nullptr || to == nullptr || from->counter == nullptr || from->counterBinding < 0 ||
        m_CounterBuffer == nullptr)
        return;
    // The offset comes from the caller: the 4 bytes must lie in the destination.
    if (std::size_t(destinationOffset) + 4 > to->storage->GetSize() || destinationOffset % 4 != 0)
    {
        // A 12-byte buffer takes offsets 0, 4 and 8. Offset 12 would end at byte 16 and is
        // refused, as is any offset that is not a multiple of 4.
        ErrorStringFormat("OpenGL ES: a counter copied to offset %u does not fit the %zu-byte buffer",
                          destinationOffset, to->storage->GetSize());
        return;
    }
    SyncBarrier(kBarrierBufferUpdateGLES, from->lastWrite);
    SyncBarrier(kBarrierAtomicCounterGLES, from->counterLastWrite);
    SyncBarrier(kBarrierBufferUpdateGLES, to->lastWrite);
    // The slot has the current count while the source still holds it; after an eviction the
    // source's own storage has it.
    if (from->counterSlot >= 0 && m_CounterSlots[from->counterSlot] == source)
        to->storage->CopyFrom(*m_CounterBuffer, std::size_t(from->counterSlot) * 4, destinationOffset, 4);
    else
        to->storage->CopyFrom(*from->counter, 0, destinationOffset, 4);
    to->lastWrite = m_BarrierClock;
}

// Binds a texture as a write-only image for the coming draw or dispatch. Unknown textures and
// units out of range are skipped without a message.
void GfxDeviceGLES::BindImage(TextureID texture, int unit)
{
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr || record->name == 0 || unit < 0 || unit >= kMaxRandomWriteTargetsGLES)
        return;
    MarkBarrierPending(kBarrierImageAccessGLES, record->lastWriteStamp);
    // Set after the barrier request, which must compare against the previous write and not the one
    // about to happen.
    record->lastWriteStamp = m_BarrierClock + 1;
    // Textures whose record has no internal format get the one the translation table gives for
    // their format.
    const std::uint32_t format = record->internalFormat != 0
                                     ? record->internalFormat
                                     : m_Api.GetTranslation().GetFormatDesc(record->format).internalFormat;
    // Level 0 is bound with all its layers, so array, cube and 3D textures can be written at any
    // layer.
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
    // Only the table changes here; the GL binding is made later by BindRandomWriteTargets. The
    // highest index used so far bounds the loops there and in ClearRandomWriteTargets.
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteTextures[index] = texture;
    // An index holds either a texture or a buffer, so setting one clears the other.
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
    // A texture left at this index would win, because BindRandomWriteTargets looks at textures
    // first.
    m_RandomWriteTextures[index] = 0;
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    // Entries above the highest index were never set since the last clear, so they are already 0.
    for (int i = 0; i <= m_RandomWriteHighest; ++i)
    {
        m_RandomWriteTextures[i] = 0;
        m_RandomWriteBuffers[i] = 0;
    }
    m_RandomWriteHighest = -1;
}

bool GfxDeviceGLES::HasActiveRandomWriteTargets()
{
    // True from the first target set until ClearRandomWriteTargets, whatever ids the entries hold
    // now.
    return m_RandomWriteHighest != -1;
}

// Turns the stored targets into GL bindings and barrier stamps. Textures are bound whatever the
// program is; a buffer is bound only if the active program's parameters have a buffer entry at the
// same index, as its counter data comes from there.
void GfxDeviceGLES::BindRandomWriteTargets()
{
    const std::size_t programBuffers =
        m_ActiveParameters != nullptr ? m_ActiveParameters->m_Buffers.size() : std::size_t(0);
    for (int i = 0; i <= m_RandomWriteHighest; ++i)
    {
        if (m_RandomWriteTextures[i] != 0)
            BindImage(m_RandomWriteTextures[i], i);
        else if (m_RandomWriteBuffers[i] != 0 && std::size_t(i) < programBuffers)
        {
            const GpuProgramParameters::BufferParameter& parameter = m_ActiveParameters->m_Buffers[std::size_t(i)];
            // Packed the way BindCounter unpacks it. The casts through 32 unsigned bits matter: a
            // binding of -1 becomes 0x00000000FFFFFFFF, while a direct widening would fill the
            // offset's half with ones too.
            const std::uint64_t counter = std::uint64_t(std::uint32_t(parameter.m_CounterBinding)) |
                                          (std::uint64_t(std::uint32_t(parameter.m_CounterOffset)) << 32);
            // Passed as written, so the next read of the buffer asks for a barrier.
            BindComputeBuffer(m_RandomWriteBuffers[i], i, false, true, counter);
        }
    }
}

// --- programs and dispatch ---------------------------------------------------------------------------

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const std::uint8_t* code, std::size_t codeSize)
{
    if (!GetGraphicsCaps().hasComputeShaders || code == nullptr || codeSize == 0)
        return nullptr;
    // The source may end at a zero byte or run to codeSize without one. The copy stops at
    // whichever comes first and gives the compiler a terminated string.
    const std::string source(reinterpret_cast<const char*>(code),
                             strnlen(reinterpret_cast<const char*>(code), codeSize));
    std::uint32_t shader = m_Api.CreateShader(5, source.c_str());
    if (!m_Api.CheckShader(shader))
    {
        m_Api.DeleteShader(shader);
        return nullptr;
    }
    std::uint32_t program = m_Api.CreateComputeProgram(shader);
    // A linked program no longer needs its shader object, so the shader goes whether linking
    // succeeded or not.
    m_Api.DeleteShader(shader);
    if (!m_Api.CheckProgram(program))
    {
        ErrorString("ERROR: Unable to link compute shader!");
        return nullptr;
    }
    // The caller owns this cell and gives it back through DestroyComputeProgram, which also
    // deletes the GL program.
    auto* handle = new ComputeProgramCell();
    handle->program = reinterpret_cast<void*>(std::uintptr_t(program));
    return handle;
}

// Takes the handle by reference and sets it to null, so a second call with the same variable does
// nothing.
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    if (handle == nullptr)
        return;
    std::uint32_t program = ProgramOf(handle);
    m_Api.DeleteProgram(program);
    delete handle;
    handle = nullptr;
}

// Binds everything a kernel uses and collects the barriers those resources need. It has to run
// before the dispatch, which issues the collected barriers in one call.
void GfxDeviceGLES::UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures, unsigned,
                                           const std::int32_t*, unsigned bufferCount,
                                           const ComputeBufferBinding* buffers, unsigned imageCount,
                                           const ComputeImageBinding* images)
{
    for (unsigned i = 0; i < textureCount; ++i)
    {
        const TextureRecordGLES* record = FindTextureRecordGLES(textures[i].textureID);
        if (textures[i].textureID == 0 || record == nullptr)
            continue;
        MarkBarrierPending(kBarrierTextureFetchGLES, record->lastWriteStamp);
        // Sampler indices 0 to 3 are passed on; anything else, including a negative index, becomes
        // 4, the index also used for buffer views.
        const int sampler = textures[i].sampler >= 0 && textures[i].sampler < 4 ? textures[i].sampler : 4;
        BindTextureUnit(record->name, record->target, textures[i].unit, sampler);
    }
    // These buffers are bound without a write stamp, and their use is recorded.
    for (unsigned i = 0; i < bufferCount; ++i)
        BindComputeBuffer(buffers[i].bufferID, buffers[i].bindPoint, true, false, buffers[i].counterOffset);
    for (unsigned i = 0; i < imageCount; ++i)
    {
        // A negative unit names a texture image; otherwise the id is a
        // compute buffer written at that binding.
        if (images[i].unit < 0)
            BindImage(TextureID(images[i].id), images[i].unit & 0x7FFFFFFF);
        else
            BindComputeBuffer(ComputeBufferID(images[i].id), images[i].unit, false, true, images[i].counterOffset);
    }
}

// --- kernel reflection and loose uniforms ---------------------------------------------------------

namespace
{
// Turns one reflected uniform into the form SetComputeUniform takes; used for loose uniforms and
// for members of uniform blocks alike.
ComputeShaderParam MakeComputeParam(const GpuProgramParameters::ValueParameter& value)
{
    ComputeShaderParam parameter;
    parameter.nameIndex = value.m_NameID;
    // The layout's base types: 0 float, 1 int, 2 bool, 5 unsigned; bools
    // are set as ints.
    parameter.type = value.m_Type == 0   ? ComputeShaderParam::kFloat
                     : value.m_Type == 5 ? ComputeShaderParam::kUInt
                                         : ComputeShaderParam::kInt;
    parameter.location = value.m_Index;
    parameter.arraySize = value.m_ArraySize;
    parameter.rowCount = value.m_RowCount;
    parameter.columnCount = value.m_ColCount;
    return parameter;
}

// A linear search that returns the first entry with the name, or the list's own end() if there is
// none.
template <class List>
typename List::iterator FindByName(List& list, std::int32_t nameIndex)
{
    return std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.nameIndex == nameIndex; });
}
}  // namespace

// Fills the kernel's binding tables from the linked program. Without `merge` the tables are built
// from reflection; with it, entries that already exist are matched by name and get this program's
// units, so the kernel's order of entries is kept.
void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernelResources* kernel,
                                                   ComputeShaderConstantBuffers* constantBuffers,
                                                   ComputeShaderUniforms* uniforms, bool merge)
{
    const std::uint32_t program = ProgramOf(handle);
    if (handle == nullptr || program == 0 || kernel == nullptr)
        return;
    if (!merge)
    {
        kernel->buffers.clear();
        kernel->bufferBindings.clear();
        kernel->textures.clear();
        kernel->samplers.clear();
        kernel->cbBindings.clear();
    }
    SetProgramState(program, false, 0, 0);
    GpuProgramParameters layout;
    GlslGpuProgramGLES::ReflectProgram(program, layout, nullptr);
    // Starts at 1 in each dimension, so a query that fails and writes nothing still leaves a
    // usable group size.
    GLint size[3] = {1, 1, 1};
    m_Api.gl.glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, size);
    for (int i = 0; i < 3; ++i)
        kernel->threadGroupSize[i] = std::uint32_t(std::max(size[i], 1));

    // 1. Loose uniforms.
    if (uniforms != nullptr)
        for (const GpuProgramParameters::ValueParameter& value : layout.m_Values)
            uniforms->params.push_back(MakeComputeParam(value));
    // 2. Uniform blocks: constant buffers found by name, with their members.
    for (const GpuProgramParameters::ConstantBufferParameter& block : layout.m_ConstantBuffers)
    {
        // The constant buffer list is looked up by name, so programs that declare the same block
        // share one entry.
        if (constantBuffers != nullptr)
        {
            auto found = FindByName(constantBuffers->buffers, block.m_NameID);
            if (found == constantBuffers->buffers.end())
            {
                ComputeShaderCB buffer;
                buffer.nameIndex = block.m_NameID;
                buffer.byteSize = block.m_Size;
                constantBuffers->buffers.push_back(buffer);
                // push_back may move the elements, so the iterator is taken again instead of
                // reusing the old one.
                found = constantBuffers->buffers.end() - 1;
            }
            // The shared entry keeps the largest size seen: blocks reflected with 64 and then 48
            // bytes leave it at 64.
            found->byteSize = std::max(found->byteSize, block.m_Size);
            // Members are added only if their name is new to the entry; the first description of a
            // member stays.
            for (const GpuProgramParameters::ValueParameter& value : block.m_Values)
                if (FindByName(found->params, value.m_NameID) == found->params.end())
                    found->params.push_back(MakeComputeParam(value));
        }
        kernel->cbBindings.push_back({block.m_NameID, block.m_BindIndex, -1});
    }
    // 3. Textures; merging gives existing entries their new units, looked
    // for among textures, then images.
    for (const GpuProgramParameters::TextureParameter& texture : layout.m_Textures)
    {
        if (!merge)
        {
            kernel->textures.push_back({texture.m_NameID, texture.m_Index, texture.m_SamplerIndex});
            continue;
        }
        auto found = FindByName(kernel->textures, texture.m_NameID);
        if (found == kernel->textures.end())
            found = FindByName(kernel->images, texture.m_NameID);
        if (found != kernel->textures.end() && found != kernel->images.end())
        {
            found->bindPoint = texture.m_Index;
            found->samplerBindPoint = texture.m_SamplerIndex;
        }
    }
    // 4. Buffers with their parallel run-time bindings; merging drops the
    // entries the program no longer has.
    if (!merge)
    {
        // Entry i of `buffers` and entry i of `bufferBindings` describe the same buffer, so both
        // lists are always extended together.
        for (const GpuProgramParameters::BufferParameter& buffer : layout.m_Buffers)
        {
            kernel->buffers.push_back({buffer.m_NameID, buffer.m_Index, -1});
            ComputeBufferBinding binding;
            binding.bindPoint = buffer.m_Index;
            binding.counterOffset = std::uint64_t(std::uint32_t(buffer.m_CounterBinding)) |
                                    (std::uint64_t(std::uint32_t(buffer.m_CounterOffset)) << 32);
            kernel->bufferBindings.push_back(binding);
        }
    }
    else
    {
        // Brings both lists to the same length before they are walked by one index.
        kernel->bufferBindings.resize(kernel->buffers.size());
        // Runs from the last entry to the first, so an erase only shifts entries already visited.
        // Three entries are visited as 2, 1, 0, and an empty list not at all.
        for (std::size_t i = kernel->buffers.size(); i-- > 0;)
        {
            const auto reflected =
                std::find_if(layout.m_Buffers.begin(), layout.m_Buffers.end(),
                             [&](const auto& buffer) { return buffer.m_NameID == kernel->buffers[i].nameIndex; });
            if (reflected == layout.m_Buffers.end())
            {
                kernel->buffers.erase(kernel->buffers.begin() + std::ptrdiff_t(i));
                kernel->bufferBindings.erase(kernel->bufferBindings.begin() + std::ptrdiff_t(i));
                continue;
            }
            // Only the binding point is updated in both lists; the counter data stored with the
            // binding stays as it was.
            kernel->buffers[i].bindPoint = reflected->m_Index;
            kernel->bufferBindings[i].bindPoint = reflected->m_Index;
        }
    }
    // 5. Images.
    for (const GpuProgramParameters::UAVParameter& image : layout.m_UAVs)
    {
        if (!merge)
            kernel->images.push_back({image.m_NameID, image.m_Index, -1});
        else if (auto found = FindByName(kernel->images, image.m_NameID); found != kernel->images.end())
            found->bindPoint = image.m_Index;
    }
}

void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle handle, const ComputeShaderParam& parameter,
                                      std::size_t byteSize, const void* data)
{
    // The glProgramUniform calls name the program directly, so it need not be current and the
    // bound program is left alone.
    const std::uint32_t program = ProgramOf(handle);
    if (program == 0 || data == nullptr)
        return;
    // A vector comes as n rows of one column, or as one row of n columns
    // (the form program reflection gives it): both are set by their n
    // components.
    const bool rowVector = parameter.rowCount == 1 && parameter.columnCount > 1;
    // A three-component vector reflected as 1 x 3 becomes 3 rows of 1 column and goes to
    // glProgramUniform3fv. A 4 x 4 matrix passes through unchanged.
    const int rows = rowVector ? parameter.columnCount : parameter.rowCount;
    const int columns = rowVector ? 1 : parameter.columnCount;
    // An array size of 0 counts as a single value.
    const int count = std::max(parameter.arraySize, 1);
    // These limits keep the table indices below in range: rows - 1 in 0 to 3, and for matrices
    // columns - 2 and rows - 2 in 0 to 2.
    if (rows < 1 || rows > 4 || columns < 1 || columns > 4 || (columns > 1 && rows < 2))
    {
        ErrorStringFormat("ComputeShader: uniform of %d x %d elements has no GL form", rows, columns);
        return;
    }
    // Counted in 4-byte components: an array of two 4 x 4 matrices expects 32, which is 128 bytes
    // of data.
    const std::size_t expected = std::size_t(rows) * std::size_t(columns) * std::size_t(count);
    const std::size_t given = byteSize / 4;
    if (given > expected)
        WarningStringFormat("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The "
                            "excess data is being discarded.",
                            int(given), int(expected));
    else if (given < expected)
    {
        // Too little data is refused because GL would read n whole values and run past the end of
        // the caller's block. Extra data is harmless to that read, hence only the warning above.
        ErrorStringFormat("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not "
                          "set uniform.",
                          int(given), int(expected));
        return;
    }
    const GLint location = parameter.location;
    const GLsizei n = GLsizei(count);
    // Three typed views of the same bytes; the parameter's type decides which one is used.
    const auto* f = static_cast<const GLfloat*>(data);
    const auto* i = static_cast<const GLint*>(data);
    const auto* u = static_cast<const GLuint*>(data);
    auto& gl = m_Api.gl;
    if (parameter.type == ComputeShaderParam::kFloat && columns == 1)
    {
        decltype(gl.glProgramUniform1fv) setters[4] = {gl.glProgramUniform1fv, gl.glProgramUniform2fv,
                                                       gl.glProgramUniform3fv, gl.glProgramUniform4fv};
        // An entry point the context did not provide is null, and the value is then not set.
        if (setters[rows - 1] != nullptr)
            setters[rows - 1](program, location, n, f);
    }
    else if (parameter.type == ComputeShaderParam::kFloat)
    {
        // glProgramUniformMatrix{columns}x{rows}fv, indexed [columns - 2][rows - 2].
        decltype(gl.glProgramUniformMatrix4fv) setters[3][3] = {
            {gl.glProgramUniformMatrix2fv, gl.glProgramUniformMatrix2x3fv, gl.glProgramUniformMatrix2x4fv},
            {gl.glProgramUniformMatrix3x2fv, gl.glProgramUniformMatrix3fv, gl.glProgramUniformMatrix3x4fv},
            {gl.glProgramUniformMatrix4x2fv, gl.glProgramUniformMatrix4x3fv, gl.glProgramUniformMatrix4fv}};
        // GL names matrix functions by columns first: 3 columns and 4 rows select [1][2],
        // glProgramUniformMatrix3x4fv. The data is taken as column-major, since no transposing is
        // asked for.
        if (auto setter = setters[columns - 2][rows - 2]; setter != nullptr)
            setter(program, location, n, GL_FALSE, f);
    }
    else if (parameter.type == ComputeShaderParam::kInt)
    {
        decltype(gl.glProgramUniform1iv) setters[4] = {gl.glProgramUniform1iv, gl.glProgramUniform2iv,
                                                       gl.glProgramUniform3iv, gl.glProgramUniform4iv};
        // Bools arrive here too, as MakeComputeParam types them as ints. GL has no integer matrix
        // uniforms, so only one-column values are set.
        if (columns == 1 && setters[rows - 1] != nullptr)
            setters[rows - 1](program, location, n, i);
    }
    else
    {
        decltype(gl.glProgramUniform1uiv) setters[4] = {gl.glProgramUniform1uiv, gl.glProgramUniform2uiv,
                                                        gl.glProgramUniform3uiv, gl.glProgramUniform4uiv};
        if (columns == 1 && setters[rows - 1] != nullptr)
            setters[rows - 1](program, location, n, u);
    }
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle handle, int x, int y, int z)
{
    ASSERT_GFX_RENDER_THREAD();
    if (handle == nullptr)
        return;
    SetProgramState(ProgramOf(handle), false, 0, 0);
    // Set directly before the barriers are issued, because IssuePendingBarriers uses the mask once
    // and then resets it.
    m_BarrierMask = kBarrierMaskDispatchGLES;
    IssuePendingBarriers();
    // Negative group counts become 0, and GL treats a dispatch with a 0 count as no work;
    // converted unchecked they would turn into huge unsigned numbers.
    m_Api.Dispatch(std::uint32_t(std::max(x, 0)), std::uint32_t(std::max(y, 0)), std::uint32_t(std::max(z, 0)));
}

// Like DispatchComputeProgram, but the group counts are read by the GPU from the arguments buffer
// at the byte offset given.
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
    // Requested before the barriers are issued, so that the same glMemoryBarrier covers the
    // arguments this dispatch is about to read.
    MarkBarrierPending(kBarrierCommandGLES, record->lastWrite);
    IssuePendingBarriers();
    m_Api.DispatchIndirect(record->storage->GetName(), offset);
}

// --- indirect draws ------------------------------------------------------------------------------

GfxDeviceGLES::ComputeBufferGLES* GfxDeviceGLES::PrepareIndirectDraw(ComputeBufferID arguments)
{
    // Shared start of the indirect draws: finds the arguments buffer, sets the barrier mask and
    // requests the command barrier. It must run before BeforeDrawCall, and a null result tells the
    // caller to skip the draw.
    ComputeBufferGLES* record = arguments != 0 ? FindComputeBuffer(arguments) : nullptr;
    if (record == nullptr)
        return nullptr;
    if (!GetGraphicsCaps().gles.hasIndirectDraw)
    {
        ReportErrorOnce("OpenGL ES: this context has no indirect draws; the draw is skipped", kModeError);
        return nullptr;
    }
    m_BarrierMask = kBarrierMaskIndirectDrawGLES;
    MarkBarrierPending(kBarrierCommandGLES, record->lastWrite);
    return record;
}

// Draws with vertex streams, taking the counts from the arguments buffer. A null index buffer
// selects the non-indexed form.
void GfxDeviceGLES::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                        VertexDeclaration* declaration, GfxPrimitiveType topology,
                                        ComputeBufferID argsBuffer, int argsOffset, int channelMask)
{
    ASSERT_GFX_RENDER_THREAD();
    ComputeBufferGLES* arguments = PrepareIndirectDraw(argsBuffer);
    if (arguments == nullptr || declaration == nullptr || argsOffset < 0)
        return;
    SetupVertexInput(std::uint32_t(channelMask), *declaration, streams, streamCount, 0, 0);
    BeforeDrawCall();
    auto* index = static_cast<BufferGLES*>(indexBuffer);
    if (index != nullptr)
    {
        m_Api.BindElementArrayBuffer(index->GetName());
        m_Api.DrawElementsIndirect(topology, arguments->storage->GetName(), std::uintptr_t(argsOffset));
        // A buffer may have no data object yet, in which case there is no use to record; the same
        // holds for the streams below.
        if (index->GetData() != nullptr)
            index->GetData()->RecordRender();
    }
    else
        m_Api.DrawArraysIndirect(topology, arguments->storage->GetName(), std::uintptr_t(argsOffset));
    arguments->storage->RecordRender();
    m_ConstantBuffers.RecordUse();
    for (int s = 0; s < streamCount; ++s)
        if (auto* stream = static_cast<BufferGLES*>(streams[s].buffer); stream != nullptr && stream->GetData())
            stream->GetData()->RecordRender();
    AfterDrawCall();
}

// Sets up no vertex streams: the shader has to produce its vertices without them, for example from
// the vertex index.
void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer,
                                             std::uint32_t argsOffset)
{
    ComputeBufferGLES* arguments = PrepareIndirectDraw(argsBuffer);
    if (arguments == nullptr)
        return;
    BeforeDrawCall();
    m_Api.DrawArraysIndirect(topology, arguments->storage->GetName(), argsOffset);
    arguments->storage->RecordRender();
}

void GfxDeviceGLES::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer,
                                                    ComputeBufferID argsBuffer, std::uint32_t argsOffset)
{
    // Checked before PrepareIndirectDraw, so a skipped draw leaves the barrier mask and the
    // pending set as they were.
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
        // Entries that get no storage stay null, and the update and destroy functions below skip
        // them.
        outBuffers[i] = nullptr;
        if (!GetGraphicsCaps().hasComputeShaders || sizes[i] == 0)
            continue;
        DataBufferGLES* storage = DataBufferPoolGLES::Get().Acquire(sizes[i], 8, false);
        storage->EnsureAllocated(sizes[i]);
        // The cell keeps the requested size next to the storage; updates are cut to it and
        // replacement storage is requested with it.
        outBuffers[i] = new ConstantBufferCell{storage, sizes[i]};
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers)
{
    for (unsigned i = 0; i < count; ++i)
    {
        if (buffers[i] == nullptr)
            continue;
        // The storage goes back through Release, since deleting the cell frees only the cell
        // itself.
        static_cast<DataBufferGLES*>(buffers[i]->buffer)->Release();
        delete buffers[i];
        buffers[i] = nullptr;
    }
}

// Uploads the blocks whose dirty bit is set and binds every valid buffer, changed or not. A block
// with a bad binding or source range is reported and left out, and the loop goes on with the rest.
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
        if (bindPoints[i] >= kBindingStorageFirst - kBindingUniformFirst)
        {
            ErrorStringFormat("OpenGL ES: compute constant buffer binding %d is beyond the %d this device binds",
                              bindPoints[i], kBindingStorageFirst - kBindingUniformFirst);
            continue;
        }
        auto* storage = static_cast<DataBufferGLES*>(cell->buffer);
        // The mask has 32 bits and a shift by 32 or more is undefined, so buffers from index 32 on
        // are bound but not uploaded.
        if (i < 32 && (dirtyMask & (1u << i)) != 0)
        {
            // The bytes come from the caller's block: never read past it or
            // write past the buffer.
            const std::size_t size = std::min<std::size_t>(sizes[i], cell->size);
            // The first test keeps the subtraction from wrapping, and the second avoids a sum that
            // could overflow. In a 256-byte block, 32 bytes at offset 240 are refused, as only 16
            // remain.
            if (offsets[i] > dataSize || size > dataSize - offsets[i])
            {
                ErrorStringFormat("OpenGL ES: compute constant buffer data of %zu bytes at %u lies outside the "
                                  "%zu-byte block",
                                  size, offsets[i], dataSize);
                continue;
            }
            // Storage that is still in use is exchanged, so the upload neither waits for it nor
            // changes data that earlier work reads.
            if (storage->IsInUse())
            {
                storage->Release();
                storage = DataBufferPoolGLES::Get().Acquire(cell->size, 8, false);
                storage->EnsureAllocated(cell->size);
                // The cell must point to the new storage, as later updates and
                // DestroyComputeConstantBuffers reach it through the cell.
                cell->buffer = storage;
            }
            storage->Upload(0, size, data + offsets[i]);
        }
        m_Api.BindUniformBuffer(bindPoints[i], storage->GetName());
        storage->RecordRender();
    }
}
