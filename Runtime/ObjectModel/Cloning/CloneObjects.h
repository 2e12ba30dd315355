#pragma once
// Cloning, the object-model half: producing the clones of an object (a whole
// game-object hierarchy, or one object alone), the table that pairs every
// source with its clone, the world pose of a placed clone, and the one awake
// pass of all clones.
//
// The data of clones other than game objects and plain transforms is copied
// through the transfer backends, which live with the serialization subsystem:
// the whole operation (CloneObject and the instantiate entry points) is in
// Runtime/Persistence/Cloning/. This half never touches a backend.
//
// Contract:
// - ProduceClones runs under the registry lock and produces every clone with
//   RegisterNoLock and the label "BaseObject". Game objects and transforms
//   come out complete (state, component lists, hierarchy entries, links);
//   every other clone is a fresh object of its source's class.
// - A hierarchy cloned under a parent is linked in as the parent's last
//   child without any message; the caller sends "OnTransformChildrenChanged".
// - Clones are not awake until AwakeClonedObjects.
// - Main thread only.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/Object.h"

class Transform;

// One produced clone: the instance ids of its source and of itself.
struct CloneRemapPair
{
    int32_t source;
    int32_t clone;
};

// The pairs of one clone operation, in production order until sorted by
// source id (SortRemapTable) for lookups.
class TempRemapTable
{
public:
    static constexpr size_t kInitialCapacity = 64;

    explicit TempRemapTable(MemoryLabel label = kMemTempAlloc);

    void Add(const Object& source, const Object& clone);
    // Keeps the first `count` pairs.
    void Truncate(size_t count);
    void Sort();
    // The clone id of `sourceID`; the id itself when it is not a source.
    // Needs a sorted table.
    int32_t Remap(int32_t sourceID) const;

    size_t size() const { return m_Pairs.size(); }
    const CloneRemapPair* begin() const { return m_Pairs.begin(); }
    const CloneRemapPair* end() const { return m_Pairs.end(); }

private:
    dynamic_array<CloneRemapPair> m_Pairs;
};

// Produces every clone of `source` and records the pairs; the table is then
// sorted. A game object, or a component of one, clones the game object's
// whole transform subtree (under `parent` when given); any other object is
// cloned alone. Answers the clone of `source` (null when it could not be made).
Object* ProduceClones(Object& source, Transform* parent, TempRemapTable& remap);

// True when the clone of `source` gets its data through the transfers: every
// class except exactly GameObject and exactly Transform, which ProduceClones
// copies itself.
bool IsCopiedThroughTransfers(const Object& source);

// The transform the clone of `object` is placed by: a game object's, a
// component's game object's; null for anything else.
Transform* GetPlacementTransform(Object& object);

// Gives the clone's transform the source transform's world position, rotation
// and scale; a rectangle layout keeps the source's world rectangle. Nothing
// is announced (the clone is not awake yet); the hierarchy is queued.
void CopyWorldPoseForClone(Transform& source, Transform& clone);

// Hide flags 0 on every clone, then one awake pass (mode 4) over all of them.
// A transform answer is fetched again from its game object afterwards, in
// case a wake-up replaced it.
void AwakeClonedObjects(Object*& clone, const TempRemapTable& remap);

// Gives a cloned script component the script class of its source. Installed
// by the scripting bridge; without it a cloned script component has none.
using CopyScriptClassFunction = void (*)(const Object& source, Object& clone);
void SetCopyScriptClassFunction(CopyScriptClassFunction function);
