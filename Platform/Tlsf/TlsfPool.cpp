// Two-level segregated fit.
//
// Every block starts with a 16-byte header: the previous physical block and
// the payload size, whose low bits carry the free flag. A free block keeps its
// free-list links in the first 16 bytes of its payload, so the smallest
// payload is 16 bytes. The last 16 bytes of the pool hold a sentinel header of
// size 0 that is never free, so merging never runs past the end.
//
// Size classes: payloads below 512 bytes have one class per 16 bytes (first
// level 0); above, each power of two is cut into 32 equal classes. A request
// is rounded up to the next class boundary, so any block of the class found
// fits (good fit without searching a list).
//
// Index: classes | create and destroy | free lists | split and merge |
// allocate, reallocate, free | inspection

#include "Platform/Tlsf/TlsfPool.h"

#include <cstring>
#include <new>

namespace
{
// 32 classes per level fit the bits of one 32-bit word of m_SecondLevelMap.
constexpr int kSecondLevelLog2 = 5;
constexpr int kSecondLevelCount = 1 << kSecondLevelLog2;
constexpr std::size_t kSmallLimit = kSecondLevelCount * TlsfPool::kGranule;  // 512
// Must stay the base-2 logarithm of kSmallLimit (2^9 = 512); SlotForSize numbers the levels from
// it.
constexpr int kSmallLimitLog2 = 9;
constexpr std::size_t kFreeBit = 1;
// Sizes are multiples of 16, so their low four bits are free for flags.
constexpr std::size_t kFlagMask = TlsfPool::kGranule - 1;
constexpr std::size_t kMinPayload = 16;
constexpr std::size_t kMinBlock = TlsfPool::kBlockOverhead + kMinPayload;
// Create sets this mark, Destroy clears it, and Check refuses a pool without it.
constexpr std::uint32_t kPoolMagic = 0x544c5346;

// The position of the highest set bit: 600 gives 9. The value must not be 0, for which the builtin
// is undefined.
int Log2(std::size_t value)
{
    return 63 - __builtin_clzll(value);
}

// Needs a power of two as alignment: 100 with 16 gives 115 & ~15 = 112. A value near the top of
// the range would wrap, so callers bound it first.
std::size_t RoundUp(std::size_t value, std::size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

bool IsPowerOfTwo(std::size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}
}  // namespace

// The header that lies in the pool's memory before each payload. The sentinel has only the first
// two fields, so its links must never be touched.
struct TlsfPool::Block
{
    Block* prevPhysical;
    std::size_t sizeAndFlags;
    // Present only while the block is free (they overlay the payload).
    Block* nextFree;
    Block* prevFree;

    std::size_t Size() const { return sizeAndFlags & ~kFlagMask; }
    bool IsFree() const { return (sizeAndFlags & kFreeBit) != 0; }
    // Keeps the flags, so a resized block stays free or used as it was. The size must be a
    // multiple of 16, or it would spill into them.
    void SetSize(std::size_t size) { sizeAndFlags = size | (sizeAndFlags & kFlagMask); }
    void SetFree(bool isFree) { sizeAndFlags = isFree ? (sizeAndFlags | kFreeBit) : (sizeAndFlags & ~kFreeBit); }
    unsigned char* Payload() { return reinterpret_cast<unsigned char*>(this) + kBlockOverhead; }
    // Found from the size, so a block's size must be set before its Next is asked for. Past the
    // sentinel there is no next block.
    Block* Next() { return reinterpret_cast<Block*>(Payload() + Size()); }
    static Block* FromPayload(const void* ptr)
    {
        return reinterpret_cast<Block*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(ptr)) -
                                        kBlockOverhead);
    }
};

// --- classes ----------------------------------------------------------------------

