/*
 * Draws countdown and progress pies out of shape library meshes. In PieCountdown, CountdownFade
 * applies the rules for fill and fade, and Rebuild throws away the nodes and makes those the two
 * values call for; SetFade is the lighter way, touching only the disc's alpha and the arc.
 * ProgressPie holds a single node and rebuilds it when its fraction changes.
 */
#include "Game/Simulation/Map/PieCountdown.h"

#include <algorithm>
#include <cmath>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Simulation/Map/CountdownFade.h"
#include "Game/Simulation/Map/CountdownRing.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The cast drops the fraction: 255 at factor 0.5 is 127.5 and becomes 127.
std::int32_t ScaledAlpha(std::int32_t alpha, float factor)
{
    return static_cast<std::int32_t>(static_cast<float>(alpha) * factor);
}

// The alpha is written after the colour, so the alpha passed in is the one that stands.
void InkNode(const Ref<MeshNode>& node, std::int32_t alpha)
{
    node->set_Color(CountdownRing::InkColour());
    node->set_Alpha(alpha);
}

}  // namespace

// ---- PieCountdown ----

PieCountdown::PieCountdown(float x, float y, float radius)
    : renderLayer(DrawLayers::IndexOf(DrawLayers::kScreenCountdownLayerName)), layerMode(1), size(radius)
{
    SetPosition(x, y);
    // Fill and fade still have their initial 1 here, so the first build is one full disc.
    Rebuild();
}

PieCountdown::PieCountdown(Ref<Station> station)
    : renderLayer(DrawLayers::IndexOf(DrawLayers::kCountdownRingLayerName)),
      layerMode(station->GetWorld()->GetVariant()), size(CountdownRing::kStationRingSize)
{
    // Taken once; nothing in this class follows the station afterwards. The station must not be
    // null, as the initializers above already use it.
    const OmbraEngine::Vector2 at = station->GetPosition();
    SetPosition(at.x, at.y);
    Rebuild();
}

void PieCountdown::StopFade()
{
    CountdownFade::Stop(*this);
}

void PieCountdown::SetFillImmediate(float f)
{
    CountdownFade::SetImmediate(*this, f);
    Rebuild();
}

// Rebuilds only when CountdownFade reports that it is needed, unlike SetFillImmediate, which does
// so on every call.
void PieCountdown::SetFill(float f)
{
    if (CountdownFade::Set(*this, f))
        Rebuild();
}

void PieCountdown::FadeTo(float target)
{
    CountdownFade::To(*this, target);
}

// The disc can change its alpha in place, but the arc gets its two alphas at creation and has to
// be made anew. The ring's alpha does not depend on fade, so it is left alone, as is the pie's
// size, which Rebuild settles.
void PieCountdown::SetFade(float v)
{
    fade = v;
    if (disc)
        disc->set_Alpha(ScaledAlpha(CountdownRing::RingAlpha(fill), v));
    if (arc)
    {
        arc->RemoveFromContainer();
        arc = nullptr;
    }
    // BuildArc does not test for an empty countdown itself. It does return at fade 1 or fill 1,
    // and the arc then stays gone.
    if (fill > 0.0f)
        BuildArc();
}

// Each node's current alpha is read first and put back after the new ink, so a theme change in the
// middle of a fade does not disturb it.
void PieCountdown::ApplyTheme()
{
    for (const Ref<MeshNode>& node : {disc, arc, ring})
        if (node)
            InkNode(node, node->get_Alpha());
}

void PieCountdown::RemoveNodes()
{
    // Walks the addresses of the members so that each can be set to null; a branch of Rebuild that
    // makes no arc or ring must not leave the old one for SetFade or ApplyTheme to find.
    for (Ref<MeshNode>* node : {&disc, &arc, &ring})
    {
        if (*node)
            (*node)->RemoveFromContainer();
        *node = nullptr;
    }
}

// Expects the old arc to be gone and fill above 0. At size 45 the arc's radius is 36.9 and its
// width 0.9; its second alpha is the first scaled by fade.
void PieCountdown::BuildArc()
{
    if (fade >= 1.0f || fill >= 1.0f)
        return;
    const std::int32_t a = CountdownRing::RingAlpha(fill);
    arc = ShapeLibrary::GetInstance()->CreateShadedArcBand(a, ScaledAlpha(a, fade), renderLayer, layerMode,
                                                           kArcRadius * size, kArcWidth * size, fill);
    arc->set_Color(CountdownRing::InkColour());
    AddChild(arc);
}

