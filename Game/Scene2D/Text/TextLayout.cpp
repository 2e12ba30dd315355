/*
 * Builds the line table a font face fills, turns the reach of a line's quads into its bounds, and
 * moves a right-to-left layout to start at x = 0. MakeLines comes first, since it fixes how many
 * lines and quad slots the placement may use. WriteBounds must have run for every line before
 * ShiftRightToLeft, which shifts by the width it wrote.
 */
#include "Game/Scene2D/Text/TextLayout.h"

#include <string>
#include <vector>

#include "ScriptingApi/Core/Logging.h"

namespace Game::TextLayout
{

using OmbraEngine::Rect;
using quarn::Ref;

Ref<LineArray> MakeLines(const Ref<quarn::String>& text, std::int32_t maxLines, const Ref<quarn::String>& faceName)
{
    const std::u16string_view units = text->View();
    std::int32_t breaks = 0;
    for (char16_t unit : units)
        breaks += unit == kLineBreak ? 1 : 0;
    // Twelve lines with maxLines 10 give 11 breaks and a table of 10; an empty text still gets one
    // line.
    const std::int32_t lineCount = breaks + 1 < maxLines ? breaks + 1 : maxLines;
    if (breaks + 1 > maxLines)
    {
        OmbraEngine::Debug::LogWarning(quarn::Str(
            "A text of " + std::to_string(breaks + 1) + " lines is longer than the " + std::to_string(maxLines) +
            " lines font face " + (faceName ? faceName->ToUtf8() : std::string()) +
            " lays out: the rest goes on in its last line"));
    }

    // Characters per line, breaks walked as the placement walks them.
    std::vector<std::int32_t> characters(static_cast<std::size_t>(lineCount), 0);
    std::int32_t line = 0;
    for (char16_t unit : units)
    {
        if (unit != kLineBreak)
            ++characters[static_cast<std::size_t>(line)];
        else if (line + 1 < lineCount)
            ++line;
    }

    Ref<LineArray> lines = LineArray::New(lineCount);
    for (std::int32_t i = 0; i < lineCount; ++i)
    {
        LetterQuadLine& entry = (*lines)[i];
        entry.quadCount = characters[static_cast<std::size_t>(i)];
        entry.quads = quarn::Array<LetterQuad>::New(entry.quadCount);
    }
    return lines;
}

void WriteBounds(LetterQuadLine& line, const LineExtent& extent, float lineTop, float lineHeight)
{
    // An extent without quads still holds infinities, which must not reach a Rect.
    if (extent.placed)
        line.bounds = Rect::MinMaxRect(extent.left, lineTop - lineHeight, extent.right, lineTop);
    else
        line.bounds = Rect(0.0f, 0.0f, lineTop, lineTop - lineHeight);
}

void ShiftRightToLeft(LineArray& lines)
{
    for (std::int32_t i = 0; i < lines.Length(); ++i)
    {
        LetterQuadLine& line = lines[i];
        const float width = line.bounds.width;
        line.bounds.x += width;
        LetterQuad* quads = line.quads->Data();
        // Walks quadCount, not the array's length, since a face may have placed fewer quads than
        // there are slots.
        for (std::int32_t q = 0; q < line.quadCount; ++q)
        {
            quads[q].rect.x += width;
            quads[q].CalculateCorners();
        }
    }
}

}  // namespace Game::TextLayout
