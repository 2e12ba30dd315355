/*
 * Turns touches, keys and direct calls into a button's hover, press, selection and activation
 * state, and reports the changes through hooks, handlers and interface events. Hover comes first:
 * PollHover, or the focus group, refreshes IsHovered, and the touch phases read it to decide
 * whether a press starts or lasts. The state setters store the new value before they notify, so a
 * callback that reads the button sees the new state and a nested call with the same value returns
 * at once. InputLocked closes touches and keys, while Activate passes it.
 */
#include "Game/UI/Widgets/Core/Button.h"

#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/UI/Widgets/Core/ButtonBadge.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "ScriptingApi/Player/Input.h"

namespace Game
{

using quarn::Ref;

void Button::QuarnDescribe(quarn::ClassBuilder<Button>& quarnBuilder)
{
    QUARN_IMPLEMENTS(SingleTouchTarget);
    QUARN_FIELD(Group);
    QUARN_FIELD(IsSelected);
    QUARN_FIELD(CanDeselect);
    QUARN_FIELD(IsPressed);
    QUARN_FIELD(IsHovered);
    QUARN_FIELD(IsEnabled);
    QUARN_FIELD(IsToggle);
    QUARN_FIELD(TouchPriority);
    QUARN_FIELD(Key);
    QUARN_FIELD(AltKey);
    QUARN_FIELD(Pressed, quarn::FieldFlags::Private);
    QUARN_FIELD(Activated, quarn::FieldFlags::Private);
    QUARN_FIELD(ReleasedOutside, quarn::FieldFlags::Private);
    QUARN_FIELD(Dragged, quarn::FieldFlags::Private);
    QUARN_FIELD(HoverStarted, quarn::FieldFlags::Private);
    QUARN_FIELD(HoverEnded, quarn::FieldFlags::Private);
    QUARN_FIELD(SelectionChanged, quarn::FieldFlags::Private);
    QUARN_FIELD(KeyWhenDisabled);
    QUARN_FIELD(Badge, quarn::FieldFlags::Private);
    QUARN_METHOD(HitTest, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnGroupReset, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnTouchBegan, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnTouchMoved, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnTouchEnded, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnTouchCanceled, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnKeyActivated, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnFocusMoved, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnGroupSelectionChanged, quarn::MethodFlags::Virtual);
    QUARN_METHOD(HasFocusPriority, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnSelectedChanged, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnFocusChanged, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnEnabledChanged, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnPressedChanged, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnActivated, quarn::MethodFlags::Virtual);
    QUARN_METHOD(PlaysOwnSound, quarn::MethodFlags::Virtual);
    QUARN_METHOD(GetBadgeParent, quarn::MethodFlags::Virtual);
    QUARN_METHOD(SetBadgeShown);
    QUARN_METHOD(IsBadgeShown);
    QUARN_METHOD(get_Badge);
    QUARN_METHOD(TouchBegan);
    QUARN_METHOD(TouchMoved);
    QUARN_METHOD(TouchEnded);
    QUARN_METHOD(TouchCanceled);
    QUARN_METHOD(DisableTouch);
    QUARN_METHOD(get_RawTouchPriority);
    QUARN_METHOD(set_TouchPriority);
    QUARN_METHOD(add_Pressed);
    QUARN_METHOD(remove_Pressed);
    QUARN_METHOD(add_Activated);
    QUARN_METHOD(remove_Activated);
    QUARN_METHOD(add_ReleasedOutside);
    QUARN_METHOD(remove_ReleasedOutside);
    QUARN_METHOD(add_Dragged);
    QUARN_METHOD(remove_Dragged);
    QUARN_METHOD(add_HoverStarted);
    QUARN_METHOD(remove_HoverStarted);
    QUARN_METHOD(add_HoverEnded);
    QUARN_METHOD(remove_HoverEnded);
    QUARN_METHOD(add_SelectionChanged);
    QUARN_METHOD(remove_SelectionChanged);
    QUARN_METHOD(get_Key);
    QUARN_METHOD(set_Key);
    QUARN_METHOD(get_AltKey);
    QUARN_METHOD(set_AltKey);
    QUARN_METHOD(get_KeyWhenDisabled);
    QUARN_METHOD(set_KeyWhenDisabled);
    QUARN_METHOD(get_IsToggle);
    QUARN_METHOD(set_IsToggle);
    QUARN_METHOD(get_CanDeselect);
    QUARN_METHOD(set_CanDeselect);
    QUARN_METHOD(get_IsEnabled);
    QUARN_METHOD(get_IsSelected);
    QUARN_METHOD(get_IsHovered);
    QUARN_METHOD(get_IsPressed);
    QUARN_METHOD(set_IsEnabled);
    QUARN_METHOD(set_IsSelected);
    QUARN_METHOD(SetHovered);
    QUARN_METHOD(SetPressed);
    QUARN_METHOD(ClearPressed);
    QUARN_METHOD(UpdateHover);
    QUARN_METHOD(Activate);
    QUARN_METHOD(ApplyToggleRule);
    QUARN_METHOD(RefreshRadioLock);
}

Button::Button(Ref<FocusGroup> group)
{
    if (group)
    {
        Group = group;
        group->Add(Ref<Button>(this));
    }
    else
    {
        SetUpdateCallback(quarn::MakeDelegate(Ref<Button>(this), &Button::PollHover));
    }
    AttachSingleTouch();
}

void Button::PollHover()
{
    // A locked button keeps its last hover state here. UpdateHover would end it, because CanHover
    // refuses locked buttons, and a radio button would raise HoverEnded as soon as its selection
    // locked it.
    if (!InputLocked)
        UpdateHover();
}

bool Button::HitTest(OmbraEngine::Vector2 /*point*/)
{
    return false;
}

std::int32_t Button::get_TouchPriority()
{
    // -1 is the unset mark, so it cannot serve as a real priority: at depth 7, -1 gives 7 while 0
    // gives 0.
    return TouchPriority == -1 ? depth : TouchPriority;
}

// ---- Events ----

#define OMBRA_BUTTON_EVENT(Name, Handler)                               \
    void Button::add_##Name(Ref<quarn::DelegateBase> handler)           \
    {                                                                   \
        quarn::InterlockedCombine(Name, quarn::Cast<Handler>(handler)); \
    }                                                                   \
    void Button::remove_##Name(Ref<quarn::DelegateBase> handler)        \
    {                                                                   \
        quarn::InterlockedRemove(Name, quarn::Cast<Handler>(handler));  \
    }
// The cast runs before the swap, so a handler of the wrong type leaves the list as it was.
// SelectionChanged takes ButtonHandler, which carries no touch.
OMBRA_BUTTON_EVENT(Pressed, ButtonTouchHandler)
OMBRA_BUTTON_EVENT(Activated, ButtonTouchHandler)
OMBRA_BUTTON_EVENT(ReleasedOutside, ButtonTouchHandler)
OMBRA_BUTTON_EVENT(Dragged, ButtonTouchHandler)
OMBRA_BUTTON_EVENT(HoverStarted, ButtonTouchHandler)
OMBRA_BUTTON_EVENT(HoverEnded, ButtonTouchHandler)
OMBRA_BUTTON_EVENT(SelectionChanged, ButtonHandler)
#undef OMBRA_BUTTON_EVENT

void Button::Raise(const Ref<ButtonTouchHandler>& handlers, const Ref<SceneTouch>& touch)
{
    if (handlers)
        handlers->Invoke(Ref<Button>(this), touch);
}

void Button::PostUiEvent(UiEventType type)
{
    Ref<GameEvent> event =
        GameEvent::CreateUiEvent(static_cast<std::int32_t>(type), Ref<Button>(this), nullptr, -1, false, -1.0f);
    SoundDirector::GetInstance()->PostEvent(event);
}

// ---- State ----

void Button::set_IsEnabled(bool enabled)
{
    if (enabled == IsEnabled)
        return;
    IsEnabled = enabled;
    OnEnabledChanged(enabled);
}

void Button::set_IsSelected(bool selected)
{
    if (selected == IsSelected)
        return;
    IsSelected = selected;
    // The group deselects the others while this button already reads as selected. Those calls pass
    // false, which skips this branch, so the two methods do not recurse. With radio buttons A
    // (selected) and B, selecting B first deselects and unlocks A, then runs B's hook and
    // handlers, then locks B.
    if (selected && Group)
        Group->SelectExclusive(Ref<Button>(this));
    OnSelectedChanged(IsSelected);
    if (SelectionChanged)
        SelectionChanged->Invoke(Ref<Button>(this));
    if (IsToggle && !CanDeselect)
        set_InputLocked(IsSelected);
}

void Button::SetHovered(bool hovered)
{
    if (hovered == IsHovered)
        return;
    IsHovered = hovered;
    Raise(hovered ? HoverStarted : HoverEnded, nullptr);
    if (!Group)
        OnFocusChanged(hovered);
    UiEventType type = hovered ? UiEventType::HoverStarted : UiEventType::HoverEnded;
    if (!PlaysOwnSound(type))
        PostUiEvent(type);
}

void Button::SetPressed(bool pressed)
{
    if (pressed == IsPressed)
        return;
    IsPressed = pressed;
    OnPressedChanged(pressed);
    PostUiEvent(pressed ? UiEventType::PressStarted : UiEventType::PressEnded);
}

bool Button::CanHover()
{
    return OmbraEngine::Input::get_touchCount() != 0 && isVisible && !InputLocked && IsEnabled;
}

void Button::UpdateHover()
{
    SetHovered(CanHover() && HitTest(GetLocalMousePosition()));
}

void Button::UpdateHoverFor(Ref<SceneTouch> touch)
{
    SetHovered(CanHover() && HitTest(GetLocalTouchPosition(touch)));
}

void Button::ApplyToggleRule()
{
    set_IsSelected(CanDeselect ? !IsSelected : true);
}

void Button::RefreshRadioLock()
{
    // set_IsSelected locks only when the selection changes, and set_IsToggle and set_CanDeselect
    // leave the lock alone. A button selected first and made a radio button afterwards therefore
    // stays unlocked until this runs.
    if (!InputLocked && IsToggle && !CanDeselect && IsSelected)
        set_InputLocked(true);
}

// ---- Activation ----

// ---- The badge ----

bool Button::IsBadgeShown()
{
    ButtonBadge* badge = quarn::AsInterface<ButtonBadge>(Badge);
    return badge != nullptr && !badge->IsDismissed();
}

void Button::SetBadgeShown(bool shown)
{
    if (ButtonBadge* badge = quarn::AsInterface<ButtonBadge>(Badge))
    {
        // Equal sides mean there is work to do. True with a live badge (dismissed false) differs
        // and returns, as does false with a dismissed one; false with a live badge goes on to
        // dismiss it, and true with a dismissed one goes on to replace it.
        if (shown != badge->IsDismissed())
            return;
        if (!shown)
        {
            badge->Dismiss();
            return;
        }
        // A fading badge gives way to a new, fully visible one.
        Badge->RemoveFromContainer();
        // Cleared before the checks below, which may return early; otherwise Badge would still
        // name a node that has left its container.
        Badge = nullptr;
    }
    if (!shown)
        return;
    Ref<SceneContainer> parent = GetBadgeParent();
    if (!parent || g_ButtonBadgeFactory == nullptr)
        return;
    Badge = g_ButtonBadgeFactory(1.0f);
    if (!Badge)
        return;
    parent->AddChild(Badge);
    Badge->MoveToFront();
}

void Button::Activate()
{
    if (!IsEnabled)
        return;
    OnActivated();
    if (IsToggle)
        ApplyToggleRule();
    Raise(Activated, nullptr);
    PostUiEvent(UiEventType::Activated);
}

void Button::OnKeyActivated()
{
    if (InputLocked || (!IsEnabled && !KeyWhenDisabled))
        return;
    // Posted before the hook and handlers here, whereas Activate and OnTouchEnded post it after
    // them; anything that depends on the order must allow for both.
    PostUiEvent(UiEventType::Activated);
    OnActivated();
    if (IsToggle)
        ApplyToggleRule();
    Raise(Activated, nullptr);
}

// ---- Touch phases ----

bool Button::OnTouchBegan(Ref<SceneTouch> touch)
{
    if (InputLocked || !isVisible)
        return false;
    // Ends a press left from an earlier touch. With IsPressed still true, SetPressed(true) below
    // would return as equal and post no PressStarted.
    SetPressed(false);
    if (!get_IsVisibleInHierarchy())
        return false;
    // Hover needs an enabled button, so a disabled one asks its hit test: a
    // touch on it is taken and swallowed, and nothing below reacts. Both
    // tests take the touch where the touch manager found it.
    if (!IsEnabled)
        return HitTest(GetLocalTouchPosition(touch));
    if (Group)
        Group->UpdateFocusFor(touch);
    else
        UpdateHoverFor(touch);
    if (!IsHovered)
        return false;
    // IsHovered alone is not enough: the group's search stops at its first hovered member and
    // leaves the rest with the hover state they had, so a button that lost the focus may still
    // read as hovered.
    if (Group && Group->get_Current() != Ref<Button>(this))
        return false;
    Raise(Pressed, touch);
    SetPressed(true);
    return true;
}

// A disabled button stays silent for the rest of a touch it swallowed (or
// that it took before it was disabled): the press only ends.
bool Button::IgnoresTouchPhase()
{
    if (InputLocked)
        return true;
    if (IsEnabled)
        return false;
    SetPressed(false);
    return true;
}

void Button::OnTouchMoved(Ref<SceneTouch> touch)
{
    if (IgnoresTouchPhase())
        return;
    // The press follows the hover found by the latest update, as no hit test is made here. Sliding
    // off posts PressEnded, and sliding back on posts PressStarted again.
    SetPressed(IsHovered);
    Raise(Dragged, touch);
}

void Button::OnTouchEnded(Ref<SceneTouch> touch)
{
    if (IgnoresTouchPhase())
        return;
    // Decided by the press as the last phase left it, not by a fresh hit test. Down inside, out
    // and up gives ReleasedOutside; down inside, out, back in and up gives Activated.
    if (IsPressed)
    {
        OnActivated();
        if (IsToggle)
            ApplyToggleRule();
        Raise(Activated, touch);
        PostUiEvent(UiEventType::Activated);
    }
    else
    {
        Raise(ReleasedOutside, touch);
    }
    // Comes last, so Activated handlers still see the button pressed. SetPressed does not look at
    // InputLocked, so a radio button that has just locked itself still ends its press.
    SetPressed(false);
}

void Button::OnTouchCanceled(Ref<SceneTouch> touch)
{
    if (IgnoresTouchPhase())
        return;
    // The reverse order of OnTouchEnded: the press is over before handlers run. ReleasedOutside is
    // raised even if the finger is still over the button.
    SetPressed(false);
    Raise(ReleasedOutside, touch);
}

}  // namespace Game

QUARN_DEFINE(Game::Button);
QUARN_DEFINE(Game::ButtonBadge);
