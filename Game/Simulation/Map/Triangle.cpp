/*
 * Builds a triangle from three corners and answers point, distance, area and random point queries
 * on it. The constructor derives the edges and normals that Contains and SqrDistanceTo rely on,
 * and GetArea fills its cache on demand. Only the corners are stored, so Read goes through the
 * constructor to derive the rest again.
 */
#include "Game/Simulation/Map/Triangle.h"

#include <algorithm>
#include <cmath>

#include "Game/Foundation/SeededRandom.h"
#include "Game/Shapes/Geometry2D.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Mathf;
using quarn::Ref;

void Triangle::QuarnDescribe(quarn::ClassBuilder<Triangle>& quarnBuilder)
{
    QUARN_FIELD(points);
    QUARN_FIELD(edges);
    QUARN_FIELD(normals);
    QUARN_FIELD(area);
    QUARN_METHOD(GetPoint);
    QUARN_METHOD(Contains);
    QUARN_METHOD(SqrDistanceTo);
    QUARN_METHOD(GetArea);
    QUARN_METHOD(RandomPoint);
    QUARN_METHOD(Write);
    QUARN_METHOD(Read);
}

Triangle::Triangle(float x0, float y0, float x1, float y1, float x2, float y2)
    : points(quarn::Array<Vector2>::New(kCornerCount)), edges(quarn::Array<Segment2D>::New(kCornerCount)),
      normals(quarn::Array<Vector2>::New(kCornerCount))
{
    (*points)[0] = Vector2(x0, y0);
    (*points)[1] = Vector2(x1, y1);
    (*points)[2] = Vector2(x2, y2);
    // Edges and normals are computed only here, so the corners must not be changed afterwards. The
    // modulo closes the outline: edge 2 runs from corner 2 to corner 0.
    for (std::int32_t i = 0; i < kCornerCount; ++i)
    {
        Segment2D edge((*points)[i], (*points)[(i + 1) % kCornerCount]);
        (*normals)[i] = edge.GetNormal();
        (*edges)[i] = edge;
    }
}

bool Triangle::Contains(float x, float y)
{
    const Vector2 p(x, y);
    float first = 0.0f;
    // For corners (0, 0), (0, 1), (1, 0) and point (0.25, 0.25) the dot products are about 0.25,
    // 0.35 and 0.25: all signs are +1, so the point is inside.
    for (std::int32_t i = 0; i < kCornerCount; ++i)
    {
        const float sign = Mathf::Sign(Vector2::Dot((*normals)[i], p - (*points)[i]));
        if (i == 0)
            first = sign;
        else if (sign != first)
            return false;
    }
    return true;
}

float Triangle::SqrDistanceTo(float x, float y)
{
    // Inside points need this early exit, because their distance to the nearest edge is above 0.
    if (Contains(x, y))
        return 0.0f;
    const Vector2 p(x, y);
    float nearest = Geometry2D::SqrDistancePointSegment((*edges)[0], p);
    for (std::int32_t i = 1; i < kCornerCount; ++i)
        nearest = std::min(nearest, Geometry2D::SqrDistancePointSegment((*edges)[i], p));
    return nearest;
}

float Triangle::GetArea()
{
    if (area != 0.0f)
        return area;
    const float a = ((*points)[1] - (*points)[0]).get_magnitude();
    const float b = ((*points)[2] - (*points)[1]).get_magnitude();
    const float c = ((*points)[0] - (*points)[2]).get_magnitude();
    // Sides 3, 4 and 5 give s = 6, a product of 6 * 3 * 2 * 1 = 36 and an area of 6.
    const float s = (a + b + c) * 0.5f;
    // Rounding can make the product of a flat triangle slightly negative.
    const float product = s * (s - a) * (s - b) * (s - c);
    area = std::sqrt(std::max(product, 0.0f));
    return area;
}

Triangle::Vector2 Triangle::RandomPoint(Ref<SeededRandom> random)
{
    float u = random->RangeFloat(0.0f, 1.0f);
    float v = random->RangeFloat(0.0f, 1.0f);
    // Pairs beyond the diagonal are folded back into the triangle: u = 0.8, v = 0.6 becomes u =
    // 0.4, v = 0.2. The new u waits in reflectedU because v still needs the old one.
    if (u + v > 1.0f)
    {
        const float reflectedU = 1.0f - v;
        v = 1.0f - u;
        u = reflectedU;
    }
    return (*points)[0] + ((*points)[1] - (*points)[0]) * u + ((*points)[2] - (*points)[0]) * v;
}

void Triangle::Write(Ref<quarn::BinaryWriter> writer)
{
    for (std::int32_t i = 0; i < kCornerCount; ++i)
    {
        writer->Write((*points)[i].x);
        writer->Write((*points)[i].y);
    }
}

Ref<Triangle> Triangle::Read(Ref<quarn::BinaryReader> reader)
{
    // Reading into an array first fixes the order; C++ does not specify the order in which
    // function arguments are evaluated.
    float c[6];
    for (float& value : c)
        value = reader->ReadSingle();
    return quarn::New<Triangle>(c[0], c[1], c[2], c[3], c[4], c[5]);
}

}  // namespace Game

QUARN_DEFINE(Game::Triangle);
