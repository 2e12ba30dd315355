#pragma once
// TagManager: the global manager (table entry 2) that owns the project's tag
// names, the 32 layer names and the ordered sorting layers. Game objects store
// a tag id and a layer number; this manager translates them to names.
//
// Contract:
// - Built-in tags: 0 "Untagged", 1 "Respawn", 2 "Finish", 3 "EditorOnly",
//   5 "MainCamera", 7 "GameController", 6 "Player"; ids 4 and 8-19999 are
//   never given; user tags get 20000 + their position in the stored list.
// - Built-in layers: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
//   4 "Water", 5 "UI"; 3, 6 and 7 are unnamed built-in slots; 8-31 are user
//   layers. Stored names of layers 0-7 are ignored.
// - The first registration of a tag name, tag id, layer name or layer number
//   wins; later ones are logged ("... already registered") and skipped.
// - There is always a sorting layer "Default" (unique id 0); the default
//   sorting layer index is its position.
// - Main thread only.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

struct SortingLayerEntry
{
    DECLARE_SERIALIZE(SortingLayerEntry)

    core::string name;
    uint32_t uniqueID = 1;
};

template <class TransferFunction>
void SortingLayerEntry::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    TRANSFER(uniqueID);
}

using SortingLayerList = std::vector<SortingLayerEntry, stl_allocator<SortingLayerEntry, kMemResource>>;
// Lists of names as the stored form holds them.
using StoredNameList = std::vector<core::string>;

// X(Id, Name), in registration order.
#define OMBRA_BUILTIN_TAG_TABLE(X) \
    X(0, "Untagged")               \
    X(1, "Respawn")                \
    X(2, "Finish")                 \
    X(3, "EditorOnly")             \
    X(5, "MainCamera")             \
    X(7, "GameController")         \
    X(6, "Player")

// X(Number, Name), in registration order.
#define OMBRA_BUILTIN_LAYER_TABLE(X) \
    X(0, "Default")                  \
    X(1, "TransparentFX")            \
    X(2, "Ignore Raycast")           \
    X(4, "Water")                    \
    X(5, "UI")

class TagManager final : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(TagManager, GlobalGameManager)

    static constexpr int kLayerCount = 32;
    static constexpr int kFirstUserLayer = 8;
    static constexpr int32_t kFirstUserTag = 20000;
    static constexpr int32_t kUndefinedTag = -1;
    static constexpr uint32_t kDefaultSortingLayerID = 0;

    TagManager(MemoryLabel label, ObjectCreationMode mode);
    ~TagManager() override;

    // Stored form, version 2: "tags" (the user tags' names in id order),
    // "layers" (all 32 layer names), "m_SortingLayers". Version 1 data has 32
    // single fields ("Builtin Layer %d", "User Layer %d") instead of "layers".
    OMBRA_DECLARE_TRANSFER_SLOTS(TagManager)

    void Reset() override { ResetDefaults(); }
    bool IsIgnoredByDependencyTracking() const override { return true; }

    // Only the built-in tags, layers and the "Default" sorting layer.
    void ResetDefaults();
    void RegisterTag(int32_t id, const core::string& name);
    void RegisterLayer(int number, const core::string& name);

    // -1 for a name never registered.
    int32_t FindTagID(const core::string& name) const;
    // The shared empty string for an id never registered.
    const core::string& GetTagName(int32_t id) const;
    // Numbers outside 0-31 are reported ("Layer index out of bounds") and
    // give the shared empty string.
    const core::string& GetLayerName(int number) const;

    void EnsureDefaultSortingLayer();
    size_t GetSortingLayerCount() const { return m_SortingLayers.size(); }
    const SortingLayerEntry& GetSortingLayer(size_t index) const { return m_SortingLayers[index]; }
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

    // --- the stored form, apart from the transfer mechanics ------------------
    // Reading, in this order after ResetDefaults: the user tags, the stored
    // layer list, the sorting layers.
    void ReadStoredTags(const StoredNameList& names);
    void ReadStoredLayers(const StoredNameList& names);
    // Version 1 data: one optional name per layer (null: the field is absent).
    void ReadStoredLayer(int number, const core::string* name);
    void ReadStoredSortingLayers(const SortingLayerList& layers);
    // Writing: the names of every user tag in id order (without the empty ones
    // when the write goes to a stored file), the 32 layer names, the sorting
    // layers.
    StoredNameList GetStoredTagNames(bool forStoredFile) const;
    const core::string* GetLayerNames() const { return m_LayerNames; }
    const SortingLayerList& GetSortingLayers() const { return m_SortingLayers; }
    // "Builtin Layer %d" for layers 0-7, "User Layer %d" from 8 on.
    static core::string StoredLayerFieldName(int number);

private:
    template <class TransferFunction>
    void TransferReading(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferWriting(TransferFunction& transfer);

    template <class Key, class Value>
    using OrderedMap = std::map<Key, Value, std::less<Key>, stl_allocator<std::pair<const Key, Value>, kMemPermanent>>;
    using TagNameToID = OrderedMap<core::string, int32_t>;
    using TagIDToName = OrderedMap<int32_t, core::string>;
    using LayerNameToNumber = OrderedMap<core::string, int>;

    void LogAlreadyRegistered(const char* what, const core::string& name) const;
    void UpdateDefaultSortingLayerIndex();

    TagNameToID* m_TagNameToID;
    TagIDToName* m_TagIDToName;
    LayerNameToNumber* m_LayerNameToNumber;
    core::string m_LayerNames[kLayerCount];
    SortingLayerList m_SortingLayers;
    int m_DefaultSortingLayerIndex = 0;
};

// The manager in entry 2 of the manager table, or null.
TagManager* GetTagManager();

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Super::Transfer(transfer);
    // Names and numbers only: nothing for the reference remap.
    if (transfer.IsRemapPPtrTransfer())
        return;
    if (transfer.IsReading())
        TransferReading(transfer);
    else
        TransferWriting(transfer);
}

template <class TransferFunction>
void TagManager::TransferWriting(TransferFunction& transfer)
{
    // A stored file leaves out the tags whose names were removed.
    StoredNameList tags = GetStoredTagNames((transfer.GetFlags() & kReadWriteFromSerializedFile) != 0);
    transfer.Transfer(tags, "tags");
    StoredNameList layers(m_LayerNames, m_LayerNames + kLayerCount);
    transfer.Transfer(layers, "layers");
    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
}

template <class TransferFunction>
void TagManager::TransferReading(TransferFunction& transfer)
{
    ResetDefaults();

    StoredNameList tags;
    transfer.Transfer(tags, "tags");
    if (WasFieldStored(transfer))
        ReadStoredTags(tags);

    if (transfer.IsStoredVersionAtMost(1))
    {
        for (int number = 0; number < kLayerCount; ++number)
        {
            core::string name(m_LayerNames[number]);
            transfer.Transfer(name, StoredLayerFieldName(number).c_str());
            ReadStoredLayer(number, WasFieldStored(transfer) ? &name : nullptr);
        }
    }
    else
    {
        StoredNameList layers(m_LayerNames, m_LayerNames + kLayerCount);
        transfer.Transfer(layers, "layers");
        if (WasFieldStored(transfer))
            ReadStoredLayers(layers);
    }

    SortingLayerList sortingLayers = m_SortingLayers;
    transfer.Transfer(sortingLayers, "m_SortingLayers");
    ReadStoredSortingLayers(sortingLayers);
}
