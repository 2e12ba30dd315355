#include "Runtime/CoreServices/Memory/AddressOwnershipMap.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/LowLevelAllocator.h"

struct AddressOwnershipMap::Leaf
{
    std::uint32_t words[16];
    std::uint32_t count;  // bits set
};

namespace
{
using Leaf = AddressOwnershipMap::Leaf;
struct Level3
{
    Leaf* children[32];
    std::uint32_t count;  // children present
};
struct Level2
{
    Level3* children[128];
    std::uint32_t count;
};

struct Path
{
    unsigned rootIndex, level2Index, level3Index, word, bit;
};

Path PathOf(const void* ptr)
{
    const std::uint32_t low = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(ptr));
    return {low >> 25, (low >> 18) & 127, (low >> 13) & 31, (low >> 9) & 15, (low >> 4) & 31};
}

std::uint32_t UpperOf(const void* ptr)
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(ptr)) >> 32);
}

bool IsGranuleAligned(const void* ptr)
{
    return (reinterpret_cast<std::uintptr_t>(ptr) & 15) == 0;
}
}  // namespace

struct AddressOwnershipMap::Root
{
    Level2* children[128];
    std::uint32_t count;
};

AddressOwnershipMap::~AddressOwnershipMap()
{
    for (int i = 0; i < m_RegionCapacity; ++i)
        if (RegionAt(i).root != nullptr)
            FreeTree(RegionAt(i).root);
    LowLevelAllocator::Free(m_Extra);
}

template <class Node>
Node* AddressOwnershipMap::NewNode()
{
    Node* node = static_cast<Node*>(AllocateZeroed(1, sizeof(Node)));
    if (node != nullptr)
    {
        m_BookkeepingBytes += sizeof(Node);
        ++m_NodeCount;
    }
    return node;
}

template <class Node>
void AddressOwnershipMap::DeleteNode(Node* node)
{
    m_BookkeepingBytes -= sizeof(Node);
    --m_NodeCount;
    LowLevelAllocator::Free(node);
}

void AddressOwnershipMap::FreeTree(Root* root)
{
    for (Level2* level2 : root->children)
    {
        if (level2 == nullptr)
            continue;
        for (Level3* level3 : level2->children)
        {
            if (level3 == nullptr)
                continue;
            for (Leaf* leaf : level3->children)
                if (leaf != nullptr)
                    DeleteNode(leaf);
            DeleteNode(level3);
        }
        DeleteNode(level2);
    }
    DeleteNode(root);
}

// --- regions ---------------------------------------------------------------------

const AddressOwnershipMap::Region* AddressOwnershipMap::FindRegion(std::uint32_t upper) const
{
    const Region* last = m_LastRegion;
    if (last != nullptr && last->root != nullptr && last->upper == upper)
        return last;
    for (int i = 0; i < m_RegionCapacity; ++i)
    {
        const Region& region = RegionAt(i);
        if (region.root != nullptr && region.upper == upper)
            return m_LastRegion = &region;
    }
    return nullptr;
}

AddressOwnershipMap::Region* AddressOwnershipMap::FindOrClaimRegion(std::uint32_t upper)
{
    if (const Region* found = FindRegion(upper))
        return const_cast<Region*>(found);
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i = 0; i < m_RegionCapacity; ++i)
        {
            Region& region = RegionAt(i);
            if (region.root != nullptr)
                continue;
            region.root = NewNode<Root>();
            if (region.root == nullptr)
                return nullptr;
            region.upper = upper;
            return &region;
        }
        // Every entry holds another region: grow rather than lose track.
        if (pass == 0 && !GrowRegions())
            return nullptr;
    }
    return nullptr;
}

bool AddressOwnershipMap::GrowRegions()
{
    const int extraCount = m_RegionCapacity - kInlineRegions;
    const int newExtraCount = extraCount == 0 ? kInlineRegions : extraCount * 2;
    Region* grown = static_cast<Region*>(AllocateZeroed(static_cast<std::size_t>(newExtraCount), sizeof(Region)));
    if (grown == nullptr)
        return false;
    m_LastRegion = nullptr;  // may point into the table that goes
    if (m_Extra != nullptr)
        std::memcpy(grown, m_Extra, static_cast<std::size_t>(extraCount) * sizeof(Region));
    LowLevelAllocator::Free(m_Extra);
    m_BookkeepingBytes += static_cast<std::size_t>(newExtraCount - extraCount) * sizeof(Region);
    m_Extra = grown;
    m_RegionCapacity = kInlineRegions + newExtraCount;
    return true;
}

int AddressOwnershipMap::GetRegionCount() const
{
    int count = 0;
    for (int i = 0; i < m_RegionCapacity; ++i)
        count += RegionAt(i).root != nullptr ? 1 : 0;
    return count;
}

// --- add, remove, contains ----------------------------------------------------------

