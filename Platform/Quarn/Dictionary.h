/*
 * Maps keys to values by chaining: _buckets holds the start of each chain, and the links are
 * indexes stored in _entries. Lookups go through FindEntry, which Insert, shared by Set and Add,
 * calls first to tell a replacement from a new key. Remove puts slots on a free list, and Insert
 * uses those up before it takes a fresh slot or calls Resize. The arrays may not exist until the
 * first insertion, so _buckets must be tested before Buckets() or Entries() is used. Iterators
 * notice changes through _version.
 */
#pragma once
// Dictionary<K, V>: the core library's hash map (System.Collections.Generic.Dictionary`2).
//
//   auto scores = quarn::New<quarn::Dictionary<quarn::Ref<quarn::String>, int>>();
//   scores->Set(quarn::Str("alice"), 3);
//   int s = scores->Get(quarn::Str("alice"));        // KeyNotFoundException when absent
//   if (int* found = scores->Find(quarn::Str("bob"))) ...
//   for (auto& [key, value] : *scores) ...
//
// Keys compare with ManagedEquals and hash with ManagedHash (Equality.h):
// strings by content, other objects by identity unless they override Equals
// and GetHashCode; a dictionary made with a comparer (EqualityComparer.h)
// asks the comparer instead. A null reference key raises
// ArgumentNullException; adding a key twice with Add raises
// ArgumentException. All storage is managed (a bucket array and an array of
// entries), so keys and values are seen by the collector. Iterating a
// dictionary that changes meanwhile raises InvalidOperationException.

#include <cstdint>

#include "Platform/Quarn/Array.h"
#include "Platform/Quarn/Equality.h"
#include "Platform/Quarn/EqualityComparer.h"
#include "Platform/Quarn/Metadata/Registration.h"

namespace quarn
{

namespace detail
{
[[noreturn]] void RaiseNullKey();
[[noreturn]] void RaiseDuplicateKey();
[[noreturn]] void RaiseKeyNotFound();
[[noreturn]] void RaiseCollectionModified();
std::int32_t NextHashCapacity(std::int32_t minimum);
}  // namespace detail

template <class K, class V>
class Dictionary final : public Object
{
public:
    using QuarnSelf = Dictionary;

    struct Entry
    {
        std::int32_t hashCode;  // -1 when the entry is free
        // Index of the following entry in the same bucket's chain, or of the following free slot
        // once the entry is removed; -1 ends either list.
        std::int32_t next;
        K key;
        V value;
        QUARN_NESTED_STRUCT(Dictionary, Entry)
        {
            QUARN_FIELD(hashCode);
            QUARN_FIELD(next);
            QUARN_FIELD(key);
            QUARN_FIELD(value);
        }
    };

    static Class* StaticClass()
    {
        static Class* const klass = detail::DeclareGenericClass<Dictionary, Object>(
            "System.Collections.Generic", "Dictionary`2", {ClassOf<K>(), ClassOf<V>()});
        return klass;
    }
    static void QuarnDescribe(ClassBuilder<Dictionary>& quarnBuilder)
    {
        QUARN_FIELD(_buckets, FieldFlags::Private);
        QUARN_FIELD(_entries, FieldFlags::Private);
        QUARN_FIELD(_count, FieldFlags::Private);
        QUARN_FIELD(_version, FieldFlags::Private);
        QUARN_FIELD(_freeList, FieldFlags::Private);
        QUARN_FIELD(_freeCount, FieldFlags::Private);
        QUARN_FIELD(_comparer, FieldFlags::Private);
        QUARN_METHOD(get_Count);
        QUARN_METHOD(get_Item);
        QUARN_METHOD(set_Item);
        QUARN_METHOD(Add);
        QUARN_METHOD(Remove);
        QUARN_METHOD(ContainsKey);
        QUARN_METHOD(Clear);
    }

    Dictionary() = default;
    explicit Dictionary(std::int32_t capacity)
    {
        // Zero or a negative capacity allocates nothing; the first Insert then creates the arrays.
        if (capacity > 0)
            Initialize(capacity);
    }
    // Keys compared and hashed by the comparer (null: by their own equality).
    explicit Dictionary(Ref<EqualityComparer<K>> comparer) : _comparer(comparer) {}

    // _count also covers removed slots awaiting reuse: after five additions and two removals it is
    // still 5, _freeCount is 2 and the result is 3.
    std::int32_t Count() const noexcept { return _count - _freeCount; }
    std::int32_t get_Count() const noexcept { return Count(); }

