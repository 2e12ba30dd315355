#pragma once
// AddressOwnershipMap: which 16-byte-aligned addresses are the start of a live
// block handed out by one allocator. An allocator records each block it hands
// out and forgets it when freed, so its Contains() is exact for any pointer
// value, without reading the memory the pointer points at.
//
// Layout: the address space is cut into 4 GiB regions, each with a radix tree
// over the low 32 bits, one bit per 16-byte granule:
//   root    128 children, address bits 25-31
//   level 2 128 children, bits 18-24
//   level 3  32 children, bits 13-17
//   leaf     16 words of 32 bits, word by bits 9-12, bit by bits 4-8 (8 KiB)
// Nodes are made zero-filled on first need and freed as soon as they become
// empty. A lookup costs the region search plus four dependent loads; the
// leaves used last are remembered (a small cache, one entry per stretch
// number modulo kLeafCacheSize), so blocks in recently used 8 KiB stretches
// (the usual pattern of a heap) skip the walk.
//
// The region table keeps its first five entries inline and grows on the
// system heap beyond that, so any number of regions can be tracked.
//
// Not thread-safe: the owning allocator locks. Bookkeeping memory comes from
// the system heap directly (AllocateZeroed), never from the memory manager.

#include <cstddef>
#include <cstdint>

class AddressOwnershipMap
{
public:
    static constexpr int kInlineRegions = 5;
    struct Leaf;  // defined with the other nodes

    AddressOwnershipMap() = default;
    ~AddressOwnershipMap();
    AddressOwnershipMap(const AddressOwnershipMap&) = delete;
    AddressOwnershipMap& operator=(const AddressOwnershipMap&) = delete;

    // Records ptr (16-byte aligned). False when the bookkeeping memory could
    // not be had; nothing is recorded then.
    bool Add(const void* ptr);
    // Forgets ptr; false when it was not recorded.
    bool Remove(const void* ptr);
    bool Contains(const void* ptr) const;

    // Bytes of tree nodes and of the grown region table.
    std::size_t GetBookkeepingBytes() const { return m_BookkeepingBytes; }
    int GetNodeCount() const { return m_NodeCount; }
    // Regions currently holding at least one address.
    int GetRegionCount() const;

private:
    struct Root;
    struct Region
    {
        std::uint32_t upper;  // upper 32 bits of the addresses
        Root* root;           // null: entry free
    };

    const Region* FindRegion(std::uint32_t upper) const;
    Region* FindOrClaimRegion(std::uint32_t upper);
    bool GrowRegions();
    Region& RegionAt(int index) { return index < kInlineRegions ? m_Inline[index] : m_Extra[index - kInlineRegions]; }
    const Region& RegionAt(int index) const
    {
        return index < kInlineRegions ? m_Inline[index] : m_Extra[index - kInlineRegions];
    }
    // The remembered leaf for ptr, or null when ptr lies elsewhere.
    static constexpr int kLeafCacheSize = 16;
    static std::uintptr_t StretchOf(const void* ptr) { return reinterpret_cast<std::uintptr_t>(ptr) >> 13; }
    static int CacheSlotOf(std::uintptr_t stretch) { return static_cast<int>(stretch % kLeafCacheSize); }
    Leaf* CachedLeaf(const void* ptr) const
    {
        const std::uintptr_t stretch = StretchOf(ptr);
        const int slot = CacheSlotOf(stretch);
        return m_CachedStretch[slot] == stretch ? m_CachedLeaf[slot] : nullptr;
    }
    void RememberLeaf(const void* ptr, Leaf* leaf)
    {
        const std::uintptr_t stretch = StretchOf(ptr);
        m_CachedStretch[CacheSlotOf(stretch)] = stretch;
        m_CachedLeaf[CacheSlotOf(stretch)] = leaf;
    }
    // Called before the leaf of ptr's stretch is freed.
    void ForgetLeaf(const void* ptr)
    {
        const int slot = CacheSlotOf(StretchOf(ptr));
        if (m_CachedStretch[slot] == StretchOf(ptr))
        {
            m_CachedStretch[slot] = kNoStretch;
            m_CachedLeaf[slot] = nullptr;
        }
    }
    template <class Node>
    Node* NewNode();
    template <class Node>
    void DeleteNode(Node* node);
    void FreeTree(Root* root);

    Region m_Inline[kInlineRegions] = {};
    Region* m_Extra = nullptr;
    // The region found last: blocks of one heap cluster in one region.
    mutable const Region* m_LastRegion = nullptr;
    // Slot i: the leaf of the 8 KiB stretch numbered m_CachedStretch[i]
    // (address >> 13), forgotten when that leaf is freed. kNoStretch is no
    // address's stretch number.
    static constexpr std::uintptr_t kNoStretch = ~std::uintptr_t(0);
    std::uintptr_t m_CachedStretch[kLeafCacheSize] = {
        kNoStretch, kNoStretch, kNoStretch, kNoStretch, kNoStretch, kNoStretch, kNoStretch, kNoStretch,
        kNoStretch, kNoStretch, kNoStretch, kNoStretch, kNoStretch, kNoStretch, kNoStretch, kNoStretch};
    Leaf* m_CachedLeaf[kLeafCacheSize] = {};
    int m_RegionCapacity = kInlineRegions;
    std::size_t m_BookkeepingBytes = 0;
    int m_NodeCount = 0;
};
