#pragma once
// TypeTreeTransfer: the backend that describes a class's stored layout by
// running its Transfer against a TypeTree, one node per field.
//
// Contract: the first BeginTransfer names the root; every Begin is closed by
// an End, in order. Field addresses are only compared with the base ranges
// given at construction (never dereferenced) to record byte offsets. Never
// fails. One thread.

#include <cstdint>

#include "Runtime/Persistence/Transfer/TransferBase.h"
#include "Runtime/Persistence/TypeTrees/TypeTree.h"

class TypeTreeTransfer : public TransferBase
{
public:
    // Byte offsets are recorded for fields inside [firstBase, firstBase +
    // firstSize), or, with bit 31 set, inside the second range (a script
    // component's managed instance).
    TypeTreeTransfer(TypeTree& tree, uint32_t flags, const void* firstBase = nullptr, int32_t firstSize = 0,
                     const void* secondBase = nullptr, int32_t secondSize = 0);

    bool IsTypeTreeTransfer() const { return true; }

    // --- the operations of the stored layout -------------------------------------
    void BeginTransfer(const char* name, const char* typeName, const void* address, TransferMetaFlags metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& size, TransferMetaFlags metaFlags);
    void EndArrayTransfer();
    void Align();
    void SetVersion(int version);
    void AddMetaFlag(TransferMetaFlags flags);
    // The node being described.
    TypeTreeIterator GetActiveNode() const { return m_Active; }

    // --- the Transfer interface (SerializeTraits.h) ---------------------------------
    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }

    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template <class T>
    void TransferBasicData(T&)
    {
        SetActiveByteSize(int32_t(sizeof(T)));
    }

    template <class Container>
    void TransferSTLStyleArray(Container&, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        using Element = SerializeElementType<Container>;
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", size, metaFlags);
        Element element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }

    void TransferTypeless(uint32_t* byteSize, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    void TransferTypelessData(uint32_t byteSize, void* data);
    void TransferObjectReference(int32_t& instanceID);
    void TransferStreamingInfo(StreamingInfo& info, const char* name);

private:
    void SetActiveByteSize(int32_t size) { m_Tree.GetNode(m_Active.GetIndex()).m_ByteSize = size; }
    void DescribeBasic(const char* name, const char* typeName, int32_t size, TransferMetaFlags metaFlags,
                       const void* address);

    TypeTree& m_Tree;
    TypeTreeIterator m_Active;  // none before the first BeginTransfer
    const uint8_t* m_FirstBase;
    int32_t m_FirstSize;
    const uint8_t* m_SecondBase;
    int32_t m_SecondSize;
    int32_t m_IndexCounter = 0;
    bool m_TypelessDataPending = false;
};
