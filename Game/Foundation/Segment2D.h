#pragma once
// Segment2D: the straight segment of the map and the network (track pieces,
// bend points, water edges, the geometry routines' segments). A plain value:
// it keeps its two end points and caches its unit direction and length,
// recomputing them on the next read after an end point changed.
//
// Contract:
// - GetStart and GetEnd never recompute; GetDirection, GetLength, GetNormal
//   and PointAt recompute first when the segment is dirty, so they change
//   the value they are called on (call them on a copy to keep it untouched).
// - The segment from (0, 0) to (0, 0) is never recomputed: it stays dirty
//   with direction (0, 0) and length 0, which is what Zero is.
// - Two end points that coincide elsewhere give length 0 and direction
//   (0, 0) (the game's debug assertion notes it).

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

struct Segment2D
{
    using Vector2 = OmbraEngine::Vector2;

    Vector2 start;
    Vector2 end;
    Vector2 direction;
    float length = 0.0f;
    bool dirty = false;

    // The segment from (0, 0) to (0, 0).
    static const Segment2D Zero;

    Segment2D() = default;
    Segment2D(float x0, float y0, float x1, float y1);
    Segment2D(Vector2 from, Vector2 to) : Segment2D(from.x, from.y, to.x, to.y) {}

    void Recompute();
    void SetStart(float x, float y);
    void SetEnd(float x, float y);
    Vector2 GetStart() const { return start; }
    Vector2 GetEnd() const { return end; }
    Vector2 GetDirection();
    float GetLength();
    // The direction turned a quarter clockwise: (dy, -dx).
    Vector2 GetNormal();
    // start + direction * distance.
    Vector2 PointAt(float distance);
    bool IsZero() const;
    // The parameter of (x, y) on the segment's line, measured along x unless
    // the segment is (approximately) vertical; 0 for a segment whose ends
    // approximately coincide.
    float ParameterOf(float x, float y) const;
    quarn::Ref<quarn::String> ToString() const;

    QUARN_STRUCT("Game", Segment2D)
    {
        QUARN_FIELD(start, quarn::FieldFlags::Private);
        QUARN_FIELD(end, quarn::FieldFlags::Private);
        QUARN_FIELD(direction, quarn::FieldFlags::Private);
        QUARN_FIELD(length, quarn::FieldFlags::Private);
        QUARN_FIELD(dirty, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(Zero);
        QUARN_METHOD(Recompute);
        QUARN_METHOD(SetStart);
        QUARN_METHOD(SetEnd);
        QUARN_METHOD(GetStart);
        QUARN_METHOD(GetEnd);
        QUARN_METHOD(GetDirection);
        QUARN_METHOD(GetLength);
        QUARN_METHOD(GetNormal);
        QUARN_METHOD(PointAt);
        QUARN_METHOD(IsZero);
        QUARN_METHOD(ParameterOf);
        QUARN_METHOD(ToString);
    }
};

inline const Segment2D Segment2D::Zero(0.0f, 0.0f, 0.0f, 0.0f);

}  // namespace Game
