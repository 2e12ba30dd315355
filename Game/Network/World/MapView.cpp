/*
 * Builds a map's nested roots and drawing layers, and keeps its position, scale, rotation and
 * pivot on whichever nodes hold them at the moment. The flag stageTransform decides which:
 * GetTransformNode and RotationNode read it, and position, scale and rotation are read and written
 * through those two. SetStageTransform changes the flag and moves the values along with it.
 * ScreenToMap and MapToScreen test the same flag, so that their matrices match where the transform
 * lives. Moving the transform needs a stage, so AttachTo comes before SetStageTransform(true).
 */
#include "Game/Network/World/MapView.h"

#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Nodes/Stage.h"

namespace Game
{

using quarn::Ref;

MapView::MapView()
    : layers(quarn::Array<Ref<SceneContainer>>::New(kLayerCount)),
      roots(quarn::Array<Ref<SceneContainer>>::New(kRootCount))
{
    for (std::int32_t i = 0; i < kRootCount; ++i)
        roots[i] = quarn::New<SceneContainer>();
    roots[0]->AddChild(GetRoot(1));
    roots[1]->AddChild(GetRoot(2));
    // The marker layer takes its slot before the loop below, which fills just the slots still
    // empty. The children are added in a second pass by index, so the drawing order does not
    // depend on when a layer was made.
    markerLayer = quarn::New<InverseScaleContainer>();
    layers[kMarkerLayer] = markerLayer;
    for (std::int32_t i = 0; i < kLayerCount; ++i)
        if (!layers[i])
            layers[i] = quarn::New<SceneContainer>();
    for (std::int32_t i = 0; i < kLayerCount; ++i)
        roots[2]->AddChild(GetLayer(i));
}

// Falls back to roots[0] while the view is on no stage, even with stageTransform set, so the
// result is not null.
Ref<SceneNode> MapView::GetTransformNode()
{
    Ref<SceneContainer> root = GetRoot(0);
    Ref<Stage> stage = stageTransform ? root->get_Stage() : nullptr;
    if (!stage)
        return root;
    return stage;
}

// On the stage one node carries scale and rotation together; on the roots the rotation has a node
// of its own, roots[1].
Ref<SceneNode> MapView::RotationNode()
{
    if (stageTransform)
        return GetTransformNode();
    return GetRoot(1);
}

void MapView::SetZoom(float z)
{
    GetTransformNode()->set_Scale(z * g_ApplicationHooks.GetUiScale());
    // The markers compensate for z alone, so the UI scale still reaches them: at z = 2 and a UI
    // scale of 1.5 the node scales by 3, a marker by 1/2, and the marker shows at 1.5.
    markerLayer->SetCompensatedScale(z);
}

void MapView::SetPivot(float x, float y)
{
    if (stageTransform)
    {
        GetTransformNode()->set_Pivot(Vector2(x, y));
        return;
    }
    roots[1]->SetPosition(-x, -y);
    roots[2]->SetPosition(x, y);
}

void MapView::SetStageTransform(bool on)
{
    if (on == stageTransform)
        return;
    Ref<Stage> stage = roots[0]->get_Stage();
    if (on)
    {
        // Each root value is read before the lines below put that root back to neutral; clearing
        // first would hand zeros to the stage.
        stage->set_Rotation(roots[1]->get_Rotation());
        stage->set_Pivot(roots[2]->GetPosition());
        roots[1]->set_Rotation(0.0f);
        roots[1]->SetPosition(0.0f, 0.0f);
        roots[2]->SetPosition(0.0f, 0.0f);
        stage->SetPositionVector(roots[0]->GetPosition());
        stage->set_Scale(roots[0]->get_ScaleX());
        roots[0]->SetPosition(0.0f, 0.0f);
        roots[0]->set_Rotation(0.0f);
        roots[0]->set_Scale(1.0f);
    }
    else
    {
        const Vector2 pivot = stage->get_Pivot();
        roots[1]->set_Rotation(stage->get_Rotation());
        roots[1]->SetPositionVector(pivot);
        roots[2]->SetPosition(-pivot.x, -pivot.y);
        stage->set_Pivot(Vector2(0.0f, 0.0f));
        roots[0]->SetPositionVector(stage->GetPosition());
        roots[0]->set_Scale(stage->get_ScaleX());
        stage->SetPosition(0.0f, 0.0f);
        stage->set_Rotation(0.0f);
        stage->set_Scale(1.0f);
    }
    // Set last, because the transform getters choose their node by it.
    stageTransform = on;
}

OmbraEngine::Vector2 MapView::ScreenToMap(float x, float y)
{
    if (!roots[2]->get_Stage())
        return Vector2(x, y);
    // With the transform on the stage, the stage's own matrix lies between
    // the screen and the map.
    if (stageTransform)
        return roots[2]->GlobalToLocal(Vector2(x, y));
    // The layers hang under roots[2], so its local space is the map's own units.
    return roots[2]->StageToLocal(Vector2(x, y));
}

OmbraEngine::Vector2 MapView::MapToScreen(float x, float y)
{
    if (!roots[2]->get_Stage())
        return Vector2(x, y);
    if (stageTransform)
        return roots[2]->LocalToGlobal(Vector2(x, y));
    return roots[2]->LocalToStage(Vector2(x, y));
}

void MapView::AttachTo(Ref<SceneContainer> container)
{
    if (!container)
    {
        Detach();
        return;
    }
    container->AddChild(GetRoot(0));
}

float MapView::VisibleMapWidth()
{
    // Zooming in shows less of the map: a view 800 wide at scale 2 covers 400 map units. The scale
    // includes the UI scale and must not be 0.
    return WorldController::ViewWidth() / GetScaleX();
}

float MapView::VisibleMapHeight()
{
    return WorldController::ViewHeight() / GetScaleY();
}

void MapView::QuarnDescribe(quarn::ClassBuilder<MapView>& quarnBuilder)
{
    QUARN_FIELD(markerLayer);
    QUARN_FIELD(layers);
    QUARN_FIELD(roots);
    QUARN_FIELD(stageTransform);
    QUARN_METHOD(GetTransformNode);
    QUARN_METHOD(SetPosition);
    QUARN_METHOD(SetPositionVector);
    QUARN_METHOD(GetPosition);
    QUARN_METHOD(GetZoom);
    QUARN_METHOD(SetZoom);
    QUARN_METHOD(GetScaleX);
    QUARN_METHOD(GetScaleY);
    QUARN_METHOD(SetScaleX);
    QUARN_METHOD(SetScaleY);
    QUARN_METHOD(GetRotation);
    QUARN_METHOD(SetRotation);
    QUARN_METHOD(SetPivot);
    QUARN_METHOD(SetStageTransform);
    QUARN_METHOD(ScreenToMap);
    QUARN_METHOD(MapToScreen);
    QUARN_METHOD(AttachTo);
    QUARN_METHOD(GetParent);
    QUARN_METHOD(Detach);
    QUARN_METHOD(GetLayer);
    QUARN_METHOD(GetRoot);
    QUARN_METHOD(VisibleMapWidth);
    QUARN_METHOD(VisibleMapHeight);
    QUARN_METHOD(RotationNode, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::MapView);
