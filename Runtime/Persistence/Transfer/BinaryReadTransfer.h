#pragma once
// BinaryReadTransfer and BinaryReadSwappedTransfer: read the fields of a
// Transfer in order from a BlockCacheReader, for stored data whose layout is
// the current one; the swapped backend reverses every 2-, 4- and 8-byte
// scalar. Nothing is searched or compared by name.
//
// Contract:
// - SetCacheReader(cacher, start, size) before the first field: the reader's
//   window is the object's bytes. Reads past them zero-fill (the reader
//   reports the corruption once), so a transfer always finishes.
// - Every container count goes through ReadCount: a negative count, or one
//   whose elements cannot fit in the bytes left, fails the reader and reads
//   as 0, so nothing is ever allocated from a corrupt count.
// - New container storage takes the transfer's memory label.
// - One thread.

#include <cstdint>
#include <type_traits>

#include "Runtime/Persistence/Cachers/BlockCacheReader.h"
#include "Runtime/Persistence/Transfer/ReferenceResolution.h"
#include "Runtime/Persistence/Transfer/TransferBase.h"

struct ResourceImageGroup;

template <class Derived, bool kSwap>
class BinaryReadTransferBase : public TransferBase
{
public:
    explicit BinaryReadTransferBase(uint32_t flags = 0, MemoryLabel label = kMemDefault)
        : TransferBase(kSwap ? (flags | kSwapEndianess) : (flags & ~uint32_t(kSwapEndianess)), label)
    {
    }

    void SetCacheReader(CacheReaderBase& cacher, uint64_t start, uint64_t size) { m_Cache.Init(cacher, start, size); }
    BlockCacheReader& GetCacheReader() { return m_Cache; }

    // The serialized file's separately stored bulk data, when it has any.
    void SetResourceImageGroup(const ResourceImageGroup* group) { m_ResourceImages = group; }
    const ResourceImageGroup* GetResourceImageGroup() const { return m_ResourceImages; }

    bool IsReading() const { return true; }

    template <class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, Self());
    }
    template <class T>
    void TransferWithTypeString(T& data, const char*, const char*, TransferMetaFlags)
    {
        SerializeTraits<T>::Transfer(data, Self());
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte = 0;
            m_Cache.Read(&byte, 1);
            data = byte != 0;
        }
        else
        {
            m_Cache.Read(&data, sizeof(T));
            if constexpr (kSwap)
                SwapEndianBytes(data);
        }
    }

    // A stored element count, checked against the bytes left.
    int32_t ReadCount(size_t minimumElementSize)
    {
        int32_t count = 0;
        TransferBasicData(count);
        const uint64_t left = m_Cache.GetBytesLeftFrom(m_Cache.GetPosition());
        if (count < 0 || uint64_t(count) * (minimumElementSize == 0 ? 1 : minimumElementSize) > left)
        {
            m_Cache.FailBoundsTest();
            return 0;
        }
        return count;
    }

    template <class Container>
    void TransferSTLStyleArray(Container& container, TransferMetaFlags = kNoTransferFlags)
    {
        using Element = SerializeElementType<Container>;
        const int32_t count = ReadCount(SerializeTraits<Element>::kMinimumStoredSize);
        SerializeContainerResize(container, size_t(count), GetMemoryLabel());
        Element* elements = SerializeContainerData(container);
        if constexpr (IsStoredAsMemoryImage<Element>())
        {
            if (!kSwap || sizeof(Element) == 1)
            {
                if (count != 0)
                    m_Cache.Read(elements, uint64_t(count) * sizeof(Element));
                return;
            }
        }
        for (int32_t i = 0; i < count; ++i)
            Transfer(elements[i], "data");
    }

    void Align() { m_Cache.Align(); }

    void ReadDirect(void* destination, uint64_t size)
    {
        if (destination != nullptr && size != 0)
            m_Cache.Read(destination, size);
    }

    void TransferTypeless(uint32_t* byteSize, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        *byteSize = uint32_t(ReadCount(1));
    }
    void TransferTypelessData(uint32_t byteSize, void* data)
    {
        if (byteSize == 0)
            return;
        if (data != nullptr)
            m_Cache.Read(data, byteSize);
        else
            m_Cache.Skip(byteSize);
        Align();
    }

    void TransferObjectReference(int32_t& instanceID)
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        TransferBasicData(fileID);
        TransferBasicData(pathID);
        instanceID = NeedsInstanceIDRemapping() ? ResolveLocalIdentifier(fileID, pathID) : fileID;
    }

    void TransferStreamingInfo(StreamingInfo& info, const char*)
    {
        TransferBasicData(info.offset);
        TransferBasicData(info.size);
        Transfer(info.path, "path");
    }

    bool HasFailed() const { return m_Cache.HasFailed(); }

protected:
    Derived& Self() { return static_cast<Derived&>(*this); }

    BlockCacheReader m_Cache;
    const ResourceImageGroup* m_ResourceImages = nullptr;
};

class BinaryReadTransfer : public BinaryReadTransferBase<BinaryReadTransfer, false>
{
public:
    using BinaryReadTransferBase::BinaryReadTransferBase;
};

class BinaryReadSwappedTransfer : public BinaryReadTransferBase<BinaryReadSwappedTransfer, true>
{
public:
    using BinaryReadTransferBase::BinaryReadTransferBase;
};
