#pragma once
// LabelNode: the drawable text of the scene graph: a font face, a text and
// its direction, spacing, colour and anchors, the lines the face laid the
// text out into, and one quad per placed glyph in the render layer of its
// facet key (the face region's atlas).
//
// What a label is to its face so far: the face the label was made with
// (its region is the label's element), the text and direction the face lays
// out, and BuildQuads, which lays the text out again and takes the number
// of placed glyphs as its element count. A face that keeps its labels (the
// engine-font face) calls BuildQuads when the glyphs moved in its texture.
// Alignment, the text rectangle and the vertices come with the label's
// drawing.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/FacetNode.h"
#include "Game/Scene2D/Text/LetterQuad.h"
#include "Game/Scene2D/Text/TextSpacing.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class FontFace;

class LabelNode : public FacetElementNode
{
public:
    using LineArray = quarn::Array<LetterQuadLine>;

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

    quarn::Ref<quarn::String> get_Text() { return text; }
    std::int32_t get_RightToLeft() { return rightToLeft; }
    quarn::Ref<FontFace> get_Font() { return font; }
    quarn::Ref<LineArray> get_Lines() { return lines; }

    // Lays the text out with the face: the lines, and the element count (the
    // placed glyphs of every line); a label on a stage whose count changed
    // dirties its key so it is placed again.
    void BuildQuads();

    QUARN_CLASS("Game", LabelNode, FacetElementNode);
};

}  // namespace Game
