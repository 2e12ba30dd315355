// SerializedObjectFile: life cycle, header, queries, class remapping and the
// class-independent steps of object reads. The metadata block itself is
// parsed in SerializedFileMetadata.cpp.

#include "Runtime/Persistence/SerializedFile/SerializedObjectFile.h"

#include <algorithm>
#include <map>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileMetadata.h"

// m_Swap is set when the file is big-endian, which means "differs from this machine" only on a
// little-endian one.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the swap flag assumes a little-endian machine");

void TypeTreeDeleter::operator()(TypeTree* tree) const
{
    // The label must be the one MakeOwnedTypeTree allocates with.
    OMBRA_DELETE(tree, kMemTypeTree);
}

OwnedTypeTree MakeOwnedTypeTree()
{
    // The label appears twice: once for the memory of the TypeTree object itself, once as the
    // constructor argument.
    return OwnedTypeTree(OMBRA_NEW(TypeTree, kMemTypeTree)(kMemTypeTree));
}

void ResourceImageGroup::Free()
{
    // The loop variable is a reference to the slot, so the reset reaches the array and a second
    // Free does not delete the same image again.
    for (ResourceImage*& image : images)
    {
        OMBRA_DELETE(image, kMemResource);
        image = nullptr;
    }
}

// --- format helpers ----------------------------------------------------------------------

SerializedFileHeader DecodeSerializedFileHeader(const uint8_t bytes[kSerializedFileHeaderSize])
{
    // Header words are big-endian whatever the endianness byte says, since that byte covers only
    // what follows the header: 00 00 01 20 reads as 288. Each byte is widened to uint32_t before
    // the shift, because a byte of 0x80 or more shifted by 24 would not fit a signed int.
    auto word = [bytes](int at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
               uint32_t(bytes[at + 3]);
    };
    SerializedFileHeader header;
    header.metadataSize = word(0);
    header.fileSize = word(4);
    header.version = word(8);
    header.dataOffset = word(12);
    header.endianness = bytes[16];
    return header;
}

void EncodeSerializedFileHeader(const SerializedFileHeader& header, uint8_t bytes[kSerializedFileHeaderSize])
{
    auto put = [bytes](int at, uint32_t value) {
        bytes[at] = uint8_t(value >> 24);
        bytes[at + 1] = uint8_t(value >> 16);
        bytes[at + 2] = uint8_t(value >> 8);
        bytes[at + 3] = uint8_t(value);
    };
    put(0, header.metadataSize);
    put(4, header.fileSize);
    put(8, header.version);
    put(12, header.dataOffset);
    bytes[16] = header.endianness;
    // The bytes after the endianness byte are unused; the decoder skips them, and zeros keep the
    // output repeatable.
    bytes[17] = bytes[18] = bytes[19] = 0;
}

bool StoredTypeHasScriptID(int32_t classID)
{
    // A class the registry does not know also counts as having a script id. The answer decides
    // whether four more words are present in a type record, so registering or removing a class
    // changes how its records are laid out.
    return classID == kQuarnBehaviourClassID || FindTypeByClassID(classID) == nullptr;
}

int32_t RemapSerializedClassID(int32_t classID)
{
    // The remap list expands to one case per pair, so listing a source id twice does not compile.
    // The mapping is a single step: a result that is itself a source id is not mapped again.
    switch (classID)
    {
#define OMBRA_REMAP_CASE(from, to) \
    case from: return to;
        OMBRA_SERIALIZED_CLASS_REMAPS(OMBRA_REMAP_CASE)
#undef OMBRA_REMAP_CASE
    default: return classID;
    }
}

// --- life cycle --------------------------------------------------------------------------

SerializedObjectFile::SerializedObjectFile() = default;

SerializedObjectFile::~SerializedObjectFile()
{
    // The file owns its cacher and resource images. A cacher given to InitWithCacher must
    // therefore be allocated under kMemFile and must not be deleted by the caller.
    OMBRA_DELETE(m_Cacher, kMemFile);
    m_Cacher = nullptr;
    m_ResourceImages.Free();
}

