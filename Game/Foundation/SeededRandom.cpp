#include "Game/Foundation/SeededRandom.h"

#include <cmath>
#include <limits>

#include "Game/Foundation/DebugLog.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{
namespace
{

// The engine's draw in [0, 2^32] as an unsigned 32-bit number; the top end
// saturates (as the devices' float conversion does) instead of overflowing.
std::uint32_t DrawSeed()
{
    float drawn = OmbraEngine::Random::Range(0.0f, 4294967296.0f);
    if (!(drawn > 0.0f))
        return 0;
    if (drawn >= 4294967296.0f)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(drawn);
}

// int32 sums and differences that wrap, as the game's integer arithmetic does.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

SeededRandom::SeededRandom() : seed(static_cast<std::int32_t>(DrawSeed())) {}

std::int32_t SeededRandom::Next()
{
    std::uint32_t next = static_cast<std::uint32_t>(seed) * 1103515245u + 12345u;
    seed = static_cast<std::int32_t>(next & 0x7FFFFFFFu);
    return seed;
}

std::int32_t SeededRandom::NextInt(std::int32_t n)
{
    std::int32_t drawn = Next();
    DebugLog::Assert(n > 0, "SeededRandom::NextInt expects a positive bound");
    return n == 0 ? drawn : drawn % n;  // drawn >= 0: no overflow, not even for -1
}

std::int32_t SeededRandom::Range(std::int32_t min, std::int32_t max)
{
    std::int32_t drawn = Next();
    DebugLog::Assert(min < max, "SeededRandom::Range expects min < max");
    std::int32_t span = WrappingAdd(max, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(min)));
    return WrappingAdd(min, span == 0 ? drawn : drawn % span);
}

float SeededRandom::RangeFloat(float min, float max)
{
    std::int32_t drawn = Next();
    DebugLog::Assert(min < max, "SeededRandom::RangeFloat expects min < max");
    // (drawn mod 2^31-1) * 2^-31 rounds up to 1 for the largest draws; the
    // largest float below 1 keeps the result below max.
    constexpr float kBelowOne = 0x1.fffffep-1f;
    float f = static_cast<float>(drawn % 2147483647) * 4.656613e-10f;
    if (f > kBelowOne)
        f = kBelowOne;
    float value = min + (max - min) * f;
    if (std::isnan(max) || std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    return value < max ? value : max;
}

}  // namespace Game

QUARN_DEFINE(Game::SeededRandom);
