#pragma once
// SpriteNode: draws one atlas region as one quad of its atlas's quad layers.
//
// Contract:
// - The quad's corners in node space follow the region's untrimmed size
//   and the anchor (a fraction of that size; class-wide default (0.5, 0.5)):
//   textureRect is the untrimmed rectangle, localRect the trimmed image in
//   it (the region's sourceRect measures y downwards), and the corners run
//   top-left, top-right, bottom-right, bottom-left with top = y + height.
// - A redraw (whether or not the node asked for one) rewrites the four
//   vertices, uvs and colours when the node moved, its corners or element
//   changed, a parent forced it, its key is dirty or its alpha or colour
//   changed; positions get z 0. Off stage or never placed it writes nothing.
// - Setting an anchor or colour to its current value does nothing. Setting
//   the bounds rectangle raises NotSupportedException; an unknown region
//   name NullReferenceException. Main thread only.

#include <cstdint>

#include "Game/Scene2D/Batching/FacetNode.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace Game
{

class SceneShader;

class SpriteNode : public FacetElementNode
{
public:
    static inline float defaultAnchorX = 0.5f;
    static inline float defaultAnchorY = 0.5f;

    OmbraEngine::Color32 colour;
    OmbraEngine::Color32 alphaColour;
    quarn::Ref<quarn::Array<OmbraEngine::Vector2>> localCorners;
    float anchorX = defaultAnchorX;
    float anchorY = defaultAnchorY;
    OmbraEngine::Rect localRect;
    OmbraEngine::Rect textureRect;
    bool needsRefill = false;
    bool localCornersDirty = false;

    // For subclasses: no element yet.
    SpriteNode();
    SpriteNode(quarn::Ref<quarn::String> regionName, std::int32_t renderGroup, std::int32_t engineLayer);
    SpriteNode(quarn::Ref<quarn::String> regionName, quarn::Ref<SceneShader> shader, std::int32_t renderGroup,
               std::int32_t engineLayer);
    SpriteNode(quarn::Ref<AtlasRegion> region, std::int32_t renderGroup, std::int32_t engineLayer);
    SpriteNode(quarn::Ref<AtlasRegion> region, quarn::Ref<SceneShader> shader, std::int32_t renderGroup,
               std::int32_t engineLayer);

    OmbraEngine::Color32 get_Color() { return colour; }
    void set_Color(OmbraEngine::Color32 value);
    float get_Width() { return scaleX * textureRect.width; }
    void set_Width(float value);
    float get_Height() { return scaleY * textureRect.height; }
    void set_Height(float value);
    float get_AnchorX() { return anchorX; }
    void set_AnchorX(float value);
    float get_AnchorY() { return anchorY; }
    void set_AnchorY(float value);
    OmbraEngine::Vector2 get_Anchor() { return OmbraEngine::Vector2(anchorX, anchorY); }
    void set_Anchor(OmbraEngine::Vector2 value);
    OmbraEngine::Rect get_LocalRect() { return localRect; }
    OmbraEngine::Rect get_TextureRect() { return textureRect; }
    // textureRect scaled by the node's scale and moved by its position.
    OmbraEngine::Rect get_Bounds();
    void set_Bounds(OmbraEngine::Rect value);

    void HandleElementChanged() override;
    void UpdateLocalGeometry() override;
    void Redraw(bool forceDirty, bool updateDepth, bool forceAlpha) override;
    void FillLayer();

    QUARN_CLASS("Game", SpriteNode, FacetElementNode);

private:
    void Construct(quarn::Ref<AtlasRegion> region, quarn::Ref<SceneShader> shader, std::int32_t renderGroup,
                   std::int32_t engineLayer);
};

}  // namespace Game
