// SpookyHash V2 as published (public domain). The mixing steps below are the
// published ones, step for step; any change alters every stored hash.
//
// Sections: word access; long form (Mix, EndPartial, End); short form
// (ShortMix, ShortEnd); the two entry points.

#include "Runtime/CoreServices/Hashing/SpookyHash.h"

#include <cstring>

namespace
{
constexpr size_t kStateWords = 12;
constexpr size_t kBlockSize = kStateWords * 8;  // 96 bytes per long-form block

// k must stay within 1 to 63, since shifting a 64-bit value by 64 is undefined; the constants
// passed below run from 5 to 63.
inline uint64_t Rot64(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

// Little-endian reads from any alignment (the engine only runs on
// little-endian machines, where memcpy is the plain load).
inline uint64_t Read64(const uint8_t* p)
{
    // memcpy rather than a pointer cast: p may have any alignment, and a cast read would also
    // break the aliasing rules.
    uint64_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

inline uint32_t Read32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

// With the other byte order the same message would load as different words and give different
// hashes, so the build stops instead.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "SpookyHash reads its words as little-endian");

// --- long form --------------------------------------------------------------

struct LongState
{
    // As many words as a block holds, so each message word is added to its own state word. Words 0
    // and 1 become the hash.
    uint64_t h[kStateWords];
};

// One 96-byte block into the state.
void Mix(const uint64_t* data, LongState& state)
{
    // Step i, with indices modulo 12, adds data[i] to s[i], xors s[i+10] into s[i+2] and s[i] into
    // s[i+11], rotates s[i], then adds s[i+1] to s[i+11]. Later steps read what earlier ones
    // wrote, so their order is part of the result.
    uint64_t& s0 = state.h[0];
    uint64_t& s1 = state.h[1];
    uint64_t& s2 = state.h[2];
    uint64_t& s3 = state.h[3];
    uint64_t& s4 = state.h[4];
    uint64_t& s5 = state.h[5];
    uint64_t& s6 = state.h[6];
    uint64_t& s7 = state.h[7];
    uint64_t& s8 = state.h[8];
    uint64_t& s9 = state.h[9];
    uint64_t& s10 = state.h[10];
    uint64_t& s11 = state.h[11];
    s0 += data[0];
    s2 ^= s10;
    s11 ^= s0;
    s0 = Rot64(s0, 11);
    s11 += s1;
    s1 += data[1];
    s3 ^= s11;
    s0 ^= s1;
    s1 = Rot64(s1, 32);
    s0 += s2;
    s2 += data[2];
    s4 ^= s0;
    s1 ^= s2;
    s2 = Rot64(s2, 43);
    s1 += s3;
    s3 += data[3];
    s5 ^= s1;
    s2 ^= s3;
    s3 = Rot64(s3, 31);
    s2 += s4;
    s4 += data[4];
    s6 ^= s2;
    s3 ^= s4;
    s4 = Rot64(s4, 17);
    s3 += s5;
    s5 += data[5];
    s7 ^= s3;
    s4 ^= s5;
    s5 = Rot64(s5, 28);
    s4 += s6;
    s6 += data[6];
    s8 ^= s4;
    s5 ^= s6;
    s6 = Rot64(s6, 39);
    s5 += s7;
    s7 += data[7];
    s9 ^= s5;
    s6 ^= s7;
    s7 = Rot64(s7, 57);
    s6 += s8;
    s8 += data[8];
    s10 ^= s6;
    s7 ^= s8;
    s8 = Rot64(s8, 55);
    s7 += s9;
    s9 += data[9];
    s11 ^= s7;
    s8 ^= s9;
    s9 = Rot64(s9, 54);
    s8 += s10;
    s10 += data[10];
    s0 ^= s8;
    s9 ^= s10;
    s10 = Rot64(s10, 22);
    s9 += s11;
    s11 += data[11];
    s1 ^= s9;
    s10 ^= s11;
    s11 = Rot64(s11, 46);
    s10 += s0;
}

// Stirs the state without taking message data. Each of the twelve steps adds one word to a second,
// xors that into a third and rotates the first: step 0 is h11 += h1, h2 ^= h11, then h1 rotated by
// 44.
void EndPartial(LongState& state)
{
    uint64_t& h0 = state.h[0];
    uint64_t& h1 = state.h[1];
    uint64_t& h2 = state.h[2];
    uint64_t& h3 = state.h[3];
    uint64_t& h4 = state.h[4];
    uint64_t& h5 = state.h[5];
    uint64_t& h6 = state.h[6];
    uint64_t& h7 = state.h[7];
    uint64_t& h8 = state.h[8];
    uint64_t& h9 = state.h[9];
    uint64_t& h10 = state.h[10];
    uint64_t& h11 = state.h[11];
    h11 += h1;
    h2 ^= h11;
    h1 = Rot64(h1, 44);
    h0 += h2;
    h3 ^= h0;
    h2 = Rot64(h2, 15);
    h1 += h3;
    h4 ^= h1;
    h3 = Rot64(h3, 34);
    h2 += h4;
    h5 ^= h2;
    h4 = Rot64(h4, 21);
    h3 += h5;
    h6 ^= h3;
    h5 = Rot64(h5, 38);
    h4 += h6;
    h7 ^= h4;
    h6 = Rot64(h6, 33);
    h5 += h7;
    h8 ^= h5;
    h7 = Rot64(h7, 10);
    h6 += h8;
    h9 ^= h6;
    h8 = Rot64(h8, 13);
    h7 += h9;
    h10 ^= h7;
    h9 = Rot64(h9, 38);
    h8 += h10;
    h11 ^= h8;
    h10 = Rot64(h10, 53);
    h9 += h11;
    h0 ^= h9;
    h11 = Rot64(h11, 42);
    h10 += h0;
    h1 ^= h10;
    h0 = Rot64(h0, 54);
}

// The final (zero-padded, length-tagged) block, then three end rounds.
void End(const uint64_t* data, LongState& state)
{
    // The block must go in before the rounds, because EndPartial reads only the state.
    for (size_t i = 0; i < kStateWords; ++i)
        state.h[i] += data[i];
    EndPartial(state);
    EndPartial(state);
    EndPartial(state);
}

// --- short form -------------------------------------------------------------

void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    // Each of the twelve steps rotates h[j], adds h[j+1] to it and xors it into h[j+2], with
    // indices modulo 4 and j starting at 2.
    h2 = Rot64(h2, 50);
    h2 += h3;
    h0 ^= h2;
    h3 = Rot64(h3, 52);
    h3 += h0;
    h1 ^= h3;
    h0 = Rot64(h0, 30);
    h0 += h1;
    h2 ^= h0;
    h1 = Rot64(h1, 41);
    h1 += h2;
    h3 ^= h1;
    h2 = Rot64(h2, 54);
    h2 += h3;
    h0 ^= h2;
    h3 = Rot64(h3, 48);
    h3 += h0;
    h1 ^= h3;
    h0 = Rot64(h0, 38);
    h0 += h1;
    h2 ^= h0;
    h1 = Rot64(h1, 37);
    h1 += h2;
    h3 ^= h1;
    h2 = Rot64(h2, 62);
    h2 += h3;
    h0 ^= h2;
    h3 = Rot64(h3, 34);
    h3 += h0;
    h1 ^= h3;
    h0 = Rot64(h0, 5);
    h0 += h1;
    h2 ^= h0;
    h1 = Rot64(h1, 36);
    h1 += h2;
    h3 ^= h1;
}

// Eleven steps that each xor h[j] into h[j+1], rotate h[j] and add it to h[j+1], starting at j =
// 2. The last one finishes h1; Short returns only h0 and h1.
void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2;
    h2 = Rot64(h2, 15);
    h3 += h2;
    h0 ^= h3;
    h3 = Rot64(h3, 52);
    h0 += h3;
    h1 ^= h0;
    h0 = Rot64(h0, 26);
    h1 += h0;
    h2 ^= h1;
    h1 = Rot64(h1, 51);
    h2 += h1;
    h3 ^= h2;
    h2 = Rot64(h2, 28);
    h3 += h2;
    h0 ^= h3;
    h3 = Rot64(h3, 9);
    h0 += h3;
    h1 ^= h0;
    h0 = Rot64(h0, 47);
    h1 += h0;
    h2 ^= h1;
    h1 = Rot64(h1, 54);
    h2 += h1;
    h3 ^= h2;
    h2 = Rot64(h2, 32);
    h3 += h2;
    h0 ^= h3;
    h3 = Rot64(h3, 25);
    h0 += h3;
    h1 ^= h0;
    h0 = Rot64(h0, 63);
    h1 += h0;
}

// The last 0-15 bytes of a short message: bytes 0-7 go into c, bytes 8-14
// into d, both little-endian; no bytes at all add the constant to both.
void AddShortTail(const uint8_t* p, size_t remainder, uint64_t& c, uint64_t& d)
{
    if (remainder == 0)
    {
        c += SpookyHash::kConstant;
        d += SpookyHash::kConstant;
        return;
    }
    // Three bytes 01 02 03 add 0x030201 to c and leave d alone.
    for (size_t i = 0; i < remainder && i < 8; ++i)
        c += static_cast<uint64_t>(p[i]) << (8 * i);
    // Byte 14, the last possible one, is shifted by 48, so the top byte of d receives no message
    // byte; Short puts the length there.
    for (size_t i = 8; i < remainder; ++i)
        d += static_cast<uint64_t>(p[i]) << (8 * (i - 8));
}
}  // namespace

