/*
 * Shows an outline band in a container of its own: the constructor places the container, starts
 * its scale-in and adds it to the layer, and Remove takes it away again.
 */
#include "Game/Simulation/Stations/LineHalo.h"

#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using quarn::Ref;

LineHalo::LineHalo(std::int32_t shape, OmbraEngine::Color32 colour, std::int32_t index, float x, float y,
                   Ref<SceneContainer> layer)
    : container(quarn::New<SceneContainer>()), lineIndex(index)
{
    outline = ShapeLibrary::GetInstance()->CreateOutlineBandNode(shape, colour);
    container->AddChild(outline);
    container->SetPosition(x, y);
    NodeTweens::ScaleIn(container, kPopTime, 0.0f);
    layer->AddChild(container);
}

void LineHalo::Remove(bool fade)
{
    // The scale-in may still be running, so it is ended before the container fades or leaves.
    // Without a fade the container leaves its parent at once.
    TweenManager::KillTweensOf(container);
    if (fade)
        NodeTweens::TweenValueProperty(container, kFadeTime, 0.0f);
    else
        container->RemoveFromContainer();
}

void LineHalo::QuarnDescribe(quarn::ClassBuilder<LineHalo>& quarnBuilder)
{
    QUARN_FIELD(container);
    QUARN_FIELD(outline);
    QUARN_FIELD(lineIndex);
    QUARN_METHOD(GetLineIndex);
    QUARN_METHOD(GetNode);
    QUARN_METHOD(SetScale);
    QUARN_METHOD(SetPosition);
    QUARN_METHOD(Remove);
}

}  // namespace Game

QUARN_DEFINE(Game::LineHalo);
