#pragma once
// AngleMath: angle arithmetic in radians for the tweens and the shape
// builders. Stateless.

#include <cmath>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class AngleMath final : public quarn::Object
{
public:
    // The signed turn from a to b the short way round: b - a reduced by the
    // floating remainder of 2 pi, then moved by 2 pi when its magnitude is
    // pi or more (a half turn either way comes out with the other sign).
    static float ShortestDelta(float a, float b)
    {
        float c = std::fmod(b - a, kTwoPi);
        if (std::fabs(c) < kPi)
            return c;
        return c < 0.0f ? c + kTwoPi : c - kTwoPi;
    }

    static inline const float kPi = 3.14159274f;
    static inline const float kTwoPi = 6.28318548f;

    QUARN_CLASS("Game", AngleMath, quarn::Object) { QUARN_METHOD(ShortestDelta); }
};

}  // namespace Game
