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
// The link cuts its path into sections (Link::Redraw).
//
// Strokes, with w the width: a dashed section dashes of 15 and gaps of 10
// with an edge of 0.3 w; a narrow one the same edge as one unbroken band;
// any other a plain stroke. Once the running dash length is above 0, or for
// a section that is not solid, a dashed or plain stroke fades out from 100
// to 175 along the running length (the tail of a faded link). A solid
// section adds its length to the running length only once that is above 0
// (so a pattern begun by a faded section runs on); the others always do.
// A width of 0 draws nothing and keeps the sections.
//
// - Hide without animation takes the view out of its container at once;
//   with animation it shrinks its width to 0 over 0.45 s and moves to the
//   depth of fading links. A width tween dies when the view leaves its
//   container (MoveToContainer keeps it).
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
class Tween;
class TweenConfig;

// One section of a view: a path and how it is stroked; a value, copied into
// and out of the view's list.
struct Section
{
    quarn::Ref<PointPath> path;
    bool solid = true;
    bool dashed = false;
    bool narrow = false;

    bool operator==(const Section& other) const
    {
        return path.Get() == other.path.Get() && solid == other.solid && dashed == other.dashed &&
               narrow == other.narrow;
    }

    // Described in LinkView.cpp.
    QUARN_STRUCT("Game", Section);
};

class LinkView final : public SceneContainer
{
public:
    using NodeList = quarn::List<quarn::Ref<MeshNode>>;
    using SectionList = quarn::List<Section>;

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
    // The running width tween, killed when the view leaves its container.
    quarn::Ref<Tween> widthTween;
    bool moving = false;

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
    // The width to 0 over `duration` (ease 26, through the shared ease
    // handler); at once without a duration.
    void TweenWidthOut(float duration);
    // The width from 0 to the full width over `duration` (the elastic
    // ease-out equation, type 23); at once without a duration.
    void TweenWidthIn(float duration);
    // Nothing when the view is already in `container`.
    void MoveToContainer(quarn::Ref<SceneContainer> container);
    void ClearSections();
    // Appends the section and draws it.
    void AddSection(quarn::Ref<PointPath> path, bool solid, bool dashed, bool narrow);
    // The section nodes made again from the sections at the current width.
    void Rebuild();
    std::int32_t GetNodeCount() { return nodes->Count(); }
    quarn::Ref<MeshNode> GetNode(std::int32_t i) { return (*nodes)[i]; }
    std::int32_t GetSectionCount() { return sections->Count(); }
    Section GetSection(std::int32_t i) { return (*sections)[i]; }
    float GetDashLength() { return dashLength; }
    // The stroke of a section at width w with the running dash length: a
    // DashParams for a dashed or narrow section, else a ShapeParams.
    static quarn::Ref<quarn::Object> StrokeStyle(Section section, float w, float runningLength);
    // Leaving the container (other than to move to another) kills the width
    // tween, so that no tween redraws a view that is gone.
    void HandleRemovedFromContainer() override;

    // Described in LinkView.cpp.
    QUARN_CLASS("Game", LinkView, SceneContainer);

private:
    void DrawSection(const Section& section);
    // Replaces the running width tween with one of `config` to `target`.
    void StartWidthTween(float target, quarn::Ref<TweenConfig> config, float duration);
};

}  // namespace Game
