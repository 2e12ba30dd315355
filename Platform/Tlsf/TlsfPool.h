#pragma once
// TlsfPool: a two-level segregated-fit allocator over one block of memory that
// the caller provides.
//
// Contract:
// - Create() puts the pool's control structure at the start of the memory and
//   manages the rest. The memory must be 16-byte aligned, at least
//   GetMinimumPoolSize() bytes, and stay valid and untouched by anyone else
//   until Destroy(). Destroy() only forgets: the memory goes back to whoever
//   provided it.
// - Allocate() returns blocks aligned to 16 bytes, or to a larger power of two
//   on request, or null when no free block fits. Finding a block and freeing
//   one take constant time: free blocks sit in size-class lists found through
//   two bitmaps, and a freed block merges with free physical neighbours at once.
//   Only when no class above the request's holds a block does the search look
//   through the request's own class, so a nearly full pool still serves a
//   request as large as its largest free block.
// - Reallocate() grows or shrinks in place where the next physical block
//   allows, otherwise moves the block inside the pool; null leaves the block
//   as it was. Contents are kept up to the smaller size.
// - Free() and Reallocate() accept only live blocks of this pool. A pointer
//   that fails the header checks (not a block start, already freed, from
//   elsewhere) is refused: Free() returns false and nothing changes.
// - Not thread-safe: the owner of the pool locks around every call.
// - The pool reports nothing and makes no system calls.

#include <cstddef>
#include <cstdint>

class TlsfPool
{
public:
    // Payload granule and the alignment of every block.
    static constexpr std::size_t kGranule = 16;
    // Bytes a block costs beyond its payload.
    static constexpr std::size_t kBlockOverhead = 16;

    // Smallest memory block Create() accepts.
    static std::size_t GetMinimumPoolSize();

    // Null when the memory is misaligned or too small.
    static TlsfPool* Create(void* memory, std::size_t bytes);
    void Destroy();

    void* Allocate(std::size_t size, std::size_t alignment = kGranule);
    void* Reallocate(void* ptr, std::size_t size, std::size_t alignment = kGranule);
    bool Free(void* ptr);

    // Payload bytes of a live block (at least the size asked for, rounded up
    // to the granule). Only for pointers this pool handed out.
    static std::size_t GetBlockSize(const void* ptr);
    // True when ptr lies inside the pool's managed memory.
    bool Owns(const void* ptr) const;
    // True for a pointer that is the start of a live block of this pool.
    bool IsLiveBlock(const void* ptr) const;

    // Walks every block in address order; false from the callback stops.
    using WalkCallback = bool (*)(void* ptr, std::size_t size, bool used, void* userData);
    void Walk(WalkCallback callback, void* userData) const;
    // Checks every structural rule of the pool; false on the first broken one.
    bool Check() const;

    // Payload bytes of the largest request the pool could ever serve.
    std::size_t GetMaxAllocationSize() const;

private:
    struct Block;
    struct Slot
    {
        int firstLevel;
        int secondLevel;
    };

    TlsfPool() = default;
    Block*& Head(int firstLevel, int secondLevel);
    Block* Head(int firstLevel, int secondLevel) const;
    Slot SlotForSize(std::size_t size) const;
    bool SlotForRequest(std::size_t size, Slot& slot) const;
    Block* FindFree(std::size_t size);
    void InsertFree(Block* block);
    void RemoveFree(Block* block);
    Block* SplitTail(Block* block, std::size_t size);
    Block* SplitFront(Block* block, std::size_t gap);
    Block* MergeWithNeighbours(Block* block);
    void ReleaseTail(Block* block, std::size_t size);
    Block* ValidBlock(const void* ptr) const;
    bool CheckFreeLists(std::size_t freeBlocksInWalk) const;

    std::uint64_t m_FirstLevelMap = 0;
    std::uint32_t m_SecondLevelMap[64] = {};
    int m_FirstLevelCount = 0;
    unsigned char* m_Begin = nullptr;  // first block header
    unsigned char* m_End = nullptr;    // end of the sentinel header
    std::uint32_t m_Magic = 0;
    // m_FirstLevelCount rows of 32 list heads follow the object.
};
