// The kit's foundations: memory routing, the debug level, handles and the
// registry of systems, the calling thread's state and the system lock.

#include <climits>
#include <cstdlib>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace Internal
{
namespace
{
// --- memory ---

struct MemoryRoutes
{
    // Routed tests this pointer alone. That is enough because Memory_Initialize accepts either all
    // three callbacks or none.
    MemoryAllocCallback alloc = nullptr;
    MemoryReallocCallback realloc = nullptr;
    MemoryFreeCallback free = nullptr;
    MemoryType mask = MEMORY_ALL;
};
// Written only while no system exists (Memory_Initialize refuses otherwise),
// so the kit's threads read it without a lock.
MemoryRoutes s_Memory;

// Every bit of the type must be in the mask. With mask 0x3, type 0x1 goes to the callbacks, but
// 0x5 has bit 0x4 outside it and goes to the C heap.
bool Routed(MemoryType type)
{
    return s_Memory.alloc && (type & ~s_Memory.mask) == 0;
}

std::atomic<unsigned int> s_DebugLevel{0};

// --- systems ---

struct SystemSlot
{
    std::atomic<SystemImpl*> system{nullptr};
    std::atomic<std::uint32_t> generation{0};
};
SystemSlot s_Systems[kMaxSystems];
// Held to change the slots and by Memory_Initialize. FindSystem reads the slots without it,
// through their atomics.
std::mutex s_SystemsLock;
std::atomic<int> s_LiveSystems{0};
std::atomic<std::uint32_t> s_Generation{0};

thread_local KitThreadState t_Thread;
}  // namespace

void* KitAlloc(std::size_t size, MemoryType type)
{
    // malloc(0) may return null, which callers would take for a failure.
    if (size == 0)
        size = 1;
    // The callbacks take an unsigned int, so a larger size would be cut: 4294967296 would arrive
    // as 0.
    if (size > UINT_MAX)
        return nullptr;
    if (Routed(type))
        return s_Memory.alloc(static_cast<unsigned int>(size), type);
    return std::malloc(size);
}

// The type must be the one the block was allocated with, as it alone picks the allocator here and
// in KitFree; another type could hand a block to an allocator that does not know it.
void* KitRealloc(void* ptr, std::size_t size, MemoryType type)
{
    if (size > UINT_MAX)
        return nullptr;
    if (!ptr)
        return KitAlloc(size, type);
    if (Routed(type))
        return s_Memory.realloc(ptr, static_cast<unsigned int>(size), type);
    return std::realloc(ptr, size);
}

void KitFree(void* ptr, MemoryType type)
{
    if (!ptr)
        return;
    if (Routed(type))
        s_Memory.free(ptr, type);
    else
        std::free(ptr);
}

// From the top: 4 bits of kind, 8 of system, 20 for the index and 32 of generation. Kind 1, system
// 2, index 3 and generation 5 give 0x1020000300000005. SplitHandle undoes this, so the two must
// change together. Masking with kMaxIndex - 1 needs kMaxIndex to be a power of two.
std::uintptr_t MakeHandleValue(Kind kind, std::uint32_t system, std::uint32_t index, std::uint32_t generation)
{
    return (std::uintptr_t(kind) << 60) | (std::uintptr_t(system & 0xFF) << 52) |
           (std::uintptr_t(index & (kMaxIndex - 1)) << 32) | std::uintptr_t(generation);
}

// Works on any pointer value, as nothing is read through it. The parts prove nothing until they
// are checked against a live slot or table.
HandleParts SplitHandle(const void* handle)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
    HandleParts parts;
    parts.kind = static_cast<Kind>(value >> 60);
    parts.system = std::uint32_t(value >> 52) & 0xFF;
    parts.index = std::uint32_t(value >> 32) & (kMaxIndex - 1);
    parts.generation = std::uint32_t(value);
    return parts;
}

