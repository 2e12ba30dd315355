#pragma once
// Button: the touchable widget every button, switch, toggle and list row of
// the kit is built on.
//
// Input reaches a button three ways:
// - touches: every button is a single-touch target of the scene graph's
//   touch manager from construction on; the manager offers a new touch in
//   descending touch priority (the draw depth unless set) and sends the later
//   phases to the button that took it;
// - hover: polled once per frame, by the button's own update callback when it
//   has no focus group, else by the group's UpdateFocus; true only while a
//   touch is down and the hit test accepts the pointer (the first touch);
// - keys: the group's shortcut dispatch calls OnKeyActivated.
//
// Every audible change posts an interface event to the SoundDirector (the
// button never plays a sound): hover 1 and 2 (unless PlaysOwnSound says the
// subclass sounds it itself), press 4 and 8, activation 16.
//
// Contract:
// - Store-and-notify setters return at once for an equal value.
// - A disabled button still takes a touch that lands on it (nothing below it
//   reacts) but raises and posts nothing for it.
// - A radio button (IsToggle without CanDeselect) locks its input while it
//   is selected: it ignores touches and keys until another member of its
//   group is selected.
// - Event handlers run in the order they were added; adding and removing
//   replace the list through a compare-and-swap loop. A handler of another
//   delegate type raises InvalidCastException.
// - The badge (SetBadgeShown): a marker (ButtonBadge.h) of size 1 in the
//   badge parent (the button itself, a circle button's body), in front of
//   its siblings. Showing while a live badge exists and hiding while it is
//   dismissed (or absent) change nothing; hiding dismisses (the marker fades
//   out and stays); showing while the badge fades replaces it with a new
//   one. Without a badge parent, or without a marker factory, no badge.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Input/TouchManager.h"
#include "Game/UI/Widgets/Core/Widget.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Button;
class FocusGroup;

// The interface-event sub-types of buttons and switches, one bit each so that
// one pattern can select several.
enum class UiEventType : std::int32_t
{
    HoverStarted = 1,
    HoverEnded = 2,
    PressStarted = 4,
    PressEnded = 8,
    Activated = 16,
    SwitchedOn = 32,
    SwitchedOff = 64,
};
QUARN_ENUM("Game", UiEventType);

// (button, touch); the touch is null when no touch caused the event.
using ButtonTouchHandler = quarn::Delegate<void(quarn::Ref<Button>, quarn::Ref<SceneTouch>)>;
using ButtonHandler = quarn::Delegate<void(quarn::Ref<Button>)>;

class Button : public Widget, public SingleTouchTarget
{
public:
    quarn::Ref<FocusGroup> Group;
    bool IsSelected = false;
    bool CanDeselect = false;
    bool IsPressed = false;
    bool IsHovered = false;
    bool IsEnabled = true;
    bool IsToggle = false;
    std::int32_t TouchPriority = -1;  // -1: the node's draw depth
    std::int32_t Key = 0;             // engine key codes; 0 is none
    std::int32_t AltKey = 0;
    quarn::Ref<ButtonTouchHandler> Pressed;
    quarn::Ref<ButtonTouchHandler> Activated;
    quarn::Ref<ButtonTouchHandler> ReleasedOutside;
    quarn::Ref<ButtonTouchHandler> Dragged;
    quarn::Ref<ButtonTouchHandler> HoverStarted;
    quarn::Ref<ButtonTouchHandler> HoverEnded;
    quarn::Ref<ButtonHandler> SelectionChanged;
    bool KeyWhenDisabled = false;
    // The marker shown over the button (a ButtonBadge), or null.
    quarn::Ref<SceneNode> Badge;

    // With a group: stored and appended to it; without one: hover is polled
    // by an update callback of the node. Either way the node becomes a
    // single-touch target.
    explicit Button(quarn::Ref<FocusGroup> group);

    // ---- Virtual operations added after Widget's, in slot order ----
    // Whether the point (in the button's own coordinates) is on the button;
    // subclasses give the shape. Nothing is in the base.
    virtual bool HitTest(OmbraEngine::Vector2 point);
    virtual void OnGroupReset() {}
    virtual bool OnTouchBegan(quarn::Ref<SceneTouch> touch);
    virtual void OnTouchMoved(quarn::Ref<SceneTouch> touch);
    virtual void OnTouchEnded(quarn::Ref<SceneTouch> touch);
    virtual void OnTouchCanceled(quarn::Ref<SceneTouch> touch);
    virtual void OnKeyActivated();
    virtual void OnFocusMoved(quarn::Ref<Button> /*focus*/) {}
    virtual void OnGroupSelectionChanged(quarn::Ref<Button> /*selected*/) {}
    virtual bool HasFocusPriority() { return false; }
    // Appearance hooks.
    virtual void OnSelectedChanged(bool /*selected*/) {}
    virtual void OnFocusChanged(bool /*focused*/) {}
    virtual void OnEnabledChanged(bool /*enabled*/) {}
    virtual void OnPressedChanged(bool /*pressed*/) {}
    virtual void OnActivated() {}
    // True when the subclass sounds this hover change itself: the hover
    // event is then not posted (the callbacks still run).
    virtual bool PlaysOwnSound(UiEventType /*type*/) { return false; }
    // Where the badge goes; null: the button never shows one.
    virtual quarn::Ref<SceneContainer> GetBadgeParent() { return quarn::Ref<SceneContainer>(this); }

