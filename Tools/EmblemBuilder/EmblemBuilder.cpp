#include "Tools/EmblemBuilder/EmblemBuilder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>

namespace emblem_builder
{
namespace
{

struct Point
{
    double x;
    double y;
};

// The letter: five corners joined by four strokes, each corner a disc so the
// strokes meet and end round.
constexpr Point kLetter[] = {{-95.0, -85.0}, {-95.0, 85.0}, {0.0, -15.0}, {95.0, 85.0}, {95.0, -85.0}};
constexpr std::int32_t kLetterCorners = 5;
constexpr std::int32_t kLetterStrokes = kLetterCorners - 1;
constexpr double kStrokeHalfWidth = 20.0;
constexpr std::int32_t kJointSegments = 24;

constexpr double kInnerRingOuter = 185.0;
constexpr double kInnerRingInner = 177.0;
constexpr std::int32_t kInnerRingSegments = 256;
constexpr double kOuterRingInner = 205.0;

constexpr std::int32_t kLetterTriangles = kLetterStrokes * 2 + kLetterCorners * kJointSegments;
constexpr std::int32_t kOuterRingTriangles = kTriangleCount - kLetterTriangles - 2 * kInnerRingSegments;
static_assert(kOuterRingTriangles > 0 && kOuterRingTriangles % 2 == 0, "the outer ring takes whole segments");
constexpr std::int32_t kOuterRingSegments = kOuterRingTriangles / 2;

class TriangleList
{
public:
    // Stored counter-clockwise whatever order the corners come in.
    void Add(Point a, Point b, Point c)
    {
        const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (area < 0.0)
            std::swap(b, c);
        for (const Point& p : {a, b, c})
        {
            values.push_back(static_cast<float>(p.x));
            values.push_back(static_cast<float>(p.y));
        }
    }

    std::vector<float> values;
};

Point OnCircle(Point centre, double radius, std::int32_t step, std::int32_t steps)
{
    const double angle = 2.0 * std::numbers::pi * step / steps;
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

void AddRing(TriangleList& list, double inner, double outer, std::int32_t segments)
{
    constexpr Point origin{0.0, 0.0};
    for (std::int32_t i = 0; i < segments; ++i)
    {
        const Point i0 = OnCircle(origin, inner, i, segments);
        const Point i1 = OnCircle(origin, inner, i + 1, segments);
        const Point o0 = OnCircle(origin, outer, i, segments);
        const Point o1 = OnCircle(origin, outer, i + 1, segments);
        list.Add(i0, o0, o1);
        list.Add(i0, o1, i1);
    }
}

void AddDisc(TriangleList& list, Point centre, double radius, std::int32_t segments)
{
    for (std::int32_t i = 0; i < segments; ++i)
        list.Add(centre, OnCircle(centre, radius, i, segments), OnCircle(centre, radius, i + 1, segments));
}

void AddStroke(TriangleList& list, Point from, Point to, double halfWidth)
{
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    const Point n{-dy / length * halfWidth, dx / length * halfWidth};
    const Point a{from.x - n.x, from.y - n.y};
    const Point b{to.x - n.x, to.y - n.y};
    const Point c{to.x + n.x, to.y + n.y};
    const Point d{from.x + n.x, from.y + n.y};
    list.Add(a, b, c);
    list.Add(a, c, d);
}

}  // namespace

std::vector<float> BuildTriangles()
{
    TriangleList list;
    list.values.reserve(static_cast<std::size_t>(kTriangleCount) * kValuesPerTriangle);
    AddRing(list, kOuterRingInner, kOuterRadius, kOuterRingSegments);
    AddRing(list, kInnerRingInner, kInnerRingOuter, kInnerRingSegments);
    for (std::int32_t i = 0; i < kLetterStrokes; ++i)
        AddStroke(list, kLetter[i], kLetter[i + 1], kStrokeHalfWidth);
    for (const Point& corner : kLetter)
        AddDisc(list, corner, kStrokeHalfWidth, kJointSegments);
    return list.values;
}

bool WriteSource(const std::vector<float>& values, const std::string& path, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
    {
        error = "cannot write " + path;
        return false;
    }
    out << "// Written by ombra-emblembuild (Tools/EmblemBuilder): the emblem's triangles.\n"
           "// Do not edit; change the builder instead.\n\n"
           "#include \"Game/Services/Presentation/EmblemTable.h\"\n\n"
           "namespace Game::EmblemTable\n{\n\n"
           "const float kTriangles[kValueCount] = {\n";
    char number[32];
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // %.9g reads back as the same float; a whole number needs its point
        // to be a float literal.
        std::snprintf(number, sizeof number, "%.9g", static_cast<double>(values[i]));
        if (std::strpbrk(number, ".e") == nullptr)
            std::strcat(number, ".0");
        out << (i % kValuesPerTriangle == 0 ? "    " : " ") << number << "f,";
        if (i % kValuesPerTriangle == kValuesPerTriangle - 1)
            out << '\n';
    }
    out << "};\n\n}  // namespace Game::EmblemTable\n";
    out.close();
    if (!out)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace emblem_builder
