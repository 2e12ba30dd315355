#pragma once
// BadgeButton: the small round button a HUD button wears on its rim (a line
// button's corner badge): a disc 19 across in the interface's ink with the
// line item's icon on it in the first palette colour, inside a touch area of
// 22 by 22. A pop icon button: its looks pop it when it is pressed.
//
// Contract:
// - Colours: the disc takes UiPalette entry 2, every part of the icon entry
//   0, each resolved by the theme's darkness (the game's world's theme at
//   construction, SetTheme later).
// - SetInteractable (a changed value only): the button is enabled exactly
//   while interactable, and its face (disc and icon, the Face container)
//   fades to alpha 255 or 0 over 0.2 s with ease 3; a new fade stops the
//   running one. A badge is built interactable and shown.
// - No focus group: its hover is polled by its own update callback.
// - Worn by a button (its container) and without a touch priority of its
//   own, it is offered a touch just before that button, whatever their draw
//   depths say: a touch on the badge is the badge's.
// Main thread only; needs a running application controller (its stage
// layers), the shape library and an installed game controller (the game's
// world).

#include <cstdint>

#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Widgets/Buttons/PopIconButton.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class BadgeButton : public PopIconButton
{
public:
    // The line item's icon.
    static constexpr std::int32_t kIconKind = 1;
    static constexpr float kDiscDiameter = 19.0f;
    static constexpr float kTouchSide = 22.0f;
    static constexpr float kIconSize = 11.0f;
    static constexpr std::int32_t kDiscEntry = 2;
    static constexpr std::int32_t kIconEntry = 0;
    static constexpr float kFadeSeconds = 0.2f;

    // Disc and icon, faded together.
    quarn::Ref<SceneContainer> Face;
    quarn::Ref<MeshObjectNode> Disc;
    bool Interactable = true;
    quarn::Ref<Tween> Fade;

    explicit BadgeButton(quarn::Ref<quarn::Object> game);

    void SetTheme(quarn::Ref<MapTheme> theme) override;
    void OnEnabledChanged(bool enabled) override;
    std::int32_t get_TouchPriority() override;

    void SetInteractable(bool interactable);
    // The face at its resting alpha at once (255 interactable, 0 not).
    void SnapFace();
    bool get_Interactable() { return Interactable; }
    quarn::Ref<SceneContainer> get_Face() { return Face; }
    quarn::Ref<MeshObjectNode> get_Disc() { return Disc; }
    std::int32_t get_FaceAlpha() { return Face->get_Alpha(); }

    QUARN_CLASS("Game", BadgeButton, PopIconButton);

private:
    void Paint();
};

}  // namespace Game
