// Station: its nodes, layout, placement, colours and effects.

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Foundation/Direction8.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Drawables/MeshNodeHolder.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Services/Gameplay/BarrierIndex.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Simulation/Stations/LineHalo.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Stations/StationFlash.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenFlow.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::Ref;

namespace
{

// The queue's offset from the station at scale 1, and how it moves out with
// the station's size.
constexpr float kQueueOffsetX = 32.0f;
constexpr float kQueueOffsetY = 10.0f;
constexpr float kQueueGrowth = 36.0f;
constexpr float kQueueGrowthX = 0.5f;
constexpr float kQueueGrowthY = 1.2f;
// The halo grows less than the station as the station grows.
constexpr float kHaloGrowth = 0.71f;
// The spawn factor: 1.1 within 81 units of the centre, falling to 0.5 at
// 729 units, linear in the square root of the distance.
constexpr float kNearRoot = 9.0f;
constexpr float kFarRoot = 27.0f;
constexpr float kNearFactor = 1.1f;
constexpr float kFarFactor = 0.5f;
// Blocked directions are probed this far out, and a probe's neighbours
// count as reachable when the obstacle's edge lies past half way to them.
constexpr float kProbeDistance = 12.0f;
constexpr float kReachableFraction = 0.5f;
// The effects.
constexpr float kBurstScale = 6.0f;
constexpr float kBurstGrowTime = 1.667f;
constexpr float kBurstFadeTime = 1.567f;
constexpr float kPingScreenSize = 45.0f;
constexpr std::int32_t kPingAlpha = 200;
constexpr float kPingGrowth = 4.0f;
constexpr float kPingTime = 2.0f;
constexpr float kDegreesToRadians = 0.017453292f;
// The interface palette's marked-station colour and ink.
constexpr std::int32_t kMarkedStationEntry = 7;
constexpr std::int32_t kPingInkEntry = 2;

Color32 ResolveNow(const Ref<ColorPair>& pair)
{
    return ColorPair::ResolveCurrent(pair);
}

// A one-shot effect node: removed from the map when its timeline ends.
void RunEffectOnce(const Ref<SceneNode>& node, float scale, float scaleTime, float fadeTime, std::int32_t ease)
{
    // The tweens get only end values, so the caller must have put the node at its starting scale
    // and alpha before this runs. The node stays usable until the end because the completion
    // callback holds a reference to it.
    Ref<TweenConfig> grow =
        quarn::New<TweenConfig>()->AddFloatProperty(quarn::Str(NodeTweens::kScale), false, scale)->SetEaseType(ease);
    Ref<TweenConfig> fade =
        quarn::New<TweenConfig>()->AddIntProperty(quarn::Str(NodeTweens::kAlpha), 0, false)->SetEaseType(ease);
    auto flow = quarn::New<TweenFlow>();
    // Both tweens start at 0, so growing and fading run side by side, and the node is removed once
    // the longer one is done. In the burst the fade takes 1.567 s and the growth 1.667 s, so the
    // disc is already invisible for the last 0.1 s.
    flow->Insert(0.0f, TweenManager::To(node, scaleTime, grow));
    flow->Insert(0.0f, TweenManager::To(node, fadeTime, fade));
    flow->onComplete =
        quarn::MakeDelegate<void(Ref<TweenBase>)>([node](Ref<TweenBase>) { node->RemoveFromContainer(); });
    flow->Play();
}

}  // namespace

// ---- Nodes ----

Ref<SceneNode> Station::CreateShapeNode(Ref<MapTheme> theme)
{
    return ShapeLibrary::GetInstance()->CreateThemedStationSymbol(theme, shape, world->GetVariant(), false);
}

Color32 Station::DiscColour(Ref<MapTheme> theme)
{
    // A theme without a disc colour of its own draws the disc in its main
    // colour.
    return ResolveNow(theme->GetDiscColour() ? theme->GetDiscColour() : theme->GetColour());
}

void Station::BuildShape(Ref<MapTheme> theme)
{
    node->RemoveAllChildren();
    // Cleared before the early return, so that a station with a hidden shape does not keep
    // pointing at the node just taken out of the tree.
    shapeNode = nullptr;
    if (hideShape)
        return;
    shapeNode = CreateShapeNode(theme);
    node->AddChild(shapeNode);
    Ref<MeshObjectNode> disc = ShapeLibrary::GetInstance()->CreateStationFillNode(
        DiscColour(theme), 1, DrawLayers::IndexOf(DrawLayers::kStationDiscLayerName), world->GetVariant());
    preAppearNode->RemoveAllChildren();
    preAppearNode->AddChild(disc);
    // Kept apart from its container so that RefreshColours can recolour the disc without searching
    // the children.
    preAppearDisc = disc;
}

