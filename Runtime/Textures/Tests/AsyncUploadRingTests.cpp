#include <gtest/gtest.h>

#include "Runtime/Textures/Upload/AsyncUploadRing.h"

namespace async_upload_ring_tests
{
TEST(AsyncUploadRingTest, AllocationWrapsAndKeepsOneByteBeforeTheReadPosition)
{
    AsyncUploadRing ring;
    ASSERT_TRUE(ring.Resize(16));
    uint8_t* const base = ring.Allocate(1);
    ring.Release(1);
    // Steps: +n allocates n bytes (expected offset, or -1 for no room), -n releases n.
    struct Step
    {
        int amount;
        int expectedOffset;
        uint64_t read, write;
        bool wrapped;
    };
    const Step steps[] = {
        {+6, 0, 0, 6, false},     // an empty ring starts again at 0
        {+6, 6, 0, 12, false},    //
        {+6, -1, 0, 12, false},   // tail 4, nothing before the read position
        {-6, 0, 6, 12, false},    //
        {+6, -1, 6, 12, false},   // the head holds 5 (one byte stays free)
        {+4, 12, 6, 16, false},   // the tail fits exactly
        {-6, 0, 12, 16, false},   //
        {+6, 0, 12, 6, true},     // wraps: end mark 16
        {+5, 6, 12, 11, true},    // room was read - write - 1 = 5
        {+1, -1, 12, 11, true},   // no room left
        {-4, 0, 0, 11, false},    // the read position reaches the end mark and wraps
        {-11, 0, 11, 11, false},  // empty again
        {+16, 0, 0, 16, false},   // the whole ring
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.amount);
        if (step.amount > 0)
        {
            uint8_t* block = ring.Allocate(uint64_t(step.amount));
            if (step.expectedOffset < 0)
                EXPECT_EQ(block, nullptr);
            else
                EXPECT_EQ(block, base + step.expectedOffset);
        }
        else
            ring.Release(uint64_t(-step.amount));
        EXPECT_EQ(ring.GetReadPosition(), step.read);
        EXPECT_EQ(ring.GetWritePosition(), step.write);
        EXPECT_EQ(ring.IsWrapped(), step.wrapped);
    }
}

TEST(AsyncUploadRingTest, ResizeTakesTheNextPowerOfTwoAndOnlyWhenEmpty)
{
    AsyncUploadRing ring;
    EXPECT_EQ(ring.Allocate(4), nullptr);  // no buffer yet
    ASSERT_TRUE(ring.Resize(3 * 1024 * 1024 + 1));
    EXPECT_EQ(ring.GetSize(), 4u * 1024 * 1024);
    EXPECT_EQ(ring.Allocate(ring.GetSize() + 1), nullptr);  // larger than the ring
    ASSERT_NE(ring.Allocate(100), nullptr);
    EXPECT_FALSE(ring.Resize(64));  // in use
    EXPECT_EQ(ring.GetSize(), 4u * 1024 * 1024);
    ring.Release(100);
    EXPECT_TRUE(ring.Resize(0));
    EXPECT_FALSE(ring.HasBuffer());
    EXPECT_EQ(AsyncUploadRing::NextPowerOfTwo(1), 1u);
    EXPECT_EQ(AsyncUploadRing::NextPowerOfTwo(1025), 2048u);
}
}  // namespace async_upload_ring_tests
