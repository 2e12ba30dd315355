// Index: header word | chunks and per-slot counts | construction | allocate | free |
// other operations | frame housekeeping

#include "Runtime/CoreServices/Memory/Allocators/ThreadsafeLinearAllocator.h"

#include <cstring>
#include <new>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/Allocators/LowLevelAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

// --- header word -------------------------------------------------------------------

namespace
{
constexpr std::uint64_t kLiveMarker = 0xd06f00d;
constexpr std::uint64_t kFreedMarker = 0xdcdcdcd;
constexpr std::uint64_t kMarkerMask = 0xfffffffull << 32;
constexpr std::uint64_t kOverflowBit = 1ull << 8;
constexpr std::size_t kHeaderSize = 16;
// The distance field has 23 bits; alignments must leave room for it.
constexpr std::size_t kMaxLinearAlignment = std::size_t(1) << 22;

struct Header
{
    std::uint64_t size;
    std::uint64_t word;

    static Header* Of(const void* ptr)
    {
        return reinterpret_cast<Header*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(ptr)) -
                                         kHeaderSize);
    }
    int BlockIndex() const { return static_cast<int>(word & 0xff); }
    bool IsOverflow() const { return (word & kOverflowBit) != 0; }
    std::size_t Distance() const { return static_cast<std::size_t>((word >> 9) & 0x7fffff); }
    std::uint64_t Marker() const { return (word & kMarkerMask) >> 32; }
    int Frame() const { return static_cast<int>(word >> 60); }
};

void ReportInvalidPointer()
{
    ErrorString("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!");
}

constexpr int kSharedSlot = AllocatorThreadStatistics::kSlots;
constexpr int kSlotCount = AllocatorThreadStatistics::kSlots + 1;
}  // namespace

// --- chunks and per-slot counts ---------------------------------------------------------

ThreadsafeLinearAllocator::ChunkSlot* ThreadsafeLinearAllocator::ThreadSlot() const
{
    const int thread = AllocatorThreadStatistics::CurrentThreadSlot();
    return &m_Slots[thread >= 0 ? thread : kSharedSlot];
}

void ThreadsafeLinearAllocator::CountFrame(ChunkSlot* slot, int frame, std::int32_t change)
{
    if (slot != &m_Slots[kSharedSlot])
        CountFrameIn(slot->frameCounts[frame], change);
    else
        slot->frameCounts[frame].fetch_add(change, std::memory_order_relaxed);
}

std::int64_t ThreadsafeLinearAllocator::SumFrame(int frame) const
{
    std::int64_t sum = 0;
    for (int i = 0; i < kSlotCount; ++i)
        sum += m_Slots[i].frameCounts[frame].load(std::memory_order_relaxed);
    return sum;
}

void ThreadsafeLinearAllocator::LeaveChunk(ChunkSlot& chunk)
{
    if (chunk.start == nullptr)
        return;
    // The chunk's own count replaces its bias. The block's live half holds
    // at least this chunk's live allocations afterwards, so the signed
    // change never borrows from the used half.
    const std::int64_t change =
        static_cast<std::int64_t>(chunk.outstanding.load(std::memory_order_relaxed)) - kChunkBias;
    Block& block = m_Blocks[chunk.block.load(std::memory_order_relaxed)];
    const std::uint64_t before =
        block.liveAndUsed.fetch_add(static_cast<std::uint64_t>(change), std::memory_order_acq_rel);
    chunk.start = chunk.cursor = chunk.end = nullptr;
    chunk.outstanding.store(0, std::memory_order_relaxed);
    chunk.block.store(-1, std::memory_order_relaxed);
    if (static_cast<std::int64_t>(before & 0xffffffffu) + change == 0 &&
        m_CurrentBlock.load(std::memory_order_acquire) < 0)
    {
        // Every block was full; this one is empty now: start over in it.
        Mutex::AutoLock lock(m_Mutex);
        const int index = static_cast<int>(&block - m_Blocks);
        if (m_CurrentBlock.load(std::memory_order_acquire) < 0 && ResetIfEmpty(block))
            m_CurrentBlock.store(index, std::memory_order_seq_cst);
    }
}