// Puts the shape's direct children on the tinted draw layer. The two drawable kinds take their
// layer through different setters; a child of another kind stays on the layer it has, and a shape
// that is no container is left alone.
void Station::MoveShapeToTintLayer()
{
    Ref<SceneContainer> holder = quarn::As<SceneContainer>(shapeNode);
    if (!holder)
        return;
    const std::int32_t layer = DrawLayers::IndexOf(DrawLayers::kTintedShapesLayerName);
    for (std::int32_t i = 0; i < holder->get_ChildCount(); ++i)
    {
        Ref<SceneNode> child = holder->GetChildAt(i);
        if (Ref<MeshObjectNode> object = quarn::As<MeshObjectNode>(child))
            object->set_GroupNumber(layer);
        else if (Ref<MeshNode> batched = quarn::As<MeshNode>(child))
            batched->SetRenderGroup(layer);
    }
}

// ---- Layout ----

void Station::RefreshLayout()
{
    const float w = world->GetElementScale();
    // The four factors multiply, so an appear scale of 0 makes the shape vanish whatever the
    // others are. Each setter of a factor ends in this method, and code that changes one directly
    // has to call it too.
    node->set_Scale(sizeScale * warningScale * w * appearScale);
    // The queue's place depends on size and element scale but not on the warning or appear scale,
    // so the waiting passengers hold still while the station pulses or pops in.
    queue->SetPositionVector(GetQueueOffset());
    // Only the part of the size above 1 is damped. At size 1.5, with the other factors at 1, the
    // station is drawn at 1.5 and the halo at 0.5 * 0.71 + 1 = 1.355.
    if (lineHalo)
        lineHalo->SetScale(warningScale * ((sizeScale - 1.0f) * kHaloGrowth + 1.0f) * w * appearScale);
}

OmbraEngine::Vector2 Station::GetQueueOffset()
{
    const float w = world->GetElementScale();
    // Growth from the station's size and from the element scale is added, not multiplied. At size
    // 1.5 and element scale 1, d is 18, which gives an offset of (18 * 0.5 + 32, 18 * 1.2 + 10) =
    // (41, 31.6).
    const float d = ((sizeScale - 1.0f) + (w - 1.0f)) * kQueueGrowth;
    float x = d * kQueueGrowthX + kQueueOffsetX;
    float y = d * kQueueGrowthY + kQueueOffsetY;
    const float rotation = queue->get_Rotation();
    if (rotation != 0.0f)
    {
        // The offset turns by the negative of the queue's own rotation. With a rotation of 90 the
        // offset (32, 10) becomes (10, -32).
        const float a = -rotation * kDegreesToRadians;
        const float c = std::cos(a), s = std::sin(a);
        // Both results are worked out before x and y are overwritten, since each needs the
        // unrotated pair.
        const float rx = x * c - y * s;
        const float ry = x * s + y * c;
        x = rx;
        y = ry;
    }
    return position + Vector2(x, y);
}

void Station::SetSize(float scale)
{
    if (sizeScale == scale)
        return;
    sizeScale = scale;
    RefreshLayout();
}

void Station::SetAppearScale(float scale)
{
    appearScale = scale;
    RefreshLayout();
}

void Station::SetWarningScale(float scale)
{
    warningScale = scale;
    RefreshLayout();
}

void Station::SetThemeBlend(float value)
{
    themeBlend = value;
    ApplyShapeColours();
}

// ---- Placement ----

void Station::SetPosition(float x, float y)
{
    // The position has to be stored first: the queue offset, the spawn factor and the blocked
    // directions below are all computed from it.
    position = Vector2(x, y);
    node->SetPosition(x, y);
    preAppearNode->SetPosition(x, y);
    queue->SetPositionVector(GetQueueOffset());
    if (lineHalo)
        lineHalo->SetPosition(x, y);
    ComputeSpawnFactor();
    ComputeBlockedDirections();
}

void Station::ComputeSpawnFactor()
{
    const float distance = Vector2::Distance(position, world->GetStationCentroid());
    const float g = std::clamp(std::sqrt(distance), kNearRoot, kFarRoot);
    // Halfway example: at a distance of 324 the root is 18, so the factor is 1.1 - 0.6 * 9 / 18 =
    // 0.8. The clamp above keeps the result between 0.5 and 1.1 at any distance.
    spawnFactor = kNearFactor + (kFarFactor - kNearFactor) * (g - kNearRoot) / (kFarRoot - kNearRoot);
}

