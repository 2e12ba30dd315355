#pragma once
// TweenMath: interpolation of colours and vectors as start + change × t, the
// form the tween properties keep their values in (a start and a change, not
// two ends). Nothing clamps t: an overshooting ease carries the value past
// its end.
//
// LerpColor32 works per byte channel: channel + change[i] × t in single
// precision, cut toward zero, and only the low 8 bits kept (so 256 wraps to
// 0 and -1 to 255). A value beyond the int range is first held at that
// range's nearest end, NaN counts as 0; the low 8 bits of every value inside
// the range are unaffected. The change array holds red, green, blue and
// alpha: a null array raises NullReferenceException, a shorter one
// IndexOutOfRangeException.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class TweenMath final : public quarn::Object
{
public:
    static OmbraEngine::Color LerpColor(OmbraEngine::Color start, OmbraEngine::Color change, float t);
    static OmbraEngine::Color32 LerpColor32(OmbraEngine::Color32 start, quarn::Ref<quarn::Array<std::int32_t>> change,
                                            float t);
    static OmbraEngine::Vector2 LerpVector2(OmbraEngine::Vector2 start, OmbraEngine::Vector2 change, float t);
    static OmbraEngine::Vector3 LerpVector3(OmbraEngine::Vector3 start, OmbraEngine::Vector3 change, float t);
    static OmbraEngine::Vector4 LerpVector4(OmbraEngine::Vector4 start, OmbraEngine::Vector4 change, float t);

    QUARN_CLASS("Game", TweenMath, quarn::Object)
    {
        QUARN_METHOD(LerpColor);
        QUARN_METHOD(LerpColor32);
        QUARN_METHOD(LerpVector2);
        QUARN_METHOD(LerpVector3);
        QUARN_METHOD(LerpVector4);
    }
};

}  // namespace Game
