/*
 * Checks by direct calls that the binding cache exists only between its create and destroy
 * routines, keeps its player-quit callback registered for just that span, and that a record map
 * makes one record per key.
 */
#include "Runtime/ObjectModel/Animation/AnimationBindingCache.h"

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Hashing/Crc32Table.h"
#include "Runtime/CoreServices/Memory/Allocators/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

#include <gtest/gtest.h>

namespace animation_binding_cache_tests
{
// The tests never free these blocks themselves; once handed to the cache, they are its to release.
void* NewRecord()
{
    return AllocateMemory(24, 16, kMemAnimation);
}

TEST(AnimationBindingCache, LivesFromTheStartupToTheCleanupRoutine)
{
    ASSERT_EQ(GetAnimationBindingCache(), nullptr);  // the start-up pass has not run in this binary
    // A baseline, so the later checks hold however many quit callbacks are already registered.
    uint32_t quitCallbacks = GetGlobalCallbacks().playerQuit.GetCount();

    AnimationBindingCache::StaticCreate(nullptr);
    AnimationBindingCache* cache = GetAnimationBindingCache();
    ASSERT_NE(cache, nullptr);
    // 10 is the length of "m_IsActive" without its terminating null.
    EXPECT_EQ(cache->GetIsActiveHash(), ComputeCrc32("m_IsActive", 10));
    EXPECT_EQ(cache->GetClassSlotCount(), 73u);
    EXPECT_EQ(cache->GetBuiltinBinding(30), nullptr);
    EXPECT_EQ(GetGlobalCallbacks().playerQuit.GetCount(), quitCallbacks + 1);

    void* classRecord = NewRecord();
    cache->SetClassBinding(52, classRecord);
    cache->SetBuiltinBinding(3, NewRecord());
    cache->AddCustomBinding(NewRecord());
    cache->AddCustomBinding(NewRecord());

    // Quitting frees the custom bindings only.
    GetGlobalCallbacks().playerQuit.Invoke();
    EXPECT_EQ(cache->GetCustomBindingCount(), 0u);
    EXPECT_EQ(cache->GetClassBinding(52), classRecord);

    AnimationBindingCache::StaticDestroy(nullptr);
    EXPECT_EQ(GetAnimationBindingCache(), nullptr);
    EXPECT_EQ(GetGlobalCallbacks().playerQuit.GetCount(), quitCallbacks);
}

TEST(AnimationRecordMap, RecordsAreMadeOnceAndFreedWithTheMap)
{
    AnimationRecordMap* map = new AnimationRecordMap();
    AnimationRecord& record = map->GetOrCreate(4);
    record.first.push_back(1);
    EXPECT_EQ(&map->GetOrCreate(4), &record);
    // A lookup of a missing key must not insert it, which the size of 1 below confirms.
    EXPECT_EQ(map->Find(5), nullptr);
    EXPECT_EQ(map->size(), 1u);
    // Deleted while key 4 still holds a filled record, so the map's destructor has something to
    // free.
    delete map;
}
}  // namespace animation_binding_cache_tests
