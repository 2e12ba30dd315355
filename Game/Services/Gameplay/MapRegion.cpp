/*
 * Gives a world its drawn and queryable side of a map region. The MapRegion constructor copies the
 * definition's flags, then wraps the definition's meshes in a fill node and perhaps an edge node,
 * each of which adds itself to the world's region layer. Later calls to show, fade or recolour go
 * to whichever nodes exist, while geometry queries go to the outline, which is made even for an
 * undrawn region. An edge is built only after a fill, so the fill alone decides whether the region
 * counts as shown.
 */
#include "Game/Services/Gameplay/MapRegion.h"

#include "Game/App/Data/ColorPair.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Trains/TrackSpan.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::Ref;

namespace
{

// The tween property of a mesh node's colour.
constexpr const char* kColourProperty = "Color";

// The mesh node of a region part: in the region draw layer, drawn for the
// world's render variant.
Ref<MeshNode> MakeMeshNode(const Ref<WorldController>& world, const Ref<MeshData>& meshData, Color32 colour)
{
    auto node =
        quarn::New<MeshNode>(meshData, DrawLayers::IndexOf(DrawLayers::kRegionLayerName), world->GetVariant(), nullptr);
    node->set_Color(colour);
    return node;
}

// The old tweens have to be stopped first: otherwise two quick palette changes would leave two
// tweens writing the same colour, and stopping them after the new one starts would end that one
// too.
void TweenColour(const Ref<MeshNode>& node, Color32 colour)
{
    TweenManager::KillTweensOf(node);
    Ref<TweenConfig> config = quarn::New<TweenConfig>()
                                  ->AddColor32Property(quarn::Str(kColourProperty), colour, false)
                                  ->SetEaseType(EaseType::CubicInOut);
    TweenManager::To(node, kRecolourSeconds, config);
}

Ref<SceneContainer> RegionLayerOf(const Ref<WorldController>& world)
{
    return world->GetView()->GetLayer(MapView::kRegionLayer);
}

}  // namespace

void RegionFillNode::QuarnDescribe(quarn::ClassBuilder<RegionFillNode>& quarnBuilder)
{
    QUARN_FIELD(mesh);
    QUARN_FIELD(world_, quarn::FieldFlags::Private);
    QUARN_METHOD(Recolour);
    QUARN_METHOD(Detach);
    QUARN_METHOD(ResolveColour);
}

void RegionEdgeNode::QuarnDescribe(quarn::ClassBuilder<RegionEdgeNode>& quarnBuilder)
{
    QUARN_FIELD(mesh);
    QUARN_FIELD(world_, quarn::FieldFlags::Private);
    QUARN_METHOD(Recolour);
    QUARN_METHOD(Detach);
    QUARN_METHOD(ResolveColour);
}

void MapRegion::QuarnDescribe(quarn::ClassBuilder<MapRegion>& quarnBuilder)
{
    QUARN_FIELD(world);
    QUARN_FIELD(outline);
    QUARN_FIELD(useThemeColour);
    QUARN_FIELD(optional);
    QUARN_FIELD(fill);
    QUARN_FIELD(edge);
    QUARN_METHOD(SetShown);
    QUARN_METHOD(IsShown);
    QUARN_METHOD(IsOptional);
    QUARN_METHOD(Detach);
    QUARN_METHOD(SetAlpha);
    QUARN_METHOD(Recolour);
    QUARN_METHOD(ContainsPoint);
    QUARN_METHOD(FindCrossingSpans);
    QUARN_METHOD(GetOutline);
    QUARN_METHOD(GetFill);
    QUARN_METHOD(GetEdge);
}

// ---- The two nodes -----------------------------------------------------------------------

RegionFillNode::RegionFillNode(Ref<WorldController> world, Ref<MeshData> meshData, bool useThemeColour)
    : mesh(MakeMeshNode(world, meshData, ResolveColour(world, useThemeColour))), world_(world)
{
    // The mesh hangs under this container, so a fade (alpha on the container) and a recolour
    // (colour tween on the mesh) act on different nodes and can overlap.
    AddChild(mesh);
    RegionLayerOf(world)->AddChild(this);
}

