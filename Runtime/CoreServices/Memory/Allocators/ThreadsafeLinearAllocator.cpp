// Index: header word | per-thread frame counts | construction | allocate | free |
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
}  // namespace

// --- per-thread frame counts -------------------------------------------------------------

namespace
{
// Row numbers are handed out once per thread for the whole process (every
// allocator uses the same number); -1 once all are taken.
std::atomic<int> s_NextFrameRow{0};
thread_local int t_FrameRow = -2;
}  // namespace

ThreadsafeLinearAllocator::FrameCountRow* ThreadsafeLinearAllocator::ThreadRow()
{
    if (t_FrameRow == -2)
    {
        const int row = s_NextFrameRow.fetch_add(1, std::memory_order_relaxed);
        t_FrameRow = row < kFrameCountRows ? row : -1;
    }
    return t_FrameRow >= 0 && m_FrameRows != nullptr ? &m_FrameRows[t_FrameRow] : nullptr;
}

void ThreadsafeLinearAllocator::CountFrame(int frame, std::int32_t change)
{
    if (FrameCountRow* row = ThreadRow())
    {
        // Only this thread writes its row: no locked instruction.
        std::atomic<std::int32_t>& count = row->counts[frame];
        count.store(count.load(std::memory_order_relaxed) + change, std::memory_order_relaxed);
    }
    else
    {
        m_SharedFrameRow.counts[frame].fetch_add(change, std::memory_order_relaxed);
    }
}

std::int64_t ThreadsafeLinearAllocator::SumFrame(int frame) const
{
    std::int64_t sum = m_SharedFrameRow.counts[frame].load(std::memory_order_relaxed);
    if (m_FrameRows != nullptr)
        for (int i = 0; i < kFrameCountRows; ++i)
            sum += m_FrameRows[i].counts[frame].load(std::memory_order_relaxed);
    return sum;
}

// --- construction --------------------------------------------------------------------

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(MemoryManager& manager, int blockSize, int maxBlocks,
                                                     const char* name)
    : BaseAllocator(name), m_Manager(manager), m_BlockSize(static_cast<std::uint32_t>(blockSize)),
      m_MaxBlocks(maxBlocks > 256 ? 256 : maxBlocks)
{
    m_Blocks = static_cast<Block*>(AllocateZeroed(static_cast<std::size_t>(m_MaxBlocks), sizeof(Block)));
    if (m_Blocks == nullptr)
    {
        m_MaxBlocks = 0;  // every request takes the overflow path
        return;
    }
    for (int i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}};
    // Without rows every thread counts on the shared one.
    m_FrameRows = static_cast<FrameCountRow*>(AllocateZeroed(kFrameCountRows, sizeof(FrameCountRow)));
    if (m_FrameRows != nullptr)
        for (int i = 0; i < kFrameCountRows; ++i)
            new (&m_FrameRows[i]) FrameCountRow{};
    Mutex::AutoLock lock(m_Mutex);
    MakeFreshBlockCurrent(-1);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    const int created = m_BlocksCreated.load(std::memory_order_acquire);
    for (int i = 0; i < created; ++i)
        LowLevelAllocator::Free(m_Blocks[i].memory);
    LowLevelAllocator::Free(m_Blocks);
    LowLevelAllocator::Free(m_FrameRows);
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
    const std::uint64_t frame = static_cast<std::uint64_t>(m_FrameIndex.load(std::memory_order_relaxed));
    Header* header = Header::Of(ptr);
    header->size = size;
    header->word = blockBits | (static_cast<std::uint64_t>(ptr - raw) << 9) | (kLiveMarker << 32) | (frame << 60);
    CountFrame(static_cast<int>(frame), 1);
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
        if (m_CurrentBlock.load(std::memory_order_acquire) == index && !MakeFreshBlockCurrent(index))
        {
            int expected = index;
            m_CurrentBlock.compare_exchange_strong(expected, -1, std::memory_order_acq_rel);
        }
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
    if (ptr != nullptr)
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
    CountFrame(decoded.Frame(), -1);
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
        if ((word & 0xffffffffu) == 0)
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
    int count = m_LiveOverflow.load(std::memory_order_acquire);
    const int created = m_BlocksCreated.load(std::memory_order_acquire);
    for (int i = 0; i < created; ++i)
        count += m_Blocks[i].Live();
    return count;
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
        if (m_Blocks[i].Live() != 0)
        {
            m_ReportedLeakAtShutdown = true;
            WarningString("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will "
                          "impact performance");
            return;
        }
    }
}
