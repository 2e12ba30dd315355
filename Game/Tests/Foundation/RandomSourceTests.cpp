// RandomSource: the shared generator's ranges, picks and seeded draws.

#include <climits>

#include "Game/Foundation/RandomSource.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::random_source_tests
{

using Game::RandomSource;

TEST(RandomSource, DrawsStayInTheirRanges)
{
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_GE(RandomSource::NextInt(), 0);
        double d = RandomSource::NextDouble();
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
        // The bound is exclusive: for 7 the valid results are 0 to 6, which fits the index of an
        // array of that length.
        std::int32_t index = RandomSource::NextIndex(7);
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 7);
        // With draws that are never negative, a negative bound still gives a usable value: a draw
        // of 10 gives 10 % -7, which is 3.
        EXPECT_GE(RandomSource::NextIndex(-7), 0);  // the remainder keeps the dividend's sign
    }
    // A bound of 0 has no remainder to take, so it needs its own answer, 0.
    EXPECT_EQ(RandomSource::NextIndex(0), 0);
    EXPECT_EQ(RandomSource::NextIndex(-1), 0);
}

TEST(RandomSource, ASeedGivesTheSameSequenceAgain)
{
    RandomSource::Reseed(2024);
    std::int32_t a = RandomSource::NextInt();
    // The order of the draws is part of the sequence. The second run must ask for an int and then
    // a double, as the first did.
    double b = RandomSource::NextDouble();
    RandomSource::Reseed(2024);
    EXPECT_EQ(RandomSource::NextInt(), a);
    EXPECT_EQ(RandomSource::NextDouble(), b);
}

TEST(RandomSource, RangesOfTheDerivedDraws)
{
    for (int i = 0; i < 500; ++i)
    {
        const float f = RandomSource::Range(-2.0f, 3.0f);
        EXPECT_GE(f, -2.0f);
        // The float range may touch its upper end, unlike RangeInt, whose upper end is excluded:
        // between 3 and 4 only 3 can come out.
        EXPECT_LE(f, 3.0f);
        EXPECT_EQ(RandomSource::RangeInt(3, 4), 3);
        const std::int32_t wide = RandomSource::RangeInt(INT_MIN, INT_MAX);  // a span beyond int32
        EXPECT_GE(wide, INT_MIN);
        const float scaled = RandomSource::NextFloatScaled(4.0f);
        EXPECT_GE(scaled, 0.0f);
        EXPECT_LE(scaled, 4.0f);
        EXPECT_NEAR(RandomSource::RandomDirection2().get_magnitude(), 1.0f, 1e-5f);
        EXPECT_NEAR(OmbraEngine::Vector3::Magnitude(RandomSource::RandomDirection3()), 1.0f, 1e-5f);
    }
    EXPECT_EQ(RandomSource::RangeInt(5, 5), 0) << "an empty range gives 0, not its start";
    EXPECT_EQ(RandomSource::RangeInt(-7, -7), 0);
    // A reversed range is treated like an empty one and gives 0.
    EXPECT_EQ(RandomSource::RangeInt(0, -1), 0);
}

TEST(RandomSource, ASeededFloatIsRepeatableAndLeavesTheSharedGeneratorAlone)
{
    RandomSource::Reseed(11);
    // Notes the first draw that seed 11 gives, then the reseed rewinds the generator. If
    // FloatFromSeed used the shared generator, the last line of this test would see a later draw.
    const std::int32_t next = RandomSource::NextInt();
    RandomSource::Reseed(11);
    const float a = RandomSource::FloatFromSeed(42);
    const float b = RandomSource::FloatFromSeed(42);
    EXPECT_EQ(a, b);
    EXPECT_GE(a, 0.0f);
    EXPECT_LE(a, 1.0f);
    EXPECT_NE(RandomSource::FloatFromSeed(43), a);
    EXPECT_EQ(RandomSource::NextInt(), next);
}

TEST(RandomSource, PickingFromAnEmptyArrayIsAnIndexError)
{
    // With one element the pick is certain, whatever state the generator is in.
    auto one = quarn::Array<std::int32_t>::From({9});
    EXPECT_EQ(RandomSource::PickFromArray(one), 9);
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>(
        [] { RandomSource::PickFromArray(quarn::Array<quarn::Ref<quarn::Object>>::New(0)); }));
}

}  // namespace GameTests::random_source_tests
