/*
 * Stores a face's name, region, spacing and scaled offsets, and builds direction handling and
 * width measurement on a layout that derived faces supply. The LayoutText overload taking a locale
 * turns it into a 0 or 1 direction flag and calls the virtual overload, as MeasureWidth does.
 * ReorderRightToLeft uses no face state: it hands each non-empty line to its own
 * RightToLeftRewrite. The framework's scales are read during construction, so they must be set
 * before a face with non-zero offsets is made.
 */
#include "Game/Scene2D/Text/FontFace.h"

#include <algorithm>
#include <string>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/CharacterClasses.h"
#include "Game/Scene2D/Text/LabelNode.h"

namespace Game
{

using quarn::Ref;

namespace
{

// An offset in display pixels per asset pixel at the framework's scales.
float FaceOffsetAtScale(float offset)
{
    // With the scales still at zero the division below would be 0 / 0, and NaN would be stored as
    // the offset.
    if (offset == 0.0f)
        return 0.0f;
    // An offset of 3 with 3 display pixels and 2 asset pixels per point gives 3 * 3 / 2 = 4.5.
    return offset * SceneFramework::pixelsPerPoint / SceneFramework::assetPixelsPerPoint;
}

}  // namespace

void FontFace::QuarnDescribe(quarn::ClassBuilder<FontFace>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(name);
    QUARN_FIELD(region);
    QUARN_FIELD(spacing);
    QUARN_FIELD(offsetX);
    QUARN_FIELD(offsetY);
    QUARN_FIELD(lineHeightFactor);
    QUARN_METHOD(RequestCharacters, MethodFlags::Virtual);
    QUARN_METHOD(AddLabel, MethodFlags::Virtual);
    QUARN_METHOD(RemoveLabel, MethodFlags::Virtual);
    QUARN_METHOD(LabelTextChanged, MethodFlags::Virtual);
    QUARN_METHOD(GetGlyph, MethodFlags::Virtual);
    // Two overloads share this name, so each cast selects the one whose address is taken.
    QUARN_METHOD_AS("LayoutText",
                    static_cast<Ref<LineArray> (FontFace::*)(Ref<quarn::String>, Ref<TextSpacing>, std::int32_t)>(
                        &FontFace::LayoutText),
                    MethodFlags::Virtual);
    QUARN_METHOD(GetCapitalHeight, MethodFlags::Virtual);
    QUARN_METHOD_AS("LayoutText",
                    static_cast<Ref<LineArray> (FontFace::*)(Ref<LocaleInfo>, Ref<quarn::String>, Ref<TextSpacing>)>(
                        &FontFace::LayoutText));
    QUARN_METHOD(ReorderRightToLeft);
    QUARN_METHOD(MeasureWidth);
    QUARN_METHOD(get_Name);
    QUARN_METHOD(get_Region);
    QUARN_METHOD(set_Region);
    QUARN_METHOD(get_Spacing);
    QUARN_METHOD(get_OffsetX);
    QUARN_METHOD(get_OffsetY);
    QUARN_METHOD(get_LineHeightFactor);
    QUARN_METHOD(set_LineHeightFactor);
}

// The region is not set here. The scaled offsets are stored, so a later change of scale does not
// reach them.
FontFace::FontFace(Ref<quarn::String> faceName, Ref<TextSpacing> faceSpacing, float faceOffsetX, float faceOffsetY)
    : name(faceName), spacing(faceSpacing), offsetX(FaceOffsetAtScale(faceOffsetX)),
      offsetY(FaceOffsetAtScale(faceOffsetY))
{
}

FontFace::FontFace(Ref<quarn::String> faceName, Ref<AtlasRegion> faceRegion)
    : name(faceName), region(faceRegion), spacing(quarn::New<TextSpacing>(0.0f, 0.0f))
{
}

Ref<FontFace::LineArray> FontFace::LayoutText(Ref<quarn::String>, Ref<TextSpacing>, std::int32_t)
{
    return nullptr;
}

Ref<FontFace::LineArray> FontFace::LayoutText(Ref<LocaleInfo> locale, Ref<quarn::String> text,
                                              Ref<TextSpacing> labelSpacing)
{
    if (!labelSpacing)
        labelSpacing = quarn::New<TextSpacing>(0.0f, 0.0f);
    const std::int32_t rightToLeft = locale->IsRightToLeft() ? 1 : 0;
    return LayoutText(text, labelSpacing, rightToLeft);
}

namespace
{

constexpr char16_t kRightToLeftMark = u'\u200F';

// The rewrite of one right-to-left text: runs are appended as they close. A
// right-to-left run (Arabic, and neutrals within it) is kept, a left-to-right
// run (everything else, Arabic letters aside) is reversed.
class RightToLeftRewrite
{
public:
    explicit RightToLeftRewrite(std::u16string_view text) : m_Text(text) { m_Out.reserve(text.size()); }

