/*
 * Makes the boxed scalars of the JSON tree and reads them back. The makers hand out shared boxes
 * for Booleans and small integers; the tests look up the runtime kind of a box first and then copy
 * out exactly that type.
 */
#include "Game/App/Json/JsonValue.h"

#include <cstring>
#include <limits>

#include "Platform/Quarn/ScriptingRuntime.h"

namespace Game
{

namespace
{

// The value must not be null; the tests below check that first.
quarn::TypeKind KindOf(const quarn::Ref<quarn::Object>& value)
{
    return quarn::ScriptingTypeGetKind(quarn::ScriptingClassGetType(value.Get()->GetClass()));
}

template <class T>
T Unboxed(const quarn::Ref<quarn::Object>& value)
{
    // T must be the type that KindOf reported, because the bytes are copied without a check or a
    // conversion.
    T result;
    std::memcpy(&result, quarn::ScriptingObjectUnbox(value.Get()), sizeof result);
    return result;
}

}  // namespace

quarn::Ref<quarn::Object> JsonValue::Boolean(bool value)
{
    // The two boxes every tree shares (statics are roots of the collector).
    static const quarn::Ref<quarn::Object> s_True = quarn::Box(true);
    static const quarn::Ref<quarn::Object> s_False = quarn::Box(false);
    return value ? s_True : s_False;
}

quarn::Ref<quarn::Object> JsonValue::Integer(std::int64_t value)
{
    // Data files are full of small counts, indices, sizes and colour
    // channels: those share one box each rather than each getting its own.
    constexpr std::int64_t kLowest = -128;
    constexpr std::int64_t kHighest = 1023;
    // Holds 1152 boxes: -128 is at index 0, 0 at 128 and 1023 at 1151. They are all made when the
    // first small value is asked for.
    struct SmallIntegers
    {
        quarn::Ref<quarn::Object> boxes[kHighest - kLowest + 1];
        SmallIntegers()
        {
            for (std::int64_t i = kLowest; i <= kHighest; ++i)
                boxes[i - kLowest] = quarn::Box(i);
        }
    };
    // This test must precede the lookup, as it keeps the index inside the array.
    if (value < kLowest || value > kHighest)
        return quarn::Box(value);
    static const SmallIntegers s_Small;  // a static: a root of the collector
    return s_Small.boxes[value - kLowest];
}

bool JsonValue::IsInteger(const quarn::Ref<quarn::Object>& value, std::int64_t& result, bool& tooLarge)
{
    // Cleared first, so that after a false result the flag tells a number that is too large from a
    // value that is no integer.
    tooLarge = false;
    if (!value)
        return false;
    switch (KindOf(value))
    {
    case quarn::TypeKind::I1: result = Unboxed<std::int8_t>(value); return true;
    case quarn::TypeKind::U1: result = Unboxed<std::uint8_t>(value); return true;
    case quarn::TypeKind::I2: result = Unboxed<std::int16_t>(value); return true;
    case quarn::TypeKind::U2: result = Unboxed<std::uint16_t>(value); return true;
    case quarn::TypeKind::I4: result = Unboxed<std::int32_t>(value); return true;
    case quarn::TypeKind::U4: result = Unboxed<std::uint32_t>(value); return true;
    case quarn::TypeKind::I8: result = Unboxed<std::int64_t>(value); return true;
    case quarn::TypeKind::U8: {
        auto wide = Unboxed<std::uint64_t>(value);
        tooLarge = wide > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        // For 2^63 and above this is not the number that was boxed; the false result tells the
        // caller not to use it.
        result = static_cast<std::int64_t>(wide);
        return !tooLarge;
    }
    default: return false;
    }
}

// Boxed integers fail this test, so a caller that takes any number has to try IsInteger as well.
// Widening a float is exact, and result stays untouched on false.
bool JsonValue::IsFloat(const quarn::Ref<quarn::Object>& value, double& result)
{
    if (!value)
        return false;
    switch (KindOf(value))
    {
    case quarn::TypeKind::R4: result = Unboxed<float>(value); return true;
    case quarn::TypeKind::R8: result = Unboxed<double>(value); return true;
    default: return false;
    }
}

bool JsonValue::IsBoolean(const quarn::Ref<quarn::Object>& value, bool& result)
{
    if (!value || KindOf(value) != quarn::TypeKind::Boolean)
        return false;
    result = Unboxed<bool>(value);
    return true;
}

}  // namespace Game