SerializedObjectFile* SerializedObjectFile::Create()
{
    return OMBRA_NEW(SerializedObjectFile, kMemSerialization)();
}

void SerializedObjectFile::Destroy(SerializedObjectFile* file)
{
    // Destruction and freeing are separate steps here, and the label has to match the one in
    // Create.
    file->~SerializedObjectFile();
    FreeObjectMemory(file, kMemSerialization);
}

void SerializedObjectFile::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes the other threads' earlier writes to the file visible before
    // it is destroyed.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        Destroy(this);
}

SerializedFileLoadResult SerializedObjectFile::Init(const core::string& path, ResourceImageGroup&& resourceImages,
                                                    uint32_t cacheSize, uint32_t options, uint64_t offset,
                                                    int64_t length)
{
    CacheReaderBase* cacher = OMBRA_NEW(FileCacherRead, kMemFile)(path.c_str(), cacheSize);
    return InitWithCacher(cacher, std::move(resourceImages), options, offset, length);
}

SerializedFileLoadResult SerializedObjectFile::InitWithCacher(CacheReaderBase* cacher,
                                                              ResourceImageGroup&& resourceImages, uint32_t options,
                                                              uint64_t offset, int64_t length)
{
    AssertMsg(m_Cacher == nullptr, "SerializedObjectFile::Init may only be called once per file.");
    m_Offset = offset;
    // Stored before anything can fail, so the destructor also frees the cacher of a file that
    // turns out to be invalid.
    m_Cacher = cacher;
    const uint64_t cacherLength = cacher->GetLength();
    // The comparison keeps the unsigned subtraction from wrapping. With a source of 1000 bytes and
    // offset 200, a length of 900 is cut to 800 and a negative length means all 800; offset 1200
    // leaves 0, which the header check then refuses.
    const uint64_t available = offset < cacherLength ? cacherLength - offset : 0;
    m_Length = length < 0 ? available : std::min<uint64_t>(uint64_t(length), available);
    m_ResourceImages = std::move(resourceImages);
    m_Options = options | kSerializedFileReadOption;
    // Provisional: once the header checks pass, the file's own endianness byte replaces this
    // value.
    m_Swap = (options & kSerializedFileSwapOption) != 0;
    return ReadHeaderAndMetadata();
}

core::string SerializedObjectFile::GetPathName() const
{
    return m_Cacher != nullptr ? m_Cacher->GetSourceName() : core::string();
}

// --- header ------------------------------------------------------------------------------

