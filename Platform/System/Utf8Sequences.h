#pragma once
// Single UTF-8 sequences read and written, and UTF-16 surrogate pairs: the
// pieces both UTF-8/UTF-16 converters are made of, so that they read and
// write Unicode by one rule.
//
// The two converters:
// - the engine's, Runtime/Player/Strings/UTFConversion.h (engine strings and
//   the engine's 16-bit text): its 16-bit side holds the basic plane only
//   (a character above U+FFFF becomes U+FFFD), and bad input fails the call;
// - the managed runtime's, Platform/Quarn/String.h (managed strings): a
//   string keeps every character (surrogate pairs), cannot fail, so a bad
//   sequence becomes U+FFFD, and an encoded surrogate reads back as itself
//   so that every managed string survives a trip through UTF-8.
// Those are the only differences; what counts as a well-formed sequence, how
// a code point is encoded and how surrogates pair is decided here.
//
// Pure functions, any thread.

#include <cstddef>
#include <cstdint>

namespace utf8
{

enum class SequenceKind : std::uint8_t
{
    Valid,    // a well-formed sequence: code and length are set
    Illegal,  // not well-formed UTF-8 (length is what the lead byte announces)
    Cut,      // the input ends inside the sequence the lead byte announces
};

struct Sequence
{
    SequenceKind kind;
    std::uint8_t length;  // bytes the lead byte announces, 1 to 6
    char32_t code;        // the code point (Valid only)
};

// Reads the sequence that starts at bytes[0] (available > 0). The lead byte
// announces the length: 1 for 0x00-0xBF, 2 for 0xC0-0xDF, 3 for 0xE0-0xEF, 4
// for 0xF0-0xF7, 5 for 0xF8-0xFB, 6 above. Cut when fewer bytes are
// available. Well-formed means: at most 4 bytes; a lead byte neither in
// 0x80-0xC1 nor above 0xF4; trailing bytes in 0x80-0xBF, the first one at
// least 0xA0 after 0xE0 (no overlong form), at most 0x9F after 0xED (no
// encoded surrogate), at least 0x90 after 0xF0, at most 0x8F after 0xF4
// (nothing above U+10FFFF).
Sequence ReadSequence(const unsigned char* bytes, std::size_t available);

// Whether the bytes start with the 3-byte form of a surrogate (0xED
// 0xA0-0xBF 0x80-0xBF), which ReadSequence calls illegal; its unit.
bool IsEncodedSurrogate(const unsigned char* bytes, std::size_t available);
char16_t EncodedSurrogateUnit(const unsigned char* bytes);

// Writes a code point up to U+10FFFF into out (room for 4 bytes): 1 byte
// below 0x80, 2 below 0x800, 3 below 0x10000 (a surrogate gets its own
// 3-byte form), else 4. Returns the count.
std::size_t WriteSequence(char32_t code, char* out);

inline constexpr bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline constexpr bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
// The code point of a high surrogate followed by a low one.
inline constexpr char32_t CombineSurrogates(char32_t high, char32_t low)
{
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

}  // namespace utf8
