#pragma once
// Direction8: the eight octilinear directions in which link ends leave a
// station and bends are laid, as an index 0..7 clockwise from north:
// 0 north (0, 1), 1 north-east, 2 east (1, 0), 3 south-east, 4 south,
// 5 south-west, 6 west (-1, 0), 7 north-west. Conversions between indices,
// unit vectors and angles; plain values, no state.
//
// Remainders truncate toward zero, as the game's integer arithmetic does, so
// the index operations are meant for indices 0..7 (Rotate also for steps
// down to -8).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Direction8 final : public quarn::Object
{
public:
    static inline const float kCos22_5 = 0.9238795f;
    static inline const float kCos67_5 = 0.38268343f;
    // Both components of a diagonal unit vector: the square root of 0.5.
    static inline const float kDiagonal = 0.70710677f;

    // The unit vector of the index; (0, 0) for anything but 0..7.
    static OmbraEngine::Vector2 ToVector(std::int32_t index);
    // Radians counter-clockwise from east: 2 gives 0, 0 gives pi/2.
    static float ToAngle(std::int32_t index);
    static std::int32_t Rotate(std::int32_t index, std::int32_t steps) { return (index + steps + 8) % 8; }
    // The direction nearest to (x, y); 6 (west) for the zero vector.
    static std::int32_t FromVector(float x, float y);
    // The number of 45-degree steps between two directions, 0..4.
    static std::int32_t Distance(std::int32_t a, std::int32_t b);
    // The direction halfway between two, the short way round.
    static std::int32_t Bisector(std::int32_t a, std::int32_t b);

    QUARN_CLASS("Game", Direction8, quarn::Object)
    {
        QUARN_METHOD(ToVector);
        QUARN_METHOD(ToAngle);
        QUARN_METHOD(Rotate);
        QUARN_METHOD(FromVector);
        QUARN_METHOD(Distance);
        QUARN_METHOD(Bisector);
    }
};

}  // namespace Game
