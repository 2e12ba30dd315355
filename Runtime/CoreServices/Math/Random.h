#pragma once
// The process-wide random generator state behind the managed random API:
// four 32-bit words of a xorshift128 generator. It is seeded from the clock
// when the program is loaded; the managed API steps it on the main thread.

#include <cstdint>

struct RandomState
{
    uint32_t x, y, z, w;
};

RandomState& GetGlobalRandom();

// s0 = seconds (32-bit); each further word = previous x 1812433253 + 1.
RandomState MakeRandomState(uint32_t seed);

// Seeds the global state from the current time in seconds. Runs once by
// itself when the program is loaded.
void SeedGlobalRandomFromTime();
