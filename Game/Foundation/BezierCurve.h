#pragma once
// BezierCurve: the control points of a 2-D Bézier curve of any degree, its
// evaluation by repeated linear interpolation (de Casteljau) and its sampling
// into a polyline. Camera paths, link paths and the shape library's rounded
// outlines use it.
//
//   auto nose = quarn::New<BezierCurve>();
//   nose->AddPoint(0, 0); nose->AddPoint(10, 8); nose->AddPoint(20, 0);
//   quarn::Ref<quarn::List<OmbraEngine::Vector2>> outline = nose->Sample(20);
//
// Contract:
// - Evaluate(t) interpolates the control points pairwise until one point is
//   left: t = 0 gives the first control point, t = 1 the last, a single
//   control point gives itself whatever t. A curve without control points
//   raises IndexOutOfRangeException.
// - Sample(count) gives a new list of max(count, 2) points: exactly the first
//   control point, the curve at t = (i - 1) / (count - 1) for i = 2 .. count-1,
//   then exactly the last control point. A count below 3 gives the two end
//   points alone; a curve without control points raises
//   ArgumentOutOfRangeException.
// - GetPoint and SetPoint with an index outside the list raise
//   ArgumentOutOfRangeException.
// - ToString: "BezierCurve[" then every point as Vector2 prints it, joined
//   by ", ", then "]".
// Main thread only (a plain managed object).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class BezierCurve final : public quarn::Object
{
public:
    BezierCurve() : points(quarn::New<quarn::List<OmbraEngine::Vector2>>()) {}

    quarn::Ref<quarn::List<OmbraEngine::Vector2>> points;

    void AddPoint(float x, float y) { points->Add(OmbraEngine::Vector2(x, y)); }
    OmbraEngine::Vector2 GetPoint(std::int32_t index) { return (*points)[index]; }
    void SetPoint(std::int32_t index, float x, float y) { points->set_Item(index, OmbraEngine::Vector2(x, y)); }
    std::int32_t GetCount() { return points->Count(); }

    OmbraEngine::Vector2 Evaluate(float t);
    quarn::Ref<quarn::List<OmbraEngine::Vector2>> Sample(std::int32_t count);
    quarn::Ref<quarn::String> ToString() override;

    QUARN_CLASS("Game", BezierCurve, quarn::Object)
    {
        QUARN_FIELD(points, quarn::FieldFlags::Private);
        QUARN_METHOD(AddPoint);
        QUARN_METHOD(GetPoint);
        QUARN_METHOD(SetPoint);
        QUARN_METHOD(GetCount);
        QUARN_METHOD(Evaluate);
        QUARN_METHOD(Sample);
        QUARN_METHOD(ToString, quarn::MethodFlags::Virtual);
    }
};

}  // namespace Game
