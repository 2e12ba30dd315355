#pragma once
// SliderHandle: the round handle of a ValueSlider, the circle button the
// player grabs and drags along the track. It shows a ring of UiPalette
// pair 2 around a centre dot of pair 0, both resolved for its theme.
//
// - Shape: a regular circle button (radius 20, its body scaled to the
//   radius) whose own disc, on the widget layer (20), is scaled 0.6 inside
//   the body and coloured pair 2; the dot, a unit circle on the text and
//   icon layer (25) scaled 0.53 inside the body, draws above it and leaves
//   a thin rim of the ring.
// - Touch: the circle button's hit area, the square of the radius grown by
//   its margin of 10, so a finger that lands just off the disc still takes
//   it. Grabbing and dragging reach the owner through Button's Pressed and
//   Dragged events.
// - A disc order below 0 builds neither disc: the handle then draws
//   nothing of its own.
// Layer indices come from the application's stage layers: building a handle
// without an AppMain instance raises NullReferenceException. Main thread
// only.

#include <cstdint>

#include "Game/UI/Widgets/Buttons/CircleButton.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MapTheme;
class MeshObjectNode;

class SliderHandle : public CircleButton
{
public:
    static constexpr float kRingScale = 0.6f;
    static constexpr float kDotScale = 0.53f;
    static constexpr std::int32_t kRingEntry = 2;
    static constexpr std::int32_t kDotEntry = 0;

    quarn::Ref<MeshObjectNode> Dot;

    // A regular circle button of the group on the widget layer; with a disc
    // order of 0 or more its disc becomes the ring and the dot is added at
    // that order, both coloured for the theme.
    SliderHandle(quarn::Ref<MapTheme> theme, quarn::Ref<FocusGroup> group, std::int32_t discOrder);

    // Stores the theme (the circle button's theme operation) and colours the
    // ring and the dot for it.
    void ApplyTheme(quarn::Ref<MapTheme> theme);

    QUARN_CLASS("Game", SliderHandle, CircleButton);
};

}  // namespace Game
