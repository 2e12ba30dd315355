/*
 * Holds an on/off state and passes its changes to the OnIsOnChanged hook; activation also tells
 * the Switched handlers and posts an event. The constructor stores the state without calling the
 * hook, so a subclass has to apply its starting look itself.
 */
#include "Game/UI/Widgets/Switches/SwitchButton.h"

namespace Game
{

using quarn::Ref;

void SwitchButton::QuarnDescribe(quarn::ClassBuilder<SwitchButton>& quarnBuilder)
{
    QUARN_FIELD(IsOn);
    QUARN_FIELD(Bounds);
    QUARN_FIELD(Switched, quarn::FieldFlags::Private);
    QUARN_METHOD(OnIsOnChanged, quarn::MethodFlags::Virtual);
    QUARN_METHOD(add_Switched);
    QUARN_METHOD(remove_Switched);
    QUARN_METHOD(get_Bounds);
    QUARN_METHOD(SetBounds);
    QUARN_METHOD(get_IsOn);
    QUARN_METHOD(set_IsOn);
}

SwitchButton::SwitchButton(bool on, Ref<FocusGroup> group) : PopButton(group), IsOn(on)
{
    AudioTag = kAudioTag;
}

void SwitchButton::add_Switched(Ref<quarn::DelegateBase> handler)
{
    quarn::InterlockedCombine(Switched, quarn::Cast<SwitchHandler>(handler));
}

void SwitchButton::remove_Switched(Ref<quarn::DelegateBase> handler)
{
    quarn::InterlockedRemove(Switched, quarn::Cast<SwitchHandler>(handler));
}

void SwitchButton::SetBounds(float x, float y, float width, float height)
{
    Bounds = OmbraEngine::Rect(x, y, width, height);
    // Width and height grow by twice the padding because both edges move: 20 by 20 at (-10, -10)
    // becomes 30 by 30 at (-15, -15).
    SetHitRect(OmbraEngine::Rect(x - kBoundsPadding, y - kBoundsPadding, width + 2.0f * kBoundsPadding,
                                 height + 2.0f * kBoundsPadding));
}

void SwitchButton::set_IsOn(bool on)
{
    if (on == IsOn)
        return;
    IsOn = on;
    OnIsOnChanged(on);
}

void SwitchButton::OnActivated()
{
    PopButton::OnActivated();
    IsOn = !IsOn;
    OnIsOnChanged(IsOn);
    if (Switched)
        Switched->Invoke(Ref<SwitchButton>(this));
    // IsOn is read again after the handlers: if one calls set_IsOn(false) on a switch just turned
    // on, SwitchedOff is posted.
    PostUiEvent(IsOn ? UiEventType::SwitchedOn : UiEventType::SwitchedOff);
}

}  // namespace Game

QUARN_DEFINE(Game::SwitchButton);
