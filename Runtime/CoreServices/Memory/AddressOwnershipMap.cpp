/*
 * Records which 16-byte-aligned addresses are owned, as one bit each in a sparse tree. The upper
 * 32 address bits select a region entry, and the lower 32 walk root, level 2, level 3 and leaf
 * down to the bit. Lookups take no lock: they follow pointers with acquire loads that pair with
 * the release stores publishing them. Adding an address may claim a region and create nodes under
 * m_GrowLock, while the bit itself changes atomically outside it. Nodes and region entries are
 * released only by the destructor, so a pointer found by a reader stays valid until then.
 */
#include "Runtime/CoreServices/Memory/AddressOwnershipMap.h"

#include "Runtime/CoreServices/Memory/Allocators/LowLevelAllocator.h"

// Nodes are zero-filled system-heap blocks read as atomics; they are published
// with a release store of the parent's child pointer after being zeroed.
struct AddressOwnershipMap::Leaf
{
    // 16 words of 32 bits give 512 bits, one per 16-byte granule, so a leaf covers 8 KiB of
    // addresses.
    std::atomic<std::uint32_t> words[16];
};

// Overflow storage for regions once the inline entries are used up. Chunks form a singly linked
// list, and their entries follow the header in the same allocation.
struct AddressOwnershipMap::RegionChunk
{
    std::atomic<RegionChunk*> next;
    int capacity;
    Region entries[1];  // `capacity` entries follow

    // sizeof(RegionChunk) already contains one entry, so a capacity of 8 adds only 7 more.
    // Capacity must be at least 1.
    static std::size_t BytesFor(int capacity) { return sizeof(RegionChunk) + (capacity - 1) * sizeof(Region); }
};

namespace
{
using Leaf = AddressOwnershipMap::Leaf;
// Covers 32 leaves of 8 KiB, or 256 KiB.
struct Level3
{
    std::atomic<Leaf*> children[32];
};
// Covers 128 Level3 nodes, or 32 MiB.
struct Level2
{
    std::atomic<Level3*> children[128];
};

struct Path
{
    unsigned rootIndex, level2Index, level3Index, word, bit;
};

// Splits the low 32 bits into fields of 7, 7, 5, 4 and 5 bits and drops the lowest four. For
// 0x12345670 this gives root 9, level 2 13, level 3 2, word 11 and bit 7.
Path PathOf(const void* ptr)
{
    const std::uint32_t low = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(ptr));
    return {low >> 25, (low >> 18) & 127, (low >> 13) & 31, (low >> 9) & 15, (low >> 4) & 31};
}

std::uint32_t UpperOf(const void* ptr)
{
    // Widened to 64 bits before shifting, because shifting a 32-bit uintptr_t by 32 would be
    // undefined. With 32-bit pointers the result is 0, so a single region serves them all.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(ptr)) >> 32);
}

// PathOf ignores the low four bits, so without this test 0x1008 would be taken for 0x1000.
bool IsGranuleAligned(const void* ptr)
{
    return (reinterpret_cast<std::uintptr_t>(ptr) & 15) == 0;
}

// Zero-filled memory is a valid state of these atomics (null pointers, zero
// words), so the nodes need no construction.
template <class Node>
void FreeNode(Node* node)
{
    LowLevelAllocator::Free(node);
}
}  // namespace

// Top node of one region: 128 Level2 nodes of 32 MiB span the full 4 GiB below one upper half.
struct AddressOwnershipMap::Root
{
    std::atomic<Level2*> children[128];
};

namespace
{
// Frees children before their parent, since the child pointers are stored in the parent. Relaxed
// loads are enough because only the destructor calls this.
void FreeTree(AddressOwnershipMap::Root* root)
{
    for (std::atomic<Level2*>& level2Slot : root->children)
    {
        Level2* level2 = level2Slot.load(std::memory_order_relaxed);
        if (level2 == nullptr)
            continue;
        for (std::atomic<Level3*>& level3Slot : level2->children)
        {
            Level3* level3 = level3Slot.load(std::memory_order_relaxed);
            if (level3 == nullptr)
                continue;
            for (std::atomic<Leaf*>& leaf : level3->children)
                if (Leaf* node = leaf.load(std::memory_order_relaxed))
                    FreeNode(node);
            FreeNode(level3);
        }
        FreeNode(level2);
    }
    FreeNode(root);
}
}  // namespace

