#include "Runtime/CoreServices/Math/Random.h"

#include <ctime>

namespace
{
RandomState gGlobalRandom{};

// The state is zero until this runs; its readers (the managed random API)
// start long after static construction.
struct SeedAtLoad
{
    SeedAtLoad() { SeedGlobalRandomFromTime(); }
} gSeedAtLoad;
}  // namespace

RandomState& GetGlobalRandom()
{
    return gGlobalRandom;
}

RandomState MakeRandomState(uint32_t seed)
{
    RandomState state;
    state.x = seed;
    state.y = state.x * 1812433253u + 1u;
    state.z = state.y * 1812433253u + 1u;
    state.w = state.z * 1812433253u + 1u;
    return state;
}

void SeedGlobalRandomFromTime()
{
    gGlobalRandom = MakeRandomState(uint32_t(std::time(nullptr)));
}
