// The saved property sheet's stored form: the property-name keys of both
// versions, the map read per backend (in order, checked, by name), the
// sorted write, and the instantiations for every backend.

#include "Runtime/ShadersMaterials/Material/OmbraPropertySheet.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/CoreServices/Serialize/StoredMap.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/Textures/Texture.h"

namespace
{
constexpr int kSavedSheetVersion = 3;

// Interns a property name that was just read, only when it was stored.
template <class TransferFunction>
void InternReadName(std::int32_t& id, const core::string& text, TransferFunction& transfer)
{
    if (WasFieldStored(transfer))
        id = ShaderPropertyId(text.c_str());
}

// A property name as version 2 stored it: a record with one string "name".
struct OldStoredPropertyName
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("FastPropertyName")
    static constexpr std::size_t kMinimumStoredSize = 4;
    std::int32_t id = -1;
};

template <class TransferFunction>
void OldStoredPropertyName::Transfer(TransferFunction& transfer)
{
    core::string text;
    transfer.Transfer(text, "name");
    InternReadName(id, text, transfer);
}

template <class Value>
using SavedMap = std::map<std::int32_t, Value>;
// The current form's pair: the name as a plain string.
template <class Value>
using NamedPair = StoredPair<core::string, Value>;

// The checked read's one scratch pair per map: an element's missing fields
// keep what the element before left in it.
template <class Value>
struct ScratchPair
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("pair")
    bool oldKeys = false;
    std::int32_t key = -1;
    Value value{};
};

template <class Value>
template <class TransferFunction>
void ScratchPair<Value>::Transfer(TransferFunction& transfer)
{
    if (oldKeys)
    {
        OldStoredPropertyName name{key};
        transfer.Transfer(name, "first");
        key = name.id;
    }
    else
    {
        core::string text;
        transfer.Transfer(text, "first");
        InternReadName(key, text, transfer);
    }
    transfer.Transfer(value, "second");
}

template <class Value>
constexpr std::size_t MinimumEntryBytes()
{
    return 4 + SerializeTraits<Value>::kMinimumStoredSize;
}

template <class Value, class Backend>
void ReadSavedMapInOrder(SavedMap<Value>& map, Backend& transfer)
{
    const std::int32_t count = transfer.ReadCount(MinimumEntryBytes<Value>());
    map.clear();
    for (std::int32_t i = 0; i < count && !transfer.HasFailed(); ++i)
    {
        NamedPair<Value> entry;
        transfer.Transfer(entry, "data");
        if (!transfer.HasFailed())
            map.emplace(ShaderPropertyId(entry.first.c_str()), entry.second);
    }
}

template <class Value>
void ReadSavedMapChecked(SavedMap<Value>& map, const char* name, bool oldKeys, CheckedReadTransfer& transfer)
{
    if (transfer.BeginTransfer(name, "map", nullptr, kMatchAnyStoredType) == 0)
        return;
    std::int32_t count = 0;
    if (transfer.BeginArrayTransfer("Array", "Array", count))
    {
        count = transfer.CheckArrayCount(count, MinimumEntryBytes<Value>());
        map.clear();
        ScratchPair<Value> scratch;
        scratch.oldKeys = oldKeys;
        for (std::int32_t i = 0; i < count; ++i)
        {
            transfer.Transfer(scratch, "data");
            map.emplace(scratch.key, scratch.value);
        }
        transfer.EndArrayTransfer();
    }
    transfer.EndTransfer();
}

// Writers, the type tree and the JSON reader go through a stored map of
// named pairs: a writer fills it in name order, a reader inserts what it read.
template <class Value, class TransferFunction>
void TransferSavedMapByName(SavedMap<Value>& map, const char* name, TransferFunction& transfer)
{
    StoredMap<NamedPair<Value>> stored;
    if (transfer.IsWriting())
    {
        stored.entries.reserve(map.size());
        for (const auto& [id, value] : map)
            stored.entries.push_back(NamedPair<Value>{core::string(FastPropertyName::GetName(id)), value});
        // Names are unique per map, so the order is total.
        std::sort(stored.entries.begin(), stored.entries.end(),
                  [](const NamedPair<Value>& a, const NamedPair<Value>& b) {
                      return std::strcmp(a.first.c_str(), b.first.c_str()) < 0;
                  });
    }
    transfer.Transfer(stored, name);
    if (!transfer.IsReading() || !WasFieldStored(transfer))
        return;
    map.clear();
    for (const NamedPair<Value>& entry : stored.entries)
        map.emplace(ShaderPropertyId(entry.first.c_str()), entry.second);
}

template <class Value, class TransferFunction>
void TransferSavedMap(SavedMap<Value>& map, const char* name, bool oldKeys, TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer> ||
                  std::is_same_v<TransferFunction, BinaryReadSwappedTransfer>)
        ReadSavedMapInOrder(map, transfer);
    else if constexpr (std::is_same_v<TransferFunction, CheckedReadTransfer>)
        ReadSavedMapChecked(map, name, oldKeys, transfer);
    else
        TransferSavedMapByName(map, name, transfer);
}
}  // namespace

template <class TransferFunction>
void OmbraPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSavedSheetVersion);
    if (transfer.IsRemapPPtrTransfer())
    {
        for (auto& entry : m_TexEnvs)
            transfer.Transfer(entry.second.m_Texture, "m_Texture");
        return;
    }
    bool oldKeys = false;
    if constexpr (std::is_same_v<TransferFunction, CheckedReadTransfer>)
        oldKeys = transfer.IsStoredVersionAtMost(kSavedSheetVersion - 1);
    TransferSavedMap(m_TexEnvs, "m_TexEnvs", oldKeys, transfer);
    TransferSavedMap(m_Floats, "m_Floats", oldKeys, transfer);
    TransferSavedMap(m_Colors, "m_Colors", oldKeys, transfer);
}

#define OMBRA_INSTANTIATE_SAVED_SHEET(Backend) template void OmbraPropertySheet::Transfer<Backend>(Backend&);
OMBRA_TRANSFER_BACKENDS(OMBRA_INSTANTIATE_SAVED_SHEET)
#undef OMBRA_INSTANTIATE_SAVED_SHEET
