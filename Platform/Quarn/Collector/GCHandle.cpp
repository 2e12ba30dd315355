// GC handle tables.
//
// A handle is kind (2 bits) | slot index (22 bits) << 2 | generation (8 bits) << 24.
// Strong and pinned handles share a table whose pages the collector scans;
// weak handles live in unscanned pages holding the hidden form of the pointer,
// registered as disappearing links so that the collector clears them.

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "Platform/Quarn/Collector/CollectorInternal.h"
#include "Platform/Quarn/Collector/GCHandle.h"
#include "Platform/Quarn/Log.h"
#include "Platform/Quarn/Threads.h"

namespace quarn
{
namespace
{

// The 22 index bits allow indexes up to 4194303. With 4096 slots a page, that makes at most 1024
// pages, allocated one at a time as the table grows.
constexpr std::uint32_t kIndexBits = 22;
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr std::uint32_t kGenerationShift = 2 + kIndexBits;
constexpr std::uint32_t kPageSlots = 4096;
constexpr std::uint32_t kMaxPages = (1u << kIndexBits) / kPageSlots;

// One mutex guards the bookkeeping vectors, while slots live in pages that never move or get
// freed. That fixed address matters for weak slots, because the collector remembers each
// registered link by its address.
class HandleTable
{
public:
    explicit HandleTable(bool weak) : weak_(weak) {}

    std::uint32_t Allocate(HandleKind kind, Object* object)
    {
        std::lock_guard lock(mutex_);
        std::uint32_t index;
        // The most recently freed index is reused first. Its generation was already advanced by
        // Free, so the new handle number differs from the one just released.
        if (!free_.empty())
        {
            index = free_.back();
            free_.pop_back();
        }
        else
        {
            index = next_++;
            if (index > kIndexMask)
                Fatal("more than %u GC handles are alive", kIndexMask);
            // Index 0 is skipped, so the first index handed out is 1 and the modulo test alone
            // would miss page 0; the null test catches it. Later pages start on a multiple, such
            // as 4096.
            if (index % kPageSlots == 0 || pages_[index / kPageSlots].load() == nullptr)
                AddPage(index / kPageSlots);
            generations_.push_back(0);
            inUse_.push_back(false);
        }
        inUse_[index] = true;
        void** slot = Slot(index);
        if (weak_)
        {
            *slot = object ? reinterpret_cast<void*>(GC_HIDE_POINTER(object)) : nullptr;
            if (object)
                GC_general_register_disappearing_link(slot, object);
        }
        else
        {
            *slot = object;
        }
        // A strong handle for index 5 at generation 1 is 2 | 20 | 0x01000000, which is 0x01000016.
        return static_cast<std::uint32_t>(kind) | (index << 2) |
               (static_cast<std::uint32_t>(generations_[index]) << kGenerationShift);
    }

    // A stale, foreign or never issued number yields null, and so does a valid handle made for a
    // null object.
    Object* Target(std::uint32_t handle)
    {
        std::uint32_t index = (handle >> 2) & kIndexMask;
        if (!Valid(handle, index))
            return nullptr;
        void** slot = Slot(index);
        if (!weak_)
            return static_cast<Object*>(*slot);
        // Read under the allocation lock: the collector may be clearing the link.
        return static_cast<Object*>(GC_call_with_alloc_lock(&ReadWeak, slot));
    }

    void Free(std::uint32_t handle)
    {
        std::uint32_t index = (handle >> 2) & kIndexMask;
        std::lock_guard lock(mutex_);
        if (!ValidLocked(handle, index))
        {
            Report(LogSeverity::Error, "GC handle 0x%08x freed twice or never allocated", handle);
            return;
        }
        void** slot = Slot(index);
        // The link is dropped before the slot is cleared and offered for reuse; otherwise a
        // collection could later wipe the slot on behalf of the old object while a new handle owns
        // it.
        if (weak_)
            GC_unregister_disappearing_link(slot);
        *slot = nullptr;
        inUse_[index] = false;
        // The 8-bit counter wraps from 255 to 0.
        ++generations_[index];
        free_.push_back(index);
    }

private:
    static void* ReadWeak(void* slotAddress)
    {
        void* hidden = *static_cast<void**>(slotAddress);
        return hidden ? GC_REVEAL_POINTER(reinterpret_cast<GC_hidden_pointer>(hidden)) : nullptr;
    }

    // The page is zeroed before it is published, and the release store pairs with the acquire load
    // in Slot, so a reader that sees the page also sees cleared slots.
    void AddPage(std::uint32_t page)
    {
        std::size_t bytes = kPageSlots * sizeof(void*);
        void* memory = weak_ ? GC_MALLOC_ATOMIC_UNCOLLECTABLE(bytes) : GC_MALLOC_UNCOLLECTABLE(bytes);
        if (memory == nullptr)
            Fatal("out of memory for GC handles");
        std::memset(memory, 0, bytes);
        pages_[page].store(static_cast<void**>(memory), std::memory_order_release);
    }

    void** Slot(std::uint32_t index)
    {
        return pages_[index / kPageSlots].load(std::memory_order_acquire) + index % kPageSlots;
    }

    bool Valid(std::uint32_t handle, std::uint32_t index)
    {
        std::lock_guard lock(mutex_);
        return ValidLocked(handle, index);
    }
    // The caller must hold mutex_, since the vectors can reallocate while another thread allocates
    // a handle.
    bool ValidLocked(std::uint32_t handle, std::uint32_t index) const
    {
        return index != 0 && index < next_ && inUse_[index] &&
               generations_[index] == static_cast<std::uint8_t>(handle >> kGenerationShift);
    }

    bool weak_;
    std::mutex mutex_;
    std::array<std::atomic<void**>, kMaxPages> pages_{};
    // The vectors start with an entry for index 0, so their size stays equal to next_ and an index
    // can address them directly.
    std::vector<std::uint8_t> generations_{0};
    std::vector<bool> inUse_{false};
    std::vector<std::uint32_t> free_;
    std::uint32_t next_ = 1;  // index 0 is never used: handle 0 means none
};

HandleTable& StrongTable()
{
    // The table is never destroyed, so handles released by static destructors at exit still find
    // it.
    static HandleTable* table = new HandleTable(false);
    return *table;
}
HandleTable& WeakTable()
{
    static HandleTable* table = new HandleTable(true);
    return *table;
}

HandleTable* TableOf(std::uint32_t handle)
{
    switch (static_cast<HandleKind>(handle & 3))
    {
    case HandleKind::Weak: return &WeakTable();
    case HandleKind::Strong:
    case HandleKind::Pinned: return &StrongTable();
    default: return nullptr;
    }
}

}  // namespace

std::uint32_t NewGCHandle(Object* object, bool pinned)
{
    EnsureRuntimeInitialized();
    return StrongTable().Allocate(pinned ? HandleKind::Pinned : HandleKind::Strong, object);
}

std::uint32_t NewWeakGCHandle(Object* object)
{
    EnsureRuntimeInitialized();
    return WeakTable().Allocate(HandleKind::Weak, object);
}

Object* GCHandleTarget(std::uint32_t handle)
{
    HandleTable* table = TableOf(handle);
    return table ? table->Target(handle) : nullptr;
}

void FreeGCHandle(std::uint32_t handle)
{
    if (handle == 0)
        return;
    if (HandleTable* table = TableOf(handle))
        table->Free(handle);
}

// Only the low two bits are read, so a freed handle still reports its kind.
HandleKind GCHandleKind(std::uint32_t handle) noexcept
{
    return static_cast<HandleKind>(handle & 3);
}

}  // namespace quarn