// No other thread may still be using the map: the trees and chunks are freed without taking the
// lock.
AddressOwnershipMap::~AddressOwnershipMap()
{
    for (Region& region : m_Inline)
        if (Root* root = region.root.load(std::memory_order_relaxed))
            FreeTree(root);
    for (RegionChunk* chunk = m_Chunks.load(std::memory_order_relaxed); chunk != nullptr;)
    {
        for (int i = 0; i < chunk->capacity; ++i)
            if (Root* root = chunk->entries[i].root.load(std::memory_order_relaxed))
                FreeTree(root);
        // The link has to be read before the chunk holding it is freed.
        RegionChunk* next = chunk->next.load(std::memory_order_relaxed);
        LowLevelAllocator::Free(chunk);
        chunk = next;
    }
}

// Returns a zeroed node or null, and counts only successful allocations. The counters are relaxed
// because no other data is published through them.
template <class Node>
Node* AddressOwnershipMap::NewNode()
{
    Node* node = static_cast<Node*>(AllocateZeroed(1, sizeof(Node)));
    if (node != nullptr)
    {
        m_BookkeepingBytes.fetch_add(sizeof(Node), std::memory_order_relaxed);
        m_NodeCount.fetch_add(1, std::memory_order_relaxed);
    }
    return node;
}

// --- regions ---------------------------------------------------------------------

const AddressOwnershipMap::Region* AddressOwnershipMap::FindRegion(std::uint32_t upper) const
{
    // An entry's root is set once, after its upper half: an entry seen with
    // a root has its final upper half.
    for (const Region& region : m_Inline)
    {
        if (region.root.load(std::memory_order_acquire) == nullptr)
            return nullptr;  // entries are claimed in order: the rest are free
        if (region.upper.load(std::memory_order_relaxed) == upper)
            return &region;
    }
    // Reached only when every inline entry is claimed and none matches. Chunk entries fill in
    // order as well, so a null root ends the whole search there too.
    for (const RegionChunk* chunk = m_Chunks.load(std::memory_order_acquire); chunk != nullptr;
         chunk = chunk->next.load(std::memory_order_acquire))
    {
        for (int i = 0; i < chunk->capacity; ++i)
        {
            const Region& region = chunk->entries[i];
            if (region.root.load(std::memory_order_acquire) == nullptr)
                return nullptr;
            if (region.upper.load(std::memory_order_relaxed) == upper)
                return &region;
        }
    }
    return nullptr;
}

