#pragma once
// DenseHashMap: the engine's open-addressing hash map.
//
// Contract:
// - One contiguous bucket table; a bucket is the key followed by the value.
//   Keys and values are moved as bytes: both must be trivially copyable.
// - Before the first insertion the caller sets the empty key
//   (`set_empty_key`), and before the first erase the deleted key
//   (`set_deleted_key`); neither may ever be inserted. Buckets are compared
//   with these two keys byte-wise, so the key-equality functor only ever sees
//   real keys (string keys may use null as the empty key).
// - Lookup: hash AND (buckets - 1), then triangular probing (probe i moves i
//   buckets further). An empty bucket ends the search; deleted buckets are
//   skipped and the first one met is where an insertion goes.
// - Bucket counts are powers of two, at least 32. Before an insertion the
//   table grows when (live + deleted + 1) exceeds half the buckets; after an
//   erase the next insertion shrinks it while live entries stay below a
//   fifth. Rebuilding drops deleted buckets and invalidates iterators.
// - Iteration visits buckets in table order. Not thread-safe.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

#include "Runtime/CoreServices/Containers/dynamic_array.h"

// Robert Jenkins' 32-bit integer hash.
constexpr uint32_t JenkinsIntegerHash(uint32_t h)
{
    h = h + 0x7ed55d16u + (h << 12);
    h = h ^ 0xc761c23cu ^ (h >> 19);
    h = h + 0x165667b1u + (h << 5);
    h = (h + 0xd3a2646cu) ^ (h << 9);
    h = h + 0xfd7046c5u + (h << 3);
    h = h ^ 0xb55a4f09u ^ (h >> 16);
    return h;
}

// 32-bit FNV-1a over the bytes of a zero-terminated text.
constexpr uint32_t Fnv1aHash(const char* text)
{
    uint32_t h = 0x811c9dc5u;
    for (; *text != '\0'; ++text)
        h = (h ^ static_cast<uint8_t>(*text)) * 16777619u;
    return h;
}

template <class Key>
struct DenseHashInteger
{
    static_assert(std::is_integral_v<Key> && sizeof(Key) <= 4, "DenseHashInteger hashes 32-bit integer keys");
    uint32_t operator()(Key key) const { return JenkinsIntegerHash(static_cast<uint32_t>(key)); }
};

struct DenseHashCString
{
    uint32_t operator()(const char* key) const { return Fnv1aHash(key); }
};

struct DenseEqualCString
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
};

template <class Key, class Value, class Hash = DenseHashInteger<Key>, class Equal = std::equal_to<Key>>
class DenseHashMap
{
    static_assert(std::is_trivially_copyable_v<Key> && std::is_trivially_copyable_v<Value>,
                  "DenseHashMap moves its buckets as bytes: key and value must be trivially copyable");

public:
    struct Bucket
    {
        Key first;
        Value second;
    };
    using value_type = Bucket;

    static constexpr size_t kMinBuckets = 32;

    template <class MapPointer, class BucketType>
    class IteratorBase
    {
    public:
        IteratorBase() = default;
        IteratorBase(MapPointer map, BucketType* bucket) : m_Map(map), m_Bucket(bucket) { skip(); }
        BucketType& operator*() const { return *m_Bucket; }
        BucketType* operator->() const { return m_Bucket; }
        IteratorBase& operator++()
        {
            ++m_Bucket;
            skip();
            return *this;
        }
        bool operator==(const IteratorBase& other) const { return m_Bucket == other.m_Bucket; }
        bool operator!=(const IteratorBase& other) const { return m_Bucket != other.m_Bucket; }
        BucketType* bucket() const { return m_Bucket; }

    private:
        void skip()
        {
            BucketType* end = m_Map->m_Buckets.end();
            while (m_Bucket != end && m_Map->is_unused(*m_Bucket))
                ++m_Bucket;
        }
        MapPointer m_Map = nullptr;
        BucketType* m_Bucket = nullptr;
    };
    using iterator = IteratorBase<DenseHashMap*, Bucket>;
    using const_iterator = IteratorBase<const DenseHashMap*, const Bucket>;

