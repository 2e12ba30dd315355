/*
 * Keeps the inherited meta flags for a reference visit and gathers the objects reachable over
 * strong references. CollectPPtrs drives a loop in which the walker visits one object, its
 * references reach the functor, and new ids join the pending list.
 */
#include "Runtime/Persistence/Transfer/PPtrRemapTransfer.h"

PPtrRemapTransfer::PPtrRemapTransfer(uint32_t flags, bool writeBack)
    : TransferBase(flags), m_MetaFlags(kMemSerialization), m_WriteBack(writeBack)
{
    m_MetaFlags.push_back(0);
}

void PPtrRemapTransfer::PushMetaFlag(TransferMetaFlags flags)
{
    m_MetaFlags.push_back(flags | m_MetaFlags.back());
}

void PPtrRemapTransfer::PopMetaFlag()
{
    // The bottom entry must survive, since GetMetaFlags and PushMetaFlag read back().
    if (m_MetaFlags.size() > 1)
        m_MetaFlags.pop_back();
}

namespace
{
// Queues every new id met under a strong reference; ids are visited later
// from the work list rather than recursively.
class IDCollectorFunctor final : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(InstanceIDSet& seen) : m_Seen(seen), m_Pending(kMemSerialization) {}

    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
    {
        // Marking an id as seen when it is queued keeps cycles finite: with A and B referring to
        // each other, each is queued once.
        if ((metaFlags & kStrongPPtrMask) && instanceID != 0 && m_Seen.insert(instanceID).second)
            m_Pending.push_back(instanceID);
        return instanceID;
    }

    bool PopPending(int32_t& instanceID)
    {
        if (m_Pending.empty())
            return false;
        instanceID = m_Pending.back();
        m_Pending.pop_back();
        return true;
    }

private:
    InstanceIDSet& m_Seen;
    dynamic_array<int32_t> m_Pending;
};
}  // namespace

void CollectPPtrs(int32_t instanceID, InstanceIDSet& collected, ObjectReferenceWalker& walker)
{
    // Starting from a copy means ids already in collected are not walked again, while ids without
    // an object enter only seen.
    InstanceIDSet seen(collected);
    IDCollectorFunctor functor(seen);
    functor.GenerateInstanceID(instanceID, kStrongPPtrMask);
    int32_t next = 0;
    while (functor.PopPending(next))
    {
        PPtrRemapTransfer transfer(0, false);
        transfer.SetGenerateIDFunctor(&functor);
        if (walker.RemapReferences(next, transfer))
            collected.insert(next);
    }
}
