/*
 * Wraps one label in a container and derives its colour from two stored flags, highlighted and
 * dark. Each setter changes its own flag and then calls Recolour, which reads both, so neither
 * change undoes the other.
 */
#include "Game/UI/Widgets/Controls/StepperItem.h"

#include "Game/App/Data/UiPalette.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using quarn::Ref;

void StepperItem::QuarnDescribe(quarn::ClassBuilder<StepperItem>& quarnBuilder)
{
    QUARN_FIELD(Label);
    QUARN_FIELD(Index);
    QUARN_FIELD(Dark);
    QUARN_FIELD(Highlighted);
    QUARN_FIELD(UserValue);
    QUARN_METHOD(get_Index);
    QUARN_METHOD(get_UserValue);
    QUARN_METHOD(get_Highlighted);
    QUARN_METHOD(set_Highlighted);
    QUARN_METHOD(ApplyTheme);
    QUARN_METHOD(get_Label);
}

StepperItem::StepperItem(std::int32_t index, Ref<LocaleInfo> locale, Ref<quarn::String> text,
                         Ref<quarn::Object> userValue, std::int32_t depth)
    : Index(index)
{
    // The locale is dereferenced here, so it must not be null.
    Label = quarn::New<LabelNode>(FontSlots::Get(kFontSlot)->GetFont(locale), text, locale->IsRightToLeft() ? 1 : 0,
                                  ShapeLibrary::Layers()->GetLayer25Index(), depth, nullptr);
    Label->set_AnchorX(0.5f);
    Label->set_Color(ColorPair::ResolveCurrent(UiPalette::Get(kHighlightedEntry)));
    AddChild(Label);
    UserValue = userValue;
}

void StepperItem::set_Highlighted(bool highlighted)
{
    if (highlighted == Highlighted)
        return;
    Highlighted = highlighted;
    Recolour();
}

void StepperItem::ApplyTheme(Ref<MapTheme> theme)
{
    // Recolours even when Dark stays the same: the constructor's colour came from the current
    // palette, not from this flag, so a first light theme must still be applied.
    Dark = theme->IsDark();
    Recolour();
}

void StepperItem::Recolour()
{
    Label->set_Color(UiPalette::Pick(Highlighted ? kHighlightedEntry : kGreyedEntry, Dark));
}

}  // namespace Game

QUARN_DEFINE(Game::StepperItem);
