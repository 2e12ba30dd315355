#include "Game/Network/Links/LinkView.h"

#include "Game/App/Data/MapTheme.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Nodes/TweenDefaults.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using quarn::Ref;

LinkView::LinkView(Ref<SceneContainer> layer, Ref<MapTheme> viewTheme, std::int32_t viewDepth,
                   std::int32_t viewMapValue, std::int32_t viewVariant)
    : theme(viewTheme), nodes(quarn::New<NodeList>())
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
    depth = value;
    for (Ref<MeshNode> node : *nodes)
        node->SetRenderGroup(value);
}

void LinkView::SetWidth(float value)
{
    if (width == value)
        return;
    width = value;
    Rebuild();
}

void LinkView::Hide(bool animate)
{
    if (!animate)
    {
        RemoveFromContainer();
        return;
    }
    TweenWidthOut(kHideTime);
    SetDepth(DrawLayers::IndexOf(DrawLayers::kFadingLinksLayerName));
}

void LinkView::TweenWidthOut(float duration)
{
    if (duration > 0.0f)
    {
        Ref<TweenConfig> config = quarn::New<TweenConfig>()
                                      ->AddFloatProperty(quarn::Str(kWidthProperty), false, 0.0f)
                                      ->SetEaseType(EaseType::BackOut);
        TweenManager::To(Ref<quarn::Object>(this), duration, TweenDefaults::ApplyEase(config));
        return;
    }
    if (width != 0.0f)
    {
        width = 0.0f;
        Rebuild();
    }
}

void LinkView::MoveToContainer(Ref<SceneContainer> container)
{
    if (get_Container() == container)
        return;
    RemoveFromContainer();
    container->AddChild(Ref<SceneNode>(this));
}

void LinkView::ClearSections()
{
    RemoveAllChildren();
    nodes->Clear();
    dashLength = 0.0f;
}

void LinkView::Rebuild()
{
    RemoveAllChildren();
    nodes->Clear();
    dashLength = 0.0f;
}

void LinkView::QuarnDescribe(quarn::ClassBuilder<LinkView>& quarnBuilder)
{
    QUARN_FIELD(depth);
    QUARN_FIELD(mapValue);
    QUARN_FIELD(variant);
    QUARN_FIELD(theme);
    QUARN_FIELD(nodes);
    QUARN_FIELD(width);
    QUARN_FIELD(color);
    QUARN_FIELD(dashLength);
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
    QUARN_METHOD_AS("set_Width", &LinkView::SetWidth);
    QUARN_METHOD(Hide);
    QUARN_METHOD(TweenWidthOut);
    QUARN_METHOD(MoveToContainer);
    QUARN_METHOD(ClearSections);
    QUARN_METHOD(Rebuild);
}

}  // namespace Game

QUARN_DEFINE(Game::LinkView);