// With fill 0.25 and size 45, fade 1 gives the pie alone at radius 45; fade 0.5 gives a pie of
// radius 36 with arc and ring; fade 0 leaves out the pie but keeps the other two.
void PieCountdown::Rebuild()
{
    RemoveNodes();
    Ref<ShapeLibrary> shapes = ShapeLibrary::GetInstance();
    const std::int32_t a = CountdownRing::RingAlpha(fill);
    if (fill >= 1.0f)
    {
        disc = quarn::New<MeshNode>(shapes->GetUnitCircle(), renderLayer, layerMode, nullptr);
        InkNode(disc, ScaledAlpha(a, fade));
        disc->set_Scale(size);
        AddChild(disc);
        // A full countdown ends here, so it has no arc or ring even while fade is below 1.
        return;
    }
    if (fill <= 0.0f)
        return;
    if (fade > 0.0f)
    {
        disc = shapes->CreatePie(fade >= 1.0f, renderLayer, layerMode, fade < 1.0f ? size * kFadingPie : size, fill);
        InkNode(disc, ScaledAlpha(a, fade));
        AddChild(disc);
    }
    BuildArc();
    if (fade < 1.0f)
    {
        ring = shapes->CreateArcBand(renderLayer, layerMode, nullptr, size, kRingWidth * size, fill);
        InkNode(ring, a);
        AddChild(ring);
    }
}

void PieCountdown::QuarnDescribe(quarn::ClassBuilder<PieCountdown>& quarnBuilder)
{
    QUARN_FIELD(renderLayer);
    QUARN_FIELD(layerMode);
    QUARN_FIELD(size);
    QUARN_FIELD(fill);
    QUARN_FIELD(fadingOut);
    QUARN_FIELD(fade);
    QUARN_FIELD(fadeTween);
    QUARN_FIELD(disc);
    QUARN_FIELD(arc);
    QUARN_FIELD(ring);
    QUARN_METHOD(SetFillImmediate);
    QUARN_METHOD(SetFill);
    QUARN_METHOD(FadeTo);
    QUARN_METHOD(SetFade);
    QUARN_METHOD(GetFill);
    QUARN_METHOD(GetFade);
    QUARN_METHOD(ApplyTheme);
    QUARN_METHOD(Detach);
    QUARN_METHOD(Rebuild);
    QUARN_METHOD(GetDisc);
    QUARN_METHOD(GetArc);
    QUARN_METHOD(GetRing);
    // The two fade accessors are registered a second time under property names.
    QUARN_METHOD_AS("get_Fade", &PieCountdown::GetFade);
    QUARN_METHOD_AS("set_Fade", &PieCountdown::SetFade);
    QUARN_METHOD(StopFade, quarn::MethodFlags::Private);
    QUARN_METHOD(RemoveNodes, quarn::MethodFlags::Private);
    QUARN_METHOD(BuildArc, quarn::MethodFlags::Private);
}

// ---- ProgressPie ----

ProgressPie::ProgressPie(float x, float y, float pieRadius)
    : radius(pieRadius), layer(DrawLayers::IndexOf(DrawLayers::kPanelsLayerName))
{
    SetPosition(x, y);
    Rebuild();
}

void ProgressPie::SetFraction(float value)
{
    // An unchanged value keeps the present node; setting 1 right after construction therefore does
    // nothing.
    if (value == fraction)
        return;
    fraction = value;
    Rebuild();
}

// The value is stored as given and clamped only for the node: 1.5 is kept but drawn at 255, and
// 0.5 gives 127.
void ProgressPie::SetAlphaFactor(float value)
{
    alphaFactor = value;
    if (pie)
        pie->set_Alpha(static_cast<std::int32_t>(255.0f * std::clamp(alphaFactor, 0.0f, 1.0f)));
}

void ProgressPie::Rebuild()
{
    if (pie)
        pie->RemoveFromContainer();
    pie = nullptr;
    // An empty pie has no node at all, so GetPie returns null until the fraction rises above 0.
    if (fraction <= 0.0f)
        return;
    pie = ShapeLibrary::GetInstance()->CreatePie(false, layer, kDepth, radius, std::min(fraction, 1.0f));
    pie->set_Color(ColorPair::ResolveCurrent(UiPalette::Get(kInkEntry)));
    // Gives the new node the stored factor, which would otherwise be lost with the old node.
    SetAlphaFactor(alphaFactor);
    AddChild(pie);
}

void ProgressPie::QuarnDescribe(quarn::ClassBuilder<ProgressPie>& quarnBuilder)
{
    QUARN_FIELD(radius);
    QUARN_FIELD(fraction);
    QUARN_FIELD(alphaFactor);
    QUARN_FIELD(layer);
    QUARN_FIELD(pie);
    QUARN_METHOD(SetFraction);
    QUARN_METHOD(GetFraction);
    QUARN_METHOD(SetAlphaFactor);
    QUARN_METHOD(GetPie);
    QUARN_METHOD(Rebuild, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::PieCountdown);
QUARN_DEFINE(Game::ProgressPie);
