#pragma once
// The managed value types Quaternion, Rect, Ray, Bounds and CharacterInfo.
//
// Contract:
// - Fields in declaration order, nothing else: they cross internal calls by
//   address.
// - Arithmetic in single precision, in the order written (never fused).
// - Equals(object) is false unless the object is a boxed value of exactly the
//   same type; components then compare with NaN equal to NaN and -0 equal to
//   +0. GetHashCode works on the bit patterns (so -0 and +0 hash apart).
// - ToString formats the boxed components through EngineString::Format.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace OmbraEngine
{

struct Quaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    Quaternion() = default;
    Quaternion(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static Quaternion get_identity() { return Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }
    // Rotation of `angle` degrees about `axis`; the identity for an axis not
    // longer than 1e-6.
    static Quaternion AngleAxis(float angle, Vector3 axis);
    // Looks along `forward` with the world up (0, 1, 0).
    static Quaternion LookRotation(Vector3 forward);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    // Euler angles in radians, rotation order z, x, y.
    static Vector3 Internal_ToEulerRad(Quaternion rotation);
    static Quaternion Internal_FromEulerRad(Vector3 euler);
    // Degrees, each wrapped by WrapEulerDegrees.
    Vector3 get_eulerAngles() const;
    static Quaternion Euler(float x, float y, float z);
    // Per component: below -0.0057 add 360; above 359.9943 subtract 360.
    static Vector3 WrapEulerDegrees(Vector3 degrees);

    bool Equals(quarn::Ref<quarn::Object> other) const;
    bool Equals(const Quaternion& other) const
    {
        return FloatEquals(x, other.x) && FloatEquals(y, other.y) && FloatEquals(z, other.z) && FloatEquals(w, other.w);
    }
    std::int32_t GetHashCode() const
    {
        return FloatBits(x) ^ (FloatBits(y) << 2) ^ (FloatBits(z) >> 2) ^ (FloatBits(w) >> 1);
    }
    quarn::Ref<quarn::String> ToString() const;

    QUARN_STRUCT("OmbraEngine", Quaternion)
    {
        QUARN_FIELD(x);
        QUARN_FIELD(y);
        QUARN_FIELD(z);
        QUARN_FIELD(w);
        QUARN_METHOD(get_identity);
        QUARN_METHOD(AngleAxis);
        QUARN_METHOD(LookRotation);
        QUARN_METHOD(Slerp);
        QUARN_METHOD(Lerp);
        QUARN_METHOD(Internal_ToEulerRad);
        QUARN_METHOD(Internal_FromEulerRad);
        QUARN_METHOD(get_eulerAngles);
        QUARN_METHOD(Euler);
        QUARN_METHOD(WrapEulerDegrees);
        QUARN_METHOD_AS("Equals",
                        static_cast<bool (Quaternion::*)(quarn::Ref<quarn::Object>) const>(&Quaternion::Equals));
        QUARN_METHOD(GetHashCode);
        QUARN_METHOD(ToString);
    }
};

// The Hamilton product, rhs applied first.
Quaternion operator*(const Quaternion& lhs, const Quaternion& rhs);

// An axis-aligned rectangle: left edge x, bottom edge y, width and height.
struct Rect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    Rect() = default;
    Rect(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax)
    {
        return Rect(xmin, ymin, xmax - xmin, ymax - ymin);
    }

    float get_x() const { return x; }
    void set_x(float value) { x = value; }
    float get_y() const { return y; }
    void set_y(float value) { y = value; }
    float get_width() const { return width; }
    void set_width(float value) { width = value; }
    float get_height() const { return height; }
    void set_height(float value) { height = value; }
    Vector2 get_position() const { return Vector2(x, y); }
    Vector2 get_size() const { return Vector2(width, height); }
    Vector2 get_center() const { return Vector2(x + width * 0.5f, y + height * 0.5f); }
    float get_xMin() const { return x; }
    float get_yMin() const { return y; }
    float get_xMax() const { return x + width; }
    float get_yMax() const { return y + height; }
    // The opposite edge stays where it is.
    void set_xMin(float value)
    {
        width = (width + x) - value;
        x = value;
    }
    void set_yMin(float value)
    {
        height = (height + y) - value;
        y = value;
    }
    void set_xMax(float value) { width = value - x; }
    void set_yMax(float value) { height = value - y; }
    Vector2 get_min() const { return Vector2(x, y); }
    void set_min(Vector2 p)
    {
        set_xMin(p.x);
        set_yMin(p.y);
    }
    Vector2 get_max() const { return Vector2(x + width, y + height); }
    void set_max(Vector2 p)
    {
        width = p.x - x;
        height = p.y - y;
    }
    float get_left() const { return x; }
    float get_top() const { return y; }
    float get_right() const { return x + width; }
    float get_bottom() const { return y + height; }
    // Half-open on the right and top edges; NaN coordinates are never inside.
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool Contains3(Vector3 p) const { return Contains(Vector2(p.x, p.y)); }

    bool Equals(quarn::Ref<quarn::Object> other) const;
    bool Equals(const Rect& other) const
    {
        return FloatEquals(x, other.x) && FloatEquals(y, other.y) && FloatEquals(width, other.width) &&
               FloatEquals(height, other.height);
    }
    std::int32_t GetHashCode() const
    {
        return FloatBits(x) ^ (FloatBits(width) << 2) ^ (FloatBits(y) >> 2) ^ (FloatBits(height) >> 1);
    }
    quarn::Ref<quarn::String> ToString() const;

    QUARN_STRUCT("OmbraEngine", Rect)
    {
        QUARN_FIELD(x, quarn::FieldFlags::Private);
        QUARN_FIELD(y, quarn::FieldFlags::Private);
        QUARN_FIELD(width, quarn::FieldFlags::Private);
        QUARN_FIELD(height, quarn::FieldFlags::Private);
        QUARN_METHOD(MinMaxRect);
        QUARN_METHOD(get_x);
        QUARN_METHOD(set_x);
        QUARN_METHOD(get_y);
        QUARN_METHOD(set_y);
        QUARN_METHOD(get_width);
        QUARN_METHOD(set_width);
        QUARN_METHOD(get_height);
        QUARN_METHOD(set_height);
        QUARN_METHOD(get_position);
        QUARN_METHOD(get_size);
        QUARN_METHOD(get_center);
        QUARN_METHOD(get_xMin);
        QUARN_METHOD(set_xMin);
        QUARN_METHOD(get_yMin);
        QUARN_METHOD(set_yMin);
        QUARN_METHOD(get_xMax);
        QUARN_METHOD(set_xMax);
        QUARN_METHOD(get_yMax);
        QUARN_METHOD(set_yMax);
        QUARN_METHOD(get_min);
        QUARN_METHOD(set_min);
        QUARN_METHOD(get_max);
        QUARN_METHOD(set_max);
        QUARN_METHOD(get_left);
        QUARN_METHOD(get_top);
        QUARN_METHOD(get_right);
        QUARN_METHOD(get_bottom);
        QUARN_METHOD(Contains);
        QUARN_METHOD_AS("Contains", &Rect::Contains3);
        QUARN_METHOD_AS("Equals", static_cast<bool (Rect::*)(quarn::Ref<quarn::Object>) const>(&Rect::Equals));
        QUARN_METHOD(GetHashCode);
        QUARN_METHOD(ToString);
    }
};

