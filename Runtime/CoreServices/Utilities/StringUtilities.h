#pragma once
// Small text utilities shared by the whole engine: numbers to text and back,
// prefix and suffix tests, ASCII case-insensitive comparison, hexadecimal
// conversion, trimming and splitting. Plain functions without state; none of
// them fails (text without a number converts to 0).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Strings/CoreString.h"

// Numbers to text ("%i", "%u", "%lli", "%llu", "%f"), label "String".
core::string IntToString(int32_t value);
core::string UnsignedIntToString(uint32_t value);
core::string Int64ToString(int64_t value);
core::string UInt64ToString(uint64_t value);
core::string DoubleToString(double value);

// Decimal as atol reads it (leading white space and sign, stops at the first
// non-digit, 0 without a number); values beyond the 32-bit range saturate.
int32_t StringToInt(const char* text);
inline int32_t StringToInt(const core::string& text)
{
    return StringToInt(text.c_str());
}
// Decimal as strtoull with base 10 reads it.
uint64_t StringToUInt64(const char* text);
inline uint64_t StringToUInt64(const core::string& text)
{
    return StringToUInt64(text.c_str());
}

// True when text starts with prefix (an empty prefix always matches).
bool BeginsWith(const char* text, const char* prefix);
bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength);

// Byte-wise comparison as unsigned bytes; the difference of the first
// differing bytes, 0 when equal. The I variants fold only 'A'-'Z' to lower
// case. `StrNICmp` compares at most n characters.
int StrCmp(const char* a, const char* b);
int StrICmp(const char* a, const char* b);
int StrNICmp(const char* a, const char* b, size_t n);

// Writes 2 x count lower-case hex digits, high nibble first, no terminator.
void BytesToHexString(const void* bytes, size_t count, char* out);
// Reads 2 x count hex digits into count bytes, high nibble first. Digits are
// not validated ('A'-'Z' read as code - 55, anything above as code - 87); a
// text that ends early leaves the remaining bytes 0.
void HexStringToBytes(const char* text, size_t count, void* out);

// The part of text between the first and the last character not in
// characters, with text's label; an empty string (label "String") when no
// such character exists.
core::string Trim(const core::string& text, const char* characters = " ");

// Appends to out the pieces of text between occurrences of separator. Empty
// pieces are skipped. maxParts < 1 splits without limit; maxParts n >= 2
// gives at most n pieces, the last holding the unsplit rest; 1 gives the
// whole text.
template <class Allocator>
void Split(const core::string& text, char separator, std::vector<core::string, Allocator>& out, int maxParts = 0);

// --- implementation of the template ---------------------------------------

namespace detail
{
// Calls append(begin, length) for each piece; the splitting rule lives here once.
template <class Append>
void ForEachSplitPiece(const char* text, size_t length, char separator, int maxParts, Append append)
{
    size_t p = 0;
    if (maxParts != 1)
    {
        for (;;)
        {
            size_t s = p;
            while (s < length && text[s] != separator)
                ++s;
            if (s == length)
                break;
            if (s != p)
            {
                append(text + p, s - p);
                if (maxParts == 2)
                {
                    p = s + 1;
                    break;
                }
                --maxParts;
            }
            p = s + 1;
        }
    }
    if (p < length)
        append(text + p, length - p);
}
}  // namespace detail

template <class Allocator>
void Split(const core::string& text, char separator, std::vector<core::string, Allocator>& out, int maxParts)
{
    detail::ForEachSplitPiece(text.c_str(), text.size(), separator, maxParts,
                              [&out](const char* begin, size_t length) { out.emplace_back(begin, length); });
}
