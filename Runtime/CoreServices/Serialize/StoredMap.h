#pragma once
// Stored forms of "pair" ("first", then "second") and "map" (an "Array" of
// "pair" entries, like a vector). In memory a map is a vector of its entries
// in stored order; the owning class sorts or indexes it after reading.

#include <vector>

#include "Runtime/CoreServices/Serialize/SerializeTraits.h"

template <class First, class Second>
struct StoredPair
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("pair")
    static constexpr size_t kMinimumStoredSize =
        SerializeTraits<First>::kMinimumStoredSize + SerializeTraits<Second>::kMinimumStoredSize;
    First first{};
    Second second{};
};

template <class First, class Second>
template <class TransferFunction>
void StoredPair<First, Second>::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

template <class Entry>
struct StoredMap
{
    std::vector<Entry> entries;
};

template <class Entry>
struct SerializeTraits<StoredMap<Entry>>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMatchTypeName = false;
    static constexpr size_t kMinimumStoredSize = 4;
    static constexpr bool kMightContainPPtr = SerializeTraits<Entry>::kMightContainPPtr;
    template <class TransferFunction>
    static void Transfer(StoredMap<Entry>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.entries, kNoTransferFlags);
    }
};
