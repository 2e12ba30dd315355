/*
 * Draws integers, fractions and directions from pseudo-random 64-bit words. One generator, created
 * on first use, serves the shared draws, so each draw shifts the ones after it and Reseed restarts
 * the sequence for all of them. FloatFromSeed stands apart with a generator of its own.
 */
#include "Game/Foundation/RandomSource.h"

#include <chrono>
#include <cstdint>

namespace Game
{
namespace
{

// SplitMix64: small, fast and well mixed; the quality interface randomness
// needs, with a state of one word.
struct SplitMix64
{
    std::uint64_t state;

    std::uint64_t Next()
    {
        // The increment is odd, so the state visits all 2^64 values before repeating; the mixing
        // below works on a copy.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

SplitMix64& SharedGenerator()
{
    static SplitMix64 generator{
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
    return generator;
}

}  // namespace

std::int32_t RandomSource::NextInt()
{
    // Dropping 33 bits leaves 31, so the result is never negative.
    return static_cast<std::int32_t>(SharedGenerator().Next() >> 33);
}

std::int32_t RandomSource::NextIndex(std::int32_t n)
{
    // Zero would divide by zero. For other negative n the remainder keeps the dividend's sign: -5
    // gives 0 to 4.
    if (n == 0 || n == -1)
        return 0;
    return NextInt() % n;
}

double RandomSource::NextDouble()
{
    // 53 bits fill a double's mantissa exactly, giving multiples of 2^-53 from 0 up to but
    // excluding 1.
    return static_cast<double>(SharedGenerator().Next() >> 11) * 0x1.0p-53;
}

std::int32_t RandomSource::RangeInt(std::int32_t first, std::int32_t end)
{
    if (first == end)
        return 0;
    // In 64 bits: end - first may not fit in 32 (the sum always does).
    const std::int64_t span = static_cast<std::int64_t>(end) - first;
    // For first = -3 and end = 4 the span is 7, giving -3 to 3.
    return static_cast<std::int32_t>(first + NextInt() % span);
}

OmbraEngine::Vector2 RandomSource::RandomDirection2()
{
    // Separate statements fix the order of the draws, which constructor arguments would leave
    // unspecified.
    const float x = Range(-1.0f, 1.0f);
    const float y = Range(-1.0f, 1.0f);
    return OmbraEngine::Vector2(x, y).get_normalized();
}

OmbraEngine::Vector3 RandomSource::RandomDirection3()
{
    const float x = Range(-1.0f, 1.0f);
    const float y = Range(-1.0f, 1.0f);
    const float z = Range(-1.0f, 1.0f);
    return OmbraEngine::Vector3::Normalize(OmbraEngine::Vector3(x, y, z));
}

float RandomSource::FloatFromSeed(std::int32_t seed)
{
    SplitMix64 generator{static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed))};
    return static_cast<float>(static_cast<double>(generator.Next() >> 11) * 0x1.0p-53);
}

void RandomSource::Reseed(std::uint64_t seed)
{
    SharedGenerator().state = seed;
}

}  // namespace Game

QUARN_DEFINE(Game::RandomSource);
