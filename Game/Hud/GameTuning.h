#pragma once
// GameTuning: the game's class-wide table of tuning values, read directly by
// code all over the game. Only the circle detail is here so far.
//
// CircleSegments is the one value that changes while the game runs: the
// display resize step sets it to 32 × max(1, the display scale) and the
// high-resolution capture set-up multiplies it, so every circle and arc
// built afterwards gets proportionally more points. It is the 2-D
// framework's circle detail itself (g_CircleBaseSegments, PointPath.h),
// under the game's name: setting one sets the other. Main thread only.

#include <cstdint>

#include "Game/Scene2D/Geometry/PointPath.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GameTuning final : public quarn::Object
{
public:
    // The number of points of a full circle at detail 1 (PointPath::AddCircle
    // and AddArc multiply it by their detail factor).
    static inline std::int32_t& CircleSegments = g_CircleBaseSegments;

    QUARN_CLASS("Game", GameTuning, quarn::Object) { QUARN_STATIC_FIELD(CircleSegments); }
};

}  // namespace Game
