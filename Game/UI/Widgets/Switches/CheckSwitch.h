#pragma once
// CheckSwitch: a switch drawn as the shape library's two badges: on, the
// ring with a tick (CreateConfirmBadge); off, the filled disc with a cross
// (CreateCloseBadge), both of radius 0.85 x the size.
//
// - Exactly one look shows: the ring while on, the disc while off
//   (ShowState, on every state change).
// - Colours: c = UiPalette entry 2 while enabled, 7 while disabled; b =
//   entry 0 (the background); second colours on a dark theme. The first
//   child of each look and the tick take c; the disc's cross takes b, so the
//   sign is cut out of the disc in the background colour. Only drawn parts
//   of the expected kinds are recoloured (MeshNode for c, MeshObjectNode for
//   b); a look whose children are of another kind, or missing, is left as
//   it is.
// - SetTheme takes Dark from the theme and recolours; an enabled change
//   recolours.
// - The bounds are the square of side 1.7 x the size around the origin;
//   AttachCaption puts a label into the content and widens the bounds
//   horizontally to cover it too; a caption moved afterwards is covered
//   again by FitBoundsToCaption, so a tap on it still reaches the switch.
// - At size 0 both looks are degenerate (nothing drawn, empty bounds) and
//   the switch is built all the same.
// Main thread only; needs a running application controller (its stage
// layers).

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Game/UI/Widgets/Switches/SwitchButton.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class CheckSwitch : public SwitchButton
{
public:
    static constexpr float kBadgeRadius = 0.85f;
    static constexpr std::int32_t kEnabledEntry = 2;
    static constexpr std::int32_t kDisabledEntry = 7;
    static constexpr std::int32_t kBackgroundEntry = 0;

    bool Dark = false;
    quarn::Ref<SceneContainer> OnLook;
    quarn::Ref<SceneContainer> OffLook;

    CheckSwitch(quarn::Ref<MapTheme> theme, bool on, quarn::Ref<FocusGroup> group, std::int32_t depth, float size);

    void OnIsOnChanged(bool on) override { ShowState(on); }
    void OnEnabledChanged(bool enabled) override;
    void SetTheme(quarn::Ref<MapTheme> theme) override;

    void ShowState(bool on);
    void Recolour();
    void AttachCaption(quarn::Ref<LabelNode> label);
    // Widens the bounds (never narrows them) to the union with the label's
    // text rectangle where the label now stands.
    void FitBoundsToCaption(quarn::Ref<LabelNode> label);

    quarn::Ref<SceneContainer> get_OnLook() { return OnLook; }
    quarn::Ref<SceneContainer> get_OffLook() { return OffLook; }

    // Colour the look's child at `index` when it is a MeshNode
    // (PaintMeshChild) or a MeshObjectNode (PaintObjectChild); any other
    // child, or none at that index, is left alone.
    static void PaintMeshChild(const quarn::Ref<SceneContainer>& look, std::int32_t index, OmbraEngine::Color32 colour);
    static void PaintObjectChild(const quarn::Ref<SceneContainer>& look, std::int32_t index,
                                 OmbraEngine::Color32 colour);

    QUARN_CLASS("Game", CheckSwitch, SwitchButton);
};

}  // namespace Game
