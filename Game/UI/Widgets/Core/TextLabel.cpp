/*
 * Gives a label its text and colour by two separate routes. Text runs from ResolveKey, or from a
 * caller's literal, into SetText, which sets the face, wraps the string and hands it to the base
 * node. SetKey, SetFont, Refresh and a language change all end in that same SetText. Colour runs
 * through ApplyColour, which works the drawn colour out afresh from Theme, TextColour, BlendColour
 * and BlendWeight; each setter stores its value and then calls it. Code that writes those fields
 * directly must call ApplyColour itself.
 */
#include "Game/UI/Widgets/Core/TextLabel.h"

#include <algorithm>
#include <string>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Scene2D/Text/FontFace.h"
#include "Game/Scene2D/Text/WordWrap.h"

// Sections: construction - text and key - word wrap - colour.

namespace Game
{

using OmbraEngine::Color32;
using quarn::Ref;

void TextLabel::QuarnDescribe(quarn::ClassBuilder<TextLabel>& quarnBuilder)
{
    QUARN_IMPLEMENTS(LocaleChangeListener);
    QUARN_FIELD(Theme);
    QUARN_FIELD(Font);
    QUARN_FIELD(TextKey);
    QUARN_FIELD(TextColour);
    QUARN_FIELD(BlendColour);
    QUARN_FIELD(BlendWeight);
    QUARN_FIELD(WrapWidth);
    QUARN_METHOD(ResolveKey);
    // SetText is overloaded, so its address is ambiguous without the cast. This picks the
    // two-argument form.
    QUARN_METHOD_AS("SetText",
                    static_cast<void (TextLabel::*)(Ref<LocaleInfo>, Ref<quarn::String>)>(&TextLabel::SetText));
    QUARN_METHOD(Wrap);
    QUARN_METHOD(GetKey);
    QUARN_METHOD(SetKey);
    QUARN_METHOD(GetFont);
    QUARN_METHOD(SetFont);
    QUARN_METHOD(Refresh);
    QUARN_METHOD(OnLocaleChanged, quarn::MethodFlags::Virtual);
    QUARN_METHOD(GetTheme);
    QUARN_METHOD(SetTheme);
    QUARN_METHOD(GetBlendColour);
    QUARN_METHOD(SetBlendColour);
    QUARN_METHOD(GetBlendWeight);
    QUARN_METHOD(SetBlendWeight);
    QUARN_METHOD(ApplyColour);
}

// --- construction ------------------------------------------------------------------

TextLabel::TextLabel(Ref<MapTheme> theme, StringKey key, Ref<FontSpec> font, Ref<ColorPair> colour, bool wrap,
                     std::int32_t layer, std::int32_t depth, float width, Ref<SceneNode> batchingContainer)
    : LabelNode(nullptr, quarn::String::Empty(), DefaultSpacing(), 0, layer, depth, batchingContainer)
{
    Theme = theme;
    Font = font;
    TextColour = colour;
    ApplyColour();
    // WrapWidth and TextKey must be stored before SetText runs: ResolveKey reads the key and Wrap
    // reads the width.
    WrapWidth = wrap ? width : kNoWrap;
    TextKey = key;
    SetText(ResolveKey());
    // Registered last, so a language change can only reach a label that already has its key and
    // text.
    LocalisationManager::GetInstance()->AddListener(Ref<quarn::Object>(this));
}

// The numbers come as layer, width, depth here but as layer, depth, width in the key form. They
// convert into each other silently, so a swapped pair still compiles. Font and locale are used in
// the base initialiser and must not be null.
TextLabel::TextLabel(Ref<MapTheme> theme, Ref<LocaleInfo> locale, Ref<quarn::String> text, Ref<FontSpec> font,
                     Ref<ColorPair> colour, bool wrap, std::int32_t layer, float width, std::int32_t depth,
                     Ref<SceneNode> batchingContainer)
    : LabelNode(font->GetFont(locale), quarn::String::Empty(), DefaultSpacing(), locale->IsRightToLeft() ? 1 : 0, layer,
                depth, batchingContainer)
{
    Theme = theme;
    Font = font;
    TextColour = colour;
    ApplyColour();
    WrapWidth = wrap ? width : kNoWrap;
    TextKey = StringKey::FromTextId(kLiteralText);
    SetText(locale, text);
}

// --- text and key ------------------------------------------------------------------

LocalizedString TextLabel::ResolveKey()
{
    return LocalisationManager::GetInstance()->GetCurrentTable()->Format(TextKey);
}

void TextLabel::SetText(Ref<LocaleInfo> locale, Ref<quarn::String> value)
{
    // The face goes in before the text, because Wrap measures with the label's current face; the
    // other order would break lines by the previous locale's widths.
    if (Font)
        set_Font(Font->GetFont(locale));
    set_Text(Wrap(locale, value), locale->IsRightToLeft() ? 1 : 0);
}

void TextLabel::SetKey(StringKey key)
{
    // A real key on a literal label makes IsLiteral false, so Refresh and SetFont resolve it from
    // then on. Registration happens only in the key constructor.
    TextKey = key;
    SetText(ResolveKey());
}

void TextLabel::SetFont(Ref<FontSpec> font)
{
    if (font == Font)
        return;
    Font = font;
    // A literal label only stores the new spec; its face changes at the next SetText.
    if (!IsLiteral())
        SetText(ResolveKey());
}

void TextLabel::Refresh()
{
    if (!IsLiteral())
        SetText(ResolveKey());
}

void TextLabel::OnLocaleChanged(Ref<LocaleInfo>)
{
    // The locale argument is not used: ResolveKey reads the manager's current table, so that table
    // must be switched before listeners are called.
    Refresh();
}

// --- word wrap ---------------------------------------------------------------------

Ref<quarn::String> TextLabel::Wrap(Ref<LocaleInfo> locale, Ref<quarn::String> value)
{
    // Only a negative width turns wrapping off. Zero still wraps, which leaves each word on its
    // own line.
    if (WrapWidth < 0.0f)
        return value;
    return WrapWords(font, spacing, locale, value, WrapWidth);
}

// --- colour ------------------------------------------------------------------------

Color32 TextLabel::ByTheme(const Ref<ColorPair>& pair)
{
    // Needs a theme; ApplyColour checks for one before it calls this.
    return Theme->IsDark() ? pair->get_Second() : pair->get_First();
}

void TextLabel::ApplyColour()
{
    Color32 colour = TextColour->Resolve(Theme);
    // Both a weight and a pair are needed, so they can be set in either order: the first setter
    // still draws the plain colour.
    if (BlendWeight >= 0 && BlendColour)
    {
        // The throw comes before set_Color, so the node keeps its old colour although the setter's
        // new value is already stored.
        if (!Theme)
            quarn::Throw<quarn::NullReferenceException>("A text label blends its colour only against a theme");
        const Color32 blend = ByTheme(BlendColour);
        const std::int32_t w = BlendWeight;
        const auto mix = [w](std::uint8_t c, std::uint8_t b) {
            // With w 64, c 200 and b 40 this is (12800 + 7640) / 255 = 80. The clamp matters for
            // weights above 255: w 300, c 0 and b 100 give -17, which becomes 0.
            return static_cast<std::uint8_t>(std::clamp((w * c + (255 - w) * b) / 255, 0, 255));
        };
        colour = Color32(mix(colour.r, blend.r), mix(colour.g, blend.g), mix(colour.b, blend.b), colour.a);
    }
    set_Color(colour);
}

void TextLabel::SetTheme(Ref<MapTheme> theme)
{
    Theme = theme;
    ApplyColour();
}

void TextLabel::SetBlendColour(Ref<ColorPair> pair)
{
    BlendColour = pair;
    ApplyColour();
}

void TextLabel::SetBlendWeight(std::int32_t weight)
{
    BlendWeight = weight;
    ApplyColour();
}

}  // namespace Game

QUARN_DEFINE(Game::TextLabel);
