#include "Game/UI/Widgets/Core/Widget.h"

#include "Game/Audio/GameEvent.h"

namespace Game
{

namespace
{
// Game events read their source widget's audio tag through this (GameEvent.h);
// installed while the library is loaded.
[[maybe_unused]] const bool s_WidgetAudioTagQueryInstalled = [] {
    g_WidgetAudioTagQuery = [](quarn::Ref<quarn::Object> source) {
        quarn::Ref<Widget> widget = quarn::As<Widget>(source);
        return widget ? widget->get_AudioTag() : 0;
    };
    return true;
}();
}  // namespace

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
