#pragma once
// What picking asks of a physics module: the game object of the first
// collider along a ray. The 3-D and 2-D modules each install one object in
// their slot of ModuleInterfaces.h; no module of this program does, so the
// slots stay empty outside tests and picking finds nothing.
//
// Contract: main thread only; the direction is of unit length; only colliders
// on a layer whose bit is set in layerMask count; null when nothing is hit
// within distance.

#include <cstdint>

#include "Runtime/CoreServices/Math/Vector3.h"

class GameObject;

class PhysicsRaycastInterface
{
public:
    virtual ~PhysicsRaycastInterface() = default;
    virtual GameObject* RaycastGameObject(const Vector3f& origin, const Vector3f& direction, float distance,
                                          std::uint32_t layerMask) = 0;
};

class Physics2DRaycastInterface
{
public:
    virtual ~Physics2DRaycastInterface() = default;
    virtual GameObject* RaycastGameObject(const Vector3f& origin, const Vector3f& direction, float distance,
                                          std::uint32_t layerMask) = 0;
};
