/*
 * Converts between UTF-8 and 16-bit text in two loops that read one character, check the room left
 * and only then write it. Both set the count on every return, so after a full output the caller
 * still knows how much is valid. Neither writes a terminator.
 */
#include "Runtime/Player/Strings/UTFConversion.h"

#include "Platform/System/Utf8Sequences.h"

namespace
{
// The 16-bit side holds the basic plane only.
uint16_t BasicPlaneUnit(char32_t codePoint)
{
    // U+1F600 lies above 0xFFFF and becomes one U+FFFD, not a pair, so one sequence never gives
    // two units.
    if (codePoint > 0xFFFF || utf8::IsHighSurrogate(codePoint) || utf8::IsLowSurrogate(codePoint))
        return uint16_t(utf8::kReplacementCharacter);
    return uint16_t(codePoint);
}
}  // namespace

bool ConvertUTF8toUTF16(const char* text, size_t byteLength, uint16_t* out, size_t outCapacity, size_t& outUnitCount)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t at = 0;
    size_t written = 0;
    while (at < byteLength)
    {
        const utf8::Sequence sequence = utf8::ReadSequence(bytes + at, byteLength - at);
        if (sequence.kind == utf8::SequenceKind::Cut)
            break;  // cut off by the end of the input
        if (sequence.kind == utf8::SequenceKind::Illegal)
        {
            outUnitCount = 0;
            return false;
        }
        if (written == outCapacity)
        {
            outUnitCount = written;
            return false;  // the output is full: a cut text is no success
        }
        out[written++] = BasicPlaneUnit(sequence.code);
        at += sequence.length;
    }
    outUnitCount = written;
    return true;
}

bool ConvertUTF16toUTF8(const uint16_t* units, size_t unitCount, char* out, size_t outCapacity, size_t& outByteCount)
{
    size_t written = 0;
    for (size_t i = 0; i < unitCount; ++i)
    {
        char32_t codePoint = units[i];
        // The increment inside consumes the low half: D83D DE00 gives U+1F600 once.
        if (utf8::IsHighSurrogate(codePoint) && i + 1 < unitCount && utf8::IsLowSurrogate(units[i + 1]))
            codePoint = utf8::CombineSurrogates(codePoint, units[++i]);
        char encoded[4];
        const size_t length = utf8::WriteSequence(codePoint, encoded);
        // `written` never passes `outCapacity`, so the subtraction cannot wrap. A 3-byte character
        // with 2 bytes left is dropped whole, never split.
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
