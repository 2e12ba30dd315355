#pragma once
// IconButton: a pop button that shows one IconWidget in its content, with a
// square hit area of the icon's size (the arrows of the stepper, the icon
// buttons of menus).
//
// - An icon of size 0 or less is sized to the face size of font slot 2 for
//   the current locale (CurrentFaceSize); Bounds is then the square of that
//   size centred on the origin, and the hit area is Bounds grown by the
//   touch margin given at construction.
// - SetTheme hands the theme to the icon (IconWidget::SetTheme);
//   SetActiveLook colours it UiPalette entry 2 (active) or 7.
// Main thread only; needs a running application controller (its stage
// layers), the shape library and, for an unsized icon, the font slots and
// a current locale.

#include <cstdint>

#include "Game/UI/Widgets/Core/IconWidget.h"
#include "Game/UI/Widgets/Core/PopButton.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace Game
{

class IconButton : public PopButton
{
public:
    static constexpr std::int32_t kIconFontSlot = 2;
    static constexpr std::int32_t kActiveEntry = 2;
    static constexpr std::int32_t kInactiveEntry = 7;

    quarn::Ref<IconWidget> Icon;
    OmbraEngine::Rect Bounds;

    IconButton(quarn::Ref<IconWidget> icon, quarn::Ref<FocusGroup> group, float touchMargin);

    void SetTheme(quarn::Ref<MapTheme> theme) override { Icon->SetTheme(theme); }

    float GetIconScale() { return Icon->get_ScaleX(); }
    void SetIconScale(float scale) { Icon->set_Scale(scale); }
    void SetActiveLook(bool active);
    OmbraEngine::Rect GetBounds() { return Bounds; }
    quarn::Ref<IconWidget> get_Icon() { return Icon; }
    // "IconButton" and the icon's kind, for logs.
    quarn::Ref<quarn::String> ToString() override;

    // The face size of the font slot's face for the current locale: the
    // size of icons that stand next to text of that slot.
    static float CurrentFaceSize(std::int32_t slot);

    QUARN_CLASS("Game", IconButton, PopButton);
};

}  // namespace Game
