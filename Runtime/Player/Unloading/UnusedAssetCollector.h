#pragma once
// The unused-asset collector: finds every live object, marks what is
// reachable from the roots (global managers, components of the scenes,
// objects that must never unload, the registered root providers) and deletes
// every asset-like object that is not, through the delete batches.
//
// Contract:
// - Main thread, inside the main-thread step of an unloading operation (or
//   a caller that knows no load is running).
// - Roots: the global managers 0-24; every non-persistent component (a
//   script component only while it has its managed instance); objects with
//   hide flag 32; what the root providers mark. Non-persistent game objects
//   and transforms are neither roots nor candidates: the scenes own them.
// - A root provider registers into GlobalCallbacks::collectUnusedAssetRoots
//   and calls GenericSlowGarbageCollector::MarkInstanceID.
// - Leaf classes (scripts, textures, meshes, bundles, tags, resources, preload
//   data, the network manager) keep nothing alive: they are never scanned.
// - A class may name its dependencies itself (SetMarkDependenciesFunction,
//   for objects of exactly that class): the collector asks it instead of
//   walking the object's references.
// - An object that loads while marking is not deleted; the collector
//   reports the inconsistency and goes on.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Runtime/Persistence/Transfer/PPtrRemapTransfer.h"

class Object;
struct TypeRecord;

class GenericSlowGarbageCollector final : public GenerateIDFunctor
{
public:
    struct Candidate
    {
        Object* object;
        uint32_t flags;
    };
    static constexpr uint32_t kTypeIndexMask = (1u << 29) - 1;
    static constexpr uint32_t kMarked = 1u << 29;
    static constexpr uint32_t kPersistent = 1u << 30;
    static constexpr uint32_t kDontUnload = 1u << 31;

    // Marks the object of the id as reachable (ids that are no candidate, or
    // already marked, are ignored) and queues it for scanning unless its
    // class is a leaf.
    void MarkInstanceID(int32_t instanceID);
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        MarkInstanceID(instanceID);
        return instanceID;
    }

    // The whole collection; returns the number of objects deleted.
    int Collect();

private:
    void FindLiveObjects();
    void CreateObjectMapping();
    void MarkRoots();
    void Drain();
    void MarkIndex(size_t index);
    void Scan(Object& object);

    std::vector<Candidate> m_Candidates;
    std::unordered_map<int32_t, uint32_t> m_Mapping;
    std::vector<uint32_t> m_Stack;
};

// Marks what an object of the class depends on (MarkInstanceID of each).
using MarkDependenciesFunction = void (*)(Object& object, GenericSlowGarbageCollector& collector);
// Installs the class's marker (null removes it). Main thread, at class
// initialisation and clean-up; a few classes at most.
void SetMarkDependenciesFunction(const TypeRecord& type, MarkDependenciesFunction function);

// One collection (the flag is passed on by the operation; it changes nothing
// here). Prints the unload line and the timing line.
void UnloadUnusedAssetsImmediate(bool includeMonoReferencesFromScripts);
