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
//
// Nodes are made zero-filled on first need and then kept for the map's life:
// a heap reuses the same stretches of address space, so the next block there
// finds its path made, and an alloc/free pair costs no bookkeeping memory.
// The map's size follows the address span its blocks ever covered (a 64-byte
// leaf per 8 KiB stretch plus the inner nodes), not the blocks alive now.
//
// Thread-safe without a lock on the common path: Add, Remove and Contains walk
// the tree with atomic loads and change one leaf word with one atomic
// read-modify-write, so two threads freeing one block free it once (only one
// Remove returns true). Making a missing node or region takes a short lock;
// nodes are published complete (release) and never freed while the map
// lives, so a reader never meets a node that goes away.
//
// The region table keeps its first five entries inline; further entries
// come in chunks on the system heap, linked and never moved, so any number
// of regions can be tracked. Bookkeeping memory comes from the system heap
// directly (AllocateZeroed), never from the memory manager.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/AllocatorLock.h"

class AddressOwnershipMap
{
public:
    static constexpr int kInlineRegions = 5;
    struct Leaf;  // defined with the other nodes
    struct Root;

    AddressOwnershipMap() = default;
    ~AddressOwnershipMap();
    AddressOwnershipMap(const AddressOwnershipMap&) = delete;
    AddressOwnershipMap& operator=(const AddressOwnershipMap&) = delete;

    // Records ptr (16-byte aligned). False when the bookkeeping memory could
    // not be had (or ptr is not aligned); nothing is recorded then.
    bool Add(const void* ptr);
    // Forgets ptr; false when it was not recorded.
    bool Remove(const void* ptr);
    bool Contains(const void* ptr) const;

    // Bytes of tree nodes and of the region chunks.
    std::size_t GetBookkeepingBytes() const { return m_BookkeepingBytes.load(std::memory_order_relaxed); }
    int GetNodeCount() const { return m_NodeCount.load(std::memory_order_relaxed); }
    // Regions currently holding at least one address (walks the trees: for
    // tests and overviews, not for hot paths).
    int GetRegionCount() const;

    struct Region
    {
        std::atomic<std::uint32_t> upper{0};  // upper 32 bits of the addresses
        std::atomic<Root*> root{nullptr};     // null: entry free; set once
    };
    struct RegionChunk;

private:
    const Region* FindRegion(std::uint32_t upper) const;
    Region* FindOrClaimRegion(std::uint32_t upper);
    // The leaf for ptr, made (with its path) when missing; null when memory
    // ran out.
    Leaf* LeafFor(const void* ptr);
    const Leaf* FindLeaf(const void* ptr) const;
    template <class Node>
    Node* NewNode();

    Region m_Inline[kInlineRegions];
    std::atomic<RegionChunk*> m_Chunks{nullptr};
    // Guards making nodes, regions and chunks (never held on the common path).
    AllocatorLock m_GrowLock;
    std::atomic<std::size_t> m_BookkeepingBytes{0};
    std::atomic<int> m_NodeCount{0};
};
