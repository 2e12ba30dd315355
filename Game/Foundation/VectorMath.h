#pragma once
// VectorMath: the small 2-D vector operations of the map geometry, the line
// meshes, the shape builders and the HUD. Single precision, y up.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class VectorMath final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;

    // (y, -x): the vector turned a quarter clockwise.
    static Vector2 Perpendicular(float x, float y) { return Vector2(y, -x); }
    static Vector2 Perpendicular(Vector2 v) { return Vector2(v.y, -v.x); }
    // The vector turned counter-clockwise by the angle.
    static Vector2 RotateDegrees(float x, float y, float degrees);
    static float Cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }
    static float Cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }

    QUARN_CLASS("Game", VectorMath, quarn::Object)
    {
        QUARN_METHOD_AS("Perpendicular", static_cast<Vector2 (*)(float, float)>(&VectorMath::Perpendicular));
        QUARN_METHOD_AS("Perpendicular", static_cast<Vector2 (*)(Vector2)>(&VectorMath::Perpendicular));
        QUARN_METHOD(RotateDegrees);
        QUARN_METHOD_AS("Cross", static_cast<float (*)(float, float, float, float)>(&VectorMath::Cross));
    }
};

}  // namespace Game
