#pragma once
// Internal to the serialized-file reader: the parser of the metadata block
// (SerializedFileFormat.h gives the field order) and the variant type
// entries objects move to when they disagree with their stored type record.

#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "Runtime/Persistence/SerializedFile/MetadataStream.h"
#include "Runtime/Persistence/SerializedFile/SerializedObjectFile.h"

class SerializedFileMetadataParser
{
public:
    SerializedFileMetadataParser(SerializedObjectFile& file, const uint8_t* block, size_t size);

    // Fills the file's tables; false when the block is invalid (the file is
    // then discarded, whatever it holds).
    bool Parse();

    // Appends an entry (class id, stripped, script index); with a source
    // entry whose old type hash is not all zero, it takes that entry's stored
    // tree and hash. Returns its index.
    static uint32_t AppendVariant(SerializedObjectFile& file, int32_t classID, bool stripped, int16_t scriptIndex,
                                  int sourceIndex);

private:
    // A raw object record before it is checked against the type table.
    struct ObjectRecord
    {
        int64_t pathID = 0;
        uint32_t byteStart = 0;
        uint32_t byteSize = 0;
        uint32_t typeID = 0;
        int32_t classID = -1;
        int16_t scriptIndex = -1;
        bool stripped = false;
    };

    bool ReadHead();
    bool ReadTypes();
    bool ReadObjects();
    bool ReadObjectRecord(ObjectRecord& record);
    bool ResolveOldType(ObjectRecord& record, uint32_t& typeIndex);
    bool ExtractScript(const ObjectRecord& record, uint32_t typeIndex, uint64_t byteStart, int16_t& scriptIndex);
    bool ReadScriptReferences();
    bool ReadExternals();
    bool CheckIndices() const;
    bool CheckEngineVersion() const;

    // The first entry (class id, stripped, script index) -- accepted only
    // without a source or when the source entry has the same class -- else a
    // new one (AppendVariant).
    uint32_t Variant(int32_t classID, bool stripped, int16_t scriptIndex, int sourceIndex);

    // Entries by (class id, stripped, script index), so that variant lookups
    // stay logarithmic however many objects disagree with their records.
    // Every change of an entry's key goes through Rekey.
    using VariantKey = std::tuple<int32_t, bool, int16_t>;
    VariantKey KeyOf(uint32_t index) const;
    void Index(uint32_t index);
    template <class Change>
    void Rekey(uint32_t index, Change change);

    SerializedObjectFile& m_File;
    MetadataReader m_In;
    uint32_t m_Version;
    // Below version 16 objects name their type by class id.
    std::map<int32_t, uint32_t> m_ClassIDToIndex;
    // Below version 17 the first object of each entry sets its stripped flag
    // and script index.
    std::vector<bool> m_EntrySeen;
    std::map<VariantKey, std::set<uint32_t>> m_Variants;
};
