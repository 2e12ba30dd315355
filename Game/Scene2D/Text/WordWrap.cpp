#include "Game/Scene2D/Text/WordWrap.h"

#include <string>
#include <string_view>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/Scene2D/Text/FontFace.h"

namespace Game
{

using quarn::Ref;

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

Ref<quarn::String> WrapWords(Ref<FontFace> face, Ref<TextSpacing> spacing, Ref<LocaleInfo> locale,
                             Ref<quarn::String> value, float width)
{
    WrappedText wrapped(face, spacing, locale->IsRightToLeft() ? 1 : 0, width);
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

}  // namespace Game
