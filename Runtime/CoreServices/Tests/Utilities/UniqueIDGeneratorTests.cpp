/*
 * Pins the order in which ids are issued: counting up from 1, with returned ids reused last in,
 * first out.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"

TEST(UniqueIDGenerator, ReturnedIdsAreHandedOutAgainBeforeNewOnes)
{
    UniqueIDGenerator generator;
    const uint32_t a = generator.CreateID();
    const uint32_t b = generator.CreateID();
    const uint32_t c = generator.CreateID();
    EXPECT_EQ((std::vector<uint32_t>{a, b, c}), (std::vector<uint32_t>{1, 2, 3}));
    generator.RemoveID(b);
    generator.RemoveID(a);
    EXPECT_EQ(generator.GetActiveCount(), 1u);
    EXPECT_EQ(generator.CreateID(), a);  // last returned first
    EXPECT_EQ(generator.CreateID(), b);
    EXPECT_EQ(generator.CreateID(), 4u);
    EXPECT_EQ(generator.GetActiveCount(), 4u);
}

TEST(UniqueIDGenerator, ReturningAnIdNotInUseChangesNothing)
{
    UniqueIDGenerator generator;
    const uint32_t a = generator.CreateID();
    // Zero, an id not yet issued and one above the maximum must all be ignored.
    for (uint32_t id : {0u, 7u, UniqueIDGenerator::kMaxID + 1})
        generator.RemoveID(id);
    generator.RemoveID(a);
    generator.RemoveID(a);  // twice: the second does nothing
    EXPECT_EQ(generator.GetActiveCount(), 0u);
    EXPECT_EQ(generator.CreateID(), a);
    // Getting 2 here shows that the double return stored the first id just once; otherwise 1 would
    // be issued twice.
    EXPECT_EQ(generator.CreateID(), 2u);
}
