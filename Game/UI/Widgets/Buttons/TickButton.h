#pragma once
// TickButton: a pop button drawn as the check switch's ring with a tick
// (ShapeLibrary::CreateConfirmBadge), the confirming button of dialogs.
//
// - Colour: UiPalette entry 2 while enabled, 7 while disabled (second
//   colours on a dark theme) on the ring and the tick, where they are
//   MeshNodes (CheckSwitch::PaintMeshChild). SetTheme takes Dark from the
//   theme and recolours; an enabled change recolours too, so a disabled
//   button greys at once.
// - The hit area is the square of side 1.7 x the size around the origin.
// Main thread only; needs a running application controller (its stage
// layers).

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/UI/Widgets/Core/PopButton.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MapTheme;

class TickButton : public PopButton
{
public:
    static constexpr float kHitHalfSide = 0.85f;
    static constexpr std::int32_t kEnabledEntry = 2;
    static constexpr std::int32_t kDisabledEntry = 7;

    bool Dark = false;
    quarn::Ref<SceneContainer> Shape;

    TickButton(quarn::Ref<MapTheme> theme, std::int32_t depth, quarn::Ref<FocusGroup> group, float size);

    void SetTheme(quarn::Ref<MapTheme> theme) override;
    void OnEnabledChanged(bool enabled) override;

    void Recolour();
    quarn::Ref<SceneContainer> get_Shape() { return Shape; }

    QUARN_CLASS("Game", TickButton, PopButton);
};

}  // namespace Game
