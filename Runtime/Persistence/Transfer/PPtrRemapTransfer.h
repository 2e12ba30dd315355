#pragma once
// PPtrRemapTransfer: visits every object reference of a Transfer, handing its
// instance id and the current meta flags to a GenerateIDFunctor and, with
// write-back, storing the id the functor returns. Scalars, strings and values
// that cannot hold references are skipped.
//
// CollectPPtrs follows strong references (meta flag kStrongPPtrMask) from one
// object to every object it reaches, each once, with a work list (no
// recursion through the object graph).

#include <cstdint>
#include <set>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/Persistence/Transfer/TransferBase.h"

class GenerateIDFunctor
{
public:
    virtual int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

class PPtrRemapTransfer : public TransferBase
{
public:
    PPtrRemapTransfer(uint32_t flags, bool writeBack);

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    bool IsRemapPPtrTransfer() const { return true; }
    bool IsWritingBack() const { return m_WriteBack; }

    void PushMetaFlag(TransferMetaFlags flags);
    void PopMetaFlag();
    TransferMetaFlags GetMetaFlags() const { return m_MetaFlags.back(); }

    template <class T>
    void Transfer(T& data, const char*, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::kMightContainPPtr)
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, TransferMetaFlags metaFlags)
    {
        Transfer(data, name, metaFlags);
    }

    template <class T>
    void TransferBasicData(T&)
    {
    }

    template <class Container>
    void TransferSTLStyleArray(Container& container, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        using Element = SerializeElementType<Container>;
        if constexpr (SerializeTraits<Element>::kMightContainPPtr)
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            Element* elements = SerializeContainerData(container);
            const size_t count = SerializeContainerSize(container);
            for (size_t i = 0; i < count; ++i)
                Transfer(elements[i], "data");
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }

    void Align() {}
    void TransferTypeless(uint32_t*, const char*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferTypelessData(uint32_t, void*) {}
    void TransferStreamingInfo(StreamingInfo&, const char*) {}

    void TransferObjectReference(int32_t& instanceID)
    {
        if (m_Functor == nullptr)
            return;
        const int32_t generated = m_Functor->GenerateInstanceID(instanceID, GetMetaFlags());
        if (m_WriteBack)
            instanceID = generated;
    }

private:
    GenerateIDFunctor* m_Functor = nullptr;
    dynamic_array<TransferMetaFlags> m_MetaFlags;
    bool m_WriteBack;
};

using InstanceIDSet = std::set<int32_t, std::less<int32_t>, stl_allocator<int32_t, kMemSerialization>>;

// How the collector reaches objects: runs the reference-remapping transfer of
// the object with an instance id (loading it when needed); false when no such
// object exists. The object model provides the engine's walker.
class ObjectReferenceWalker
{
public:
    virtual ~ObjectReferenceWalker() = default;
    virtual bool RemapReferences(int32_t instanceID, PPtrRemapTransfer& transfer) = 0;
};

// Adds the id of the object `instanceID` and of every object reachable from
// it along strong references to `collected`. Each object is visited once.
void CollectPPtrs(int32_t instanceID, InstanceIDSet& collected, ObjectReferenceWalker& walker);