    // The value of key, or null when absent.
    V* Find(const K& key)
    {
        // The pointer leads into the current _entries array. Resize moves the entries to a new
        // array, so don't keep the pointer across an insertion.
        std::int32_t i = FindEntry(key);
        return i >= 0 ? &Entries()[i].value : nullptr;
    }
    // When the key is absent, value keeps what the caller had in it.
    bool TryGetValue(const K& key, V& value)
    {
        V* found = Find(key);
        if (found)
            value = *found;
        return found != nullptr;
    }
    bool ContainsKey(K key) { return FindEntry(key) >= 0; }
    V& Get(const K& key)
    {
        V* found = Find(key);
        if (!found)
            detail::RaiseKeyNotFound();
        return *found;
    }
    V get_Item(K key) { return Get(key); }
    // Adds the key or replaces its value.
    void Set(const K& key, const V& value) { Insert(key, value, false); }
    void set_Item(K key, V value) { Set(key, value); }
    // Adds the key; an existing key raises ArgumentException.
    void Add(K key, V value) { Insert(key, value, true); }

    bool Remove(K key)
    {
        CheckKey(key);
        if (!_buckets)
            return false;
        std::int32_t hash = HashOf(key);
        // A reference, so that unlinking the chain's first entry can write the bucket itself.
        std::int32_t& head = Buckets()[hash % BucketCount()];
        std::int32_t last = -1;
        for (std::int32_t i = head - 1; i >= 0; last = i, i = Entries()[i].next)
        {
            Entry& entry = Entries()[i];
            if (entry.hashCode != hash || !KeysEqual(entry.key, key))
                continue;
            // The first entry has no predecessor, so the bucket takes over its next, shifted by
            // one: next 2 stores 3, and next -1 stores 0, an empty bucket.
            if (last < 0)
                head = entry.next + 1;
            else
                Entries()[last].next = entry.next;
            // Must follow the unlinking, because it overwrites next with the free list link. The
            // default key and value also drop the references the slot held, which would otherwise
            // keep their objects alive.
            entry = Entry{-1, _freeList, K{}, V{}};
            _freeList = i;
            ++_freeCount;
            ++_version;
            return true;
        }
        return false;
    }

    void Clear()
    {
        // Also covers a dictionary whose arrays were never created. When all keys were removed one
        // by one, _count is still above zero and the slots are reset below. The arrays keep their
        // size.
        if (_count == 0)
            return;
        std::fill(Buckets(), Buckets() + BucketCount(), 0);
        std::fill(Entries(), Entries() + _count, Entry{-1, -1, K{}, V{}});
        _count = 0;
        _freeList = -1;
        _freeCount = 0;
        ++_version;
    }

    // Refers to the entry in place: assigning value changes the dictionary without touching
    // _version, while key must not be changed, since the entry stays in the chain chosen by its
    // old hash.
    struct KeyValue
    {
        K& key;
        V& value;
    };
    class Iterator
    {
    public:
        Iterator(Dictionary* owner, std::int32_t index) : owner_(owner), index_(index), version_(owner->_version)
        {
            Skip();
        }
        KeyValue operator*() const
        {
            Entry& entry = owner_->Entries()[index_];
            return KeyValue{entry.key, entry.value};
        }
        Iterator& operator++()
        {
            ++index_;
            Skip();
            return *this;
        }
        bool operator!=(const Iterator& end) const
        {
            // The check sits here because a range-based for evaluates this before each element. It
            // precedes the index comparison, as the end index was fixed when the loop began.
            // Replacing an existing value through Set counts as a change too.
            if (owner_->_version != version_)
                detail::RaiseCollectionModified();
            return index_ != end.index_;
        }

    private:
        void Skip()
        {
            // Steps over removed slots, and stops at _count so that an iterator past the last live
            // entry equals end().
            while (index_ < owner_->_count && owner_->Entries()[index_].hashCode < 0)
                ++index_;
        }
        Dictionary* owner_;
        std::int32_t index_;
        std::int32_t version_;
    };
    Iterator begin() { return Iterator(this, 0); }
    Iterator end() { return Iterator(this, _count); }

private:
    static void CheckKey(const K& key)
    {
        if constexpr (kIsRef<K>)
        {
            if (key.Get() == nullptr)
                detail::RaiseNullKey();
        }
    }
    std::int32_t HashOf(const K& key)
    {
        // Clearing the sign bit keeps hash % BucketCount() a valid index and keeps live entries
        // apart from the free mark: a hash of -1 is stored as 2147483647.
        return (_comparer ? _comparer.Get()->GetHashCode(key) : ManagedHash(key)) & 0x7fffffff;
    }
    bool KeysEqual(const K& a, const K& b) { return _comparer ? _comparer.Get()->Equals(a, b) : ManagedEquals(a, b); }
    std::int32_t* Buckets() { return _buckets.Get()->Data(); }
    Entry* Entries() { return _entries.Get()->Data(); }
    std::int32_t BucketCount() const { return _buckets.Get()->Length(); }

