/*
 * Puts a glyph into the circle button's body and keeps its colour in step with the button's state.
 * Construction, theme changes and enabled changes all meet in ApplyColour, which reads IsEnabled
 * and Theme, so both have to be up to date before it runs. Animated changes share the base class's
 * ColourTween slot.
 */
#include "Game/UI/Widgets/Buttons/GlyphButton.h"

#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void GlyphButton::QuarnDescribe(quarn::ClassBuilder<GlyphButton>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(Glyph, FieldFlags::Private);
    QUARN_FIELD(Kind, FieldFlags::Private);
    QUARN_FIELD(AnimatesColour, FieldFlags::Private);
    QUARN_FIELD(Pending, FieldFlags::Private);
    QUARN_METHOD(ApplyColour);
    QUARN_METHOD(ApplyTheme);
    QUARN_METHOD(get_Kind);
    QUARN_METHOD(get_Glyph);
    QUARN_METHOD(get_Pending);
    QUARN_METHOD(set_Pending);
    QUARN_METHOD(ConsumePending);
}

GlyphButton::GlyphButton(std::int32_t kind, bool turned, Ref<MapTheme> theme, Ref<FocusGroup> group,
                         std::int32_t discOrder, bool tagByKind, bool animateColour, float scale)
    : CircleButton(theme, group, discOrder, -1, false), Kind(kind)
{
    Glyph = ShapeLibrary::GetInstance()->CreatePlaybackIconNode(
        kind, ColorPair::ResolveCurrent(UiPalette::Get(kEnabledEntry)), -1, discOrder, 1.0f);
    if (turned)
        Glyph->set_Rotation(kTurnedDegrees);
    Body->AddChild(Glyph);
    // Without this test a negative disc order, which builds no disc, would fail here. Disc itself
    // stays set after the removal.
    if (Disc)
        Disc->RemoveFromContainer();
    AnimatesColour = animateColour;
    ApplyColour(false);
    // Kind 1 gets tag 16; a negative kind or one from 3 up is outside the table and leaves the tag
    // alone.
    if (tagByKind && kind >= 0 && kind < static_cast<std::int32_t>(kKindTags.size()))
        AudioTag = kKindTags[static_cast<std::size_t>(kind)];
    // This scales the button itself, because Body's own scale is taken by the radius.
    set_Scale(scale);
}

void GlyphButton::ApplyColour(bool animate)
{
    const OmbraEngine::Color32 colour = UiPalette::Get(IsEnabled ? kEnabledEntry : kDisabledEntry)->Resolve(Theme);
    // The glyph has taken the disc's place: its tween is the button's one
    // colour tween.
    Stop(ColourTween);
    if (!animate)
    {
        Glyph->set_Color(colour);
        return;
    }
    Ref<TweenConfig> config = New<TweenConfig>()
                                  ->AddColor32Property(quarn::Str(kColourProperty), colour, false)
                                  ->SetEaseType(EaseType::QuadInOut);
    ColourTween = TweenManager::To(Glyph, kAnimationSeconds, config);
}

void GlyphButton::ApplyTheme(Ref<MapTheme> theme)
{
    // The base call stores the theme that ApplyColour then resolves the palette entry with, so it
    // comes first.
    CircleButton::SetTheme(theme);
    ApplyColour(AnimatesColour);
}

void GlyphButton::OnEnabledChanged(bool enabled)
{
    CircleButton::OnEnabledChanged(enabled);
    // The colour goes by IsEnabled, not by the argument, so IsEnabled must already hold the new
    // value.
    ApplyColour(AnimatesColour);
}

Ref<quarn::String> GlyphButton::ToString()
{
    return quarn::Str("GlyphButton " + std::to_string(Kind));
}

bool GlyphButton::ConsumePending()
{
    // Two calls after one set_Pending(true) give true, then false; setting it twice before a call
    // still counts once.
    if (!Pending)
        return false;
    Pending = false;
    return true;
}

}  // namespace Game

QUARN_DEFINE(Game::GlyphButton);
