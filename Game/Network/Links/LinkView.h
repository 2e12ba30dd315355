#pragma once
// LinkView: the scene-graph container that draws one link, placed in one of
// the map view's layers. The link's path is drawn as section nodes (mesh
// nodes, children of the view in section order), all of one draw depth,
// render variant and map value; solid sections take the view's colour.
//
// What is here: construction into a layer, the colour (also a tween
// property, "Color"), the depth, the stroke width (a tween property,
// "Width": SetWidth redraws the sections), moving between containers,
// hiding, and the sections: each a point path stroked at the view's width
// (AddSection), solid ones in the view's colour, the others in the
// theme's ink at alpha 0x60, dashes running on from section to section.
// Cutting a link into sections comes with the link's drawing.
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
class PointPath;

// One section of a view: a path and how it is stroked.
class LinkViewSection final : public quarn::Object
{
public:
    quarn::Ref<PointPath> path;
    bool solid = true;
    bool dashed = false;
    bool narrow = false;

    LinkViewSection(quarn::Ref<PointPath> sectionPath, bool isSolid, bool isDashed, bool isNarrow)
        : path(sectionPath), solid(isSolid), dashed(isDashed), narrow(isNarrow)
    {
    }

    // Described in LinkView.cpp.
    QUARN_CLASS("Game", LinkViewSection, quarn::Object);
};

class LinkView final : public SceneContainer
{
public:
    using NodeList = quarn::List<quarn::Ref<MeshNode>>;
    using SectionList = quarn::List<quarn::Ref<LinkViewSection>>;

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
    quarn::Ref<SectionList> sections;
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
    // Appends the section and draws it.
    void AddSection(quarn::Ref<PointPath> path, bool solid, bool dashed, bool narrow);
    // The section nodes made again from the sections at the current width.
    void Rebuild();
    std::int32_t GetNodeCount() { return nodes->Count(); }
    quarn::Ref<MeshNode> GetNode(std::int32_t i) { return (*nodes)[i]; }

    // Described in LinkView.cpp.
    QUARN_CLASS("Game", LinkView, SceneContainer);

private:
    void DrawSection(const quarn::Ref<LinkViewSection>& section);
};

}  // namespace Game
