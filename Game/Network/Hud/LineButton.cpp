/*
 * Drives a HUD toggle that stands for one line slot. Two states run side by side: the slot's own
 * selected flag picks between its theme colour and the neutral one, while the inherited toggle
 * state drives the listeners and the child badge. New colours are kept in tintColor and may reach
 * the drawn colour later, when a press or suspension ends. Toggle changes pass through
 * OnSelectedChanged to SetState, and activating the badge clears the toggle.
 */
#include "Game/Network/Hud/LineButton.h"

#include <string>

#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Audio/HudSoundHooks.h"
#include "Game/Hud/HudPanel.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"

namespace Game
{

namespace
{
// The line colour sounds ask which slot a HUD event's button stands for.
[[maybe_unused]] const bool s_LineButtonSlotQueryInstalled = [] {
    // Installed during static initialisation; a subject that is not a LineButton answers -1, which
    // cannot be mistaken for slot 0.
    g_LineButtonSlotQuery = [](quarn::Ref<quarn::Object> subject) -> std::int32_t {
        quarn::Ref<LineButton> button = quarn::As<LineButton>(subject);
        return button ? button->GetSlotIndex() : -1;
    };
    return true;
}();
}  // namespace

using OmbraEngine::Color32;
using quarn::Ref;

void LineButton::QuarnDescribe(quarn::ClassBuilder<LineButton>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(game, FieldFlags::Private);
    QUARN_FIELD(slotIndex, FieldFlags::Private);
    QUARN_FIELD(selected, FieldFlags::Private);
    QUARN_FIELD(tintColor, FieldFlags::Private);
    QUARN_FIELD(showBadgeAlways, FieldFlags::Private);
    QUARN_FIELD(badge, FieldFlags::Private);
    QUARN_FIELD(stateChanged, FieldFlags::Private);
    QUARN_FIELD(badgePressed, FieldFlags::Private);
    QUARN_FIELD(themeValue, FieldFlags::Private);
    QUARN_METHOD(IsSlotSelected);
    QUARN_METHOD(GetSlotIndex);
    QUARN_METHOD(GetBadge);
    QUARN_METHOD(get_TintColor);
    QUARN_METHOD(get_ThemeValue);
    QUARN_METHOD(get_ShowBadgeAlways);
    QUARN_METHOD(GetLine);
    QUARN_METHOD(SetSelected);
    QUARN_METHOD(SetState);
    QUARN_METHOD(OnBadgeActivated);
    QUARN_METHOD(ToggleTheme);
    QUARN_METHOD(GetDescription);
    QUARN_METHOD(add_stateChanged);
    QUARN_METHOD(remove_stateChanged);
    QUARN_METHOD(add_badgePressed);
    QUARN_METHOD(remove_badgePressed);
}

LineButton::LineButton(Ref<HudPanel> panel, Ref<quarn::Object> owner, std::int32_t slot, bool badgeAlways,
                       Ref<FocusGroup> group)
    : HudButton(panel, group)
{
    AudioTag = kAudioTag;
    // One size in every interactable state; the inactive radius stays the
    // style's.
    RadiusNormal = kDefaultIconSize[0];
    RadiusSelected = kDefaultIconSize[1];
    RadiusHighlighted = kDefaultIconSize[1];
    game = owner;
    slotIndex = slot;
    showBadgeAlways = badgeAlways;
    IsToggle = true;
    CanDeselect = true;

    tintColor = UiPalette::Get(kNeutralEntry)->Resolve(Theme);
    set_Colour(tintColor);
    SetInteractable(false);
    set_IsEnabled(false);
    themeValue = 1;
    UpdateRadius();

    badge = quarn::New<BadgeButton>(owner);
    auto onBadge = quarn::MakeDelegate<void(Ref<Button>, Ref<SceneTouch>)>(
        [self = Ref<LineButton>(this)](Ref<Button>, Ref<SceneTouch>) { self->OnBadgeActivated(); });
    badge->add_Activated(onBadge);
    // Built hidden: a new button shows no badge fading out.
    badge->SetInteractable(false);
    badge->SnapFace();
    LayoutBadge();
}

Ref<TransitLine> LineButton::GetLine()
{
    // The slot index doubles as the line's colour number. The line is looked up on each call and
    // not kept, so the answer follows the world's current lines.
    return g_GameControllerHooks.GetWorld(game)->FindLineByColour(slotIndex);
}

Color32 LineButton::SlotColour()
{
    if (selected)
        return Theme->GetEntry(slotIndex, false);
    return UiPalette::Get(kNeutralEntry)->Resolve(Theme);
}

void LineButton::TakeColour(Color32 colour)
{
    tintColor = colour;
    // During a press or suspension only tintColor changes; OnPressedChanged and OnSuspendedChanged
    // paint it once that state ends.
    if (!IsPressed && !IsSuspended)
        set_Colour(colour);
}

void LineButton::SetSelected(bool on)
{
    if (on == selected)
        return;
    selected = on;
    TakeColour(SlotColour());
}

void LineButton::SetTheme(Ref<MapTheme> theme)
{
    HudButton::SetTheme(theme);
    // SlotColour reads Theme and not the argument, so the base call has to come first.
    TakeColour(SlotColour());
}

void LineButton::Reset()
{
    HudButton::Reset();
    tintColor = ColorPair::ResolveCurrent(UiPalette::Get(kNeutralEntry));
    // Painted directly and not through TakeColour, so a pressed or suspended button turns neutral
    // at once too.
    set_Colour(tintColor);
    SetInteractable(false);
    set_IsEnabled(false);
    themeValue = 1;
    selected = false;
}

void LineButton::OnSelectedChanged(bool isSelected)
{
    HudButton::OnSelectedChanged(isSelected);
    SetState(isSelected ? 1 : 0);
}

void LineButton::SetState(std::int32_t state)
{
    // Listeners are told on every call, before the badge changes and even when the badge is then
    // left alone.
    if (stateChanged)
        stateChanged->Invoke(Ref<LineButton>(this), state != 0);
    // Without showBadgeAlways, state 1 leaves the badge as it is, while state 0 still hides it.
    // Only the exact value 1 is held back: a state of 2 would show the badge.
    if (!showBadgeAlways && state == 1)
        return;
    badge->SetInteractable(state != 0);
    if (state != 0)
        LayoutBadge();
}

void LineButton::OnPressedChanged(bool pressed)
{
    HudButton::OnPressedChanged(pressed);
    if (!pressed && Colour != tintColor)
        set_Colour(tintColor);
}

void LineButton::OnSuspendedChanged(bool suspended)
{
    HudButton::OnSuspendedChanged(suspended);
    // The suspension can end while a finger is still down; the colour then waits for the release
    // in OnPressedChanged.
    if (!suspended && !IsPressed && Colour != tintColor)
        set_Colour(tintColor);
}

void LineButton::OnBadgeActivated()
{
    if (badgePressed)
        badgePressed->Invoke(Ref<LineButton>(this));
    // Cleared after the handlers ran, so they still see the toggle as it was when the badge was
    // activated.
    set_IsSelected(false);
}

void LineButton::Update(Ref<TimeStep> step)
{
    HudButton::Update(step);
    // The badge stays a child until its face has faded out, since removing it earlier would cut
    // the fade short; LayoutBadge adds it again when it is next shown.
    if (!badge->get_IsSelected() && badge->get_Container() && badge->get_FaceAlpha() <= 0)
        badge->RemoveFromContainer();
}

// The toggled look ends: the slot's own look is back while the toggle was
// off, the button's enabled state follows the toggle, and the toggle is
// cleared.
void LineButton::ToggleTheme()
{
    // Read before set_IsSelected clears it, because the badge step at the end still needs the old
    // value.
    const bool toggled = IsSelected;
    themeValue = toggled ? 0 : 1;
    set_IsEnabled(toggled);
    set_IsSelected(false);
    if (!toggled)
        badge->SetInteractable(false);
}

Ref<quarn::String> LineButton::GetDescription()
{
    return quarn::Str("LineButton slot " + std::to_string(slotIndex));
}

void LineButton::LayoutBadge()
{
    const float width = kDefaultIconSize[0];
    const float height = kDefaultIconSize[1];
    if (badge->get_Container() != Ref<SceneContainer>(this))
        AddChild(badge);
    badge->MoveToFront();
    // Offsets scale with the icon's width, and the last term makes up for an icon that is not
    // square. With a factor of 0.5, a width of 40 and a height of 30, the badge would stand at
    // (-20, 30).
    badge->SetPosition(-kBadgeFactor * width, kBadgeFactor * width + (width - height));
}

void LineButton::add_stateChanged(Ref<quarn::DelegateBase> handler)
{
    // The field is null until a handler is added, which is why SetState tests it before invoking.
    quarn::InterlockedCombine(stateChanged, quarn::Cast<LineButtonStateHandler>(handler));
}
void LineButton::remove_stateChanged(Ref<quarn::DelegateBase> handler)
{
    quarn::InterlockedRemove(stateChanged, quarn::Cast<LineButtonStateHandler>(handler));
}
void LineButton::add_badgePressed(Ref<quarn::DelegateBase> handler)
{
    quarn::InterlockedCombine(badgePressed, quarn::Cast<LineButtonHandler>(handler));
}
void LineButton::remove_badgePressed(Ref<quarn::DelegateBase> handler)
{
    quarn::InterlockedRemove(badgePressed, quarn::Cast<LineButtonHandler>(handler));
}

}  // namespace Game

QUARN_DEFINE(Game::LineButton);
