#pragma once
// Triangle2D: a triangle of the plane as the geometry queries use it, its
// three corners in the order given and the three edges between them
// (a to b, b to c, c to a). A plain record: built once from its corners and
// not changed afterwards. Main thread only.

#include "Game/Foundation/Segment2D.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Triangle2D final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;

    Vector2 a;
    Vector2 b;
    Vector2 c;
    Segment2D ab;
    Segment2D bc;
    Segment2D ca;

    Triangle2D(Vector2 cornerA, Vector2 cornerB, Vector2 cornerC)
        : a(cornerA), b(cornerB), c(cornerC), ab(cornerA, cornerB), bc(cornerB, cornerC), ca(cornerC, cornerA)
    {
    }

    QUARN_CLASS("Game", Triangle2D, quarn::Object)
    {
        QUARN_FIELD(a);
        QUARN_FIELD(b);
        QUARN_FIELD(c);
        QUARN_FIELD(ab);
        QUARN_FIELD(bc);
        QUARN_FIELD(ca);
    }
};

}  // namespace Game
