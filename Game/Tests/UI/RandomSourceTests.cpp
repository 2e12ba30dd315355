// RandomSource: the shared generator's ranges.

#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/UI/RandomSource.h"

namespace GameTests::random_source_tests
{

using Game::RandomSource;

// A thousand draws check bounds only, so the test holds whatever state the shared generator is in
// when it starts.
TEST(RandomSource, DrawsStayInTheirRanges)
{
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_GE(RandomSource::NextInt(), 0);
        double d = RandomSource::NextDouble();
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
        std::int32_t index = RandomSource::NextIndex(7);
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 7);
        EXPECT_GE(RandomSource::NextIndex(-7), 0);  // the remainder keeps the dividend's sign
    }
    // With a count of 0 or below -1's remainder there is no index to pick, and 0 comes back
    // instead of a division error.
    EXPECT_EQ(RandomSource::NextIndex(0), 0);
    EXPECT_EQ(RandomSource::NextIndex(-1), 0);
}

TEST(RandomSource, ASeedGivesTheSameSequenceAgain)
{
    RandomSource::Reseed(2024);
    std::int32_t a = RandomSource::NextInt();
    double b = RandomSource::NextDouble();
    // The replay must draw in the same order, int then double, because both advance the one
    // generator.
    RandomSource::Reseed(2024);
    EXPECT_EQ(RandomSource::NextInt(), a);
    EXPECT_EQ(RandomSource::NextDouble(), b);
}

}  // namespace GameTests::random_source_tests
