#pragma once
// CheckedReadTransfer: reads an object whose stored layout (a TypeTree from
// the file) differs from the one its current Transfer describes. Every field
// is looked up by name among the stored children of the enclosing field and
// read at its computed position; missing fields keep their values, renamed
// fields are found through the rename tables, and fields whose stored type
// changed go through the conversion table.
//
// BeginTransfer answers:
//    0  the field is not stored: leave the member unchanged, no EndTransfer;
//    1  stored with the expected type: read it field by field, then EndTransfer;
//    2  the same, and the stored field is a fixed block of its byte size;
//   -1  stored under another type name: call the converter (when one was
//       found) with the destination and this transfer, then EndTransfer.
//
// Untrusted data: the stored tree must come from ReadTypeTree (or a
// generator); counts read from the data are checked against the bytes left
// before anything is sized, and a bad count fails the reader (which then
// yields zeros) -- the read as a whole never fails.
//
// One thread; the transfer lives for one object.

#include <cstdint>
#include <type_traits>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/Persistence/Cachers/BlockCacheReader.h"
#include "Runtime/Persistence/Transfer/ReferenceResolution.h"
#include "Runtime/Persistence/Transfer/TransferBase.h"
#include "Runtime/Persistence/TypeTrees/FieldRenames.h"
#include "Runtime/Persistence/TypeTrees/StoredTypeConversion.h"
#include "Runtime/Persistence/TypeTrees/TypeTree.h"

class CheckedReadTransfer : public TransferBase
{
public:
    // `storedTree` must outlive the transfer.
    CheckedReadTransfer(const TypeTree& storedTree, uint32_t flags = 0, MemoryLabel label = kMemDefault);

    // The object's bytes: [start, start + size) of the cacher's source.
    void SetCacheReader(CacheReaderBase& cacher, uint64_t start, uint64_t size);
    BlockCacheReader& GetCacheReader() { return m_Cache; }
    // A rename table for this read only, consulted before the process-wide one.
    void SetLocalRenames(const FieldRenameTable* renames) { m_LocalRenames = renames; }

    bool IsReading() const { return true; }
    bool IsCheckedRead() const { return true; }

    // --- field lookup -----------------------------------------------------------------
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter, int flags);
    void EndTransfer();
    // False when the array is not stored. The count is read from the stored
    // "size" (or left unchanged when that is missing).
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& size);
    void EndArrayTransfer();
    // The count of the array just begun, or 0 with the reader failed when the
    // bytes left cannot hold that many stored elements (the stored element's
    // least size; the given one when the stored array has no element node).
    // Classes that read an array element by element themselves (into one
    // scratch element) bound their loop with it.
    int32_t CheckArrayCount(int32_t count, size_t minimumElementSize);
    // Set by EndTransfer, cleared by BeginTransfer: whether the last field was found.
    bool DidReadLastField() const { return m_DidReadLastField; }

    void SetVersion(int version);
    void SetExpectedTypeName(const char* typeName);
    bool IsStoredVersionCurrent() const;
    bool IsStoredVersion(int version) const;
    bool IsStoredVersionAtMost(int version) const;
    void AddMetaFlag(TransferMetaFlags) {}
    // Positions are computed per field: nothing to pad.
    void Align() {}

    // The stored tree and the object's bytes the read was set up with.
    const TypeTree& GetStoredTree() const { return *m_OldBaseType.GetTree(); }
    uint64_t GetBasePosition() const { return m_BasePosition; }
    uint64_t GetBaseByteSize() const { return m_BaseByteSize; }

    // The field being read: its stored node and the absolute position of its data.
    TypeTreeIterator GetCurrentStoredNode() const;
    uint64_t GetCurrentPosition() const;

    // A stored scalar of the current field, swapped when the data has the
    // other byte order (converters read through this).
    template <class T>
    T ReadStoredValue()
    {
        T value{};
        m_Cache.ReadAt(GetCurrentPosition(), &value, sizeof(T));
        if (ConvertEndianess())
            SwapEndianBytes(value);
        return value;
    }

    // Reads at the reader's current position; nothing for a count of 0 or no destination.
    void ReadDirect(void* destination, uint64_t size);

    // --- the Transfer interface (SerializeTraits.h) -------------------------------------
    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags = kNoTransferFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), kNoTransferFlags);
    }

    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags)
    {
        ConversionFunction converter = nullptr;
        const int match = SerializeTraits<T>::kMatchTypeName ? 0 : int(kMatchAnyStoredType);
        const int result = BeginTransfer(name, typeName, &converter, match);
        if (result == 0)
            return;
        if (result > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (converter != nullptr)
            converter(&data, *this);
        EndTransfer();
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
            data = ReadStoredValue<uint8_t>() != 0;
        else
            data = ReadStoredValue<T>();
    }

    template <class Container>
    void TransferSTLStyleArray(Container& container, TransferMetaFlags = kNoTransferFlags)
    {
        using Element = SerializeElementType<Container>;
        int32_t count = int32_t(SerializeContainerSize(container));
        if (!BeginArrayTransfer("Array", "Array", count))
            return;
        count = CheckArrayCount(count, SerializeTraits<Element>::kMinimumStoredSize);
        SerializeContainerResize(container, size_t(count), GetMemoryLabel());
        Element* elements = SerializeContainerData(container);
        if constexpr (SerializeTraits<Element>::kIsBasicType && !std::is_same_v<Element, bool>)
        {
            if (ReadBasicArrayAtOnce(elements, count, sizeof(Element), SerializeTraits<Element>::GetTypeString()))
            {
                EndArrayTransfer();
                return;
            }
        }
        for (int32_t i = 0; i < count; ++i)
            Transfer(elements[i], "data");
        EndArrayTransfer();
    }

    void TransferTypeless(uint32_t* byteSize, const char* name, TransferMetaFlags = kNoTransferFlags);
    void TransferTypelessData(uint32_t byteSize, void* data) { ReadDirect(data, byteSize); }
    void TransferObjectReference(int32_t& instanceID);
    void TransferStreamingInfo(StreamingInfo& info, const char* name);

private:
    struct FieldEntry
    {
        TypeTreeIterator stored;
        const char* expectedType;
        uint64_t position;
        int expectedVersion;
        TypeTreeIterator searchStart;
        uint64_t searchStartPosition;
    };
    struct ArrayCursor
    {
        size_t fieldDepth;  // the field-stack size while its array entry is on top
        int32_t visited;
        uint64_t cachedPosition;
        int32_t cachedIndex;
    };

    // The position after a stored node's data at `position`.
    uint64_t StepOver(TypeTreeIterator node, uint64_t position);
    // A lower bound (at least 1) of a stored node's bytes.
    uint64_t MinimumStoredSize(TypeTreeIterator node) const;
    int32_t ReadStoredCount(uint64_t position);
    bool ReadBasicArrayAtOnce(void* elements, int32_t count, size_t elementSize, const char* elementType);
    bool NameMatches(const char* storedName, const char* name, const OldFieldNameSet* localSet,
                     const OldFieldNameSet* globalSet) const;
    uint64_t ElementPosition(TypeTreeIterator element, uint64_t firstPosition);

    BlockCacheReader m_Cache;
    TypeTreeIterator m_OldBaseType;
    uint64_t m_BasePosition = 0;
    uint64_t m_BaseByteSize = 0;
    dynamic_array<FieldEntry> m_Fields;
    dynamic_array<ArrayCursor> m_Arrays;
    bool m_DidReadLastField = false;
    const FieldRenameTable* m_LocalRenames = nullptr;
};
