/*
 * Keeps a segment's cached direction and length in step with its end points. The setters only mark
 * the cache stale, so moving both ends costs one recomputation at the next read. The direction,
 * length, normal and point readers test that flag first, while IsZero and ParameterOf use the end
 * points alone.
 */
#include "Game/Foundation/Segment2D.h"

#include "Game/Foundation/DebugLog.h"
#include "Game/Foundation/VectorMath.h"
#include "ScriptingApi/Core/EngineString.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Mathf;

Segment2D::Segment2D(float x0, float y0, float x1, float y1) : start(x0, y0), end(x1, y1), dirty(true)
{
    Recompute();
}

void Segment2D::Recompute()
{
    if (IsZero())
        return;
    Vector2 v = end - start;
    length = v.get_magnitude();
    DebugLog::Assert(length > 0.0f, "Segment2D: the end points coincide");
    // Coinciding end points would divide by zero: such a segment has no
    // direction.
    direction = length > 0.0f ? v / length : Vector2::get_zero();
    dirty = false;
}

void Segment2D::SetStart(float x, float y)
{
    start = Vector2(x, y);
    dirty = true;
}

void Segment2D::SetEnd(float x, float y)
{
    end = Vector2(x, y);
    dirty = true;
}

Segment2D::Vector2 Segment2D::GetDirection()
{
    if (dirty)
        Recompute();
    return direction;
}

float Segment2D::GetLength()
{
    if (dirty)
        Recompute();
    return length;
}

Segment2D::Vector2 Segment2D::GetNormal()
{
    if (dirty)
        Recompute();
    return VectorMath::Perpendicular(direction);
}

Segment2D::Vector2 Segment2D::PointAt(float distance)
{
    if (dirty)
        Recompute();
    // The distance is in coordinate units: from (0, 0) to (3, 4), 5 reaches the end point.
    return start + direction * distance;
}

bool Segment2D::IsZero() const
{
    return start.x == 0.0f && start.y == 0.0f && end.x == 0.0f && end.y == 0.0f;
}

float Segment2D::ParameterOf(float x, float y) const
{
    // An approximately vertical segment has no usable x extent to divide by, so y takes over. From
    // (2, 0) to (2, 8), y = 2 gives 0.25; nothing is clamped, so y = 16 gives 2.
    if (!Mathf::Approximately(start.x, end.x))
        return (x - start.x) / (end.x - start.x);
    if (Mathf::Approximately(start.y, end.y))
        return 0.0f;
    return (y - start.y) / (end.y - start.y);
}

quarn::Ref<quarn::String> Segment2D::ToString() const
{
    return OmbraEngine::EngineString::FormatValues("Segment2D(({0}, {1}) - ({2}, {3}))", start.x, start.y, end.x,
                                                   end.y);
}

}  // namespace Game

QUARN_DEFINE(Game::Segment2D);
