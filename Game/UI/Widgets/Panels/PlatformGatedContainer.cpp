/*
 * Wraps one child widget whose visibility follows the state passed to OnPlatformStateChanged.
 */
#include "Game/UI/Widgets/Panels/PlatformGatedContainer.h"

namespace Game
{

using quarn::Ref;

void PlatformGatedContainer::QuarnDescribe(quarn::ClassBuilder<PlatformGatedContainer>& quarnBuilder)
{
    QUARN_FIELD(Child);
    QUARN_METHOD(OnPlatformStateChanged);
    QUARN_METHOD(get_Child);
}

PlatformGatedContainer::PlatformGatedContainer(Ref<Widget> child) : Child(child)
{
    AddChild(child);
    // Set before subscribing, so a state reported during the subscription call is not overwritten
    // with hidden.
    OnPlatformStateChanged(kNoPlatformState);
    if (g_PlatformStateSubscription != nullptr)
        g_PlatformStateSubscription(this);
}

}  // namespace Game

QUARN_DEFINE(Game::PlatformGatedContainer);
