#include "Runtime/Player/Strings/UTFConversion.h"

namespace
{
constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kFirstHighSurrogate = 0xD800;
constexpr uint32_t kLastHighSurrogate = 0xDBFF;
constexpr uint32_t kFirstLowSurrogate = 0xDC00;
constexpr uint32_t kLastSurrogate = 0xDFFF;
constexpr uint32_t kLastBasicPlane = 0xFFFF;

// Trailing bytes announced by a lead byte (lenient: also for 5- and 6-byte
// forms, which the legality test then refuses).
int TrailingByteCount(uint8_t lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// What the accumulated bytes of a sequence exceed its code point by, per
// trailing-byte count.
constexpr uint32_t kSequenceOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};

bool IsLegalSequence(const uint8_t* bytes, int length)
{
    if (length < 1 || length > 4)
        return false;
    const uint8_t lead = bytes[0];
    for (int i = length - 1; i >= 2; --i)
    {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return false;
    }
    if (length >= 2)
    {
        const uint8_t first = bytes[1];
        if (first > 0xBF)
            return false;
        switch (lead)
        {
        case 0xE0:
            if (first < 0xA0)
                return false;
            break;  // overlong 3-byte form
        case 0xED:
            if (first > 0x9F)
                return false;
            break;  // encoded surrogate
        case 0xF0:
            if (first < 0x90)
                return false;
            break;  // overlong 4-byte form
        case 0xF4:
            if (first > 0x8F)
                return false;
            break;  // beyond U+10FFFF
        default:
            if (first < 0x80)
                return false;
            break;
        }
    }
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    return lead <= 0xF4;
}

uint16_t BasicPlaneUnit(uint32_t codePoint)
{
    if (codePoint > kLastBasicPlane || (codePoint >= kFirstHighSurrogate && codePoint <= kLastSurrogate))
        return uint16_t(kReplacementCharacter);
    return uint16_t(codePoint);
}

size_t EncodeUTF8(uint32_t codePoint, char* out)
{
    if (codePoint < 0x80)
    {
        out[0] = char(codePoint);
        return 1;
    }
    if (codePoint < 0x800)
    {
        out[0] = char(0xC0 | (codePoint >> 6));
        out[1] = char(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000)
    {
        out[0] = char(0xE0 | (codePoint >> 12));
        out[1] = char(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = char(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (codePoint >> 18));
    out[1] = char(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = char(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = char(0x80 | (codePoint & 0x3F));
    return 4;
}
}  // namespace

bool ConvertUTF8toUTF16(const char* text, size_t byteLength, uint16_t* out, size_t outCapacity, size_t& outUnitCount)
{
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* end = source + byteLength;
    size_t written = 0;
    while (source < end)
    {
        const int trailing = TrailingByteCount(*source);
        if (trailing >= end - source)
            break;  // cut off by the end of the input
        if (!IsLegalSequence(source, trailing + 1))
        {
            outUnitCount = 0;
            return false;
        }
        if (written == outCapacity)
        {
            outUnitCount = written;
            return false;  // the output is full: a cut text is no success
        }
        uint32_t codePoint = 0;
        for (int i = 0; i <= trailing; ++i)
        {
            if (i != 0)
                codePoint <<= 6;
            codePoint += *source++;
        }
        out[written++] = BasicPlaneUnit(codePoint - kSequenceOffsets[trailing]);
    }
    outUnitCount = written;
    return true;
}

bool ConvertUTF16toUTF8(const uint16_t* units, size_t unitCount, char* out, size_t outCapacity, size_t& outByteCount)
{
    size_t written = 0;
    for (size_t i = 0; i < unitCount; ++i)
    {
        uint32_t codePoint = units[i];
        const bool pairs = codePoint >= kFirstHighSurrogate && codePoint <= kLastHighSurrogate && i + 1 < unitCount &&
                           units[i + 1] >= kFirstLowSurrogate && units[i + 1] <= kLastSurrogate;
        if (pairs)
        {
            codePoint = ((codePoint - kFirstHighSurrogate) << 10) + (units[i + 1] - kFirstLowSurrogate) + 0x10000;
            ++i;
        }
        char encoded[4];
        const size_t length = EncodeUTF8(codePoint, encoded);
        if (length > outCapacity - written)
        {
            outByteCount = written;
            return false;  // the output is full: a cut text is no success
        }
        for (size_t k = 0; k < length; ++k)
            out[written++] = encoded[k];
    }
    outByteCount = written;
    return true;
}
