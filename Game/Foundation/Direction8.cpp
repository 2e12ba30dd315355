/*
 * Converts between direction indices, unit vectors and angles, and measures or halves the turn
 * between two indices. The index arithmetic works modulo 8, while FromVector compares cosines with
 * the sector edges instead of computing an angle.
 */
#include "Game/Foundation/Direction8.h"

#include <cstdlib>

namespace Game
{

using OmbraEngine::Vector2;

Vector2 Direction8::ToVector(std::int32_t index)
{
    switch (index)
    {
    case 0: return Vector2(0.0f, 1.0f);
    case 1: return Vector2(kDiagonal, kDiagonal);
    case 2: return Vector2(1.0f, 0.0f);
    case 3: return Vector2(kDiagonal, -kDiagonal);
    case 4: return Vector2(0.0f, -1.0f);
    case 5: return Vector2(-kDiagonal, -kDiagonal);
    case 6: return Vector2(-1.0f, 0.0f);
    case 7: return Vector2(-kDiagonal, kDiagonal);
    default: return Vector2::get_zero();
    }
}

float Direction8::ToAngle(std::int32_t index)
{
    // Clockwise steps from east become counter-clockwise ones; east itself gives 8, which the
    // second remainder turns into 0.
    std::int32_t k = 8 - (index + 6) % 8;
    return static_cast<float>(k % 8) * 0.7853982f;
}

std::int32_t Direction8::FromVector(float x, float y)
{
    Vector2 v(x, y);
    if (v.get_sqrMagnitude() != 1.0f)
        v = v.get_normalized();
    // Each half measures against its own pole: (1, 1) has cosine 0.707 to north, between the two
    // edges, so 1.
    if (v.y > 0.0f)
    {
        float c = Vector2::Dot(v, Vector2(0.0f, 1.0f));
        if (c >= kCos22_5)
            return 0;
        if (v.x > 0.0f)
            return c >= kCos67_5 ? 1 : 2;
        return c >= kCos67_5 ? 7 : 6;
    }
    float c = Vector2::Dot(v, Vector2(0.0f, -1.0f));
    if (c >= kCos22_5)
        return 4;
    if (v.x > 0.0f)
        return c >= kCos67_5 ? 3 : 2;
    return c >= kCos67_5 ? 5 : 6;
}

std::int32_t Direction8::Distance(std::int32_t a, std::int32_t b)
{
    // Adding 8 keeps the remainder from going negative: 0 and 7 give 1.
    std::int32_t d = (a - b + 8) % 8;
    return d < 5 ? d : 8 - d;
}

std::int32_t Direction8::Bisector(std::int32_t a, std::int32_t b)
{
    // A gap of 5 or more crosses north: 7 and 1 give 16 / 2 = 8, so 0.
    if (std::abs(a - b) < 5)
        return (a + b) / 2;
    return ((a + b + 8) / 2) % 8;
}

}  // namespace Game

QUARN_DEFINE(Game::Direction8);