bool AddressOwnershipMap::Add(const void* ptr)
{
    if (!IsGranuleAligned(ptr))
        return false;
    if (Leaf* cached = CachedLeaf(ptr))
    {
        // The leaf exists, so its whole path does: only the bit changes.
        const Path path = PathOf(ptr);
        const std::uint32_t mask = 1u << path.bit;
        if ((cached->words[path.word] & mask) == 0)
        {
            cached->words[path.word] |= mask;
            ++cached->count;
        }
        return true;
    }
    Region* region = FindOrClaimRegion(UpperOf(ptr));
    if (region == nullptr)
        return false;
    const Path path = PathOf(ptr);
    Root* root = region->root;

    // Make whatever nodes the path lacks first, and link them only once all
    // exist, so that running out of memory leaves the tree as it was.
    Level2* level2 = root->children[path.rootIndex];
    Level2* const newLevel2 = level2 == nullptr ? (level2 = NewNode<Level2>()) : nullptr;
    Level3* level3 = level2 != nullptr ? level2->children[path.level2Index] : nullptr;
    Level3* const newLevel3 = level2 != nullptr && level3 == nullptr ? (level3 = NewNode<Level3>()) : nullptr;
    Leaf* leaf = level3 != nullptr ? level3->children[path.level3Index] : nullptr;
    Leaf* const newLeaf = level3 != nullptr && leaf == nullptr ? (leaf = NewNode<Leaf>()) : nullptr;
    if (leaf == nullptr)
    {
        if (newLevel3 != nullptr)
            DeleteNode(newLevel3);
        if (newLevel2 != nullptr)
            DeleteNode(newLevel2);
        if (root->count == 0)
        {
            DeleteNode(root);
            region->root = nullptr;
        }
        return false;
    }
    if (newLevel2 != nullptr)
    {
        root->children[path.rootIndex] = newLevel2;
        ++root->count;
    }
    if (newLevel3 != nullptr)
    {
        level2->children[path.level2Index] = newLevel3;
        ++level2->count;
    }
    if (newLeaf != nullptr)
    {
        level3->children[path.level3Index] = newLeaf;
        ++level3->count;
    }

    const std::uint32_t mask = 1u << path.bit;
    if ((leaf->words[path.word] & mask) == 0)
    {
        leaf->words[path.word] |= mask;
        ++leaf->count;
    }
    RememberLeaf(ptr, leaf);
    return true;
}

bool AddressOwnershipMap::Remove(const void* ptr)
{
    if (ptr == nullptr || !IsGranuleAligned(ptr))
        return false;
    if (Leaf* cached = CachedLeaf(ptr); cached != nullptr && cached->count > 1)
    {
        // The leaf stays, so no node above it changes.
        const Path path = PathOf(ptr);
        const std::uint32_t mask = 1u << path.bit;
        if ((cached->words[path.word] & mask) == 0)
            return false;
        cached->words[path.word] &= ~mask;
        --cached->count;
        return true;
    }
    Region* region = const_cast<Region*>(FindRegion(UpperOf(ptr)));
    if (region == nullptr)
        return false;
    const Path path = PathOf(ptr);
    Root* root = region->root;
    Level2* level2 = root->children[path.rootIndex];
    Level3* level3 = level2 ? level2->children[path.level2Index] : nullptr;
    Leaf* leaf = level3 ? level3->children[path.level3Index] : nullptr;
    const std::uint32_t mask = 1u << path.bit;
    if (leaf == nullptr || (leaf->words[path.word] & mask) == 0)
        return false;

    leaf->words[path.word] &= ~mask;
    if (--leaf->count != 0)
    {
        RememberLeaf(ptr, leaf);
        return true;
    }
    ForgetLeaf(ptr);
    DeleteNode(leaf);
    level3->children[path.level3Index] = nullptr;
    if (--level3->count != 0)
        return true;
    DeleteNode(level3);
    level2->children[path.level2Index] = nullptr;
    if (--level2->count != 0)
        return true;
    DeleteNode(level2);
    root->children[path.rootIndex] = nullptr;
    if (--root->count != 0)
        return true;
    DeleteNode(root);
    region->root = nullptr;
    return true;
}

bool AddressOwnershipMap::Contains(const void* ptr) const
{
    if (ptr == nullptr || !IsGranuleAligned(ptr))
        return false;
    if (const Leaf* cached = CachedLeaf(ptr))
    {
        const Path path = PathOf(ptr);
        return (cached->words[path.word] >> path.bit) & 1;
    }
    const Region* region = FindRegion(UpperOf(ptr));
    if (region == nullptr)
        return false;
    const Path path = PathOf(ptr);
    const Level2* level2 = region->root->children[path.rootIndex];
    if (level2 == nullptr)
        return false;
    const Level3* level3 = level2->children[path.level2Index];
    if (level3 == nullptr)
        return false;
    const Leaf* leaf = level3->children[path.level3Index];
    return leaf != nullptr && (leaf->words[path.word] >> path.bit) & 1;
}
