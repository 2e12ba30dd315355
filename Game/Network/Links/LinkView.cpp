/*
 * Draws a link as a row of stroked sections, one mesh node for each stroke that yields a mesh. The
 * sections are remembered apart from their nodes, so a change of width can throw the nodes away
 * and stroke everything again. Drawing also advances a running length that places dashes and
 * fading, which is why sections must be added in travel order. Showing and hiding work by tweening
 * the width, and at width 0 nothing is drawn.
 */
#include "Game/Network/Links/LinkView.h"

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Geometry/DashParams.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Geometry/ShapeParams.h"
#include "Game/Scene2D/Nodes/TweenDefaults.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using quarn::Ref;

namespace
{
// The stroke of a section: dashes of 15 with gaps of 10 for a dashed one, one
// unbroken hollow band for a narrow one; the edge is 0.3 of the width. Once
// the running length is above 0, or for a section that is not solid, a
// dashed or plain stroke fades out from 100 to 175 along the running length.
constexpr float kEdgeFraction = 0.3f;
constexpr float kDash = 15.0f;
constexpr float kGap = 10.0f;
constexpr float kFadeFrom = 100.0f;
constexpr float kFadeOver = 75.0f;
constexpr std::int32_t kCentredStroke = 2;
constexpr std::int32_t kFaintInkEntry = 2;
// 0x60 is 96 of 255, a little under two fifths of full opacity.
constexpr std::uint8_t kFaintAlpha = 0x60;
}  // namespace

// The view adds itself to the layer, so its creator does not have to. No nodes exist yet; depth
// and variant are first used when a section is drawn.
LinkView::LinkView(Ref<SceneContainer> layer, Ref<MapTheme> viewTheme, std::int32_t viewDepth,
                   std::int32_t viewMapValue, std::int32_t viewVariant)
    : theme(viewTheme), nodes(quarn::New<NodeList>()), sections(quarn::New<SectionList>())
{
    layer->AddChild(Ref<SceneNode>(this));
    depth = viewDepth;
    mapValue = viewMapValue;
    variant = viewVariant;
}

void LinkView::SetColor(OmbraEngine::Color32 value)
{
    color = value;
    for (Ref<MeshNode> node : *nodes)
        node->set_Color(value);
}

void LinkView::SetDepth(std::int32_t value)
{
    if (depth == value)
        return;
    // Existing nodes are moved over here, while nodes made later read the stored depth in
    // DrawSection.
    depth = value;
    for (Ref<MeshNode> node : *nodes)
        node->SetRenderGroup(value);
}

// The width is built into the meshes, so each real change strokes every section anew; an equal
// value costs nothing.
void LinkView::SetWidth(float value)
{
    if (width == value)
        return;
    width = value;
    Rebuild();
}

void LinkView::HandleRemovedFromContainer()
{
    SceneContainer::HandleRemovedFromContainer();
    // A view taken off the scene must not leave its width tween running. During MoveToContainer
    // the removal is only a step on the way, so the tween is kept.
    if (moving || !widthTween)
        return;
    widthTween->Destroy();
    widthTween = nullptr;
}

void LinkView::Hide(bool animate)
{
    if (!animate)
    {
        RemoveFromContainer();
        return;
    }
    // The animated way only narrows the strokes and moves them to the layer for fading links; it
    // does not take the view out of its container.
    TweenWidthOut(kHideTime);
    SetDepth(DrawLayers::IndexOf(DrawLayers::kFadingLinksLayerName));
}

void LinkView::StartWidthTween(float target, Ref<TweenConfig> config, float duration)
{
    // Two tweens writing the same width would work against each other, so the old one is destroyed
    // before a new one starts.
    if (widthTween)
        widthTween->Destroy();
    config->AddFloatProperty(quarn::Str(kWidthProperty), false, target);
    widthTween = TweenManager::To(Ref<quarn::Object>(this), duration, config);
}

void LinkView::TweenWidthOut(float duration)
{
    if (duration > 0.0f)
    {
        // The shared ease handler stands in for the back-out type.
        StartWidthTween(0.0f, TweenDefaults::ApplyEase(quarn::New<TweenConfig>()->SetEaseType(EaseType::BackOut)),
                        duration);
        return;
    }
    if (width != 0.0f)
    {
        width = 0.0f;
        Rebuild();
    }
}

void LinkView::TweenWidthIn(float duration)
{
    if (duration > 0.0f)
    {
        // Growth begins from nothing, so calling this on a view at full width makes it vanish and
        // grow again.
        SetWidth(0.0f);
        // The elastic equation itself: the shared ease handler would
        // replace it with its back-out curve.
        StartWidthTween(kFullWidth, quarn::New<TweenConfig>()->SetEaseType(EaseType::ElasticOut), duration);
        return;
    }
    if (width != kFullWidth)
    {
        width = kFullWidth;
        Rebuild();
    }
}

void LinkView::MoveToContainer(Ref<SceneContainer> container)
{
    if (get_Container() == container)
        return;
    // The flag must be up only around the removal. If it stayed set, a later real removal would
    // leave the width tween alive.
    moving = true;
    RemoveFromContainer();
    moving = false;
    container->AddChild(Ref<SceneNode>(this));
}

void LinkView::ClearSections()
{
    RemoveAllChildren();
    nodes->Clear();
    sections->Clear();
    // The next section added begins a new link drawing, so its dashes and fading count from 0
    // again.
    dashLength = 0.0f;
}

