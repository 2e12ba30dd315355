#pragma once
// SliderHandle: the round handle of a ValueSlider, the button the player
// grabs and drags along the track. It shows a ring of UiPalette pair 2
// around a centre dot of pair 0, both resolved for its theme.
//
// - Shape: a disc of the regular circle button's normal radius (20); the
//   ring is a unit circle scaled 0.6 of it on the widget layer (20), the
//   dot one scaled 0.53 of it on the text and icon layer (25), so the dot
//   draws above the ring and leaves a thin rim of it.
// - Touch: the hit area is the square of that radius plus a margin of 10
//   on every side, so a finger that lands just off the disc still takes it.
//   Grabbing and dragging reach the owner through Button's Pressed and
//   Dragged events.
// - A disc order below 0 builds neither disc: the handle then draws
//   nothing of its own.
// Layer indices come from the application's stage layers: building a handle
// without an AppMain instance raises NullReferenceException. Main thread
// only.

#include <cstdint>

#include "Game/UI/Widgets/Button.h"
#include "Game/UI/Widgets/FocusGroup.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class MapTheme;
class MeshObjectNode;

class SliderHandle : public Button
{
public:
    // The regular circle button's normal radius and touch margin.
    static constexpr float kRadius = 20.0f;
    static constexpr float kTouchMargin = 10.0f;
    static constexpr float kRingScale = 0.6f;
    static constexpr float kDotScale = 0.53f;
    static constexpr std::int32_t kRingEntry = 2;
    static constexpr std::int32_t kDotEntry = 0;

    quarn::Ref<MeshObjectNode> Ring;
    quarn::Ref<MeshObjectNode> Dot;
    quarn::Ref<MapTheme> Theme;

    // Joins the group; with a disc order of 0 or more builds the ring and the
    // dot at that order, coloured for the theme.
    SliderHandle(quarn::Ref<MapTheme> theme, quarn::Ref<FocusGroup> group, std::int32_t discOrder);

    // The square of kRadius + kTouchMargin around the origin.
    bool HitTest(OmbraEngine::Vector2 point) override;

    // Stores the theme and colours the ring and the dot for it.
    void ApplyTheme(quarn::Ref<MapTheme> theme);

    QUARN_CLASS("Game", SliderHandle, Button);
};

}  // namespace Game
