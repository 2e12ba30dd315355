// The metadata block of a serialized file, field by field (the order is in
// SerializedFileFormat.h). Every count is checked against the bytes left
// before it sizes a table, every index against its table after the block is
// read, and the block must be consumed exactly.
//
// Sections: head, types, objects (with the checks of files below version
// 17), script references, externals, final checks, variants.

#include "Runtime/Persistence/SerializedFile/SerializedFileMetadata.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"

namespace
{
// Versions at which fields appear or change.
constexpr uint32_t kVersionStringVersion = 7;
constexpr uint32_t kTargetPlatformVersion = 8;
constexpr uint32_t kTypeTreeFlagVersion = 13;
constexpr uint32_t kScriptIDVersion = 13;
constexpr uint32_t kLastSkippedWordVersion = 13;
constexpr uint32_t kWidePathIDVersion = 14;
constexpr uint32_t kStrippedFlagVersion = 16;
constexpr uint32_t kTypeIndexVersion = 16;
constexpr uint32_t kTypeScriptIndexVersion = 17;
constexpr uint32_t kScriptReferencesVersion = 11;
constexpr uint32_t kLastScriptExtractionVersion = 10;
constexpr uint32_t kExternalGUIDVersion = 5;
constexpr uint32_t kExternalTextVersion = 6;

constexpr const char* kScriptFieldName = "m_Script";

// A null result means that this build has no class for the id. The id -1, to which ReadTypes
// reduces negative ids below version 16, gives null without a lookup.
const TypeRecord* TypeOfClassID(int32_t classID)
{
    return classID == -1 ? nullptr : FindTypeByClassID(classID);
}

bool IsAllZero(const uint32_t words[4])
{
    return (words[0] | words[1] | words[2] | words[3]) == 0;
}

// The byte offset of the "m_Script" field of a script component whose
// stored tree is `tree`: the sizes of the fields before it, aligned where
// they ask for it. False when a field before it varies in size or there is
// no such field.
bool FindScriptFieldOffset(const TypeTree& tree, uint64_t& offset)
{
    offset = 0;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        if (std::strcmp(child.Name(), kScriptFieldName) == 0)
            return true;
        if (child.ByteSize() < 0)
            return false;
        offset += uint64_t(child.ByteSize());
        // The padding follows the field that asks for it, so it moves the next field: an offset of
        // 13 becomes 16, while 16 stays 16.
        if ((child.GetNode().m_MetaFlag & kAlignBytesFlag) != 0)
            offset = (offset + 3) & ~uint64_t(3);
    }
    return false;
}
}  // namespace

// m_In copies the swap flag, while ReadTypes and ExtractScript read m_File.m_Swap directly. The
// flag must therefore be settled before construction and stay unchanged until Parse returns, or
// the two would disagree.
SerializedFileMetadataParser::SerializedFileMetadataParser(SerializedObjectFile& file, const uint8_t* block,
                                                           size_t size)
    : m_File(file), m_In(block, block + size, file.m_Swap), m_Version(file.m_Version)
{
}

// Reads the sections in their stored order and fills the tables of m_File as it goes. After a
// false result those tables may hold part of the data, so the file must not be used.
bool SerializedFileMetadataParser::Parse()
{
    if (!ReadHead() || !ReadTypes())
        return false;
    if (m_Version >= kVersionStringVersion && m_Version <= kLastSkippedWordVersion)
        m_In.Skip(4);
    // The engine version is checked only once the objects are known, because a file without
    // objects passes whatever its version string says.
    if (!ReadObjects() || !CheckEngineVersion())
        return false;
    // For version 10 and below there is no such section: ExtractScript has already filled the
    // script table while the objects were read.
    if (m_Version >= kScriptReferencesVersion && !ReadScriptReferences())
        return false;
    if (!ReadExternals())
        return false;
    // The string is dropped, but it has to be consumed for the AtEnd test below to hold.
    if (m_Version >= kExternalGUIDVersion)
        m_In.ReadString();
    // The index checks come last because type entries point into the script table and script
    // references point into the externals, and both are stored after the types.
    return !m_In.Failed() && m_In.AtEnd() && CheckIndices();
}

// --- head --------------------------------------------------------------------------------