void LinkView::AddSection(Ref<PointPath> path, bool solid, bool dashed, bool narrow)
{
    const Section section{path, solid, dashed, narrow};
    // The section is recorded even when the width is 0 and nothing can be drawn; a later Rebuild
    // at a larger width brings it out.
    sections->Add(section);
    DrawSection(section);
}

// Unlike ClearSections this keeps the section list. The running length returns to 0 because
// DrawSection adds it up again from the first section.
void LinkView::Rebuild()
{
    RemoveAllChildren();
    nodes->Clear();
    dashLength = 0.0f;
    for (const Section& section : *sections)
        DrawSection(section);
}

// At a width of 10 the edge is 3. A solid section with a running length of 0 gets -1 for both fade
// values, any other section 100 and 75. A section that is both dashed and narrow is drawn dashed,
// and a narrow one takes no fade whatever its running length.
Ref<quarn::Object> LinkView::StrokeStyle(Section section, float w, float runningLength)
{
    const bool faded = runningLength > 0.0f || !section.solid;
    const float from = faded ? kFadeFrom : -1.0f;
    const float over = faded ? kFadeOver : -1.0f;
    if (section.dashed)
        return quarn::New<DashParams>(w, w * kEdgeFraction, kDash, kGap, from, over);
    if (section.narrow)
        return quarn::New<DashParams>(w, w * kEdgeFraction, 1.0f, 0.0f, -1.0f, -1.0f);
    return quarn::New<ShapeParams>(w, from, over);
}

void LinkView::DrawSection(const Section& section)
{
    const float w = width;
    // Leaves before the running length is touched, so sections that are not drawn add nothing to
    // it.
    if (w <= 0.0f)
        return;
    Ref<quarn::Object> style = StrokeStyle(section, w, dashLength);
    // The running length passed here is still the one at this section's start; it is advanced only
    // after the stroke is made.
    Ref<MeshData> mesh = section.path->CreateStroke(style, kCentredStroke, true, nullptr, true, dashLength);
    // A section without a mesh gets no node, so there can be fewer nodes than sections and their
    // indexes need not agree.
    if (!mesh)
        return;
    mesh->Refresh();
    auto node = quarn::New<MeshNode>(mesh, depth, variant, nullptr);
    if (section.solid)
    {
        node->set_Color(color);
        // Solid sections count only once something not solid has come before. With a solid 80, a
        // faint 50 and a solid 30, the running length is 0, then 50, then 80, so the first stretch
        // never fades and the last one starts at 50.
        if (dashLength > 0.0f)
            dashLength += section.path->GetLength();
    }
    else
    {
        // The faint colour is resolved from the theme at drawing time and does not depend on the
        // view's own colour.
        OmbraEngine::Color32 faint = UiPalette::Get(kFaintInkEntry)->Resolve(theme);
        faint.a = kFaintAlpha;
        node->set_Color(faint);
        dashLength += section.path->GetLength();
    }
    AddChild(node);
    nodes->Add(node);
}

void Section::QuarnDescribe(quarn::ClassBuilder<Section>& quarnBuilder)
{
    QUARN_FIELD(path);
    QUARN_FIELD(solid);
    QUARN_FIELD(dashed);
    QUARN_FIELD(narrow);
}

void LinkView::QuarnDescribe(quarn::ClassBuilder<LinkView>& quarnBuilder)
{
    QUARN_FIELD(depth);
    QUARN_FIELD(mapValue);
    QUARN_FIELD(variant);
    QUARN_FIELD(theme);
    QUARN_FIELD(nodes);
    QUARN_FIELD(sections);
    QUARN_FIELD(width);
    QUARN_FIELD(color);
    QUARN_FIELD(dashLength);
    QUARN_FIELD(widthTween);
    QUARN_FIELD(moving);
    QUARN_METHOD(GetDepth);
    QUARN_METHOD(GetColor);
    QUARN_METHOD(GetWidth);
    QUARN_METHOD(GetContainer);
    QUARN_METHOD(GetMapValue);
    QUARN_METHOD(GetVariant);
    QUARN_METHOD(SetColor);
    QUARN_METHOD(SetDepth);
    QUARN_METHOD(SetWidth);
    // The tween properties: the same accessors under the names the tweens
    // look for.
    QUARN_METHOD_AS("get_Color", &LinkView::GetColor);
    QUARN_METHOD_AS("set_Color", &LinkView::SetColor);
    QUARN_METHOD_AS("get_Width", &LinkView::GetWidth);
    // This name leads to SetWidth, so a new value written through it strokes the sections again.
    QUARN_METHOD_AS("set_Width", &LinkView::SetWidth);
    QUARN_METHOD(Hide);
    QUARN_METHOD(TweenWidthOut);
    QUARN_METHOD(TweenWidthIn);
    QUARN_METHOD(HandleRemovedFromContainer, quarn::MethodFlags::Virtual);
    QUARN_METHOD(GetSectionCount);
    QUARN_METHOD(GetSection);
    QUARN_METHOD(GetDashLength);
    QUARN_METHOD(StrokeStyle);
    QUARN_METHOD(MoveToContainer);
    QUARN_METHOD(ClearSections);
    QUARN_METHOD(AddSection);
    QUARN_METHOD(Rebuild);
    QUARN_METHOD(GetNodeCount);
    QUARN_METHOD(GetNode);
    QUARN_METHOD(DrawSection, quarn::MethodFlags::Private);
    QUARN_METHOD(StartWidthTween, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::Section);
QUARN_DEFINE(Game::LinkView);
