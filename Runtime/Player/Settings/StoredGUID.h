#pragma once
// A 128-bit identifier stored as "GUID": four "unsigned int" words
// "data[0]" to "data[3]".

#include <cstdint>

#include "Runtime/CoreServices/Serialize/SerializeTraits.h"

struct StoredGUID
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("GUID")
    uint32_t data[4] = {0, 0, 0, 0};

    bool IsZero() const { return (data[0] | data[1] | data[2] | data[3]) == 0; }
    bool operator==(const StoredGUID&) const = default;
};

template <class TransferFunction>
void StoredGUID::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(data[0], "data[0]");
    transfer.Transfer(data[1], "data[1]");
    transfer.Transfer(data[2], "data[2]");
    transfer.Transfer(data[3], "data[3]");
}
