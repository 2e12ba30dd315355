/*
 * Tests the open-addressing hash map through its lookups and through its bucket counts. Two key
 * values are set aside to mark empty and deleted buckets, and much of the behaviour follows from
 * them: a search walks over deleted buckets but stops at an empty one, and an insertion may take a
 * deleted one back. Insertions are also where the table grows, shrinks and sheds its deleted
 * buckets, so several tests erase first and look at the size only after the next insertion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "Runtime/CoreServices/Containers/DenseHashMap.h"

namespace dense_hash_map_tests
{
using IdMap = DenseHashMap<int32_t, int32_t>;

// The reserved keys are set before the first insertion. The values -1 and -2 then cannot serve as
// ordinary keys, and the tests using this map stay clear of them.
IdMap MakeMap()
{
    IdMap map;
    map.set_empty_key(-1);
    map.set_deleted_key(-2);
    return map;
}

// Keys whose probe sequences start at the same bucket of a 32-bucket table.
std::vector<int32_t> CollidingKeys(size_t count)
{
    std::vector<int32_t> keys;
    // The mask 31 picks the start bucket in a table of 32, so these keys collide only while the
    // table has that size. Key 0 always matches itself and is the first result.
    uint32_t start = JenkinsIntegerHash(0) & 31;
    for (int32_t key = 0; keys.size() < count; ++key)
    {
        if ((JenkinsIntegerHash(static_cast<uint32_t>(key)) & 31) == start)
            keys.push_back(key);
    }
    return keys;
}

TEST(DenseHashMap, JenkinsHashMatchesTheReference)
{
    // Reference values computed step by step from the published mix.
    EXPECT_EQ(JenkinsIntegerHash(0), 0x6b4ed927u);
    EXPECT_EQ(JenkinsIntegerHash(1), 0xb48681b6u);
    EXPECT_EQ(JenkinsIntegerHash(0xffffffffu), 0xfe64c182u);
}

TEST(DenseHashMap, InsertFindErase)
{
    IdMap map = MakeMap();
    EXPECT_TRUE(map.insert(12, 120).second);
    EXPECT_FALSE(map.insert(12, 999).second);  // present: unchanged
    map[-14] = 140;
    EXPECT_EQ(map.size(), 2u);
    ASSERT_NE(map.find(12), map.end());
    EXPECT_EQ(map.Find(12)->second, 120);
    EXPECT_EQ(map.find(-14)->second, 140);
    EXPECT_EQ(map.find(7), map.end());

    EXPECT_EQ(map.erase(12), 1u);
    EXPECT_EQ(map.erase(12), 0u);
    EXPECT_EQ(map.find(12), map.end());
    EXPECT_EQ(map.size(), 1u);
}

TEST(DenseHashMap, FindStopsAtTheFirstEmptyBucketPastDeletedOnes)
{
    std::vector<int32_t> keys = CollidingKeys(4);
    IdMap map = MakeMap();
    map.insert(keys[0], 0);
    map.insert(keys[1], 1);
    map.insert(keys[2], 2);
    // This is the bucket where the shared probe sequence begins, since the table was empty when
    // keys[0] went in. The pointer can be compared later because so few entries cause no rebuild.
    IdMap::Bucket* firstBucket = map.find(keys[0]).bucket();
    map.erase(keys[0]);
    map.erase(keys[1]);

    EXPECT_EQ(map.find(keys[3]), map.end());  // absent, deleted buckets on the way
    ASSERT_NE(map.find(keys[2]), map.end());  // probe continues past deleted buckets
    EXPECT_EQ(map.find(keys[2])->second, 2);

    // An insertion reuses the first deleted bucket on its path.
    auto inserted = map.insert(keys[3], 3);
    EXPECT_EQ(inserted.first.bucket(), firstBucket);
    // Two buckets were marked deleted and the insertion took back one of them, leaving one.
    EXPECT_EQ(map.num_deleted(), 1u);
}

TEST(DenseHashMap, IterationSkipsEmptyAndDeletedBuckets)
{
    IdMap map = MakeMap();
    std::map<int32_t, int32_t> expected;
    for (int32_t key = 0; key < 40; ++key)
    {
        map.insert(key, key * 10);
        expected[key] = key * 10;
    }
    // Erases 0, 3, 6 and so on up to 39, which scatters deleted buckets among the live ones. The
    // std::map receives the same changes and serves as the model, as it does not depend on bucket
    // order.
    for (int32_t key = 0; key < 40; key += 3)
    {
        map.erase(key);
        expected.erase(key);
    }
    std::map<int32_t, int32_t> visited;
    for (const auto& bucket : map)
        visited[bucket.first] = bucket.second;
    EXPECT_EQ(visited, expected);
}

TEST(DenseHashMap, GrowsToKeepEntriesBelowHalfTheBuckets)
{
    IdMap map = MakeMap();
    EXPECT_EQ(map.bucket_count(), 32u);
    // Sixteen entries are exactly half of 32 buckets and still fit; the seventeenth doubles the
    // table, and every key must be found again at its new place.
    for (int32_t key = 0; key < 16; ++key)
        map.insert(key, key);
    EXPECT_EQ(map.bucket_count(), 32u);
    map.insert(16, 16);
    EXPECT_EQ(map.bucket_count(), 64u);
    for (int32_t key = 0; key <= 16; ++key)
        EXPECT_EQ(map.find(key)->second, key);
}

TEST(DenseHashMap, ShrinksAtTheNextInsertionAfterErasure)
{
    IdMap map = MakeMap();
    for (int32_t key = 0; key < 100; ++key)
        map.insert(key, key);
    // Doubling at the 17th, 33rd and 65th entry takes the table from 32 through 64 and 128 to 256.
    EXPECT_EQ(map.bucket_count(), 256u);
    for (int32_t key = 10; key < 100; ++key)
        map.erase(key);
    EXPECT_EQ(map.bucket_count(), 256u);  // erasure alone never rebuilds
    // Ten live entries remain among 90 deleted buckets. This insertion rebuilds straight down to
    // 32 buckets, not by one halving, and drops the deleted marks on the way.
    map.insert(500, 500);
    EXPECT_EQ(map.bucket_count(), 32u);
    EXPECT_EQ(map.num_deleted(), 0u);
    EXPECT_EQ(map.size(), 11u);
    for (int32_t key = 0; key < 10; ++key)
        EXPECT_EQ(map.find(key)->second, key);
}

TEST(DenseHashMap, DeletedBucketsDoNotFillTheTable)
{
    IdMap map = MakeMap();
    // Many more keys pass through than there are buckets. If deleted buckets were neither reused
    // nor cleared out, no empty one would be left to end the search for an absent key.
    for (int32_t round = 0; round < 1000; ++round)
    {
        map.insert(round, round);
        map.erase(round);
    }
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.bucket_count(), 32u);
    EXPECT_EQ(map.find(999), map.end());
}

TEST(DenseHashMap, StringKeysUseTheirContent)
{
    DenseHashMap<const char*, int, DenseHashCString, DenseEqualCString> map;
    // Null can mark empty buckets because no real name is null. No deleted key is set, as this
    // test does not erase.
    map.set_empty_key(nullptr);
    map.insert("Transform", 4);
    map.insert("GameObject", 1);
    // A local array has a different address from the literal used as the key, so the lookup
    // succeeds only if hash and equality read the characters.
    char lookup[] = "Transform";
    ASSERT_NE(map.find(lookup), map.end());
    EXPECT_EQ(map.find(lookup)->second, 4);
    EXPECT_EQ(map.find("Camera"), map.end());
    EXPECT_EQ(Fnv1aHash(""), 0x811c9dc5u);
    EXPECT_EQ(Fnv1aHash("a"), 0xe40c292cu);
}

TEST(DenseHashMap, ClearGoesBackToTheSmallestTable)
{
    IdMap map = MakeMap();
    for (int32_t key = 0; key < 100; ++key)
        map.insert(key, key);
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.bucket_count(), 32u);
    EXPECT_EQ(map.begin(), map.end());
}
}  // namespace dense_hash_map_tests