struct Ray
{
    Vector3 origin;
    Vector3 direction;

    Ray() = default;
    Ray(Vector3 inOrigin, Vector3 inDirection) : origin(inOrigin), direction(inDirection) {}
    Vector3 get_origin() const { return origin; }
    Vector3 get_direction() const { return direction; }
    quarn::Ref<quarn::String> ToString() const;

    QUARN_STRUCT("OmbraEngine", Ray)
    {
        QUARN_FIELD(origin, quarn::FieldFlags::Private);
        QUARN_FIELD(direction, quarn::FieldFlags::Private);
        QUARN_METHOD(get_origin);
        QUARN_METHOD(get_direction);
        QUARN_METHOD(ToString);
    }
};

// An axis-aligned box: its centre and half its size (a negative size is kept).
struct Bounds
{
    Vector3 center;
    Vector3 extents;

    Bounds() = default;
    Bounds(Vector3 inCenter, Vector3 size) : center(inCenter), extents(size * 0.5f) {}
    Vector3 get_center() const { return center; }
    Vector3 get_extents() const { return extents; }

    bool Equals(quarn::Ref<quarn::Object> other) const;
    bool Equals(const Bounds& other) const { return center.Equals(other.center) && extents.Equals(other.extents); }
    std::int32_t GetHashCode() const { return center.GetHashCode() ^ (extents.GetHashCode() << 2); }
    quarn::Ref<quarn::String> ToString() const;

