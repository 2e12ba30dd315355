#pragma once
// BitField: a 32-bit set of flags (layer masks and the like), stored as
// "BitField" version 2 with one "unsigned int" "m_Bits".
//
// Version 1 data kept only the low 16 layers: a checked read of it whose bit 5
// ("everything" in that form) is set also sets bits 16 to 31.

#include <cstdint>

#include "Runtime/CoreServices/Serialize/SerializeTraits.h"

struct BitField
{
    DECLARE_SERIALIZE(BitField)

    uint32_t m_Bits = 0;

    bool operator==(const BitField&) const = default;
};

template <class TransferFunction>
void BitField::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Bits, "m_Bits");
    if (transfer.IsCheckedRead() && transfer.IsStoredVersion(1) && (m_Bits & 0x20u))
        m_Bits |= 0xFFFF0000u;
}
