#pragma once
// TransferBase: what every transfer backend shares -- the flags word (first),
// the memory label of the object being transferred, and the default answers
// of the questions a Transfer function may ask. Backends override by hiding.

#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Serialize/StreamingInfo.h"
#include "Runtime/CoreServices/Serialize/TransferFlags.h"
#include "Runtime/Persistence/Transfer/ReferenceResolution.h"

class TransferBase
{
public:
    explicit TransferBase(uint32_t flags = 0, MemoryLabel label = kMemDefault) : m_Flags(flags), m_MemoryLabel(label) {}

    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }
    void SetMemoryLabel(MemoryLabel label) { m_MemoryLabel = label; }

    // The data has the other byte order.
    bool ConvertEndianess() const { return (m_Flags & kSwapEndianess) != 0; }
    // References travel as (file id, path id) pairs.
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }

    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsTypeTreeTransfer() const { return false; }
    bool IsCheckedRead() const { return false; }
    bool IsRemapPPtrTransfer() const { return false; }

    // Versions: only the checked reader sees stored data of another version.
    void SetVersion(int) {}
    bool IsStoredVersionCurrent() const { return true; }
    bool IsStoredVersion(int) const { return false; }
    bool IsStoredVersionAtMost(int) const { return false; }

    // Only the type-tree backend keeps meta flags of a type's own node.
    void AddMetaFlag(TransferMetaFlags) {}

    // The resolver that converts this transfer's stored references; while
    // none is set, the installed one (ReferenceResolution.h). A read of data
    // kept from an earlier read sets one that converts as that read did.
    void SetReferenceResolver(PersistentReferenceResolver* resolver) { m_Resolver = resolver; }

protected:
    // The instance id of a stored reference (a path id of 0 gives 0).
    int32_t ResolveLocalIdentifier(int32_t fileID, int64_t pathID) const
    {
        if (m_Resolver == nullptr)
            return LocalIdentifierToInstanceID(fileID, pathID);
        return pathID == 0 ? 0 : m_Resolver->LocalIdentifierToInstanceID(fileID, pathID);
    }

    uint32_t m_Flags;
    MemoryLabel m_MemoryLabel;
    PersistentReferenceResolver* m_Resolver = nullptr;
};