TlsfPool::Slot TlsfPool::SlotForSize(std::size_t size) const
{
    // A payload of 112 goes to class 7 of level 0.
    if (size < kSmallLimit)
        return {0, static_cast<int>(size / kGranule)};
    const int log2 = Log2(size);
    // The five bits below the highest one choose the class. For 1000, log2 is 9 and 1000 >> 4 is
    // 62, so the slot is level 1, class 30, which covers 992 to 1007.
    const int second = static_cast<int>(size >> (log2 - kSecondLevelLog2)) - kSecondLevelCount;
    return {log2 - kSmallLimitLog2 + 1, second};
}

bool TlsfPool::SlotForRequest(std::size_t size, Slot& slot) const
{
    // Adding one class width less 1 moves a size inside a class up to the next one. 2064 shares
    // its class with 2048 to 2111, so it becomes 2127 and lands in the class from 2112 on. Small
    // classes hold a single size and need no rounding.
    if (size >= kSmallLimit)
        size += (std::size_t(1) << (Log2(size) - kSecondLevelLog2)) - 1;
    slot = SlotForSize(size);
    // Rounding can lead past the last level. Such a slot has no list heads and must not be used as
    // an index.
    return slot.firstLevel < m_FirstLevelCount;
}

// --- create and destroy -------------------------------------------------------------

namespace
{
// The pool object is followed by 32 list heads per level; with 0 levels this is the size of the
// object alone.
std::size_t ControlSize(int firstLevelCount)
{
    return RoundUp(sizeof(TlsfPool), TlsfPool::kGranule) +
           static_cast<std::size_t>(firstLevelCount) * kSecondLevelCount * sizeof(void*);
}
}  // namespace

std::size_t TlsfPool::GetMinimumPoolSize()
{
    // Control with one level, a first block of the smallest payload, the sentinel.
    return ControlSize(1) + kMinBlock + kBlockOverhead;
}

TlsfPool* TlsfPool::Create(void* memory, std::size_t bytes)
{
    if (memory == nullptr || reinterpret_cast<std::uintptr_t>(memory) % kGranule != 0 || bytes < GetMinimumPoolSize())
        return nullptr;
    // No payload can reach what is left after the control's fixed part, so
    // that bounds the levels.
    const std::size_t bound = bytes - ControlSize(0);
    // The highest level a payload could need, plus one. A bound of 65000 has log2 15, so its sizes
    // reach level 7 and 8 levels are made.
    const int firstLevelCount = bound < kSmallLimit ? 1 : Log2(bound) - kSmallLimitLog2 + 2;
    const std::size_t control = ControlSize(firstLevelCount);
    // The minimum tested above counts one level only; more levels take more heads, so the room is
    // tested again.
    if (bytes < control + kMinBlock + kBlockOverhead)
        return nullptr;

    TlsfPool* pool = new (memory) TlsfPool();
    pool->m_FirstLevelCount = firstLevelCount;
    // A null head means an empty list, and the caller's memory may hold anything.
    std::memset(static_cast<unsigned char*>(memory) + RoundUp(sizeof(TlsfPool), kGranule), 0,
                control - RoundUp(sizeof(TlsfPool), kGranule));
    pool->m_Begin = static_cast<unsigned char*>(memory) + control;
    // Bytes at the end that do not fill a granule are left out, so the sentinel is aligned as
    // well.
    pool->m_End = pool->m_Begin + ((bytes - control) & ~(kGranule - 1));
    pool->m_Magic = kPoolMagic;

    Block* first = reinterpret_cast<Block*>(pool->m_Begin);
    first->prevPhysical = nullptr;
    // Two headers come off: the block's own and the sentinel's. The size has to be in place before
    // Next can find where the sentinel goes.
    first->sizeAndFlags = static_cast<std::size_t>(pool->m_End - pool->m_Begin) - 2 * kBlockOverhead;
    Block* sentinel = first->Next();
    sentinel->prevPhysical = first;
    sentinel->sizeAndFlags = 0;
    first->SetFree(true);
    pool->InsertFree(first);
    return pool;
}

