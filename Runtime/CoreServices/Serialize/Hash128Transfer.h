#pragma once
// Stored form of Hash128: "Hash128" with sixteen "UInt8" fields "bytes[0]" to
// "bytes[15]", the bytes in index order -- never swapped, in either byte order.

#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"

template <>
struct SerializeTraits<Hash128>
{
    static const char* GetTypeString() { return "Hash128"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMatchTypeName = false;
    static constexpr size_t kMinimumStoredSize = 16;
    static constexpr bool kMightContainPPtr = false;

    template <class TransferFunction>
    static void Transfer(Hash128& data, TransferFunction& transfer)
    {
        static constexpr const char* kNames[16] = {
            "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
            "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        uint8_t* bytes = data.Bytes();
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};