// Tries without the lock first, so known regions stay cheap. Returns null only when memory for a
// chunk or a root runs out.
AddressOwnershipMap::Region* AddressOwnershipMap::FindOrClaimRegion(std::uint32_t upper)
{
    if (const Region* found = FindRegion(upper))
        return const_cast<Region*>(found);
    AllocatorLock::AutoLock lock(m_GrowLock);
    // Claimed by another thread meanwhile?
    if (const Region* found = FindRegion(upper))
        return const_cast<Region*>(found);

    Region* free = nullptr;
    for (Region& region : m_Inline)
        if (region.root.load(std::memory_order_relaxed) == nullptr)
        {
            free = &region;
            break;
        }
    // Remembers the last chunk visited. If no free entry turns up, that is the tail to which the
    // new chunk is linked.
    RegionChunk* lastChunk = nullptr;
    for (RegionChunk* chunk = m_Chunks.load(std::memory_order_relaxed); free == nullptr && chunk != nullptr;
         chunk = chunk->next.load(std::memory_order_relaxed))
    {
        lastChunk = chunk;
        for (int i = 0; i < chunk->capacity; ++i)
            if (chunk->entries[i].root.load(std::memory_order_relaxed) == nullptr)
            {
                free = &chunk->entries[i];
                break;
            }
    }
    if (free == nullptr)
    {
        // Every entry holds another region: link a chunk twice the size of
        // the last (entries never move, so readers may be walking them).
        const int capacity = lastChunk == nullptr ? kInlineRegions : lastChunk->capacity * 2;
        auto* chunk = static_cast<RegionChunk*>(AllocateZeroed(1, RegionChunk::BytesFor(capacity)));
        if (chunk == nullptr)
            return nullptr;
        // Set before the chunk is linked, so a reader that reaches the chunk through an acquire
        // load sees its real capacity. The zeroed entries read as free.
        chunk->capacity = capacity;
        m_BookkeepingBytes.fetch_add(RegionChunk::BytesFor(capacity), std::memory_order_relaxed);
        if (lastChunk == nullptr)
            m_Chunks.store(chunk, std::memory_order_release);
        else
            lastChunk->next.store(chunk, std::memory_order_release);
        free = &chunk->entries[0];
    }
    // On failure the entry keeps its null root and stays free. A chunk linked just above remains
    // in the list, and a later claim uses it.
    Root* root = NewNode<Root>();
    if (root == nullptr)
        return nullptr;
    // The upper half goes in first and the root second, with release. In the opposite order a
    // reader could see a root beside an upper half that is not yet set and miss or mismatch the
    // region.
    free->upper.store(upper, std::memory_order_relaxed);
    free->root.store(root, std::memory_order_release);
    return free;
}

// Counts regions with at least one recorded address, not claimed entries: a region whose addresses
// were all removed keeps its nodes but adds 0. The scan takes no lock, so concurrent adds and
// removes may or may not be reflected.
int AddressOwnershipMap::GetRegionCount() const
{
    auto holdsAddress = [](const Region& region) {
        const Root* root = region.root.load(std::memory_order_acquire);
        if (root == nullptr)
            return false;
        for (const std::atomic<Level2*>& level2Slot : root->children)
        {
            const Level2* level2 = level2Slot.load(std::memory_order_acquire);
            if (level2 == nullptr)
                continue;
            for (const std::atomic<Level3*>& level3Slot : level2->children)
            {
                const Level3* level3 = level3Slot.load(std::memory_order_acquire);
                if (level3 == nullptr)
                    continue;
                for (const std::atomic<Leaf*>& leafSlot : level3->children)
                {
                    const Leaf* leaf = leafSlot.load(std::memory_order_acquire);
                    if (leaf == nullptr)
                        continue;
                    for (const std::atomic<std::uint32_t>& word : leaf->words)
                        if (word.load(std::memory_order_relaxed) != 0)
                            return true;
                }
            }
        }
        return false;
    };
    int count = 0;
    for (const Region& region : m_Inline)
        count += holdsAddress(region) ? 1 : 0;
    for (const RegionChunk* chunk = m_Chunks.load(std::memory_order_acquire); chunk != nullptr;
         chunk = chunk->next.load(std::memory_order_acquire))
        for (int i = 0; i < chunk->capacity; ++i)
            count += holdsAddress(chunk->entries[i]) ? 1 : 0;
    return count;
}

// --- the tree --------------------------------------------------------------------

const Leaf* AddressOwnershipMap::FindLeaf(const void* ptr) const
{
    const Region* region = FindRegion(UpperOf(ptr));
    if (region == nullptr)
        return nullptr;
    const Path path = PathOf(ptr);
    const Root* root = region->root.load(std::memory_order_acquire);
    const Level2* level2 = root->children[path.rootIndex].load(std::memory_order_acquire);
    if (level2 == nullptr)
        return nullptr;
    const Level3* level3 = level2->children[path.level2Index].load(std::memory_order_acquire);
    if (level3 == nullptr)
        return nullptr;
    // May be null, which callers treat as no address recorded in this 8 KiB range.
    return level3->children[path.level3Index].load(std::memory_order_acquire);
}

