/*
 * Tests the process-wide table from texture id to native texture, both directly and through a null
 * device's register calls. It covers replacement, absent and reserved ids, growth with many
 * deletions, and readers running beside a writer. The fixture gives its tests a new map, while the
 * last test runs with none.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace texture_id_map_tests
{
// Creating and destroying the map around each test makes counts start at 0 and buckets at their
// initial number.
class TextureIdMapTest : public testing::Test
{
protected:
    void SetUp() override { CreateTextureIdMap(); }
    void TearDown() override { DestroyTextureIdMap(); }
};

TEST_F(TextureIdMapTest, RegisterTwiceKeepsOneEntryWithTheSecondValue)
{
    NullGfxDevice device;
    device.RegisterNativeTexture(11, 100, 2);
    device.RegisterNativeTexture(11, 200, 2);
    EXPECT_EQ(TextureIdMap::Count(), 1u);
    EXPECT_EQ(TextureIdMap::Lookup(11), 200);
    EXPECT_EQ(TextureIdMap::Lookup(12), 0);
    device.UnregisterNativeTexture(11);
    EXPECT_EQ(TextureIdMap::Lookup(11), 0);
}

TEST_F(TextureIdMapTest, UnregisteringAnAbsentIdChangesNothing)
{
    TextureIdMap::Register(20, 1);
    EXPECT_FALSE(TextureIdMap::Unregister(21));
    EXPECT_EQ(TextureIdMap::Count(), 1u);
    // The map's own keys are never entries.
    TextureIdMap::Register(TextureID(-1), 5);
    TextureIdMap::Register(TextureID(-2), 5);
    EXPECT_EQ(TextureIdMap::Count(), 1u);
}

TEST_F(TextureIdMapTest, DeletedBucketsDoNotEndAProbeAfterChurn)
{
    // The 2000 ids registered next are far more than 32 buckets, so the map has to grow on the
    // way.
    EXPECT_EQ(TextureIdMap::BucketCount(), 32u);
    for (TextureID id = 11; id < 2011; ++id)
        TextureIdMap::Register(id, static_cast<std::intptr_t>(id) * 3);
    // Removes the 1000 odd ids. A lookup of an even id may have to step over their deleted buckets
    // and must not take one for the end of its probe.
    for (TextureID id = 11; id < 2011; id += 2)
        EXPECT_TRUE(TextureIdMap::Unregister(id));
    for (TextureID id = 12; id < 2011; id += 2)
        EXPECT_EQ(TextureIdMap::Lookup(id), static_cast<std::intptr_t>(id) * 3) << id;
    for (TextureID id = 11; id < 2011; id += 2)
        EXPECT_EQ(TextureIdMap::Lookup(id), 0) << id;
    // A state of 0 shows that the calls above all gave the lock back.
    EXPECT_EQ(TextureIdMap::GetLockState(), 0u);
}

TEST_F(TextureIdMapTest, ReadersAndAWriterAgreeUnderLoad)
{
    testsupport::DeadlockGuard guard("texture id map readers and writer");
    // Ids 100 to 499 stay registered throughout; the writer touches only 1000 to 1099, so a reader
    // that misses an id or sees another value has found an error.
    constexpr TextureID kStable = 500;
    for (TextureID id = 100; id < kStable; ++id)
        TextureIdMap::Register(id, static_cast<std::intptr_t>(id) + 1);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            // Relaxed order is enough, as the flag only ends the loop and guards no other data.
            while (!stop.load(std::memory_order_relaxed))
                for (TextureID id = 100; id < kStable; id += 7)
                    if (TextureIdMap::Lookup(id) != static_cast<std::intptr_t>(id) + 1)
                        wrong.fetch_add(1);
        });
    for (int round = 0; round < 200; ++round)
    {
        for (TextureID id = 1000; id < 1100; ++id)
            TextureIdMap::Register(id, 7);
        for (TextureID id = 1000; id < 1100; ++id)
            TextureIdMap::Unregister(id);
    }
    // Must come before the joins, or the readers would loop forever.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(TextureIdMapWithoutMap, AnswersNullAndIgnoresRegistrations)
{
    // This test uses no fixture, so it also relies on earlier tests having destroyed their map.
    ASSERT_FALSE(HasTextureIdMap());
    TextureIdMap::Register(11, 4);
    EXPECT_EQ(TextureIdMap::Lookup(11), 0);
    EXPECT_FALSE(TextureIdMap::Unregister(11));
}
}  // namespace texture_id_map_tests
