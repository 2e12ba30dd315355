#pragma once
// The stored form of a type reference (a pointer to a class's TypeRecord):
// "Type*", its class id as a 4-byte int, -1 for none. Reading looks the id up
// in the type registry (none when unknown); a checked read of an integer
// stored under another name converts through the "Type*" converters.

#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"

template <>
struct SerializeTraits<const TypeRecord*>
{
    static const char* GetTypeString() { return "Type*"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMatchTypeName = true;
    static constexpr size_t kMinimumStoredSize = 4;
    static constexpr bool kMightContainPPtr = false;

    template <class TransferFunction>
    static void Transfer(const TypeRecord*& data, TransferFunction& transfer)
    {
        int32_t classId = data != nullptr ? data->classId : -1;
        transfer.TransferBasicData(classId);
        if (transfer.IsReading())
            data = classId == -1 ? nullptr : FindTypeByClassID(classId);
    }
};