    // The touch manager's view.
    std::int32_t get_TouchPriority() override;
    bool TouchBegan(quarn::Ref<SceneTouch> touch) override { return OnTouchBegan(touch); }
    void TouchMoved(quarn::Ref<SceneTouch> touch) override { OnTouchMoved(touch); }
    void TouchEnded(quarn::Ref<SceneTouch> touch) override { OnTouchEnded(touch); }
    void TouchCanceled(quarn::Ref<SceneTouch> touch) override { OnTouchCanceled(touch); }

    void DisableTouch() { DetachSingleTouch(); }
    std::int32_t get_RawTouchPriority() { return TouchPriority; }
    void set_TouchPriority(std::int32_t priority) { TouchPriority = priority; }

    // Events: a handler of another delegate type raises InvalidCastException.
    void add_Pressed(quarn::Ref<quarn::DelegateBase> handler);
    void remove_Pressed(quarn::Ref<quarn::DelegateBase> handler);
    void add_Activated(quarn::Ref<quarn::DelegateBase> handler);
    void remove_Activated(quarn::Ref<quarn::DelegateBase> handler);
    void add_ReleasedOutside(quarn::Ref<quarn::DelegateBase> handler);
    void remove_ReleasedOutside(quarn::Ref<quarn::DelegateBase> handler);
    void add_Dragged(quarn::Ref<quarn::DelegateBase> handler);
    void remove_Dragged(quarn::Ref<quarn::DelegateBase> handler);
    void add_HoverStarted(quarn::Ref<quarn::DelegateBase> handler);
    void remove_HoverStarted(quarn::Ref<quarn::DelegateBase> handler);
    void add_HoverEnded(quarn::Ref<quarn::DelegateBase> handler);
    void remove_HoverEnded(quarn::Ref<quarn::DelegateBase> handler);
    void add_SelectionChanged(quarn::Ref<quarn::DelegateBase> handler);
    void remove_SelectionChanged(quarn::Ref<quarn::DelegateBase> handler);

    std::int32_t get_Key() { return Key; }
    void set_Key(std::int32_t key) { Key = key; }
    std::int32_t get_AltKey() { return AltKey; }
    void set_AltKey(std::int32_t key) { AltKey = key; }
    bool get_KeyWhenDisabled() { return KeyWhenDisabled; }
    void set_KeyWhenDisabled(bool value) { KeyWhenDisabled = value; }
    bool get_IsToggle() { return IsToggle; }
    void set_IsToggle(bool value) { IsToggle = value; }
    bool get_CanDeselect() { return CanDeselect; }
    void set_CanDeselect(bool value) { CanDeselect = value; }
    bool get_IsEnabled() { return IsEnabled; }
    bool get_IsSelected() { return IsSelected; }
    bool get_IsHovered() { return IsHovered; }
    bool get_IsPressed() { return IsPressed; }

    void set_IsEnabled(bool enabled);
    // Selecting a member of a group deselects the group's other toggles;
    // a radio button then locks (or, deselected, unlocks) its input.
    void set_IsSelected(bool selected);
    void SetHovered(bool hovered);
    void SetPressed(bool pressed);
    // Stores false with no hook and no event.
    void ClearPressed() { IsPressed = false; }
    // Hover from the pointer: a touch down, visible, unlocked, enabled and
    // the hit test accepting the pointer in the node's coordinates. The
    // per-frame poll reads the engine's pointer (the first touch);
    // UpdateHoverFor takes a touch's scene coordinates, as the touch manager
    // delivered them.
    void UpdateHover();
    void UpdateHoverFor(quarn::Ref<SceneTouch> touch);
    void SetBadgeShown(bool shown);
    // A badge exists and is not dismissed.
    bool IsBadgeShown();
    quarn::Ref<SceneNode> get_Badge() { return Badge; }

    // The programmatic activation (default actions): nothing when disabled.
    void Activate();
    void ApplyToggleRule();
    // Locks a selected radio button that is not locked yet.
    void RefreshRadioLock();

    // Described in Button.cpp, where the focus group class is complete: every
    // source that includes this header need not include FocusGroup.h.
    QUARN_CLASS("Game", Button, Widget);

protected:
    // Posts an interface event of the type with this button as its source
    // to the SoundDirector (subclasses post their own kinds: switches).
    void PostUiEvent(UiEventType type);

private:
    // Whether the button may be hovered at all: a touch down, visible,
    // unlocked, enabled.
    bool CanHover();
    // The node's update callback of a button without a group.
    void PollHover();
    // Locked: the phase is ignored; disabled: the press ends, nothing else.
    bool IgnoresTouchPhase();
    void Raise(const quarn::Ref<ButtonTouchHandler>& handlers, const quarn::Ref<SceneTouch>& touch);
};

}  // namespace Game
