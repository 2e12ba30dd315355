#pragma once
// PopIconButton: a pop button that shows an icon of the shape library's
// container builder (ShapeLibrary::BuildShapeContainer: a filled outline node,
// then the nodes of the icon's second colour) in the interface palette.
//
// - Colours: the fill is UiPalette entry 2 while the button is enabled and
//   entry 7 while it is disabled, the second nodes entry 0; each pair's
//   second colour when IsDarkTheme, its first otherwise. SetTheme takes
//   IsDarkTheme from the theme (MapTheme::IsDark; a null theme raises
//   NullReferenceException) and recolours; an enabled change recolours too.
// - The hit area is the square centred on the origin whose half-side is
//   0.85 x the size (SetHitRect: the touch margin comes on top).
// - A kind whose slot of the library is empty draws nothing: Icon is then an
//   empty container, and the button still works.
// - The icon is a child of the button itself (it scales with the looks), on
//   draw layer 25, engine layer 1.
// Main thread only; needs a running application controller (its stage
// layers) and the shape library.

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/UI/Widgets/Core/PopButton.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MapTheme;

class PopIconButton : public PopButton
{
public:
    static constexpr float kHitHalfSide = 0.85f;
    static constexpr std::int32_t kEnabledEntry = 2;
    static constexpr std::int32_t kDisabledEntry = 7;
    static constexpr std::int32_t kSecondEntry = 0;
    static constexpr std::int32_t kEngineLayer = 1;

    quarn::Ref<SceneContainer> Icon;
    bool IsDarkTheme = false;

    PopIconButton(quarn::Ref<MapTheme> theme, std::int32_t iconKind, quarn::Ref<FocusGroup> group, float size);

    void SetTheme(quarn::Ref<MapTheme> theme) override;
    void OnEnabledChanged(bool enabled) override;
    void RefreshColours();

    quarn::Ref<SceneContainer> get_Icon() { return Icon; }
    bool get_IsDarkTheme() { return IsDarkTheme; }

    QUARN_CLASS("Game", PopIconButton, PopButton);
};

}  // namespace Game
