/*
 * Collects types, objects and references in memory, then lays them out as header, metadata block
 * and object data. The Add calls return the indices that later records store, so a type must be
 * added before the objects that name it. WriteToMemory works out the object positions first
 * because the metadata records them, then uses the metadata's size to place the data, and fills
 * the buffer last. WriteToFile sends that same buffer to disk; neither call changes what was
 * collected.
 */
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"

#include <cstring>

#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/Utilities/WholeFileUtilities.h"
#include "Runtime/Persistence/SerializedFile/MetadataStream.h"

namespace
{
constexpr uint64_t kObjectAlignment = 16;
constexpr uint64_t kMaxFileSize = 0xFFFFFFFEu;  // 0xFFFFFFFF marks an invalid file

// Rounds up by integer division: 33 with alignment 16 gives 48 / 16 * 16 = 48, while 32 stays 32
// and 0 stays 0. The 64-bit type keeps sums near the 4 GiB limit from wrapping before they are
// checked.
uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

bool SameWords(const uint32_t a[4], const uint32_t b[4])
{
    // The size is spelled out because array parameters are really pointers, so sizeof(a) would
    // give the size of a pointer.
    return std::memcmp(a, b, 4 * sizeof(uint32_t)) == 0;
}

// Type trees compare equal without their array flags and levels; written
// records must match node for node and name for name.
bool SameStoredTree(const TypeTree& a, const TypeTree& b)
{
    // Empty trees have no storage: memcmp must not be handed their null data.
    const auto sameBytes = [](const void* x, const void* y, std::size_t size) {
        return size == 0 || std::memcmp(x, y, size) == 0;
    };
    // The counts and sizes are compared first, so the byte comparisons cannot run past the shorter
    // tree.
    return a.GetNodeCount() == b.GetNodeCount() && a.GetStringBuffer().size() == b.GetStringBuffer().size() &&
           sameBytes(a.GetNodes().data(), b.GetNodes().data(), a.GetNodeCount() * sizeof(TypeTreeNode)) &&
           sameBytes(a.GetStringBuffer().data(), b.GetStringBuffer().data(), a.GetStringBuffer().size());
}
}  // namespace

SerializedFileWriter::SerializedFileWriter(bool bigEndian) : m_BigEndian(bigEndian) {}

uint32_t SerializedFileWriter::TransferFlags() const
{
    // AddObject uses these flags both to generate the type tree and to write the fields, which
    // keeps the stored tree in step with the bytes it describes.
    return kReadWriteFromSerializedFile | (m_BigEndian ? uint32_t(kSwapEndianess) : 0u);
}

uint32_t SerializedFileWriter::AddType(int32_t classID, const TypeTree& tree, int16_t scriptTypeIndex,
                                       const uint32_t* scriptID, const uint32_t* oldTypeHash, bool isStripped)
{
    static const uint32_t kZero[4] = {0, 0, 0, 0};
    if (!IsTypeTreeWellFormed(tree))
    {
        ErrorString(Format("Serialized file writer: the type tree of class %d is malformed.", classID));
        return kNoType;
    }
    // An omitted id becomes four zero words, so passing null and passing explicit zeros find the
    // same record.
    scriptID = scriptID != nullptr ? scriptID : kZero;
    oldTypeHash = oldTypeHash != nullptr ? oldTypeHash : kZero;
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const TypeRecordData& type = m_Types[i];
        // Every stored field takes part: the same class and tree added once stripped and once not
        // gives two records. Records are only appended, so an index handed out earlier stays
        // valid.
        if (type.classID == classID && type.isStripped == isStripped && type.scriptTypeIndex == scriptTypeIndex &&
            SameWords(type.scriptID, scriptID) && SameWords(type.oldTypeHash, oldTypeHash) &&
            SameStoredTree(type.tree, tree))
            return uint32_t(i);
    }
    TypeRecordData& type = m_Types.emplace_back();
    type.classID = classID;
    type.isStripped = isStripped;
    type.scriptTypeIndex = scriptTypeIndex;
    std::memcpy(type.scriptID, scriptID, sizeof(type.scriptID));
    std::memcpy(type.oldTypeHash, oldTypeHash, sizeof(type.oldTypeHash));
    type.tree = tree;
    return uint32_t(m_Types.size() - 1);
}

