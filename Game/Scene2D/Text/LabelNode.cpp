/*
 * Turns a text into coloured, textured quads in a render layer in three stages, each with its own
 * dirty flag. BuildQuads has the face lay the text out into lines and counts their quads, then
 * always ends in UpdateTextRect, which aligns the quad corners and sets needsFill. Redraw later
 * calls FillVertices, which copies those corners through a matrix into the layer's shared arrays.
 * A setter therefore marks only the earliest stage it affects: text starts at layout, anchors at
 * alignment, pixel snapping at the fill. Stage entry and exit, and a change of face, keep the
 * face's list of labels in step.
 */
#include "Game/Scene2D/Text/LabelNode.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/Foundation/ColourAlpha.h"
#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Batching/RenderLayer.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/FontFace.h"

// Sections: construction - text - anchors, colour, face - layout and
// offsets - drawing - stage entry and exit.

namespace Game
{

using OmbraEngine::Rect;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using quarn::Ref;

void LabelNode::QuarnDescribe(quarn::ClassBuilder<LabelNode>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_STATIC_FIELD(defaultSpacing);
    QUARN_STATIC_FIELD(defaultAnchor);
    QUARN_FIELD(font);
    QUARN_FIELD(text);
    QUARN_FIELD(rightToLeft);
    QUARN_FIELD(colour);
    QUARN_FIELD(alphaColor);
    QUARN_FIELD(lines);
    QUARN_FIELD(needsFill);
    QUARN_FIELD(anchorX);
    QUARN_FIELD(anchorY);
    QUARN_FIELD(needsLayout);
    QUARN_FIELD(textRectDirty);
    QUARN_FIELD(pixelSnap);
    QUARN_FIELD(textRect);
    QUARN_FIELD(spacing);
    QUARN_METHOD(DefaultSpacing);
    QUARN_METHOD(get_Text);
    QUARN_METHOD(get_RightToLeft);
    QUARN_METHOD(set_Text);
    QUARN_METHOD(SetLocalizedText);
    QUARN_METHOD_AS("ToString", &LabelNode::ToString);
    QUARN_METHOD(get_AnchorX);
    QUARN_METHOD(set_AnchorX);
    QUARN_METHOD(get_AnchorY);
    QUARN_METHOD(set_AnchorY);
    QUARN_METHOD(get_Anchor);
    // SetAnchor is overloaded, so the cast picks which of the two member functions is registered.
    QUARN_METHOD_AS("SetAnchor", static_cast<void (LabelNode::*)(float, float)>(&LabelNode::SetAnchor));
    QUARN_METHOD_AS("SetAnchor", static_cast<void (LabelNode::*)(Vector2)>(&LabelNode::SetAnchor));
    QUARN_METHOD(get_Alignment);
    QUARN_METHOD(set_Alignment);
    QUARN_METHOD(get_Color);
    QUARN_METHOD(set_Color);
    QUARN_METHOD(get_PixelSnap);
    QUARN_METHOD(set_PixelSnap);
    QUARN_METHOD(get_Font);
    QUARN_METHOD(set_Font);
    QUARN_METHOD(get_Lines);
    QUARN_METHOD(GetTextRect);
    QUARN_METHOD(get_boundsRect);
    QUARN_METHOD(BuildQuads);
    QUARN_METHOD(UpdateTextRect);
    QUARN_METHOD(FillVertices);
    QUARN_METHOD(UpdateLocalGeometry, MethodFlags::Virtual);
    QUARN_METHOD(Redraw, MethodFlags::Virtual);
    QUARN_METHOD(HandleAddedToStage, MethodFlags::Virtual);
    QUARN_METHOD(HandleRemovedFromStage, MethodFlags::Virtual);
}

// --- construction ------------------------------------------------------------------

LabelNode::LabelNode(Ref<FontFace> face, Ref<quarn::String> labelText, Ref<TextSpacing> labelSpacing,
                     std::int32_t direction, std::int32_t renderGroup, std::int32_t engineLayer,
                     Ref<SceneNode> transformNode)
    : colour(SceneFramework::defaultColor), alphaColor(SceneFramework::defaultColor), anchorX(defaultAnchor.x),
      anchorY(defaultAnchor.y)
{
    // These fields must be set before BuildQuads runs at the end, since layout reads the face,
    // text, spacing and direction.
    font = face;
    text = labelText;
    spacing = labelSpacing;
    rightToLeft = direction;
    if (!face)
    {
        // Without a face there is no region to take an atlas from, so element stays unset and
        // neither Init nor layout runs.
        group = renderGroup;
        key = FacetKey(FacetType::quadType, SceneShader::defaultShader, nullptr, engineLayer, transformNode);
        return;
    }
    element = face->get_Region();
    Init(renderGroup,
         FacetKey(FacetType::quadType, SceneShader::defaultShader, element->atlas, engineLayer, transformNode), 0);
    BuildQuads();
}

LabelNode::LabelNode(Ref<FontFace> face, Ref<quarn::String> labelText, std::int32_t direction, std::int32_t renderGroup,
                     std::int32_t engineLayer, Ref<SceneNode> transformNode)
    : LabelNode(face, labelText, DefaultSpacing(), direction, renderGroup, engineLayer, transformNode)
{
}

Ref<TextSpacing> LabelNode::DefaultSpacing()
{
    // Every label made without a spacing holds this same object, so changing its values affects
    // the next layout of all of them.
    if (!defaultSpacing)
        defaultSpacing = quarn::New<TextSpacing>(0.0f, 0.0f);
    return defaultSpacing;
}

// --- text --------------------------------------------------------------------------

void LabelNode::set_Text(Ref<quarn::String> value, std::int32_t direction)
{
    // Refused before anything changes: the label keeps its text and lines.
    if (!value && font)
        quarn::Throw<quarn::NullReferenceException>("A label's text is null");
    // The face is told while the label still holds its old text, and only when the characters
    // differ; a change of direction alone does not notify it.
    const bool sameText = quarn::String::Equals(value.Get(), text.Get());
    if (!sameText && font)
        font->LabelTextChanged(this);
    // Missing lines force a layout even for an equal text, so a label that has never been laid out
    // is not skipped.
    if (sameText && direction == rightToLeft && lines)
        return;
    text = value;
    rightToLeft = direction;
    needsLayout = true;
    Invalidate(true);
    BuildQuads();
}

void LabelNode::SetLocalizedText(Ref<LocaleInfo> locale, Ref<quarn::String> value)
{
    set_Text(value, locale->IsRightToLeft() ? 1 : 0);
}

Ref<quarn::String> LabelNode::ToString()
{
    return quarn::String::Concat(quarn::Str("LabelNode: "), text);
}

// --- anchors, colour, face ------------------------------------------------------------

void LabelNode::StoreAnchor(float& anchor, float value)
{
    // An unchanged coordinate costs nothing. A changed one only makes the alignment stale: the
    // lines stay valid, so the face does not have to lay the text out again.
    if (value == anchor)
        return;
    anchor = value;
    textRectDirty = true;
    Invalidate(true);
}

void LabelNode::set_AnchorX(float value)
{
    StoreAnchor(anchorX, value);
}

void LabelNode::set_AnchorY(float value)
{
    StoreAnchor(anchorY, value);
}

void LabelNode::SetAnchor(float x, float y)
{
    StoreAnchor(anchorX, x);
    StoreAnchor(anchorY, y);
}

void LabelNode::SetAnchor(Vector2 anchor)
{
    SetAnchor(anchor.x, anchor.y);
}

std::int32_t LabelNode::get_Alignment()
{
    // Exact comparison works because 0, 0.5 and 1 have exact float values. An anchor of 0.49 reads
    // as kAlignOther, not as centre.
    if (anchorX == 0.5f)
        return kAlignCentre;
    if (anchorX == 0.0f)
        return kAlignLeft;
    if (anchorX == 1.0f)
        return kAlignRight;
    return kAlignOther;
}

void LabelNode::set_Alignment(std::int32_t alignment)
{
    static constexpr float kAnchorXByAlignment[] = {0.5f, 0.0f, 1.0f};
    // The range test also guards the table index. Alignment 2 gives anchorX 1, while kAlignOther
    // leaves the anchor alone, so writing back an alignment just read never moves the label.
    if (alignment >= kAlignCentre && alignment <= kAlignRight)
        set_AnchorX(kAnchorXByAlignment[alignment]);
}

void LabelNode::set_Color(OmbraEngine::Color32 value)
{
    StoreTint(colour, value);
}

void LabelNode::set_PixelSnap(bool value)
{
    if (value == pixelSnap)
        return;
    pixelSnap = value;
    // Snapping is applied while vertices are written, so the corners and textRect stay valid and
    // only a refill is needed.
    needsFill = true;
    Invalidate(true);
}

void LabelNode::set_Font(Ref<FontFace> face)
{
    if (!face)
        quarn::Throw<quarn::NullReferenceException>();
    if (face == font)
        return;
    // The label must leave the old face's list before font is overwritten, because that reference
    // is the only way back to the list from here.
    if (font && onStage)
    {
        font->RemoveLabel(this);
        // Also for a face of the same atlas: the old glyphs must leave the
        // layer, whatever the next text's count.
        MarkKeyDirty();
    }
    font = face;
    element = face->get_Region();
    // The group, engine layer and transform node carry over from the current key; only the atlas
    // follows the new face.
    Init(group, FacetKey(FacetType::quadType, SceneShader::defaultShader, element->atlas, key.layer, key.transformNode),
         0);
    // The old face's lines mean nothing to the new one: the caller sets the
    // text again.
    text = nullptr;
    lines = nullptr;
    if (onStage)
        face->AddLabel(this);
}

Rect LabelNode::GetTextRect()
{
    // BuildQuads already refreshes the rectangle and clears textRectDirty, so the second test does
    // not repeat the work after a layout.
    if (needsLayout)
        BuildQuads();
    if (textRectDirty)
        UpdateTextRect();
    return textRect;
}

Rect LabelNode::get_boundsRect()
{
    quarn::Throw<quarn::Exception>("LabelNode.boundsRect is obsolete: use textRect");
}

// --- layout and offsets ------------------------------------------------------------

void LabelNode::BuildQuads()
{
    needsLayout = false;
    // With a face the text must not be null, which after set_Font means that set_Text has to come
    // before the next layout. Without a face the existing lines are kept and counted.
    if (font)
    {
        if (!text)
            quarn::Throw<quarn::NullReferenceException>("A label's text is null");
        lines = font->LayoutText(text, spacing, rightToLeft);
    }
    // The element count is the sum of placed quads, not of array slots: lines with 5 and 3 quads
    // give 8 elements, or 32 vertices.
    std::int32_t count = 0;
    if (lines)
        for (std::int32_t i = 0; i < lines->Length(); ++i)
            count += (*lines)[i].quadCount;
    // An equal count keeps the range the label already has in its layer, and the refill requested
    // by UpdateTextRect is enough. A different count needs a new placement, which the dirty key
    // requests.
    if (count != elementCount)
    {
        elementCount = count;
        if (onStage)
            MarkKeyDirty();
    }
    UpdateTextRect();
}

void LabelNode::UpdateLocalGeometry()
{
    BuildQuads();
}

void LabelNode::UpdateTextRect()
{
    textRectDirty = false;
    needsFill = true;
    // Leaving here also keeps the infinite start values below out of the result, since with no
    // line nothing would replace them.
    if (!lines || lines->Length() == 0)
    {
        textRect = Rect();
        return;
    }
    float minY = std::numeric_limits<float>::infinity();
    float maxY = -std::numeric_limits<float>::infinity();
    for (std::int32_t i = 0; i < lines->Length(); ++i)
    {
        minY = std::min(minY, (*lines)[i].bounds.get_yMin());
        maxY = std::max(maxY, (*lines)[i].bounds.get_yMax());
    }
    const float height = maxY - minY;
    // With lines spanning y -44 to 0 and anchorY 0.5, shiftY is -44 + 22 = -22. Subtracting it
    // centres the text on the origin, from -22 to 22.
    const float shiftY = minY + height * anchorY;
    const float offsetX = font ? font->offsetX : 0.0f;
    const float offsetY = font ? font->offsetY : 0.0f;
    float left = std::numeric_limits<float>::infinity();
    float right = -std::numeric_limits<float>::infinity();
    for (std::int32_t i = 0; i < lines->Length(); ++i)
    {
        LetterQuadLine& line = (*lines)[i];
        // Each line is aligned on its own; where the layout put it does not count.
        const float shiftX = line.bounds.width * anchorX;
        LetterQuad* quads = line.quads->Data();
        for (std::int32_t q = 0; q < line.quadCount; ++q)
            quads[q].CalculateCornersWithOffset(offsetX - shiftX, offsetY - shiftY);
        // The union of the shifted lines: widths 100 and 60 at anchorX 0.5 span -50 to 50 and -30
        // to 30, so left is -50 and right is 50.
        left = std::min(left, -shiftX);
        right = std::max(right, line.bounds.width - shiftX);
    }
    textRect = Rect(left, minY - shiftY, right - left, height);
}

// --- drawing -----------------------------------------------------------------------

void LabelNode::Redraw(bool forceDirty, bool updateDepth, bool forceAlpha)
{
    if (!redrawPending)
        return;
    redrawPending = false;
    // Both flags are read before the update call, so the decisions below rest on what was pending
    // when the redraw began.
    const bool moved = matrixDirty;
    const bool faded = alphaDirty;
    UpdateDepthMatrixAlpha(forceDirty, updateDepth, forceAlpha);
    // A transform-node key's vertices are in its own local space: a moved
    // container does not change them.
    const bool followsNode = key.transformNode.Get() != nullptr;
    needsFill = needsFill || moved || (forceDirty && !followsNode) || IsKeyDirty();
    if (faded || forceAlpha || (forceDirty && !followsNode))
    {
        needsFill = true;
        alphaColor = MultiplyColourAlpha(colour, concatenatedAlpha);
    }
    // Alignment has to precede the fill: it rewrites the corners that FillVertices reads, and it
    // sets needsFill itself.
    if (textRectDirty)
        UpdateTextRect();
    if (needsFill)
        FillVertices();
}

namespace
{

// The step of a whole display pixel nearest to a coordinate: the move that
// puts it there (ties to the even pixel).
float SnapShift(float coordinate)
{
    // With 2 pixels per point, 10.3 becomes 20.6, rounds to 21 and lands on 10.5, a shift of 0.2.
    // Ties go to even because nearbyint follows the current rounding mode, whose default does
    // that.
    const float pixels = std::nearbyint(coordinate * SceneFramework::pixelsPerPoint);
    return pixels * SceneFramework::pointsPerPixel - coordinate;
}

// The point through the matrix, the translation first: (tx + x·a + y·c,
// ty + x·b + y·d, 0).
Vector3 Transformed(const Matrix2D& m, float x, float y)
{
    return Vector3(m.tx + x * m.a + y * m.c, m.ty + x * m.b + y * m.d, 0.0f);
}

}  // namespace

void LabelNode::FillVertices()
{
    // Returning before needsFill is cleared keeps the request alive, so a label that is not yet
    // placed is still filled by a later redraw.
    if (!onStage || firstElement == -1)
        return;
    if (!layer || !layer->buffers)
        quarn::Throw<quarn::NullReferenceException>();
    needsFill = false;
    layer->uvsUsed = true;
    auto& vertices = *layer->GetVertices();
    auto& uvs = *layer->GetUVs();
    auto& colours = *layer->GetColours();
    Ref<OmbraEngine::Texture2D> texture = element->atlas->texture;
    const float texelX = 1.0f / static_cast<float>(texture->get_width());
    const float texelY = 1.0f / static_cast<float>(texture->get_height());
    const bool followsNode = key.transformNode.Get() != nullptr;
    const Matrix2D& m = followsNode ? *localMatrix : *concatenatedMatrix;
    const bool snap = pixelSnap && followsNode;

    // Never past the range placed for the label's element count.
    const std::int32_t first = firstElement * 4;
    // Each element owns four consecutive vertices: firstElement 3 with 2 elements covers indices
    // 12 to 19, and end is 20. The array length caps this, and the inner loop stops before a quad
    // that would not fit whole.
    const std::int32_t end = std::min(first + elementCount * 4, vertices.Length());
    std::int32_t i = first;
    Vector3 snapShift;
    for (std::int32_t l = 0; lines && l < lines->Length(); ++l)
    {
        const LetterQuadLine& line = (*lines)[l];
        const LetterQuad* quads = line.quads->Data();
        for (std::int32_t q = 0; q < line.quadCount && i + 4 <= end; ++q, i += 4)
        {
            const LetterQuad& quad = quads[q];
            // The box grows by one unit before the matrix is applied, so a scaled node scales the
            // border too. A box 10 units wide is drawn from 12.
            vertices[i] = Transformed(m, quad.topLeft.x - 1.0f, quad.topLeft.y + 1.0f);
            vertices[i + 1] = Transformed(m, quad.topRight.x + 1.0f, quad.topRight.y + 1.0f);
            vertices[i + 2] = Transformed(m, quad.bottomRight.x + 1.0f, quad.bottomRight.y - 1.0f);
            vertices[i + 3] = Transformed(m, quad.bottomLeft.x - 1.0f, quad.bottomLeft.y - 1.0f);
            // The shift is taken once per line, from the already enlarged top-left corner, and
            // reused for the line's other quads. Snapping every glyph separately would change the
            // gaps between letters.
            if (snap && q == 0)
                snapShift = Vector3(SnapShift(vertices[i].x), SnapShift(vertices[i].y), 0.0f);
            for (std::int32_t k = 0; k < 4; ++k)
                vertices[i + k] = vertices[i + k] + snapShift;
            const GlyphInfo& glyph = *quad.charInfo;
            // The texel offsets point outwards like the position border. V grows upwards here, so
            // the top corners add texelY and the bottom ones subtract it.
            uvs[i] = glyph.uvTopLeft + Vector2(-texelX, texelY);
            uvs[i + 1] = glyph.uvTopRight + Vector2(texelX, texelY);
            uvs[i + 2] = glyph.uvBottomRight + Vector2(texelX, -texelY);
            uvs[i + 3] = glyph.uvBottomLeft + Vector2(-texelX, -texelY);
            for (std::int32_t k = 0; k < 4; ++k)
                colours[i + k] = alphaColor;
        }
    }
    layer->MarkAllChanged();
}

// --- stage entry and exit ----------------------------------------------------------

void LabelNode::HandleAddedToStage()
{
    // The early return keeps a repeated entry from registering the label with its face twice.
    if (onStage)
        return;
    FacetElementNode::HandleAddedToStage();
    if (font)
        font->AddLabel(this);
}

void LabelNode::HandleRemovedFromStage()
{
    if (!onStage)
        return;
    // Mirrors the entry: the base class leaves the stage first, then the face drops the label, so
    // the two calls to the face stay paired.
    FacetElementNode::HandleRemovedFromStage();
    if (font)
        font->RemoveLabel(this);
}

}  // namespace Game

QUARN_DEFINE(Game::LabelNode);
