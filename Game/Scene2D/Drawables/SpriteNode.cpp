/*
 * Draws an atlas region as a tinted quad in a batched render layer. Setters mark what changed; a
 * redraw updates matrix and alpha, then the tint and local corners where stale, and finally writes
 * four transformed vertices into the sprite's range of the layer. The virtual Redraw and the tree
 * walk's entry point share one template, which calls the sprite's methods directly when its exact
 * class is known. A sprite off stage or without a range keeps needsRefill set, so its quad is
 * written later.
 */
#include "Game/Scene2D/Drawables/SpriteNode.h"

#include "Game/Foundation/ColourAlpha.h"
#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Batching/RenderLayer.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/NodeWalk.h"

namespace Game
{

using OmbraEngine::Rect;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using quarn::Ref;

namespace
{

// A corner through the node's matrix, at z 0 (the arithmetic of
// Matrix2D::TransformPointInto).
Vector3 SpriteCornerAt(const Matrix2D& m, Vector2 corner)
{
    // With a = d = 2, b = c = 0 and a translation of (10, 5), corner (3, 4) lands at (16, 13).
    return Vector3(corner.x * m.a + corner.y * m.c + m.tx, corner.x * m.b + corner.y * m.d + m.ty, 0.0f);
}

// Does no range checks: the caller has to make sure that four elements exist behind each pointer.
void WriteSpriteQuad(const Matrix2D& m, const Vector2* corners, const Vector2* cornerUvs, OmbraEngine::Color32 colour,
                     Vector3* vertices, Vector2* uvs, OmbraEngine::Color32* colours)
{
    for (std::int32_t k = 0; k < 4; ++k)
    {
        vertices[k] = SpriteCornerAt(m, corners[k]);
        uvs[k] = cornerUvs[k];
        colours[k] = colour;
    }
}

// SpriteNode::FillLayer with the walk's cache.
void FillSprite(SpriteNode& sprite, WalkCache& cache)
{
    // A first element of -1 means that no range is assigned. Returning before needsRefill is
    // cleared keeps the fill due.
    if (!sprite.onStage || sprite.firstElement == -1)
        return;
    if (!sprite.layer)
        quarn::Throw<quarn::NullReferenceException>();
    // Each object is checked once and then read through a plain reference:
    // the same objects and errors as through the layer's getters.
    RenderLayer& target = *sprite.layer;
    if (!target.buffers)
        quarn::Throw<quarn::NullReferenceException>();
    sprite.needsRefill = false;
    target.uvsUsed = true;
    const WalkCache::LayerArrays& arrays = cache.ArraysOf(target);
    quarn::Array<Vector3>& vertices = *arrays.vertices;
    quarn::Array<Vector2>& uvs = *arrays.uvs;
    quarn::Array<OmbraEngine::Color32>& colours = *arrays.colours;
    // A quad takes four vertices: element 3 covers 12 to 15, so the vertex array needs a length of
    // at least 16 or nothing is written.
    const std::int32_t first = 4 * sprite.firstElement;
    if (first < 0 || first + 4 > vertices.Length())
        return;
    const AtlasRegion& region = *sprite.element;
    // Same corner order as localCorners: top left, top right, bottom right, bottom left.
    const Vector2 cornerUvs[4] = {region.uvTopLeft, region.uvTopRight, region.uvBottomRight, region.uvBottomLeft};
    const Matrix2D& m = *sprite.concatenatedMatrix;
    auto& corners = *sprite.localCorners;
    // The vertex array was checked above; this covers the other three before the unchecked write.
    if (corners.Length() >= 4 && first + 4 <= uvs.Length() && first + 4 <= colours.Length())
    {
        // Every index is in range: the quad is written straight into the arrays.
        WriteSpriteQuad(m, corners.Data(), cornerUvs, sprite.alphaColour, vertices.Data() + first, uvs.Data() + first,
                        colours.Data() + first);
    }
    else
    {
        // A short array raises its index error at the element it lacks.
        for (std::int32_t k = 0; k < 4; ++k)
        {
            const Vector2 corner = corners[k];
            vertices[first + k] = SpriteCornerAt(m, corner);
            uvs[first + k] = cornerUvs[k];
            colours[first + k] = sprite.alphaColour;
        }
    }
    target.MarkAllChanged();
}

// SpriteNode::Redraw. Of the exact class, the node's own slots are known:
// SceneNode's depth, matrix and alpha update and SpriteNode's geometry.
template <bool kExactClass>
void RedrawSprite(SpriteNode& sprite, WalkCache& cache, bool forceDirty, bool updateDepth, bool forceAlpha)
{
    sprite.redrawPending = false;
    // Both flags are sampled before the update below, which works them off; read afterwards they
    // would no longer tell that the node moved or faded.
    const bool moved = sprite.matrixDirty;
    const bool faded = sprite.alphaDirty;
    // The direct calls bypass overrides, so the exact form may be used only for a sprite whose
    // class is SpriteNode itself.
    if constexpr (kExactClass)
        UpdateNodeDepthMatrixAlpha(sprite, forceDirty, updateDepth, forceAlpha);
    else
        sprite.UpdateDepthMatrixAlpha(forceDirty, updateDepth, forceAlpha);
    // The key is looked up last, and only on stage, so a sprite that is already due for a refill
    // skips the lookup.
    sprite.needsRefill = sprite.needsRefill || moved || forceDirty ||
                         (sprite.onStage && cache.IsKeyDirty(sprite.stage.Get(), sprite.group, sprite.key));
    if (faded || forceAlpha || forceDirty)
    {
        sprite.needsRefill = true;
        // Derived from the untouched colour each time, so repeated fades do not add up: alpha 240
        // under a concatenated alpha of 0.25 gives 60.
        sprite.alphaColour = MultiplyColourAlpha(sprite.colour, sprite.concatenatedAlpha);
    }
    // Has to come before the fill, which reads the corners; the rebuild also sets needsRefill, so
    // the new corners are written in this same redraw.
    if (sprite.localCornersDirty)
    {
        if constexpr (kExactClass)
            sprite.SpriteNode::UpdateLocalGeometry();
        else
            sprite.UpdateLocalGeometry();
    }
    if (sprite.needsRefill)
        FillSprite(sprite, cache);
}

Ref<AtlasRegion> FindFrameworkRegion(const Ref<quarn::String>& regionName)
{
    Ref<AtlasRegistry> atlases = SceneFramework::Atlases;
    // Without a registry the lookup raises here, before any part of the node beyond its defaults
    // is set.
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

// Sets defaults but no region, key or group; the other constructors run this first and then
// Construct. The corner array is made once and rewritten in place.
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

void SpriteNode::Construct(Ref<AtlasRegion> region, Ref<SceneShader> shader, std::int32_t renderGroup,
                           std::int32_t engineLayer)
{
    if (!region)
        quarn::Throw<quarn::NullReferenceException>();
    if (!shader)
        shader = SceneShader::defaultShader;
    // Set before HandleElementChanged, because the geometry update does nothing without an
    // element.
    element = region;
    key = FacetKey(FacetType::quadType, shader, region->atlas, engineLayer, nullptr);
    group = renderGroup;
    // One element is one quad, matching the four vertices per element that the fill assumes.
    elementCount = 1;
    facetInitialised = true;
    // When reached from a constructor this runs SpriteNode's own version, even if a derived class
    // overrides it.
    HandleElementChanged();
    // Makes the first redraw compute alphaColour, which until then holds the framework's default
    // colour.
    alphaDirty = true;
    UpdateLocalGeometry();
}

void SpriteNode::set_Color(OmbraEngine::Color32 value)
{
    StoreTint(colour, value);
}

void SpriteNode::set_Width(float value)
{
    // The width is kept as a scale of the untrimmed image: 50 on a region 200 wide gives 0.25.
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
    // Corners are rebuilt at the next redraw, so changing both anchors costs one rebuild.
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

Rect SpriteNode::get_Bounds()
{
    // The untrimmed image, scaled and moved but not rotated. A width of 100 with anchor 0.5, scale
    // 2 and x 300 starts at -50 * 2 + 300 = 200 and is 200 wide; a negative scale gives a negative
    // size.
    return Rect(textureRect.x * scaleX + x, textureRect.y * scaleY + y, textureRect.width * scaleX,
                textureRect.height * scaleY);
}

void SpriteNode::set_Bounds(Rect /*value*/)
{
    // Bounds are derived from position, scale and anchor, so assigning them raises whatever the
    // value.
    quarn::Throw<quarn::NotSupportedException>();
}

void SpriteNode::HandleElementChanged()
{
    localCornersDirty = true;
    // Rebuilt at once rather than at the redraw, because set_Width, set_Height and get_Bounds read
    // textureRect straight away.
    UpdateLocalGeometry();
    Invalidate(true);
}

void SpriteNode::UpdateLocalGeometry()
{
    localCornersDirty = false;
    // Without an element the previous rectangles and corners stay as they are and no refill is
    // requested.
    if (!element)
        return;
    const float w = element->sourceSize.x;
    const float h = element->sourceSize.y;
    const Rect trim = element->sourceRect;
    // A 100 x 80 image with both anchors 0.5 gives (-50, -40, 100, 80).
    textureRect = Rect(-anchorX * w, -anchorY * h, w, h);
    // The trim's y runs down from the image's top, so it is flipped: trim (10, 5, 60, 40) in that
    // image gives x -40 and y -40 + 80 - 5 - 40 = -5.
    localRect = Rect(textureRect.x + trim.x, textureRect.y + h - trim.y - trim.height, trim.width, trim.height);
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
    // A cache for this one call; a tree walk passes its own instead. The false form keeps the
    // virtual calls, so derived classes may use this method.
    WalkCache cache;
    RedrawSprite<false>(*this, cache, forceDirty, updateDepth, forceAlpha);
}

void SpriteNode::FillLayer()
{
    WalkCache cache;
    // Writes whether or not needsRefill is set; that test is made in the redraw.
    FillSprite(*this, cache);
}

void RedrawSpriteInWalk(SpriteNode& sprite, WalkCache& cache, bool forceDirty, bool updateDepth, bool forceAlpha)
{
    // Callers have to know that the object is exactly a SpriteNode, since overrides in a derived
    // class would be skipped.
    RedrawSprite<true>(sprite, cache, forceDirty, updateDepth, forceAlpha);
}

}  // namespace Game

QUARN_DEFINE(Game::SpriteNode);