    QUARN_STRUCT("OmbraEngine", Bounds)
    {
        QUARN_FIELD(center, quarn::FieldFlags::Private);
        QUARN_FIELD(extents, quarn::FieldFlags::Private);
        QUARN_METHOD(get_center);
        QUARN_METHOD(get_extents);
        QUARN_METHOD_AS("Equals", static_cast<bool (Bounds::*)(quarn::Ref<quarn::Object>) const>(&Bounds::Equals));
        QUARN_METHOD(GetHashCode);
        QUARN_METHOD(ToString);
    }
};

// The metrics of one glyph of a font, as the font's character query fills them.
struct CharacterInfo
{
    std::int32_t charCode = 0;
    Rect texCoords;
    // The quad relative to the pen position, in pixels; a glyph reaching down
    // from y has a negative height.
    Rect glyphRect;
    float advanceWidth = 0.0f;
    std::int32_t fontSize = 0;
    std::int32_t fontStyle = 0;
    bool flipped = false;

    // Integer metrics: truncated toward zero (saturated).
    std::int32_t get_advance() const { return SaturatingToInt(advanceWidth); }
    std::int32_t get_glyphWidth() const { return SaturatingToInt(glyphRect.width); }
    std::int32_t get_glyphHeight() const { return SaturatingToInt(-glyphRect.height); }
    std::int32_t get_minY() const { return SaturatingToInt(glyphRect.y + glyphRect.height); }
    std::int32_t get_maxY() const { return SaturatingToInt(glyphRect.y); }
    std::int32_t get_minX() const { return SaturatingToInt(glyphRect.x); }
    std::int32_t get_maxX() const { return SaturatingToInt(glyphRect.x + glyphRect.width); }

    Vector2 get_uvBottomLeftUnflipped() const { return Vector2(texCoords.x, texCoords.y); }
    Vector2 get_uvBottomRightUnflipped() const { return Vector2(texCoords.x + texCoords.width, texCoords.y); }
    Vector2 get_uvTopRightUnflipped() const
    {
        return Vector2(texCoords.x + texCoords.width, texCoords.y + texCoords.height);
    }
    Vector2 get_uvTopLeftUnflipped() const { return Vector2(texCoords.x, texCoords.y + texCoords.height); }
    // A flipped glyph is stored rotated: its bottom-right and top-left corners swap.
    Vector2 get_uvBottomLeft() const { return get_uvBottomLeftUnflipped(); }
    Vector2 get_uvBottomRight() const { return flipped ? get_uvTopLeftUnflipped() : get_uvBottomRightUnflipped(); }
    Vector2 get_uvTopRight() const { return get_uvTopRightUnflipped(); }
    Vector2 get_uvTopLeft() const { return flipped ? get_uvBottomRightUnflipped() : get_uvTopLeftUnflipped(); }

    QUARN_STRUCT("OmbraEngine", CharacterInfo)
    {
        QUARN_FIELD(charCode);
        QUARN_FIELD(texCoords);
        QUARN_FIELD(glyphRect);
        QUARN_FIELD(advanceWidth);
        QUARN_FIELD(fontSize);
        QUARN_FIELD(fontStyle);
        QUARN_FIELD(flipped);
        QUARN_METHOD(get_advance);
        QUARN_METHOD(get_glyphWidth);
        QUARN_METHOD(get_glyphHeight);
        QUARN_METHOD(get_minY);
        QUARN_METHOD(get_maxY);
        QUARN_METHOD(get_minX);
        QUARN_METHOD(get_maxX);
        QUARN_METHOD(get_uvBottomLeftUnflipped);
        QUARN_METHOD(get_uvBottomRightUnflipped);
        QUARN_METHOD(get_uvTopRightUnflipped);
        QUARN_METHOD(get_uvTopLeftUnflipped);
        QUARN_METHOD(get_uvBottomLeft);
        QUARN_METHOD(get_uvBottomRight);
        QUARN_METHOD(get_uvTopRight);
        QUARN_METHOD(get_uvTopLeft);
    }
};

}  // namespace OmbraEngine
