// System.Guid: parsing the four text forms, the "D" text form, equality and
// the hash code.

#include "Platform/Quarn/Guid.h"

#include <string>

#include "Platform/Quarn/Exceptions.h"

namespace quarn
{
namespace
{
constexpr const char* kBadFormat =
    "Guid should contain 32 digits with 4 dashes (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).";

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The 32 digits of one of the four forms, without their separators; empty
// when the text has none of the forms.
std::u16string DigitsOf(std::u16string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    if (text.size() == 38 &&
        ((text.front() == u'{' && text.back() == u'}') || (text.front() == u'(' && text.back() == u')')))
        text = text.substr(1, 36);
    std::u16string digits;
    if (text.size() == 36)
    {
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
            if (hyphenPlace != (text[i] == u'-'))
                return {};
            if (!hyphenPlace)
                digits.push_back(text[i]);
        }
    }
    else if (text.size() == 32)
    {
        digits.assign(text);
    }
    for (char16_t c : digits)
        if (HexValue(c) < 0)
            return {};
    return digits;
}

std::uint64_t ReadHex(const std::u16string& digits, std::size_t first, std::size_t count)
{
    std::uint64_t value = 0;
    for (std::size_t i = first; i < first + count; ++i)
        value = (value << 4) | std::uint64_t(HexValue(digits[i]));
    return value;
}
}  // namespace

Guid Guid::Parse(Ref<String> input)
{
    if (!input)
        Throw<ArgumentNullException>("Value cannot be null.\nParameter name: input");
    const std::u16string digits = DigitsOf(std::u16string_view(input->Chars(), std::size_t(input->Length())));
    if (digits.size() != 32)
        Throw<FormatException>(kBadFormat);
    Guid guid;
    guid._a = std::int32_t(std::uint32_t(ReadHex(digits, 0, 8)));
    guid._b = std::int16_t(std::uint16_t(ReadHex(digits, 8, 4)));
    guid._c = std::int16_t(std::uint16_t(ReadHex(digits, 12, 4)));
    std::uint8_t* tail[] = {&guid._d, &guid._e, &guid._f, &guid._g, &guid._h, &guid._i, &guid._j, &guid._k};
    for (std::size_t i = 0; i < 8; ++i)
        *tail[i] = std::uint8_t(ReadHex(digits, 16 + 2 * i, 2));
    return guid;
}

Ref<String> Guid::ToString() const
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    auto append = [&text](std::uint64_t value, int digitCount) {
        for (int shift = (digitCount - 1) * 4; shift >= 0; shift -= 4)
            text.push_back(kDigits[(value >> shift) & 0xF]);
    };
    append(std::uint32_t(_a), 8);
    text.push_back('-');
    append(std::uint16_t(_b), 4);
    text.push_back('-');
    append(std::uint16_t(_c), 4);
    text.push_back('-');
    append(_d, 2);
    append(_e, 2);
    text.push_back('-');
    for (std::uint8_t byte : {_f, _g, _h, _i, _j, _k})
        append(byte, 2);
    return String::New(text);
}

std::int32_t Guid::GetHashCode() const noexcept
{
    return _a ^ ((std::int32_t(_b) << 16) | std::int32_t(std::uint16_t(_c))) ^ ((std::int32_t(_f) << 24) | _k);
}

}  // namespace quarn

QUARN_DEFINE(quarn::Guid);
