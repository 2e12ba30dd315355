#pragma once
// The records of laid-out text:
// - LetterQuad: one placed glyph: its GlyphInfo, its box in the label's text
//   space (x right, y up, the first line's top at 0) and the box's corners
//   after alignment.
// - LetterQuadLine: one line: its bounds, how many quads it placed, and the
//   quads (the array has a slot per character of the line; only the first
//   quadCount are used).
// Both are values (copied), their arrays and glyphs shared. Main thread only.

#include <cstdint>

#include "Game/Scene2D/Text/GlyphInfo.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

struct LetterQuad
{
    quarn::Ref<GlyphInfo> charInfo;
    OmbraEngine::Rect rect;
    OmbraEngine::Vector2 topLeft;
    OmbraEngine::Vector2 topRight;
    OmbraEngine::Vector2 bottomRight;
    OmbraEngine::Vector2 bottomLeft;

    // The corners of rect: top-left (xMin, yMax), top-right (xMax, yMax),
    // bottom-right (xMax, yMin), bottom-left (xMin, yMin).
    void CalculateCorners() { CalculateCornersWithOffset(0.0f, 0.0f); }
    // The same, each moved by (dx, dy).
    void CalculateCornersWithOffset(float dx, float dy);
    // The same, moved by (dx, dy) less the remainder of the box's bottom-left
    // modulo the display's point step, so that corner lands on a whole
    // display pixel.
    void CalculateSnappedCorners(float dx, float dy);

    QUARN_STRUCT("Game", LetterQuad)
    {
        QUARN_FIELD(charInfo);
        QUARN_FIELD(rect);
        QUARN_FIELD(topLeft);
        QUARN_FIELD(topRight);
        QUARN_FIELD(bottomRight);
        QUARN_FIELD(bottomLeft);
        QUARN_METHOD(CalculateCorners);
        QUARN_METHOD(CalculateCornersWithOffset);
        QUARN_METHOD(CalculateSnappedCorners);
    }
};

struct LetterQuadLine
{
    OmbraEngine::Rect bounds;
    std::int32_t quadCount = 0;
    quarn::Ref<quarn::Array<LetterQuad>> quads;

    QUARN_STRUCT("Game", LetterQuadLine)
    {
        QUARN_FIELD(bounds);
        QUARN_FIELD(quadCount);
        QUARN_FIELD(quads);
    }
};

}  // namespace Game
