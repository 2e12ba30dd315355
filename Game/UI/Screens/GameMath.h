#pragma once
// GameMath and GameUtil: wrap-around and angle arithmetic, rectangle
// arithmetic of the interface, colour and vector parsing, and debug-text
// builders. Pure functions; the log helpers write through Debug.Log.
//
// WrapInt(v, m) lies in [0, m) for m > 0 whatever v (in 64-bit arithmetic,
// so no m overflows); m = 0 gives v, m = -1 gives 0. WrapFloat(v, m) is the
// floating remainder made non-negative for m > 0, exact for any v.
// AngleDeltaDegrees(from, to) lies in [-180, 180]: a difference of exactly
// 180 gives -180, of exactly -180 gives 180.
// Texts are parsed culture-invariantly (std::from_chars): ColorFromHexText
// raises FormatException for a text that is not a hexadecimal 32-bit number,
// ParseVector2 FormatException for a part that is no number and
// IndexOutOfRangeException for fewer than two parts. Main thread only.

#include <cstdint>

#include "Game/Foundation/Circle.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class GameMath final : public quarn::Object
{
public:
    static std::int32_t WrapInt(std::int32_t value, std::int32_t m);
    static float WrapFloat(float value, float m);
    static float AngleDeltaDegrees(float from, float to) { return AngleDelta(from, to, 360.0f, 180.0f); }
    static float AngleDeltaRadians(float from, float to) { return AngleDelta(from, to, 6.2831855f, 3.1415927f); }
    // 0 at the period's start, 1 at its half, back to 0 at its end.
    static float TriangleWave(float value, float period);

    QUARN_CLASS("Game", GameMath, quarn::Object)
    {
        QUARN_METHOD(WrapInt);
        QUARN_METHOD(WrapFloat);
        QUARN_METHOD(AngleDeltaDegrees);
        QUARN_METHOD(AngleDeltaRadians);
        QUARN_METHOD(TriangleWave);
    }

private:
    static float AngleDelta(float from, float to, float turn, float half);
};

class GameUtil final : public quarn::Object
{
public:
    using Rect = OmbraEngine::Rect;
    using Vector2 = OmbraEngine::Vector2;

    static Rect InflateRect(Rect r, float d) { return Rect(r.x - d, r.y - d, r.width + 2 * d, r.height + 2 * d); }
    static Rect InflateRectXY(Rect r, float dx, float dy)
    {
        return Rect(r.x - dx, r.y - dy, r.width + 2 * dx, r.height + 2 * dy);
    }
    static Rect ScaleRect(Rect r, float s) { return Rect(r.x * s, r.y * s, r.width * s, r.height * s); }
    static Rect OffsetRect(Rect r, float dx, float dy) { return Rect(r.x + dx, r.y + dy, r.width, r.height); }
    static Rect ScaleOffsetRect(Rect r, float sx, float sy, float ox, float oy)
    {
        return Rect(r.x * sx + ox, r.y * sy + oy, r.width * sx, r.height * sy);
    }
    // Touching edges overlap.
    static bool RectsOverlap(Rect a, Rect b);
    // The same with each rectangle's edges ordered first, so negative widths
    // and heights are allowed.
    static bool RectsOverlapAnySign(Rect a, Rect b);
    static Vector2 ClampToRect(Rect r, Vector2 point);
    static bool CircleTouchesRect(Circle circle, Rect r);
    // The point when inside (edges included); else where its direction meets
    // the border of a rectangle of the same size centred on the origin.
    static Vector2 ProjectToRectBorder(Rect r, Vector2 point);
    // The angle of (x, y) with screen y pointing down.
    static float AngleDegrees(float x, float y);
    static float AngleRadians(float x, float y);
    // Bits 16-23 red, 8-15 green, 0-7 blue; alpha 1.
    static OmbraEngine::Color ColorFromRgb(std::uint32_t value);
    static OmbraEngine::Color ColorFromHexText(quarn::Ref<quarn::String> text);
    static Vector2 ParseVector2(quarn::Ref<quarn::String> text);
    static quarn::Ref<quarn::String> Vector2Text(float x, float y);
    static void LogRect(quarn::Ref<quarn::String> label, Rect r);
    // An empty array raises IndexOutOfRangeException.
    static void LogIntArray(quarn::Ref<quarn::String> label, quarn::Ref<quarn::Array<std::int32_t>> values);
    static void LogVector3Array(quarn::Ref<quarn::String> label, quarn::Ref<quarn::Array<OmbraEngine::Vector3>> values);
    static void LogVector2Array(quarn::Ref<quarn::String> label, quarn::Ref<quarn::Array<Vector2>> values);

    QUARN_CLASS("Game", GameUtil, quarn::Object)
    {
        QUARN_METHOD(InflateRect);
        QUARN_METHOD(InflateRectXY);
        QUARN_METHOD(ScaleRect);
        QUARN_METHOD(OffsetRect);
        QUARN_METHOD(ScaleOffsetRect);
        QUARN_METHOD(RectsOverlap);
        QUARN_METHOD(RectsOverlapAnySign);
        QUARN_METHOD(ClampToRect);
        QUARN_METHOD(CircleTouchesRect);
        QUARN_METHOD(ProjectToRectBorder);
        QUARN_METHOD(AngleDegrees);
        QUARN_METHOD(AngleRadians);
        QUARN_METHOD(ColorFromRgb);
        QUARN_METHOD(ColorFromHexText);
        QUARN_METHOD(ParseVector2);
        QUARN_METHOD(Vector2Text);
        QUARN_METHOD(LogRect);
        QUARN_METHOD(LogIntArray);
        QUARN_METHOD(LogVector3Array);
        QUARN_METHOD(LogVector2Array);
    }
};

}  // namespace Game
