#pragma once
// Text helpers: splitting into non-empty pieces, and UTF16String, the labelled
// buffer of UTF-16 code units the font code draws from.
//
// UTF16String contract:
// - The units are not terminated; `length` counts them.
// - Units converted or copied by the buffer are allocated with its label and
//   freed by its destructor (`owns` set). A buffer that holds no text has no
//   units, length 0 and owns nothing.
// - UTF-8 is converted by the player runtime's converter (PlayerServices).
//   Without a player, or for malformed UTF-8, the buffer stays empty and the
//   failure is reported.
// - One thread at a time; not copyable except through the labelled copy.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

// The pieces between separator characters, empty pieces left out.
std::vector<core::string> SplitNonEmpty(const char* characters, size_t length, char separator);

struct UTF16String
{
    uint16_t* text = nullptr;
    int32_t length = 0;
    bool owns = false;
    MemoryLabel label = kMemUTF16String;

    UTF16String() = default;
    // Converts a zero-terminated UTF-8 text; the buffer has room for one unit
    // per byte of the text.
    explicit UTF16String(const char* utf8, MemoryLabel memoryLabel = kMemUTF16String);
    // Copies another buffer's units.
    UTF16String(const UTF16String& other, MemoryLabel memoryLabel);
    ~UTF16String();

    UTF16String(const UTF16String&) = delete;
    UTF16String& operator=(const UTF16String&) = delete;
};
