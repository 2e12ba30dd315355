#pragma once
// CounterWidget: the small HUD read-out of a number, optionally followed by
// a separator and a maximum ("3/12"), right-aligned to the left of an icon
// at the right edge of the screen; it slides in when its number first
// becomes positive. The fixed form (inside other widgets, and the HUD's
// mobile layout) has no icon and does not follow the screen edge.
//
// Placement (stage units, origin at the screen centre, y up):
// - x: half the stage width - EdgeOffset for the edge form (Reset,
//   SetEdgeOffset, ShowAtEdge); the fixed form stays where it is put.
// - y: SlideIn starts 250 below the rest at half the stage height -
//   kRowHeight and tweens there (ease BackInOut over 0.65 s); SlideOut
//   tweens to the stage height + 43 (ease QuadIn over 0.45 s) and leaves
//   the widget visible off screen.
//
// Contract:
// - The constructor needs AppMain's instance (layout mode, stage layers),
//   the scene framework's screen manager and the widget kit's font slot 24
//   (phone layout) or 25 registered.
// - Refresh: the text is the value in decimal, followed by kSeparator and
//   the maximum when the maximum is positive; a hidden edge widget slides
//   in first when the value is positive (a value of 0 never brings it in).
// - SlideIn only from hidden, SlideOut only from shown; Reset hides.
// - Colours: the label and the icon in UiPalette entry 2 resolved for the
//   theme last given.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class CounterWidget final : public SceneContainer
{
public:
    static constexpr float kRowHeight = 38.2f;
    static constexpr float kShowOffset = 250.0f;
    static constexpr float kShowSeconds = 0.65f;
    static constexpr float kHideSeconds = 0.45f;
    static constexpr float kSlideOutBeyond = 43.0f;
    static constexpr float kIconSize = 37.0f;
    static constexpr float kPhoneLabelX = -26.0f;
    static constexpr float kTabletLabelX = -45.0f;
    static constexpr std::int32_t kPhoneFontSlot = 24;
    static constexpr std::int32_t kOtherFontSlot = 25;
    static constexpr std::int32_t kInkEntry = 2;
    // What stands between the value and the maximum.
    static constexpr const char* kSeparator = " / ";

    // ---- Fields, in the order the runtime lays them out ----
    quarn::Ref<MeshObjectNode> Icon;
    quarn::Ref<LabelNode> Label;
    std::int32_t Value = 0;
    std::int32_t Maximum = 0;
    float EdgeOffset = 0.0f;
    bool Fixed = false;
    float LabelX = kPhoneLabelX;

    CounterWidget(quarn::Ref<MapTheme> theme, bool fixed, float edgeOffset, float iconScale);

    void SetValue(std::int32_t value);
    void SetMaximum(std::int32_t maximum);
    void Refresh();
    void Reset();
    void SlideIn();
    void SlideOut();
    void ShowAtEdge();
    void SetEdgeOffset(float offset);
    void SetLabelX(float widgetX, float labelX);
    void ApplyTheme(quarn::Ref<MapTheme> theme);

    // The text Refresh shows for a value and a maximum.
    static quarn::Ref<quarn::String> TextFor(std::int32_t value, std::int32_t maximum);
    std::int32_t get_Value() { return Value; }
    std::int32_t get_Maximum() { return Maximum; }
    bool get_Fixed() { return Fixed; }
    quarn::Ref<LabelNode> get_Label() { return Label; }
    quarn::Ref<MeshObjectNode> get_Icon() { return Icon; }

    QUARN_CLASS("Game", CounterWidget, SceneContainer);
};

}  // namespace Game
