/*
 * Holds a list of points that is read by plain index when open and with wrap-around when closed.
 */
#include "Game/Scene2D/PointPath.h"

namespace Game
{

PointPath::PointPath(bool isClosed) : points(quarn::New<quarn::List<Vector2>>()), closed(isClosed) {}

PointPath::PointPath(std::int32_t count, bool isClosed)
    : points(quarn::New<quarn::List<Vector2>>(count)), closed(isClosed)
{
    for (std::int32_t i = 0; i < count; ++i)
        points->Add(Vector2());
}

OmbraEngine::Vector2 PointPath::GetPoint(std::int32_t index)
{
    if (!closed)
        return (*points)[index];
    std::int32_t count = points->Count();
    // Without this check the remainder below would divide by zero.
    if (count == 0)
        quarn::Throw<quarn::IndexOutOfRangeException>("PointPath.GetPoint: the closed path has no points");
    // With 4 points, -1 gives 3 and 5 gives 1. The index must not be below -count.
    return (*points)[(index + count) % count];
}

}  // namespace Game