bool SerializedFileMetadataParser::ReadHead()
{
    if (m_Version >= kVersionStringVersion)
        m_File.m_EngineVersion = m_In.ReadString();
    if (m_Version >= kTargetPlatformVersion)
    {
        const int32_t target = int32_t(m_In.Read<uint32_t>());
        // Tested before the comparison, so that a truncated block, which reads as zero, is not
        // reported as a file for another platform.
        if (m_In.Failed())
            return false;
        m_File.m_TargetPlatform = target;
        if (target != kBuildTargetPlatform)
        {
            ErrorString(Format("The file can not be loaded because it was created for another build target that is "
                               "not compatible with this platform.\nPlease make sure to build AssetBundles using the "
                               "build target platform that it is used by.\nFile's Build target is: %d\n",
                               target));
            return false;
        }
    }
    // Files below version 13 store no flag and are read as having a type tree in each type record.
    m_File.m_HasTypeTrees = m_Version >= kTypeTreeFlagVersion ? m_In.Read<uint8_t>() != 0 : true;
    return !m_In.Failed();
}

// --- types -------------------------------------------------------------------------------

bool SerializedFileMetadataParser::ReadTypes()
{
    const int32_t count = m_In.Read<int32_t>();
    // Every record holds at least its 4-byte class id.
    if (!m_In.HasRoomFor(count, sizeof(int32_t)))
        return false;
    m_File.m_Types.resize(size_t(count));
    // m_EntrySeen runs parallel to m_Types and marks the entries that an object has already
    // claimed in ReadObjects. Variant extends both together.
    m_EntrySeen.assign(size_t(count), false);

    for (int32_t i = 0; i < count; ++i)
    {
        SerializedTypeEntry& entry = m_File.m_Types[size_t(i)];
        int32_t classID = m_In.Read<int32_t>();
        if (m_Version >= kStrippedFlagVersion)
            entry.isStripped = m_In.Read<uint8_t>() != 0;
        if (m_Version >= kTypeScriptIndexVersion)
            entry.scriptTypeIndex = m_In.Read<int16_t>();
        if (m_Version >= kScriptIDVersion)
        {
            // Nothing in the record says whether a script id follows; the class id alone decides.
            // A rule that differed from the writer's would shift every field after this one.
            if (StoredTypeHasScriptID(classID))
                m_In.ReadWords4(entry.scriptID);
            m_In.ReadWords4(entry.oldTypeHash);
        }
        if (m_In.Failed())
            return false;
        if (m_File.m_HasTypeTrees)
        {
            entry.tree = MakeOwnedTypeTree();
            // The tree reader works directly on the cursor of m_In and leaves it behind the tree,
            // where the next type record starts.
            if (!ReadTypeTree(*entry.tree, m_In.Cursor(), m_In.End(), int(m_Version), m_File.m_Swap))
                return false;
        }
        if (m_Version < kStrippedFlagVersion)
        {
            if (classID < 0)
                classID = -1;
            entry.isStripped = false;
            entry.scriptTypeIndex = -1;
            // Objects below version 16 look their type up here by class id. If two records share a
            // class id, the later one wins.
            m_ClassIDToIndex[classID] = uint32_t(i);
        }
        entry.classID = classID;
        entry.type = TypeOfClassID(classID);
        // Index builds its key from the class id, stripped flag and script index, so all three
        // must be final by now. A later change to any of them has to go through Rekey.
        Index(uint32_t(i));
    }
    return true;
}

// --- objects -----------------------------------------------------------------------------

bool SerializedFileMetadataParser::ReadObjectRecord(ObjectRecord& record)
{
    // From version 14 on, each record starts with padding to a multiple of 4: at position 21,
    // three bytes are skipped and the path id is read at 24.
    if (m_Version >= kWidePathIDVersion)
    {
        m_In.Align();
        record.pathID = m_In.Read<int64_t>();
    }
    else
    {
        record.pathID = m_In.Read<int32_t>();
    }
    record.byteStart = m_In.Read<uint32_t>();
    record.byteSize = m_In.Read<uint32_t>();
    // From version 16 on this is an index into the type table; before that it is a class id, which
    // ResolveOldType turns into an index.
    record.typeID = m_In.Read<uint32_t>();
    // Stored as 16 bits and sign-extended, so 0xFFFF becomes -1.
    if (m_Version <= 15)
        record.classID = int16_t(m_In.Read<uint16_t>());
    if (m_Version <= 10)
        m_In.Skip(2);
    if (m_Version >= 11 && m_Version <= 16)
        record.scriptIndex = m_In.Read<int16_t>();
    if (m_Version == 15 || m_Version == 16)
        record.stripped = m_In.Read<uint8_t>() != 0;
    return !m_In.Failed();
}