// Returns the leaf for ptr, creating whatever is missing on the way, or null when memory runs out.
// An existing leaf is returned without locking.
Leaf* AddressOwnershipMap::LeafFor(const void* ptr)
{
    if (const Leaf* leaf = FindLeaf(ptr))
        return const_cast<Leaf*>(leaf);
    // Done before the lock below is taken, because this call acquires m_GrowLock itself. The
    // region cannot vanish in between, as claimed entries are never given back.
    Region* region = FindOrClaimRegion(UpperOf(ptr));
    if (region == nullptr)
        return nullptr;
    const Path path = PathOf(ptr);
    Root* root = region->root.load(std::memory_order_acquire);

    // Under the lock every missing node is made and published top-down; a
    // node that runs out of memory leaves its (empty) parents in place,
    // which is harmless: they are kept anyway.
    AllocatorLock::AutoLock lock(m_GrowLock);
    // Each level is loaded again under the lock, since another thread may have created it after
    // FindLeaf came back empty. Skipping this could replace a published node and lose the bits
    // below it.
    Level2* level2 = root->children[path.rootIndex].load(std::memory_order_acquire);
    if (level2 == nullptr)
    {
        if ((level2 = NewNode<Level2>()) == nullptr)
            return nullptr;
        root->children[path.rootIndex].store(level2, std::memory_order_release);
    }
    Level3* level3 = level2->children[path.level2Index].load(std::memory_order_acquire);
    if (level3 == nullptr)
    {
        if ((level3 = NewNode<Level3>()) == nullptr)
            return nullptr;
        level2->children[path.level2Index].store(level3, std::memory_order_release);
    }
    Leaf* leaf = level3->children[path.level3Index].load(std::memory_order_acquire);
    if (leaf == nullptr)
    {
        if ((leaf = NewNode<Leaf>()) == nullptr)
            return nullptr;
        level3->children[path.level3Index].store(leaf, std::memory_order_release);
    }
    return leaf;
}

// --- add, remove, contains ----------------------------------------------------------

bool AddressOwnershipMap::Add(const void* ptr)
{
    // A false result means either a misaligned pointer or no memory for the nodes; in both cases
    // nothing was recorded. Adding an address twice leaves the bit set and returns true again.
    if (!IsGranuleAligned(ptr))
        return false;
    Leaf* leaf = LeafFor(ptr);
    if (leaf == nullptr)
        return false;
    const Path path = PathOf(ptr);
    // Release: a thread that later finds the bit also sees what the
    // allocator wrote into the block before recording it (its header).
    leaf->words[path.word].fetch_or(1u << path.bit, std::memory_order_release);
    return true;
}

// Returns true only for the call that actually cleared the bit. An address that was never added,
// or is already removed, gives false. The leaf stays allocated even when its last bit goes.
bool AddressOwnershipMap::Remove(const void* ptr)
{
    if (ptr == nullptr || !IsGranuleAligned(ptr))
        return false;
    Leaf* leaf = const_cast<Leaf*>(FindLeaf(ptr));
    if (leaf == nullptr)
        return false;
    const Path path = PathOf(ptr);
    // fetch_and returns the word as it was before clearing. If two threads remove the same
    // address, the first sees the bit set and gets true, the second sees it clear and gets false.
    const std::uint32_t mask = 1u << path.bit;
    // One atomic step decides which of two racing frees owns the block.
    return (leaf->words[path.word].fetch_and(~mask, std::memory_order_acq_rel) & mask) != 0;
}

bool AddressOwnershipMap::Contains(const void* ptr) const
{
    if (ptr == nullptr || !IsGranuleAligned(ptr))
        return false;
    const Leaf* leaf = FindLeaf(ptr);
    if (leaf == nullptr)
        return false;
    const Path path = PathOf(ptr);
    // The acquire load pairs with the release in Add, so after a true result the caller also sees
    // what was written to the block before it was recorded.
    return (leaf->words[path.word].load(std::memory_order_acquire) >> path.bit) & 1;
}