void TlsfPool::Destroy()
{
    // The memory belongs to the caller; only make stale use detectable.
    m_Magic = 0;
}

std::size_t TlsfPool::GetMaxAllocationSize() const
{
    // The payload of the single block an empty pool consists of; fragmentation can make the
    // largest possible request much smaller.
    return static_cast<std::size_t>(m_End - m_Begin) - 2 * kBlockOverhead;
}

// --- free lists ----------------------------------------------------------------------

TlsfPool::Block*& TlsfPool::Head(int firstLevel, int secondLevel)
{
    // The heads lie right behind the pool object, 32 in a row for each level. A level at or above
    // m_FirstLevelCount would index into the blocks.
    Block** heads =
        reinterpret_cast<Block**>(reinterpret_cast<unsigned char*>(this) + RoundUp(sizeof(TlsfPool), kGranule));
    return heads[firstLevel * kSecondLevelCount + secondLevel];
}

TlsfPool::Block* TlsfPool::Head(int firstLevel, int secondLevel) const
{
    return const_cast<TlsfPool*>(this)->Head(firstLevel, secondLevel);
}

void TlsfPool::InsertFree(Block* block)
{
    // The size picks the list, so it must be final before the block goes in. The block becomes the
    // new head, and both map bits are set, as FindFree looks only at the maps before it takes a
    // head. The free flag is the caller's to set.
    const Slot slot = SlotForSize(block->Size());
    Block*& head = Head(slot.firstLevel, slot.secondLevel);
    block->nextFree = head;
    block->prevFree = nullptr;
    if (head != nullptr)
        head->prevFree = block;
    head = block;
    m_SecondLevelMap[slot.firstLevel] |= 1u << slot.secondLevel;
    m_FirstLevelMap |= std::uint64_t(1) << slot.firstLevel;
}

void TlsfPool::RemoveFree(Block* block)
{
    // Must run while the block still has the size it was listed under; after a resize this would
    // find another class's head and bits. The free flag stays set.
    const Slot slot = SlotForSize(block->Size());
    if (block->prevFree != nullptr)
        block->prevFree->nextFree = block->nextFree;
    else
        Head(slot.firstLevel, slot.secondLevel) = block->nextFree;
    if (block->nextFree != nullptr)
        block->nextFree->prevFree = block->prevFree;
    // The last block of a class clears the class bit, and the last class of a level clears the
    // level bit. A bit left behind would make FindFree take a null head.
    if (Head(slot.firstLevel, slot.secondLevel) == nullptr)
    {
        m_SecondLevelMap[slot.firstLevel] &= ~(1u << slot.secondLevel);
        if (m_SecondLevelMap[slot.firstLevel] == 0)
            m_FirstLevelMap &= ~(std::uint64_t(1) << slot.firstLevel);
    }
}

TlsfPool::Block* TlsfPool::FindFree(std::size_t size)
{
    Slot slot;
    if (SlotForRequest(size, slot))
    {
        // Drops the classes below the wanted one: for class 5, bits 5 to 31 remain.
        std::uint32_t secondMap = m_SecondLevelMap[slot.firstLevel] & (~0u << slot.secondLevel);
        if (secondMap == 0)
        {
            const std::uint64_t above = ~std::uint64_t(0) << (slot.firstLevel + 1);
            const std::uint64_t firstMap = slot.firstLevel + 1 < 64 ? m_FirstLevelMap & above : 0;
            if (firstMap != 0)
            {
                // The lowest set bit is the nearest level that has a block. All sizes there are
                // larger than the request, so any of its classes will do.
                slot.firstLevel = __builtin_ctzll(firstMap);
                secondMap = m_SecondLevelMap[slot.firstLevel];
            }
        }
        if (secondMap != 0)
        {
            Block* block = Head(slot.firstLevel, __builtin_ctz(secondMap));
            RemoveFree(block);
            return block;
        }
    }
    // Nothing in the classes that surely fit: a block of the request's own
    // class may still be large enough. Only a nearly full pool gets here.
    slot = SlotForSize(size);
    // A request of 2064 starts its search at 2112, so a free block of 2096 is found only by
    // walking this list. Allocate has refused sizes above the maximum, so the level has heads.
    for (Block* block = Head(slot.firstLevel, slot.secondLevel); block != nullptr; block = block->nextFree)
    {
        if (block->Size() >= size)
        {
            RemoveFree(block);
            return block;
        }
    }
    return nullptr;
}

