#pragma once
// StepperItem: one text choice of a StepperControl: a centred label of font
// slot 13 on draw layer 25 and the value its owner attached to it.
//
// - Colour: UiPalette entry 2 while Highlighted (the control is enabled),
//   entry 7 otherwise; the pair's second colour when Dark. At construction
//   the label takes entry 2 for the current palette (ColorPair::
//   ResolveCurrent) until a theme is applied.
// - set_Highlighted and ApplyTheme recolour; the same value again changes
//   nothing.
// Main thread only; needs the font slots and the application controller's
// stage layers.

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class StepperItem : public SceneContainer
{
public:
    static constexpr std::int32_t kFontSlot = 13;
    static constexpr std::int32_t kHighlightedEntry = 2;
    static constexpr std::int32_t kGreyedEntry = 7;

    quarn::Ref<LabelNode> Label;
    std::int32_t Index = 0;
    bool Dark = false;
    bool Highlighted = true;
    quarn::Ref<quarn::Object> UserValue;

    // `depth` is the label's engine layer.
    StepperItem(std::int32_t index, quarn::Ref<LocaleInfo> locale, quarn::Ref<quarn::String> text,
                quarn::Ref<quarn::Object> userValue, std::int32_t depth);

    std::int32_t get_Index() { return Index; }
    quarn::Ref<quarn::Object> get_UserValue() { return UserValue; }
    bool get_Highlighted() { return Highlighted; }
    void set_Highlighted(bool highlighted);
    void ApplyTheme(quarn::Ref<MapTheme> theme);
    quarn::Ref<LabelNode> get_Label() { return Label; }

    QUARN_CLASS("Game", StepperItem, SceneContainer);

private:
    void Recolour();
};

}  // namespace Game
