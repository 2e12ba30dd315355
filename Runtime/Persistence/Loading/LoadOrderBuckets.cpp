/*
 * Sorts loaded objects into buckets by type and runs registration, consistency checks and awake
 * calls over them. Objects enter through Add, RegisterObjects makes them findable by id, and Awake
 * or AwakeChecked then wakes them. That order matters, because the awake passes look up each id
 * and skip an entry whose id does not answer the same object. The awake passes also reorder
 * entries inside buckets, so AppendInstanceIDs gives insertion order only before them.
 */
#include "Runtime/Persistence/Loading/LoadOrderBuckets.h"

#include <algorithm>

#include "Runtime/Persistence/Loading/LoadingScriptSupport.h"

namespace
{
struct BucketRule
{
    BuiltinType type;
    int bucket;
};

constexpr BucketRule kBucketRules[] = {
#define OMBRA_LOAD_BUCKET_ROW(row, bucket) {BuiltinType::row, bucket},
    OMBRA_LOAD_BUCKET_RULES(OMBRA_LOAD_BUCKET_ROW)
#undef OMBRA_LOAD_BUCKET_ROW
};

// An object an earlier awake call destroyed no longer answers its id.
bool IsStillLive(const LoadOrderBuckets::Entry& entry)
{
    // Only the address is compared, so a destroyed object is not touched, and an id that now
    // answers a different object is rejected as well.
    return InstanceIDToObjectThreadSafe(entry.instanceID, 1) == entry.object;
}

void AwakeObject(Object& object, int awakeMode)
{
    ScriptConstructionContextClearScope context;
    object.AwakeFromLoad(awakeMode);
}
} // namespace

LoadOrderBuckets::LoadOrderBuckets(MemoryLabel label)
{
    for (Bucket& bucket : m_Buckets)
        bucket.set_memory_label(label);
}

int LoadOrderBuckets::GetBucketOfType(const TypeRecord* type)
{
    if (type == nullptr)
        return kLoadBucketOther;
    const int classBucket = GetClassLoadBucket(*type);
    // A class bucket outside this range counts as none given, and the type rules below decide.
    if (classBucket >= 0 && classBucket < kNoClassLoadBucket)
        return classBucket;
    // The first match wins, so row order counts: a class matching both the Transform and the
    // Component row lands in bucket 2, not 12.
    for (const BucketRule& rule : kBucketRules)
    {
        if (IsDerivedFrom(*type, *GetBuiltinType(rule.type)))
            return rule.bucket;
    }
    return kLoadBucketOther;
}

void LoadOrderBuckets::Add(Object& object, bool awake)
{
    const TypeRecord* type = object.GetType();
    // Id and type are stored beside the pointer, so sorting and the live check need not read an
    // object that may be gone by then.
    m_Buckets[GetBucketOfType(type)].push_back(Entry{&object, object.GetInstanceID(), type, awake});
}

void LoadOrderBuckets::Reserve(size_t countPerBucket)
{
    for (Bucket& bucket : m_Buckets)
        bucket.reserve(countPerBucket);
}

void LoadOrderBuckets::Clear()
{
    for (Bucket& bucket : m_Buckets)
        bucket.clear_dealloc();
}

size_t LoadOrderBuckets::GetCount() const
{
    size_t count = 0;
    for (const Bucket& bucket : m_Buckets)
        count += bucket.size();
    return count;
}

void LoadOrderBuckets::AppendInstanceIDs(dynamic_array<int32_t>& out) const
{
    out.reserve(out.size() + GetCount());
    for (const Bucket& bucket : m_Buckets)
    {
        for (const Entry& entry : bucket)
            out.push_back(entry.instanceID);
    }
}

void LoadOrderBuckets::RegisterObjects()
{
    // Entries added with awake = false are registered here too; only the awake and check passes
    // look at that flag.
    ObjectRegistryLock lock;
    for (Bucket& bucket : m_Buckets)
    {
        for (Entry& entry : bucket)
            Object::RegisterLoadedObjectNoLock(entry.object);
    }
}

template<class Visit>
void LoadOrderBuckets::ForEachLiveEntry(int bucket, Visit visit)
{
    const bool restricted = bucket == kLoadBucketGameObjects;
    const uint32_t previous = restricted ? SetCallRestrictions(kCallRestrictionSendMessageWarns) : 0;
    // By index and by copy: the calls may destroy later objects of the bucket.
    for (size_t i = 0; i < m_Buckets[bucket].size(); ++i)
    {
        const Entry entry = m_Buckets[bucket][i];
        if (entry.awake && IsStillLive(entry))
            visit(*entry.object);
    }
    if (restricted)
        SetCallRestrictions(previous);
}

void LoadOrderBuckets::Awake()
{
    for (int b = 0; b < kLoadBucketCount; ++b)
    {
        // Ids 30, 10 and 20 in one bucket wake as 10, 20, 30; the order between buckets is not
        // affected.
        std::stable_sort(m_Buckets[b].begin(), m_Buckets[b].end(),
                         [](const Entry& x, const Entry& y) { return x.instanceID < y.instanceID; });
        ForEachLiveEntry(b, [](Object& object) { AwakeObject(object, kAwakeFromStoredFile); });
    }
}

void LoadOrderBuckets::SortScriptsByExecutionOrder()
{
    Bucket& scripts = m_Buckets[kLoadBucketScripts];
    // The orders are asked once per object, not once per comparison.
    struct Keyed
    {
        int order;
        Entry entry;
    };
    dynamic_array<Keyed> keyed(kMemTempAlloc);
    keyed.reserve(scripts.size());
    for (const Entry& entry : scripts)
        keyed.push_back(Keyed{GetScriptExecutionOrder(entry.instanceID), entry});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
        // The (order, id) pairs (0, 10), (-5, 4) and (0, 12) come out as (-5, 4), (0, 12), (0,
        // 10).
        return x.order != y.order ? x.order < y.order : x.entry.instanceID > y.entry.instanceID;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        scripts[i] = keyed[i].entry;
}

void LoadOrderBuckets::AwakeChecked(int awakeMode, bool checkConsistency)
{
    const auto check = [](Object& object) { object.CheckConsistency(); };
    if (checkConsistency)
    {
        // Game objects and transforms are checked in full before the first awake call, while each
        // later bucket is checked just before its own awake calls.
        ForEachLiveEntry(kLoadBucketGameObjects, check);
        ForEachLiveEntry(kLoadBucketTransforms, check);
    }
    SortScriptsByExecutionOrder();
    for (int b = 0; b < kLoadBucketCount; ++b)
    {
        const bool checkedAlready = b == kLoadBucketGameObjects || b == kLoadBucketTransforms;
        if (checkConsistency && !checkedAlready)
            ForEachLiveEntry(b, check);
        ForEachLiveEntry(b, [awakeMode](Object& object) { AwakeObject(object, awakeMode); });
    }
}
