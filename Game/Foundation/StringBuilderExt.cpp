/*
 * Parses placeholder options and writes reference arguments for the formatting templates.
 * NextPlaceholder calls ReadOptions when a placeholder does not close right after its argument
 * character, and WriteValue hands non-null references to AppendObject. AppendObject gives strings
 * to the builder and sends unboxed numbers back to WriteValue, so boxed and plain numbers come out
 * alike.
 */
#include "Game/Foundation/StringBuilderExt.h"

#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"

namespace Game
{
namespace
{

// The format's unit at position; running past the end raises
// IndexOutOfRangeException (a placeholder without its "}").
char16_t UnitAt(const quarn::String& format, std::int32_t position)
{
    if (position >= format.Length()) [[unlikely]]
        quarn::Throw<quarn::IndexOutOfRangeException>();
    return format.Chars()[position];
}

// The number of "0" characters from position on; position moves past them.
std::int32_t CountZeros(const quarn::String& format, std::int32_t& position)
{
    std::int32_t count = 0;
    // No length test is needed: UnitAt throws at the end of the format, which also ends the loop.
    while (UnitAt(format, position) == u'0')
    {
        ++count;
        ++position;
    }
    return count;
}

template <class T>
T ReadBoxed(quarn::Object* boxed)
{
    T value;
    // Copies sizeof(T) bytes out of the box, so T must match the type kind the caller has already
    // tested.
    std::memcpy(&value, quarn::ScriptingObjectUnbox(boxed), sizeof value);
    return value;
}

}  // namespace

void StringBuilderExt::RaiseUnclosed()
{
    quarn::Throw<quarn::IndexOutOfRangeException>();
}

std::int32_t StringBuilderExt::ReadOptions(const quarn::String& format, std::int32_t position, Placeholder& p)
{
    if (UnitAt(format, position) == u':')
    {
        ++position;
        // In "{0:00.000}" this run gives 2 minimum digits and the one after the dot gives 3
        // decimals. "{0:.}" gives 0 decimals, not the default.
        p.minimumDigits = CountZeros(format, position);
        char16_t kind = UnitAt(format, position);
        if (kind == u'X')
        {
            p.base = 16;
            char16_t digit = UnitAt(format, ++position);
            // Only one digit is taken: "X8" asks for 8 digits, but "X12" asks for 1 and the loop
            // below skips the 2.
            if (digit >= u'0' && digit <= u'9')
            {
                p.minimumDigits = digit - u'0';
                ++position;
            }
        }
        else if (kind == u'.')
        {
            ++position;
            p.decimals = CountZeros(format, position);
        }
    }
    while (UnitAt(format, position) != u'}')
        ++position;
    return position + 1;
}

void StringBuilderExt::AppendObject(quarn::StringBuilder& text, quarn::Object* object, const Placeholder& options)
{
    quarn::Class* klass = object->GetClass();
    if (klass == quarn::ClassOf<quarn::String>())
    {
        text.Append(quarn::Ref<quarn::String>(static_cast<quarn::String*>(object)));
        return;
    }
    if (!quarn::ScriptingClassIsValueType(klass))
        return;
    // A boxed value: by its type code, an enumeration by its underlying type's.
    const quarn::TypeInfo* type = quarn::ScriptingClassIsEnum(klass) ? quarn::ScriptingClassEnumBaseType(klass)
                                                                     : quarn::ScriptingClassGetType(klass);
    switch (quarn::ScriptingTypeGetKind(type))
    {
    case quarn::TypeKind::I4: WriteValue(text, ReadBoxed<std::int32_t>(object), options); break;
    case quarn::TypeKind::U4: WriteValue(text, ReadBoxed<std::uint32_t>(object), options); break;
    case quarn::TypeKind::R4: WriteValue(text, ReadBoxed<float>(object), options); break;
    default: break;
    }
}

}  // namespace Game
