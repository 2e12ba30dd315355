#pragma once
// SerializedObjectFile: one opened serialized data file -- its type table,
// object table, script references and external references, and the cacher
// through which its object bytes are read. The format is described in
// SerializedFileFormat.h.
//
// Contract:
// - Made with Create (reference count 1) and given back with Release; the
//   last Release destroys it. Init fills it once (SerializedFileLoadResult:
//   loaded, too new for this build, invalid). A file whose Init did not give
//   kSerializedFileLoaded must be released and never asked anything else.
// - The file is untrusted input. Init checks every size, count, offset and
//   index against the bytes actually there before it allocates or indexes;
//   an accepted file has an object table in strictly ascending path-id order,
//   every object inside the data, every type, script and file index in range.
//   Only the target-platform, stripped-flag, script-extraction and
//   engine-version errors are reported; every other defect gives -1 silently.
// - Threads: the persistent manager opens and reads files under its main
//   lock; only the reference count is atomic.
//
// Index: SerializedTypeEntry, the class, ReadObject (a template over the
// engine's object root, at the end).

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <type_traits>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/ObjectModel/Types/TypeRecord.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/SerializedFile/ResourceImage.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileFormat.h"
#include "Runtime/Persistence/Transfer/SerializeUtility.h"
#include "Runtime/Persistence/TypeTrees/StoredTypeConversion.h"
#include "Runtime/Persistence/TypeTrees/TypeTree.h"

struct TypeTreeDeleter
{
    void operator()(TypeTree* tree) const;
};
using OwnedTypeTree = std::unique_ptr<TypeTree, TypeTreeDeleter>;
// A new empty tree under the label "TypeTree".
OwnedTypeTree MakeOwnedTypeTree();

// Layout states of a type entry.
enum TypeLayoutState : int
{
    kLayoutNotCompared = -1,
    kLayoutMatches = 0,
    kLayoutDiffers = 1,
};

struct SerializedTypeEntry
{
    // The class of this build; null when the class id names none.
    const TypeRecord* type = nullptr;
    // The class id the objects of this entry are read as (stored, then
    // remapped). Kept beside `type` so that classes unknown to this build
    // stay told apart.
    int32_t classID = -1;
    uint32_t scriptID[4] = {0, 0, 0, 0};
    uint32_t oldTypeHash[4] = {0, 0, 0, 0};
    bool isStripped = false;
    // Cleared when objects moved to this entry from another class: their
    // stored tree describes another class, so comparing it is pointless.
    bool allowLayoutComparison = true;
    int16_t scriptTypeIndex = -1;
    OwnedTypeTree tree;
    int layoutState = kLayoutNotCompared;
};

class SerializedObjectFile
{
public:
    using TypeTable = std::vector<SerializedTypeEntry, stl_allocator<SerializedTypeEntry, kMemSerialization, 16>>;
    // A block container: references to entries stay valid while others are appended.
    using ExternalTable = std::deque<ExternalReference, stl_allocator<ExternalReference, kMemSerialization, 16>>;

    static constexpr uint32_t kDefaultCacheSize = FileCacherRead::kSerializedFileBlockSize;

    // A new, empty file with reference count 1 (label "Serialization").
    static SerializedObjectFile* Create();

    // Opens the file at `path` through the file-system front and reads its
    // header and metadata. `offset` is where the serialized file starts in
    // the file; `length` the bytes it may use from there (-1: to the end).
    SerializedFileLoadResult Init(const core::string& path, ResourceImageGroup&& resourceImages, uint32_t cacheSize,
                                  uint32_t options, uint64_t offset = 0, int64_t length = -1);
    // The same over a cacher the file takes ownership of (memory files,
    // tests, the fuzz target).
    SerializedFileLoadResult InitWithCacher(CacheReaderBase* cacher, ResourceImageGroup&& resourceImages,
                                            uint32_t options, uint64_t offset = 0, int64_t length = -1);

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // --- queries by path id -------------------------------------------------------------
    const ObjectEntry* FindObject(int64_t pathID) const;
    bool IsAvailable(int64_t pathID) const { return FindObject(pathID) != nullptr; }
    // The class of the object; null when the path id is absent or the class unknown.
    const TypeRecord* GetType(int64_t pathID) const;
    // Only for path ids known to exist (asserted in debug builds).
    const TypeRecord* GetTypeOfExisting(int64_t pathID) const;
    int64_t GetHighestPathID() const { return m_Objects.empty() ? 0 : m_Objects.back().pathID; }
    // Appends, in ascending order, the path id of every object whose class
    // this build can produce.
    void GetAllPathIDs(dynamic_array<int64_t>& out) const;
    // False when the path id is absent. Otherwise the class (may be null),
    // the script reference (file -1, identifier 0 when it has none) and the
    // memory label for the new object.
    bool GetProduceData(int64_t pathID, const TypeRecord*& type, LocalSerializedObjectIdentifier& script,
                        MemoryLabel& label) const;