    explicit DenseHashMap(MemoryLabel label = kMemSTL) : m_Buckets(label) {}
    DenseHashMap(size_t expectedBuckets, MemoryLabel label)
        : m_Buckets(label), m_RequestedBuckets(RoundUpBuckets(expectedBuckets))
    {
    }

    void set_empty_key(const Key& key)
    {
        m_EmptyKey = key;
        m_HasEmptyKey = true;
        if (m_Buckets.empty())
            rebuild(m_RequestedBuckets);
    }

    void set_deleted_key(const Key& key)
    {
        m_DeletedKey = key;
        m_UseDeleted = true;
    }

    const Key& empty_key() const { return m_EmptyKey; }
    const Key& deleted_key() const { return m_DeletedKey; }

    iterator find(const Key& key)
    {
        size_t index = find_bucket(key);
        return index == kNone ? end() : iterator(this, &m_Buckets[index]);
    }

    const_iterator find(const Key& key) const
    {
        size_t index = find_bucket(key);
        return index == kNone ? end() : const_iterator(this, &m_Buckets[index]);
    }

    // The engine's spelling of find.
    iterator Find(const Key& key) { return find(key); }
    const_iterator Find(const Key& key) const { return find(key); }

    bool contains(const Key& key) const { return find_bucket(key) != kNone; }

    // Inserts (key, value) unless key is present; returns the bucket and
    // whether it was inserted.
    std::pair<iterator, bool> insert(const Key& key, const Value& value)
    {
        assert(m_HasEmptyKey && "DenseHashMap: call set_empty_key before inserting");
        assert(!SameKeyBytes(key, m_EmptyKey) && "DenseHashMap: the empty key cannot be inserted");
        size_t index = find_bucket(key);
        if (index != kNone)
            return {iterator(this, &m_Buckets[index]), false};
        prepare_insert();
        index = insert_position(key);
        Bucket& bucket = m_Buckets[index];
        if (is_deleted(bucket))
            --m_NumDeleted;
        bucket.first = key;
        bucket.second = value;
        ++m_NumLive;
        return {iterator(this, &bucket), true};
    }

    Value& operator[](const Key& key) { return insert(key, Value()).first->second; }

    // Returns the number of entries removed (0 or 1).
    size_t erase(const Key& key)
    {
        size_t index = find_bucket(key);
        if (index == kNone)
            return 0;
        erase_bucket(m_Buckets[index]);
        return 1;
    }

    void erase(iterator position) { erase_bucket(*position.bucket()); }

    // Removes every entry and goes back to the smallest table.
    void clear()
    {
        m_NumLive = 0;
        m_NumDeleted = 0;
        m_ConsiderShrink = false;
        m_Buckets.clear_dealloc();
        if (m_HasEmptyKey)
            rebuild(kMinBuckets);
    }

    size_t size() const { return m_NumLive; }
    bool empty() const { return m_NumLive == 0; }
    size_t bucket_count() const { return m_Buckets.size(); }
    size_t num_deleted() const { return m_NumDeleted; }

    iterator begin() { return iterator(this, m_Buckets.begin()); }
    iterator end() { return iterator(this, m_Buckets.end()); }
    const_iterator begin() const { return const_iterator(this, m_Buckets.begin()); }
    const_iterator end() const { return const_iterator(this, m_Buckets.end()); }

    // Smallest power of two of at least 32 that keeps `entries` below half of it.
    static size_t BucketsFor(size_t entries)
    {
        size_t buckets = kMinBuckets;
        while (entries >= buckets / 2)
            buckets *= 2;
        return buckets;
    }

private:
    static constexpr size_t kNone = ~size_t(0);

    static size_t RoundUpBuckets(size_t count)
    {
        size_t buckets = kMinBuckets;
        while (buckets < count)
            buckets *= 2;
        return buckets;
    }

