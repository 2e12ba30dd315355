#pragma once
// PackedBitVector: items packed at m_BitSize bits each into a byte array, in
// an integer form and a float form (the float form adds the range and start
// that the packed values are scaled by). Both are stored as
// "PackedBitVector": the counts and scale first, then the bytes (a "vector"
// of "UInt8", padded to 4), then the bit size (one byte, padded to 4).
//
// The bit stream: value j takes stream bits j x m_BitSize up to
// (j + 1) x m_BitSize - 1, least significant bit first; stream bit p is bit
// p mod 8 of byte p / 8. The data holds exactly (m_NumItems x m_BitSize + 7)
// / 8 bytes, the unused high bits of the last byte zero.
//
// Contract:
// - Pack replaces the whole record. Unpack never reads outside m_Data: a
//   record whose bytes do not match its count (stored data) reads the missing
//   bits as zeros. Readers of stored records check IsConsistent first.
// - Quantisation: a float value v becomes trunc((2^bits - 1) x t + 0.5) with
//   t = (v - m_Start) / m_Range clamped to 0..1 (NaN as 0), in single
//   precision; it unpacks as m_Range / (2^bits - 1) x q + m_Start in double
//   precision. With bit size 0 every value is m_Start.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"

struct PackedBitVector
{
    DECLARE_SERIALIZE(PackedBitVector)
    static constexpr int kMaxBitSize = 32;

    // The bit size becomes the number of significant bits of the largest
    // value (0 for no values or only zeros).
    void Pack(const uint32_t* values, uint32_t count);
    void Pack(const uint16_t* values, uint32_t count);
    // Writes m_NumItems values (the 16-bit form keeps the low 16 bits).
    void Unpack(uint32_t* out) const;
    void Unpack(uint16_t* out) const;
    // The bit size is at most 32 and the data has exactly the bytes the
    // count and bit size need.
    bool IsConsistent() const;

    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;
};

struct PackedBitVectorFloat
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("PackedBitVector")
    static constexpr int kMaxBitSize = 24;

    // Packs `itemCount` items of `components` floats each, an item every
    // `stride` bytes from `data`. One range covers every component. With
    // `widen` the bit size grows by the base-2 logarithm of the range rounded
    // up (a result below 0 is 0); above 24 it is 24; equal values take 0.
    void Pack(const float* data, int components, uint32_t stride, uint32_t itemCount, int bitSize, bool widen);
    // Writes `itemCount` items (-1: m_NumItems / components) of `components`
    // floats, an item every `stride` bytes, from value index `firstValue` on;
    // values past m_NumItems are not written.
    void Unpack(float* out, int components, uint32_t stride, uint32_t firstValue = 0, int itemCount = -1) const;
    // The bit size is at most 24 and the data has exactly the bytes the
    // count and bit size need.
    bool IsConsistent() const;

    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;
};

// (count x bits + 7) / 8 in 64-bit arithmetic.
constexpr uint64_t GetPackedBitVectorByteCount(uint64_t count, uint32_t bits)
{
    return (count * bits + 7) / 8;
}

template <class TransferFunction>
void PackedBitVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template <class TransferFunction>
void PackedBitVectorFloat::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}
