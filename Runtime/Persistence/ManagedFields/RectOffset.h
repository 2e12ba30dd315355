#pragma once
// RectOffset: the four edge offsets (left, right, top, bottom) of a layout
// rectangle, the native value behind a managed RectOffset. Stored as
// "RectOffset" with the four "int" fields in that order.

#include <cstdint>

#include "Runtime/CoreServices/Serialize/SerializeTraits.h"

struct RectOffset
{
    DECLARE_SERIALIZE(RectOffset)
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;
};

template <class TransferFunction>
void RectOffset::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Left, "m_Left");
    transfer.Transfer(m_Right, "m_Right");
    transfer.Transfer(m_Top, "m_Top");
    transfer.Transfer(m_Bottom, "m_Bottom");
}
