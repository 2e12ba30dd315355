/*
 * Holds the animation records in two process-wide objects: a cache of raw memory blocks and an
 * ordered map of typed records. The cache takes over each block it is given and frees it on
 * replacement, on rejection or in its destructor, while custom blocks can go earlier, when the
 * player quits. StaticCreate builds the cache and hooks up that callback, and StaticDestroy undoes
 * both; the map is a module static with its own lifetime.
 */
#include "Runtime/ObjectModel/Animation/AnimationBindingCache.h"

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Hashing/Crc32Table.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Modules/ModuleStatic.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Types/ClassTable.h"

namespace
{
// Slots for every type the engine registers, indexed by type index.
constexpr size_t kClassSlots = size_t(kBuiltinClassCount + kPseudoTypeCount);

AnimationBindingCache* s_AnimationBindingCache = nullptr;

// Nulls the entries but keeps the array's size, so a caller that goes on using the array must
// clear it itself.
void FreeRecords(dynamic_array<void*>& records)
{
    for (void*& record : records)
    {
        FreeMemory(record, kMemAnimation);
        record = nullptr;
    }
}

StaticInitCleanupRegistration s_AnimationBindingCacheRegistration(&AnimationBindingCache::StaticCreate,
                                                                  &AnimationBindingCache::StaticDestroy, 0);

ModuleStatic<AnimationRecordMap> s_AnimationRecordMap(kMemAnimation, 16, "", "", ModuleStaticMode::AtStartup, 0);
}  // namespace

// The 10 is the length of the name without its terminator and has to change with it.
AnimationBindingCache::AnimationBindingCache() : m_IsActiveHash(ComputeCrc32("m_IsActive", 10))
{
    m_ClassBindings.resize_initialized(kClassSlots, nullptr, true);
    m_BuiltinBindings.resize_initialized(kBuiltinBindingSlots, nullptr, true);
}

AnimationBindingCache::~AnimationBindingCache()
{
    FreeRecords(m_ClassBindings);
    FreeRecords(m_BuiltinBindings);
    FreeRecords(m_CustomBindings);
}

void AnimationBindingCache::SetClassBinding(uint32_t typeIndex, void* record)
{
    AssertMsg(typeIndex < m_ClassBindings.size(), "SetClassBinding: type index beyond the registered types.");
    // Ownership has already passed with the call, so a rejected record is freed here; the caller
    // must not touch it afterwards.
    if (typeIndex >= m_ClassBindings.size())
    {
        FreeMemory(record, kMemAnimation);
        return;
    }
    // The slot's old record is freed first, so `record` must be a different block from the one
    // stored.
    FreeMemory(m_ClassBindings[typeIndex], kMemAnimation);
    m_ClassBindings[typeIndex] = record;
}

void* AnimationBindingCache::GetClassBinding(uint32_t typeIndex) const
{
    return typeIndex < m_ClassBindings.size() ? m_ClassBindings[typeIndex] : nullptr;
}

void AnimationBindingCache::SetBuiltinBinding(size_t slot, void* record)
{
    AssertMsg(slot < kBuiltinBindingSlots, "SetBuiltinBinding: there are 31 built-in binding slots.");
    // Slots run from 0 to 30; a record for slot 31 is freed, not stored.
    if (slot >= kBuiltinBindingSlots)
    {
        FreeMemory(record, kMemAnimation);
        return;
    }
    FreeMemory(m_BuiltinBindings[slot], kMemAnimation);
    m_BuiltinBindings[slot] = record;
}

void* AnimationBindingCache::GetBuiltinBinding(size_t slot) const
{
    return slot < kBuiltinBindingSlots ? m_BuiltinBindings[slot] : nullptr;
}

void AnimationBindingCache::AddCustomBinding(void* record)
{
    ASSERT_MAIN_THREAD();
    m_CustomBindings.push_back(record);
}

void AnimationBindingCache::CleanupCustomBindings()
{
    ASSERT_MAIN_THREAD();
    FreeRecords(m_CustomBindings);
    // Without this the nulled entries would still count in GetCustomBindingCount.
    m_CustomBindings.clear_dealloc();
}

void AnimationBindingCache::OnPlayerQuit()
{
    if (s_AnimationBindingCache != nullptr)
        s_AnimationBindingCache->CleanupCustomBindings();
}

void AnimationBindingCache::StaticCreate(void*)
{
    if (s_AnimationBindingCache != nullptr)
        return;
    GetCrc32Table();
    s_AnimationBindingCache = OMBRA_NEW(AnimationBindingCache, kMemAnimation)();
    GetGlobalCallbacks().playerQuit.Register(&AnimationBindingCache::OnPlayerQuit);
}

void AnimationBindingCache::StaticDestroy(void*)
{
    if (s_AnimationBindingCache == nullptr)
        return;
    OMBRA_DELETE(s_AnimationBindingCache, kMemAnimation);
    s_AnimationBindingCache = nullptr;
    GetGlobalCallbacks().playerQuit.Unregister(&AnimationBindingCache::OnPlayerQuit);
}

AnimationBindingCache* GetAnimationBindingCache()
{
    return s_AnimationBindingCache;
}

AnimationRecordMap::~AnimationRecordMap()
{
    // The map holds plain pointers, so its own destructor would release the nodes but not the
    // records.
    for (auto& [key, record] : m_Records)
        OMBRA_DELETE(record, kMemTypeTree);
}

AnimationRecord& AnimationRecordMap::GetOrCreate(int32_t key)
{
    // operator[] inserts a null pointer for a new key, and the reference lets the assignment below
    // fill that same map slot.
    AnimationRecord*& record = m_Records[key];
    if (record == nullptr)
        record = OMBRA_NEW(AnimationRecord, kMemTypeTree)();
    return *record;
}

const AnimationRecord* AnimationRecordMap::Find(int32_t key) const
{
    auto found = m_Records.find(key);
    return found != m_Records.end() ? found->second : nullptr;
}

AnimationRecordMap* GetAnimationRecordMap()
{
    return s_AnimationRecordMap.Get();
}
