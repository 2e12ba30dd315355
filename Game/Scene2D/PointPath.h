#pragma once
// PointPath: the outline type of the scene graph's vector drawing, an ordered
// list of 2-D points that is open or closed (the last point connecting back
// to the first). Shapes, line views and icons build paths point by point and
// turn them into meshes by filling or stroking them (MeshData::AddStroke).
//
// Contract:
// - A plain value owned by whoever builds it; main thread only.
// - GetPoint of an open path takes the index as it is; of a closed path it
//   wraps once: (index + count) mod count, so -1 is the last point and count
//   the first. An index still outside raises ArgumentOutOfRangeException;
//   GetPoint on an empty closed path raises IndexOutOfRangeException.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class PointPath final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;

    quarn::Ref<quarn::List<Vector2>> points;
    bool closed = false;

    explicit PointPath(bool isClosed);
    // count points at (0, 0).
    PointPath(std::int32_t count, bool isClosed);

    std::int32_t get_Count() { return points->Count(); }
    Vector2 GetPoint(std::int32_t index);
    bool get_Closed() const { return closed; }
    void set_Closed(bool value) { closed = value; }
    void AddPoint(float x, float y) { points->Add(Vector2(x, y)); }
    void SetPoint(std::int32_t index, float x, float y) { (*points)[index] = Vector2(x, y); }

    QUARN_CLASS("Game", PointPath, quarn::Object)
    {
        QUARN_FIELD(points, quarn::FieldFlags::Private);
        QUARN_FIELD(closed, quarn::FieldFlags::Private);
        QUARN_METHOD(get_Count);
        QUARN_METHOD(GetPoint);
        QUARN_METHOD(get_Closed);
        QUARN_METHOD(set_Closed);
        QUARN_METHOD(AddPoint);
        QUARN_METHOD(SetPoint);
    }
};

}  // namespace Game
