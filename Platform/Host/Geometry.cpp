#include "Platform/Host/Geometry.h"

#include <cmath>
#include <numbers>

namespace host
{

AffineTransform AffineTransform::Rotation(double radians)
{
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    return {cosine, sine, -sine, cosine, 0.0, 0.0};
}

AffineTransform AffineTransform::Concat(const AffineTransform& o) const
{
    return {a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
            c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

AffineTransform AffineTransform::Inverted() const
{
    const double determinant = a * d - b * c;
    if (determinant == 0.0)
        return Identity();
    const double ia = d / determinant, ib = -b / determinant, ic = -c / determinant, id = a / determinant;
    return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

int OrientationQuarterTurns(int orientation)
{
    switch (orientation)
    {
    case kOrientationPortraitUpsideDown: return 2;
    case kOrientationLandscapeRight: return 1;
    case kOrientationLandscapeLeft: return -1;
    default: return 0;
    }
}

AffineTransform RotationBetweenOrientations(int from, int to)
{
    // Quarter turns in (-2, 2]: a half turn is +2.
    int turns = OrientationQuarterTurns(to) - OrientationQuarterTurns(from);
    while (turns > 2)
        turns -= 4;
    while (turns <= -2)
        turns += 4;
    AffineTransform rotation = AffineTransform::Rotation(turns * std::numbers::pi / 2);
    // Exact quarter turns: no rounding noise in the matrix.
    rotation.a = std::round(rotation.a);
    rotation.b = std::round(rotation.b);
    rotation.c = std::round(rotation.c);
    rotation.d = std::round(rotation.d);
    return rotation;
}

}  // namespace host
