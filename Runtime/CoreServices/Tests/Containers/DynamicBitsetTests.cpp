#include <gtest/gtest.h>

#include "Runtime/CoreServices/Containers/DynamicBitset.h"

TEST(DynamicBitset, ResizeKeepsOldBitsAndFillsNewOnes)
{
    DynamicBitset bits(kMemTempAlloc);
    bits.Resize(5, false);
    bits.Set(1);
    bits.Set(4);
    // Growing within and past the first word with set bits.
    bits.Resize(40, true);
    ASSERT_EQ(bits.GetWordCount(), 2u);
    EXPECT_EQ(bits.GetWords()[0], 0xFFFFFFE0u | 0b10010u);
    EXPECT_EQ(bits.GetWords()[1], 0xFFu) << "bits past the end stay clear";

    // Shrinking clears what falls off; growing again with clear bits.
    bits.Resize(3);
    bits.Resize(33, false);
    EXPECT_EQ(bits.GetWords()[0], 0b010u);
    EXPECT_EQ(bits.GetWords()[1], 0u);
    EXPECT_TRUE(bits.Test(1));
    EXPECT_FALSE(bits.Test(2));

    bits.SetAll(true);
    EXPECT_EQ(bits.GetWords()[1], 1u);
    bits.Set(0, false);
    EXPECT_FALSE(bits.Test(0));
    EXPECT_EQ(bits.Size(), 33u);
}
