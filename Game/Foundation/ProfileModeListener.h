#pragma once
// ProfileModeListener: what an object implements to hear of the player's
// game-mode changes. The profile store keeps its listeners weakly and calls
// each live one once per change, in registration order (ProfileStore.h);
// the menu's cards and pages, on the floors below the store, register
// through the menu hooks (UI/Screens/MenuHooks.h). Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ProfileModeListener
{
public:
    virtual void OnModeChanged(std::int32_t mode) = 0;

    QUARN_INTERFACE("Game", ProfileModeListener) { QUARN_METHOD(OnModeChanged); }

protected:
    ~ProfileModeListener() = default;
};

}  // namespace Game
