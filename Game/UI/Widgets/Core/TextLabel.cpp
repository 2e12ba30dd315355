#include "Game/UI/Widgets/Core/TextLabel.h"

#include <algorithm>
#include <string>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Scene2D/Text/FontFace.h"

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
    WrapWidth = wrap ? width : kNoWrap;
    TextKey = key;
    SetText(ResolveKey());
    LocalisationManager::GetInstance()->AddListener(Ref<quarn::Object>(this));
}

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
    if (Font)
        set_Font(Font->GetFont(locale));
    set_Text(Wrap(locale, value), locale->IsRightToLeft() ? 1 : 0);
}

void TextLabel::SetKey(StringKey key)
{
    TextKey = key;
    SetText(ResolveKey());
}

void TextLabel::SetFont(Ref<FontSpec> font)
{
    if (font == Font)
        return;
    Font = font;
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
    Refresh();
}

// --- word wrap ---------------------------------------------------------------------

namespace
{

// The lines of a wrapped text as they are made: the lines finished so far
// and the one being filled.
class WrappedText
{
public:
    WrappedText(const Ref<FontFace>& face, const Ref<TextSpacing>& spacing, std::int32_t rightToLeft, float width)
        : m_Face(face), m_Spacing(spacing), m_RightToLeft(rightToLeft), m_Width(width)
    {
    }

    // The word joins the line while the line stays within the width; else
    // the line is finished and the word starts the next one.
    void AddWord(std::u16string_view word)
    {
        if (word.empty())
            return;
        std::u16string candidate = m_Line + std::u16string(word);
        if (!m_Line.empty() && Measure(candidate) > m_Width)
        {
            Flush();
            candidate = std::u16string(word);
        }
        m_Line = std::move(candidate);
    }
    void AddSpace() { m_Line.push_back(u' '); }
    // A line feed: the line is finished unless it is empty (empty lines go).
    void Flush()
    {
        if (m_Line.empty())
            return;
        if (!m_Result.empty())
            m_Result.push_back(u'\n');
        m_Result += m_Line;
        m_Line.clear();
    }
    std::u16string Finish()
    {
        Flush();
        return std::move(m_Result);
    }

private:
    float Measure(const std::u16string& text)
    {
        return m_Face->MeasureWidth(quarn::String::FromUtf16(text), m_Spacing, m_RightToLeft);
    }

    Ref<FontFace> m_Face;
    Ref<TextSpacing> m_Spacing;
    std::int32_t m_RightToLeft;
    float m_Width;
    std::u16string m_Result;
    std::u16string m_Line;
};

}  // namespace

Ref<quarn::String> TextLabel::Wrap(Ref<LocaleInfo> locale, Ref<quarn::String> value)
{
    if (WrapWidth < 0.0f)
        return value;
    WrappedText wrapped(font, spacing, locale->IsRightToLeft() ? 1 : 0, WrapWidth);
    const std::u16string_view units = value->View();
    const std::int32_t length = value->Length();
    std::int32_t position = 0;
    while (position < length)
    {
        const std::int32_t start = position;
        wrapped.AddWord(locale->NextWord(value, position)->View());
        for (; position < length; ++position)
        {
            if (units[position] == u' ')
                wrapped.AddSpace();
            else if (units[position] == u'\n')
                wrapped.Flush();
            else
                break;
        }
        // A character neither the word reader nor the spaces took (a reader
        // that stops at a character it does not take) is a word of its own:
        // the walk always moves on.
        if (position == start)
            wrapped.AddWord(units.substr(static_cast<std::size_t>(position++), 1));
    }
    return quarn::String::FromUtf16(wrapped.Finish());
}

// --- colour ------------------------------------------------------------------------

Color32 TextLabel::ByTheme(const Ref<ColorPair>& pair)
{
    return Theme->IsDark() ? pair->get_Second() : pair->get_First();
}

void TextLabel::ApplyColour()
{
    Color32 colour = TextColour->Resolve(Theme);
    if (BlendWeight >= 0 && BlendColour)
    {
        if (!Theme)
            quarn::Throw<quarn::NullReferenceException>("A text label blends its colour only against a theme");
        const Color32 blend = ByTheme(BlendColour);
        const std::int32_t w = BlendWeight;
        const auto mix = [w](std::uint8_t c, std::uint8_t b) {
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