    static bool SameKeyBytes(const Key& a, const Key& b) { return std::memcmp(&a, &b, sizeof(Key)) == 0; }
    bool is_empty(const Bucket& bucket) const { return SameKeyBytes(bucket.first, m_EmptyKey); }
    bool is_deleted(const Bucket& bucket) const
    {
        return m_UseDeleted && m_NumDeleted > 0 && SameKeyBytes(bucket.first, m_DeletedKey);
    }
    bool is_unused(const Bucket& bucket) const { return is_empty(bucket) || is_deleted(bucket); }

    // Index of the bucket holding key, or kNone.
    size_t find_bucket(const Key& key) const
    {
        if (m_Buckets.empty())
            return kNone;
        size_t mask = m_Buckets.size() - 1;
        size_t index = Hash()(key) & mask;
        for (size_t probe = 1;; ++probe)
        {
            const Bucket& bucket = m_Buckets[index];
            if (is_empty(bucket))
                return kNone;
            if (!is_deleted(bucket) && Equal()(bucket.first, key))
                return index;
            index = (index + probe) & mask;
        }
    }

    // Where a key known to be absent goes: the first deleted bucket on its
    // probe path, else the empty bucket that ends it.
    size_t insert_position(const Key& key) const
    {
        size_t mask = m_Buckets.size() - 1;
        size_t index = Hash()(key) & mask;
        for (size_t probe = 1;; ++probe)
        {
            const Bucket& bucket = m_Buckets[index];
            if (is_empty(bucket) || is_deleted(bucket))
                return index;
            index = (index + probe) & mask;
        }
    }

    void erase_bucket(Bucket& bucket)
    {
        // Erasing needs a deleted key to mark the hole without breaking probe chains.
        assert(m_UseDeleted && "DenseHashMap: call set_deleted_key before erasing");
        if (!m_UseDeleted)
            return;
        bucket.first = m_DeletedKey;
        ++m_NumDeleted;
        --m_NumLive;
        m_ConsiderShrink = true;
    }

    void prepare_insert()
    {
        if (m_ConsiderShrink)
        {
            m_ConsiderShrink = false;
            size_t buckets = m_Buckets.size();
            while (buckets > kMinBuckets && m_NumLive * 5 < buckets)
                buckets /= 2;
            if (buckets != m_Buckets.size())
            {
                rebuild(buckets);
                return;
            }
        }
        if (m_NumLive + m_NumDeleted + 1 > m_Buckets.size() / 2)
        {
            size_t needed = BucketsFor(m_NumLive + m_NumDeleted + 1);
            if (needed > m_Buckets.size())
                rebuild(BucketsFor(m_NumLive + 1));  // may stay the same size: drops the deleted buckets
        }
    }

    void rebuild(size_t bucketCount)
    {
        dynamic_array<Bucket> old(m_Buckets.get_memory_label());
        old.swap(m_Buckets);
        Bucket empty;
        std::memset(static_cast<void*>(&empty), 0, sizeof(empty));
        empty.first = m_EmptyKey;
        m_Buckets.resize_initialized(bucketCount, empty, true);
        bool hadDeleted = m_NumDeleted > 0;
        m_NumDeleted = 0;
        size_t mask = bucketCount - 1;
        for (const Bucket& bucket : old)
        {
            if (SameKeyBytes(bucket.first, m_EmptyKey) ||
                (hadDeleted && m_UseDeleted && SameKeyBytes(bucket.first, m_DeletedKey)))
                continue;
            size_t index = Hash()(bucket.first) & mask;
            for (size_t probe = 1; !is_empty(m_Buckets[index]); ++probe)
                index = (index + probe) & mask;
            m_Buckets[index] = bucket;
        }
    }

    dynamic_array<Bucket> m_Buckets;
    size_t m_NumLive = 0;
    size_t m_NumDeleted = 0;
    size_t m_RequestedBuckets = kMinBuckets;
    Key m_EmptyKey{};
    Key m_DeletedKey{};
    bool m_HasEmptyKey = false;
    bool m_UseDeleted = false;
    bool m_ConsiderShrink = false;
};
