/*
 * Each value goes out without a name or type beside it, so the sequence of calls is the whole
 * format. SerializeTraits breaks a value down until TransferBasicData, or a block write for arrays
 * and raw data, passes its bytes to the one cache writer that the methods share. Reading such data
 * back in order takes the same calls in the same sequence, alignment included.
 */
#pragma once
// BinaryWriteTransfer: writes the fields of a Transfer in order through a
// BlockCacheWriter, in machine byte order (or swapped, under kSwapEndianess,
// for tools that write big-endian data).
//
// Contract: SetCacheWriter before the first field; GetCacheWriter().
// FinishWriting() when done. References are written as (instance id, 0), or
// as the stored pair under kReadWriteFromSerializedFile. One thread.

#include <cstdint>
#include <type_traits>

#include "Runtime/Persistence/Cachers/BlockCacheWriter.h"
#include "Runtime/Persistence/Transfer/ReferenceResolution.h"
#include "Runtime/Persistence/Transfer/TransferBase.h"

class BinaryWriteTransfer : public TransferBase
{
public:
    explicit BinaryWriteTransfer(uint32_t flags = 0) : TransferBase(flags) {}

    void SetCacheWriter(CacheWriterBase& cacher) { m_Cache.Init(cacher); }
    BlockCacheWriter& GetCacheWriter() { return m_Cache; }

    bool IsWriting() const { return true; }

    template <class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char*, const char*, TransferMetaFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        // Swapping is done on a copy, so the object being written keeps its values.
        T value = data;
        if (ConvertEndianess())
            SwapEndianBytes(value);
        m_Cache.Write(&value, sizeof(T));
    }

    template <class Container>
    void TransferSTLStyleArray(Container& container, TransferMetaFlags = kNoTransferFlags)
    {
        using Element = SerializeElementType<Container>;
        // The count goes first as a 4-byte integer: three 4-byte elements take 4 + 12 = 16 bytes.
        int32_t count = int32_t(SerializeContainerSize(container));
        TransferBasicData(count);
        Element* elements = SerializeContainerData(container);
        if constexpr (SerializeTraits<Element>::kIsBasicType || IsStoredAsMemoryImage<Element>())
        {
            // One write covers the whole array when no byte has to move, and one-byte elements
            // have no order to swap. Larger elements under swapping go through the loop below, one
            // scalar at a time.
            if (!ConvertEndianess() || sizeof(Element) == 1)
            {
                if (count != 0)
                    m_Cache.Write(elements, uint64_t(count) * sizeof(Element));
                return;
            }
        }
        for (int32_t i = 0; i < count; ++i)
            Transfer(elements[i], "data");
    }

    void Align() { m_Cache.Align(); }

    // Writes only the count. The bytes come from TransferTypelessData, which has to follow
    // directly with the same size.
    void TransferTypeless(uint32_t* byteSize, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        int32_t count = int32_t(*byteSize);
        TransferBasicData(count);
    }
    void TransferTypelessData(uint32_t byteSize, void* data)
    {
        if (byteSize != 0 && data != nullptr)
            m_Cache.Write(data, byteSize);
        Align();
    }

    void TransferObjectReference(int32_t& instanceID)
    {
        // Either way 12 bytes are written, 4 for the file ID and 8 for the path ID, so the layout
        // does not depend on remapping.
        int32_t fileID = instanceID;
        int64_t pathID = 0;
        if (NeedsInstanceIDRemapping())
            InstanceIDToLocalIdentifier(instanceID, fileID, pathID);
        TransferBasicData(fileID);
        TransferBasicData(pathID);
    }

    void TransferStreamingInfo(StreamingInfo& info, const char*)
    {
        TransferBasicData(info.offset);
        TransferBasicData(info.size);
        Transfer(info.path, "path");
    }

    bool FinishWriting() { return m_Cache.FinishWriting(); }

private:
    BlockCacheWriter m_Cache;
};