int16_t SerializedFileWriter::AddScriptReference(const LocalSerializedObjectIdentifier& script)
{
    for (size_t i = 0; i < m_ScriptReferences.size(); ++i)
    {
        if (m_ScriptReferences[i] == script)
            return int16_t(i);
    }
    // The index is an int16_t, with -1 used for no script. Testing before the append makes 32766
    // the highest index within the limit.
    AssertMsg(m_ScriptReferences.size() < size_t(INT16_MAX), "A serialized file names at most 32767 scripts.");
    m_ScriptReferences.push_back(script);
    return int16_t(m_ScriptReferences.size() - 1);
}

int32_t SerializedFileWriter::AddExternalReference(const ExternalReference& reference)
{
    for (size_t i = 0; i < m_Externals.size(); ++i)
    {
        // Only the path name decides. A later reference with the same path but another guid or
        // type gets the first one's id, and its own values are dropped.
        if (m_Externals[i].pathName == reference.pathName)
            return int32_t(i + 1);
    }
    m_Externals.push_back(reference);
    // The size after the append is already the 1-based id: the third file gets 3. RemapClasses
    // subtracts the 1 again when it looks a file up.
    return int32_t(m_Externals.size());
}

bool SerializedFileWriter::AddObject(int64_t pathID, uint32_t typeIndex, const void* data, size_t size)
{
    if (pathID <= 0 || m_Objects.count(pathID) != 0)
    {
        ErrorString(
            Format("Serialized file writer: path id %lld is not positive or is already used.", (long long)pathID));
        return false;
    }
    // This range test also refuses kNoType, so the result of a failed AddType can be passed on and
    // is reported here.
    if (typeIndex >= m_Types.size() || size > kMaxFileSize)
    {
        ErrorString(
            Format("Serialized file writer: object %lld has no valid type or is too large.", (long long)pathID));
        return false;
    }
    // The map entry is created only after all checks, so a refused call leaves no empty object
    // behind to be written.
    ObjectData& object = m_Objects[pathID];
    object.typeIndex = typeIndex;
    object.bytes.resize_uninitialized(size);
    // An object without bytes is allowed and may come with null data, which memcpy must not be
    // given.
    if (size != 0)
        std::memcpy(object.bytes.data(), data, size);
    return true;
}

// --- output ------------------------------------------------------------------------------

void SerializedFileWriter::WriteMetadata(dynamic_array<uint8_t>& out, const std::vector<uint32_t>& byteStarts) const
{
    MetadataWriter meta(out, m_BigEndian);
    meta.WriteString(core::string(kSerializedFileVersionString));
    meta.Write<uint32_t>(uint32_t(kBuildTargetPlatform));
    meta.Write<uint8_t>(m_StoresTypeTrees ? 1 : 0);  // whether the type records carry their trees

    meta.Write<int32_t>(int32_t(m_Types.size()));
    for (const TypeRecordData& type : m_Types)
    {
        meta.Write<int32_t>(type.classID);
        meta.Write<uint8_t>(type.isStripped ? 1 : 0);
        meta.Write<int16_t>(type.scriptTypeIndex);
        // The reader has to take the same branch for this class; otherwise it would be 16 bytes
        // off for the rest of the block.
        if (StoredTypeHasScriptID(type.classID))
            meta.WriteWords4(type.scriptID);
        meta.WriteWords4(type.oldTypeHash);
        if (m_StoresTypeTrees)
            WriteTypeTree(type.tree, meta.Buffer(), m_BigEndian);
    }

    meta.Write<uint32_t>(uint32_t(m_Objects.size()));
    // This counter pairs objects with positions only because WriteToMemory filled byteStarts by
    // walking the same map, in the same ascending order.
    size_t index = 0;
    for (const auto& [pathID, object] : m_Objects)
    {
        meta.Align();
        meta.Write<int64_t>(pathID);
        meta.Write<uint32_t>(byteStarts[index++]);
        meta.Write<uint32_t>(uint32_t(object.bytes.size()));
        meta.Write<uint32_t>(object.typeIndex);
    }

    meta.Write<int32_t>(int32_t(m_ScriptReferences.size()));
    for (const LocalSerializedObjectIdentifier& script : m_ScriptReferences)
    {
        meta.Write<int32_t>(script.localSerializedFileIndex);
        meta.Align();
        meta.Write<int64_t>(script.localIdentifierInFile);
    }

    meta.Write<int32_t>(int32_t(m_Externals.size()));
    for (const ExternalReference& external : m_Externals)
    {
        meta.WriteString(core::string());
        meta.WriteWords4(external.guid);
        meta.Write<int32_t>(external.type);
        meta.WriteString(external.pathName);
    }
    meta.WriteString(core::string());
}

