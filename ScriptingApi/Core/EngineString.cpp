/*
 * Builds text from a format string with numbered items and boxed arguments. Format scans the text
 * once, copying literal characters and parsing each item into index, alignment and spec, then
 * FormatArgument turns the chosen argument into text by its exact class. Numbers go on to
 * FormatInteger or FormatFloating, and the latter leaves fixed-point output to FormatFixed; other
 * objects supply their own ToString. The functions share no state, and a failure throws before any
 * partial text is returned.
 */
#include "ScriptingApi/Core/EngineString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Platform/Quarn/ScriptingRuntime.h"

namespace OmbraEngine
{
namespace
{

// Fixed-point text with `decimals` digits after the point, halves rounded
// away from zero as the runtime's formatting does (printf would round the
// exact binary value half to even: 2.25 to "2.2" instead of "2.3").
std::string FormatFixed(double value, int decimals)
{
    // Printed with 25 spare digits: a double that is not exactly half-way
    // differs from the half-way value well inside them.
    std::string text(512, '\0');
    // The absolute value is printed so that the rounding below works on digits only; the sign is
    // put back at the end.
    int written = std::snprintf(text.data(), text.size(), "%.*f", decimals + 25, std::fabs(value));
    // snprintf returns the length it wanted, so a result not below the buffer size means the text
    // was cut and must be printed again.
    if (written < 0 || written >= static_cast<int>(text.size()))
    {
        text.resize(4096);
        written = std::snprintf(text.data(), text.size(), "%.*f", decimals + 25, std::fabs(value));
    }
    text.resize(static_cast<std::size_t>(std::max(written, 0)));
    // keep is the index of the first dropped digit. For 2.25 with one decimal the text starts
    // "2.250", point is 1 and keep is 3, where the '5' asks for rounding up.
    std::size_t point = text.find('.');
    std::size_t keep = point + 1 + static_cast<std::size_t>(decimals);
    bool roundUp = text[keep] >= '5';
    // With no decimals the point itself goes too, so 2.5 is cut to "2" and then rounded to "3".
    text.resize(decimals == 0 ? point : keep);
    if (roundUp)
    {
        int i = static_cast<int>(text.size()) - 1;
        // Carries the one leftwards through the nines, stepping over the point. 9.96 with one
        // decimal is cut to "9.9", becomes "0.0" with i at -1, and the inserted '1' makes it
        // "10.0".
        for (; i >= 0; --i)
        {
            if (text[i] == '.')
                continue;
            if (text[i] != '9')
            {
                ++text[i];
                break;
            }
            text[i] = '0';
        }
        if (i < 0)
            text.insert(text.begin(), '1');
    }
    // Tested after rounding, so -0.04 with one decimal gives "0.0" and not "-0.0".
    bool allZero = text.find_first_not_of("0.") == std::string::npos;
    if (std::signbit(value) && !allZero)
        text.insert(text.begin(), '-');
    return text;
}

// A number's text for the format "G", "F<n>", "D<n>" (or empty = "G").
std::string FormatFloating(double value, const std::string& spec, int generalDigits)
{
    // NaN and infinities must leave here: their printed form has no point or digits for
    // FormatFixed to work on.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[512];
    char kind = spec.empty() ? 'G' : static_cast<char>(std::toupper(static_cast<unsigned char>(spec[0])));
    // -1 marks a spec without a number, which keeps "F" (two decimals) apart from "F0" (none).
    int digits = spec.size() > 1 ? std::atoi(spec.c_str() + 1) : -1;
    if (kind == 'F' || kind == 'N')
        return FormatFixed(value, digits < 0 ? 2 : std::min(digits, 99));
    else
        std::snprintf(buffer, sizeof buffer, "%.*G", digits <= 0 ? generalDigits : std::min(digits, 99), value);
    return buffer;
}

// Digits are a minimum width filled with zeros, not a limit: 5 with "D3" gives "005", and 12345
// with "D3" stays whole.
std::string FormatInteger(long long value, const std::string& spec)
{
    char kind = spec.empty() ? 'G' : static_cast<char>(std::toupper(static_cast<unsigned char>(spec[0])));
    if (kind == 'F' || kind == 'N' || kind == 'E')
        return FormatFloating(static_cast<double>(value), spec, 15);
    int digits = spec.size() > 1 ? std::min(std::atoi(spec.c_str() + 1), 99) : 0;
    char buffer[128];
    // Negating in unsigned arithmetic gives the right magnitude even for the smallest long long,
    // which has no positive counterpart. The minus stands outside the padded width, so -5 with
    // "D3" gives "-005".
    if (value < 0)
        std::snprintf(buffer, sizeof buffer, "-%0*llu", digits, 0ull - static_cast<unsigned long long>(value));
    else
        std::snprintf(buffer, sizeof buffer, "%0*llu", digits, static_cast<unsigned long long>(value));
    return buffer;
}

// The text of one argument.
std::u16string FormatArgument(quarn::Object* argument, const std::string& spec)
{
    if (argument == nullptr)
        return u"";
    quarn::Class* klass = quarn::ScriptingObjectGetClass(argument);
    // Only value types are unboxed; for a reference type value stays null, which sends it to its
    // virtual ToString below.
    const void* value = quarn::ScriptingClassIsValueType(klass) ? quarn::ScriptingObjectUnbox(argument) : nullptr;
    std::string text;
    // Seven digits hide the widening to double: 0.1f prints as "0.1", where 15 digits would show
    // 0.100000001490116.
    if (klass == quarn::ClassOf<float>())
        text = FormatFloating(*static_cast<const float*>(value), spec, 7);
    else if (klass == quarn::ClassOf<double>())
        text = FormatFloating(*static_cast<const double*>(value), spec, 15);
    else if (klass == quarn::ClassOf<std::int32_t>())
        text = FormatInteger(*static_cast<const std::int32_t*>(value), spec);
    else if (klass == quarn::ClassOf<std::int64_t>())
        text = FormatInteger(*static_cast<const std::int64_t*>(value), spec);
    else if (klass == quarn::ClassOf<std::uint32_t>())
        text = FormatInteger(*static_cast<const std::uint32_t*>(value), spec);
    else if (klass == quarn::ClassOf<std::uint8_t>())
        text = FormatInteger(std::uint32_t(*static_cast<const std::uint8_t*>(value)), spec);
    else if (klass == quarn::ClassOf<bool>())
        text = *static_cast<const bool*>(value) ? "True" : "False";
    else
    {
        // The spec plays no part in this branch; the object alone decides its text.
        quarn::Ref<quarn::String> result;
        const quarn::MethodInfo* method =
            value != nullptr ? quarn::ScriptingClassGetMethodFromName(klass, "ToString", 0) : nullptr;
        // Only a ToString of the value type itself runs on the bare value:
        // System.Object's (found through the bases) needs the boxed object.
        if (method != nullptr && quarn::ScriptingMethodGetClass(method) == klass)
        {
            // A value type's own ToString runs on the value inside the box.
            quarn::Object* returned = quarn::ScriptingInvoke(method, const_cast<void*>(value), nullptr, nullptr);
            result = quarn::As<quarn::String>(quarn::Ref<quarn::Object>(returned));
        }
        else
        {
            result = argument->ToString();
        }
        // A ToString that returns null counts as empty text.
        return result ? std::u16string(result->View()) : std::u16string();
    }
    return std::u16string(text.begin(), text.end());
}

// Being noreturn, it lets the parser below carry on after a check without a return or else.
[[noreturn]] void RaiseBadFormat()
{
    quarn::Throw<quarn::FormatException>("Input string was not in a correct format.");
}

}  // namespace

// Walks the text with one index, i, that each branch must move past what it consumed. With 2.25 as
// argument 0, "{0,6:F1}" parses to index 0, alignment 6 and spec "F1"; the item "2.3" is then
// padded to "   2.3".
quarn::Ref<quarn::String> EngineString::Format(quarn::Ref<quarn::String> format,
                                               quarn::Ref<quarn::Array<quarn::Ref<quarn::Object>>> args)
{
    if (!format)
        quarn::Throw<quarn::ArgumentNullException>("Value cannot be null.\nParameter name: format");
    const std::u16string_view text = format->View();
    // A null array counts as empty: text without items still formats, and an item fails the index
    // check before args is dereferenced.
    const std::int32_t count = args ? args->Length() : 0;
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size())
    {
        char16_t c = text[i];
        // Outside an item a closing brace must be doubled. "{{{0}}}" with 5 gives "{5}": the outer
        // pairs become literal braces around the item.
        if (c == u'}')
        {
            if (i + 1 < text.size() && text[i + 1] == u'}')
            {
                out += u'}';
                i += 2;
                continue;
            }
            RaiseBadFormat();
        }
        if (c != u'{')
        {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'{')
        {
            out += u'{';
            i += 2;
            continue;
        }
        // An item: index, optional alignment, optional format, closing brace.
        ++i;
        long index = 0;
        std::size_t start = i;
        // The bound stops index from overflowing. Digits left over after it are not a closing
        // brace, so an overlong number ends in the format exception.
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && index < 1000000)
            index = index * 10 + (text[i++] - u'0');
        if (i == start)
            RaiseBadFormat();
        long alignment = 0;
        if (i < text.size() && text[i] == u',')
        {
            ++i;
            bool negative = i < text.size() && text[i] == u'-';
            if (negative)
                ++i;
            // Taken after the sign, so a minus without digits is rejected.
            std::size_t alignStart = i;
            while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && alignment < 1000000)
                alignment = alignment * 10 + (text[i++] - u'0');
            if (i == alignStart)
                RaiseBadFormat();
            if (negative)
                alignment = -alignment;
        }
        std::string spec;
        if (i < text.size() && text[i] == u':')
        {
            ++i;
            while (i < text.size() && text[i] != u'}')
            {
                // The spec is kept in plain chars, so anything beyond ASCII is refused instead of
                // being cut down by the cast.
                if (text[i] == u'{' || text[i] > 0x7F)
                    RaiseBadFormat();
                spec += static_cast<char>(text[i++]);
            }
        }
        // Catches both text that ends inside an item and stray characters, such as the space in
        // "{0 }".
        if (i >= text.size() || text[i] != u'}')
            RaiseBadFormat();
        ++i;
        // Compared as long before the cast to 32 bits, and only once the whole item has parsed, so
        // a malformed item reports its syntax first.
        if (index >= count)
            quarn::Throw<quarn::FormatException>(
                "Index (zero based) must be greater than or equal to zero and less than the size of the argument "
                "list.");
        std::u16string item = FormatArgument((*args)[static_cast<std::int32_t>(index)].Get(), spec);
        // Positive alignment pads on the left, negative on the right: "ab" with -4 becomes "ab"
        // and two spaces. An item longer than the width is kept whole.
        std::size_t width = static_cast<std::size_t>(alignment < 0 ? -alignment : alignment);
        if (item.size() < width && alignment > 0)
            out.append(width - item.size(), u' ');
        out += item;
        if (item.size() < width && alignment < 0)
            out.append(width - item.size(), u' ');
    }
    return quarn::String::FromUtf16(out);
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::EngineString);
