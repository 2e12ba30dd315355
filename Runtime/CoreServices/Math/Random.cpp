#include "Runtime/CoreServices/Math/Random.h"

#include <ctime>

namespace
{
RandomState s_GlobalRandom{};

// The state is zero until this runs; its readers (the managed random API)
// start long after static construction.
struct SeedAtLoad
{
    SeedAtLoad() { SeedGlobalRandomFromTime(); }
} s_SeedAtLoad;
}  // namespace

RandomState& GetGlobalRandom()
{
    return s_GlobalRandom;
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
    s_GlobalRandom = MakeRandomState(uint32_t(std::time(nullptr)));
}
