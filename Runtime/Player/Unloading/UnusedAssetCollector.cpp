/*
 * Runs a mark and sweep over a snapshot of the live objects. FindLiveObjects fills m_Candidates
 * and marks the roots it can recognise by itself, CreateObjectMapping indexes the unmarked rest by
 * instance id, MarkRoots adds managers and registered providers, and Drain scans queued objects
 * until no new ones turn up. Indices into m_Candidates tie the phases together, so the list must
 * keep its order once the first object is marked. Candidates still unmarked at the end are deleted
 * by id.
 */
#include "Runtime/Player/Unloading/UnusedAssetCollector.h"

#include <chrono>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Types/ClassTable.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Unloading/BatchDelete.h"

namespace
{
// Compared by exact type, so a derived class is scanned unless it is listed too; hence Texture2D
// and Cubemap stand beside Texture.
constexpr BuiltinType kLeafClasses[] = {
    BuiltinType::QuarnScript,
    BuiltinType::NetworkManager,
    BuiltinType::ResourceManager,
    BuiltinType::PreloadData,
    BuiltinType::Texture,
    BuiltinType::Texture2D,
    BuiltinType::LowerResBlitTexture,
    BuiltinType::Texture3D,
    BuiltinType::Texture2DArray,
    BuiltinType::Cubemap,
    BuiltinType::RenderTexture,
    BuiltinType::AssetBundle,
    BuiltinType::Mesh,
    BuiltinType::TagManager,
};

struct DependencyMarker
{
    const TypeRecord* type;
    MarkDependenciesFunction function;
};
constexpr int kMaxDependencyMarkers = 8;
DependencyMarker s_DependencyMarkers[kMaxDependencyMarkers] = {};

MarkDependenciesFunction FindDependencyMarker(const TypeRecord* type)
{
    for (const DependencyMarker& marker : s_DependencyMarkers)
        if (marker.type == type)
            return marker.function;
    return nullptr;
}

bool IsLeafClass(const TypeRecord* type)
{
    for (BuiltinType leaf : kLeafClasses)
        if (type == GetBuiltinType(leaf))
            return true;
    return false;
}

bool Is(const Object& object, BuiltinType type)
{
    return object.IsDerivedFrom(*GetBuiltinType(type));
}

void MarkThroughCollector(GenericSlowGarbageCollector& collector, int32_t instanceID)
{
    collector.MarkInstanceID(instanceID);
}

double MillisecondsFrom(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

// The mark is set before the object is queued, so an object enters m_Stack at most once and
// reference cycles end: with A and B pointing at each other, scanning B finds A marked and
// returns.
void GenericSlowGarbageCollector::MarkIndex(size_t index)
{
    Candidate& candidate = m_Candidates[index];
    if ((candidate.flags & kMarked) != 0)
        return;
    candidate.flags |= kMarked;
    if (!IsLeafClass(candidate.object->GetType()))
        m_Stack.push_back(uint32_t(index));
}

void GenericSlowGarbageCollector::MarkInstanceID(int32_t instanceID)
{
    auto found = m_Mapping.find(instanceID);
    if (found != m_Mapping.end())
        MarkIndex(found->second);
}

void GenericSlowGarbageCollector::FindLiveObjects()
{
    dynamic_array<Object*> live(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<Object>(), live, false);
    m_Candidates.reserve(live.size());
    for (Object* object : live)
    {
        // Bundles stay out of the candidates, so a collection neither deletes them nor marks
        // anything through them.
        if (Is(*object, BuiltinType::AssetBundle))
            continue;
        // The type index keeps the low 29 bits; bits 29 to 31 hold the marked, persistent and
        // don't-unload flags.
        uint32_t flags = object->GetRuntimeTypeIndex() & kTypeIndexMask;
        const bool persistent = object->IsPersistent();
        if (persistent)
            flags |= kPersistent;
        if ((object->GetHideFlags() & 32) != 0)
            flags |= kDontUnload;
        bool root = (flags & kDontUnload) != 0;
        if (!persistent)
        {
            if (Is(*object, BuiltinType::GameObject) || Is(*object, BuiltinType::Transform))
                continue;
            // Tested before Component, whose branch would also make a root of a script component
            // without a managed instance.
            if (Is(*object, BuiltinType::QuarnBehaviour))
                root = root || object->GetCachedScriptingObject() != nullptr;
            else if (Is(*object, BuiltinType::Component))
                root = true;
        }
        m_Candidates.push_back({object, flags});
        // Marking goes by index here because m_Mapping is still empty.
        if (root)
            MarkIndex(m_Candidates.size() - 1);
    }
}

void GenericSlowGarbageCollector::CreateObjectMapping()
{
    m_Mapping.reserve(m_Candidates.size() * 2);
    // Objects already marked are left out; a later MarkInstanceID for one finds no entry, which
    // has the same effect as finding the mark set.
    for (size_t i = 0; i < m_Candidates.size(); ++i)
        if ((m_Candidates[i].flags & kMarked) == 0)
            m_Mapping.emplace(m_Candidates[i].object->GetInstanceID(), uint32_t(i));
}

void GenericSlowGarbageCollector::MarkRoots()
{
    // Managers and providers mark by id, so the mapping has to be built before this runs. Table
    // entries without a manager are skipped.
    for (int index = 0; index < ManagerIndex::FirstLevelManager; ++index)
        if (GameManager* manager = GetGameManagerPtr(index))
            MarkInstanceID(manager->GetInstanceID());
    GetGlobalCallbacks().collectUnusedAssetRoots.Invoke(*this);
}

void GenericSlowGarbageCollector::Scan(Object& object)
{
    if (object.Is<GameObject>())
    {
        // Only persistent game objects are scanned (scene ones are no candidates).
        static_cast<GameObject&>(object).MarkComponentsReachable(*this, &MarkThroughCollector);
        return;
    }
    if (MarkDependenciesFunction marker = FindDependencyMarker(object.GetType()))
    {
        marker(object, *this);
        return;
    }
    // The functor hands back each id unchanged, so the walk serves only to report the object's
    // references to MarkInstanceID.
    PPtrRemapTransfer transfer(kReadWriteFromSerializedFile, false);
    transfer.SetGenerateIDFunctor(this);
    object.VirtualTransfer(transfer);
}

void SetMarkDependenciesFunction(const TypeRecord& type, MarkDependenciesFunction function)
{
    ASSERT_MAIN_THREAD();
    DependencyMarker* free = nullptr;
    // The search covers the whole table before a free slot is used: with slots A, empty, B,
    // setting B must update the third slot, not fill the second and leave two entries for B.
    for (DependencyMarker& marker : s_DependencyMarkers)
    {
        if (marker.type == &type)
        {
            marker.function = function;
            if (function == nullptr)
                marker.type = nullptr;
            return;
        }
        if (marker.type == nullptr && free == nullptr)
            free = &marker;
    }
    if (function == nullptr)
        return;
    AssertMsg(free != nullptr, "More classes mark their own dependencies than the collector has room for");
    if (free != nullptr)
        *free = DependencyMarker{&type, function};
}

void GenericSlowGarbageCollector::Drain()
{
    while (!m_Stack.empty())
    {
        // The entry is popped before the scan, because Scan can push new entries onto the same
        // stack.
        const uint32_t index = m_Stack.back();
        m_Stack.pop_back();
        Scan(*m_Candidates[index].object);
    }
}

int GenericSlowGarbageCollector::Collect()
{
    ASSERT_MAIN_THREAD();
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const size_t liveAtStart = Object::GetLiveObjectCount();

    FindLiveObjects();
    const double findMs = MillisecondsFrom(start);
    auto phase = Clock::now();
    CreateObjectMapping();
    const double mappingMs = MillisecondsFrom(phase);

    phase = Clock::now();
    MarkRoots();
    Drain();
    const double markMs = MillisecondsFrom(phase);
    if (Object::GetLiveObjectCount() != liveAtStart)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                    "crashes.");

    phase = Clock::now();
    dynamic_array<int32_t> unused(kMemTempAlloc);
    for (const Candidate& candidate : m_Candidates)
    {
        if ((candidate.flags & kMarked) != 0)
            continue;
        if (candidate.object->IsDerivedFrom(*GetBuiltinType(BuiltinType::QuarnBehaviour)))
            candidate.object->SetCachedScriptingObject(nullptr);
        unused.push_back(candidate.object->GetInstanceID());
    }
    DeleteObjectsByInstanceID(unused.data(), unused.size());
    const double deleteMs = MillisecondsFrom(phase);

    const size_t liveNow = Object::GetLiveObjectCount();
    // The printed number is the drop in the live count, held at 0 because the unsigned subtraction
    // would wrap if more objects are alive now than at the start. The return value counts the ids
    // handed over, so the two can differ.
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                 int(liveAtStart > liveNow ? liveAtStart - liveNow : 0), int(liveNow));
    PrintConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: "
                 "%f ms)\n\n",
                 MillisecondsFrom(start), findMs, mappingMs, markMs, deleteMs);
    return int(unused.size());
}

void UnloadUnusedAssetsImmediate(bool)
{
    // Collect leaves m_Candidates and m_Mapping filled, and afterwards they refer to deleted
    // objects, so each run gets a collector of its own.
    GenericSlowGarbageCollector collector;
    collector.Collect();
}
