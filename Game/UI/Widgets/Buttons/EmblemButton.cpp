/*
 * Builds the emblem as the button's child and resolves its palette colour anew whenever a theme is
 * set.
 */
#include "Game/UI/Widgets/Buttons/EmblemButton.h"

#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using quarn::Ref;

void EmblemButton::QuarnDescribe(quarn::ClassBuilder<EmblemButton>& quarnBuilder)
{
    QUARN_FIELD(Emblem);
    QUARN_METHOD(get_Emblem);
    QUARN_METHOD(HasLowBits);
}

EmblemButton::EmblemButton(Ref<MapTheme> theme, Ref<FocusGroup> group) : HitAreaButton(group)
{
    AudioTag = kAudioTag;
    Emblem = ShapeLibrary::GetInstance()->CreateEmblem(kEmblemSize);
    // The emblem must exist by now, since SetTheme colours it through the Emblem pointer; adding
    // it as a child can wait.
    SetTheme(theme);
    AddChild(Emblem);
    SetHitRect(OmbraEngine::Rect(-kHitHalfSide, -kHitHalfSide, 2.0f * kHitHalfSide, 2.0f * kHitHalfSide));
}

void EmblemButton::SetTheme(Ref<MapTheme> theme)
{
    Emblem->set_Color(UiPalette::Get(kColourEntry)->Resolve(theme));
}

}  // namespace Game

QUARN_DEFINE(Game::EmblemButton);