bool SerializedFileMetadataParser::ReadObjects()
{
    int32_t count = int32_t(m_In.Read<uint32_t>());
    if (count < 1)
        count = 0;
    // The smallest record of this version, alignment padding aside.
    size_t minimum = (m_Version >= kWidePathIDVersion ? 8 : 4) + 12;
    // These additions mirror the version tests in ReadObjectRecord and must change with them.
    // Version 15 gives 8 + 12 + 2 + 2 + 1 = 25 bytes, version 10 gives 4 + 12 + 2 + 2 = 20.
    minimum += m_Version <= 15 ? 2 : 0;
    minimum += m_Version <= 10 ? 2 : 0;
    minimum += m_Version >= 11 && m_Version <= 16 ? 2 : 0;
    minimum += m_Version == 15 || m_Version == 16 ? 1 : 0;
    if (!m_In.HasRoomFor(count, minimum))
        return false;
    m_File.m_Objects.reserve(size_t(count));

    for (int32_t i = 0; i < count; ++i)
    {
        ObjectRecord record;
        if (!ReadObjectRecord(record))
            return false;
        // Lookups binary-search the table: it must ascend strictly.
        if (!m_File.m_Objects.empty() && record.pathID <= m_File.m_Objects.back().pathID)
            return false;
        // Added in 64 bits, because a start near 4 GiB plus the data offset would wrap in 32 bits
        // and could then pass the range check.
        const uint64_t byteStart = uint64_t(record.byteStart) + m_File.m_Header.dataOffset;
        if (byteStart + record.byteSize > m_File.m_DataEnd)
            return false;

        uint32_t typeIndex = record.typeID;
        if (m_Version >= kTypeIndexVersion && typeIndex >= m_File.m_Types.size())
            return false;
        if (m_Version < kTypeIndexVersion && !ResolveOldType(record, typeIndex))
            return false;
        // Below version 17 the script index belongs to the object, but the rest of the reader
        // expects it in the type entry. Objects of one class with different scripts are therefore
        // spread over several entries.
        if (m_Version < kTypeScriptIndexVersion)
        {
            // The script index has to be extracted before the entry is claimed or compared below,
            // since both steps use it.
            if (m_Version <= kLastScriptExtractionVersion && record.classID == kQuarnBehaviourClassID &&
                !ExtractScript(record, typeIndex, byteStart, record.scriptIndex))
                return false;
            // Taken only after ResolveOldType, which may append to the table and so move its
            // entries. For the same reason the reference is not used after the Variant call below.
            SerializedTypeEntry& entry = m_File.m_Types[typeIndex];
            if (!m_EntrySeen[typeIndex])
            {
                // The first object to use an entry gives it its own stripped flag and script
                // index; later objects are compared with those. Both values are part of the
                // variant key, hence Rekey.
                m_EntrySeen[typeIndex] = true;
                Rekey(typeIndex, [&](SerializedTypeEntry& e) {
                    e.isStripped = record.stripped;
                    e.scriptTypeIndex = record.scriptIndex;
                });
            }
            // Only a different script index leads to another entry. Objects that share an entry
            // but differ in the stripped flag make the whole file invalid.
            if (record.stripped != entry.isStripped)
            {
                ErrorString(Format("Invalid serialized file. File: \"%s\"", m_File.GetPathName().c_str()));
                return false;
            }
            // Example: objects with scripts 0, 1 and 1 all name entry 3 of a table of 5. The first
            // claims entry 3, the second gets a new entry 5, and the third finds entry 5 again
            // through m_Variants.
            if (record.scriptIndex != entry.scriptTypeIndex)
                typeIndex = Variant(entry.classID, record.stripped, record.scriptIndex, int(typeIndex));
        }
        m_File.m_Objects.push_back(ObjectEntry{record.pathID, uint32_t(byteStart), record.byteSize, typeIndex});
    }
    return true;
}

// Below version 16 an object names its type by class id.
bool SerializedFileMetadataParser::ResolveOldType(ObjectRecord& record, uint32_t& typeIndex)
{
    // A type id that matches no record falls back to entry 0, which an
    // empty type table does not have.
    if (m_File.m_Types.empty())
        return false;
    auto found = m_ClassIDToIndex.find(int32_t(record.typeID));
    typeIndex = found != m_ClassIDToIndex.end() ? found->second : 0;

    const SerializedTypeEntry& entry = m_File.m_Types[typeIndex];
    // The class id in the object record outranks the type entry. If the entry has a known but
    // different class, the object moves to an entry of its own class, requested without a source,
    // so a newly made one has neither hash nor tree.
    if (entry.type != nullptr && entry.type->classId != record.classID)
    {
        typeIndex = Variant(record.classID, record.stripped, record.scriptIndex, -1);
        m_File.m_Types[typeIndex].allowLayoutComparison = false;
    }
    else if (entry.type == nullptr)
    {
        // An entry of unknown class is not replaced but takes over the class id of the object,
        // which changes its key. Its type may still be null afterwards.
        Rekey(typeIndex, [&](SerializedTypeEntry& e) {
            e.classID = record.classID;
            e.type = TypeOfClassID(record.classID);
            e.allowLayoutComparison = false;
        });
    }
    return true;
}

