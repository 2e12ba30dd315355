#pragma once
// SeededRandom: the game's reproducible random source. Every world owns one;
// a game started from a fixed seed (a challenge, a replay) draws the same
// sequence every time. Every operation takes exactly one generator step, so
// the number of draws, not their kind, decides what comes next.
//
// Generator step: seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF in 32-bit
// arithmetic that wraps. Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SeededRandom final : public quarn::Object
{
public:
    // Seeded from the engine's generator (OmbraEngine.Random): a draw in
    // [0, 2^32) kept as drawn; the mask to 31 bits applies at the first step.
    SeededRandom();
    explicit SeededRandom(std::int32_t seed) : seed(seed) {}

    void SetSeed(std::int32_t value) { seed = value & 0x7FFFFFFF; }
    // The next value, 0 to 2147483647.
    std::int32_t Next();
    // Next() modulo n (remainder with the sign of the dividend); n = 0 returns
    // the drawn value itself. Meant for n > 0 (a debug assertion).
    std::int32_t NextInt(std::int32_t n);
    // min + Next() modulo (max - min); min + the drawn value when max = min.
    // Meant for min < max.
    std::int32_t Range(std::int32_t min, std::int32_t max);
    // A float in [min, max): min + (max - min) * f, f from the step in
    // [0, 1); never above max (NaN when either bound is NaN).
    float RangeFloat(float min, float max);
    float RangeFloat(float max) { return RangeFloat(0.0f, max); }

    std::int32_t seed = 0;

    QUARN_CLASS("Game", SeededRandom, quarn::Object)
    {
        QUARN_FIELD(seed);
        QUARN_METHOD(SetSeed);
        QUARN_METHOD(Next);
        QUARN_METHOD(NextInt);
        QUARN_METHOD(Range);
        QUARN_METHOD_AS("RangeFloat", static_cast<float (SeededRandom::*)(float, float)>(&SeededRandom::RangeFloat));
        QUARN_METHOD_AS("RangeFloat", static_cast<float (SeededRandom::*)(float)>(&SeededRandom::RangeFloat));
    }
};

}  // namespace Game
