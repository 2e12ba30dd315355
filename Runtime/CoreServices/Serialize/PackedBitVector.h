#pragma once
// PackedBitVector: items packed at m_BitSize bits each into a byte array, in
// an integer form and a float form (the float form adds the range and start
// that the packed values are scaled by). Both are stored as
// "PackedBitVector": the counts and scale first, then the bytes (a "vector"
// of "UInt8", padded to 4), then the bit size (one byte, padded to 4).
//
// This header holds the stored data only; packing and unpacking live with
// their users.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"

struct PackedBitVector
{
    DECLARE_SERIALIZE(PackedBitVector)

    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;
};

struct PackedBitVectorFloat
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("PackedBitVector")

    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;
};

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
