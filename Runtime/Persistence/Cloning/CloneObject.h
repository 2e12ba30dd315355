#pragma once
// CloneObject: copies an engine object -- a game object or any of its
// components with the game object's whole transform subtree, or any other
// object alone -- and redirects every reference between the copies to the
// copies. References to objects outside the cloned set stay as they were.
//
// How: the clones are produced (ProduceClones, Runtime/ObjectModel/Cloning/),
// which copies game objects and transforms structurally; every other clone
// then gets its source's data written with the write transfer into a
// BlockMemoryCacheWriter and read back with the read transfer, and its
// reference-remapping transfer maps source ids to clone ids. The clones are
// not awake afterwards (AwakeClonedObjects).
//
// Contract: main thread; cloning reports no errors of its own (the transfers
// report theirs). Instantiate.h holds the entry points that name, place and
// wake the clone.

#include <cstdint>

#include "Runtime/ObjectModel/Cloning/CloneObjects.h"
#include "Runtime/Persistence/Transfer/PPtrRemapTransfer.h"

// The transfer flags of the three steps of a data copy.
inline constexpr uint32_t kCloneWriteFlags = kIsCopyingObject;
inline constexpr uint32_t kCloneReadFlags = 0x10000000u | kIsCopyingObject | kDontCallSerializationCallbacks;
inline constexpr uint32_t kCloneRemapFlags = kIsCopyingObject | kDontCallSerializationCallbacks;

// Answers the clone's id for a source id of the (sorted) table, any other id unchanged.
class RemapFunctorTempRemapTable final : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override { return m_Table.Remap(instanceID); }

private:
    const TempRemapTable& m_Table;
};

// Produces all clones of `source` (under `parent` when given), copies their
// data and remaps their references; answers the clone of `source`, or null.
Object* CloneObject(Object& source, Transform* parent, TempRemapTable& remap);
