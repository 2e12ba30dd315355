// The managed value types' members that are more than one expression, and
// the wrappers of the math internal calls.

#include <cmath>
#include <limits>

#include "ScriptingApi/Core/EngineString.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Math/Mathf.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace OmbraEngine
{
namespace
{
// Exact-type test of Equals(object): a boxed value of T, unboxed.
template <class T>
bool BoxedEquals(const T& self, const quarn::Ref<quarn::Object>& other)
{
    // Null has to be ruled out first, because the class is read through the reference. The classes
    // are compared for identity, so a boxed Vector3 never equals a Vector2, and the unboxing below
    // finds exactly the type it expects.
    if (!other || other->GetClass() != quarn::ClassOf<T>())
        return false;
    // The unboxed T selects the typed Equals overload, which compares components. The object
    // overload is the one that calls this helper, so choosing it here would recurse.
    return self.Equals(quarn::Unbox<T>(other));
}
}  // namespace

// ---- Vectors ----------------------------------------------------------------------------

void Vector2::Normalize()
{
    float magnitude = get_magnitude();
    // A vector at or under the threshold has no usable direction, and dividing by a zero length
    // would give NaN. A NaN magnitude fails this test as well, so it also ends as the zero vector.
    if (magnitude > kNormalizeThreshold)
    {
        // The length was stored before x is overwritten, so y is divided by the same value: (3, 4)
        // has length 5 and becomes (0.6, 0.8).
        x = x / magnitude;
        y = y / magnitude;
    }
    else
    {
        *this = get_zero();
    }
}

bool Vector2::Equals(quarn::Ref<quarn::Object> other) const
{
    return BoxedEquals(*this, other);
}

quarn::Ref<quarn::String> Vector2::ToString() const
{
    return EngineString::FormatValues("({0:F1}, {1:F1})", x, y);
}

// Takes its argument by value and returns the result, so the caller's vector stays as it was,
// unlike Vector2::Normalize, which changes the object itself.
Vector3 Vector3::Normalize(Vector3 v)
{
    float magnitude = Magnitude(v);
    if (magnitude > kNormalizeThreshold)
        return Vector3(v.x / magnitude, v.y / magnitude, v.z / magnitude);
    return get_zero();
}

float Vector3::Distance(Vector3 a, Vector3 b)
{
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    float dz = a.z - b.z;
    // The brackets fix the order of the additions and with it the single-precision rounding.
    // Differences of (2, 3, 6) give 4 + 9 = 13, then 49, then 7.
    return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t)
{
    // Clamping keeps the result between the end points: from 2 to 6, t = 0.25 gives 3 and t = 1.5
    // gives 6. A NaN t passes through the clamp and makes the result NaN.
    t = Mathf::Clamp01(t);
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t)
{
    // The macro supplies `call`, typed by the C++ signature and tied to the engine function named
    // in the string. Where the managed name has &, the signature has a pointer, so the two must be
    // changed together.
    OMBRA_INTERNAL_CALL(
        void(Vector3*, Vector3*, float, Vector3*),
        "OmbraEngine.Vector3::INTERNAL_CALL_Slerp(OmbraEngine.Vector3&,OmbraEngine.Vector3&,System.Single,"
        "OmbraEngine.Vector3&)");
    Vector3 result;
    // The addresses are those of this function's own copies, so the caller's vectors are out of
    // the engine's reach. t is handed over unclamped, unlike in Lerp.
    call(&a, &b, t, &result);
    return result;
}

bool Vector3::Equals(quarn::Ref<quarn::Object> other) const
{
    return BoxedEquals(*this, other);
}

quarn::Ref<quarn::String> Vector3::ToString() const
{
    // F1 prints one decimal, so vectors that Equals tells apart can give the same text: 1.01 and
    // 1.02 both appear as 1.0.
    return EngineString::FormatValues("({0:F1}, {1:F1}, {2:F1})", x, y, z);
}

bool Vector4::Equals(quarn::Ref<quarn::Object> other) const
{
    return BoxedEquals(*this, other);
}

quarn::Ref<quarn::String> Vector4::ToString() const
{
    return EngineString::FormatValues("({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w);
}

// ---- Mathf --------------------------------------------------------------------------------

float Mathf::Sin(float f)
{
    return static_cast<float>(std::sin(static_cast<double>(f)));
}
float Mathf::Cos(float f)
{
    return static_cast<float>(std::cos(static_cast<double>(f)));
}
float Mathf::Tan(float f)
{
    return static_cast<float>(std::tan(static_cast<double>(f)));
}
float Mathf::Atan2(float y, float x)
{
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
float Mathf::Sqrt(float f)
{
    return std::sqrt(f);
}
float Mathf::Abs(float f)
{
    return std::fabs(f);
}

std::int32_t Mathf::AbsInt(std::int32_t value)
{
    // Negating the most negative int would overflow, which is undefined behaviour in C++, so this
    // value is caught before the negation.
    if (value == std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::max();
    return value < 0 ? -value : value;
}

float Mathf::MinOf(quarn::Ref<quarn::Array<float>> values)
{
    std::int32_t length = values->Length();
    if (length == 0)
        return 0.0f;
    // Starting from the first element makes the result depend on where a NaN stands, since
    // comparisons with NaN are false: {NaN, 1} gives NaN, while {1, NaN} gives 1. MaxOf behaves
    // the same way.
    float result = (*values)[0];
    for (std::int32_t i = 1; i < length; ++i)
        if ((*values)[i] < result)
            result = (*values)[i];
    return result;
}

std::int32_t Mathf::MinOfInts(quarn::Ref<quarn::Array<std::int32_t>> values)
{
    std::int32_t length = values->Length();
    if (length == 0)
        return 0;
    std::int32_t result = (*values)[0];
    for (std::int32_t i = 1; i < length; ++i)
        if ((*values)[i] < result)
            result = (*values)[i];
    return result;
}

float Mathf::MaxOf(quarn::Ref<quarn::Array<float>> values)
{
    std::int32_t length = values->Length();
    if (length == 0)
        return 0.0f;
    float result = (*values)[0];
    for (std::int32_t i = 1; i < length; ++i)
        if ((*values)[i] > result)
            result = (*values)[i];
    return result;
}

float Mathf::Pow(float f, float p)
{
    return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p)));
}
float Mathf::Log(float f)
{
    return static_cast<float>(std::log(static_cast<double>(f)));
}
float Mathf::LogBase(float f, float p)
{
    // Both logarithms and the quotient stay in double, and the result is rounded to single once. A
    // base of 1 divides by zero: f = 8 gives infinity and f = 1 gives NaN.
    return static_cast<float>(std::log(static_cast<double>(f)) / std::log(static_cast<double>(p)));
}
float Mathf::Floor(float f)
{
    return std::floor(f);
}

namespace
{
// Nearest integer in double, halves to the even neighbour.
double RoundHalfToEven(float f)
{
    // Every single fits in a double exactly, and the added 0.5 below then does not round a value
    // just under a half up to the next integer, as it could in single precision.
    double d = static_cast<double>(f);
    double integral = 0.0;
    double fraction = std::modf(d, &integral);
    if (f >= 0.0f)
    {
        // An exact half goes to the even neighbour: 2.5 splits into 2 and 0.5 and stays 2, while
        // 3.5 has the odd part 3 and becomes 4.
        if (fraction == 0.5)
            return std::fmod(integral, 2.0) != 0.0 ? integral + 1.0 : integral;
        return std::floor(d + 0.5);
    }
    // std::modf gives the fraction the sign of its input, hence -0.5 here: -2.5 gives -2 and -3.5
    // gives -4. NaN also takes this path and comes out of std::ceil as NaN.
    if (fraction == -0.5)
        return std::fmod(integral, 2.0) != 0.0 ? integral - 1.0 : integral;
    return std::ceil(d - 0.5);
}
}  // namespace

float Mathf::Round(float f)
{
    return static_cast<float>(RoundHalfToEven(f));
}
std::int32_t Mathf::FloorToInt(float f)
{
    // The floor has to come before the conversion, because truncating toward zero would turn -1.5
    // into -1 instead of -2.
    return SaturatingToInt(std::floor(f));
}
std::int32_t Mathf::CeilToInt(float f)
{
    return SaturatingToInt(std::ceil(f));
}
std::int32_t Mathf::RoundToInt(float f)
{
    return SaturatingToInt(RoundHalfToEven(f));
}

float Mathf::Clamp(float value, float min, float max)
{
    // The lower bound is tested first, which decides the outcome when min exceeds max: Clamp(5,
    // 10, 0) returns 10, but Clamp(20, 10, 0) returns 0. A NaN value is returned unchanged.
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

std::int32_t Mathf::ClampInt(std::int32_t value, std::int32_t min, std::int32_t max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

float Mathf::Clamp01(float value)
{
    if (value < 0.0f)
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

bool Mathf::Approximately(float a, float b)
{
    // Epsilon is volatile, so it is read once into a local.
    float epsilon = Epsilon;
    // The tolerance grows with the larger operand: near 1000 it is about 0.001. Close to zero the
    // fixed term takes over, and it lets 0 and 0 pass the strict comparison.
    return std::fabs(b - a) < Max(1e-6f * Max(std::fabs(a), std::fabs(b)), epsilon * 8.0f);
}

float Mathf::DeltaAngle(float current, float target)
{
    // Repeat brings the difference into one positive turn, and the next line folds the upper half
    // down. From 350 to 10 the difference -340 becomes 20; from 10 to 350, 340 becomes -20.
    // Exactly 180 stays positive.
    float d = Repeat(target - current, 360.0f);
    return d > 180.0f ? d + -360.0f : d;
}

std::int32_t Mathf::NextPowerOfTwo(std::int32_t value)
{
    OMBRA_INTERNAL_CALL(std::int32_t(std::int32_t), "OmbraEngine.Mathf::NextPowerOfTwo(System.Int32)");
    return call(value);
}

// ---- Random -------------------------------------------------------------------------------

float Random::Range(float min, float max)
{
    OMBRA_INTERNAL_CALL(float(float, float), "OmbraEngine.Random::Range(System.Single,System.Single)");
    return call(min, max);
}

std::int32_t Random::RangeInt(std::int32_t min, std::int32_t max)
{
    // Scripts see this overload as Range, but the engine's function is called RandomRangeInt, so
    // the string does not follow the managed name.
    OMBRA_INTERNAL_CALL(std::int32_t(std::int32_t, std::int32_t),
                        "OmbraEngine.Random::RandomRangeInt(System.Int32,System.Int32)");
    return call(min, max);
}

float Random::get_value()
{
    OMBRA_INTERNAL_CALL(float(), "OmbraEngine.Random::get_value()");
    return call();
}

// ---- Quaternion ---------------------------------------------------------------------------

Quaternion operator*(const Quaternion& lhs, const Quaternion& rhs)
{
    // Operand order matters: (1, 0, 0, 0) times (0, 1, 0, 0) has z = 1, and swapping them gives z
    // = -1. The product is not renormalised, so a long chain of products can drift from unit
    // length.
    return Quaternion(((lhs.w * rhs.x + lhs.x * rhs.w) + lhs.y * rhs.z) - lhs.z * rhs.y,
                      ((lhs.w * rhs.y + lhs.y * rhs.w) + lhs.z * rhs.x) - lhs.x * rhs.z,
                      ((lhs.w * rhs.z + lhs.z * rhs.w) + lhs.x * rhs.y) - lhs.y * rhs.x,
                      ((lhs.w * rhs.w - lhs.x * rhs.x) - lhs.y * rhs.y) - lhs.z * rhs.z);
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    OMBRA_INTERNAL_CALL(
        void(float, Vector3*, Quaternion*),
        "OmbraEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,OmbraEngine.Vector3&,OmbraEngine.Quaternion&)");
    Quaternion result;
    call(angle, &axis, &result);
    return result;
}

Quaternion Quaternion::LookRotation(Vector3 forward)
{
    OMBRA_INTERNAL_CALL(void(Vector3*, Vector3*, Quaternion*),
                        "OmbraEngine.Quaternion::INTERNAL_CALL_LookRotation(OmbraEngine.Vector3&,OmbraEngine.Vector3&,"
                        "OmbraEngine.Quaternion&)");
    // The engine function takes the up vector by address, so the returned value needs a named
    // local.
    Vector3 up = Vector3::get_up();
    Quaternion result;
    call(&forward, &up, &result);
    return result;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t)
{
    OMBRA_INTERNAL_CALL(void(Quaternion*, Quaternion*, float, Quaternion*),
                        "OmbraEngine.Quaternion::INTERNAL_CALL_Slerp(OmbraEngine.Quaternion&,OmbraEngine.Quaternion&,"
                        "System.Single,OmbraEngine.Quaternion&)");
    Quaternion result;
    // t goes to the engine as given; no clamping happens on this side.
    call(&a, &b, t, &result);
    return result;
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t)
{
    OMBRA_INTERNAL_CALL(void(Quaternion*, Quaternion*, float, Quaternion*),
                        "OmbraEngine.Quaternion::INTERNAL_CALL_Lerp(OmbraEngine.Quaternion&,OmbraEngine.Quaternion&,"
                        "System.Single,OmbraEngine.Quaternion&)");
    Quaternion result;
    call(&a, &b, t, &result);
    return result;
}

Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    OMBRA_INTERNAL_CALL(
        void(Quaternion*, Vector3*),
        "OmbraEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(OmbraEngine.Quaternion&,OmbraEngine.Vector3&)");
    Vector3 result;
    call(&rotation, &result);
    return result;
}

Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    OMBRA_INTERNAL_CALL(
        void(Vector3*, Quaternion*),
        "OmbraEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(OmbraEngine.Vector3&,OmbraEngine.Quaternion&)");
    Quaternion result;
    call(&euler, &result);
    return result;
}

Vector3 Quaternion::get_eulerAngles() const
{
    // The conversion to degrees must precede the wrap, whose limits are in degrees.
    return WrapEulerDegrees(Internal_ToEulerRad(*this) * Mathf::Rad2Deg);
}

Quaternion Quaternion::Euler(float x, float y, float z)
{
    return Internal_FromEulerRad(Vector3(x * Mathf::Deg2Rad, y * Mathf::Deg2Rad, z * Mathf::Deg2Rad));
}

Vector3 Quaternion::WrapEulerDegrees(Vector3 degrees)
{
    // The two limits lie 360 apart, and the small margin keeps rounding noise around zero from
    // jumping a whole turn: -0.001 stays, 359.999 becomes about -0.001, and -90 becomes 270.
    const float lower = -0.00572957797f;
    const float upper = 359.994263f;
    // At most one turn is added or removed, so -400 becomes -40 rather than 320. NaN fails both
    // tests and is returned as it is.
    auto wrap = [&](float v) {
        if (v < lower)
            return v + 360.0f;
        if (v > upper)
            return v + -360.0f;
        return v;
    };
    return Vector3(wrap(degrees.x), wrap(degrees.y), wrap(degrees.z));
}

bool Quaternion::Equals(quarn::Ref<quarn::Object> other) const
{
    // The comparison is by component, so q and its negation differ although they describe the same
    // rotation.
    return BoxedEquals(*this, other);
}

quarn::Ref<quarn::String> Quaternion::ToString() const
{
    return EngineString::FormatValues("({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w);
}

// ---- Rect, Ray, Bounds ----------------------------------------------------------------------

bool Rect::Equals(quarn::Ref<quarn::Object> other) const
{
    // Stored fields are compared, not the area covered: x = 0 with width 2 differs from x = 2 with
    // width -2.
    return BoxedEquals(*this, other);
}

quarn::Ref<quarn::String> Rect::ToString() const
{
    return EngineString::FormatValues("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", x, y, width, height);
}

quarn::Ref<quarn::String> Ray::ToString() const
{
    return EngineString::FormatValues("Origin: {0}, Dir: {1}", origin, direction);
}

bool Bounds::Equals(quarn::Ref<quarn::Object> other) const
{
    return BoxedEquals(*this, other);
}

quarn::Ref<quarn::String> Bounds::ToString() const
{
    // The text shows half the size: a box constructed with size (2, 4, 6) prints extents of 1, 2
    // and 3.
    return EngineString::FormatValues("Center: {0}, Extents: {1}", center, extents);
}

}  // namespace OmbraEngine
