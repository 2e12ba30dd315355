#pragma once
// TextSpacing: the two spacing offsets of text layout, in scene units: one
// added to the line height, one added between two glyphs. Every label has
// one (the labels' shared default has both 0) and so has every font face;
// layout adds the face's values to the label's.
// Main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TextSpacing final : public quarn::Object
{
public:
    float lineHeightOffset = 0.0f;
    float letterSpacingOffset = 0.0f;

    TextSpacing(float lineHeight, float letterSpacing)
        : lineHeightOffset(lineHeight), letterSpacingOffset(letterSpacing)
    {
    }

    float get_LineHeightOffset() { return lineHeightOffset; }
    void set_LineHeightOffset(float value) { lineHeightOffset = value; }
    float get_LetterSpacingOffset() { return letterSpacingOffset; }
    void set_LetterSpacingOffset(float value) { letterSpacingOffset = value; }

    QUARN_CLASS("Game", TextSpacing, quarn::Object)
    {
        QUARN_FIELD(lineHeightOffset);
        QUARN_FIELD(letterSpacingOffset);
        QUARN_METHOD(get_LineHeightOffset);
        QUARN_METHOD(set_LineHeightOffset);
        QUARN_METHOD(get_LetterSpacingOffset);
        QUARN_METHOD(set_LetterSpacingOffset);
    }
};

}  // namespace Game