void Station::ComputeBlockedDirections()
{
    // A map asks for blocked directions by having an obstacle area.
    Ref<BarrierIndex> area = world->GetMap()->GetWater();
    // The list is made when the first blocked direction turns up, so null stands for none. An
    // existing list ends the search, as the loop below appends and would otherwise enter the same
    // directions again on the next SetPosition.
    if (blockedDirections || !area || area->GetSegmentCount() == 0)
        return;
    auto probe = [&](std::int32_t i) { return position + Direction8::ToVector(i) * kProbeDistance; };
    auto reachable = [&](Vector2 from, std::int32_t neighbour) {
        float t = -1.0f;
        // The hit parameter is the fraction of the way from one probe to the other. A hit at 0.3
        // cuts the neighbour off, while one at 0.5 or beyond, a negative parameter or no hit at
        // all leaves it reachable.
        return !area->FirstHitParameter(Segment2D(from, probe(neighbour)), t) || t < 0.0f || t >= kReachableFraction;
    };
    for (std::int32_t i = 0; i < 8; ++i)
    {
        const Vector2 p = probe(i);
        if (!area->ContainsPoint(p.x, p.y))
            continue;
        // A probe inside the area is not enough: the direction is listed only when the probes on
        // both sides of it can be reached from there.
        if (!reachable(p, Direction8::Rotate(i, -1)) || !reachable(p, Direction8::Rotate(i, 1)))
            continue;
        if (!blockedDirections)
            blockedDirections = quarn::New<DirectionList>();
        blockedDirections->Add(i);
    }
}

// ---- Colours ----

void Station::SetMarked(bool flag)
{
    if (marked == flag)
        return;
    marked = flag;
    RefreshColours();
}

void Station::RefreshColours()
{
    ApplyShapeColours();
    // This has to follow ApplyShapeColours, which also tints the children of preAppearNode; the
    // later write is the one that stays on the disc.
    if (Ref<MeshObjectNode> disc = quarn::As<MeshObjectNode>(preAppearDisc))
        disc->set_Color(DiscColour(GetTheme()));
}

// Has two independent halves. The shape is coloured only when it is a mesh holder and the theme
// has a first style; the passengers' ink depends on the theme alone, so it is updated even for a
// station without a shape.
void Station::ApplyShapeColours()
{
    Ref<MapTheme> theme = GetTheme();
    Ref<MeshNodeHolder> holder = quarn::As<MeshNodeHolder>(shapeNode);
    if (holder && theme->GetFirstStyle())
    {
        Ref<ColourStyle> style = theme->GetFirstStyle();
        // Without the reference theme nothing is blended toward it.
        Ref<MapTheme> reference =
            ThemeCatalogue::GetInstance()->Find(quarn::Str(std::string(MapDataKeys::kReferenceThemeId)));
        // A blend of 0 shows the theme's own colours and 1 the reference theme's main colour. With
        // no reference theme the blend is held at 0, whatever themeBlend says.
        const float t = reference ? themeBlend : 0.0f;
        const Color32 first = ResolveNow(style->GetColour());
        // A style without a secondary colour uses its first colour in both roles.
        const Color32 second = style->GetSecondary() ? ResolveNow(style->GetSecondary()) : first;
        const Color32 referenceMain = reference ? ResolveNow(reference->GetColour()) : second;
        const Color32 secondary = Color32::Lerp(first, reference ? referenceMain : first, t);
        // A marked station blends by themeBlend itself, not t, because its target is the theme's
        // own main colour, which needs no reference theme. At 0 it shows the marked colour in
        // full, at 0.25 it is a quarter of the way to the theme's.
        const Color32 primary = marked ? Color32::Lerp(ResolveNow(UiPalette::Get(kMarkedStationEntry)),
                                                       ResolveNow(theme->GetColour()), themeBlend)
                                       : Color32::Lerp(second, referenceMain, t);
        holder->get_ContentNode()->set_Color(primary);
        holder->get_ContentNode()->set_SecondaryColor(secondary);
        for (std::int32_t i = 0; i < preAppearNode->get_ChildCount(); ++i)
            if (Ref<MeshObjectNode> disc = quarn::As<MeshObjectNode>(preAppearNode->GetChildAt(i)))
                disc->set_Color(Color32::Lerp(second, referenceMain, t));
    }
    // A theme with neither a passenger colour nor a second style to take it
    // from leaves the waiting passengers' ink as it is.
    Ref<ColorPair> passengerInk = theme->passengerColour || theme->GetStyle() ? theme->GetPassengerColour() : nullptr;
    if (passengerInk)
    {
        const Color32 ink = ResolveNow(passengerInk);
        for (std::int32_t i = 0; i < queue->GetCount(); ++i)
            queue->GetAt(i)->SetColour(ink);
    }
}

