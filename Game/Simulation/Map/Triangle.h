#pragma once
// Triangle: one triangle of a map area's triangulation, with its edges and
// edge normals precomputed for the point tests. Made from three corners (a
// triangulated point path, or the map file).
//
// Contract:
// - Edge i runs from corner i to corner (i + 1) mod 3; normal i is
//   (dy, -dx) of edge i's unit direction.
// - Contains works for either winding: the signs of normal i · (p - p_i),
//   with 0 counting as +1, must all agree. A point on an edge so counts as
//   inside a clockwise triangle and outside a counter-clockwise one.
// - GetArea computes the area once, by Heron's formula with a negative
//   product (rounding on a degenerate triangle) taken as 0, and caches it
//   (a zero area is computed again on the next call).
// - RandomPoint draws two numbers from the caller's seeded source, so a
//   game's draws stay reproducible; the point is uniform over the triangle.
// - Stored form, 24 bytes little-endian: x0, y0, x1, y1, x2, y2 as float32.
//   A record cut short raises the reader's EndOfStreamException.
// GetPoint outside 0-2 raises IndexOutOfRangeException. Main thread only.

#include <cstdint>

#include "Game/Foundation/Segment2D.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class SeededRandom;

class Triangle final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;

    static constexpr std::int32_t kCornerCount = 3;
    static constexpr std::int32_t kRecordSize = 24;

    quarn::Ref<quarn::Array<Vector2>> points;
    quarn::Ref<quarn::Array<Segment2D>> edges;
    quarn::Ref<quarn::Array<Vector2>> normals;
    float area = 0.0f;

    Triangle(float x0, float y0, float x1, float y1, float x2, float y2);

    Vector2 GetPoint(std::int32_t index) { return (*points)[index]; }
    bool Contains(float x, float y);
    float SqrDistanceTo(float x, float y);
    float GetArea();
    Vector2 RandomPoint(quarn::Ref<SeededRandom> random);

    void Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<Triangle> Read(quarn::Ref<quarn::BinaryReader> reader);

    // Described in Triangle.cpp.
    QUARN_CLASS("Game", Triangle, quarn::Object);
};

}  // namespace Game
