/*
 * Converts UTF-16 text to integers and floats and appends numbers to a string builder. Parsing
 * first tries a quick path for plain words; what that refuses goes to Decomposer, which reduces
 * the text to digits, a power of ten and a sign, and the parser builds its value from those three.
 * Writing goes through std::to_chars into a local buffer; nonzero finite floats are then
 * rearranged from scientific form into the general format. No state outlives a call.
 */
#include "Game/App/Json/JsonNumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace Game
{

namespace
{

constexpr char16_t kCurrencySign = u'\u00A4';
// Exponents saturate here: far beyond any double, far inside int64.
constexpr std::int64_t kExponentLimit = 1000000000;

bool IsNumberWhite(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A number taken apart: value = digits x 10^exponent, negated when negative.
// The digits are ASCII without leading zeros (empty for zero).
struct Decomposed
{
    std::string digits;
    std::int64_t exponent = 0;
    bool negative = false;
};

// Reads the text once, left to right, with at_ as the cursor. The three flags span leading and
// trailing symbols, so "-5-" is refused. Nothing resets them, so an instance serves one Run.
class Decomposer
{
public:
    explicit Decomposer(std::u16string_view text) : text_(text) {}

    bool Run(Decomposed& out)
    {
        SkipWhite();
        LeadingSymbols(out);
        std::int64_t fractionDigits = 0;
        if (!Mantissa(out, fractionDigits))
            return false;
        std::int64_t exponent = Exponent();
        if (!TrailingSymbols(out))
            return false;
        // Digits after the point were stored as if the point were not there, so their count comes
        // off the exponent: "1.25e3" gives 125 and 3 - 2 = 1, which is 1250.
        out.exponent = exponent - fractionDigits;
        return true;
    }

private:
    bool AtEnd() const { return at_ >= text_.size(); }
    char16_t Current() const { return text_[at_]; }
    void SkipWhite()
    {
        while (!AtEnd() && IsNumberWhite(Current()))
            ++at_;
    }
    // Must not be called at the end, as Current reads text_ unchecked. The caller's loop moves the
    // cursor past a taken symbol.
    bool TakeSign(Decomposed& out)
    {
        if (sign_ || parenthesis_ || (Current() != u'+' && Current() != u'-'))
            return false;
        sign_ = true;
        out.negative = Current() == u'-';
        return true;
    }
    bool TakeCurrency()
    {
        if (currency_ || Current() != kCurrencySign)
            return false;
        currency_ = true;
        return true;
    }
    void LeadingSymbols(Decomposed& out)
    {
        for (; !AtEnd(); ++at_)
        {
            if (TakeSign(out) || TakeCurrency())
                continue;
            if (Current() == u'(' && !sign_ && !parenthesis_)
            {
                parenthesis_ = true;
                out.negative = true;
                continue;
            }
            break;
        }
    }
    // Digits with group separators before the point; false without a digit.
    bool Mantissa(Decomposed& out, std::int64_t& fractionDigits)
    {
        bool anyDigit = false;
        bool point = false;
        for (; !AtEnd(); ++at_)
        {
            char16_t c = Current();
            if (IsDigit(c))
            {
                anyDigit = true;
                // Leading zeros are dropped even behind the point, yet fractionDigits still counts
                // them: "0.05" keeps "5" with 2 fraction digits, so 5 x 10^-2.
                if (!out.digits.empty() || c != u'0')
                    out.digits.push_back(static_cast<char>(c));
                fractionDigits += point ? 1 : 0;
            }
            else if (c == u'.' && !point)
                point = true;
            else if (!(c == u',' && anyDigit && !point))
                break;
        }
        return anyDigit;
    }
    // An exponent counts only with at least one digit; otherwise its letter
    // is left for the trailing symbols (and refused there).
    std::int64_t Exponent()
    {
        if (AtEnd() || (Current() != u'e' && Current() != u'E'))
            return 0;
        std::size_t at = at_ + 1;
        bool negative = false;
        if (at < text_.size() && (text_[at] == u'+' || text_[at] == u'-'))
            negative = text_[at++] == u'-';
        if (at >= text_.size() || !IsDigit(text_[at]))
            return 0;
        std::int64_t exponent = 0;
        for (; at < text_.size() && IsDigit(text_[at]); ++at)
            exponent = std::min(exponent * 10 + (text_[at] - u'0'), kExponentLimit);
        at_ = at;
        return negative ? -exponent : exponent;
    }
    bool TrailingSymbols(Decomposed& out)
    {
        bool closed = false;
        for (; !AtEnd(); ++at_)
        {
            if (IsNumberWhite(Current()) || TakeSign(out) || TakeCurrency())
                continue;
            if (Current() == u')' && parenthesis_ && !closed)
            {
                closed = true;
                continue;
            }
            return false;
        }
        return !parenthesis_ || closed;
    }

    std::u16string_view text_;
    std::size_t at_ = 0;
    bool sign_ = false;
    bool parenthesis_ = false;
    bool currency_ = false;
};

// The common words "-123" (up to 18 digits) without the general parse.
bool ParseSimpleInteger(std::u16string_view text, std::int64_t& value)
{
    // 18 digits reach at most 999999999999999999, below the int64 maximum, so the loop needs no
    // overflow check. An empty text or a lone "-" is refused, and value is written only on
    // success.
    std::size_t at = !text.empty() && text[0] == u'-' ? 1 : 0;
    if (text.size() == at || text.size() - at > 18)
        return false;
    std::int64_t magnitude = 0;
    for (std::size_t i = at; i < text.size(); ++i)
    {
        if (!IsDigit(text[i]))
            return false;
        magnitude = magnitude * 10 + (text[i] - u'0');
    }
    value = at == 1 ? -magnitude : magnitude;
    return true;
}

// The common words "-1.25", "3e-7" straight through from_chars.
template <class F>
bool ParseSimpleFloat(std::u16string_view text, F& value)
{
    char ascii[64];
    if (text.empty() || text.size() > sizeof ascii || text[0] == u'+')
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Letters other than e are refused here, because from_chars would otherwise accept words
        // such as "inf" and "nan". The accepted characters are ASCII, so the narrowing cast loses
        // nothing.
        char16_t c = text[i];
        if (!IsDigit(c) && c != u'.' && c != u'-' && c != u'+' && c != u'e' && c != u'E')
            return false;
        ascii[i] = static_cast<char>(c);
    }
    const char* end = ascii + text.size();
    auto [stop, error] = std::from_chars(ascii, end, value);
    // The whole text must be used up: from_chars stops early without an error on "1.5-", which is
    // left for the general parse to read as a trailing sign.
    return error == std::errc() && stop == end;
}

// Texts such as "1,234.5" take the long way: digits "12345" and exponent -1 are joined to
// "12345e-1", so from_chars still does the rounding, on a plain form.
template <class F>
JsonNumberText::Result ParseFloating(std::u16string_view text, F& value)
{
    if (ParseSimpleFloat(text, value))
        return JsonNumberText::Result::Parsed;
    Decomposed number;
    if (!Decomposer(text).Run(number))
        return JsonNumberText::Result::NotANumber;
    F magnitude = 0;
    if (!number.digits.empty())
    {
        std::string scientific = number.digits + 'e' + std::to_string(number.exponent);
        auto [stop, error] = std::from_chars(scientific.data(), scientific.data() + scientific.size(), magnitude);
        // For "1e400" the sum tested below is 1 + 400 = 401, so out of range; for "1e-400" it is 1
        // - 400 = -399, so zero.
        if (error == std::errc::result_out_of_range)
        {
            // Out of range either way: beyond the largest value (the leading
            // digit's power of ten is positive), or below the smallest, which
            // reads as zero.
            if (static_cast<std::int64_t>(number.digits.size()) + number.exponent > 0)
                return JsonNumberText::Result::OutOfRange;
            magnitude = 0;
        }
        else if (error != std::errc())
            return JsonNumberText::Result::NotANumber;
    }
    value = number.negative ? -magnitude : magnitude;
    return JsonNumberText::Result::Parsed;
}

// Writes digits of the scientific text of a value the way the runtime's
// general format does: see the header.
void AppendGeneral(quarn::StringBuilder& text, const char* scientific, std::size_t length, int precision)
{
    std::string_view source(scientific, length);
    bool negative = source.front() == '-';
    std::size_t e = source.find('e');
    std::string digits;
    for (char c : source.substr(0, e))
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    int exponent = 0;
    // from_chars refuses a leading plus, so it is stepped over; a minus is read with the number.
    std::from_chars(source.data() + e + 1 + (source[e + 1] == '+'), source.data() + source.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent < -5 || exponent >= precision)
    {
        out += digits[0];
        if (digits.size() > 1)
            out += '.' + digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        int magnitude = std::abs(exponent);
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
    }
    else if (exponent < 0)
    {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    else
    {
        // The whole part takes exponent + 1 digits: 1234.5 has exponent 3 and splits "12345" after
        // 4 digits, while 100 has the single digit "1" and is padded with 2 zeros.
        auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole)
            out += digits + std::string(whole - digits.size(), '0');
        else
            out += digits.substr(0, whole) + '.' + digits.substr(whole);
    }
    char16_t* at = text.AppendSpace(static_cast<std::int32_t>(out.size()));
    std::copy(out.begin(), out.end(), at);
}

// Non-finite values and zero are handled first, as AppendGeneral expects digits and an exponent.
// Negative zero compares equal to 0 and is written "0".
template <class F>
void AppendFloating(quarn::StringBuilder& text, F value, int precision)
{
    if (std::isnan(value))
        text.Append(quarn::Str("NaN"));
    else if (std::isinf(value))
        text.Append(quarn::Str(value > 0 ? "Infinity" : "-Infinity"));
    else if (value == 0)
        text.Append(u'0');
    else
    {
        // Scientific precision counts the digits after the point, hence the minus 1. Rounding
        // happens here, before the layout is chosen: 999999999999999.9 at 15 digits becomes
        // 1.00000000000000e+15 and so is written "1E+15".
        char buffer[64];
        auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision - 1);
        AppendGeneral(text, buffer, static_cast<std::size_t>(result.ptr - buffer), precision);
    }
}

template <class I>
void AppendInteger(quarn::StringBuilder& text, I value)
{
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    auto count = static_cast<std::int32_t>(result.ptr - buffer);
    char16_t* at = text.AppendSpace(count);
    std::copy(buffer, result.ptr, at);
}

}  // namespace

