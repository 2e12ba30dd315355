#pragma once
// The time manager's settings as a writer of its stored layout writes them,
// for tests that load or inspect stored settings.

#include "Runtime/Player/Tests/PlayerTestFixture.h"

namespace player_test
{
struct StoredTimeSettings
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("TimeManager")
    float fixed = 0.02f;
    float maximum = 1.0f / 3.0f;
    float scale = 1.0f;
    float particle = 0.03f;
};

template <class TransferFunction>
void StoredTimeSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(fixed, "Fixed Timestep");
    transfer.Transfer(maximum, "Maximum Allowed Timestep");
    transfer.Transfer(scale, "m_TimeScale");
    transfer.Transfer(particle, "Maximum Particle Timestep");
}
}  // namespace player_test
