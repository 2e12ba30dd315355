#pragma once
// System.Guid: a 128-bit identifier held as the runtime lays it out (a 32-bit
// and two 16-bit numbers, then eight bytes), its parse from text, its text
// form and equality.
//
// Contract:
// - Parse accepts the four usual forms, hexadecimal digits in either case,
//   with white space around them: 32 digits ("N"), 8-4-4-4-12 digits joined
//   by hyphens ("D"), and "D" inside braces ("B") or parentheses ("P").
//   Anything else raises FormatException; a null text ArgumentNullException.
// - ToString gives the "D" form in lower case.
// - A plain value type: copy it freely, it holds no references.

#include <cstdint>

#include "Platform/Quarn/Metadata/Registration.h"
#include "Platform/Quarn/Object.h"
#include "Platform/Quarn/String.h"

namespace quarn
{

struct Guid
{
    std::int32_t _a = 0;
    std::int16_t _b = 0;
    std::int16_t _c = 0;
    std::uint8_t _d = 0, _e = 0, _f = 0, _g = 0, _h = 0, _i = 0, _j = 0, _k = 0;

    static Guid Parse(Ref<String> input);
    static Guid get_Empty() noexcept { return Guid(); }

    Ref<String> ToString() const;
    bool Equals(Guid other) const noexcept { return *this == other; }
    std::int32_t GetHashCode() const noexcept;
    static bool op_Equality(Guid a, Guid b) noexcept { return a == b; }
    static bool op_Inequality(Guid a, Guid b) noexcept { return !(a == b); }
    bool operator==(const Guid& other) const noexcept = default;

    QUARN_STRUCT("System", Guid)
    {
        QUARN_FIELD(_a, FieldFlags::Private);
        QUARN_FIELD(_b, FieldFlags::Private);
        QUARN_FIELD(_c, FieldFlags::Private);
        QUARN_FIELD(_d, FieldFlags::Private);
        QUARN_FIELD(_e, FieldFlags::Private);
        QUARN_FIELD(_f, FieldFlags::Private);
        QUARN_FIELD(_g, FieldFlags::Private);
        QUARN_FIELD(_h, FieldFlags::Private);
        QUARN_FIELD(_i, FieldFlags::Private);
        QUARN_FIELD(_j, FieldFlags::Private);
        QUARN_FIELD(_k, FieldFlags::Private);
        QUARN_METHOD(Parse);
        QUARN_METHOD(get_Empty);
        QUARN_METHOD(ToString);
        QUARN_METHOD(Equals);
        QUARN_METHOD(GetHashCode);
        QUARN_METHOD(op_Equality);
        QUARN_METHOD(op_Inequality);
    }
};

}  // namespace quarn
