#include "Runtime/CoreServices/Math/Random.h"

#include <ctime>

namespace
{
RandomState gGlobalRandom{};

// Static initialisers never read the state, so seeding from a static
// constructor is safe whatever the order.
struct SeedAtLoad
{
    SeedAtLoad() { SeedGlobalRandomFromTime(); }
} gSeedAtLoad;
} // namespace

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