bool SerializedFileWriter::WriteToMemory(dynamic_array<uint8_t>& out) const
{
    // Object positions relative to the data offset.
    std::vector<uint32_t> byteStarts;
    byteStarts.reserve(m_Objects.size());
    uint64_t dataSize = 0;
    for (const auto& entry : m_Objects)
    {
        // Objects of 20, 0 and 5 bytes start at 0, 32 and 32, and dataSize ends at 37; the last
        // object gets no padding after it.
        dataSize = AlignUp(dataSize, kObjectAlignment);
        // Stopping early leaves byteStarts shorter than m_Objects, which the code below takes as
        // the sign of overflow. It also keeps the cast to 32 bits from cutting off a position.
        if (dataSize > kMaxFileSize)
            break;
        byteStarts.push_back(uint32_t(dataSize));
        dataSize += entry.second.bytes.size();
    }

    dynamic_array<uint8_t> metadata(kMemTempAlloc);
    if (byteStarts.size() == m_Objects.size())
        WriteMetadata(metadata, byteStarts);
    const uint64_t dataOffset = AlignUp(kSerializedFileHeaderSize + uint64_t(metadata.size()), kObjectAlignment);
    const uint64_t fileSize = dataOffset + dataSize;
    // Tested before the sizes are narrowed into the header, and before out is touched, so a
    // failure leaves the caller's buffer as it was.
    if (byteStarts.size() != m_Objects.size() || fileSize > kMaxFileSize)
    {
        ErrorString("Serialized file writer: the file would exceed the 4 GiB the format can address.");
        return false;
    }

    SerializedFileHeader header;
    header.metadataSize = uint32_t(metadata.size());
    header.fileSize = uint32_t(fileSize);
    header.version = kSerializedFileFormatVersion;
    header.dataOffset = uint32_t(dataOffset);
    header.endianness = m_BigEndian ? kBigEndianFile : kLittleEndianFile;

    out.clear();
    // Zero filling gives the alignment gaps a fixed content, so equal input gives equal files.
    out.resize_initialized(size_t(fileSize), 0);
    EncodeSerializedFileHeader(header, out.data());
    if (!metadata.empty())
        std::memcpy(out.data() + kSerializedFileHeaderSize, metadata.data(), metadata.size());
    size_t index = 0;
    for (const auto& entry : m_Objects)
    {
        const dynamic_array<uint8_t>& bytes = entry.second.bytes;
        if (!bytes.empty())
            std::memcpy(out.data() + dataOffset + byteStarts[index], bytes.data(), bytes.size());
        ++index;
    }
    return true;
}

bool SerializedFileWriter::WriteToFile(const core::string& path) const
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // WriteToMemory has already reported the reason, so no second message is added.
    if (!WriteToMemory(bytes))
        return false;
    if (!WriteBytesToFile(bytes.data(), bytes.size(), path))
    {
        ErrorString(Format("Serialized file writer: could not write '%s'.", path.c_str()));
        return false;
    }
    return true;
}
