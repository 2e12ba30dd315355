#pragma once
// SoundToggle: the circle button that switches the game's sound on and off,
// showing one of two stored shapes of the shape library (OffShape while
// off, OnShape while on) in its body.
//
// - No disc; the shapes are the library's padlock nodes 0 and 1 on layer
//   25, depth 1, scaled 1.8181818 in the body (which is scaled to the
//   radius), coloured UiPalette entry 6 for the theme.
// - Radius: 21 while hovered, 19 otherwise, 0 when not interactable (the
//   hit area follows, grown by the circle button's margin of 10).
// - SetState (a changed value only): on shows OnShape, clears the shortcut,
//   stops the fade and shows the body at alpha 255, then, when the button
//   is disabled, fades the body out again (0.2 s, ease 3); off shows
//   OffShape and sets the shortcut to the up arrow (273). The button is
//   built off, with that shortcut; the body starts at alpha 0 and shows
//   through FadeContent or SetState (on).
// - Activation (touch, key or Activate) toggles: SetState with the other
//   state, then an interface event of sub-type 128 (turned on) or 256
//   (turned off) posted with the button as source, before the button's own
//   Activated (16). The shortcut works while the button is disabled.
// - The profile's sound switch: once the profile store exists the toggle is
//   built in the store's state (g_SoundSwitchQuery, which the store
//   installs, and which this build always answers on); without a store it is
//   built off. Its state is its own afterwards (the store's switch keeps
//   nothing).
// - AudioTag is 0x10000; the button sounds its own hover changes
//   (PlaysOwnSound is true).
// Main thread only; needs a running application controller (its stage
// layers) and the shape library.

#include <cstdint>

#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Widgets/Buttons/CircleButton.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// The profile store's sound switch; the store installs it, null: no store.
using SoundSwitchQuery = bool (*)();
inline SoundSwitchQuery g_SoundSwitchQuery = nullptr;

class SoundToggle : public CircleButton
{
public:
    static constexpr std::int32_t kAudioTag = 0x10000;
    static constexpr std::int32_t kTurnedOnEvent = 128;
    static constexpr std::int32_t kTurnedOffEvent = 256;
    static constexpr std::int32_t kOffKey = 273;  // up arrow
    static constexpr std::int32_t kShapeEntry = 6;
    static constexpr std::int32_t kShapeDepth = 1;
    static constexpr float kShapeScale = 1.8181818f;
    static constexpr float kRadiusHovered = 21.0f;
    static constexpr float kRadiusIdle = 19.0f;
    static constexpr std::int32_t kOffShapeIndex = 0;
    static constexpr std::int32_t kOnShapeIndex = 1;

    bool IsOn = false;
    quarn::Ref<MeshObjectNode> OffShape;
    quarn::Ref<MeshObjectNode> OnShape;
    quarn::Ref<Tween> Fade;

    SoundToggle(quarn::Ref<MapTheme> theme, quarn::Ref<FocusGroup> group);

    void SetState(bool on);
    bool get_IsOn() { return IsOn; }
    void Toggle();
    // Stops the fade and fades the body in (255) or out (0).
    void FadeContent(bool visible);

    void UpdateRadius() override;
    void SetTheme(quarn::Ref<MapTheme> theme) override;
    void OnActivated() override;
    void OnFocusChanged(bool focused) override;
    bool PlaysOwnSound(UiEventType) override { return true; }

    QUARN_CLASS("Game", SoundToggle, CircleButton);

private:
    quarn::Ref<MeshObjectNode> MakeShape(std::int32_t index);
    // Shows `shown` in the body instead of `hidden`.
    void Show(const quarn::Ref<MeshObjectNode>& shown, const quarn::Ref<MeshObjectNode>& hidden);
};

}  // namespace Game
