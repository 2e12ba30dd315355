#pragma once
// LoadOrderBuckets: loaded objects sorted into 16 buckets by kind, registered
// together and awoken bucket by bucket -- managers first, then game objects,
// transforms, textures, shaders, materials, other assets, components, and
// script components last.
//
// Contract:
// - The bucket of a class (GetBucketOfType): the scripting layer's class
//   load-order bucket when it is below 16 (LoadingScriptSupport.h), else the
//   first row of OMBRA_LOAD_BUCKET_RULES the class is or derives from, else
//   kLoadBucketOther. Buckets 6, 8-11, 13 and 14 stay empty without scripts.
// - The buckets do not own their objects. RegisterObjects enters every one in
//   the object registry under one hold of the registry lock; nothing else is
//   called under that lock.
// - Awake and AwakeChecked call AwakeFromLoad on the main thread, with no
//   lock of theirs held, with the scripting construction context cleared, and
//   only for objects that are still live (an earlier awake call may destroy a
//   later object). The game-object bucket runs with the call-restriction word
//   at kCallRestrictionSendMessageWarns, put back afterwards.
// - An entry added with awake = false is registered with the others and kept
//   out of every awake and consistency pass: loading adds objects whose data
//   could not be read that way, so nothing runs on half-read state while
//   references to them stay valid.
//
// Index: the bucket rules, the class.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/Object.h"

// X(ClassRow, Bucket), tested in this order; a class takes the bucket of the
// first row it is or derives from.
#define OMBRA_LOAD_BUCKET_RULES(X) \
    X(Transform, 2)                \
    X(QuarnBehaviour, 15)          \
    X(GameObject, 1)               \
    X(Component, 12)               \
    X(GameManager, 0)              \
    X(Material, 5)                 \
    X(Shader, 4)                   \
    X(Texture, 3)

enum : int
{
    kLoadBucketGameManagers = 0,
    kLoadBucketGameObjects = 1,
    kLoadBucketTransforms = 2,
    kLoadBucketOther = 7,
    kLoadBucketScripts = 15,
    kLoadBucketCount = 16,
};

class LoadOrderBuckets
{
public:
    struct Entry
    {
        Object* object;
        int32_t instanceID;
        const TypeRecord* type;
        bool awake;
    };
    using Bucket = dynamic_array<Entry>;

    explicit LoadOrderBuckets(MemoryLabel label);
    LoadOrderBuckets(const LoadOrderBuckets&) = delete;
    LoadOrderBuckets& operator=(const LoadOrderBuckets&) = delete;

    static int GetBucketOfType(const TypeRecord* type);

    // Appends the object to its class's bucket.
    void Add(Object& object, bool awake = true);
    void Reserve(size_t countPerBucket);
    void Clear();
    bool IsEmpty() const { return GetCount() == 0; }
    size_t GetCount() const;
    const Bucket& GetBucket(int bucket) const { return m_Buckets[bucket]; }
    // Appends every instance id, bucket by bucket, in insertion order.
    void AppendInstanceIDs(dynamic_array<int32_t>& out) const;

    // Registers every object under one hold of the registry lock.
    void RegisterObjects();
    // Each bucket sorted by instance id ascending, then AwakeFromLoad with
    // awake mode 3 (kAwakeFromStoredFile).
    void Awake();
    // With `checkConsistency`, CheckConsistency of the game objects and
    // transforms first, then bucket by bucket: the script bucket sorted by
    // execution order ascending (ties: larger instance id first), the other
    // buckets in insertion order; the bucket's CheckConsistency (except the
    // two already checked) and AwakeFromLoad with `awakeMode`.
    void AwakeChecked(int awakeMode, bool checkConsistency);

private:
    template<class Visit>
    void ForEachLiveEntry(int bucket, Visit visit);
    void SortScriptsByExecutionOrder();

    Bucket m_Buckets[kLoadBucketCount];
};
