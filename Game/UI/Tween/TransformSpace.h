#pragma once
// The transform tween properties' reads and writes in the space they were
// made for: local values when `local` is set, world values otherwise. One
// place for the choice, so every property reads a value in the space it
// writes it. A null or destroyed transform raises the managed API's error.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game::transform_space
{

inline OmbraEngine::Vector3 Position(const quarn::Ref<OmbraEngine::Transform>& transform, bool local)
{
    return local ? transform->get_localPosition() : transform->get_position();
}

inline void SetPosition(const quarn::Ref<OmbraEngine::Transform>& transform, bool local, OmbraEngine::Vector3 value)
{
    if (local)
        transform->set_localPosition(value);
    else
        transform->set_position(value);
}

inline OmbraEngine::Quaternion Rotation(const quarn::Ref<OmbraEngine::Transform>& transform, bool local)
{
    return local ? transform->get_localRotation() : transform->get_rotation();
}

inline void SetRotation(const quarn::Ref<OmbraEngine::Transform>& transform, bool local, OmbraEngine::Quaternion value)
{
    if (local)
        transform->set_localRotation(value);
    else
        transform->set_rotation(value);
}

// Degrees, each in [0, 360) as the rotation gives them back.
inline OmbraEngine::Vector3 EulerAngles(const quarn::Ref<OmbraEngine::Transform>& transform, bool local)
{
    return local ? transform->get_localEulerAngles() : transform->get_eulerAngles();
}

inline void SetEulerAngles(const quarn::Ref<OmbraEngine::Transform>& transform, bool local,
                           OmbraEngine::Vector3 degrees)
{
    if (local)
        transform->set_localEulerAngles(degrees);
    else
        transform->set_eulerAngles(degrees);
}

}  // namespace Game::transform_space
