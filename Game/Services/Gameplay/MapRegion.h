#pragma once
// MapRegion: a world's side of one map region (MapRegionDef): its outline
// with the crossing queries (RegionOutline) and, when the region is drawn,
// the two scene nodes that draw it in the view's region layer (MapView
// layer 1): the fill (RegionFillNode) and, when the theme's region style has
// an edge, the edge (RegionEdgeNode) above it.
//
// The world makes one per definition when it is built, hides the optional
// ones at once and shows them only while its full-map mode is on; it fades
// them (SetAlpha), recolours them when the palette changes (Recolour) and
// detaches them when it is torn down.
//
// Contract:
// - The nodes exist only when the definition has visuals, the world is not
//   in preset mode and the fill can be built (an outline that cannot be
//   triangulated leaves the region undrawn); they join the region layer as
//   they are made, so a new region is shown.
// - SetShown does nothing without a fill node or when the fill node's being
//   in a container already matches; showing adds the fill and then the edge
//   as the layer's top children, hiding takes both out.
// - Colours resolve for the current palette (ColorPair::ResolveCurrent): the
//   fill takes the theme's main colour when the definition uses the theme's
//   colour, else the region style's primary colour; the edge the style's
//   secondary colour. Recolour tweens each node's colour to the colour now
//   in force over kRecolourSeconds (cubic in-out), stopping the tweens the
//   node had.
// - FindCrossingSpans is null for an optional region, else the outline's;
//   ContainsPoint is always false.
// A null world or definition, or a theme without a region style, raises
// NullReferenceException. Main thread only.

#include <cstdint>

#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Services/Gameplay/MapRegionDef.h"
#include "Game/Services/Gameplay/RegionOutline.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class LinkPath;
class WorldController;

// The timing of a region's recolour: the game's short theme-change tween.
inline constexpr float kRecolourSeconds = 0.2f;

class RegionFillNode final : public SceneContainer
{
public:
    quarn::Ref<MeshNode> mesh;

    RegionFillNode(quarn::Ref<WorldController> world, quarn::Ref<MeshData> meshData, bool useThemeColour);

    void Recolour(bool useThemeColour);
    void Detach() { RemoveFromContainer(); }
    // The colour the fill shows in the current palette.
    static OmbraEngine::Color32 ResolveColour(const quarn::Ref<WorldController>& world, bool useThemeColour);

    // Described in MapRegion.cpp.
    QUARN_CLASS("Game", RegionFillNode, SceneContainer);

private:
    quarn::Ref<WorldController> world_;
};

class RegionEdgeNode final : public SceneContainer
{
public:
    quarn::Ref<MeshNode> mesh;

    RegionEdgeNode(quarn::Ref<WorldController> world, quarn::Ref<MeshData> meshData);

    void Recolour();
    void Detach() { RemoveFromContainer(); }
    static OmbraEngine::Color32 ResolveColour(const quarn::Ref<WorldController>& world);

    // Described in MapRegion.cpp.
    QUARN_CLASS("Game", RegionEdgeNode, SceneContainer);

private:
    quarn::Ref<WorldController> world_;
};

class MapRegion final : public quarn::Object
{
public:
    quarn::Ref<WorldController> world;
    quarn::Ref<RegionOutline> outline;
    bool useThemeColour = false;
    bool optional = false;
    quarn::Ref<RegionFillNode> fill;
    quarn::Ref<RegionEdgeNode> edge;

    MapRegion(quarn::Ref<WorldController> owner, quarn::Ref<MapRegionDef> definition);

    void SetShown(bool shown);
    bool IsShown();
    bool IsOptional() { return optional; }
    void Detach();
    void SetAlpha(std::int32_t alpha);
    void Recolour();
    bool ContainsPoint(float x, float y);
    RegionOutline::SpanList FindCrossingSpans(quarn::Ref<LinkPath> path, bool reverse);

    quarn::Ref<RegionOutline> GetOutline() { return outline; }
    quarn::Ref<RegionFillNode> GetFill() { return fill; }
    quarn::Ref<RegionEdgeNode> GetEdge() { return edge; }

    // Described in MapRegion.cpp.
    QUARN_CLASS("Game", MapRegion, quarn::Object);
};

}  // namespace Game
