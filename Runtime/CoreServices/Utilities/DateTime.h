#pragma once
// The engine's file-time record: a 48-bit count of seconds split into an
// upper 16-bit and a lower 32-bit field, with a middle field the file code
// leaves 0. A cleared record has all three fields 0.

#include <cstdint>

struct DateTime
{
    uint16_t highSeconds = 0;  // bits 32-47 of the seconds
    uint16_t fraction = 0;     // left 0 by the file code
    uint32_t lowSeconds = 0;   // bits 0-31 of the seconds

    DateTime() = default;
    explicit DateTime(uint64_t seconds)
        : highSeconds(static_cast<uint16_t>(seconds >> 32)), fraction(0), lowSeconds(static_cast<uint32_t>(seconds))
    {
    }

    void Clear() { *this = DateTime(); }
    uint64_t GetSeconds() const { return (static_cast<uint64_t>(highSeconds) << 32) | lowSeconds; }

    bool operator==(const DateTime&) const = default;
};
