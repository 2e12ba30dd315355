/*
 * Checks the growable array in its three storage states: owned heap memory, a caller's elements
 * borrowed in place, and a caller's empty buffer used as scratch space. Borrowed memory is used
 * until it is too small; then the elements move to an owned block and the caller's memory is left
 * as it was. Capacity is compared exactly throughout, since the growth rules decide when pointers
 * into the array go stale. Other tests cover which memory label an array ends up with after
 * construction, copy and assignment.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"

namespace dynamic_array_tests
{
// Copies the elements into a std::vector so that gtest can compare and print them; the capacity
// plays no part in the comparison.
std::vector<int> Contents(const dynamic_array<int>& array)
{
    return std::vector<int>(array.begin(), array.end());
}

TEST(DynamicArray, StartsEmptyWithTheDefaultLabel)
{
    dynamic_array<int> array;
    EXPECT_EQ(array.data(), nullptr);
    EXPECT_EQ(array.size(), 0u);
    EXPECT_EQ(array.capacity(), 0u);
    EXPECT_TRUE(array.owns_data());
    EXPECT_EQ(array.get_memory_label(), kMemDynamicArray);
}

// A label in braces would pick the element list for arrays of numbers (one
// element holding the label's value, the array under the default label): it
// is refused at compile time; parentheses take the label.
template <class T>
constexpr bool kBracedLabelCompiles = requires
{
    dynamic_array<T>{kMemTempAlloc};
};
static_assert(!kBracedLabelCompiles<std::uint8_t> && !kBracedLabelCompiles<std::uint16_t>);
static_assert(!kBracedLabelCompiles<std::int32_t> && !kBracedLabelCompiles<float>);
static_assert(kBracedLabelCompiles<void*>, "no element list can hold a label: braces take it as the label");

TEST(DynamicArray, ALabelInParenthesesGivesAnEmptyArrayUnderThatLabel)
{
    dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(bytes.get_memory_label(), kMemTempAlloc);
    dynamic_array<std::uint8_t> listed{1, 2, 3};
    EXPECT_EQ(listed.size(), 3u) << "element lists still work";
}

TEST(DynamicArray, PushBackDoublesTheCapacity)
{
    dynamic_array<int> array;
    std::vector<size_t> capacities;
    for (int i = 0; i < 8; ++i)
    {
        array.push_back(i);
        capacities.push_back(array.capacity());
    }
    // Growth from nothing gives 1, then each full array doubles: the third element takes the
    // capacity from 2 to 4 and the fifth from 4 to 8.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8}));
    EXPECT_EQ(Contents(array), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(DynamicArray, PushBackOfItsOwnElementSurvivesGrowth)
{
    dynamic_array<int> array;
    array.push_back(7);
    // The argument is a reference into the block that growth replaces. The value must be read
    // before the old block is given up, or the new element would be filled from freed memory.
    array.push_back(array[0]);  // full: the element's storage moves
    array.push_back(array[1]);
    EXPECT_EQ(Contents(array), (std::vector<int>{7, 7, 7}));
}

TEST(DynamicArray, ResizeInitializedWithItsOwnElementSurvivesGrowth)
{
    dynamic_array<int> array;
    array.push_back(9);
    // The fill value is passed by reference and lies in the array itself, so it has to outlive the
    // move from a capacity of 1 to 5, for four reads.
    array.resize_initialized(5, array[0]);  // growth moves the element the fill reads
    EXPECT_EQ(Contents(array), (std::vector<int>{9, 9, 9, 9, 9}));
}

// One row for an array that starts with a capacity of 4: the size asked for, whether growth must
// be exact, and the capacity that results.
struct ResizeCase
{
    size_t size;
    bool exact;
    size_t expectedCapacity;
};

TEST(DynamicArray, ResizeUninitializedAtLeastDoublesUnlessExact)
{
    // Doubling 4 gives 8, which is enough for 5 but not for 9, so 9 gets exactly 9. With exact
    // set, 5 gets 5. A size of 3 fits and leaves the capacity at 4.
    const ResizeCase cases[] = {
        {5, false, 8}, {9, false, 9}, {5, true, 5}, {3, false, 4},  // fits: no growth
    };
    for (const ResizeCase& c : cases)
    {
        dynamic_array<int> array;
        array.reserve(4);
        array.resize_uninitialized(c.size, c.exact);
        EXPECT_EQ(array.capacity(), c.expectedCapacity) << c.size << (c.exact ? " exact" : "");
        EXPECT_EQ(array.size(), c.size);
    }
}

TEST(DynamicArray, ResizeInitializedFillsOnlyNewElements)
{
    dynamic_array<int> array{1, 2};
    array.resize_initialized(4, 9);
    EXPECT_EQ(Contents(array), (std::vector<int>{1, 2, 9, 9}));
    // When shrinking, the fill value 5 is unused: the first element stays 1.
    array.resize_initialized(1, 5);
    EXPECT_EQ(Contents(array), std::vector<int>{1});
}

TEST(DynamicArray, ReserveNeverShrinks)
{
    dynamic_array<int> array;
    array.reserve(10);
    array.reserve(3);
    EXPECT_EQ(array.capacity(), 10u);
}

TEST(DynamicArray, ExternalElementsAreCopiedOnFirstGrowthAndNeverFreed)
{
    int caller[3] = {10, 20, 30};
    {
        dynamic_array<int> array;
        // The array borrows the range given by begin and end. Its size and capacity both become 3,
        // so there is no spare room and the next push_back must move to owned memory.
        array.assign_external(caller, caller + 3);
        EXPECT_FALSE(array.owns_data());
        EXPECT_EQ(array.data(), caller);
        EXPECT_EQ(array.size(), 3u);
        EXPECT_EQ(array.capacity(), 3u);
    }  // the destructor leaves the caller's memory alone (ASan would catch a free)

    dynamic_array<int> array;
    array.assign_external(caller, caller + 3);
    // Growth doubles the borrowed capacity of 3 to 6 and copies the three elements before adding
    // the fourth. The caller's array is checked afterwards because it must be neither changed nor
    // released.
    array.push_back(40);
    EXPECT_TRUE(array.owns_data());
    EXPECT_NE(array.data(), caller);
    EXPECT_EQ(array.capacity(), 6u);
    EXPECT_EQ(Contents(array), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(caller[0], 10);
    EXPECT_EQ(caller[1], 20);
    EXPECT_EQ(caller[2], 30);
}

TEST(DynamicArray, ExternalBufferIsScratchSpaceUntilItOverflows)
{
    int buffer[2] = {-1, -1};
    dynamic_array<int> array;
    // Unlike assign_external, this takes the memory as room only: the size starts at 0 and the -1
    // values are not elements. Two pushes write straight into buffer and the third moves to the
    // heap.
    array.assign_external_buffer(buffer, 2);
    EXPECT_EQ(array.size(), 0u);
    array.push_back(1);
    array.push_back(2);
    EXPECT_EQ(array.data(), buffer);  // within the caller's capacity
    EXPECT_EQ(buffer[1], 2);
    array.push_back(3);
    EXPECT_NE(array.data(), buffer);
    EXPECT_EQ(Contents(array), (std::vector<int>{1, 2, 3}));
}

TEST(DynamicArray, ClearDeallocOverExternalMemoryFreesNothing)
{
    int caller[2] = {1, 2};
    dynamic_array<int> array;
    array.assign_external(caller, caller + 2);
    // The array only forgets the borrowed pointer. It goes back to the state of a new array, which
    // counts as owning its data even though it has none.
    array.clear_dealloc();
    EXPECT_EQ(array.data(), nullptr);
    EXPECT_EQ(array.size(), 0u);
    EXPECT_EQ(array.capacity(), 0u);
    EXPECT_TRUE(array.owns_data());
    EXPECT_EQ(caller[1], 2);
}

TEST(DynamicArray, AssignExternalReleasesOwnedStorage)
{
    int caller[1] = {5};
    dynamic_array<int> array{1, 2, 3};
    array.assign_external(caller, caller + 1);  // the owned block is freed (LSan checks)
    EXPECT_EQ(Contents(array), std::vector<int>{5});
}

TEST(DynamicArray, CopyTakesTheSourceLabelAssignmentKeepsItsOwn)
{
    dynamic_array<int> source(kMemSerialization);
    source.push_back(1);
    source.push_back(2);
    source.push_back(3);

    dynamic_array<int> copy(source);
    EXPECT_EQ(copy.get_memory_label(), kMemSerialization);
    // The source doubled its way to a capacity of 4 for three elements; the copy allocates only
    // what it needs.
    EXPECT_EQ(copy.capacity(), 3u);  // exactly the size
    EXPECT_EQ(Contents(copy), Contents(source));

    // An array keeps the label it was built with, so assignment copies the elements into memory of
    // the target's own label.
    dynamic_array<int> assigned(kMemTempAlloc);
    assigned = source;
    EXPECT_EQ(assigned.get_memory_label(), kMemTempAlloc);
    EXPECT_EQ(Contents(assigned), Contents(source));

    const auto& same = assigned;  // self-assignment does nothing (through a reference: compilers warn on x = x)
    assigned = same;
    EXPECT_EQ(Contents(assigned), Contents(source));
}

TEST(DynamicArray, CopyOfExternalArrayOwnsItsElements)
{
    int caller[2] = {3, 4};
    dynamic_array<int> external;
    external.assign_external(caller, caller + 2);
    // A copy of a borrowing array does not borrow in turn, so it stays valid after the caller's
    // memory is gone.
    dynamic_array<int> copy(external);
    EXPECT_TRUE(copy.owns_data());
    EXPECT_NE(copy.data(), caller);
    EXPECT_EQ(Contents(copy), (std::vector<int>{3, 4}));
}

TEST(DynamicArray, MoveTakesTheStorage)
{
    dynamic_array<int> source{1, 2};
    const int* storage = source.data();
    // The block changes hands without copying elements, and the source is left null and empty so
    // that its destructor does not free the same block.
    dynamic_array<int> moved(std::move(source));
    EXPECT_EQ(moved.data(), storage);
    EXPECT_EQ(source.data(), nullptr);
    EXPECT_EQ(source.size(), 0u);

    dynamic_array<int> target{9};
    // The target already owns a block holding 9, which has to be released when the new one is
    // taken over.
    target = std::move(moved);
    EXPECT_EQ(Contents(target), (std::vector<int>{1, 2}));
}

TEST(DynamicArray, ShrinkToFitOnlyForOwnedStorage)
{
    dynamic_array<int> array;
    array.reserve(16);
    array.push_back(1);
    array.shrink_to_fit();
    EXPECT_EQ(array.capacity(), 1u);
    EXPECT_EQ(array[0], 1);

    int caller[4] = {1, 2, 3, 4};
    dynamic_array<int> external;
    external.assign_external_buffer(caller, 4);
    // A borrowed block cannot be reallocated, so the call changes nothing although the size is 0
    // and the capacity 4.
    external.shrink_to_fit();
    EXPECT_EQ(external.capacity(), 4u);
    EXPECT_EQ(external.data(), caller);
}

TEST(DynamicArray, InsertAndEraseKeepOrder)
{
    dynamic_array<int> array{1, 2, 4};
    array.insert(array.begin() + 2, 3);
    EXPECT_EQ(Contents(array), (std::vector<int>{1, 2, 3, 4}));
    array.erase(array.begin());
    EXPECT_EQ(Contents(array), (std::vector<int>{2, 3, 4}));
    // The end of the range is exclusive, as in the standard containers: everything from the second
    // element on goes and 2 stays.
    array.erase(array.begin() + 1, array.end());
    EXPECT_EQ(Contents(array), std::vector<int>{2});
    array.pop_back();
    EXPECT_TRUE(array.empty());
}

TEST(DynamicArray, StorageHonoursTheAlignmentParameter)
{
    dynamic_array<float, 16> array;
    array.push_back(1.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array.data()) % 16, 0u);
}
}  // namespace dynamic_array_tests
