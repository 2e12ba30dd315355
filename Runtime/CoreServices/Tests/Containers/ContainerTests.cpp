/*
 * Covers the smaller containers: the sorted pair vector, the aligned byte buffer, the labelled
 * standard allocator, trimmed vector resizing and the list of static vertex formats. The tests
 * look at storage as well as contents, comparing data pointers, capacities, alignment and memory
 * labels, because callers depend on when a block is replaced and which label it is allocated
 * under.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Containers/AlignedByteBuffer.h"
#include "Runtime/CoreServices/Containers/SortedVectorMap.h"
#include "Runtime/CoreServices/Containers/VertexData.h"
#include "Runtime/CoreServices/Containers/stl_allocator.h"

namespace container_tests
{
TEST(SortedVectorMap, KeepsPairsSortedAndFindsByLowerBound)
{
    SortedVectorMap<int32_t, int32_t> map;
    map.Insert(30, 3);
    map.Insert(-10, 1);
    map.Insert(20, 2);
    // A second insertion of a key reports false and keeps the old value, so the lookup below still
    // finds 2 and not 99.
    EXPECT_FALSE(map.Insert(20, 99).second);
    std::vector<int32_t> keys;
    for (const auto& pair : map)
        keys.push_back(pair.first);
    EXPECT_EQ(keys, (std::vector<int32_t>{-10, 20, 30}));
    ASSERT_NE(map.Find(20), map.end());
    EXPECT_EQ(map.Find(20)->second, 2);
    EXPECT_EQ(map.Find(25), map.end());  // lower bound is 30: not equal
    EXPECT_EQ(map.Find(40), map.end());
    EXPECT_TRUE(map.Erase(20));
    EXPECT_FALSE(map.Erase(20));

    map.Assign({{5, 50}, {1, 10}, {5, 51}});
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.Find(5)->second, 50);  // the first of duplicates wins
}

TEST(AlignedByteBuffer, CopiesAllocateTheSourceCapacityUnderItsLabel)
{
    AlignedByteBuffer source(kMemRenderer);
    source.Append("abcdef", 6);
    // Makes the capacity differ from the size, so the copy below shows which of the two it
    // allocates: 100 bytes for 6 in use.
    source.Reserve(100);
    source.SetUserWord(77);

    AlignedByteBuffer copy(source);
    EXPECT_NE(copy.GetData(), source.GetData());
    EXPECT_EQ(copy.GetCapacity(), 100u);
    EXPECT_EQ(copy.GetSize(), 6u);
    EXPECT_EQ(copy.GetMemoryLabel(), kMemRenderer);
    EXPECT_EQ(copy.GetUserWord(), 77u);
    EXPECT_EQ(std::memcmp(copy.GetData(), "abcdef", 6), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.GetData()) % 64, 0u);

    AlignedByteBuffer empty;
    AlignedByteBuffer emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetData(), nullptr);

    // Assignment replaces the label too, unlike dynamic_array, whose assignment keeps its own.
    empty = copy;
    EXPECT_EQ(empty.GetMemoryLabel(), kMemRenderer);
    EXPECT_EQ(std::memcmp(empty.GetData(), "abcdef", 6), 0);
}

TEST(AlignedByteBuffer, AppendGrowsAndKeepsBytes)
{
    AlignedByteBuffer buffer;
    for (int i = 0; i < 1000; ++i)
    {
        // The cast wraps at 256, so byte 256 is 0 again and byte 999 is 231. The check below
        // applies the same cast.
        uint8_t byte = static_cast<uint8_t>(i);
        buffer.Append(&byte, 1);
    }
    ASSERT_EQ(buffer.GetSize(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(buffer.GetData()[i], static_cast<uint8_t>(i));
}

TEST(StlAllocator, StandardContainersTakeAnEngineLabel)
{
    TempVector<int> values;
    for (int i = 0; i < 100; ++i)
        values.push_back(i);
    EXPECT_EQ(values[99], 99);

    DefaultList<int> nodes{1, 2, 3};
    nodes.pop_front();
    EXPECT_EQ(nodes.front(), 2);

    std::vector<int, stl_allocator<int, kMemDefault, 16>> aligned(3, 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned.data()) % 16, 0u);
}

TEST(ResizeTrimmed, LeavesExactlyTheRequestedCapacity)
{
    std::vector<core::string> strings;
    strings.reserve(10);
    strings.emplace_back("a");
    // Going from a capacity of 10 to exactly 3 needs a new block, so the existing "a" has to be
    // carried over while two empty strings are added.
    resize_trimmed(strings, 3);
    EXPECT_EQ(strings.size(), 3u);
    EXPECT_EQ(strings.capacity(), 3u);
    EXPECT_STREQ(strings[0].c_str(), "a");
    EXPECT_TRUE(strings[2].empty());
    EXPECT_EQ(strings[2].get_memory_label(), kMemString);

    const core::string* storage = strings.data();
    resize_trimmed(strings, 3);  // unchanged length: untouched
    EXPECT_EQ(strings.data(), storage);

    resize_trimmed(strings, 1);
    EXPECT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings.capacity(), 1u);
    EXPECT_STREQ(strings[0].c_str(), "a");

    std::vector<core::string> exact;
    exact.reserve(2);
    // Taken while the vector is empty but already has room for two, so an equal pointer afterwards
    // proves that nothing was reallocated.
    storage = exact.data();
    resize_trimmed(exact, 2);  // capacity already n: grows in place
    EXPECT_EQ(exact.data(), storage);
    EXPECT_EQ(exact.size(), 2u);
}

// Defined at namespace scope so that its constructor has run before the tests start. ForEach must
// then meet this very object exactly once, which is why addresses are compared and not masks.
StaticVertexFormat g_DeclaredFormat(15);

TEST(StaticVertexFormat, DeclaredFormatsAreListed)
{
    int found = 0;
    StaticVertexFormat::ForEach([&](StaticVertexFormat& format) {
        if (&format == &g_DeclaredFormat)
            ++found;
    });
    EXPECT_EQ(found, 1);
    EXPECT_EQ(g_DeclaredFormat.GetChannelMask(), 15u);
}
}  // namespace container_tests
