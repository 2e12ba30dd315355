/*
 * Stores the input lock, calling the change hook even when the value is unchanged, and prefixes
 * the container's text.
 */
#include "Game/UI/Widgets/Widget.h"

namespace Game
{

void Widget::set_InputLocked(bool locked)
{
    InputLocked = locked;
    OnInputLockChanged();
}

quarn::Ref<quarn::String> Widget::ToString()
{
    return quarn::String::Concat(quarn::Str("Widget "), SceneContainer::ToString());
}

}  // namespace Game

QUARN_DEFINE(Game::Widget);
