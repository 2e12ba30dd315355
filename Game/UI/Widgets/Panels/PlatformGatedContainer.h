#pragma once
// PlatformGatedContainer: a widget that shows its child only while the
// platform services are in state 2 (the game service's own presentation is
// available), e.g. the game service's button on a menu.
//
// - Visible exactly when the last state it was told is 2; it starts from
//   state 0, hidden, and from then on follows the platform services
//   object's state-changed notification (OnPlatformStateChanged): it asks
//   g_PlatformStateSubscription, which the platform services install, to
//   subscribe it to the current object (without one, it stays hidden).
// - Its input lock is copied into Child (Child's set_InputLocked, which runs
//   Child's lock hook).
// Main thread only.

#include <cstdint>

#include "Game/UI/Widgets/Core/Widget.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class PlatformGatedContainer;

// Subscribes a new container to the current platform services object's
// state changes; the platform services install it, null subscribes nothing.
using PlatformStateSubscription = void (*)(quarn::Ref<PlatformGatedContainer> container);
inline PlatformStateSubscription g_PlatformStateSubscription = nullptr;

class PlatformGatedContainer : public Widget
{
public:
    static constexpr std::int32_t kNoPlatformState = 0;
    static constexpr std::int32_t kShownState = 2;

    quarn::Ref<Widget> Child;

    explicit PlatformGatedContainer(quarn::Ref<Widget> child);

    void OnInputLockChanged() override { Child->set_InputLocked(InputLocked); }

    void OnPlatformStateChanged(std::int32_t state) { set_IsVisible(state == kShownState); }
    quarn::Ref<Widget> get_Child() { return Child; }

    QUARN_CLASS("Game", PlatformGatedContainer, Widget);
};

}  // namespace Game
