#pragma once
// The frame both font faces lay a text out in, shared by their layouts (and
// by nothing else): the line table, the bounds a line gets when it ends, and
// the shift that moves a right-to-left line back to x ≥ 0.
//
// Text space: x to the right, y upwards, the first line's top at 0, later
// lines further down. Lines break only at U+000A; nothing wraps or shortens.
//
// Contract:
// - MakeLines gives one line per U+000A plus one, at most maxLines. The
//   breaks past the last line are not line ends: the text goes on in the
//   last line, and the face reports that once per layout (naming itself), so
//   an overlong text is drawn whole and nothing writes past the table. Each
//   line's quads array has a slot per character on it (the U+000A of its
//   breaks not counted), its quadCount is that number and its bounds are
//   empty; a face that places fewer quads sets quadCount when the line ends.
// - IsLineEnd tells a face's placement loop whether the U+000A it reached
//   ends its current line; it must walk the breaks by this rule, the one
//   MakeLines counted by.
// - WriteBounds: a line that placed a quad spans its quads' left and right
//   edges and the line height below its top; one that placed none gets
//   (0, 0, line top, line top − line height) (an empty first line:
//   (0, 0, 0, −line height)).
// - ShiftRightToLeft moves every line's bounds and quads right by the line's
//   width and computes the quads' corners: a right-to-left layout places its
//   glyphs leftwards from x = 0.
// Main thread only.

#include <cstdint>
#include <limits>

#include "Game/Scene2D/Text/LetterQuad.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace Game::TextLayout
{

using LineArray = quarn::Array<LetterQuadLine>;

inline constexpr char16_t kLineBreak = u'\n';
// The lines each kind of face lays out at most.
inline constexpr std::int32_t kEngineFaceMaxLines = 10;
inline constexpr std::int32_t kBitmapFaceMaxLines = 20;

quarn::Ref<LineArray> MakeLines(const quarn::Ref<quarn::String>& text, std::int32_t maxLines,
                                const quarn::Ref<quarn::String>& faceName);

// Whether a U+000A reached in line `line` ends it (false in the last line).
inline bool IsLineEnd(const LineArray& lines, std::int32_t line)
{
    return line + 1 < lines.Length();
}

// The horizontal reach of the quads a line placed so far.
struct LineExtent
{
    float left = std::numeric_limits<float>::infinity();
    float right = -std::numeric_limits<float>::infinity();
    bool placed = false;

    void Take(const OmbraEngine::Rect& box)
    {
        left = box.get_xMin() < left ? box.get_xMin() : left;
        right = box.get_xMax() > right ? box.get_xMax() : right;
        placed = true;
    }
};

void WriteBounds(LetterQuadLine& line, const LineExtent& extent, float lineTop, float lineHeight);
void ShiftRightToLeft(LineArray& lines);

}  // namespace Game::TextLayout
