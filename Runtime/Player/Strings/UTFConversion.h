#pragma once
// Conversion between UTF-8 byte strings (engine strings) and 16-bit code-unit
// strings (managed strings, the engine's 16-bit string type).
//
// Contract:
// - The 16-bit side is limited to the basic multilingual plane: a code point
//   from U+10000 up, and an encoded surrogate, become U+FFFD, one unit each.
// - Both take the capacity of their output (units, bytes) and never write
//   past it. Output that does not fit ends the conversion and fails: the
//   count is what was written, and the result false (a cut text is never
//   reported as a whole one). One unit per input byte, and 4 bytes per input
//   unit, always suffice.
// - ConvertUTF8toUTF16: an illegal sequence (overlong forms, encoded
//   surrogates, bad trailing bytes, lead bytes above 0xF4) fails with count
//   0. A sequence cut off by the end of the input ends the conversion without
//   failing: the characters before it count.
// - ConvertUTF16toUTF8: a high surrogate followed by a low one makes one
//   4-byte character; an unpaired surrogate is encoded as it stands.
// - Sequences are read and written by the rule the managed runtime's strings
//   share (Platform/System/Utf8Sequences.h, which also lists the decisions
//   in which the two sides differ).
// - Any thread; no state.

#include <cstddef>
#include <cstdint>

bool ConvertUTF8toUTF16(const char* text, size_t byteLength, uint16_t* out, size_t outCapacity, size_t& outUnitCount);
bool ConvertUTF16toUTF8(const uint16_t* units, size_t unitCount, char* out, size_t outCapacity, size_t& outByteCount);
