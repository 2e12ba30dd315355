/*
 * Checks how engine names are shared: a fixed block of common strings, a pool that finds a text in
 * that block by hash, and a string type built on both. A text that the pool finds is represented
 * by its pointer into the block and is not counted; another text gets a heap copy with a reference
 * count in front of it. The tests therefore compare pointers as often as characters, since the
 * address shows whether a text is shared, copied or common. Offsets into the block are checked as
 * exact numbers because stored data refers to them.
 */
#include "Runtime/CoreServices/Strings/CommonStringPool.h"
#include "Runtime/CoreServices/Strings/CommonStrings.h"
#include "Runtime/CoreServices/Strings/PooledString.h"

#include "Runtime/CoreServices/Memory/Allocators/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace common_string_tests
{
// Names lie back to back with their terminators, so an offset is the sum of length + 1 over the
// names before it: "AABB" takes 5 bytes and puts "AnimationClip" at 5. At the end, "Type*" at 1056
// takes 6, the empty string sits at 1062, and the block is 1063 bytes. Inserting, removing or
// reordering a name shifts the later offsets.
TEST(CommonStrings, OffsetsFollowTheNamesInOrder)
{
    struct Case
    {
        const char* name;
        uint32_t offset;
    };
    // Stored type trees name these by offset: the values are stored format.
    const Case cases[] = {
        {"AABB", 0},          {"AnimationClip", 5},
        {"Array", 49},        {"Generic Quarn", 183},
        {"GradientNEW", 197}, {"int", 223},
        {"m_Name", 430},      {"PPtr<Object>", 638},
        {"Vector4f", 1011},   {"m_ScriptingClassIdentifier", 1020},
        {"Gradient", 1047},   {"Type*", 1056},
        {"", 1062},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The std::string copy gives the lookup an address outside the block, so it has to match
        // by text. The copy is gone after this statement, but the result points into the block.
        const char* found = GetCommonStringPool().Find(std::string(c.name).c_str());
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(GetCommonStringOffset(found), int64_t(c.offset));
        // Here the offset carries the flag bit; the calls below pass plain offsets, and both forms
        // resolve.
        EXPECT_STREQ(GetCommonStringAtOffset(c.offset | kCommonStringOffsetFlag), c.name);
    }
    EXPECT_EQ(kCommonStringBlockSize, 1063u);
    EXPECT_EQ(kCommonString_int, GetCommonStringAtOffset(223));
    EXPECT_EQ(kCommonString_PPtr_Object, GetCommonStringAtOffset(638));
    EXPECT_EQ(kCommonStringEmpty, GetCommonStringAtOffset(1062));
    EXPECT_EQ(GetCommonStringAtOffset(1063), nullptr);  // out of the block: from bad data
    EXPECT_EQ(GetCommonStringAtOffset(0xFFFFFFFFu), nullptr);
}

TEST(CommonStringPool, FindReturnsTheBlockCopyOrNull)
{
    const CommonStringPool& pool = GetCommonStringPool();
    std::string vector = "vector";
    EXPECT_EQ(pool.Find(vector.c_str()), kCommonString_vector);
    EXPECT_EQ(pool.Find(kCommonString_vector), kCommonString_vector);  // block pointers come back unchanged
    // A pointer into the middle of a name also counts as a block pointer and is returned as it is,
    // not moved to the start of an entry.
    EXPECT_EQ(pool.Find(kCommonString_m_Name + 2), kCommonString_m_Name + 2);
    EXPECT_EQ(pool.Find(std::string("Vector").c_str()), nullptr);  // case matters
    // "m_Name" is a common string, so this fails if a matching prefix is enough.
    EXPECT_EQ(pool.Find(std::string("m_Names").c_str()), nullptr);
    EXPECT_EQ(pool.Find(nullptr), nullptr);
    std::string empty;
    EXPECT_EQ(pool.Find(empty.c_str()), kCommonStringEmpty);
}

// Checks the table from the inside: each entry is in the bucket its hash selects, and the total
// shows that no name was dropped while building.
TEST(CommonStringPool, EveryNameSitsInItsHashBucketInBlockOrder)
{
    const CommonStringPool& pool = GetCommonStringPool();
    size_t entries = 0;
    for (uint32_t b = 0; b < CommonStringPool::kBucketCount; ++b)
    {
        const auto& bucket = pool.GetBucket(b);
        entries += bucket.size();
        EXPECT_EQ(bucket.capacity(), bucket.size());  // shrunk after building
        for (size_t i = 0; i < bucket.size(); ++i)
        {
            EXPECT_EQ(bucket[i].hash % CommonStringPool::kBucketCount, b);
            if (i > 0)
            {
                // Strictly rising addresses also rule out the same entry appearing twice in a
                // bucket.
                EXPECT_LT(bucket[i - 1].text, bucket[i].text);
            }
        }
    }
    EXPECT_EQ(entries, size_t(kCommonStringCount) + 1);  // and the closing empty string
}

// Steps back over the 8-byte header to the start of the allocation, which is the address the
// allocator knows. Use it only on text held in a counted heap copy; a common string has no such
// header. Returns 0 if no allocator owns the address.
size_t AllocationSize(const char* text)
{
    void* block = const_cast<char*>(text) - 8;
    BaseAllocator* owner = GetMemoryManager().FindOwningAllocator(block);
    return owner ? owner->GetPtrSize(block) : 0;
}

TEST(PooledString, CommonNamesAreSharedWithoutCounting)
{
    PooledString name(std::string("m_Name").c_str(), kMemTest);
    EXPECT_EQ(name.c_str(), kCommonString_m_Name);
    EXPECT_TRUE(name.IsCommonString());
    // Zero marks a text that is not counted; a heap copy starts at 1.
    EXPECT_EQ(name.GetReferenceCount(), 0);

    PooledString copy(name);
    EXPECT_EQ(copy.c_str(), kCommonString_m_Name);

    PooledString defaulted;
    EXPECT_EQ(defaulted.c_str(), kCommonStringEmpty);
    defaulted.Assign(nullptr, kMemTest);
    EXPECT_EQ(defaulted.c_str(), kCommonStringEmpty);
}

TEST(PooledString, OtherTextsAreOneCountedHeapCopy)
{
    PooledString first("m_Names", kMemTest);
    // The checks below step back to the header, which exists only for a heap copy, so the test
    // must stop here otherwise.
    ASSERT_FALSE(first.IsCommonString());
    EXPECT_STREQ(first.c_str(), "m_Names");
    EXPECT_EQ(first.GetReferenceCount(), 1);
    EXPECT_EQ(first.GetMemoryLabel(), kMemTest);
    EXPECT_EQ(AllocationSize(first.c_str()), 16u);  // header 8, seven characters, terminator
    // The allocation is 16-byte aligned, so the characters themselves start 8 bytes past such a
    // boundary.
    EXPECT_EQ(uintptr_t(first.c_str() - 8) % 16, 0u);

    PooledString second("m_Names", kMemTest);
    EXPECT_NE(second.c_str(), first.c_str());  // made separately: separate copies

    PooledString copy = first;
    EXPECT_EQ(copy.c_str(), first.c_str());
    EXPECT_EQ(first.GetReferenceCount(), 2);
    EXPECT_EQ(second.GetReferenceCount(), 1);

    // Gives up this copy's reference and goes back to the shared empty string; the text stays
    // alive for first.
    copy.SetEmpty();
    EXPECT_EQ(first.GetReferenceCount(), 1);
    EXPECT_EQ(copy.c_str(), kCommonStringEmpty);
}

TEST(PooledString, TheLastCopyFreesWithTheLabelOfTheAllocation)
{
    // Declared outside the inner scope so that it outlives owner. The count of "Level Geometry"
    // goes from 1 to 2 on the assignment, back to 1 when owner takes another text, and is released
    // through keeper at the end.
    PooledString keeper;
    {
        PooledString owner("Level Geometry", kMemTest);
        keeper = owner;
        owner.Assign("Other", kMemString);  // releases one reference only
        EXPECT_EQ(owner.GetMemoryLabel(), kMemString);
    }
    EXPECT_STREQ(keeper.c_str(), "Level Geometry");
    EXPECT_EQ(keeper.GetReferenceCount(), 1);
    EXPECT_EQ(keeper.GetMemoryLabel(), kMemTest);  // the label it was allocated with
}

TEST(PooledString, AssigningFromItselfKeepsTheText)
{
    PooledString name("Player Ship", kMemTest);
    // The argument points into the buffer that the assignment gives up. The new text must be
    // secured before the old reference is released, or the characters would be read from freed
    // memory.
    name.Assign(name.c_str(), kMemTest);  // its own characters
    EXPECT_STREQ(name.c_str(), "Player Ship");
    PooledString& same = name;  // (through a reference: compilers warn on a plain x = x)
    // With a count of 1, releasing before adding a reference would free the text that is being
    // assigned.
    name = same;
    EXPECT_STREQ(name.c_str(), "Player Ship");
    EXPECT_EQ(name.GetReferenceCount(), 1);
}

TEST(PooledString, NameEquality)
{
    std::string heapInt = "int";
    PooledString held("Station A", kMemTest);
    PooledString same("Station A", kMemTest);
    struct Case
    {
        const char* a;
        const char* b;
        bool equal;
    };
    // Equality is by text wherever the characters are stored, but null is a value of its own: it
    // equals null and not the empty string.
    const Case cases[] = {
        {kCommonString_int, kCommonString_int, true},
        {kCommonString_int, kCommonString_float, false},
        {kCommonString_int, heapInt.c_str(), true},  // block pointer and the same text elsewhere
        {held.c_str(), same.c_str(), true},
        {held.c_str(), kCommonString_int, false},
        {nullptr, nullptr, true},
        {nullptr, kCommonStringEmpty, false},
    };
    // Streaming a null char pointer is undefined, hence the replacement text.
    for (const Case& c : cases)
        EXPECT_EQ(IsSameName(c.a, c.b), c.equal) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
}

// Each round takes two references and drops them at the end of the loop body, so 8 threads change
// one count 32,000 times. A count that is not updated atomically could lose a step and end at
// something other than 1, or free the text early.
TEST(PooledString, CopiesMayBeDroppedOnManyThreads)
{
    PooledString original("Shared Name", kMemTest);
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    // Holds the threads back until all have been created, so that their loops overlap instead of
    // running one after the other.
    std::atomic<bool> go{false};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 1000; ++i)
            {
                PooledString copy(original);
                PooledString another;
                another = copy;
            }
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    // Meaningful only after the joins, when no other thread still holds a copy.
    EXPECT_EQ(original.GetReferenceCount(), 1);
}
}  // namespace common_string_tests
