#pragma once
// The stored forms the shader and material records share, for every transfer
// backend:
//
//   TransferAsSInt8       an enumeration held as a 32-bit integer, stored as
//                         "SInt8" through a 1-byte temporary
//   AlignedByteArray      a "vector" of "UInt8" whose "Array" node carries the
//                         alignment (the stream is padded to 4 after the bytes)
//   TransferPropertyName  a FastPropertyName, stored as its name text
//   TransferStoredMap     an ordered std::map stored as a "map" of "pair"s;
//                         StringMap is the string-to-string map of tag maps
//
// Contract:
// - A read that finds a field absent (a checked read of an older layout, a
//   JSON document without the member) leaves the value as it was.
// - Maps read with the first occurrence of a key winning; written in the
//   map's own order (for strings: bytes compared as unsigned values, a text
//   before its extensions).
// - Counts from data are bounded by the readers (ReadCount) before anything
//   is sized: maps are read through an array of their pairs.

#include <cstdint>
#include <cstring>
#include <map>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Serialize/StoredMap.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

// The text an unset property name is written as.
inline constexpr const char* kUnsetPropertyNameText = "<noninit>";

template <class TransferFunction>
void TransferAsSInt8(std::int32_t& value, const char* name, TransferFunction& transfer)
{
    std::int8_t stored = std::int8_t(value);
    transfer.Transfer(stored, name);
    if (transfer.IsReading() && WasFieldStored(transfer))
        value = stored;
}

// A byte array whose padding belongs to its "Array" node (the flag sits
// there in the type tree, as in a string).
struct AlignedByteArray
{
    AlignedByteArray() = default;
    explicit AlignedByteArray(MemoryLabel label) : bytes(label) {}

    dynamic_array<std::uint8_t> bytes;
};

template <>
struct SerializeTraits<AlignedByteArray>
{
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMatchTypeName = false;
    static constexpr size_t kMinimumStoredSize = 4;
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction>
    static void Transfer(AlignedByteArray& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.bytes, kNoTransferFlags);
        transfer.Align();
    }
};

// A property name is stored as its text ("<noninit>" for an unset name) and
// interned when read. Reading before the property names have started leaves
// the name unset: interning then would keep a pointer to the temporary text.
template <class TransferFunction>
void TransferPropertyName(FastPropertyName& name, const char* fieldName, TransferFunction& transfer)
{
    core::string text;
    if (transfer.IsWriting())
        text = name.GetName();
    transfer.Transfer(text, fieldName);
    if (transfer.IsReading() && WasFieldStored(transfer))
        name.index = ShaderPropertyId(text.c_str());
}

using StringMap = std::map<core::string, core::string>;

template <class Key, class Value, class Compare, class Allocator, class TransferFunction>
void TransferStoredMap(std::map<Key, Value, Compare, Allocator>& map, const char* name, TransferFunction& transfer)
{
    if (transfer.IsRemapPPtrTransfer())
        return;
    StoredMap<StoredPair<Key, Value>> stored;
    // A writer writes the map; readers that can meet a stored map without its
    // "Array" (checked and JSON reads) start from the current content, so
    // that such a map leaves the pairs, and the map, unchanged.
    bool startFromMap = transfer.IsWriting();
    if constexpr (requires { transfer.DidReadLastField(); })
        startFromMap = true;
    if (startFromMap)
    {
        stored.entries.reserve(map.size());
        for (const auto& [key, value] : map)
            stored.entries.push_back(StoredPair<Key, Value>{key, value});
    }
    transfer.Transfer(stored, name);
    if (!transfer.IsReading() || !WasFieldStored(transfer))
        return;
    map.clear();
    for (StoredPair<Key, Value>& pair : stored.entries)
        map.emplace(std::move(pair.first), std::move(pair.second));
}

template <class TransferFunction>
void TransferStringMap(StringMap& map, const char* name, TransferFunction& transfer)
{
    TransferStoredMap(map, name, transfer);
}