// Files of version 10 and below keep a script component's script reference
// only in the object's own bytes, at its "m_Script" field.
bool SerializedFileMetadataParser::ExtractScript(const ObjectRecord& record, uint32_t typeIndex, uint64_t byteStart,
                                                 int16_t& scriptIndex)
{
    // The field is two 32-bit words, a file index and a path id, so all 8 bytes must lie inside
    // the object.
    const SerializedTypeEntry& entry = m_File.m_Types[typeIndex];
    uint64_t offset = 0;
    const bool found =
        entry.tree != nullptr && FindScriptFieldOffset(*entry.tree, offset) && offset + 8 <= record.byteSize;
    if (!found)
    {
        ErrorString("Script extraction failure");
        return false;
    }
    uint32_t words[2];
    // byteStart counts from the start of the serialized file, which may itself lie inside a
    // container, so m_Offset is added: 1000 + 4096 + 12 reads at 5108.
    m_File.m_Cacher->ReadUncached(words, m_File.m_Offset + byteStart + offset, sizeof(words));
    // These bytes come from the object data and not through m_In, so they are swapped here.
    if (m_File.m_Swap)
    {
        words[0] = __builtin_bswap32(words[0]);
        words[1] = __builtin_bswap32(words[1]);
    }
    // The path id passes through int32_t to keep its sign: 0xFFFFFFFE becomes -2, not 4294967294.
    const LocalSerializedObjectIdentifier script{int32_t(words[0]), int64_t(int32_t(words[1]))};
    auto& scripts = m_File.m_ScriptReferences;
    size_t at = 0;
    // Equal references share one index. The table only grows at its end here, so indices already
    // given to objects stay valid.
    while (at < scripts.size() && !(scripts[at] == script))
        ++at;
    if (at == scripts.size())
    {
        // Script indices are 16-bit; more distinct scripts cannot be named.
        if (scripts.size() >= size_t(INT16_MAX))
        {
            ErrorString("Script extraction failure");
            return false;
        }
        scripts.push_back(script);
    }
    scriptIndex = int16_t(at);
    return true;
}

// --- script references and externals ----------------------------------------------------

bool SerializedFileMetadataParser::ReadScriptReferences()
{
    const int32_t count = m_In.Read<int32_t>();
    const size_t minimum = m_Version >= kWidePathIDVersion ? 12 : 8;
    if (!m_In.HasRoomFor(count, minimum))
        return false;
    m_File.m_ScriptReferences.resize_initialized(size_t(count));
    for (LocalSerializedObjectIdentifier& script : m_File.m_ScriptReferences)
    {
        script.localSerializedFileIndex = m_In.Read<int32_t>();
        if (m_Version >= kWidePathIDVersion)
        {
            // The alignment applies after the file index, not before it: an index read at position
            // 25 ends at 29, and the path id follows at 32.
            m_In.Align();
            script.localIdentifierInFile = m_In.Read<int64_t>();
        }
        else
        {
            script.localIdentifierInFile = m_In.Read<int32_t>();
        }
    }
    // One test after the loop is enough, because a failed stream stays failed and yields zeros.
    return !m_In.Failed();
}

bool SerializedFileMetadataParser::ReadExternals()
{
    const int32_t count = m_In.Read<int32_t>();
    // At least the zero byte of the path name.
    if (!m_In.HasRoomFor(count, 1))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        ExternalReference reference;
        if (m_Version >= kExternalTextVersion)
            m_In.ReadString();
        // Below version 5 the GUID and the type keep their zero defaults.
        if (m_Version >= kExternalGUIDVersion)
        {
            m_In.ReadWords4(reference.guid);
            reference.type = m_In.Read<int32_t>();
        }
        reference.pathName = m_In.ReadString();
        if (m_In.Failed())
            return false;
        m_File.m_Externals.push_back(std::move(reference));
    }
    return true;
}

// --- final checks ------------------------------------------------------------------------

