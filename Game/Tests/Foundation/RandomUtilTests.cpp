// RandomUtil, ArrayUtil and PickRandomElement: shuffles and their draws,
// chances, picks, mirrored sequences and array tests.

#include <algorithm>
#include <string>
#include <vector>

#include "Game/Foundation/RandomUtil.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::random_util_tests
{

using Game::ArrayUtil;
using Game::RandomSource;
using Game::RandomUtil;
using quarn::Ref;

// Copies a managed array into a vector, so that expectations compare contents and not references.
// The array must not be null.
std::vector<std::int32_t> Values(const Ref<quarn::Array<std::int32_t>>& array)
{
    return std::vector<std::int32_t>(array->begin(), array->end());
}

// Fisher-Yates from the end: one RangeInt(0, i) per position, i from the
// length down to 2, so a seed fixes the result.
TEST(RandomUtil, ShufflesDrawOnceForEveryPositionFromTheEnd)
{
    std::vector<std::int32_t> expected = {0, 1, 2, 3, 4, 5, 6};
    RandomSource::Reseed(77);
    // Repeats the shuffle by hand as the reference. The bound i is exclusive, so the first round
    // swaps slot 6 with one of 0 to 6 and the last swaps slot 1 with 0 or 1. That makes six draws
    // for seven elements.
    for (std::int32_t i = 7; i >= 2; --i)
        std::swap(expected[static_cast<std::size_t>(RandomSource::RangeInt(0, i))], expected[i - 1]);
    // The draw that follows the six marks where the generator stands. The real shuffle must leave
    // it at the same place, so an extra or a missing draw is caught even if the order happened to
    // match.
    const std::int32_t after = RandomSource::NextInt();

    RandomSource::Reseed(77);
    auto values = quarn::Array<std::int32_t>::From({0, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(RandomUtil::ShuffleInPlace(values).Get(), values.Get()) << "in place";
    EXPECT_EQ(Values(values), expected);
    EXPECT_EQ(RandomSource::NextInt(), after) << "exactly six draws";

    RandomSource::Reseed(77);
    // A permutation from 0 starts as the same sequence 0 to 6 and uses the same draws, so after
    // the same reseed it equals the shuffled array.
    EXPECT_EQ(Values(RandomUtil::Permutation(7, 0)), expected);
    // The second argument is the first value: four values from 10 are 10 to 13. The generator was
    // not rewound here, so the order is unknown and sorting removes it.
    auto shifted = RandomUtil::Permutation(4, 10);
    std::vector<std::int32_t> sorted = Values(shifted);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::int32_t>{10, 11, 12, 13}));
    EXPECT_EQ(RandomUtil::Permutation(0, 5)->Length(), 0);
}

TEST(RandomUtil, AShuffledCopyLeavesItsArgumentAlone)
{
    auto a = quarn::Str("a");
    auto b = quarn::Str("b");
    auto c = quarn::Str("c");
    auto values = quarn::Array<Ref<quarn::Object>>::From({a, b, c});
    Ref<quarn::Array<Ref<quarn::Object>>> copy = RandomUtil::ShuffledCopy(values);
    // The copy must be another array. The entries in it are the same strings, since only the order
    // is shuffled.
    ASSERT_NE(copy.Get(), values.Get());
    EXPECT_EQ(Ref<quarn::Object>(values[0]).Get(), a.Get());
    EXPECT_EQ(Ref<quarn::Object>(values[2]).Get(), c.Get());
    std::vector<std::string> items;
    for (const Ref<quarn::Object>& item : copy)
        items.push_back(Utf8(quarn::Cast<quarn::String>(item)));
    // No seed is set in this test, so only the set of entries can be checked, not their order.
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(RandomUtil, CertainChancesDrawNothing)
{
    // Peeks at the first draw of seed 5 and rewinds. The four chances below must leave the
    // generator untouched, so that draw is still the next one at the end.
    RandomSource::Reseed(5);
    const std::int32_t next = RandomSource::NextInt();
    RandomSource::Reseed(5);
    EXPECT_FALSE(RandomUtil::Chance(0.0f));
    // Chances outside 0 to 1 count as certain: anything from 0 down is false and anything from 1
    // up is true.
    EXPECT_FALSE(RandomUtil::Chance(-2.0f));
    EXPECT_TRUE(RandomUtil::Chance(1.0f));
    EXPECT_TRUE(RandomUtil::Chance(3.0f));
    EXPECT_EQ(RandomSource::NextInt(), next);
}

TEST(RandomUtil, PicksAndIndices)
{
    // Arrays of one entry make the pick certain, so the element types can be compared exactly: a
    // float, an unsigned int and a reference, the last by identity.
    EXPECT_EQ(Game::PickRandomElement(quarn::Array<float>::From({2.5f})), 2.5f);
    EXPECT_EQ(Game::PickRandomElement(quarn::Array<std::uint32_t>::From({4u})), 4u);
    auto text = quarn::Str("only");
    EXPECT_EQ(Game::PickRandomElement(quarn::Array<Ref<quarn::String>>::From({text})).Get(), text.Get());
    EXPECT_TRUE(
        Raises<quarn::IndexOutOfRangeException>([] { Game::PickRandomElement(quarn::Array<std::int32_t>::New(0)); }));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>(
        [] { Game::PickRandomElement(quarn::Array<Ref<quarn::Object>>::New(0)); }));

    // Lengths 0 and 1 have no index below the last, and length 2 has only index 0. All three give
    // 0, so for an empty array the result is not a valid index.
    for (std::int32_t length : {0, 1, 2})
        EXPECT_EQ(RandomUtil::RandomIndexBelowLast(quarn::Array<std::int32_t>::New(length)), 0) << length;
    auto five = quarn::Array<Ref<quarn::Object>>::New(5);
    for (int i = 0; i < 200; ++i)
    {
        const std::int32_t index = RandomUtil::RandomIndexBelowLast(five);
        EXPECT_GE(index, 0);
        EXPECT_LE(index, 3) << "never the last";
    }
}

TEST(ArrayUtil, MirrorSequence)
{
    // One input and the sequence expected from it. The rows run through lengths 0 to 5 apart from
    // 1, on both sides of the limit where mirroring begins.
    struct Row
    {
        std::vector<std::int32_t> values;
        std::vector<std::int32_t> mirrored;
    };
    const Row rows[] = {
        {{}, {}},
        {{1, 2}, {1, 2}},
        {{1, 2, 3}, {1, 2, 3, 2}},
        {{1, 2, 3, 4}, {1, 2, 3, 4, 3, 2}},
        {{5, 6, 7, 8, 9}, {5, 6, 7, 8, 9, 8, 7, 6}},
    };
    for (const Row& row : rows)
    {
        auto values = quarn::Array<std::int32_t>::New(static_cast<std::int32_t>(row.values.size()));
        std::copy(row.values.begin(), row.values.end(), values->begin());
        // The way back leaves out both ends: 1, 2, 3, 4 gains 3, 2, so n entries become 2n - 2,
        // here 6. Played in a loop, the sequence then repeats no entry at its turning points.
        Ref<quarn::Array<std::int32_t>> mirrored = ArrayUtil::MirrorSequence(values);
        EXPECT_EQ(Values(mirrored), row.mirrored);
        // Below three entries the result is the argument itself and not a copy, so writing to it
        // would also change the input.
        EXPECT_EQ(mirrored.Get() == values.Get(), row.values.size() < 3) << "short arrays come back as they are";
    }
}

TEST(ArrayUtil, ContainsTextAndInRange)
{
    // The null sits between the two texts, so a search for South has to get past it, in the array
    // as well as in the list.
    auto texts = quarn::Array<Ref<quarn::String>>::From({quarn::Str("north"), nullptr, quarn::Str("South")});
    auto list = quarn::New<quarn::List<Ref<quarn::String>>>();
    for (const Ref<quarn::String>& text : texts)
        list->Add(text);
    // The last two probes must fail: south differs from an entry only by case, and nor is only the
    // beginning of one.
    for (const char* probe : {"north", "South", "south", "nor"})
    {
        const bool expected = std::string(probe) == "north" || std::string(probe) == "South";
        EXPECT_EQ(ArrayUtil::ContainsText(quarn::Str(probe), texts), expected) << probe;
        EXPECT_EQ(ArrayUtil::ContainsText(quarn::Str(probe), list), expected) << probe;
    }
    EXPECT_TRUE(ArrayUtil::ContainsText(nullptr, texts)) << "a null element equals a null text";

    // The array holds the lower and the upper bound, and both belong to the range: 2 and 4 are
    // inside, 1 and 5 are not.
    auto range = quarn::Array<std::int32_t>::From({2, 4});
    EXPECT_FALSE(ArrayUtil::InRange(1, range));
    EXPECT_TRUE(ArrayUtil::InRange(2, range));
    EXPECT_TRUE(ArrayUtil::InRange(4, range));
    EXPECT_FALSE(ArrayUtil::InRange(5, range));
    // The value 0 meets the lower bound, so the answer depends on the upper one. With a single
    // entry there is no index 1 to read.
    EXPECT_TRUE(
        Raises<quarn::IndexOutOfRangeException>([] { ArrayUtil::InRange(0, quarn::Array<std::int32_t>::From({0})); }));
}

}  // namespace GameTests::random_util_tests
