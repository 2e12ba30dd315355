#pragma once
// CircleButton: the circular button of the interface: a disc (the shape
// library's mid-detail unit circle) inside a body container whose scale is
// the drawn radius, with a colour that can be animated and a square hit
// area that follows the radius.
//
// - Radius and Colour are what the button is set to; what is drawn follows
//   through the animate and snap operations. The radius-changed and
//   colour-changed operations animate (AnimateRadius, AnimateColour);
//   subclasses may do otherwise. SnapAll puts the drawing at the set values
//   at once.
// - The radius the state asks for (UpdateRadius): inactive when not
//   interactable, else selected, else highlighted, else normal; the four
//   come from the regular or the large style set (kCircleStyles).
// - Radius tweens: shrinking with ease 26 over 0.2 s, growing with ease 23
//   over 0.4 s (the elastic grow is the slower). Colour tweens: ease 3 over
//   0.2 s, or the colour set at once while the button is hidden. At most one
//   tween of each kind runs; a new one stops the previous one.
// - SetRadius with the current radius changes nothing (the hit area stays);
//   a new radius r makes the hit area the square from (-r, -r) of side 2r
//   grown by the touch margin, 10.
// - A disc order below 0 builds no disc: colours then change nothing drawn.
// - A selected button moves to the front of its container, so its enlarged
//   disc draws above its neighbours.
// - The badge (Button::SetBadgeShown) sits on Body, so it scales with the
//   drawn radius; a button without a disc never gets one. SetTheme hands
//   the badge the theme (it re-tints itself).
//
// PlusButton: the circle button with a plus sign of the game view: radius 19,
// 22 while hovered, 0 while not interactable; the disc in palette entry 2
// and the sign in entry 0 of the game's map theme; audio tag 256.
// Main thread only; needs a running application controller (its stage
// layers) and the shape library.

#include <array>
#include <cstdint>

#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Widgets/Core/HitAreaButton.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class MapTheme;

// One style set of the radii.
struct CircleStyle
{
    float normal;
    float inactive;
    float selected;
    float highlighted;
};

// clang-format off
inline constexpr std::array<CircleStyle, 2> kCircleStyles = {{
    {20.0f, 10.0f, 36.0f, 24.0f},  // regular
    {27.0f, 12.0f, 36.0f, 27.0f},  // large
}};
// clang-format on

class CircleButton : public HitAreaButton
{
public:
    static constexpr float kTouchMargin = 10.0f;
    static constexpr float kAnimationSeconds = 0.2f;
    static constexpr float kGrowSeconds = 2.0f * kAnimationSeconds;
    static constexpr const char* kColourProperty = "Color";

    quarn::Ref<SceneContainer> Body;
    quarn::Ref<MeshObjectNode> Disc;
    float Radius = 0.0f;
    OmbraEngine::Color32 Colour;
    bool IsHighlighted = false;
    bool Interactable = true;
    quarn::Ref<Tween> RadiusTween;
    quarn::Ref<Tween> ColourTween;
    quarn::Ref<MapTheme> Theme;
    float RadiusNormal = 0.0f;
    float RadiusInactive = 0.0f;
    float RadiusSelected = 0.0f;
    float RadiusHighlighted = 0.0f;

    // A layer of -1 is the widget layer (StageLayers layer 20); the disc
    // order is the disc's engine layer.
    CircleButton(quarn::Ref<MapTheme> theme, quarn::Ref<FocusGroup> group, std::int32_t discOrder, std::int32_t layer,
                 bool large);

    // ---- Virtual operations added after HitAreaButton's, in slot order ----
    virtual void OnRadiusChanged() { AnimateRadius(); }
    virtual void OnColourChanged() { AnimateColour(); }
    virtual void UpdateRadius();
    virtual void OnInteractableChanged() {}

    void SetTheme(quarn::Ref<MapTheme> theme) override;
    quarn::Ref<SceneContainer> GetBadgeParent() override;
    void OnSelectedChanged(bool selected) override;

    void SetRadius(float radius);
    float get_Radius() { return Radius; }
    float GetBodyScale() { return Body->get_ScaleX(); }
    OmbraEngine::Color32 get_Colour() { return Colour; }
    void set_Colour(OmbraEngine::Color32 colour);
    bool get_Interactable() { return Interactable; }
    void SetInteractable(bool interactable);
    bool get_IsHighlighted() { return IsHighlighted; }
    void set_IsHighlighted(bool highlighted);
    quarn::Ref<MapTheme> get_Theme() { return Theme; }
    quarn::Ref<MeshObjectNode> get_Disc() { return Disc; }
    quarn::Ref<SceneContainer> get_Body() { return Body; }

    float get_RadiusNormal() { return RadiusNormal; }
    void set_RadiusNormal(float value) { RadiusNormal = value; }
    float get_RadiusInactive() { return RadiusInactive; }
    void set_RadiusInactive(float value) { RadiusInactive = value; }
    float get_RadiusSelected() { return RadiusSelected; }
    void set_RadiusSelected(float value) { RadiusSelected = value; }
    float get_RadiusHighlighted() { return RadiusHighlighted; }
    void set_RadiusHighlighted(float value) { RadiusHighlighted = value; }

    void AnimateRadius();
    void SnapRadius();
    void AnimateColour();
    void SnapAll();

    QUARN_CLASS("Game", CircleButton, HitAreaButton);

protected:
    // Destroys the tween when one runs and forgets it.
    static void Stop(quarn::Ref<Tween>& tween);
};

class PlusButton : public CircleButton
{
public:
    static constexpr float kRadiusIdle = 19.0f;
    static constexpr float kRadiusHovered = 22.0f;
    static constexpr float kSignScale = 1.5f;
    static constexpr std::int32_t kAudioTag = 256;

    float RadiusIdle = kRadiusIdle;
    float RadiusHovered = kRadiusHovered;
    quarn::Ref<MeshObjectNode> PlusSign;

    // On the map theme of the game's world.
    PlusButton(quarn::Ref<quarn::Object> game, quarn::Ref<FocusGroup> group);

    void SetTheme(quarn::Ref<MapTheme> theme) override;
    void UpdateRadius() override;
    // Hover changes the radius, so the radius follows every hover change.
    void OnHoverChanged();
    // The plus button takes the focus before the buttons around it.
    bool HasFocusPriority() override { return true; }
    quarn::Ref<quarn::String> ToString() override;

    quarn::Ref<MeshObjectNode> get_PlusSign() { return PlusSign; }

    QUARN_CLASS("Game", PlusButton, CircleButton);
};

}  // namespace Game
