#pragma once
// LabelNode: the drawable text of the scene graph: a font face, a text and
// its direction, spacing, colour and anchors, the lines the face laid the
// text out into, and one quad per placed glyph in the render layer of its
// facet key (the face region's atlas), batched with the sprites of that
// atlas.
//
// Contract:
// - A text change lays the text out at once (BuildQuads): the lines, the
//   element count (the placed glyphs of every line; a label on a stage whose
//   count changed dirties its key, so it is placed again), the corners and
//   textRect. The same text and direction again with lines there does
//   nothing. The vertices are written at the stage's next redraw.
// - Alignment: each line is shifted on its own by its width × anchorX, the
//   whole text by its height × anchorY (y measured from the lowest line
//   bottom), plus the face's offsets; textRect is the rectangle the aligned
//   lines cover, the face offsets not in it. Anchor changes are applied at
//   the next redraw or GetTextRect. Alignment 0, 1, 2 is anchorX 0.5, 0, 1;
//   other values are ignored; reading it gives 3 for any other anchorX.
// - Drawing: every glyph quad one unit larger on each side than its box and
//   its uvs one texel out, all four vertices in alphaColor (the colour at
//   the node's opacity), through the node's matrix in stage space, or its
//   local matrix when the key has a transform node (the layer follows that
//   node). Pixel snapping (transform-node keys only) moves each line so
//   that its first vertex lands on a whole display pixel (ties to even).
//   A label refills when its text, corners, colour or opacity changed, when
//   it moved, when a container moved (not for transform-node keys, whose
//   vertices do not depend on it) or when its key is dirty. It never writes
//   more quads than its placed element range holds.
// - set_Font (a face other than the current one) moves the label to the new
//   face's key and clears its text and lines: the caller sets the text
//   again. On a stage the old key is dirtied, so the old glyphs go.
// - An engine-font face keeps the labels on a stage that use it and lays
//   them out again when its texture changed (EngineFontFace.h).
// - A null text with a face raises NullReferenceException (set_Text before
//   it changes anything, the constructor from layout); a label
//   without a face lays nothing out. Reading boundsRect always raises.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Batching/FacetNode.h"
#include "Game/Scene2D/Text/LetterQuad.h"
#include "Game/Scene2D/Text/TextSpacing.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class FontFace;
class LocaleInfo;

class LabelNode : public FacetElementNode
{
public:
    using LineArray = quarn::Array<LetterQuadLine>;

    // The alignments a label's anchorX stands for.
    static constexpr std::int32_t kAlignCentre = 0;
    static constexpr std::int32_t kAlignLeft = 1;
    static constexpr std::int32_t kAlignRight = 2;
    static constexpr std::int32_t kAlignOther = 3;

    // The spacing of labels made without one (both offsets 0), made on first
    // use by DefaultSpacing; the anchor labels start with.
    static inline quarn::Ref<TextSpacing> defaultSpacing;
    static inline OmbraEngine::Vector2 defaultAnchor{0.5f, 0.5f};

    quarn::Ref<FontFace> font;
    quarn::Ref<quarn::String> text;
    std::int32_t rightToLeft = 0;
    OmbraEngine::Color32 colour;
    OmbraEngine::Color32 alphaColor;
    quarn::Ref<LineArray> lines;
    bool needsFill = false;
    float anchorX = 0.5f;
    float anchorY = 0.5f;
    bool needsLayout = false;
    bool textRectDirty = false;
    bool pixelSnap = false;
    OmbraEngine::Rect textRect;
    quarn::Ref<TextSpacing> spacing;

    // With a face the label's element is the face's region, its key the
    // quad type with the default shader on the region's atlas, and the text
    // is laid out at once; without one only the group and a key without an
    // atlas are set.
    LabelNode(quarn::Ref<FontFace> face, quarn::Ref<quarn::String> labelText, quarn::Ref<TextSpacing> labelSpacing,
              std::int32_t direction, std::int32_t renderGroup, std::int32_t engineLayer,
              quarn::Ref<SceneNode> transformNode);
    LabelNode(quarn::Ref<FontFace> face, quarn::Ref<quarn::String> labelText, std::int32_t direction,
              std::int32_t renderGroup, std::int32_t engineLayer, quarn::Ref<SceneNode> transformNode);

    static quarn::Ref<TextSpacing> DefaultSpacing();

    // ---- Text ----
    quarn::Ref<quarn::String> get_Text() { return text; }
    std::int32_t get_RightToLeft() { return rightToLeft; }
    void set_Text(quarn::Ref<quarn::String> value, std::int32_t direction);
    // The text in the locale's direction.
    void SetLocalizedText(quarn::Ref<LocaleInfo> locale, quarn::Ref<quarn::String> value);
    quarn::Ref<quarn::String> ToString() override;

    // ---- Anchors, alignment, colour, snapping ----
    float get_AnchorX() { return anchorX; }
    void set_AnchorX(float value);
    float get_AnchorY() { return anchorY; }
    void set_AnchorY(float value);
    OmbraEngine::Vector2 get_Anchor() { return OmbraEngine::Vector2(anchorX, anchorY); }
    void SetAnchor(float x, float y);
    void SetAnchor(OmbraEngine::Vector2 anchor);
    std::int32_t get_Alignment();
    void set_Alignment(std::int32_t alignment);
    OmbraEngine::Color32 get_Color() { return colour; }
    void set_Color(OmbraEngine::Color32 value);
    bool get_PixelSnap() { return pixelSnap; }
    void set_PixelSnap(bool value);

    // ---- Face and layout ----
    quarn::Ref<FontFace> get_Font() { return font; }
    // A null face raises NullReferenceException.
    void set_Font(quarn::Ref<FontFace> face);
    quarn::Ref<LineArray> get_Lines() { return lines; }
    // textRect, after a pending layout or offset update.
    OmbraEngine::Rect GetTextRect();
    // Replaced by textRect: always raises.
    OmbraEngine::Rect get_boundsRect();

    // Lays the text out with the face: the lines, the element count and a
    // dirty key when it changed on a stage, then the offsets.
    void BuildQuads();
    // The lines' corners aligned to the anchors and the face offsets, and
    // textRect.
    void UpdateTextRect();
    // Writes the label's quads into its layer (on a stage and placed only).
    void FillVertices();

    // ---- The scene graph's operations ----
    void UpdateLocalGeometry() override;
    void Redraw(bool forceDirty, bool updateDepth, bool forceAlpha) override;
    void HandleAddedToStage() override;
    void HandleRemovedFromStage() override;

    QUARN_CLASS("Game", LabelNode, FacetElementNode);

private:
    void StoreAnchor(float& anchor, float value);
};

}  // namespace Game
