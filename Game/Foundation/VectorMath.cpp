/*
 * Turns a 2-D vector by converting degrees to radians and applying the rotation matrix: (1, 0) by
 * 90 gives about (0, 1).
 */
#include "Game/Foundation/VectorMath.h"

#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

VectorMath::Vector2 VectorMath::RotateDegrees(float x, float y, float degrees)
{
    float radians = degrees * 0.017453292f;
    float cosine = OmbraEngine::Mathf::Cos(radians);
    float sine = OmbraEngine::Mathf::Sin(radians);
    return Vector2(x * cosine - y * sine, y * cosine + x * sine);
}

}  // namespace Game

QUARN_DEFINE(Game::VectorMath);