// Takes the world as a parameter because the constructor calls it while initialising mesh, which
// is declared ahead of world_; at that point world_ is not yet set.
Color32 RegionFillNode::ResolveColour(const Ref<WorldController>& world, bool useThemeColour)
{
    Ref<MapTheme> theme = world->GetTheme();
    return ColorPair::ResolveCurrent(useThemeColour ? theme->GetColour() : theme->GetStyle()->GetColour());
}

void RegionFillNode::Recolour(bool useThemeColour)
{
    TweenColour(mesh, ResolveColour(world_, useThemeColour));
}

RegionEdgeNode::RegionEdgeNode(Ref<WorldController> world, Ref<MeshData> meshData)
    : mesh(MakeMeshNode(world, meshData, ResolveColour(world))), world_(world)
{
    AddChild(mesh);
    RegionLayerOf(world)->AddChild(this);
}

Color32 RegionEdgeNode::ResolveColour(const Ref<WorldController>& world)
{
    return ColorPair::ResolveCurrent(world->GetTheme()->GetStyle()->GetSecondary());
}

void RegionEdgeNode::Recolour()
{
    TweenColour(mesh, ResolveColour(world_));
}

// ---- MapRegion ---------------------------------------------------------------------------

MapRegion::MapRegion(Ref<WorldController> owner, Ref<MapRegionDef> definition)
    : world(owner), outline(quarn::New<RegionOutline>(definition->GetPath()))
{
    // The outline was already made from the definition in the initialiser list, so a null
    // definition raises before a null world is noticed.
    if (!world)
        quarn::Throw<quarn::NullReferenceException>("MapRegion: no world");
    // Both flags are copied before the early returns below, so a region without nodes still
    // answers IsOptional and FindCrossingSpans as its definition says.
    useThemeColour = definition->GetUseThemeColour();
    optional = definition->IsOptional();
    if (world->IsPresetMode() || !definition->HasVisuals())
        return;
    // The definition keeps the mesh it builds, so worlds made on the same map are handed the same
    // MeshData object.
    Ref<MeshData> fillMesh = definition->GetFillMesh();
    if (!fillMesh)
        return;
    fill = quarn::New<RegionFillNode>(world, fillMesh, useThemeColour);
    if (Ref<MeshData> edgeMesh = definition->GetEdgeMesh())
        edge = quarn::New<RegionEdgeNode>(world, edgeMesh);
}

void MapRegion::SetShown(bool shown)
{
    // Comparing with the current state keeps a second SetShown(true) from adding the nodes again
    // and so changing their place in the layer.
    if (!fill || static_cast<bool>(fill->get_Container()) == shown)
        return;
    if (shown)
    {
        Ref<SceneContainer> layer = RegionLayerOf(world);
        layer->AddChild(fill);
        if (edge)
            layer->AddChild(edge);
        return;
    }
    fill->Detach();
    if (edge)
        edge->Detach();
}

bool MapRegion::IsShown()
{
    return fill && fill->get_Container();
}

// Only takes the nodes out of the layer; the region still holds them, so SetShown(true) can put
// them back.
void MapRegion::Detach()
{
    if (fill)
        fill->Detach();
    if (edge)
        edge->Detach();
}

void MapRegion::SetAlpha(std::int32_t alpha)
{
    if (fill)
        fill->set_Alpha(alpha);
    if (edge)
        edge->set_Alpha(alpha);
}

void MapRegion::Recolour()
{
    // The fill node does not keep the flag, so it is handed over on each recolour.
    if (fill)
        fill->Recolour(useThemeColour);
    if (edge)
        edge->Recolour();
}

bool MapRegion::ContainsPoint(float x, float y)
{
    return outline->ContainsPoint(x, y);
}

RegionOutline::SpanList MapRegion::FindCrossingSpans(Ref<LinkPath> path, bool reverse)
{
    // An optional region answers null rather than an empty list, so callers must test the result
    // before walking it.
    if (optional)
        return nullptr;
    return outline->FindCrossingSpans(path, reverse);
}

}  // namespace Game

QUARN_DEFINE(Game::RegionFillNode);
QUARN_DEFINE(Game::RegionEdgeNode);
QUARN_DEFINE(Game::MapRegion);