SerializedFileLoadResult SerializedObjectFile::ReadHeaderAndMetadata()
{
    // Steps run from cheap to costly: header, bounds, endianness, then the block. Each relies on
    // the one before, and offsets inside the file are relative to m_Offset because the file may
    // sit within a larger container.
    if (m_Length < kSerializedFileHeaderSize)
        return kSerializedFileInvalid;
    uint8_t bytes[kSerializedFileHeaderSize];
    m_Cacher->ReadUncached(bytes, m_Offset, kSerializedFileHeaderSize);
    m_Header = DecodeSerializedFileHeader(bytes);

    if (m_Header.metadataSize == 0xFFFFFFFFu || m_Header.version == 1)
        return kSerializedFileInvalid;
    if (m_Header.version > kNewestSerializedFileVersion)
        return kSerializedFileTooNew;
    m_Version = m_Header.version;

    uint64_t metadataStart = 0;
    uint64_t metadataLength = 0;
    uint8_t endianness = 0;
    if (m_Version >= kMetadataAfterHeaderVersion)
    {
        // The file may be shorter than the range it was given, but not longer, and its data must
        // start inside it.
        if (m_Header.dataOffset > m_Header.fileSize || m_Header.fileSize > m_Length || m_Header.fileSize == 0 ||
            m_Header.fileSize == 0xFFFFFFFFu)
            return kSerializedFileInvalid;
        // The block must lie inside the file before anything is allocated for it.
        if (uint64_t(kSerializedFileHeaderSize) + m_Header.metadataSize > m_Header.fileSize)
            return kSerializedFileInvalid;
        endianness = m_Header.endianness;
        metadataStart = kSerializedFileHeaderSize;
        metadataLength = m_Header.metadataSize;
        m_DataEnd = m_Header.fileSize;
    }
    else
    {
        // In this older layout the metadata block is at the end of the file and its first byte is
        // the endianness. Being non-zero in size makes that byte readable and keeps the length
        // below from wrapping.
        if (m_Header.metadataSize == 0 || m_Header.fileSize < m_Header.metadataSize || m_Header.fileSize > m_Length)
            return kSerializedFileInvalid;
        // With fileSize 1000 and metadataSize 100, the endianness byte is at 900, the 99 bytes of
        // metadata start at 901, and object data ends at 900.
        const uint64_t blockStart = uint64_t(m_Header.fileSize) - m_Header.metadataSize;
        m_Cacher->ReadUncached(&endianness, m_Offset + blockStart, 1);
        metadataStart = blockStart + 1;
        metadataLength = m_Header.metadataSize - 1;
        // Object positions in this layout count from the start of the file, so the base added to
        // them must be zero.
        m_Header.dataOffset = 0;
        m_DataEnd = blockStart;
    }
    // Both layouts meet here; any value above the big-endian marker is refused rather than treated
    // as a byte order.
    if (endianness > kBigEndianFile)
        return kSerializedFileInvalid;
    m_Swap = endianness == kBigEndianFile;

    dynamic_array<uint8_t> block(kMemTempAlloc);
    block.resize_uninitialized(size_t(metadataLength));
    if (metadataLength != 0)
        m_Cacher->ReadUncached(block.data(), m_Offset + metadataStart, metadataLength);
    // The parser fills this object's tables directly, so version, swap flag and data end are set
    // beforehand. After a failed Parse the tables may be half filled.
    SerializedFileMetadataParser parser(*this, block.data(), block.size());
    if (!parser.Parse())
        return kSerializedFileInvalid;
    RemapClasses();
    return kSerializedFileLoaded;
}

// --- queries -----------------------------------------------------------------------------

const ObjectEntry* SerializedObjectFile::FindObject(int64_t pathID) const
{
    // The binary search needs m_Objects in ascending path-id order. Among ids 2, 5 and 9, a search
    // for 6 stops at 9, so the id is compared again before the entry counts as found.
    const ObjectEntry* found = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                                                [](const ObjectEntry& entry, int64_t id) { return entry.pathID < id; });
    return found != m_Objects.end() && found->pathID == pathID ? found : nullptr;
}

const TypeRecord* SerializedObjectFile::GetType(int64_t pathID) const
{
    const ObjectEntry* entry = FindObject(pathID);
    // Null has two meanings here: the file lacks the object, or its class has no type record in
    // this build.
    return entry != nullptr ? m_Types[entry->typeIndex].type : nullptr;
}

const TypeRecord* SerializedObjectFile::GetTypeOfExisting(int64_t pathID) const
{
    const ObjectEntry* entry = FindObject(pathID);
    AssertMsg(entry != nullptr, "GetTypeOfExisting needs a path id the file holds: test IsAvailable first.");
    return entry != nullptr ? m_Types[entry->typeIndex].type : nullptr;
}

void SerializedObjectFile::GetAllPathIDs(dynamic_array<int64_t>& out) const
{
    // Ids are appended after whatever out already holds. Objects whose class is unknown, abstract
    // or without a factory are left out, so the number added can be below the object count.
    out.reserve(out.size() + m_Objects.size());
    for (const ObjectEntry& entry : m_Objects)
    {
        const TypeRecord* type = m_Types[entry.typeIndex].type;
        if (type != nullptr && type->factory != nullptr && !type->isAbstract)
            out.push_back(entry.pathID);
    }
}

