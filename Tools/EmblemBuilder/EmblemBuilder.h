#pragma once
// The game's emblem: a metro roundel (a thick outer ring and a thin inner
// ring) round a letter "M" of four round-ended strokes, as a flat list of
// filled triangles, and the C++ source of that list that the game compiles
// (Game/Services/Presentation/EmblemTable.h declares it).
//
// Contract:
// - BuildTriangles gives exactly kTriangleCount triangles, six floats each
//   (corner A x, y, corner B x, y, corner C x, y), every one wound
//   counter-clockwise with y up and of positive area. The figure is centred
//   on the origin and fits in a circle of kOuterRadius.
// - The ring segment counts make up whatever the letter leaves of the
//   count, so the total is fixed whatever the letter's detail.
// - WriteSource writes the table as the definition of
//   Game::EmblemTable::kTriangles; every value is printed so that it reads
//   back as the same float. A file that cannot be written is reported in
//   `error` and gives false.

#include <cstdint>
#include <string>
#include <vector>

namespace emblem_builder
{

inline constexpr std::int32_t kTriangleCount = 2464;
inline constexpr std::int32_t kValuesPerTriangle = 6;
inline constexpr float kOuterRadius = 250.0f;

std::vector<float> BuildTriangles();

bool WriteSource(const std::vector<float>& values, const std::string& path, std::string& error);

}  // namespace emblem_builder
