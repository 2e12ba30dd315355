#pragma once
// File times as the file system hands them out.
//
// A DateTime holds whole seconds since 1970-01-01 UTC packed into one 64-bit
// word: the low 32 bits of the count in the upper half, bits 32-47 of the count
// in the lowest 16 bits, and zeros in between. That packing is the stored form,
// so compare DateTimes for equality only; convert back to seconds to order them.
// The all-zero value means "no time" (a handler that keeps none, or a status
// that could not be read).

#include <cstdint>

struct DateTime
{
    uint64_t value = 0;

    constexpr DateTime() = default;

    // Seconds beyond 48 bits do not fit and are dropped; negative counts (times
    // before 1970) are stored as zero, which reads as "no time".
    static constexpr DateTime FromSecondsSince1970(int64_t seconds)
    {
        DateTime time;
        if (seconds <= 0)
            return time;
        const uint64_t count = static_cast<uint64_t>(seconds);
        time.value = ((count & 0xFFFFFFFFull) << 32) | ((count >> 32) & 0xFFFFull);
        return time;
    }

    constexpr int64_t ToSecondsSince1970() const
    {
        return static_cast<int64_t>((value >> 32) | ((value & 0xFFFFull) << 32));
    }

    constexpr bool IsZero() const { return value == 0; }

    friend constexpr bool operator==(DateTime a, DateTime b) { return a.value == b.value; }
};
