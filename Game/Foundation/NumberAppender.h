#pragma once
// NumberAppender: writes integers and floats into a string builder digit by
// digit, with padding, so that per-frame texts (counters, timers, recorded
// actions) are built without intermediate strings or formatting objects.
//
// Contract:
// - Every operation appends to the builder it is given and returns it, so
//   calls chain; nothing is allocated but the builder's own growth.
// - The pad amount counts digits only: a sign comes before the padding
//   (-7 with pad amount 3 and pad char '0' gives "-007"). A pad amount below
//   the number of digits is ignored.
// - Bases 2 to 16, digits from Digits (upper-case letters above 9); any other
//   base raises ArgumentOutOfRangeException.
// - AppendFloat rounds halves away from zero. With decimal places it writes
//   the magnitude's integer part, ".", and exactly that many fraction digits;
//   a fraction that rounds up to a whole unit carries into the integer part
//   (1.9999 with 2 places gives "2.00"). Values beyond the int32 range are
//   clamped to it, NaN writes as 0. Negative decimal places count as 0.
// - A null builder raises NullReferenceException.

#include <bit>
#include <cstdint>
#include <cstring>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

namespace detail
{
inline constexpr char16_t kDigitTable[16] = {u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7',
                                             u'8', u'9', u'A', u'B', u'C', u'D', u'E', u'F'};

// Base 10, the one the game's texts use, is counted from the bit width and
// written two digits per division (one 32-bit store per pair).
inline constexpr std::uint32_t kPowersOfTen[] = {1u,      10u,      100u,      1000u,      10000u,
                                                 100000u, 1000000u, 10000000u, 100000000u, 1000000000u};
struct DigitPairs
{
    std::uint32_t pairs[100];  // "00" to "99" as two UTF-16 units, first digit in the low half
    constexpr DigitPairs() : pairs()
    {
        for (std::uint32_t i = 0; i < 100; ++i)
            pairs[i] = (u'0' + i / 10) | static_cast<std::uint32_t>(u'0' + i % 10) << 16;
    }
};
inline constexpr DigitPairs kDigitPairs;

inline std::int32_t CountDigits(std::uint32_t value, std::uint32_t radix)
{
    if (radix == 10)
    {
        std::uint32_t nonZero = value | 1u;                              // 0 has one digit, as 1 has
        std::int32_t estimate = (std::bit_width(nonZero) * 1233) >> 12;  // floor(log10(2^bits))
        return estimate + (nonZero >= kPowersOfTen[estimate] ? 1 : 0);
    }
    std::int32_t digits = 1;
    for (; value >= radix; value /= radix)
        ++digits;
    return digits;
}

// Writes the digits of value backwards, ending just before `end`.
inline void WriteDigits(char16_t* end, std::uint32_t value, std::uint32_t radix)
{
    if (radix != 10)
    {
        do
        {
            *--end = kDigitTable[value % radix];
            value /= radix;
        } while (value != 0);
        return;
    }
    while (value >= 100)
    {
        end -= 2;
        std::memcpy(end, &kDigitPairs.pairs[value % 100], sizeof(std::uint32_t));
        value /= 100;
    }
    if (value >= 10)
        std::memcpy(end - 2, &kDigitPairs.pairs[value], sizeof(std::uint32_t));
    else
        end[-1] = kDigitTable[value];
}

}  // namespace detail

class NumberAppender final : public quarn::Object
{
public:
    using Builder = quarn::Ref<quarn::StringBuilder>;

    static constexpr const char16_t (&Digits)[16] = detail::kDigitTable;
    static constexpr std::int32_t DefaultDecimalPlaces = 5;
    static constexpr char16_t DefaultPadChar = u'0';

    static Builder AppendUInt(Builder buffer, std::uint32_t value, std::int32_t padAmount, char16_t padChar,
                              std::int32_t base)
    {
        AppendField(*buffer, value, false, padAmount, padChar, base);
        return buffer;
    }
    static Builder AppendUInt(Builder buffer, std::uint32_t value, std::int32_t padAmount = 0,
                              char16_t padChar = DefaultPadChar)
    {
        return AppendUInt(buffer, value, padAmount, padChar, 10);
    }

    static Builder AppendInt(Builder buffer, std::int32_t value, std::int32_t padAmount, char16_t padChar,
                             std::int32_t base)
    {
        // The magnitude as unsigned: also right for the smallest int32.
        std::uint32_t magnitude =
            value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
        AppendField(*buffer, magnitude, value < 0, padAmount, padChar, base);
        return buffer;
    }
    static Builder AppendInt(Builder buffer, std::int32_t value, std::int32_t padAmount = 0,
                             char16_t padChar = DefaultPadChar)
    {
        return AppendInt(buffer, value, padAmount, padChar, 10);
    }

    static Builder AppendFloat(Builder buffer, float value, std::int32_t decimalPlaces = DefaultDecimalPlaces,
                               std::int32_t padAmount = 0, char16_t padChar = DefaultPadChar);

    // The sign when negative, then the magnitude in a field of at least
    // padAmount digits: what AppendInt and AppendUInt write.
    static void AppendField(quarn::StringBuilder& text, std::uint32_t magnitude, bool negative, std::int32_t padAmount,
                            char16_t padChar, std::int32_t base);

    [[noreturn]] static void RaiseBadBase();

    QUARN_CLASS("Game", NumberAppender, quarn::Object)
    {
        QUARN_METHOD_AS("AppendUInt",
                        static_cast<Builder (*)(Builder, std::uint32_t, std::int32_t, char16_t, std::int32_t)>(
                            &NumberAppender::AppendUInt));
        QUARN_METHOD_AS("AppendInt",
                        static_cast<Builder (*)(Builder, std::int32_t, std::int32_t, char16_t, std::int32_t)>(
                            &NumberAppender::AppendInt));
        QUARN_METHOD(AppendFloat);
    }
};

inline void NumberAppender::AppendField(quarn::StringBuilder& text, std::uint32_t magnitude, bool negative,
                                        std::int32_t padAmount, char16_t padChar, std::int32_t base)
{
    if (base < 2 || base > 16) [[unlikely]]
        RaiseBadBase();
    std::uint32_t radix = static_cast<std::uint32_t>(base);
    // The sign, then a field of max(pad amount, digit count) characters: pad
    // characters, then the digits written backwards from its end.
    std::int32_t digits = detail::CountDigits(magnitude, radix);
    std::int32_t width = padAmount > digits ? padAmount : digits;
    char16_t* at = text.AppendSpace(width + (negative ? 1 : 0));
    if (negative)
        *at++ = u'-';
    for (std::int32_t i = 0; i < width - digits; ++i)
        at[i] = padChar;
    detail::WriteDigits(at + width, magnitude, radix);
}

}  // namespace Game
