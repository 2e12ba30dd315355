// SeededRandom: the generator's steps from known seeds, its ranges and
// their edges, and the seed drawn from the engine.

#include <cmath>
#include <limits>

#include "Game/Foundation/SeededRandom.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::seeded_random_tests
{

using Game::SeededRandom;
using quarn::New;

// The seed whose next step gives `value`: the step is invertible modulo 2^31
// (its multiplier is odd).
std::int32_t SeedBefore(std::uint32_t value)
{
    // The forward step multiplies the seed by this, adds 12345 and keeps the low 31 bits. Both
    // constants must match the generator's, or the edge cases below would hit other draws.
    constexpr std::uint32_t kMultiplier = 1103515245u;
    std::uint32_t inverse = 1;
    // The start value 1 is right in its lowest bit, since the multiplier is odd. The rounds give
    // 2, 4, 8, 16 and then 32 correct bits, so five are enough and the others change nothing.
    for (int i = 0; i < 31; ++i)  // Newton's iteration doubles the correct bits
        inverse *= 2u - kMultiplier * inverse;
    // Undoes the step in reverse order, the addition first. Unsigned arithmetic wraps as the step
    // itself does. For 12345 the difference is 0 and so is the seed, which agrees with the row for
    // seed 0 below.
    return static_cast<std::int32_t>(((value - 12345u) * inverse) & 0x7FFFFFFFu);
}

TEST(SeededRandom, StepsFromKnownSeeds)
{
    struct Case
    {
        const char* name;
        std::int32_t seed;
        // A plain function pointer, which the lambdas in the table can become because they capture
        // nothing.
        std::int32_t (*draw)(SeededRandom&);
        std::int32_t expected;
    };
    // The rows for seed 1 all start from 1103515245 + 12345 = 1103527590. It ends in 0, so
    // NextInt(10) gives 0 and Range(5, 15) gives 5. Range(4, 4) has a span of 0, for which the raw
    // draw is used, and adds 4 to it.
    const Case cases[] = {
        {"seed 1, Next", 1, [](SeededRandom& r) { return r.Next(); }, 1103527590},
        {"seed 0, Next", 0, [](SeededRandom& r) { return r.Next(); }, 12345},
        {"seed 1, NextInt(10)", 1, [](SeededRandom& r) { return r.NextInt(10); }, 0},
        {"seed 1, NextInt(0) is the raw draw", 1, [](SeededRandom& r) { return r.NextInt(0); }, 1103527590},
        {"seed 1, NextInt(-7) keeps the dividend's sign", 1, [](SeededRandom& r) { return r.NextInt(-7); },
         1103527590 % 7},
        {"seed 1, Range(5, 15)", 1, [](SeededRandom& r) { return r.Range(5, 15); }, 5},
        {"seed 1, Range(4, 4) adds the raw draw", 1, [](SeededRandom& r) { return r.Range(4, 4); }, 1103527594},
        {"seed -1 is masked at the first step", -1, [](SeededRandom& r) { return r.Next(); },
         static_cast<std::int32_t>((0xFFFFFFFFu * 1103515245u + 12345u) & 0x7FFFFFFFu)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto random = New<SeededRandom>(c.seed);
        EXPECT_EQ(c.draw(*random), c.expected);
    }
}

TEST(SeededRandom, SetSeedMasksAndEqualSeedsGiveEqualSequences)
{
    auto a = New<SeededRandom>(0);
    a->SetSeed(-1);
    // SetSeed drops the sign bit at once, so -1 is stored as the largest 31-bit value.
    EXPECT_EQ(a->seed, 0x7FFFFFFF);
    auto b = New<SeededRandom>(424242), c = New<SeededRandom>(424242);
    // Int and float draws alternate in both generators, so a difference in either kind of step
    // would pull the sequences apart.
    for (int i = 0; i < 50; ++i)
    {
        EXPECT_EQ(b->NextInt(1000), c->NextInt(1000));
        EXPECT_EQ(b->RangeFloat(-2.0f, 3.0f), c->RangeFloat(-2.0f, 3.0f));
    }
}

TEST(SeededRandom, RangeFloatStaysBelowItsMaximum)
{
    // As a float, 2147483646 rounds up to 2^31, and a plain division would then give exactly 1.
    // The result must still stay below the maximum.
    auto random = New<SeededRandom>(SeedBefore(2147483646u));  // the draw that rounds to 1 as a float
    EXPECT_LT(random->RangeFloat(0.0f, 1.0f), 1.0f);
    random->SetSeed(SeedBefore(0));
    EXPECT_EQ(random->RangeFloat(2.0f, 6.0f), 2.0f);
    random->SetSeed(SeedBefore(2147483647u));  // taken modulo 2^31 - 1: 0
    EXPECT_EQ(random->RangeFloat(10.0f), 0.0f);
    // A draw of 2^30 is half of the full range, so between 0 and 8 it gives 4.
    random->SetSeed(SeedBefore(1u << 30));
    EXPECT_EQ(random->RangeFloat(0.0f, 8.0f), 4.0f);

    for (int i = 0; i < 100; ++i)
        EXPECT_LE(random->RangeFloat(2.0f, 1.0f), 1.0f);  // min above max: at most max
    // A limit applied by comparison could hide a NaN behind the maximum. It has to come through
    // from either bound.
    EXPECT_TRUE(std::isnan(random->RangeFloat(0.0f, std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(random->RangeFloat(std::numeric_limits<float>::quiet_NaN(), 1.0f)));
}

TEST(SeededRandom, TheUnseededSourceKeepsTheEnginesDrawAsItIs)
{
    struct Case
    {
        float drawn;
        std::int32_t seed;
    };
    // The draw passes through an unsigned 32-bit value: 3e9 fits there and wraps to -1294967296 as
    // an int32. At 2^32 it stops at the largest unsigned value, which reads as -1, and a negative
    // draw becomes 0.
    for (const Case& c :
         {Case{12.0f, 12}, Case{3e9f, static_cast<std::int32_t>(3000000000u)}, Case{4294967296.0f, -1}, Case{-5.0f, 0}})
    {
        SCOPED_TRACE(c.drawn);
        // Has to be set before the generator is made, because the constructor without a seed takes
        // its draw from the engine.
        EngineDouble::s_RandomRange = c.drawn;
        auto random = New<SeededRandom>();
        EXPECT_EQ(random->seed, c.seed);
    }
    // The double's values are static, so they are restored for the tests that follow.
    EngineDouble::Reset();
}

}  // namespace GameTests::seeded_random_tests
