#pragma once
// LinkView: the scene-graph container that draws one link, placed in one of
// the map view's layers. The link's path is drawn as section nodes (mesh
// nodes, children of the view in section order), all of one draw depth,
// render variant and map value; solid sections take the view's colour.
//
// What is here: construction into a layer, the colour (also a tween
// property, "Color"), the depth, the stroke width (a tween property,
// "Width": SetWidth redraws the sections), moving between containers,
// hiding, and clearing the drawn sections. Cutting a link into sections and
// stroking them come with the link's drawing.
//
// - Hide without animation takes the view out of its container at once;
//   with animation it shrinks its width to 0 over 0.45 s and moves to the
//   depth of fading links.
// - Every draw depth is a draw-layer index (DrawLayers.h): making a view
//   outside a running application raises InvalidOperationException.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class MapTheme;
class MeshNode;

class LinkView final : public SceneContainer
{
public:
    using NodeList = quarn::List<quarn::Ref<MeshNode>>;

    // The stroke width of a link at rest: the lane spacing.
    static constexpr float kFullWidth = 12.0f;
    static constexpr float kHideTime = 0.45f;
    static constexpr const char* kWidthProperty = "Width";
    static constexpr const char* kColorProperty = "Color";

    std::int32_t depth = 0;
    std::int32_t mapValue = -1;
    std::int32_t variant = 0;
    quarn::Ref<MapTheme> theme;
    quarn::Ref<NodeList> nodes;
    float width = kFullWidth;
    OmbraEngine::Color32 color;
    float dashLength = 0.0f;

    // Appended to the layer as its last child.
    LinkView(quarn::Ref<SceneContainer> layer, quarn::Ref<MapTheme> viewTheme, std::int32_t viewDepth,
             std::int32_t viewMapValue, std::int32_t viewVariant);

    std::int32_t GetDepth() { return depth; }
    OmbraEngine::Color32 GetColor() { return color; }
    float GetWidth() { return width; }
    quarn::Ref<SceneContainer> GetContainer() { return get_Container(); }
    std::int32_t GetMapValue() { return mapValue; }
    std::int32_t GetVariant() { return variant; }

    void SetColor(OmbraEngine::Color32 value);
    void SetDepth(std::int32_t value);
    void SetWidth(float value);
    void Hide(bool animate);
    // The width to 0 over `duration` (ease 26 with the game's back-out
    // curve); at once without a duration.
    void TweenWidthOut(float duration);
    // Nothing when the view is already in `container`.
    void MoveToContainer(quarn::Ref<SceneContainer> container);
    void ClearSections();
    // The section nodes made again from the sections at the current width.
    void Rebuild();

    // Described in LinkView.cpp.
    QUARN_CLASS("Game", LinkView, SceneContainer);
};

}  // namespace Game
