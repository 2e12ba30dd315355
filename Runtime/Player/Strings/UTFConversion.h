#pragma once
// Conversion between UTF-8 byte strings (engine strings) and 16-bit code-unit
// strings (managed strings, the engine's 16-bit string type).
//
// Contract:
// - The 16-bit side is limited to the basic multilingual plane: a code point
//   from U+10000 up, and an encoded surrogate, become U+FFFD, one unit each.
// - ConvertUTF8toUTF16: the caller provides at least one output unit per
//   input byte (no bound is checked). An illegal sequence (overlong forms,
//   encoded surrogates, bad trailing bytes, lead bytes above 0xF4) fails with
//   count 0. A sequence cut off by the end of the input ends the conversion
//   without failing: the characters before it count.
// - ConvertUTF16toUTF8: the caller provides 4 bytes per input unit. A high
//   surrogate followed by a low one makes one 4-byte character; an unpaired
//   surrogate is encoded as it stands. It never fails.
// - Any thread; no state.

#include <cstddef>
#include <cstdint>

bool ConvertUTF8toUTF16(const char* text, size_t byteLength, uint16_t* out, size_t& outUnitCount);
bool ConvertUTF16toUTF8(const uint16_t* units, size_t unitCount, char* out, size_t& outByteCount);
