#pragma once
// SwitchButton: a pop button with an on/off state that every activation
// (touch, key or Activate) inverts.
//
// - Activation, in order: the pop button's activation look; IsOn inverted;
//   OnIsOnChanged with the new value; Switched raised when it has handlers;
//   an interface event SwitchedOn (32) or SwitchedOff (64) posted. The
//   button's own activation then raises Activated and posts Activated (16).
// - set_IsOn stores a changed value and calls OnIsOnChanged; it raises and
//   posts nothing.
// - SetBounds stores the visual bounds and makes the hit area the bounds
//   grown by 5 on every side (SetHitRect adds the touch margin on top).
// - AudioTag is 4096, the switches' family.
// Main thread only; Switched is added and removed with the compare-and-swap
// loop of Button's events.

#include <cstdint>

#include "Game/UI/Widgets/Core/PopButton.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace Game
{

class SwitchButton;
using SwitchHandler = quarn::Delegate<void(quarn::Ref<SwitchButton>)>;

class SwitchButton : public PopButton
{
public:
    static constexpr std::int32_t kAudioTag = 4096;
    static constexpr float kBoundsPadding = 5.0f;

    bool IsOn = false;
    OmbraEngine::Rect Bounds;
    quarn::Ref<SwitchHandler> Switched;

    SwitchButton(bool on, quarn::Ref<FocusGroup> group);

    // ---- Virtual operations added after PopButton's, in slot order ----
    // The state changed (by set_IsOn or by activation); empty here.
    virtual void OnIsOnChanged(bool /*on*/) {}

    void OnActivated() override;

    // A handler of another delegate type raises InvalidCastException.
    void add_Switched(quarn::Ref<quarn::DelegateBase> handler);
    void remove_Switched(quarn::Ref<quarn::DelegateBase> handler);
    OmbraEngine::Rect get_Bounds() { return Bounds; }
    void SetBounds(float x, float y, float width, float height);
    bool get_IsOn() { return IsOn; }
    void set_IsOn(bool on);

    QUARN_CLASS("Game", SwitchButton, PopButton);
};

}  // namespace Game
