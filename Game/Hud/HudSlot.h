#pragma once
// HudSlot: one layout cell of a HUD panel's row or column: the cell of a
// kind or line button, or a spacer between the groups of line buttons and
// kind buttons. The cell animates its button's scale when the button is
// shown, hidden or emphasised and reports an extent that follows that
// scale, so the panel can restack its cells every frame while they animate.
//
// Contract:
// - Extent: a button cell's is Size x Scale (68 for a kind button, the
//   panel's RowSpacing for a line button). A spacer's is its neighbour
//   weight x 26 at rest: 1 between two shown button cells, 0.5 with one
//   shown side, 0 when a walk meets another spacer or the list's end; the
//   walks pass over hidden button cells. While a shown neighbour is scaled
//   below 1 the spacer blends toward its weight by that scale, and settles
//   on the weight when its neighbours come to rest.
// - SetShown with animation grows a newly shown button from scale 0 (1.25 s,
//   elastic ease-out) or shrinks a hidden cell to 0 (1.25 s, back ease-in)
//   while the button leaves its container at once; between two non-zero
//   scales (StartScale) the change takes 0.6125 s with the back ease in-out.
//   Without animation the scale is 1 or 0 at once and the cell is dirty
//   until its next Advance.
// - Advance counts real (unscaled) seconds: a delay longer than the frame
//   only counts down, the scale changes from a later frame on; the time
//   left over when a delay ends goes to the animation in the same frame.
//   A scale above 1 pushes the button by (scale - 1) x its radius across
//   the panel (its extra offset), so a grown button keeps clear of the edge.
// - SetShown and StartScale need a button: on a spacer they raise
//   NullReferenceException and change nothing.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/TimeStep.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class HudButton;
class HudPanel;

class HudSlot final : public quarn::Object
{
public:
    static constexpr float kKindSize = 68.0f;
    static constexpr float kSpacerSize = -1.0f;
    static constexpr float kSpacerExtent = 26.0f;
    static constexpr float kShowSeconds = 1.25f;
    static constexpr float kRescaleSeconds = 0.6125f;

    quarn::Ref<HudPanel> Panel;
    bool IsShown = true;
    float Size = 0.0f;
    float Scale = 1.0f;
    float ScaleFrom = 0.0f;
    float ScaleTo = 0.0f;
    float Delay = 0.0f;
    float Remaining = 0.0f;
    float Duration = 0.0f;
    bool IsDirty = false;
    std::int32_t Index = 0;
    quarn::Ref<HudButton> Button;

    // A button cell stores itself in the button; a null button makes a spacer.
    HudSlot(quarn::Ref<HudPanel> panel, std::int32_t index, quarn::Ref<HudButton> button, float size);

    void SetShown(bool shown, quarn::Ref<SceneContainer> container, bool animate, float delay);
    void StartScale(float target, float delay);
    void Advance(quarn::Ref<TimeStep> step);
    void Finish();
    float GetExtent();
    float GetNeighbourWeight();
    // The button's y in a side panel, its x in the bottom panel.
    void SetPosition(float value);
    float GetPosition();
    bool IsBusy() { return IsDirty || Delay > 0.0f || Remaining > 0.0f; }
    bool IsSpacer() { return !Button; }

    std::int32_t get_Index() { return Index; }
    void set_Index(std::int32_t value) { Index = value; }
    quarn::Ref<HudButton> get_Button() { return Button; }
    void set_Button(quarn::Ref<HudButton> value) { Button = value; }
    bool get_IsShown() { return IsShown; }
    void set_IsShown(bool value);
    float get_Scale() { return Scale; }
    float get_Size() { return Size; }

    QUARN_CLASS("Game", HudSlot, quarn::Object);

private:
    // Raises NullReferenceException on a spacer.
    void RequireButton(const char* operation);
    // The nearest shown button cell from Index in the direction (+1 or -1),
    // passing over hidden button cells; null at a spacer or the list's end.
    quarn::Ref<HudSlot> FindShownNeighbour(std::int32_t direction);
};

}  // namespace Game
