/*
 * Draws one atlas region as a single quad inside a render layer shared with other drawables. The
 * public constructors meet in Construct, which sets the facet key and works out the quad's corners
 * around the anchor. Later changes mostly just set dirty flags; Redraw settles these, recomputing
 * tint and corners where needed, and then lets FillLayer write the four vertices into the layer's
 * arrays. FillLayer does nothing until the node is on stage and has been given an element range.
 */
#include "Game/Scene2D/SpriteNode.h"

#include "Game/Scene2D/Atlas.h"
#include "Game/Scene2D/AtlasRegistry.h"
#include "Game/Scene2D/FacetType.h"
#include "Game/Scene2D/RenderLayer.h"
#include "Game/Scene2D/SceneFramework.h"
#include "Game/Scene2D/SceneShader.h"

namespace Game
{

using OmbraEngine::Rect;
using OmbraEngine::Vector2;
using quarn::Ref;

namespace
{

Ref<AtlasRegion> FindFrameworkRegion(const Ref<quarn::String>& regionName)
{
    Ref<AtlasRegistry> atlases = SceneFramework::Atlases;
    if (!atlases)
        quarn::Throw<quarn::NullReferenceException>();
    return atlases->FindRegion(regionName);
}

}  // namespace

void SpriteNode::QuarnDescribe(quarn::ClassBuilder<SpriteNode>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_STATIC_FIELD(defaultAnchorX);
    QUARN_STATIC_FIELD(defaultAnchorY);
    QUARN_FIELD(colour);
    QUARN_FIELD(alphaColour);
    QUARN_FIELD(localCorners);
    QUARN_FIELD(anchorX);
    QUARN_FIELD(anchorY);
    QUARN_FIELD(localRect);
    QUARN_FIELD(textureRect);
    QUARN_FIELD(needsRefill);
    QUARN_FIELD(localCornersDirty);
    QUARN_METHOD(get_Color);
    QUARN_METHOD(set_Color);
    QUARN_METHOD(get_Width);
    QUARN_METHOD(set_Width);
    QUARN_METHOD(get_Height);
    QUARN_METHOD(set_Height);
    QUARN_METHOD(get_AnchorX);
    QUARN_METHOD(set_AnchorX);
    QUARN_METHOD(get_AnchorY);
    QUARN_METHOD(set_AnchorY);
    QUARN_METHOD(get_Anchor);
    QUARN_METHOD(set_Anchor);
    QUARN_METHOD(get_LocalRect);
    QUARN_METHOD(get_TextureRect);
    QUARN_METHOD(get_Bounds);
    QUARN_METHOD(set_Bounds);
    QUARN_METHOD(HandleElementChanged, MethodFlags::Virtual);
    QUARN_METHOD(UpdateLocalGeometry, MethodFlags::Virtual);
    QUARN_METHOD(Redraw, MethodFlags::Virtual);
    QUARN_METHOD(FillLayer);
}

// The other constructors delegate here first, so the four-corner array exists before Construct
// reaches UpdateLocalGeometry, which overwrites it in place.
SpriteNode::SpriteNode()
    : colour(SceneFramework::defaultColor), alphaColour(SceneFramework::defaultColor),
      localCorners(quarn::Array<Vector2>::New(4))
{
}

SpriteNode::SpriteNode(Ref<quarn::String> regionName, std::int32_t renderGroup, std::int32_t engineLayer) : SpriteNode()
{
    Construct(FindFrameworkRegion(regionName), nullptr, renderGroup, engineLayer);
}

SpriteNode::SpriteNode(Ref<quarn::String> regionName, Ref<SceneShader> shader, std::int32_t renderGroup,
                       std::int32_t engineLayer)
    : SpriteNode()
{
    Construct(FindFrameworkRegion(regionName), shader, renderGroup, engineLayer);
}

SpriteNode::SpriteNode(Ref<AtlasRegion> region, std::int32_t renderGroup, std::int32_t engineLayer) : SpriteNode()
{
    Construct(region, nullptr, renderGroup, engineLayer);
}

SpriteNode::SpriteNode(Ref<AtlasRegion> region, Ref<SceneShader> shader, std::int32_t renderGroup,
                       std::int32_t engineLayer)
    : SpriteNode()
{
    Construct(region, shader, renderGroup, engineLayer);
}

// Runs inside a constructor, so the calls below reach SpriteNode's own versions even when a
// derived object is being built.
void SpriteNode::Construct(Ref<AtlasRegion> region, Ref<SceneShader> shader, std::int32_t renderGroup,
                           std::int32_t engineLayer)
{
    if (!region)
        quarn::Throw<quarn::NullReferenceException>();
    if (!shader)
        shader = SceneShader::defaultShader;
    element = region;
    // The quad facet type and the element count of 1 go together: they reserve exactly the four
    // vertices FillLayer writes.
    key = FacetKey(FacetType::quadType, shader, region->atlas, engineLayer, nullptr);
    group = renderGroup;
    elementCount = 1;
    facetInitialised = true;
    HandleElementChanged();
    // Makes the first Redraw compute alphaColour from colour and the inherited alpha.
    alphaDirty = true;
    UpdateLocalGeometry();
}

void SpriteNode::set_Color(OmbraEngine::Color32 value)
{
    StoreTint(colour, value);
}

void SpriteNode::set_Width(float value)
{
    // Size is stored as a scale of the untrimmed width: for a region 64 wide, setting 96 gives a
    // scaleX of 1.5.
    scaleX = value / textureRect.width;
    matrixDirty = true;
}

void SpriteNode::set_Height(float value)
{
    scaleY = value / textureRect.height;
    matrixDirty = true;
}

void SpriteNode::set_AnchorX(float value)
{
    if (value == anchorX)
        return;
    anchorX = value;
    // Leaves the corner work to Redraw, so changing both anchors needs just one recomputation.
    localCornersDirty = true;
    Invalidate(true);
}

void SpriteNode::set_AnchorY(float value)
{
    if (value == anchorY)
        return;
    anchorY = value;
    localCornersDirty = true;
    Invalidate(true);
}

void SpriteNode::set_Anchor(Vector2 value)
{
    set_AnchorX(value.x);
    set_AnchorY(value.y);
}

// Uses the untrimmed rectangle with scale and position only. A textureRect of (-32, -16, 64, 32)
// at scale 2 and position (100, 50) gives (36, 18, 128, 64).
Rect SpriteNode::get_Bounds()
{
    return Rect(textureRect.x * scaleX + x, textureRect.y * scaleY + y, textureRect.width * scaleX,
                textureRect.height * scaleY);
}

void SpriteNode::set_Bounds(Rect /*value*/)
{
    quarn::Throw<quarn::NotSupportedException>();
}

void SpriteNode::HandleElementChanged()
{
    localCornersDirty = true;
    UpdateLocalGeometry();
    Invalidate(true);
}

// Without an element the old rectangles and corners stay as they are.
void SpriteNode::UpdateLocalGeometry()
{
    localCornersDirty = false;
    if (!element)
        return;
    const float w = element->sourceSize.x;
    const float h = element->sourceSize.y;
    const Rect trim = element->sourceRect;
    textureRect = Rect(-anchorX * w, -anchorY * h, w, h);
    // The trim rectangle counts y down from the top, local space counts it up. A 100 by 80 source
    // with anchors 0.5 and trim (10, 5, 60, 40) gives x = -50 + 10 = -40 and y = -40 + 80 - 5 - 40
    // = -5, so the top edge is at 35.
    localRect = Rect(textureRect.x + trim.x, textureRect.y + h - trim.y - trim.height, trim.width, trim.height);
    // Corners run clockwise from the top left; FillLayer pairs them with the region's uvs by
    // index.
    const float left = localRect.x;
    const float right = localRect.x + localRect.width;
    const float bottom = localRect.y;
    const float top = localRect.y + localRect.height;
    (*localCorners)[0] = Vector2(left, top);
    (*localCorners)[1] = Vector2(right, top);
    (*localCorners)[2] = Vector2(right, bottom);
    (*localCorners)[3] = Vector2(left, bottom);
    needsRefill = true;
}

void SpriteNode::Redraw(bool forceDirty, bool updateDepth, bool forceAlpha)
{
    redrawPending = false;
    // Both flags are read before UpdateDepthMatrixAlpha, so the choices below rest on what was
    // pending when Redraw began.
    const bool moved = matrixDirty;
    const bool faded = alphaDirty;
    UpdateDepthMatrixAlpha(forceDirty, updateDepth, forceAlpha);
    needsRefill = needsRefill || moved || forceDirty || (onStage && IsKeyDirty());
    if (faded || forceAlpha || forceDirty)
    {
        needsRefill = true;
        alphaColour = WithConcatenatedAlpha(colour);
    }
    // Must come before the needsRefill test, because UpdateLocalGeometry sets that flag and the
    // new corners would otherwise miss this redraw.
    if (localCornersDirty)
        UpdateLocalGeometry();
    if (needsRefill)
        FillLayer();
}

void SpriteNode::FillLayer()
{
    // Returning here keeps needsRefill set, so the pending fill happens once the node has its
    // place in a layer.
    if (!onStage || firstElement == -1)
        return;
    if (!layer || !layer->buffers)
        quarn::Throw<quarn::NullReferenceException>();
    needsRefill = false;
    // The layer uploads uvs only if a drawable has asked for them.
    layer->uvsUsed = true;
    auto& vertices = *layer->GetVertices();
    auto& uvs = *layer->GetUVs();
    auto& colours = *layer->GetColours();
    const std::int32_t first = 4 * firstElement;
    // Element 3 covers vertices 12 to 15 and fits an array of 16; element 4 would end at 20 and is
    // skipped.
    if (first < 0 || first + 4 > vertices.Length())
        return;
    const Vector2 cornerUvs[4] = {element->uvTopLeft, element->uvTopRight, element->uvBottomRight,
                                  element->uvBottomLeft};
    Matrix2D& m = *concatenatedMatrix;
    for (std::int32_t k = 0; k < 4; ++k)
    {
        const Vector2 corner = (*localCorners)[k];
        m.TransformPointInto(vertices[first + k], corner.x, corner.y, 0.0f);
        uvs[first + k] = cornerUvs[k];
        colours[first + k] = alphaColour;
    }
    // Positions, uvs and colours were all rewritten, and the layer uploads only what is marked as
    // changed.
    layer->MarkAllChanged();
}

}  // namespace Game
