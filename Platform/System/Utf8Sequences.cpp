/*
 * Decodes and encodes one UTF-8 sequence at a time, without state. ReadSequence takes the length
 * from the lead byte, checks that this many bytes are there, then their form, and only then
 * assembles the code point. Encoded surrogates are illegal to it and have a test and a decoder of
 * their own.
 */
#include "Platform/System/Utf8Sequences.h"

namespace utf8
{
namespace
{
std::uint8_t AnnouncedLength(unsigned char lead)
{
    // A stray trailing byte (0x80-0xBF) also gets length 1; IsWellFormed then refuses it as a
    // lead.
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    return 6;
}

bool IsWellFormed(const unsigned char* bytes, std::uint8_t length)
{
    const unsigned char lead = bytes[0];
    if (length > 4 || (lead >= 0x80 && lead < 0xC2) || lead > 0xF4)
        return false;
    for (std::uint8_t i = 1; i < length; ++i)
    {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return false;
    }
    if (length < 2)
        return true;
    // For these four leads the second byte has a narrower range than 0x80-0xBF.
    const unsigned char first = bytes[1];
    switch (lead)
    {
    case 0xE0: return first >= 0xA0;  // overlong 3-byte form
    case 0xED: return first <= 0x9F;  // encoded surrogate
    case 0xF0: return first >= 0x90;  // overlong 4-byte form
    case 0xF4: return first <= 0x8F;  // beyond U+10FFFF
    default: return true;
    }
}
}  // namespace

Sequence ReadSequence(const unsigned char* bytes, std::size_t available)
{
    const std::uint8_t length = AnnouncedLength(bytes[0]);
    if (available < length)
        return {SequenceKind::Cut, length, 0};
    if (!IsWellFormed(bytes, length))
        return {SequenceKind::Illegal, length, 0};
    // The mask strips the length marker: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 82 AC gives 2,
    // then 0x82, then 0x20AC.
    char32_t code = length == 1 ? bytes[0] : bytes[0] & (0x7F >> length);
    for (std::uint8_t i = 1; i < length; ++i)
        code = (code << 6) | (bytes[i] & 0x3F);
    return {SequenceKind::Valid, length, code};
}

bool IsEncodedSurrogate(const unsigned char* bytes, std::size_t available)
{
    return available >= 3 && bytes[0] == 0xED && bytes[1] >= 0xA0 && bytes[1] <= 0xBF && bytes[2] >= 0x80 &&
           bytes[2] <= 0xBF;
}

char16_t EncodedSurrogateUnit(const unsigned char* bytes)
{
    // Needs bytes that passed IsEncodedSurrogate. ED A0 80 gives 0xD000 | 0x800 | 0 = 0xD800.
    return static_cast<char16_t>(0xD000 | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F));
}

std::size_t WriteSequence(char32_t code, char* out)
{
    if (code < 0x80)
    {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800)
    {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000)
    {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

}  // namespace utf8