// --- split and merge -----------------------------------------------------------------------

TlsfPool::Block* TlsfPool::SplitFront(Block* block, std::size_t gap)
{
    // The gap runs from header to header and must be at least kMinBlock, so that the front keeps a
    // payload of 16. With a size of 4096 and a gap of 48, the front keeps 32 and the rest gets
    // 4048. The rest starts out as used, while the front keeps its flags.
    Block* rest = reinterpret_cast<Block*>(reinterpret_cast<unsigned char*>(block) + gap);
    rest->prevPhysical = block;
    rest->sizeAndFlags = block->Size() - gap;
    rest->Next()->prevPhysical = rest;
    // Comes last because the size of the rest is worked out from the old size.
    block->SetSize(gap - kBlockOverhead);
    return rest;
}

TlsfPool::Block* TlsfPool::SplitTail(Block* block, std::size_t size)
{
    // Needs room for a header and a payload behind size. Splitting 112 at 48 leaves a tail of 48.
    // The tail starts without the free flag; its follower's back link is redirected to it.
    Block* tail = reinterpret_cast<Block*>(block->Payload() + size);
    tail->prevPhysical = block;
    tail->sizeAndFlags = block->Size() - size - kBlockOverhead;
    tail->Next()->prevPhysical = tail;
    block->SetSize(size);
    return tail;
}

TlsfPool::Block* TlsfPool::MergeWithNeighbours(Block* block)
{
    // The block passed in must not be in a free list yet. Free neighbours leave their lists before
    // any size changes. The result may start at an earlier address, so callers must insert the
    // returned block and not the one they passed.
    Block* prev = block->prevPhysical;
    if (prev != nullptr && prev->IsFree())
    {
        RemoveFree(prev);
        // The header between the two becomes payload: 64 and 208 make 288.
        prev->SetSize(prev->Size() + kBlockOverhead + block->Size());
        prev->Next()->prevPhysical = prev;
        block = prev;
    }
    Block* next = block->Next();
    // Needs no end test, as the sentinel is never free.
    if (next->IsFree())
    {
        RemoveFree(next);
        block->SetSize(block->Size() + kBlockOverhead + next->Size());
        block->Next()->prevPhysical = block;
    }
    return block;
}

void TlsfPool::ReleaseTail(Block* block, std::size_t size)
{
    // A rest below 32 bytes cannot stand as a block and stays as slack: 48 bytes wanted from a
    // block of 64 keep all 64.
    if (block->Size() < size + kMinBlock)
        return;
    Block* tail = SplitTail(block, size);
    tail->SetFree(true);
    // The block in front must already be marked as used, or the tail would merge straight back
    // into it. The merge here is meant for a free block behind the tail.
    InsertFree(MergeWithNeighbours(tail));
}

// --- allocate, reallocate, free ------------------------------------------------------------