    // Reads the object's bytes into `object` (the template at the end). Hands
    // back the stored tree of its type (may be null) and whether the checked
    // reader was used.
    template <class ObjectT>
    void ReadObject(int64_t pathID, SerializedReadMode mode, bool isPersistent, const TypeTree** storedTree,
                    bool* didChecked, ObjectT& object);

    void AddExternalReference(const ExternalReference& reference) { m_Externals.push_back(reference); }

    // --- what was read ------------------------------------------------------------------
    uint32_t GetFormatVersion() const { return m_Version; }
    const core::string& GetEngineVersionString() const { return m_EngineVersion; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    bool IsSwapped() const { return m_Swap; }
    uint32_t GetOptions() const { return m_Options; }
    uint64_t GetOffsetInContainer() const { return m_Offset; }
    uint32_t GetFileSize() const { return m_Header.fileSize; }
    uint32_t GetDataOffset() const { return m_Header.dataOffset; }
    uint32_t GetMetadataSize() const { return m_Header.metadataSize; }
    const TypeTable& GetTypes() const { return m_Types; }
    const dynamic_array<ObjectEntry>& GetObjects() const { return m_Objects; }
    const dynamic_array<LocalSerializedObjectIdentifier>& GetScriptReferences() const { return m_ScriptReferences; }
    const ExternalTable& GetExternalReferences() const { return m_Externals; }
    const ResourceImageGroup& GetResourceImages() const { return m_ResourceImages; }
    CacheReaderBase* GetCacher() const { return m_Cacher; }
    // The path the file was opened at (the cacher's source name).
    core::string GetPathName() const;

    // --- status the persistent manager keeps on the file ---------------------------------
    // A file attached as a stream inside another file (an archive).
    bool IsAttachedStream() const { return m_IsAttachedStream; }
    void SetAttachedStream(bool value) { m_IsAttachedStream = value; }
    // Kept open by its users (asset bundles) whatever else refers to it.
    bool IsPinned() const { return m_IsPinned; }
    void SetPinned(bool value) { m_IsPinned = value; }

    SerializedObjectFile(const SerializedObjectFile&) = delete;
    SerializedObjectFile& operator=(const SerializedObjectFile&) = delete;

private:
    friend class SerializedFileMetadataParser;

    SerializedObjectFile();
    ~SerializedObjectFile();
    static void Destroy(SerializedObjectFile* file);

    SerializedFileLoadResult ReadHeaderAndMetadata();
    void RemapClasses();

    // The object-read steps that do not depend on the object class.
    struct ReadPlan
    {
        const ObjectEntry* entry = nullptr;
        SerializedTypeEntry* type = nullptr;
        uint32_t flags = 0;
        uint64_t position = 0;
        bool useCheckedRead = false;
    };
    void PlanRead(const ObjectEntry& entry, SerializedReadMode mode, ReadPlan& plan);
    // Runs the object's transfer over its stored bytes; the bytes it used.
    template <class Transfer, class ObjectT>
    uint64_t TransferObject(Transfer& transfer, const ReadPlan& plan, ObjectT& object);

    SerializedFileHeader m_Header;
    uint32_t m_Version = 0;
    uint64_t m_DataEnd = 0;
    core::string m_EngineVersion;
    int32_t m_TargetPlatform = -2;
    bool m_HasTypeTrees = true;
    bool m_Swap = false;
    uint32_t m_Options = 0;
    uint64_t m_Offset = 0;
    uint64_t m_Length = 0;
    CacheReaderBase* m_Cacher = nullptr;
    ResourceImageGroup m_ResourceImages;
    MemoryLabel m_ObjectLabel = kMemBaseObject;
    bool m_IsAttachedStream = false;
    bool m_IsPinned = false;
    std::atomic<int> m_RefCount{1};

    TypeTable m_Types;
    dynamic_array<ObjectEntry> m_Objects = dynamic_array<ObjectEntry>(kMemSerialization);
    dynamic_array<LocalSerializedObjectIdentifier> m_ScriptReferences =
        dynamic_array<LocalSerializedObjectIdentifier>(kMemSerialization);
    ExternalTable m_Externals;
};

// --- ReadObject ------------------------------------------------------------------------
//
// ObjectT is the engine's object root; what ReadObject uses of it:
//   const TypeRecord* GetType() const; void Reset(); void SetIsPersistent(bool);
//   void SetHideFlags(int); MemoryLabel GetMemoryLabel() const;
//   VirtualTransfer(Backend&) for the read backends (TransferSlots.h).
//
// kReadForPersistentManager marks a read for the persistent manager
// (reference lookups must not start loads). Objects whose stored layout differs from the class's current
// one are reset to defaults and read field by field against the stored tree;
// the others are read in one pass, swapped for big-endian files.
template <class Transfer, class ObjectT>
uint64_t SerializedObjectFile::TransferObject(Transfer& transfer, const ReadPlan& plan, ObjectT& object)
{
    transfer.SetCacheReader(*m_Cacher, plan.position, plan.entry->byteSize);
    if constexpr (std::is_same_v<Transfer, CheckedReadTransfer>)
    {
        // The stored tree's root is the object itself ("Base").
        const TypeRecord* type = object.GetType();
        transfer.BeginTransfer("Base", type != nullptr ? type->className : "Object", nullptr, 0);
        object.VirtualTransfer(transfer);
        transfer.EndTransfer();
    }
    else
    {
        transfer.SetResourceImageGroup(&m_ResourceImages);
        object.VirtualTransfer(transfer);
    }
    return transfer.GetCacheReader().End() - plan.position;
}

template <class ObjectT>
void SerializedObjectFile::ReadObject(int64_t pathID, SerializedReadMode mode, bool isPersistent,
                                      const TypeTree** storedTree, bool* didChecked, ObjectT& object)
{
    if (didChecked != nullptr)
        *didChecked = false;
    if (storedTree != nullptr)
        *storedTree = nullptr;
    const ObjectEntry* objectEntry = FindObject(pathID);
    if (objectEntry == nullptr)
        return;

    SerializedTypeEntry* typeEntry = &m_Types[objectEntry->typeIndex];
    if (m_HasTypeTrees && typeEntry->allowLayoutComparison && typeEntry->layoutState == kLayoutNotCompared)
    {
        TypeTree current(kMemTypeTree);
        GenerateTypeTree(object, current, m_Options | kSerializeForLayoutComparison);
        const bool equal = typeEntry->tree != nullptr && IsTypeTreeEqual(current, *typeEntry->tree);
        typeEntry->layoutState = equal ? kLayoutMatches : kLayoutDiffers;
    }

    ReadPlan plan;
    PlanRead(*objectEntry, mode, plan);
    object.SetIsPersistent(isPersistent);

    // The checked reader may stop short of the stored bytes (fields the class
    // no longer has are skipped); a one-pass read must use them exactly.
    uint64_t bytesRead = 0;
    bool sizeMismatch = false;
    if (plan.useCheckedRead)
    {
        object.Reset();
        CheckedReadTransfer transfer(*plan.type->tree, plan.flags, object.GetMemoryLabel());
        bytesRead = TransferObject(transfer, plan, object);
        sizeMismatch = bytesRead > plan.entry->byteSize;
        if (didChecked != nullptr)
            *didChecked = true;
    }
    else if (m_Swap)
    {
        BinaryReadSwappedTransfer transfer(plan.flags, object.GetMemoryLabel());
        bytesRead = TransferObject(transfer, plan, object);
        sizeMismatch = bytesRead != plan.entry->byteSize;
    }
    else
    {
        BinaryReadTransfer transfer(plan.flags, object.GetMemoryLabel());
        bytesRead = TransferObject(transfer, plan, object);
        sizeMismatch = bytesRead != plan.entry->byteSize;
    }
    if (sizeMismatch)
        ReportLayoutMismatch(object.GetType(), int32_t(plan.entry->byteSize), int32_t(bytesRead));

    if (storedTree != nullptr)
        *storedTree = plan.type->tree.get();
    if ((m_Options & kBuiltinResourcesFileOption) != 0)
        object.SetHideFlags(kBuiltinResourceHideFlags);
}
