#pragma once
// StringBuilderExt::AppendFormat: appends a formatted text to a string
// builder without intermediate strings and without boxing numbers: literal
// parts are copied from the format, each placeholder's argument is written
// by NumberAppender. The game writes the text form of its recorded actions
// with it, into one builder cleared for every record.
//
// Format grammar (positions are UTF-16 units):
// - "{{" writes "{". "}" outside a placeholder is literal; it has no escape.
// - "{h...}" is a placeholder whose argument is the single character h:
//   "0" to "4" name a0 to a4, any other character writes nothing. Options
//   follow h directly: ":" then a run of "0"s (the minimum digits), then
//   either "X" (hexadecimal; one digit after it replaces the minimum digits)
//   or "." and a run of "0"s (the decimals). Defaults: minimum digits 0,
//   base 10, decimals 5. Everything after the options up to the next "}" is
//   skipped, so "{}" swallows the text up to the next "}".
// - A placeholder without a closing "}", or "{" as the last character,
//   raises IndexOutOfRangeException. A null builder or format raises
//   NullReferenceException.
//
// Arguments are written by their type, chosen at compile time: int32 (and
// enums over int32) by AppendInt, uint32 (and enums over it) by AppendUInt,
// float by AppendFloat (decimals, minimum digits of the integer part; base
// ignored), hexadecimal digits upper-case. A reference is written by its
// object's class: a string as its text, a boxed int32, uint32 or float (or
// enum over those) as that number, anything else as nothing; a null
// reference named by the format raises NullReferenceException. Every other
// type (64-bit integers, double, bool, char, 8- and 16-bit integers, other
// structs) writes nothing, as does FormatFiller, the value the calls with
// fewer than five arguments pass for the missing ones.
//
// No allocation for numbers and strings while the builder's capacity lasts.

#include <cstdint>
#include <type_traits>

#include "Game/Foundation/NumberAppender.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// The argument AppendFormat passes where the caller gave none: writes nothing.
struct FormatFiller
{
};

class StringBuilderExt final
{
public:
    using Builder = quarn::Ref<quarn::StringBuilder>;

    template <class A0 = FormatFiller, class A1 = FormatFiller, class A2 = FormatFiller, class A3 = FormatFiller,
              class A4 = FormatFiller>
    static Builder AppendFormat(Builder builder, quarn::Ref<quarn::String> format, const A0& a0 = {}, const A1& a1 = {},
                                const A2& a2 = {}, const A3& a3 = {}, const A4& a4 = {});

    // Writes one argument by its type (see the top of the file).
    template <class T>
    static Builder AppendValue(Builder builder, const T& value, std::int32_t minimumDigits, std::int32_t base,
                               std::int32_t decimals);

private:
    // One placeholder's argument character and options.
    struct Placeholder
    {
        std::int32_t argument = -1;  // 0 to 4, or -1 for a character that names no argument
        std::int32_t minimumDigits = 0;
        std::int32_t base = 10;
        std::int32_t decimals = NumberAppender::DefaultDecimalPlaces;
    };

    // Appends the literal text from position up to the next placeholder and
    // reads that placeholder, leaving position after its "}". False, after
    // appending the rest, when the format has no more placeholders. Inline:
    // it runs over every character of every record's format.
    static bool NextPlaceholder(quarn::StringBuilder& builder, const quarn::String& format, std::int32_t& position,
                                Placeholder& placeholder)
    {
        const char16_t* units = format.Chars();
        std::int32_t length = format.Length();
        std::int32_t start = position;
        for (std::int32_t i = position; i < length; ++i)
        {
            if (units[i] != u'{')
                continue;
            builder.Append(units + start, i - start);
            if (i + 1 == length)
                RaiseUnclosed();
            char16_t argument = units[i + 1];
            if (argument == u'{')
            {
                builder.Append(u'{');
                start = i + 2;
                ++i;
                continue;
            }
            placeholder = Placeholder{};
            placeholder.argument = argument >= u'0' && argument <= u'4' ? argument - u'0' : -1;
            if (i + 2 < length && units[i + 2] == u'}')
                position = i + 3;  // no options
            else
                position = ReadOptions(format, i + 2, placeholder);
            return true;
        }
        builder.Append(units + start, length - start);
        position = length;
        return false;
    }

    // Reads a placeholder's options from position (just after its argument
    // character) and returns the position after its "}".
    static std::int32_t ReadOptions(const quarn::String& format, std::int32_t position, Placeholder& placeholder);
    [[noreturn]] static void RaiseUnclosed();

    template <class T>
    static void WriteValue(quarn::StringBuilder& text, const T& value, const Placeholder& options);
    // A reference argument, written by its object's class.
    static void AppendObject(quarn::StringBuilder& text, quarn::Object* object, const Placeholder& options);
};

template <class T>
StringBuilderExt::Builder StringBuilderExt::AppendValue(Builder builder, const T& value, std::int32_t minimumDigits,
                                                        std::int32_t base, std::int32_t decimals)
{
    WriteValue(*builder, value, Placeholder{0, minimumDigits, base, decimals});
    return builder;
}

template <class T>
void StringBuilderExt::WriteValue(quarn::StringBuilder& text, const T& value, const Placeholder& options)
{
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_enum_v<V>)
        WriteValue(text, static_cast<std::underlying_type_t<V>>(value), options);
    else if constexpr (std::is_same_v<V, std::int32_t>)
        NumberAppender::AppendField(text, value < 0 ? 0u - static_cast<std::uint32_t>(value) : value, value < 0,
                                    options.minimumDigits, u'0', options.base);
    else if constexpr (std::is_same_v<V, std::uint32_t>)
        NumberAppender::AppendField(text, value, false, options.minimumDigits, u'0', options.base);
    else if constexpr (std::is_same_v<V, float>)
        NumberAppender::AppendFloat(&text, value, options.decimals, options.minimumDigits, u'0');
    else if constexpr (quarn::kIsRef<V>)
    {
        auto* raw = value.Get();
        if (raw == nullptr)
            quarn::Throw<quarn::NullReferenceException>();
        if constexpr (std::is_base_of_v<quarn::Object, std::remove_pointer_t<decltype(raw)>>)
            AppendObject(text, raw, options);
        else
            AppendObject(text, dynamic_cast<quarn::Object*>(raw), options);  // an interface reference
    }
}

template <class A0, class A1, class A2, class A3, class A4>
StringBuilderExt::Builder StringBuilderExt::AppendFormat(Builder builder, quarn::Ref<quarn::String> format,
                                                         const A0& a0, const A1& a1, const A2& a2, const A3& a3,
                                                         const A4& a4)
{
    quarn::StringBuilder& text = *builder;
    const quarn::String& formatText = *format;
    std::int32_t position = 0;
    Placeholder p;
    while (NextPlaceholder(text, formatText, position, p))
    {
        switch (p.argument)
        {
        case 0: WriteValue(text, a0, p); break;
        case 1: WriteValue(text, a1, p); break;
        case 2: WriteValue(text, a2, p); break;
        case 3: WriteValue(text, a3, p); break;
        case 4: WriteValue(text, a4, p); break;
        default: break;
        }
    }
    return builder;
}

}  // namespace Game