void* TlsfPool::Allocate(std::size_t size, std::size_t alignment)
{
    if (alignment < kGranule)
        alignment = kGranule;
    const std::size_t max = GetMaxAllocationSize();
    // The limits come before any rounding or adding, so the sums below cannot wrap.
    if (!IsPowerOfTwo(alignment) || size > max || alignment > max)
        return nullptr;
    const std::size_t payload = size < kMinPayload ? kMinPayload : RoundUp(size, kGranule);
    // Room for a free block of its own in front of the aligned payload.
    const std::size_t search = alignment == kGranule ? payload : payload + alignment + kMinBlock;
    // For 40 bytes aligned to 64, the search is for 48 + 64 + 32 = 144, which covers the widest
    // gap that can arise below.
    if (search > max)
        return nullptr;
    Block* block = FindFree(search);
    if (block == nullptr)
        return nullptr;

    if (alignment > kGranule)
    {
        unsigned char* start = block->Payload();
        std::size_t gap =
            RoundUp(reinterpret_cast<std::uintptr_t>(start), alignment) - reinterpret_cast<std::uintptr_t>(start);
        // Payloads are 16-aligned, so this catches a gap of 16, too small for a block of its own.
        // The next boundary is taken instead: with an alignment of 64, the gap becomes 80.
        if (gap != 0 && gap < kMinBlock)
            gap += alignment;
        if (gap != 0)
        {
            Block* front = block;
            block = SplitFront(front, gap);
            InsertFree(front);  // its physical neighbours are both taken
        }
    }
    // Has to come before ReleaseTail, which relies on this block being used.
    block->SetFree(false);
    ReleaseTail(block, payload);
    return block->Payload();
}

TlsfPool::Block* TlsfPool::ValidBlock(const void* ptr) const
{
    const unsigned char* at = static_cast<const unsigned char*>(ptr);
    // Refuses null and anything outside the range before the header in front of ptr is read.
    if (reinterpret_cast<std::uintptr_t>(ptr) % kGranule != 0 || at < m_Begin + kBlockOverhead ||
        at >= m_End - kBlockOverhead)
        return nullptr;
    Block* block = Block::FromPayload(ptr);
    const std::size_t size = block->Size();
    // The size must end at or before the sentinel, so that the next header read below lies in the
    // pool.
    if (block->IsFree() || size < kMinPayload || size > static_cast<std::size_t>(m_End - kBlockOverhead - at))
        return nullptr;
    // A real block is confirmed from both sides: the next block links back to it, and the previous
    // one's size leads to it. Only the block at m_Begin has no previous one.
    if (block->Next()->prevPhysical != block)
        return nullptr;
    if (block->prevPhysical == nullptr ? reinterpret_cast<unsigned char*>(block) != m_Begin
                                       : block->prevPhysical->Next() != block)
        return nullptr;
    return block;
}

bool TlsfPool::IsLiveBlock(const void* ptr) const
{
    return ValidBlock(ptr) != nullptr;
}

void* TlsfPool::Reallocate(void* ptr, std::size_t size, std::size_t alignment)
{
    Block* block = ValidBlock(ptr);
    // Null is not a live block, so unlike realloc this does not allocate for it.
    if (block == nullptr || size > GetMaxAllocationSize())
        return nullptr;
    if (alignment < kGranule)
        alignment = kGranule;
    const std::size_t payload = size < kMinPayload ? kMinPayload : RoundUp(size, kGranule);
    // Staying in place is possible only where the address already meets the alignment.
    if (reinterpret_cast<std::uintptr_t>(ptr) % alignment == 0)
    {
        Block* next = block->Next();
        if (payload > block->Size() && next->IsFree() && block->Size() + kBlockOverhead + next->Size() >= payload)
        {
            // Takes in the whole free neighbour; ReleaseTail below gives back what is not needed.
            RemoveFree(next);
            block->SetSize(block->Size() + kBlockOverhead + next->Size());
            block->Next()->prevPhysical = block;
        }
        if (payload <= block->Size())
        {
            ReleaseTail(block, payload);
            return ptr;
        }
    }
    void* moved = Allocate(size, alignment);
    // The old block has not been touched, so the caller still owns it with its contents.
    if (moved == nullptr)
        return nullptr;
    // Must precede Free, which writes list links into the old payload. The smaller of the two
    // payloads limits the copy.
    std::memcpy(moved, ptr, block->Size() < payload ? block->Size() : payload);
    Free(ptr);
    return moved;
}