void Station::SetQueueVisible(bool flag)
{
    queue->set_IsVisible(flag);
}

// ---- Effects ----

void Station::PlayAppearAnimation()
{
    // The tween is given only its end value of 1, so the scale must be at 0 before it starts.
    // ElasticOut swings past its target before settling, so the station is briefly drawn larger
    // than its final size.
    SetAppearScale(0.0f);
    Ref<TweenConfig> config = quarn::New<TweenConfig>()
                                  ->AddFloatProperty(quarn::Str(kAppearScaleProperty), false, 1.0f)
                                  ->SetEaseType(EaseType::ElasticOut);
    TweenManager::To(Ref<quarn::Object>(this), kAppearTime, config);
}

void Station::RequestBurst()
{
    if (appeared)
        PlayBurst();
    else
        burstOnAppear = true;
}

void Station::PlayBurst()
{
    // A station drawn without a shape has nothing to burst from.
    if (hideShape)
        return;
    Ref<MeshObjectNode> disc = ShapeLibrary::GetInstance()->CreateStationFillNode(
        GetTheme()->GetContrastColour(), 1, DrawLayers::IndexOf(DrawLayers::kStationEffectsLayerName),
        world->GetVariant());
    disc->SetPosition(position.x, position.y);
    // The disc starts from nothing and grows to 6. It hangs in the map's effects layer rather than
    // under the station's node, so the station's appear and warning scales do not multiply into
    // it.
    disc->set_Scale(0.0f);
    disc->set_Alpha(255);
    ViewLayer(MapView::kEffectsLayer)->AddChild(disc);
    RunEffectOnce(disc, kBurstScale, kBurstGrowTime, kBurstFadeTime, EaseType::ExpoOut);
}

void Station::PlayPing()
{
    const float zoom = world->GetZoom();
    // Dividing by the zoom keeps the ping the same size on screen: 90 map units at zoom 0.5, 22.5
    // at zoom 2. A zoom of 0 is taken as 1 to avoid the division by zero.
    const float scale = kPingScreenSize / (zoom != 0.0f ? zoom : 1.0f);
    auto disc =
        quarn::New<MeshNode>(ShapeLibrary::GetInstance()->GetUnitCircle(),
                             DrawLayers::IndexOf(DrawLayers::kStationEffectsLayerName), world->GetVariant(), nullptr);
    disc->SetPosition(position.x, position.y);
    disc->set_Scale(scale);
    disc->set_Color(ResolveNow(UiPalette::Get(kPingInkEntry)));
    disc->set_Alpha(kPingAlpha);
    ViewLayer(MapView::kStationLayer)->AddChild(disc);
    RunEffectOnce(disc, scale * kPingGrowth, kPingTime, kPingTime, EaseType::ExpoOut);
}

void Station::ShowLineHalo(Ref<TransitLine> line, bool flash)
{
    const std::int32_t index = line->GetIndex();
    // Asking again for the line already shown ends here, before the flash, so repeated calls
    // restart neither halo nor flash. A line with index -1 gets no halo.
    if (index == -1 || (lineHalo && lineHalo->GetLineIndex() == index))
        return;
    if (lineHalo)
        lineHalo->Remove(true);
    lineHalo = quarn::New<LineHalo>(shape, GetTheme()->GetEntry(index, false), index, position.x, position.y,
                                    ViewLayer(MapView::kHaloLayer));
    // The new halo is not told the station's scale when it is made, so the layout is refreshed to
    // bring it to the current size.
    RefreshLayout();
    if (flash && tapFlash)
        tapFlash->Play(Ref<Station>(this), line);
}

void Station::HideLineHalo(Ref<TransitLine> line, bool flash)
{
    // A null line hides whichever halo is up. A given line hides only its own, so a late call for
    // one line cannot take away the halo another has since put there.
    if (!lineHalo || (line && lineHalo->GetLineIndex() != line->GetIndex()))
        return;
    lineHalo->Remove(true);
    lineHalo = nullptr;
    // The closing flash takes its colour from the line, so hiding with a null line goes without
    // one.
    if (flash && tapFlash && line)
        tapFlash->PlayOut(Ref<Station>(this), line);
}

void Station::FlashLine(Ref<TransitLine> line)
{
    if (tapFlash)
        tapFlash->Play(Ref<Station>(this), line);
}

}  // namespace Game
