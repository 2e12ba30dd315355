#pragma once
// TextLabel: the text node of the widget kit. A LabelNode that knows its
// text by StringKey (so it resolves it again when the language changes),
// takes its colour from a theme colour pair, can blend that colour toward a
// second pair, and wraps its text at a width with its own word wrap. Every
// text row of a ScrollPanel is one; screens make them directly.
//
//   auto title = quarn::New<TextLabel>(theme, StringKey::FromTextId(id), FontSlots::Get(11),
//                                      UiPalette::Get(2), false, layer, 1, 0.0f, nullptr);
//
// Contract:
// - Key form: the label resolves its key in the manager's current table
//   (ResolveKey) and registers with the LocalisationManager (a weak
//   registration: it never keeps the label alive); OnLocaleChanged and
//   Refresh resolve the key again. Literal form: the text as given, key id
//   -1, never registered; Refresh and SetFont leave its text alone.
// - SetText: with a font spec, the face becomes the
//   font spec's face for the text's locale; the text is wrapped (Wrap)
//   and drawn in the locale's direction.
// - Wrap: with WrapWidth -1 the text as it is. Otherwise words are joined
//   on a line while the line's width in the label's face stays within the
//   width; a word wider than the width keeps a line of its own, unbroken;
//   spaces after a word stay on its line; a line feed ends a line, and
//   empty lines disappear. Every step of the walk consumes at least one
//   character, so any text ends.
// - ApplyColour: the text colour's first or second colour by the theme
//   (ColorPair::ResolveCurrent without one), blended channel by channel
//   toward the blend colour with BlendWeight (255 the text colour, 0 the
//   blend colour; integer division, the text colour's alpha). A blend needs
//   a theme: without one it raises NullReferenceException.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Localisation/LocaleChangeListener.h"
#include "Game/App/Localisation/LocalizedString.h"
#include "Game/App/Localisation/StringKey.h"
#include "Game/Scene2D/Text/FontSpec.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TextLabel : public LabelNode, public LocaleChangeListener
{
public:
    // The key id of a label whose text was set literally.
    static constexpr TextId kLiteralText = TextId{-1};
    static constexpr std::int32_t kNoBlend = -1;
    static constexpr float kNoWrap = -1.0f;

    quarn::Ref<MapTheme> Theme;
    quarn::Ref<FontSpec> Font;
    StringKey TextKey;
    quarn::Ref<ColorPair> TextColour;
    quarn::Ref<ColorPair> BlendColour;
    std::int32_t BlendWeight = kNoBlend;
    float WrapWidth = kNoWrap;

    // The key form: the text resolved from the key.
    TextLabel(quarn::Ref<MapTheme> theme, StringKey key, quarn::Ref<FontSpec> font, quarn::Ref<ColorPair> colour,
              bool wrap, std::int32_t layer, std::int32_t depth, float width, quarn::Ref<SceneNode> batchingContainer);
    // The literal form: the text as given, in the locale's face and direction.
    TextLabel(quarn::Ref<MapTheme> theme, quarn::Ref<LocaleInfo> locale, quarn::Ref<quarn::String> text,
              quarn::Ref<FontSpec> font, quarn::Ref<ColorPair> colour, bool wrap, std::int32_t layer, float width,
              std::int32_t depth, quarn::Ref<SceneNode> batchingContainer);

    LocalizedString ResolveKey();
    void SetText(quarn::Ref<LocaleInfo> locale, quarn::Ref<quarn::String> value);
    void SetText(LocalizedString value) { SetText(value.locale, value.text); }
    quarn::Ref<quarn::String> Wrap(quarn::Ref<LocaleInfo> locale, quarn::Ref<quarn::String> value);

    StringKey GetKey() { return TextKey; }
    void SetKey(StringKey key);
    quarn::Ref<FontSpec> GetFont() { return Font; }
    void SetFont(quarn::Ref<FontSpec> font);
    bool IsLiteral() { return TextKey.key == kLiteralText; }
    // The key's text again (the language changed); nothing for a literal label.
    void Refresh();
    void OnLocaleChanged(quarn::Ref<LocaleInfo> locale) override;

    quarn::Ref<MapTheme> GetTheme() { return Theme; }
    void SetTheme(quarn::Ref<MapTheme> theme);
    quarn::Ref<ColorPair> GetBlendColour() { return BlendColour; }
    void SetBlendColour(quarn::Ref<ColorPair> pair);
    std::int32_t GetBlendWeight() { return BlendWeight; }
    void SetBlendWeight(std::int32_t weight);
    void ApplyColour();

    QUARN_CLASS("Game", TextLabel, LabelNode);

private:
    // The pair's colour for the label's theme.
    OmbraEngine::Color32 ByTheme(const quarn::Ref<ColorPair>& pair);
};

}  // namespace Game