std::uint32_t NextGeneration()
{
    // fetch_add returns the old value, hence the + 1. After 0xFFFFFFFF the sum is 0, and the
    // second add gives 1.
    std::uint32_t generation = s_Generation.fetch_add(1, std::memory_order_relaxed) + 1;
    if (generation == 0)  // once in 2^32 objects: 0 stays the free mark
        generation = s_Generation.fetch_add(1, std::memory_order_relaxed) + 1;
    return generation;
}

// Takes the lowest free slot and fills in the system's slot and handle. With no slot free it
// returns kMaxSystems and leaves the system untouched.
std::uint32_t RegisterSystem(SystemImpl* system)
{
    std::lock_guard<std::mutex> guard(s_SystemsLock);
    for (std::uint32_t slot = 0; slot < kMaxSystems; ++slot)
    {
        if (s_Systems[slot].system.load(std::memory_order_relaxed))
            continue;
        const std::uint32_t generation = NextGeneration();
        system->slot = slot;
        system->handle = MakeHandle<System>(Kind::System, slot, 0, generation);
        s_Systems[slot].generation.store(generation, std::memory_order_relaxed);
        // Stored last, with release: a FindSystem that loads this pointer with acquire also sees
        // the slot, handle and generation written before it.
        s_Systems[slot].system.store(system, std::memory_order_release);
        s_LiveSystems.fetch_add(1, std::memory_order_relaxed);
        return slot;
    }
    return kMaxSystems;
}

void UnregisterSystem(std::uint32_t slot)
{
    std::lock_guard<std::mutex> guard(s_SystemsLock);
    s_Systems[slot].system.store(nullptr, std::memory_order_release);
    s_Systems[slot].generation.store(0, std::memory_order_relaxed);
    s_LiveSystems.fetch_sub(1, std::memory_order_relaxed);
}

int LiveSystemCount()
{
    return s_LiveSystems.load(std::memory_order_relaxed);
}

// Accepts a handle of any kind. For a sound or channel, a result only says that its system's slot
// is in use; FindSound, FindChannel and the like must still check the object.
SystemImpl* FindSystem(const void* handle)
{
    const HandleParts parts = SplitHandle(handle);
    if (parts.kind == Kind::None || parts.generation == 0)
        return nullptr;
    SystemImpl* system = s_Systems[parts.system].system.load(std::memory_order_acquire);
    if (!system)
        return nullptr;
    // A system handle carries the system's own generation; other handles
    // carry their object's, checked against the system's tables.
    if (parts.kind == Kind::System &&
        s_Systems[parts.system].generation.load(std::memory_order_relaxed) != parts.generation)
        return nullptr;
    return system;
}

SystemImpl* FindSystemOfKind(const void* handle, Kind kind)
{
    return SplitHandle(handle).kind == kind ? FindSystem(handle) : nullptr;
}

namespace
{
// The slot test matters because each system has its own tables: without it, a handle from another
// system would be looked up here by index.
template <class T>
T* FindIn(const SystemImpl& system, const ObjectTable<T>& table, const void* handle, Kind kind)
{
    const HandleParts parts = SplitHandle(handle);
    if (parts.kind != kind || parts.system != system.slot)
        return nullptr;
    return table.Find(parts.index, parts.generation);
}
}  // namespace

SoundImpl* FindSound(SystemImpl& system, const void* handle)
{
    return FindIn(system, system.sounds, handle, Kind::Sound);
}

GroupImpl* FindGroup(SystemImpl& system, const void* handle)
{
    return FindIn(system, system.groups, handle, Kind::Group);
}

DspImpl* FindDsp(SystemImpl& system, const void* handle)
{
    return FindIn(system, system.dsps, handle, Kind::DSP);
}

// Channels sit in a plain array, so the range and generation are checked here rather than by an
// ObjectTable. A free channel is refused even if its generation still matches.
ChannelImpl* FindChannel(SystemImpl& system, const void* handle)
{
    const HandleParts parts = SplitHandle(handle);
    if (parts.kind != Kind::Channel || parts.system != system.slot || !system.channels ||
        parts.index >= std::uint32_t(system.maxChannels) || parts.generation == 0)
        return nullptr;
    ChannelImpl& channel = system.channels[parts.index];
    if (channel.generation != parts.generation || channel.state == ChannelState::Free)
        return nullptr;
    return &channel;
}

