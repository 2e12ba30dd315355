#pragma once
// EmblemTable: the emblem figure's triangles, constant data of the game
// written at build time by Tools/EmblemBuilder (EmblemTable.generated.cpp
// in the game's build folder). Six floats a triangle: corner A (x, y),
// corner B (x, y), corner C (x, y), each triangle wound counter-clockwise
// with y up; the figure is centred on the origin, within 250 units of it.

#include <cstdint>

namespace Game::EmblemTable
{

inline constexpr std::int32_t kTriangleCount = 2464;
inline constexpr std::int32_t kValuesPerTriangle = 6;
inline constexpr std::int32_t kValueCount = kTriangleCount * kValuesPerTriangle;

extern const float kTriangles[kValueCount];

}  // namespace Game::EmblemTable