bool SerializedObjectFile::GetProduceData(int64_t pathID, const TypeRecord*& type,
                                          LocalSerializedObjectIdentifier& script, MemoryLabel& label) const
{
    // When the object is absent the outputs are left untouched. True does not promise a usable
    // type: it is null for an unknown class.
    const ObjectEntry* entry = FindObject(pathID);
    if (entry == nullptr)
        return false;
    const SerializedTypeEntry& typeEntry = m_Types[entry->typeIndex];
    type = typeEntry.type;
    if (typeEntry.scriptTypeIndex >= 0)
        script = m_ScriptReferences[size_t(typeEntry.scriptTypeIndex)];
    else
        script = LocalSerializedObjectIdentifier{-1, 0};
    label = m_ObjectLabel;
    return true;
}

void SerializedObjectFile::PlanRead(const ObjectEntry& entry, SerializedReadMode mode, ReadPlan& plan)
{
    plan.entry = &entry;
    plan.type = &m_Types[entry.typeIndex];
    // Reference conversion is requested for every read, swapping only for files of the other byte
    // order.
    plan.flags = m_Options | (m_Swap ? (kSwapEndianess | kReadWriteFromSerializedFile) : kReadWriteFromSerializedFile);
    if (mode == kReadForPersistentManager)
        plan.flags |= kThreadedSerialization;
    // Only the container offset is added, so byteStart must already count from the start of the
    // file, unlike the positions the writer stores, which count from the data offset.
    plan.position = uint64_t(entry.byteStart) + m_Offset;
    // The checked read follows the stored tree, so without one it is never chosen, whatever the
    // layout state.
    plan.useCheckedRead = plan.type->tree != nullptr && plan.type->layoutState != kLayoutMatches;
}

// --- class remapping ---------------------------------------------------------------------

namespace
{
bool NamesDefaultResources(const ExternalReference& file)
{
    // Either match is enough: the guid, or the path name compared without regard to case.
    const bool defaultGUID = std::equal(std::begin(file.guid), std::end(file.guid), std::begin(kDefaultResourcesGUID));
    return defaultGUID || StrICmp(file.pathName.c_str(), kDefaultResourcesPath) == 0;
}
}  // namespace

void SerializedObjectFile::RemapClasses()
{
    // A remapped class never matches its source entry's class, so its variant
    // is always new; one per (source entry, new class) is made, and every
    // object of a remapped class shares it instead of getting a copy of the
    // stored tree each.
    std::map<std::pair<uint32_t, int32_t>, uint32_t> variants;
    auto moveTo = [&](ObjectEntry& object, int32_t classID) {
        const auto key = std::make_pair(object.typeIndex, classID);
        auto found = variants.find(key);
        if (found == variants.end())
        {
            // Read before AppendVariant, which grows m_Types and may move its entries. The script
            // index passed is -1, so the new entry names no script.
            const bool stripped = m_Types[object.typeIndex].isStripped;
            const uint32_t index =
                SerializedFileMetadataParser::AppendVariant(*this, classID, stripped, -1, int(object.typeIndex));
            found = variants.emplace(key, index).first;
        }
        object.typeIndex = found->second;
    };

    for (ObjectEntry& object : m_Objects)
    {
        // This reference may dangle once moveTo has appended an entry, so nothing may read it
        // after that call.
        const SerializedTypeEntry& entry = m_Types[object.typeIndex];
        // For this class the script decides, not the class id: only objects that use the one
        // built-in script from the default resources move to the replacement class. All others
        // keep their entry and skip the general remap.
        if (entry.classID == kQuarnBehaviourClassID)
        {
            if (entry.scriptTypeIndex < 0)
                continue;
            const LocalSerializedObjectIdentifier& script = m_ScriptReferences[size_t(entry.scriptTypeIndex)];
            // File ids are 1-based, so id 1 is m_Externals[0]; anything lower names no external
            // file and must not reach the subtraction.
            if (script.localSerializedFileIndex < 1)
                continue;
            const ExternalReference& file = m_Externals[size_t(script.localSerializedFileIndex - 1)];
            if (NamesDefaultResources(file) && script.localIdentifierInFile == kBuiltinScriptLocalIdentifier)
                moveTo(object, kBuiltinScriptReplacementClassID);
            continue;
        }
        const int32_t remapped = RemapSerializedClassID(entry.classID);
        if (remapped != entry.classID)
            moveTo(object, remapped);
    }
}