// The index is the distance from the start of the array, so the channel must be an element of
// system.channels and not a copy.
Channel* ChannelHandle(const SystemImpl& system, const ChannelImpl& channel)
{
    return MakeHandle<Channel>(Kind::Channel, system.slot, std::uint32_t(&channel - system.channels),
                               channel.generation);
}

// Returns 0 for a mode with no fixed channel count here, so callers must check before dividing or
// sizing by it.
int SpeakerModeChannels(int speakerMode)
{
    switch (speakerMode)
    {
    case SPEAKERMODE_MONO: return 1;
    case SPEAKERMODE_STEREO:
    case SPEAKERMODE_STEREO_MATRIX: return 2;
    default: return 0;
    }
}

KitThreadState& ThisThread()
{
    return t_Thread;
}

ApiLock::ApiLock(SystemImpl& system) : m_System(system)
{
    // This thread already holds the system's lock through an outer ApiLock, so this one neither
    // locks nor changes the thread's state, and its destructor leaves both alone.
    if (t_Thread.held == &system)
    {
        m_Reentrant = true;
        return;
    }
    system.lock.lock();
    // Kept so that locking a second system while holding a first one can go back to the first
    // one's state. The mixing flag starts as false because it describes the system held now.
    m_Previous = t_Thread;
    t_Thread.held = &system;
    t_Thread.mixing = false;
}

ApiLock::~ApiLock()
{
    if (m_Reentrant)
        return;
    t_Thread = m_Previous;
    m_System.lock.unlock();
}

// Both tests are needed: the thread may be mixing for a different system than the one this lock is
// for.
bool ApiLock::InMixer() const
{
    return t_Thread.held == &m_System && t_Thread.mixing;
}

// Restores the earlier value instead of false, so an inner scope that ends does not clear the flag
// for the outer one.
MixingScope::MixingScope() : m_Previous(t_Thread.mixing)
{
    t_Thread.mixing = true;
}

MixingScope::~MixingScope()
{
    t_Thread.mixing = m_Previous;
}
}  // namespace Internal

using namespace Internal;

Result Memory_Initialize(void* poolmem, int poollen, MemoryAllocCallback useralloc, MemoryReallocCallback userrealloc,
                         MemoryFreeCallback userfree, MemoryType typemask)
{
    return Entry(
        "Memory_Initialize",
        [&] {
            if (poolmem || poollen)
                return ERR_UNSUPPORTED;
            // A partial set is refused, since a block from one allocator could then reach
            // another's free. Three nulls go back to the C heap.
            const bool all = useralloc && userrealloc && userfree;
            const bool none = !useralloc && !userrealloc && !userfree;
            if (!all && !none)
                return ERR_INVALID_PARAM;
            // RegisterSystem takes the same lock, so no system can appear between the count below
            // and the change of s_Memory. Changing the routes with blocks still allocated would
            // free them through the wrong allocator.
            std::lock_guard<std::mutex> guard(s_SystemsLock);
            if (s_LiveSystems.load(std::memory_order_relaxed) > 0)
                return ERR_INITIALIZED;
            s_Memory = MemoryRoutes{useralloc, userrealloc, userfree, typemask};
            return OK;
        },
        poolmem, poollen, typemask);
}

Result Debug_SetLevel(unsigned int level)
{
    return Entry(
        "Debug_SetLevel",
        [&] {
            s_DebugLevel.store(level, std::memory_order_relaxed);
            return OK;
        },
        level);
}

Result Debug_GetLevel(unsigned int* level)
{
    return Entry("Debug_GetLevel", [&] {
        if (!level)
            return ERR_INVALID_PARAM;
        *level = s_DebugLevel.load(std::memory_order_relaxed);
        return OK;
    });
}
}  // namespace AudioKit
