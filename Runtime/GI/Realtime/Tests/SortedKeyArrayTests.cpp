// The GI runtime's keyed containers: the key order, SortedKeyArray's lazy
// sort, its combined hash and Difference, and the sorted id vector.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/CoreServices/Hashing/SpookyHash.h"
#include "Runtime/GI/Realtime/SortedKeyArray.h"

namespace sorted_key_array_tests
{
// With the second word left at 0, keys made from one number sort in the order of those numbers,
// which lets the tests below list their expected results by eye.
Hash128 Key(uint64_t first, uint64_t second = 0)
{
    return Hash128(first, second);
}

// Walking from begin() makes the set sort itself and drop duplicates, so the result is in key
// order. The parameter is not const for that reason, and a test that wants to see the set before
// sorting must look before calling this.
std::vector<Hash128> Keys(Hash128Set& set)
{
    return std::vector<Hash128>(set.begin(), set.end());
}

// Keys are only appended here, in the order given and with duplicates kept; sorting is left to the
// first read in the test.
Hash128Set SetOf(std::initializer_list<Hash128> keys)
{
    Hash128Set set;
    for (const Hash128& key : keys)
        set.Add() = key;
    return set;
}

TEST(GIKeyOrder, FirstWordThenSecondAsUnsignedLittleEndian)
{
    // Bytes 0-7 little-endian are the first word: byte 7 is its high byte.
    uint8_t low[16] = {}, high[16] = {};
    // Here the first word is 0 and the second 255, while the other key has only bit 56 of its
    // first word set. The order below therefore fails if the second word is compared first.
    low[8] = 0xFF;   // only the second word
    high[7] = 0x01;  // the first word's high byte
    EXPECT_TRUE(GIKeyLess(ReadGIKey(low), ReadGIKey(high)));
    EXPECT_FALSE(GIKeyLess(ReadGIKey(high), ReadGIKey(low)));
    EXPECT_TRUE(GIKeyLess(ReadGIKey(Key(1, 5)), ReadGIKey(Key(1, 6))));
    // The second word is at its maximum on the smaller side, so it may count only when the first
    // words are equal.
    EXPECT_TRUE(GIKeyLess(ReadGIKey(Key(1, ~0ull)), ReadGIKey(Key(2, 0))));
    // Read as signed, 0x8000000000000000 would be the lowest value and come out before
    // 0x7FFFFFFFFFFFFFFF.
    EXPECT_TRUE(GIKeyLess(ReadGIKey(Key(0x7FFFFFFFFFFFFFFFull)), ReadGIKey(Key(0x8000000000000000ull)))) << "unsigned";
}

TEST(SortedKeyArray, SortsUniqueOnReadAndFinds)
{
    Hash128Set set = SetOf({Key(3), Key(1, 2), Key(1, 1), Key(3), Key(2)});
    // This has to run before the first read: Keys() below sorts the set and leaves four of the
    // five keys.
    EXPECT_EQ(set.size(), 5u) << "appended unsorted until read";
    EXPECT_EQ(Keys(set), (std::vector<Hash128>{Key(1, 1), Key(1, 2), Key(2), Key(3)}));
    EXPECT_NE(set.Find(Key(2)), set.end());
    EXPECT_EQ(set.Find(Key(4)), set.end());
    // Two held keys share this first word, with second words 1 and 2, so a match on the first word
    // alone would wrongly find it.
    EXPECT_EQ(set.Find(Key(1, 3)), set.end());
}

TEST(SortedKeyArray, ErasesPresentKeysOnly)
{
    struct Case
    {
        const char* name;
        std::vector<Hash128> keys;
        Hash128 erased;
        std::vector<Hash128> expected;
        bool found;
    };
    const Case cases[] = {
        {"the only key", {Key(7)}, Key(7), {}, true},
        {"the first of three", {Key(1), Key(2), Key(3)}, Key(1), {Key(2), Key(3)}, true},
        {"the last", {Key(1), Key(2), Key(3)}, Key(3), {Key(1), Key(2)}, true},
        {"absent", {Key(1), Key(3)}, Key(2), {Key(1), Key(3)}, false},
        {"from an empty set", {}, Key(2), {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Hash128Set set;
        set.Assign(c.keys.data(), c.keys.size());
        // Taken before the erase, so that a failed erase can be shown to leave the content hash as
        // it was.
        const Hash128 before = set.GetCombinedHash();
        const bool found = set.Erase(c.erased);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(Keys(set), c.expected);
        if (!c.found)
        {
            EXPECT_EQ(set.GetCombinedHash(), before) << "nothing changed";
        }
    }
    // Erasing the last key must bring the hash back to that of a set that never held one, not
    // leave the hash of Key(9) behind.
    Hash128Set one = SetOf({Key(9)});
    one.Erase(Key(9));
    EXPECT_EQ(one.GetCombinedHash(), Hash128()) << "an empty set hashes to zero";
}

TEST(SortedKeyArray, CombinedHashChainsSpookyHashOverTheKeysInOrder)
{
    // The keys are added in descending order, so the hash matches the ascending loop below only if
    // the set sorts before hashing.
    Hash128Set set = SetOf({Key(2, 9), Key(1, 8)});
    // Both words are seeds on the way in and the result on the way out, so each key's hash seeds
    // the next and the order of keys changes the final value.
    uint64_t h1 = 0, h2 = 0;
    for (const Hash128& key : {Key(1, 8), Key(2, 9)})
        SpookyHash::Hash128(&key, 16, &h1, &h2);
    EXPECT_EQ(set.GetCombinedHash(), Hash128(h1, h2));
    EXPECT_EQ(Hash128Set().GetCombinedHash(), Hash128());

    Hash128Set reversed = SetOf({Key(1, 8), Key(2, 9), Key(1, 8)});
    EXPECT_TRUE(set.Equals(reversed)) << "same keys in another order, with a duplicate";
    // The hash was already computed by the checks above, so this addition shows that a later
    // comparison does not reuse it.
    set.Add() = Key(3);
    EXPECT_FALSE(set.Equals(reversed)) << "a change makes the hash stale";
}

TEST(SortedKeyArray, DifferenceListsAddedAndRemovedRecords)
{
    struct Case
    {
        const char* name;
        std::vector<Hash128> before, after;
        std::vector<Hash128> added, removed;
    };
    // Several inputs are unsorted while the expected lists are ascending. In the interleaved case
    // 3 is on both sides and is listed nowhere, 2 and 6 are added, 1 and 5 removed, and the count
    // is 4.
    const Case cases[] = {
        {"equal in another order", {Key(1), Key(2)}, {Key(2), Key(1)}, {}, {}},
        {"from empty", {}, {Key(5), Key(3)}, {Key(3), Key(5)}, {}},
        {"to empty", {Key(5), Key(3)}, {}, {}, {Key(3), Key(5)}},
        {"interleaved", {Key(1), Key(3), Key(5)}, {Key(2), Key(3), Key(6)}, {Key(2), Key(6)}, {Key(1), Key(5)}},
        {"a tail on each side", {Key(1), Key(9)}, {Key(1), Key(4), Key(10)}, {Key(4), Key(10)}, {Key(9)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Hash128Set before, after;
        before.Assign(c.before.data(), c.before.size());
        after.Assign(c.after.data(), c.after.size());
        dynamic_array<Hash128> added, removed;
        const size_t count = Difference(before, after, added, removed);
        EXPECT_EQ(count, c.added.size() + c.removed.size());
        EXPECT_EQ(std::vector<Hash128>(added.begin(), added.end()), c.added);
        EXPECT_EQ(std::vector<Hash128>(removed.begin(), removed.end()), c.removed);
    }
}

TEST(SortedKeyArray, RecordsOfTwoLayoutsAndTheFirstOfTwoDuplicatesStays)
{
    SortedKeyArray<GIKitEntry> inKit;
    inKit.Add() = GIKitEntry{Key(2), Geo::GeoGuid{20, 0}};
    inKit.Add() = GIKitEntry{Key(1), Geo::GeoGuid{10, 0}};
    inKit.Add() = GIKitEntry{Key(2), Geo::GeoGuid{21, 0}};  // same data hash, another id
    // begin() comes before size() because the three appended records become two only once a read
    // has sorted them. Key(1) was added second but is now at index 0.
    ASSERT_EQ(inKit.begin()[0].kitId.A, 10u);
    EXPECT_EQ(inKit.size(), 2u);
    EXPECT_EQ(inKit.Find(Key(2))->kitId.A, 20u) << "the first added stays";

    Hash128Set wanted = SetOf({Key(2), Key(3)});
    dynamic_array<Hash128> added;
    dynamic_array<GIKitEntry> removed;
    // The old side holds keys 1 and 2, the new side 2 and 3: one added and one removed make 2. Key
    // 2 matches although only one side carries a kit id, since just the keys are compared.
    EXPECT_EQ(Difference(inKit, wanted, added, removed), 2u);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], Key(3));
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].kitId.A, 10u) << "whole records of the old side";
}

TEST(SortedGuidVector, KeepsIdsSortedAndUnique)
{
    SortedGuidVector ids;
    for (uint64_t a : {5u, 1u, 3u, 1u, 5u, 2u})
        ids.Insert(Geo::GeoGuid{a, 0});
    // It shares its first word with an id already held but differs in the second, so it is no
    // duplicate and must be kept.
    ids.Insert(Geo::GeoGuid{1, 1});
    std::vector<uint64_t> firsts;
    // Folding both words into one number makes the second visible: {1, 0} becomes 10 and {1, 1}
    // becomes 11, which must come directly after it.
    for (const Geo::GeoGuid& id : ids)
        firsts.push_back(id.A * 10 + id.B);
    EXPECT_EQ(firsts, (std::vector<uint64_t>{10, 11, 20, 30, 50}));
}
}  // namespace sorted_key_array_tests
