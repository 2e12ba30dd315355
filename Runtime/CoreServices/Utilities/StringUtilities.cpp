/*
 * Converts numbers to text and back, compares and trims strings, and turns bytes into hex digits
 * and back, keeping no state between calls. The number-to-text functions all go through one
 * template that formats on the stack. The case-insensitive functions share one ASCII folding
 * helper that ignores the locale, and EndsWithCaseInsensitive rests on StrNICmp. Only the two
 * text-to-number functions accept a null pointer.
 */
#include "Runtime/CoreServices/Utilities/StringUtilities.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/CoreServices/Utilities/Format.h"

namespace
{
// Number conversions format on the stack: no allocation for short results.
template <class T>
core::string NumberToString(const char* format, T value)
{
    char buffer[255];
    int written = std::snprintf(buffer, sizeof(buffer), format, value);
    if (written < 0)
        return core::string();
    // snprintf returns the length the full text would have, even when it had to cut it, so the
    // length is limited to the 254 characters present. 1e300 as "%f" wants 308 characters and
    // gives its first 254.
    return core::string(buffer, static_cast<size_t>(written) < sizeof(buffer) ? static_cast<size_t>(written)
                                                                              : sizeof(buffer) - 1);
}

inline unsigned char FoldAsciiUpper(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Relies on the ASCII order of digits, then capitals, then small letters: 'F' is 70 - 55 = 15 and
// 'f' is 102 - 87 = 15.
inline int HexDigitValue(unsigned char c)
{
    if (c <= '9')
        return c - '0';
    if (c <= 'Z')
        return c - 55;
    return c - 87;
}

bool Contains(const char* characters, char c)
{
    // strchr also finds the terminating NUL of the set, so without the first test a NUL inside the
    // text would count as a member.
    return c != '\0' && std::strchr(characters, c) != nullptr;
}
}  // namespace

core::string IntToString(int32_t value)
{
    return NumberToString("%i", value);
}
core::string UnsignedIntToString(uint32_t value)
{
    return NumberToString("%u", value);
}
core::string Int64ToString(int64_t value)
{
    // "%lli" needs a long long, while int64_t is plain long on some platforms.
    return NumberToString("%lli", static_cast<long long>(value));
}
core::string UInt64ToString(uint64_t value)
{
    return NumberToString("%llu", static_cast<unsigned long long>(value));
}
core::string DoubleToString(double value)
{
    return NumberToString("%f", value);
}

int32_t StringToInt(const char* text)
{
    if (text == nullptr)
        return 0;
    // Where long has 64 bits the comparisons below saturate; where it has 32, strtol has already
    // done so. "3000000000" gives 2147483647 either way.
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int32_t>(value);
}

uint64_t StringToUInt64(const char* text)
{
    if (text == nullptr)
        return 0;
    return std::strtoull(text, nullptr, 10);
}

bool BeginsWith(const char* text, const char* prefix)
{
    // A text shorter than the prefix stops the loop too: its NUL differs from the prefix
    // character, so nothing behind it is read.
    for (; *prefix != '\0'; ++text, ++prefix)
    {
        if (*text != *prefix)
            return false;
    }
    return true;
}

bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    // The length test must come first, or the unsigned subtraction would wrap and point outside
    // the text.
    return textLength >= suffixLength && std::memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    return textLength >= suffixLength && StrNICmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

int StrCmp(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y)
    {
        if (*x != *y || *x == 0)
            return *x - *y;
    }
}

int StrICmp(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y)
    {
        int diff = FoldAsciiUpper(*x) - FoldAsciiUpper(*y);
        if (diff != 0 || *x == 0)
            return diff;
    }
}

int StrNICmp(const char* a, const char* b, size_t n)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; ++i)
    {
        int diff = FoldAsciiUpper(x[i]) - FoldAsciiUpper(y[i]);
        if (diff != 0 || x[i] == 0)
            return diff;
    }
    return 0;
}

void BytesToHexString(const void* bytes, size_t count, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kDigits[in[i] >> 4];
        out[2 * i + 1] = kDigits[in[i] & 15];
    }
}

void HexStringToBytes(const char* text, size_t count, void* out)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    unsigned char* bytes = static_cast<unsigned char*>(out);
    size_t i = 0;
    // The first digit is tested before the second is read, so a text ending there is not overrun.
    // A lone last digit is dropped: "4f7" with count 3 gives 4f 00 00.
    for (; i < count && in[2 * i] != 0 && in[2 * i + 1] != 0; ++i)
        bytes[i] = static_cast<unsigned char>((HexDigitValue(in[2 * i]) << 4) + HexDigitValue(in[2 * i + 1]));
    for (; i < count; ++i)
        bytes[i] = 0;
}

core::string Trim(const core::string& text, const char* characters)
{
    const char* data = text.c_str();
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && Contains(characters, data[begin]))
        ++begin;
    while (end > begin && Contains(characters, data[end - 1]))
        --end;
    if (begin == end)
        return core::string();
    return core::string(data + begin, end - begin, text.get_memory_label());
}