void SpookyHash::Short(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    const uint8_t* p = static_cast<const uint8_t*>(message);
    size_t remainder = length % 32;
    uint64_t a = *hash1;
    uint64_t b = *hash2;
    uint64_t c = kConstant;
    uint64_t d = kConstant;

    // A length of 60 takes one 32-byte group, then a 16-byte group from the remaining 28, and
    // leaves 12 bytes for the tail. Below 16 bytes everything is tail.
    if (length > 15)
    {
        // Every whole 32-byte group, then a 16-byte group when one is left.
        const uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Read64(p);
            d += Read64(p + 8);
            ShortMix(a, b, c, d);
            // a and b take their words after the mix; the next ShortMix or ShortEnd stirs them in.
            a += Read64(p + 16);
            b += Read64(p + 24);
        }
        if (remainder >= 16)
        {
            c += Read64(p);
            d += Read64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // Tells apart messages that differ only in trailing zero bytes: one and two zero bytes both
    // add 0 to c, but 1 and 2 here. The shift keeps the low 8 bits of the length, which is all of
    // it below kShortFormLimit.
    d += static_cast<uint64_t>(length) << 56;
    AddShortTail(p, remainder, c, d);
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

void SpookyHash::Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    if (length < kShortFormLimit)
    {
        Short(message, length, hash1, hash2);
        return;
    }

    LongState state;
    // The two seeds and the constant repeat four times, so words 0, 3, 6 and 9 start with the
    // first seed.
    for (size_t i = 0; i < kStateWords; i += 3)
    {
        state.h[i] = *hash1;
        state.h[i + 1] = *hash2;
        state.h[i + 2] = kConstant;
    }

    const uint8_t* p = static_cast<const uint8_t*>(message);
    const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
    uint64_t block[kStateWords];
    for (; p < end; p += kBlockSize)
    {
        // Mix reads aligned 64-bit words, which the message itself need not provide.
        std::memcpy(block, p, kBlockSize);
        Mix(block, state);
    }

    // The partial block, zero-filled, with its byte count in the last byte.
    const size_t remainder = length - (end - static_cast<const uint8_t*>(message));
    // Clears what the last Mix left in block. The remainder is at most 95, so the copy never
    // reaches the count byte. Length 200 leaves 8 bytes and a count of 8; length 192 still ends
    // with a block, all zero.
    std::memset(block, 0, kBlockSize);
    std::memcpy(block, end, remainder);
    reinterpret_cast<uint8_t*>(block)[kBlockSize - 1] = static_cast<uint8_t>(remainder);
    End(block, state);

    *hash1 = state.h[0];
    *hash2 = state.h[1];
}