    // Needs a non-empty text, as the first character is read at once to choose the opening run; a
    // leading neutral opens a right-to-left run. Call it once per object, because the result is
    // moved out.
    std::u16string Run()
    {
        std::size_t runStart = 0;
        bool rightToLeftRun = IsArabic(m_Text[0]) || IsNeutral(m_Text[0]);
        std::size_t pendingNeutral = kNone;
        for (std::size_t i = 1; i < m_Text.size(); ++i)
        {
            const char16_t c = m_Text[i];
            if (IsNeutral(c))
            {
                // Only the start of a stretch of neutrals is kept: which run it belongs to is
                // known when the next non-neutral character arrives.
                if (pendingNeutral == kNone)
                    pendingNeutral = i;
                continue;
            }
            if (rightToLeftRun && !IsArabic(c))
            {
                Append(runStart, i);
                runStart = i;
                rightToLeftRun = false;
            }
            else if (!rightToLeftRun && IsArabic(c))
            {
                // The neutrals before the Arabic text go with it.
                const std::size_t end = pendingNeutral == kNone ? i : pendingNeutral;
                // With a, b left-to-right, n neutral and X, Y Arabic, abnXY closes its first run
                // at index 2: ba is written, the next run starts at n, and the result is banXY.
                AppendReversed(runStart, end);
                runStart = end;
                rightToLeftRun = true;
            }
            pendingNeutral = kNone;
        }
        if (rightToLeftRun)
            Append(runStart, m_Text.size());
        else if (pendingNeutral == kNone)
            AppendReversed(runStart, m_Text.size());
        else
        {
            // Trailing neutrals are reversed apart from the run so that they stay behind it: abn
            // gives ban, where a single reversal would give nba.
            AppendReversed(runStart, pendingNeutral);
            AppendReversed(pendingNeutral, m_Text.size());
        }
        return std::move(m_Out);
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    void Put(char16_t c)
    {
        // Marks still count when runs are split and are dropped only on output, so the result can
        // be shorter than the input.
        if (c != kRightToLeftMark)
            m_Out.push_back(c);
    }
    void Append(std::size_t from, std::size_t to)
    {
        for (std::size_t k = from; k < to; ++k)
            Put(m_Text[k]);
    }
    void AppendReversed(std::size_t from, std::size_t to)
    {
        for (std::size_t k = to; k > from; --k)
            Put(m_Text[k - 1]);
    }

    std::u16string_view m_Text;
    std::u16string m_Out;
};

}  // namespace

Ref<quarn::String> FontFace::ReorderRightToLeft(Ref<quarn::String> text, std::int32_t rightToLeft)
{
    if (rightToLeft == 0 || !text || text->Length() == 0)
        return text;
    // Line by line: a reversed run must not carry a line break across, or
    // the lines of a text would come out in reverse order.
    const std::u16string_view units = text->View();
    std::u16string rewritten;
    rewritten.reserve(units.size());
    for (std::size_t start = 0; start <= units.size();)
    {
        // On the last line find gives npos, which min turns into the text's length; start then
        // passes the end and the loop stops.
        const std::size_t end = std::min(units.find(u'\n', start), units.size());
        if (end > start)
            rewritten += RightToLeftRewrite(units.substr(start, end - start)).Run();
        if (end < units.size())
            rewritten.push_back(u'\n');
        start = end + 1;
    }
    // An unchanged text is handed back as the same object, without making a new string.
    if (rewritten == text->View())
        return text;
    return quarn::String::FromUtf16(rewritten);
}

float FontFace::MeasureWidth(Ref<quarn::String> text, Ref<TextSpacing> labelSpacing, std::int32_t rightToLeft)
{
    Ref<LineArray> lines = LayoutText(text, labelSpacing, rightToLeft);
    if (!lines)
        return 0.0f;
    float widest = 0.0f;
    for (std::int32_t i = 0; i < lines->Length(); ++i)
        widest = std::max(widest, (*lines)[i].bounds.width);
    return widest;
}

}  // namespace Game

QUARN_DEFINE(Game::FontFace);
