#pragma once
// MapView: the scene-graph side of a world's map: three nested root
// containers, seventeen drawing layers (children of the innermost root in
// index order: layer 0 is drawn first, 16 last) and the transform that maps
// map units onto the stage.
//
// Layers and what goes into them:
//    0 the map's detail meshes (its alpha is the world's map alpha)
//    1 the fill and outline nodes of the map's areas (its regions)
//    2 link nodes and the line editor's nodes (the links of the network)
//    3 line end caps
//    4 vehicles
//    5 full-screen effect nodes
//    6 the second node of each link (links being drawn, above the trains)
//    7 full-screen effect nodes, second set
//    8 line meshes
//    9 the line halos round stations
//   10 station nodes (shape and pre-appearance disc)
//   11 the stations' passenger queues
//   12 the stations' effects (bursts, flashes)
//   13 the marker layer: constant-size markers of the map's elements
//   14 overlays of the game screens and widgets
//   15 the action recorder's overlay
//   16 free
//
// The transform: position, scale, rotation and pivot live on the roots
// (position and scale on roots[0], rotation on roots[1], the pivot as the
// opposite offsets of roots[1] and roots[2]) or, once SetStageTransform(true)
// moved them, on the stage that holds roots[0]: the game puts a game's world
// there after attaching it. GetTransformNode is the node that carries
// position and scale; read and write the transform through the view.
//
// - SetZoom(z) scales the transform node by z times the application's UI
//   scale and hands z to the marker layer, whose children take 1 / z (0 when
//   z is approximately 0), so that markers keep their size on screen.
// - ScreenToMap and MapToScreen convert through roots[2]'s stage-space
//   matrix, or its screen matrix (the stage's own transform included) once
//   SetStageTransform(true) moved the transform onto the stage; off stage
//   they return the point as given.
// - GetLayer outside 0-16 raises IndexOutOfRangeException; SetStageTransform
//   on a view on no stage raises NullReferenceException and changes nothing.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class MapView final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;

    static constexpr std::int32_t kLayerCount = 17;
    static constexpr std::int32_t kRootCount = 3;
    static constexpr std::int32_t kDetailLayer = 0;
    static constexpr std::int32_t kRegionLayer = 1;
    static constexpr std::int32_t kLinkLayer = 2;
    static constexpr std::int32_t kCapLayer = 3;
    static constexpr std::int32_t kVehicleLayer = 4;
    static constexpr std::int32_t kDrawnLinkLayer = 6;
    static constexpr std::int32_t kLineMeshLayer = 8;
    static constexpr std::int32_t kHaloLayer = 9;
    // The overflow countdown rings share the first station layer with the
    // halos, under the station nodes.
    static constexpr std::int32_t kTimerLayer = 9;
    static constexpr std::int32_t kStationLayer = 10;
    static constexpr std::int32_t kQueueLayer = 11;
    static constexpr std::int32_t kEffectsLayer = 12;
    static constexpr std::int32_t kMarkerLayer = 13;
    // The game's screens and panels while they follow the map view.
    static constexpr std::int32_t kPanelLayer = 14;

    quarn::Ref<InverseScaleContainer> markerLayer;
    quarn::Ref<quarn::Array<quarn::Ref<SceneContainer>>> layers;
    quarn::Ref<quarn::Array<quarn::Ref<SceneContainer>>> roots;
    bool stageTransform = false;

    MapView();

    quarn::Ref<SceneNode> GetTransformNode();
    void SetPosition(float x, float y) { GetTransformNode()->SetPosition(x, y); }
    void SetPositionVector(Vector2 position) { GetTransformNode()->SetPositionVector(position); }
    Vector2 GetPosition() { return GetTransformNode()->GetPosition(); }
    // The transform node's x scale: the zoom times the UI scale.
    float GetZoom() { return GetTransformNode()->get_ScaleX(); }
    void SetZoom(float z);
    float GetScaleX() { return GetTransformNode()->get_ScaleX(); }
    float GetScaleY() { return GetTransformNode()->get_ScaleY(); }
    void SetScaleX(float value) { GetTransformNode()->set_ScaleX(value); }
    void SetScaleY(float value) { GetTransformNode()->set_ScaleY(value); }
    float GetRotation() { return RotationNode()->get_Rotation(); }
    void SetRotation(float degrees) { RotationNode()->set_Rotation(degrees); }
    void SetPivot(float x, float y);
    // Moves position, scale, rotation and pivot between the roots and the
    // stage; nothing when the transform is already there.
    void SetStageTransform(bool on);

    Vector2 ScreenToMap(float x, float y);
    Vector2 MapToScreen(float x, float y);

    // roots[0] becomes the container's top child; a null container takes
    // it out of its container.
    void AttachTo(quarn::Ref<SceneContainer> container);
    quarn::Ref<SceneContainer> GetParent() { return roots[0]->get_Container(); }
    void Detach() { roots[0]->RemoveFromContainer(); }

    quarn::Ref<SceneContainer> GetLayer(std::int32_t index) { return layers[index]; }
    quarn::Ref<SceneContainer> GetPanelLayer() { return layers[kPanelLayer]; }
    quarn::Ref<SceneContainer> GetRoot(std::int32_t index) { return roots[index]; }

    // The world's 4:3 view area in map units at the current scale.
    float VisibleMapWidth();
    float VisibleMapHeight();

    // Described in MapView.cpp.
    QUARN_CLASS("Game", MapView, quarn::Object);

private:
    quarn::Ref<SceneNode> RotationNode();
};

}  // namespace Game
