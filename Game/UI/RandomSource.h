#pragma once
// RandomSource: the process-wide random generator of the interface and sound
// code (shuffled lists, random picks, decorative variation), seeded from the
// clock when first used, so it differs from run to run.
//
// Nothing that changes the simulation draws from it: a game's stations,
// passengers and spawns draw only from its world's SeededRandom, so that a
// game started from a seed (a challenge, a replay, a headless test run)
// reproduces exactly.
//
// Main thread only (no lock).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class RandomSource final : public quarn::Object
{
public:
    // A non-negative integer, 0 to 2147483647.
    static std::int32_t NextInt();
    // NextInt() remainder n (with the sign of the dividend); 0 when n is 0 or -1.
    static std::int32_t NextIndex(std::int32_t n);
    // A double in [0, 1).
    static double NextDouble();

    // Starts the shared generator over from a seed (tests).
    static void Reseed(std::uint64_t seed);

    QUARN_CLASS("Game", RandomSource, quarn::Object)
    {
        QUARN_METHOD(NextInt);
        QUARN_METHOD(NextIndex);
        QUARN_METHOD(NextDouble);
    }
};

}  // namespace Game
