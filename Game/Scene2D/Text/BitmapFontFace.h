#pragma once
// BitmapFontFace: a font face whose glyph images are packed into a region of
// a loaded atlas and whose metrics come from a bitmap-font description
// (FontFormat.h). Glyph coordinates are converted on load from description
// pixels into scene units and into texture coordinates of the region's
// atlas; nothing changes after.
//
// Contract:
// - The description scale maps description pixels onto the region's pixels:
//   the region's untrimmed width ÷ the declared scaleW (1 when scaleW is 0).
//   A glyph's x and y are asset pixels inside the trimmed region image; its
//   uvRect is (region x + x ÷ W, (H − y − height) ÷ H − (1 − region yMax),
//   width ÷ W, height ÷ H) on the W × H page; its sizes, offsets and advance
//   are scene units.
// - The glyph table always holds code 0 (an all-zero glyph); of two records
//   with one code it keeps the later, the glyph array keeps both. The space
//   glyph ends with zero offsets. A kerning record without its first code is
//   not stored; without a kernings record the kerning array is empty.
// - Counts in the description ("chars", "kernings", a context record's
//   triples) are bounded by what is there (the lines, the pieces); records
//   before the record that sizes their array, or more than it declared,
//   grow the array. A record that cannot be read (a malformed number, a
//   missing value) is skipped; the face reports the skipped records once,
//   naming the description, the first one's line and why.
// - Layout (LayoutText, in the frame of TextLayout.h, at most 20 lines):
//   no shaping; U+00A0 is drawn with the space glyph; a code without a
//   glyph is skipped. Until a line has a quad every glyph restarts the pen
//   at minus its own offsetX, so the first box starts at x = 0; after that
//   the pen moves by the pair's kerning (the last stored pair of the two
//   codes wins) plus the label's and the face's letter spacing, except
//   between two glyphs without spacing and from "T" to U+012B. Glyphs
//   without pixels (the space) advance but place no quad. A base followed
//   by Thai combining marks is drawn with the first of its context glyphs
//   whose codes are exactly those marks. Lines are the face's line height
//   (plus both line-height offsets) apart, times its line-height factor.
// - Failures that raise: a missing description asset, a description that
//   none of the line separators splits into two lines, a page without
//   pixels (FrameworkException, naming the path); GetCapitalHeight of a
//   face without "M" (KeyNotFoundException).
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Text/FontFace.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class BitmapFontFace final : public FontFace
{
public:
    using GlyphArray = quarn::Array<quarn::Ref<GlyphInfo>>;
    using GlyphTable = quarn::Dictionary<std::int32_t, quarn::Ref<GlyphInfo>>;
    using KerningArray = quarn::Array<quarn::Ref<KerningPair>>;

    static constexpr std::int32_t kGlyphTableCapacity = 127;
    // Kerning slots beyond the declared count.
    static constexpr std::int32_t kKerningSlack = 100;
    // The code whose glyph height is the capital height ("M").
    static constexpr std::int32_t kCapitalCode = 77;
    static constexpr std::int32_t kSpaceCode = 32;

    quarn::Ref<GlyphArray> glyphs;
    std::int32_t glyphCount = 0;
    quarn::Ref<GlyphTable> glyphsByCode;
    quarn::Ref<KerningArray> kernings;
    std::int32_t kerningCount = 0;
    quarn::Ref<KerningPair> defaultKerning;
    float lineHeight = 0.0f;
    std::int32_t textureWidth = 0;
    float descriptionScale = 1.0f;

    // Reads the description resource at descriptionPath for the region.
    BitmapFontFace(quarn::Ref<quarn::String> faceName, quarn::Ref<AtlasRegion> faceRegion,
                   quarn::Ref<quarn::String> descriptionPath, quarn::Ref<TextSpacing> faceSpacing, float faceOffsetX,
                   float faceOffsetY);
    // A face of the region without glyphs yet: ReadDescription fills it.
    BitmapFontFace(quarn::Ref<quarn::String> faceName, quarn::Ref<AtlasRegion> faceRegion,
                   quarn::Ref<TextSpacing> faceSpacing, float faceOffsetX, float faceOffsetY);

    // Loads the text asset and reads it for the region's atlas page.
    void LoadDescription(quarn::Ref<quarn::String> descriptionPath);
    // Reads a description's text for the region on a page of pageSize
    // pixels; descriptionPath names it in reports and exceptions.
    void ReadDescription(quarn::Ref<quarn::String> text, OmbraEngine::Vector2 pageSize,
                         quarn::Ref<quarn::String> descriptionPath);

    using FontFace::LayoutText;
    quarn::Ref<GlyphInfo> GetGlyph(std::int32_t code) override;
    quarn::Ref<LineArray> LayoutText(quarn::Ref<quarn::String> text, quarn::Ref<TextSpacing> labelSpacing,
                                     std::int32_t rightToLeft) override;
    float GetCapitalHeight() override;
    float get_LineHeight() { return lineHeight; }
    // The kerning from code `first` to `second`: the last stored pair of the
    // two, else the default pair's.
    float GetKerningAmount(std::int32_t first, std::int32_t second);

    // The face's kerning table as one layout reads it: valid while the face
    // keeps its kerning array and count (a layout changes neither).
    struct KerningTable
    {
        const std::uint32_t* keys;
        const float* amounts;
        std::uint32_t mask;
        float none;

        float Find(std::int32_t first, std::int32_t second) const;
    };
    KerningTable GetKerningTable();
    // GetGlyph as one layout asks it, once per character: codes below
    // kDirectCodes from a table by code, made on first use for the glyph
    // table it was made from (ReadDescription makes a new one); valid while
    // the face keeps that glyph table.
    static constexpr std::int32_t kDirectCodes = 0x180;
    struct GlyphLookup
    {
        BitmapFontFace* face;
        const quarn::Ref<GlyphInfo>* direct;

        quarn::Ref<GlyphInfo> Find(std::int32_t code) const
        {
            return code >= 0 && code < kDirectCodes ? direct[code] : face->GetGlyph(code);
        }
        // The glyph of a code below kDirectCodes, or null: no reference made.
        const quarn::Ref<GlyphInfo>* FindDirect(std::int32_t code) const
        {
            return code >= 0 && code < kDirectCodes ? &direct[code] : nullptr;
        }
    };
    GlyphLookup GetGlyphLookup();

    QUARN_CLASS("Game", BitmapFontFace, FontFace);

private:
    // The kerning pairs of UTF-16 codes by code pair: an open-addressed table
    // (keys, amounts, a power-of-two size), made on first use for the
    // kerning array and count it was made from. Layout asks it once per
    // glyph; pairs of other codes are looked up in the array itself.
    void IndexKernings();

    quarn::Ref<quarn::Array<std::uint32_t>> m_KerningKeys;
    quarn::Ref<quarn::Array<float>> m_KerningAmounts;
    quarn::Ref<KerningArray> m_KerningIndexSource;
    std::int32_t m_KerningIndexCount = 0;
    quarn::Ref<GlyphArray> m_DirectGlyphs;
    quarn::Ref<GlyphTable> m_DirectGlyphsSource;
    std::int32_t m_DirectGlyphsCount = 0;
};

}  // namespace Game
