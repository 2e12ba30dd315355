#pragma once
// SerializedFileWriter: builds a serialized data file of the newest format
// (version kSerializedFileFormatVersion, build target kBuildTargetPlatform,
// with stored type trees) from types, objects and references, for the
// project's tools -- everything the player loads is written by it.
//
// Contract:
// - Add types, script references, external references and objects in any
//   order, then Write. Objects are written in ascending path-id order (the
//   reader binary-searches them); path ids must be positive and unique.
// - Object data starts at a 16-byte aligned data offset and every object at
//   a multiple of 16 from there, so the 4-byte alignment the read backends
//   apply (counted from the start of the file) holds inside every object,
//   also when the file is placed at a 16-byte aligned offset of a container.
// - The version string stored is kSerializedFileVersionString (BuildIdentity.h).
// - Whether a type record carries a script id depends on the classes this
//   build registers (StoredTypeHasScriptID), for the writer as for the
//   reader: write with the engine's class registry set up.
// - Engine objects are added with AddObject(object, pathID): their current
//   type tree is generated and their fields written with reference
//   conversion (transfer flag kReadWriteFromSerializedFile), through the
//   resolver installed by the persistent manager (ReferenceResolution.h),
//   which names files of other objects through AddExternalReference while
//   this writer is its active write target.
// - One thread at a time.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileFormat.h"
#include "Runtime/Persistence/Transfer/SerializeUtility.h"
#include "Runtime/Persistence/TypeTrees/TypeTree.h"

class SerializedFileWriter
{
public:
    // Big-endian files are for tests and tools that target such readers;
    // the engine's own data is little-endian.
    explicit SerializedFileWriter(bool bigEndian = false);

    static constexpr uint32_t kNoType = 0xFFFFFFFFu;

    // Appends a type record with a copy of `tree`; the index objects name it
    // by. An equal record (class, script index, ids, equal tree) already
    // added gives its index instead. A malformed tree (one the reader would
    // refuse) is reported and gives kNoType, which AddObject refuses.
    uint32_t AddType(int32_t classID, const TypeTree& tree, int16_t scriptTypeIndex = -1,
                     const uint32_t* scriptID = nullptr, const uint32_t* oldTypeHash = nullptr,
                     bool isStripped = false);
    // The index of the script reference, appended when new.
    int16_t AddScriptReference(const LocalSerializedObjectIdentifier& script);
    // The file id (1-based) of the external file, appended when no external
    // reference with that path name exists yet.
    int32_t AddExternalReference(const ExternalReference& reference);

    // False (reported) for a path id that is not positive or already added,
    // a type index that was not added, or data beyond 4 GiB.
    bool AddObject(int64_t pathID, uint32_t typeIndex, const void* data, size_t size);

    // Generates the object's current type tree (with the write flags) and
    // writes its fields. False when AddObject refuses it.
    template <class ObjectT>
    bool AddObject(ObjectT& object, int64_t pathID, int16_t scriptTypeIndex = -1);

    // The whole file; false (reported) when it would pass the 32-bit sizes
    // of the format.
    bool WriteToMemory(dynamic_array<uint8_t>& out) const;
    // Writes the file through the file-system front.
    bool WriteToFile(const core::string& path) const;

    bool IsBigEndian() const { return m_BigEndian; }
    // Without stored type trees (the file's type-tree flag 0) a reader uses
    // the current class layouts, checked by their layout hashes. On by default.
    void SetStoresTypeTrees(bool stores) { m_StoresTypeTrees = stores; }
    size_t GetObjectCount() const { return m_Objects.size(); }
    size_t GetTypeCount() const { return m_Types.size(); }

private:
    struct TypeRecordData
    {
        int32_t classID = -1;
        bool isStripped = false;
        int16_t scriptTypeIndex = -1;
        uint32_t scriptID[4] = {0, 0, 0, 0};
        uint32_t oldTypeHash[4] = {0, 0, 0, 0};
        TypeTree tree{kMemTypeTree};
    };
    struct ObjectData
    {
        uint32_t typeIndex = 0;
        dynamic_array<uint8_t> bytes = dynamic_array<uint8_t>(kMemSerialization);
    };

    void WriteMetadata(dynamic_array<uint8_t>& out, const std::vector<uint32_t>& byteStarts) const;
    uint32_t TransferFlags() const;

    bool m_BigEndian;
    bool m_StoresTypeTrees = true;
    std::vector<TypeRecordData> m_Types;
    std::map<int64_t, ObjectData> m_Objects;
    dynamic_array<LocalSerializedObjectIdentifier> m_ScriptReferences =
        dynamic_array<LocalSerializedObjectIdentifier>(kMemSerialization);
    std::vector<ExternalReference> m_Externals;
};

template <class ObjectT>
bool SerializedFileWriter::AddObject(ObjectT& object, int64_t pathID, int16_t scriptTypeIndex)
{
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(object, tree, TransferFlags());
    const TypeRecord* type = object.GetType();
    const uint32_t typeIndex = AddType(type != nullptr ? type->classId : -1, tree, scriptTypeIndex);

    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter cacher(bytes);
    BinaryWriteTransfer transfer(TransferFlags());
    transfer.SetCacheWriter(cacher);
    object.VirtualTransfer(transfer);
    if (!transfer.FinishWriting())
    {
        ErrorString("Error while writing serialized data.");
        return false;
    }
    return AddObject(pathID, typeIndex, bytes.data(), bytes.size());
}