JsonNumberText::Result JsonNumberText::ParseInt64(std::u16string_view text, std::int64_t& value)
{
    if (ParseSimpleInteger(text, value))
        return Result::Parsed;
    Decomposed number;
    if (!Decomposer(text).Run(number))
        return Result::NotANumber;
    std::string& digits = number.digits;
    // "10e-1" has digits "10" and exponent -1: one digit is kept and the one cut off is a zero.
    // "0.5" would lose its only digit, which is never a leading zero, so it is refused. Zero has
    // no digits and passes.
    if (number.exponent < 0)
    {
        // Whole only when the digits scaled away are zeros.
        if (-number.exponent >= static_cast<std::int64_t>(digits.size()) && !digits.empty())
            return Result::OutOfRange;
        std::size_t keep =
            digits.size() - static_cast<std::size_t>(std::min<std::int64_t>(-number.exponent, digits.size()));
        if (digits.find_first_not_of('0', keep) != std::string::npos)
            return Result::OutOfRange;
        digits.resize(keep);
    }
    else if (number.exponent > 0 && !digits.empty())
    {
        // Tested before the append, so "1e999999999" cannot ask for a string of that many zeros. A
        // nonzero digit followed by 20 or more zeros is beyond int64 anyway.
        if (number.exponent > 19)
            return Result::OutOfRange;
        digits.append(static_cast<std::size_t>(number.exponent), '0');
    }
    // 19 digits stay below 10^19, which fits in uint64, so the sum cannot wrap.
    if (digits.size() > 19)
        return Result::OutOfRange;
    std::uint64_t magnitude = 0;
    for (char c : digits)
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
    // The negative side reaches one further, to 9223372036854775808; negating in unsigned
    // arithmetic avoids signed overflow for that value.
    if (magnitude > kMaxPositive + (number.negative ? 1 : 0))
        return Result::OutOfRange;
    value = number.negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return Result::Parsed;
}

JsonNumberText::Result JsonNumberText::ParseDouble(std::u16string_view text, double& value)
{
    return ParseFloating(text, value);
}

JsonNumberText::Result JsonNumberText::ParseSingle(std::u16string_view text, float& value)
{
    // Parsed straight to float: going through a double would round twice and could miss the
    // nearest single.
    return ParseFloating(text, value);
}

void JsonNumberText::AppendInt64(quarn::StringBuilder& text, std::int64_t value)
{
    AppendInteger(text, value);
}

void JsonNumberText::AppendUInt64(quarn::StringBuilder& text, std::uint64_t value)
{
    AppendInteger(text, value);
}

void JsonNumberText::AppendDouble(quarn::StringBuilder& text, double value)
{
    AppendFloating(text, value, 15);
}

void JsonNumberText::AppendSingle(quarn::StringBuilder& text, float value)
{
    AppendFloating(text, value, 7);
}

}  // namespace Game