    void Initialize(std::int32_t capacity)
    {
        std::int32_t size = detail::NextHashCapacity(capacity);
        _buckets = Array<std::int32_t>::New(size);
        _entries = Array<Entry>::New(size);
        _freeList = -1;
    }

    std::int32_t FindEntry(const K& key)
    {
        CheckKey(key);
        if (!_buckets)
            return -1;
        std::int32_t hash = HashOf(key);
        for (std::int32_t i = Buckets()[hash % BucketCount()] - 1; i >= 0; i = Entries()[i].next)
        {
            // Comparing the stored hash first spares the KeysEqual call, possibly a comparer's,
            // for keys that merely share the bucket.
            if (Entries()[i].hashCode == hash && KeysEqual(Entries()[i].key, key))
                return i;
        }
        return -1;
    }

    void Insert(const K& key, const V& value, bool add)
    {
        // Runs before anything is allocated or changed, so a null key raises with the dictionary
        // untouched.
        std::int32_t existing = FindEntry(key);
        if (existing >= 0)
        {
            if (add)
                detail::RaiseDuplicateKey();
            Entries()[existing].value = value;
            ++_version;
            return;
        }
        if (!_buckets)
            Initialize(0);
        std::int32_t index;
        if (_freeCount > 0)
        {
            // The slot freed last is reused first: after removing slots 2 and 5, the next new key
            // goes into 5. Iteration follows slot order, so it need not match insertion order.
            index = _freeList;
            _freeList = Entries()[index].next;
            --_freeCount;
        }
        else
        {
            // Growing has to come before head is taken below, because Resize replaces the bucket
            // array and changes its length.
            if (_count == _entries.Get()->Length())
                Resize();
            index = _count++;
        }
        std::int32_t hash = HashOf(key);
        std::int32_t& head = Buckets()[hash % BucketCount()];
        // The new entry goes to the front of its chain. With index 4 and a bucket holding 3, next
        // becomes 2 and the bucket becomes 5.
        Entries()[index] = Entry{hash, head - 1, key, value};
        head = index + 1;
        ++_version;
    }

    void Resize()
    {
        std::int32_t size = detail::NextHashCapacity(_count * 2);
        Ref<Array<std::int32_t>> buckets = Array<std::int32_t>::New(size);
        Ref<Array<Entry>> entries = Array<Entry>::New(size);
        // Entries keep their indexes; only the chains are rebuilt, from the stored hashes, so
        // neither the keys nor the comparer are asked again.
        std::copy(Entries(), Entries() + _count, entries.Get()->Data());
        for (std::int32_t i = 0; i < _count; ++i)
        {
            Entry& entry = entries.Get()->Data()[i];
            if (entry.hashCode < 0)
                continue;
            std::int32_t& head = buckets.Get()->Data()[entry.hashCode % size];
            entry.next = head - 1;
            head = i + 1;
        }
        // The fields change only after both new arrays are complete, so an exception from either
        // allocation leaves the old table in use.
        _buckets = buckets;
        _entries = entries;
    }

    // Buckets hold entry index + 1, so that a zeroed bucket array is empty.
    Ref<Array<std::int32_t>> _buckets;
    Ref<Array<Entry>> _entries;
    // Slots handed out so far, live or free; those from _count on have not been used since the
    // start or the last Clear.
    std::int32_t _count = 0;
    std::int32_t _version = 0;
    // First free slot, read only while _freeCount is above zero.
    std::int32_t _freeList = -1;
    std::int32_t _freeCount = 0;
    Ref<EqualityComparer<K>> _comparer;
};

// Each dictionary type's entry struct is created with that type.
template <class K, class V>
Class* Dictionary<K, V>::Entry::QuarnCreateClass()
{
    return Entry::QuarnDeclare();
}

}  // namespace quarn
