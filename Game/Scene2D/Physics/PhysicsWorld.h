#pragma once
// The polygon physics add-on's link between the scene graph's points and
// engine objects measured in metres.
//
// PhysicsWorld: the behaviour that holds the framework-wide scale, points
// per metre (metresToPoints) and its inverse (pointsToMetres). Create makes
// its GameObject ("PhysicsWorld") and keeps it as the instance; Reinitialise
// only sets the two values. The conversions read the class-wide values, so
// they work before any instance exists (with the scale 0 then).
//
// NodeTransformLink: a behaviour that copies its GameObject's position (world
// or local), and optionally its rotation, onto a SceneNode: x and y times
// metresToPoints, the rotation as minus the transform's z Euler angle in
// degrees (0-360). It synchronises at once when linked, when linkRotation or
// useLocalPosition becomes true, and as its Update every frame. Only values
// that differ are written (through the node's setters: matrix marked dirty,
// node invalidated). Without a node it logs an error line naming its
// GameObject and changes nothing.
//
// Main thread only; the scale values are class-wide.

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneNode.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class PhysicsWorld final : public OmbraEngine::QuarnBehaviour
{
public:
    static constexpr const char* kObjectName = "PhysicsWorld";

    static inline float metresToPoints = 0.0f;
    static inline float pointsToMetres = 0.0f;
    static inline quarn::Ref<PhysicsWorld> instance;

    PhysicsWorld() = default;

    static quarn::Ref<PhysicsWorld> Create(float pointsPerMetre);
    void Reinitialise(float pointsPerMetre);
    // pointsToMetres = 1 / metresToPoints (infinite for 0, as the division gives).
    static void SetScale(float pointsPerMetre);

    static OmbraEngine::Vector2 MetresToPoints(float x, float y);
    static OmbraEngine::Vector3 PointsToMetres(float x, float y);

    void OnDestroy();

    QUARN_CLASS("Game", PhysicsWorld, OmbraEngine::QuarnBehaviour)
    {
        QUARN_STATIC_FIELD(metresToPoints);
        QUARN_STATIC_FIELD(pointsToMetres);
        QUARN_STATIC_FIELD(instance);
        QUARN_METHOD(Create);
        QUARN_METHOD(Reinitialise);
        QUARN_METHOD(SetScale);
        QUARN_METHOD(MetresToPoints);
        QUARN_METHOD(PointsToMetres);
        QUARN_METHOD(OnDestroy);
    }
};

class NodeTransformLink final : public OmbraEngine::QuarnBehaviour
{
public:
    quarn::Ref<SceneNode> node;
    bool linkRotation = false;
    bool useLocalPosition = false;

    NodeTransformLink() = default;

    void Link(quarn::Ref<SceneNode> target, bool withRotation);
    bool get_LinkRotation() { return linkRotation; }
    void set_LinkRotation(bool value);
    bool get_UseLocalPosition() { return useLocalPosition; }
    void set_UseLocalPosition(bool value);
    quarn::Ref<SceneNode> get_Node() { return node; }

    void Synchronise();
    void Update() { Synchronise(); }

    QUARN_CLASS("Game", NodeTransformLink, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(node);
        QUARN_FIELD(linkRotation);
        QUARN_FIELD(useLocalPosition);
        QUARN_METHOD(Link);
        QUARN_METHOD(get_LinkRotation);
        QUARN_METHOD(set_LinkRotation);
        QUARN_METHOD(get_UseLocalPosition);
        QUARN_METHOD(set_UseLocalPosition);
        QUARN_METHOD(get_Node);
        QUARN_METHOD(Synchronise);
        QUARN_METHOD(Update);
    }
};

}  // namespace Game
