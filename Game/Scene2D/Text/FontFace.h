#pragma once
// FontFace: the base of the scene graph's font faces: the glyphs of one font
// at one size, the atlas region their pixels are in (its atlas decides the
// render batch of every label of the face), and the layout of a text into
// positioned glyph quads. Two kinds derive from it: BitmapFontFace (a
// prepared description over a region of a loaded atlas) and EngineFontFace
// (an engine Font whose texture the face registers as an atlas).
//
// Contract:
// - The virtual operations, in slot order: RequestCharacters, AddLabel,
//   RemoveLabel, LabelTextChanged (all four do nothing here and in bitmap
//   faces), GetGlyph (null when the face has no glyph for the code),
//   LayoutText (one LetterQuadLine per line of the text; a face without a
//   layout of its own lays nothing out: null), GetCapitalHeight (the height
//   of the glyph "M").
// - Offsets given to the constructor are stored in display pixels per asset
//   pixel: offset × pixelsPerPoint ÷ assetPixelsPerPoint, read from the
//   framework when the face is built (an offset of 0 stays 0 before the
//   screen manager has set the scales).
// - The registry (AtlasRegistry's font table) owns the faces by name.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Text/GlyphInfo.h"
#include "Game/Scene2D/Text/LetterQuad.h"
#include "Game/Scene2D/Text/TextSpacing.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LabelNode;
class LocaleInfo;

class FontFace : public quarn::Object
{
public:
    using LineArray = quarn::Array<LetterQuadLine>;

    quarn::Ref<quarn::String> name;
    quarn::Ref<AtlasRegion> region;
    quarn::Ref<TextSpacing> spacing;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float lineHeightFactor = 1.0f;

    FontFace(quarn::Ref<quarn::String> faceName, quarn::Ref<TextSpacing> faceSpacing, float faceOffsetX,
             float faceOffsetY);
    // Spacing of zeros, no offsets.
    FontFace(quarn::Ref<quarn::String> faceName, quarn::Ref<AtlasRegion> faceRegion);

    // ---- Virtual operations, in slot order ----
    virtual void RequestCharacters(quarn::Ref<quarn::String>) {}
    virtual void AddLabel(quarn::Ref<LabelNode>) {}
    virtual void RemoveLabel(quarn::Ref<LabelNode>) {}
    virtual void LabelTextChanged(quarn::Ref<LabelNode>) {}
    virtual quarn::Ref<GlyphInfo> GetGlyph(std::int32_t code) = 0;
    virtual quarn::Ref<LineArray> LayoutText(quarn::Ref<quarn::String> text, quarn::Ref<TextSpacing> labelSpacing,
                                             std::int32_t rightToLeft);
    virtual float GetCapitalHeight() = 0;

    // The face's layout in the locale's direction (null spacing: zeros).
    quarn::Ref<LineArray> LayoutText(quarn::Ref<LocaleInfo> locale, quarn::Ref<quarn::String> text,
                                     quarn::Ref<TextSpacing> labelSpacing);
    static quarn::Ref<quarn::String> ReorderRightToLeft(quarn::Ref<quarn::String> text, std::int32_t rightToLeft);

    // The widest line's bounds width (at least 0); 0 when the face lays
    // nothing out.
    float MeasureWidth(quarn::Ref<quarn::String> text, quarn::Ref<TextSpacing> labelSpacing, std::int32_t rightToLeft);

    quarn::Ref<quarn::String> get_Name() { return name; }
    quarn::Ref<AtlasRegion> get_Region() { return region; }
    void set_Region(quarn::Ref<AtlasRegion> value) { region = value; }
    quarn::Ref<TextSpacing> get_Spacing() { return spacing; }
    float get_OffsetX() { return offsetX; }
    float get_OffsetY() { return offsetY; }
    float get_LineHeightFactor() { return lineHeightFactor; }
    void set_LineHeightFactor(float value) { lineHeightFactor = value; }

    QUARN_CLASS("Game", FontFace, quarn::Object);
};

}  // namespace Game