bool ThreadsafeLinearAllocator::RefillChunk(ChunkSlot& chunk)
{
    LeaveChunk(chunk);
    if (m_SlotMemory == nullptr)
        return false;
    const std::uint64_t addition = static_cast<std::uint64_t>(kChunkBias) | std::uint64_t(kChunkSize) << kUsedShift;
    for (;;)
    {
        const int index = m_CurrentBlock.load(std::memory_order_acquire);
        if (index < 0)
            return false;
        Block& block = m_Blocks[index];
        const std::uint64_t before = block.liveAndUsed.fetch_add(addition, std::memory_order_acq_rel);
        const std::uint32_t used = static_cast<std::uint32_t>(before >> kUsedShift) + kChunkSize;
        if (used <= m_BlockSize)
        {
            chunk.start = chunk.cursor = block.memory + used - kChunkSize;
            chunk.end = chunk.start + kChunkSize;
            chunk.block.store(index, std::memory_order_relaxed);
            chunk.outstanding.store(0, std::memory_order_relaxed);
            return true;
        }
        // Full: the bias goes, the bytes stay counted (as for any request).
        block.liveAndUsed.fetch_sub(static_cast<std::uint64_t>(kChunkBias), std::memory_order_acq_rel);
        Mutex::AutoLock lock(m_Mutex);
        ReplaceFullBlock(index);
    }
}

std::int64_t ThreadsafeLinearAllocator::RealLive(int block) const
{
    std::int64_t live = m_Blocks[block].Live();
    for (int i = 0; i < kSharedSlot; ++i)
        if (m_Slots[i].block.load(std::memory_order_relaxed) == block)
            live += static_cast<std::int64_t>(m_Slots[i].outstanding.load(std::memory_order_relaxed)) - kChunkBias;
    return live;
}

void ThreadsafeLinearAllocator::ThreadCleanup()
{
    const int thread = AllocatorThreadStatistics::CurrentThreadSlot();
    if (thread >= 0 && m_SlotMemory != nullptr)
        LeaveChunk(m_Slots[thread]);
}

// --- construction --------------------------------------------------------------------

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(MemoryManager& manager, int blockSize, int maxBlocks,
                                                     const char* name)
    : BaseAllocator(name), m_Manager(manager), m_BlockSize(static_cast<std::uint32_t>(blockSize)),
      m_MaxBlocks(maxBlocks > 256 ? 256 : maxBlocks)
{
    // Cache-line aligned slots from the system heap (this allocator lives in
    // the memory manager's small static arena).
    const std::size_t slotBytes = sizeof(ChunkSlot) * kSlotCount + alignof(ChunkSlot);
    m_SlotMemory = AllocateZeroed(1, slotBytes);
    if (m_SlotMemory != nullptr)
    {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(m_SlotMemory);
        m_Slots = reinterpret_cast<ChunkSlot*>((address + alignof(ChunkSlot) - 1) & ~(alignof(ChunkSlot) - 1));
    }
    else
    {
        // No table of its own: no slot ever holds a chunk in this one (every
        // request takes the block path); only the counts are written.
        alignas(ChunkSlot) static unsigned char s_NoTable[sizeof(ChunkSlot) * kSlotCount];
        m_Slots = reinterpret_cast<ChunkSlot*>(s_NoTable);
    }
    for (int i = 0; i < kSlotCount; ++i)
    {
        ChunkSlot* slot = new (&m_Slots[i]) ChunkSlot{};
        slot->block.store(-1, std::memory_order_relaxed);
    }
    m_Blocks = static_cast<Block*>(AllocateZeroed(static_cast<std::size_t>(m_MaxBlocks), sizeof(Block)));
    if (m_Blocks == nullptr)
    {
        m_MaxBlocks = 0;  // every request takes the overflow path
        return;
    }
    for (int i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}};
    Mutex::AutoLock lock(m_Mutex);
    MakeFreshBlockCurrent(-1);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    const int created = m_BlocksCreated.load(std::memory_order_acquire);
    for (int i = 0; i < created; ++i)
        LowLevelAllocator::Free(m_Blocks[i].memory);
    LowLevelAllocator::Free(m_Blocks);
    LowLevelAllocator::Free(m_SlotMemory);
}

