#pragma once
// IconCircleButton: a regular circle button with one IconWidget on its disc.
//
// - The disc is the circle button's own (draw order 1 on the widget layer,
//   20); the icon (depth 1, layer 25) is a child of the body, which is
//   scaled to the radius, so the icon is built at size 2.2 of the radius
//   and follows the radius tweens with the disc.
// - SetTheme stores the theme (the circle button's theme operation) and
//   hands it to the icon (IconWidget::SetTheme: a null theme raises
//   NullReferenceException).
// - The button sounds its own hover changes (PlaysOwnSound is true): no
//   hover event is posted; presses and activations are.
// Main thread only; needs a running application controller (its stage
// layers) and the shape library.

#include <cstdint>

#include "Game/App/Data/ColorPair.h"
#include "Game/UI/Widgets/Buttons/CircleButton.h"
#include "Game/UI/Widgets/Core/IconWidget.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class IconCircleButton : public CircleButton
{
public:
    static constexpr std::int32_t kDiscOrder = 1;
    static constexpr std::int32_t kIconDepth = 1;
    // The icon's size in the body's units (the radius).
    static constexpr float kIconSize = 2.2f;

    quarn::Ref<IconWidget> Icon;

    IconCircleButton(quarn::Ref<MapTheme> theme, std::int32_t iconKind, quarn::Ref<ColorPair> colour,
                     quarn::Ref<FocusGroup> group);

    void SetTheme(quarn::Ref<MapTheme> theme) override;
    bool PlaysOwnSound(UiEventType) override { return true; }
    // "IconCircleButton" and the icon's kind, for logs.
    quarn::Ref<quarn::String> ToString() override;

    quarn::Ref<IconWidget> get_Icon() { return Icon; }
    std::int32_t GetIconAlpha() { return Icon->get_Alpha(); }
    void SetIconAlpha(std::int32_t alpha) { Icon->set_Alpha(alpha); }
    std::int32_t GetDiscAlpha() { return Disc->get_Alpha(); }
    void SetDiscAlpha(std::int32_t alpha) { Disc->set_Alpha(alpha); }

    // An icon of the kind and colour for a circle button's body: layer 25,
    // depth 1, size 2.2, held by the body. Shared with MultiIconButton.
    static quarn::Ref<IconWidget> MakeBodyIcon(quarn::Ref<MapTheme> theme, std::int32_t kind,
                                               quarn::Ref<ColorPair> colour, quarn::Ref<SceneContainer> body);

    QUARN_CLASS("Game", IconCircleButton, CircleButton);
};

}  // namespace Game
