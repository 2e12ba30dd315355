#pragma once
// The glyph records of the scene graph's font faces:
// - GlyphInfo: one glyph of a face: its code, size (scene units), where its
//   pixels are in texture coordinates, and, for bitmap faces, where it sits
//   in the face image and relative to the pen and the line top.
// - KerningPair: the extra advance (scene units) between two codes.
// - ContextGlyph: a bitmap face's replacement placement for a base character
//   followed by combining marks: the cluster's pen advance and, per mark,
//   the mark's code and its box's position relative to the pen.
// Records are built by the faces and not changed after. Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class ContextGlyph final : public quarn::Object
{
public:
    using CodeList = quarn::List<std::int32_t>;
    using OffsetList = quarn::List<OmbraEngine::Vector2>;

    float advance = 0.0f;
    quarn::Ref<CodeList> codes = quarn::New<CodeList>();
    quarn::Ref<OffsetList> offsets = quarn::New<OffsetList>();

    ContextGlyph() = default;

    // True when the run of `runLength` characters at basePosition (the base
    // and the marks after it) is the base followed by exactly these codes. A
    // run that reaches past the text's end does not match.
    bool Matches(quarn::Ref<quarn::String> text, std::int32_t basePosition, std::int32_t runLength);

    QUARN_CLASS("Game", ContextGlyph, quarn::Object)
    {
        QUARN_FIELD(advance);
        QUARN_FIELD(codes);
        QUARN_FIELD(offsets);
        QUARN_METHOD(Matches);
    }
};

class GlyphInfo final : public quarn::Object
{
public:
    using ContextList = quarn::List<quarn::Ref<ContextGlyph>>;

    std::int32_t charID = 0;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    OmbraEngine::Rect uvRect;
    OmbraEngine::Vector2 uvTopLeft;
    OmbraEngine::Vector2 uvTopRight;
    OmbraEngine::Vector2 uvBottomRight;
    OmbraEngine::Vector2 uvBottomLeft;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float xAdvance = 0.0f;
    std::int32_t page = 0;
    quarn::Ref<quarn::String> letter;
    bool noSpacing = false;
    quarn::Ref<ContextList> contextGlyphs;

    GlyphInfo() = default;

    // Sets uvRect and its corners: top-left (xMin, yMax), top-right (xMax,
    // yMax), bottom-right (xMax, yMin), bottom-left (xMin, yMin).
    void SetUvRect(OmbraEngine::Rect rect);

    QUARN_CLASS("Game", GlyphInfo, quarn::Object)
    {
        QUARN_FIELD(charID);
        QUARN_FIELD(x);
        QUARN_FIELD(y);
        QUARN_FIELD(width);
        QUARN_FIELD(height);
        QUARN_FIELD(uvRect);
        QUARN_FIELD(uvTopLeft);
        QUARN_FIELD(uvTopRight);
        QUARN_FIELD(uvBottomRight);
        QUARN_FIELD(uvBottomLeft);
        QUARN_FIELD(offsetX);
        QUARN_FIELD(offsetY);
        QUARN_FIELD(xAdvance);
        QUARN_FIELD(page);
        QUARN_FIELD(letter);
        QUARN_FIELD(noSpacing);
        QUARN_FIELD(contextGlyphs);
        QUARN_METHOD(SetUvRect);
    }
};

class KerningPair final : public quarn::Object
{
public:
    std::int32_t first = 0;
    std::int32_t second = 0;
    float amount = 0.0f;

    KerningPair() = default;

    QUARN_CLASS("Game", KerningPair, quarn::Object)
    {
        QUARN_FIELD(first);
        QUARN_FIELD(second);
        QUARN_FIELD(amount);
    }
};

}  // namespace Game