bool TlsfPool::Free(void* ptr)
{
    Block* block = ValidBlock(ptr);
    if (block == nullptr)
        return false;
    // The flag is set first for the case that nothing in front absorbs the block; the merged
    // result is then listed once under its final size.
    block->SetFree(true);
    InsertFree(MergeWithNeighbours(block));
    return true;
}

// --- inspection ------------------------------------------------------------------------------

std::size_t TlsfPool::GetBlockSize(const void* ptr)
{
    // Reads the header without any check, so ptr must be a live payload.
    return Block::FromPayload(ptr)->Size();
}

bool TlsfPool::Owns(const void* ptr) const
{
    // A range test only: free blocks, headers and addresses inside a payload count too.
    const unsigned char* at = static_cast<const unsigned char*>(ptr);
    return at >= m_Begin && at < m_End;
}

void TlsfPool::Walk(WalkCallback callback, void* userData) const
{
    Block* sentinel = reinterpret_cast<Block*>(m_End - kBlockOverhead);
    // Next is read after the callback returns, so a callback that allocates or frees would alter
    // the path of the walk.
    for (Block* block = reinterpret_cast<Block*>(m_Begin); block != sentinel; block = block->Next())
        if (!callback(block->Payload(), block->Size(), !block->IsFree(), userData))
            return;
}

bool TlsfPool::Check() const
{
    if (m_Magic != kPoolMagic)
        return false;
    Block* sentinel = reinterpret_cast<Block*>(m_End - kBlockOverhead);
    Block* expectedPrev = nullptr;
    bool prevFree = false;
    std::size_t freeBlocks = 0;
    for (Block* block = reinterpret_cast<Block*>(m_Begin);; block = block->Next())
    {
        const unsigned char* at = reinterpret_cast<unsigned char*>(block);
        // Position and back link are tested before the size is used to step on. As each size is at
        // least 16, the walk moves forward and comes to an end.
        if (at < m_Begin || at > m_End - kBlockOverhead || block->prevPhysical != expectedPrev)
            return false;
        // Reaching the sentinel completes the walk; the free blocks counted on the way must now
        // match the lists.
        if (block == sentinel)
            return block->sizeAndFlags == 0 && CheckFreeLists(freeBlocks);
        const std::size_t size = block->Size();
        if (size % kGranule != 0 || size < kMinPayload || size > static_cast<std::size_t>(m_End - at))
            return false;
        if (block->IsFree())
        {
            if (prevFree)
                return false;  // two free neighbours must have merged
            ++freeBlocks;
        }
        prevFree = block->IsFree();
        expectedPrev = block;
    }
}

bool TlsfPool::CheckFreeLists(std::size_t freeBlocksInWalk) const
{
    std::size_t listed = 0;
    for (int first = 0; first < 64; ++first)
    {
        const bool firstBit = (m_FirstLevelMap >> first) & 1;
        // Levels past the count have no heads, so only their map bits can be tested.
        if (first >= m_FirstLevelCount)
        {
            if (firstBit || m_SecondLevelMap[first] != 0)
                return false;
            continue;
        }
        if (firstBit != (m_SecondLevelMap[first] != 0))
            return false;
        for (int second = 0; second < kSecondLevelCount; ++second)
        {
            const Block* block = Head(first, second);
            if (((m_SecondLevelMap[first] >> second) & 1) != (block != nullptr))
                return false;
            const Block* prev = nullptr;
            for (; block != nullptr; prev = block, block = block->nextFree)
            {
                const Slot slot = SlotForSize(block->Size());
                // The count also ends the loop if a list runs in a circle: it fails once more
                // blocks are listed than the walk found.
                if (++listed > freeBlocksInWalk || !block->IsFree() || !Owns(block) || block->prevFree != prev ||
                    slot.firstLevel != first || slot.secondLevel != second)
                    return false;
            }
        }
    }
    // Fewer listed than walked means a free block that no list holds.
    return listed == freeBlocksInWalk;
}