// Under m_Mutex: starts an empty block over (used bytes 0); false when it
// holds live allocations. One compare-and-swap, so that an allocation of a
// thread that still sees the block as current is either counted before the
// reset (and the reset fails) or made in the fresh block.
bool ThreadsafeLinearAllocator::ResetIfEmpty(Block& block)
{
    std::uint64_t word = block.liveAndUsed.load(std::memory_order_acquire);
    while ((word & 0xffffffffu) == 0)
    {
        if (block.liveAndUsed.compare_exchange_weak(word, 0, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

void ThreadsafeLinearAllocator::ReplaceFullBlock(int index)
{
    if (m_CurrentBlock.load(std::memory_order_acquire) == index && !MakeFreshBlockCurrent(index))
    {
        int expected = index;
        m_CurrentBlock.compare_exchange_strong(expected, -1, std::memory_order_acq_rel);
    }
}

bool ThreadsafeLinearAllocator::MakeFreshBlockCurrent(int oldIndex)
{
    // Under m_Mutex. A created block with nothing live is used again.
    const int created = m_BlocksCreated.load(std::memory_order_acquire);
    for (int i = 0; i < created; ++i)
    {
        if (i == oldIndex || !ResetIfEmpty(m_Blocks[i]))
            continue;
        m_CurrentBlock.store(i, std::memory_order_seq_cst);
        return true;
    }
    if (created >= m_MaxBlocks)
        return false;
    unsigned char* memory = static_cast<unsigned char*>(LowLevelAllocator::Malloc(m_BlockSize));
    if (memory == nullptr)
        return false;
    m_Blocks[created].memory = memory;
    m_Blocks[created].liveAndUsed.store(0, std::memory_order_relaxed);
    m_BlocksCreated.store(created + 1, std::memory_order_release);
    m_CurrentBlock.store(created, std::memory_order_seq_cst);
    return true;
}

// --- allocate ----------------------------------------------------------------------------

void* ThreadsafeLinearAllocator::Finish(unsigned char* raw, std::size_t size, std::size_t alignment,
                                        std::uint64_t blockBits)
{
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    unsigned char* ptr = reinterpret_cast<unsigned char*>((start + alignment + 15) & ~(alignment - 1));
    const std::uint64_t frame = CurrentFrame();
    Header* header = Header::Of(ptr);
    header->size = size;
    header->word = blockBits | (static_cast<std::uint64_t>(ptr - raw) << 9) | (kLiveMarker << 32) | (frame << 60);
    CountFrame(ThreadSlot(), static_cast<int>(frame), 1);
    return ptr;
}

void* ThreadsafeLinearAllocator::AllocateOverflow(std::size_t size, std::size_t alignment, std::size_t total)
{
    m_LiveOverflow.fetch_add(1, std::memory_order_acq_rel);
    // Aligned like the caller's memory, so that it starts exactly one
    // alignment in: Contains() can find the raw block from the pointer.
    unsigned char* raw = static_cast<unsigned char*>(m_Manager.Allocate(total, alignment, kMemTempOverflow, 0));
    if (raw == nullptr)
    {
        m_LiveOverflow.fetch_sub(1, std::memory_order_acq_rel);
        return nullptr;
    }
    return Finish(raw, size, alignment, kOverflowBit);
}

void* ThreadsafeLinearAllocator::Allocate(std::size_t size, int alignment)
{
    const std::size_t align = static_cast<std::size_t>(alignment);
    if (align > kMaxLinearAlignment)
        return nullptr;
    const std::size_t total = size + align + 15;
    if (total >= m_BlockSize)
        return AllocateOverflow(size, align, total);
    const int thread = AllocatorThreadStatistics::CurrentThreadSlot();
    if (align <= 16 && total <= kChunkRequestLimit && thread >= 0)
    {
        ChunkSlot& chunk = m_Slots[thread];
        if (static_cast<std::size_t>(chunk.end - chunk.cursor) < total && !RefillChunk(chunk))
            return AllocateInBlock(size, align, total);  // every block is full: overflow
        unsigned char* raw = chunk.cursor;
        chunk.cursor = raw + total;
        return PlaceInChunk(chunk, raw, size);
    }
    return AllocateInBlock(size, align, total);
}

void* ThreadsafeLinearAllocator::AllocateInBlock(std::size_t size, std::size_t align, std::size_t total)
{
    const std::uint32_t need = static_cast<std::uint32_t>(total);
    const std::uint64_t addition = kOneLive | static_cast<std::uint64_t>(need) << kUsedShift;
    for (;;)
    {
        const int index = m_CurrentBlock.load(std::memory_order_acquire);
        if (index < 0)
            return AllocateOverflow(size, align, total);
        Block& block = m_Blocks[index];
        const std::uint64_t before = block.liveAndUsed.fetch_add(addition, std::memory_order_acq_rel);
        // Used bytes only grow past the block size by what the threads that
        // still saw the block as current added (each once before it takes
        // the mutex): far from wrapping the 32 bits.
        const std::uint32_t used = static_cast<std::uint32_t>(before >> kUsedShift) + need;
        if (used <= m_BlockSize)
            return Finish(block.memory + used - need, size, align, static_cast<std::uint64_t>(index));
        // Full. The bytes added stay counted, so every later attempt on this
        // block fails too until it is made fresh.
        block.liveAndUsed.fetch_sub(kOneLive, std::memory_order_acq_rel);
        Mutex::AutoLock lock(m_Mutex);
        ReplaceFullBlock(index);
    }
}

// --- free -------------------------------------------------------------------------------------

int ThreadsafeLinearAllocator::InBlock(const void* ptr) const
{
    const unsigned char* at = static_cast<const unsigned char*>(ptr);
    const int created = m_BlocksCreated.load(std::memory_order_acquire);
    for (int i = 0; i < created; ++i)
        if (at >= m_Blocks[i].memory + kHeaderSize && at < m_Blocks[i].memory + m_BlockSize)
            return i;
    return -1;
}

void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    if (ptr != nullptr && !FreeSmall(ptr))
        DeallocateInBlock(ptr, InBlock(ptr));
}

// `block` is the block ptr lies in (InBlock), -1 for none.
void ThreadsafeLinearAllocator::DeallocateInBlock(void* ptr, int block)
{
    // Read a header only where one can be: inside a block, or (while overflow
    // allocations live) in front of what may be one.
    if (block < 0 && m_LiveOverflow.load(std::memory_order_acquire) == 0)
    {
        ReportInvalidPointer();
        return;
    }
    Header* header = Header::Of(ptr);
    std::uint64_t word = __atomic_load_n(&header->word, __ATOMIC_ACQUIRE);
    const Header seen{0, word};
    const bool consistent = seen.Marker() == kLiveMarker &&
                            (block >= 0 ? !seen.IsOverflow() && seen.BlockIndex() == block : seen.IsOverflow());
    // Marked freed with one compare-and-swap: of two threads freeing one
    // block, one frees it and the other reports.
    const std::uint64_t freedWord = (word & ~kMarkerMask) | (kFreedMarker << 32);
    if (!consistent ||
        !__atomic_compare_exchange_n(&header->word, &word, freedWord, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    {
        ReportInvalidPointer();
        return;
    }
    const Header decoded{header->size, word};
    CountFrame(ThreadSlot(), decoded.Frame(), -1);
    if (decoded.IsOverflow())
    {
        m_Manager.Deallocate(static_cast<unsigned char*>(ptr) - decoded.Distance(), kMemTempOverflow);
        m_LiveOverflow.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    const std::uint64_t before = m_Blocks[block].liveAndUsed.fetch_sub(kOneLive, std::memory_order_acq_rel);
    if ((before & 0xffffffffu) == kOneLive && m_CurrentBlock.load(std::memory_order_acquire) < 0)
    {
        // Every block was full; this one is empty now: start over in it.
        Mutex::AutoLock lock(m_Mutex);
        if (m_CurrentBlock.load(std::memory_order_acquire) < 0 && ResetIfEmpty(m_Blocks[block]))
            m_CurrentBlock.store(block, std::memory_order_seq_cst);
    }
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* ptr)
{
    // Blocks freed twice are still inside a block: the free reports them.
    // The block is looked up once, for the ownership answer and the free.
    if (ptr == nullptr)
        return false;
    if (FreeSmall(ptr))
        return true;
    const int block = InBlock(ptr);
    if (block < 0 && !ContainsOverflow(ptr))
        return false;
    DeallocateInBlock(ptr, block);
    return true;
}

// --- other operations -----------------------------------------------------------------------------

void* ThreadsafeLinearAllocator::Reallocate(void* ptr, std::size_t size, int alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (InBlock(ptr) < 0 && m_LiveOverflow.load(std::memory_order_acquire) == 0)
        return nullptr;
    const Header* header = Header::Of(ptr);
    if (header->Marker() != kLiveMarker)
        return nullptr;
    if (header->size >= size && reinterpret_cast<std::uintptr_t>(ptr) % static_cast<std::uintptr_t>(alignment) == 0)
        return ptr;
    return MoveToNewBlock(ptr, header->size, size, alignment);
}

bool ThreadsafeLinearAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    return InBlock(ptr) >= 0 || ContainsOverflow(ptr);
}

bool ThreadsafeLinearAllocator::ContainsOverflow(const void* ptr) const
{
    if (m_LiveOverflow.load(std::memory_order_acquire) == 0)
        return false;
    // An overflow allocation starts one alignment into a raw block of the
    // TempOverflow allocator; once that allocator vouches for the raw block,
    // the header in front of ptr lies inside it and may be read.
    const BaseAllocator* overflow = m_Manager.GetAllocator(kMemTempOverflow);
    if (overflow == nullptr)
        return false;
    const unsigned char* at = static_cast<const unsigned char*>(ptr);
    for (std::size_t alignment = 16; alignment <= kMaxLinearAlignment; alignment *= 2)
    {
        if (reinterpret_cast<std::uintptr_t>(at) % alignment != 0 || reinterpret_cast<std::uintptr_t>(at) < alignment)
            return false;
        if (!overflow->Contains(at - alignment))
            continue;
        const Header* header = Header::Of(ptr);
        return header->IsOverflow() && header->Distance() == alignment && header->Marker() == kLiveMarker;
    }
    return false;
}

std::size_t ThreadsafeLinearAllocator::GetPtrSize(const void* ptr) const
{
    return static_cast<std::size_t>(Header::Of(ptr)->size);
}

std::size_t ThreadsafeLinearAllocator::GetUsedBytes() const
{
    std::size_t used = 0;
    const int created = m_BlocksCreated.load(std::memory_order_acquire);
    for (int i = 0; i < created; ++i)
    {
        const std::uint64_t word = m_Blocks[i].liveAndUsed.load(std::memory_order_acquire);
        if (RealLive(i) <= 0)
            continue;
        const std::uint32_t bytes = static_cast<std::uint32_t>(word >> kUsedShift);
        used += bytes < m_BlockSize ? bytes : m_BlockSize;
    }
    return used;
}

std::size_t ThreadsafeLinearAllocator::GetReservedBytes() const
{
    return static_cast<std::size_t>(m_BlockSize) * static_cast<std::size_t>(GetBlockCount());
}

int ThreadsafeLinearAllocator::GetAllocationCount() const
{
    std::int64_t count = m_LiveOverflow.load(std::memory_order_acquire);
    const int created = m_BlocksCreated.load(std::memory_order_acquire);
    for (int i = 0; i < created; ++i)
        count += RealLive(i);
    return static_cast<int>(count);
}

// --- frame housekeeping ----------------------------------------------------------------------------

void ThreadsafeLinearAllocator::DoFrameHousekeeping(bool isFinal)
{
    const std::size_t used = GetUsedBytes();
    if (used > m_PeakUsedBytes)
        m_PeakUsedBytes = used;

    // The counter about to be reused still counts what was allocated four
    // frames ago and is still live.
    // The counts are not reset (each row has its own writer): the count of a
    // frame is its sum less the sum when its index last came round.
    const int next = (m_FrameIndex.load(std::memory_order_relaxed) + 1) % 4;
    const std::int64_t sum = SumFrame(next);
    const std::int64_t old = sum - m_FrameBaselines[next];
    m_FrameBaselines[next] = sum;
    if (old > 0)
        WarningString("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed "
                      "and likely a leak");
    m_FrameIndex.store(next, std::memory_order_relaxed);

    if (!isFinal || m_ReportedLeakAtShutdown)
        return;
    const int created = m_BlocksCreated.load(std::memory_order_acquire);
    for (int i = 0; i < created; ++i)
    {
        if (RealLive(i) != 0)
        {
            m_ReportedLeakAtShutdown = true;
            WarningString("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will "
                          "impact performance");
            return;
        }
    }
}
