/*
 * Keeps a list of icons beside a circle button's body and lets at most one of them be a child of
 * that body. The constructor and AddIcon fill the list and SetIndex swaps the child. The size,
 * alpha and theme setters walk the list itself, because an icon that isn't on the body can't be
 * reached through it. The list, Index and the body's child have to change together.
 */
#include "Game/UI/Widgets/Buttons/MultiIconButton.h"

#include "Game/UI/Widgets/Buttons/IconCircleButton.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void MultiIconButton::QuarnDescribe(quarn::ClassBuilder<MultiIconButton>& quarnBuilder)
{
    QUARN_FIELD(Icons);
    QUARN_FIELD(Index);
    QUARN_FIELD(OnColour);
    QUARN_FIELD(OffColour);
    QUARN_METHOD(AddIcon);
    QUARN_METHOD(SetIndex);
    QUARN_METHOD(get_Index);
    QUARN_METHOD(get_Icons);
    QUARN_METHOD(SetIconsSize);
    QUARN_METHOD(GetIconsSize);
    QUARN_METHOD(SetIconsAlpha);
    QUARN_METHOD(GetIconsAlpha);
    QUARN_METHOD(GetDiscAlpha);
    QUARN_METHOD(SetDiscAlpha);
}

MultiIconButton::MultiIconButton(Ref<MapTheme> theme, std::int32_t firstIconKind, Ref<ColorPair> onColour,
                                 Ref<ColorPair> offColour, Ref<FocusGroup> group)
    : CircleButton(theme, group, kDiscOrder, -1, false), Icons(New<IconList>()), OnColour(onColour),
      OffColour(offColour)
{
    AudioTag = kAudioTag;
    // Index still has its initial 0 and the list is empty, so this first icon gets index 0 and
    // goes straight onto the body.
    AddIcon(firstIconKind);
    set_Colour(ColorPair::ResolveCurrent(OnColour));
}

std::int32_t MultiIconButton::AddIcon(std::int32_t kind)
{
    Ref<IconWidget> icon = IconCircleButton::MakeBodyIcon(Theme, kind, OffColour, Body);
    const std::int32_t index = Icons->get_Count();
    Icons->Add(icon);
    if (index == Index)
        Body->AddChild(icon);
    return index;
}

Ref<IconWidget> MultiIconButton::IconAt(std::int32_t index)
{
    return index >= 0 && index < Icons->get_Count() ? (*Icons)[index] : nullptr;
}

void MultiIconButton::SetIndex(std::int32_t index)
{
    if (index == Index)
        return;
    // Index must still hold the old value here, since it is what finds the icon to take off.
    if (Ref<IconWidget> shown = IconAt(Index))
        shown->RemoveFromContainer();
    Index = index;
    if (Ref<IconWidget> next = IconAt(Index))
        Body->AddChild(next);
}

void MultiIconButton::SetIconsSize(float size)
{
    for (const Ref<IconWidget>& icon : *Icons)
        icon->SetSize(size);
}

void MultiIconButton::SetIconsAlpha(std::int32_t alpha)
{
    for (const Ref<IconWidget>& icon : *Icons)
        icon->set_Alpha(alpha);
}

void MultiIconButton::SetTheme(Ref<MapTheme> theme)
{
    CircleButton::SetTheme(theme);
    set_Colour(OnColour->Resolve(theme));
    for (const Ref<IconWidget>& icon : *Icons)
        icon->SetTheme(theme);
}

}  // namespace Game

QUARN_DEFINE(Game::MultiIconButton);
