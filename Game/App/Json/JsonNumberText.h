#pragma once
// JsonNumberText: the one place where the game's JSON layer turns numbers
// into text and back. Culture-invariant everywhere: '.' is the decimal
// point, '-' and '+' the signs, ',' the group separator and U+00A4 the
// currency sign, whatever locale the process runs in (std::from_chars and
// std::to_chars, never the C library's locale-aware calls).
//
// Parsing accepts every number style but hexadecimal, as the runtime's
// parse with the "any" style does:
//   [white] [sign | '(' ] [U+00A4] digits [',' digits]... ['.' digits]
//   [('e' | 'E') [sign] digits] [U+00A4] [sign | ')'] [white]
// with at least one digit before or after the point, at most one sign (or
// the parentheses, which make the value negative) and one currency sign;
// white is tab, line feed, vertical tab, form feed, carriage return or space.
//
// Writing follows the runtime's default text of a number: integers in
// decimal; floats in the general format with at most 15 significant digits
// for a double and 7 for a single, the last rounded, trailing zeros and an
// integral value's point dropped, and the exponent form ("1E-07",
// "1.234568E+08": capital E, sign, at least two digits) when the decimal
// exponent is below -5 or at least the precision.

#include <cstdint>
#include <string_view>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonNumberText final
{
public:
    enum class Result
    {
        Parsed,
        NotANumber,  // the text breaks the syntax
        OutOfRange,  // a number, but not one the kind can hold
    };

    // An integer: a value with an exponent counts when it is whole
    // ("15e-1" is not, "10e-1" is 1) and inside the int64 range.
    static Result ParseInt64(std::u16string_view text, std::int64_t& value);
    // The nearest double or single; a magnitude beyond the kind's range is
    // OutOfRange, one too small for it reads as zero.
    static Result ParseDouble(std::u16string_view text, double& value);
    static Result ParseSingle(std::u16string_view text, float& value);

    // Appends the text of a value. Non-finite floats are written "NaN",
    // "Infinity" and "-Infinity" (the JSON writer never asks for them).
    static void AppendInt64(quarn::StringBuilder& text, std::int64_t value);
    static void AppendUInt64(quarn::StringBuilder& text, std::uint64_t value);
    static void AppendDouble(quarn::StringBuilder& text, double value);
    static void AppendSingle(quarn::StringBuilder& text, float value);
};

}  // namespace Game