bool SerializedFileMetadataParser::CheckIndices() const
{
    const size_t scriptCount = m_File.m_ScriptReferences.size();
    for (const SerializedTypeEntry& entry : m_File.m_Types)
    {
        // A negative index means that the entry has no script and passes.
        if (entry.scriptTypeIndex >= 0 && size_t(entry.scriptTypeIndex) >= scriptCount)
            return false;
    }
    const size_t externalCount = m_File.m_Externals.size();
    for (const LocalSerializedObjectIdentifier& script : m_File.m_ScriptReferences)
    {
        // The bound is inclusive because 0 is this file and n the n-th external: with two
        // externals, 0, 1 and 2 are valid and 3 is not.
        if (script.localSerializedFileIndex < 0 || size_t(script.localSerializedFileIndex) > externalCount)
            return false;
    }
    return true;
}

// Files without stored type trees are read with the current layouts, so they
// must come from a build with the same layouts.
bool SerializedFileMetadataParser::CheckEngineVersion() const
{
    if (m_File.m_Objects.empty() || m_File.m_HasTypeTrees || (m_File.m_Options & kBuiltinResourcesFileOption) != 0)
        return true;
    const core::string& stored = m_File.m_EngineVersion;
    const size_t lineFeed = stored.find('\n');
    // If the stored string has a line feed, only the text after the first one counts and must
    // equal the revision tag. Otherwise the whole string must equal the engine version.
    const bool matches = lineFeed != core::string::npos ? stored.substr(lineFeed + 1) == kBuildRevisionTag
                                                        : stored == kEngineVersionString;
    if (matches)
        return true;
    ErrorString(Format("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                       m_File.GetPathName().c_str(), kEngineVersionString, stored.c_str()));
    return false;
}

// --- variants ----------------------------------------------------------------------------

SerializedFileMetadataParser::VariantKey SerializedFileMetadataParser::KeyOf(uint32_t index) const
{
    const SerializedTypeEntry& entry = m_File.m_Types[index];
    return VariantKey(entry.classID, entry.isStripped, entry.scriptTypeIndex);
}

void SerializedFileMetadataParser::Index(uint32_t index)
{
    // Several entries may share a key, for example two type records with equal fields, so each key
    // holds a set of indices.
    m_Variants[KeyOf(index)].insert(index);
}

template <class Change>
void SerializedFileMetadataParser::Rekey(uint32_t index, Change change)
{
    // The index must leave its old key before the change, because KeyOf computes the key from the
    // current fields. Afterwards the old key could no longer be found, and Variant would return an
    // entry that does not match.
    auto old = m_Variants.find(KeyOf(index));
    if (old != m_Variants.end())
    {
        old->second.erase(index);
        if (old->second.empty())
            m_Variants.erase(old);
    }
    change(m_File.m_Types[index]);
    Index(index);
}

uint32_t SerializedFileMetadataParser::Variant(int32_t classID, bool stripped, int16_t scriptIndex, int sourceIndex)
{
    // An existing entry is accepted when no source is given or the source has the requested class.
    // With a source of another class, a new entry is always appended.
    const bool acceptExisting = sourceIndex < 0 || m_File.m_Types[size_t(sourceIndex)].classID == classID;
    auto found = m_Variants.find(VariantKey(classID, stripped, scriptIndex));
    if (acceptExisting && found != m_Variants.end() && !found->second.empty())
        return *found->second.begin();
    const uint32_t index = AppendVariant(m_File, classID, stripped, scriptIndex, sourceIndex);
    // Keeps m_EntrySeen as long as m_Types; without it, the lookup for the next object of this
    // entry would run past its end.
    m_EntrySeen.push_back(false);
    Index(index);
    return index;
}

// Only appends the entry; adding it to m_Variants and m_EntrySeen is left to Variant. Growing the
// table may invalidate references into m_Types held by callers.
uint32_t SerializedFileMetadataParser::AppendVariant(SerializedObjectFile& file, int32_t classID, bool stripped,
                                                     int16_t scriptIndex, int sourceIndex)
{
    SerializedTypeEntry entry;
    entry.classID = classID;
    entry.type = TypeOfClassID(classID);
    entry.isStripped = stripped;
    entry.scriptTypeIndex = scriptIndex;
    if (sourceIndex >= 0)
    {
        const SerializedTypeEntry& source = file.m_Types[size_t(sourceIndex)];
        // A zero hash counts as no hash, and then the tree is not copied either. Otherwise the new
        // entry gets its own copy of the tree, not a share in the source's.
        if (!IsAllZero(source.oldTypeHash))
        {
            std::memcpy(entry.oldTypeHash, source.oldTypeHash, sizeof(entry.oldTypeHash));
            if (source.tree != nullptr)
            {
                entry.tree = MakeOwnedTypeTree();
                *entry.tree = *source.tree;
            }
        }
    }
    file.m_Types.push_back(std::move(entry));
    return uint32_t(file.m_Types.size() - 1);
}
