#pragma once
// The animation module's process-wide state that lives in the engine core:
// the binding cache and the module's record map.
//
// AnimationBindingCache: one instance, created by the static start-up pass
// and destroyed by the clean-up pass (label "Animation"). It keeps
//   - per-class binding records, one slot per registered type (by type index),
//   - 31 further slots of built-in binding records,
//   - the records made for custom bindings,
// all allocated by their creators with label "Animation" and owned by the
// cache from then on. When the player quits (GlobalCallbacks::playerQuit) the
// custom-binding records are freed; the destroy routine frees the rest.
// Main thread only.
//
// AnimationRecordMap: the module static of the animation unit (label
// "Animation", created at start-up): an ordered map from a key to records of
// three arrays, each record freed with label "TypeTree" when the map goes.

#include <cstdint>
#include <map>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Containers/stl_allocator.h"

class AnimationBindingCache
{
public:
    static constexpr size_t kBuiltinBindingSlots = 31;

    AnimationBindingCache();
    ~AnimationBindingCache();
    AnimationBindingCache(const AnimationBindingCache&) = delete;
    AnimationBindingCache& operator=(const AnimationBindingCache&) = delete;

    // Records are allocated by the caller with label "Animation"; the cache owns them.
    void SetClassBinding(uint32_t typeIndex, void* record);
    void* GetClassBinding(uint32_t typeIndex) const;
    void SetBuiltinBinding(size_t slot, void* record);
    void* GetBuiltinBinding(size_t slot) const;
    void AddCustomBinding(void* record);
    size_t GetCustomBindingCount() const { return m_CustomBindings.size(); }
    size_t GetClassSlotCount() const { return m_ClassBindings.size(); }

    // The CRC-32 of "m_IsActive", the property every game object binding checks.
    uint32_t GetIsActiveHash() const { return m_IsActiveHash; }

    // Frees the custom-binding records (the player-quit callback).
    void CleanupCustomBindings();

    // The registry's routines (user data unused).
    static void StaticCreate(void*);
    static void StaticDestroy(void*);

private:
    static void OnPlayerQuit();

    dynamic_array<void*> m_Bindings{kMemDynamicArray};
    dynamic_array<void*> m_BuiltinBindings{kMemAnimation};
    dynamic_array<void*> m_ClassBindings{kMemAnimation};
    dynamic_array<void*> m_CustomBindings{kMemDynamicArray};
    uint32_t m_IsActiveHash;
};

// The single cache, or null outside the start-up and clean-up passes.
AnimationBindingCache* GetAnimationBindingCache();

struct AnimationRecord
{
    dynamic_array<int32_t> first = dynamic_array<int32_t>(kMemTypeTree);
    dynamic_array<int32_t> second = dynamic_array<int32_t>(kMemTypeTree);
    dynamic_array<int32_t> third = dynamic_array<int32_t>(kMemTypeTree);
};

class AnimationRecordMap
{
public:
    AnimationRecordMap() = default;
    ~AnimationRecordMap();
    AnimationRecordMap(const AnimationRecordMap&) = delete;
    AnimationRecordMap& operator=(const AnimationRecordMap&) = delete;

    // The record of a key, made on first use.
    AnimationRecord& GetOrCreate(int32_t key);
    const AnimationRecord* Find(int32_t key) const;
    size_t size() const { return m_Records.size(); }

private:
    using Map = std::map<int32_t, AnimationRecord*, std::less<int32_t>,
                         stl_allocator<std::pair<const int32_t, AnimationRecord*>, kMemAnimation>>;
    Map m_Records;
};

// The animation unit's map, or null before the start-up pass.
AnimationRecordMap* GetAnimationRecordMap();
