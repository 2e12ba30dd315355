/*
 * Keeps the class-wide scale between points and metres, and moves scene nodes to follow engine
 * transforms with it. SetScale is the one place here that writes the two factors, and
 * NodeTransformLink reads metresToPoints at each synchronisation, so a new scale reaches linked
 * nodes at their next update.
 */
#include "Game/Scene2D/Physics/PhysicsWorld.h"

#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using quarn::Ref;

// ---- PhysicsWorld -------------------------------------------------------------------------

Ref<PhysicsWorld> PhysicsWorld::Create(float pointsPerMetre)
{
    auto holder = quarn::New<OmbraEngine::GameObject>(quarn::Str(kObjectName));
    // A second Create replaces the instance without destroying the earlier world or its
    // GameObject.
    instance = holder->AddComponent<PhysicsWorld>();
    SetScale(pointsPerMetre);
    return instance;
}

void PhysicsWorld::Reinitialise(float pointsPerMetre)
{
    SetScale(pointsPerMetre);
}

void PhysicsWorld::SetScale(float pointsPerMetre)
{
    metresToPoints = pointsPerMetre;
    // With 32 points per metre this is 0.03125, so 64 points become 2 metres.
    pointsToMetres = 1.0f / pointsPerMetre;
}

Vector2 PhysicsWorld::MetresToPoints(float x, float y)
{
    return Vector2(x * metresToPoints, y * metresToPoints);
}

Vector3 PhysicsWorld::PointsToMetres(float x, float y)
{
    return Vector3(x * pointsToMetres, y * pointsToMetres, 0.0f);
}

void PhysicsWorld::OnDestroy()
{
    // An older world destroyed after a newer one was created must not clear the newer instance.
    // The scale values stay as they are.
    if (instance == this)
        instance = nullptr;
}

// ---- NodeTransformLink --------------------------------------------------------------------

void NodeTransformLink::Link(Ref<SceneNode> target, bool withRotation)
{
    node = target;
    linkRotation = withRotation;
    Synchronise();
}

void NodeTransformLink::set_LinkRotation(bool value)
{
    if (value == linkRotation)
        return;
    // Switching off only stops later writes: the node keeps the last rotation it was given.
    linkRotation = value;
    if (value)
        Synchronise();
}

void NodeTransformLink::set_UseLocalPosition(bool value)
{
    if (value == useLocalPosition)
        return;
    // Stored before synchronising, because Synchronise reads it to choose the position. Switching
    // to world position takes effect at the next Update.
    useLocalPosition = value;
    if (value)
        Synchronise();
}

void NodeTransformLink::Synchronise()
{
    if (!node)
    {
        OmbraEngine::Debug::LogError(
            quarn::Str("NodeTransformLink on \"" + get_gameObject()->get_name()->ToUtf8() + "\" has no node to move"));
        return;
    }
    Ref<OmbraEngine::Transform> transform = get_transform();
    const Vector3 position = useLocalPosition ? transform->get_localPosition() : transform->get_position();
    // The setters write only a value that differs, and mark the matrix dirty.
    node->set_X(position.x * PhysicsWorld::metresToPoints);
    node->set_Y(position.y * PhysicsWorld::metresToPoints);
    // The sign is flipped, so a z angle of 30 writes -30. The world rotation is used even when the
    // position is local.
    if (linkRotation)
        node->set_Rotation(-transform->get_rotation().get_eulerAngles().z);
}

}  // namespace Game

QUARN_DEFINE(Game::PhysicsWorld);
QUARN_DEFINE(Game::NodeTransformLink);
