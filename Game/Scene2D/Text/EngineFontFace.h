#pragma once
// EngineFontFace: a font face over an engine Font loaded from resources,
// whose glyphs the engine renders on demand into the font's own texture.
// The face registers that texture as a single-region atlas named like the
// font resource, and keeps the labels that use it: when a label joins or
// changes its text, or the engine rebuilds the font texture (which moves
// glyphs inside it), the face goes dirty, and at the framework's next update
// it requests all its labels' characters in one call and lays every label
// out again.
//
// Contract:
// - Glyphs are requested and read at (int)(size × sizeMultiplier) and their
//   metrics divided by sizeMultiplier again, so they are rasterised at twice
//   the drawn size.
// - The face listens to the engine's font-texture-rebuilt event and to the
//   framework's update signal from its construction until Unsubscribe (the
//   registry's RemoveFont calls it), so a removed face is not kept alive by
//   them and stops requesting characters. A construction that fails leaves
//   nothing subscribed.
// - Layout (LayoutText, in the frame of TextLayout.h, at most 10 lines):
//   the text is shaped (ArabicShaper) and its characters requested first.
//   Lines are the face's size plus twice the label's line-height offset
//   apart. A character the font lacks takes the place and advance of a
//   space. Letter spacing (the label's plus the face's) goes before every
//   glyph but the first of a line, Thai and Arabic or CJK glyphs and the
//   glyph after one of these. Every character gets a quad, whose glyph
//   carries the engine glyph's texture corners moved inwards (upright
//   glyphs half a texel across and 1.5 texels down and up, trimmed by half a
//   unit on each side; glyphs stored flipped by their own set), so the
//   label's one-texel-larger quad samples no neighbour.
// - A missing font resource raises FrameworkException naming it; a resource
//   of another class, InvalidCastException.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Text/FontFace.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"
#include "ScriptingApi/Rendering/Font.h"

namespace Game
{

class EngineFontFace final : public FontFace
{
public:
    using LabelList = quarn::List<quarn::Ref<LabelNode>>;
    using UpdateHandler = quarn::Delegate<void()>;

    static inline float sizeMultiplier = 2.0f;

    quarn::Ref<OmbraEngine::Font> font;
    std::int32_t size = 0;
    std::int32_t style = 0;  // engine font style: 0 normal, 1 bold
    quarn::Ref<LabelList> labels = quarn::New<LabelList>();
    bool dirty = false;

    EngineFontFace(quarn::Ref<quarn::String> faceName, quarn::Ref<quarn::String> fontResource, std::int32_t faceSize,
                   std::int32_t faceStyle, quarn::Ref<TextSpacing> faceSpacing, float faceOffsetX, float faceOffsetY);

    void RequestCharacters(quarn::Ref<quarn::String> text) override;
    void AddLabel(quarn::Ref<LabelNode> label) override;
    void RemoveLabel(quarn::Ref<LabelNode> label) override;
    void LabelTextChanged(quarn::Ref<LabelNode> label) override;
    quarn::Ref<GlyphInfo> GetGlyph(std::int32_t code) override;
    using FontFace::LayoutText;
    quarn::Ref<LineArray> LayoutText(quarn::Ref<quarn::String> text, quarn::Ref<TextSpacing> labelSpacing,
                                     std::int32_t rightToLeft) override;
    float GetCapitalHeight() override;

    void OnFontTextureRebuilt(quarn::Ref<OmbraEngine::Font> rebuilt);
    void RefreshLabels();
    // (ascent × r, r, size) with r = the font's size ÷ the face's size.
    OmbraEngine::Vector3 GetVerticalMetrics();
    // Stops listening to the font-texture event and the framework's update.
    void Unsubscribe();

    // Moves a laid-out glyph's texture corners inwards on a w x h font
    // texture: upright (its top corners' x differ) half a texel across and
    // 1.5 texels down and up; stored flipped, by the flipped set (the
    // texture's axes swapped). The trim of the glyph's box on each side:
    // 0.5 upright, 0 flipped.
    static float TrimGlyphCorners(GlyphInfo& glyph, float w, float h);

    // The size glyphs are requested and read at.
    std::int32_t RequestSize() const { return static_cast<std::int32_t>(static_cast<float>(size) * sizeMultiplier); }

    QUARN_CLASS("Game", EngineFontFace, FontFace);

private:
    quarn::Ref<OmbraEngine::Font::TextureRebuiltHandler> m_RebuiltHandler;
    quarn::Ref<UpdateHandler> m_UpdateHandler;
};

}  // namespace Game
