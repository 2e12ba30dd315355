#pragma once
// OrderedDictionary<K, V>: a hash map that keeps its keys in the order they
// were first added (System.Collections.Generic.OrderedDictionary`2).
//
//   auto table = quarn::New<quarn::OrderedDictionary<quarn::Ref<quarn::String>, int>>();
//   table->Set(quarn::Str("b"), 1);
//   table->Set(quarn::Str("a"), 2);
//   table->Set(quarn::Str("b"), 3);                 // replaced in place: keys stay b, a
//   for (auto& [key, value] : *table) ...          // b = 3, then a = 2
//
// Contract:
// - Order: iteration, KeyAt/ValueAt and the key collection follow first
//   insertion. Replacing a value keeps the key's position; removing a key
//   closes the gap and keeps the order of the others (O(count)).
// - Keys compare with ManagedEquals and hash with ManagedHash (Equality.h),
//   as Dictionary's do. A null reference key raises ArgumentNullException, Add
//   of a present key ArgumentException, Get of a missing key
//   KeyNotFoundException, an index outside [0, Count) in KeyAt/ValueAt
//   ArgumentOutOfRangeException. Iterating while the dictionary changes
//   raises InvalidOperationException.
// - Storage is managed (an entry array in order, and a bucket array once the
//   dictionary holds more than kLinearLimit keys; smaller ones are searched
//   in order, which costs less than hashing into buckets for the few keys
//   most tables hold), so keys and values are seen by the collector.
// - No lock: one thread at a time.

#include <algorithm>
#include <cstdint>

#include "Platform/Quarn/Array.h"
#include "Platform/Quarn/Equality.h"
#include "Platform/Quarn/Exceptions.h"
#include "Platform/Quarn/Metadata/Registration.h"

namespace quarn
{

namespace detail
{
[[noreturn]] void RaiseNullKey();
[[noreturn]] void RaiseDuplicateKey();
[[noreturn]] void RaiseKeyNotFound();
[[noreturn]] void RaiseCollectionModified();
[[noreturn]] void RaiseListIndexOutOfRange();
}  // namespace detail

template <class K, class V>
class OrderedDictionary final : public Object
{
public:
    using QuarnSelf = OrderedDictionary;
    // Up to this many keys are found by walking the entries in order.
    static constexpr std::int32_t kLinearLimit = 16;
    class KeyCollection;

    struct Entry
    {
        std::int32_t hashCode;
        std::int32_t next;  // the next entry of the same bucket, -1 at the end
        K key;
        V value;
        QUARN_NESTED_STRUCT(OrderedDictionary, Entry)
        {
            QUARN_FIELD(hashCode);
            QUARN_FIELD(next);
            QUARN_FIELD(key);
            QUARN_FIELD(value);
        }
    };

    static Class* StaticClass()
    {
        static Class* const klass = detail::DeclareGenericClass<OrderedDictionary, Object>(
            "System.Collections.Generic", "OrderedDictionary`2", {ClassOf<K>(), ClassOf<V>()});
        return klass;
    }
    static void QuarnDescribe(ClassBuilder<OrderedDictionary>& quarnBuilder)
    {
        QUARN_FIELD(_buckets, FieldFlags::Private);
        QUARN_FIELD(_entries, FieldFlags::Private);
        QUARN_FIELD(_count, FieldFlags::Private);
        QUARN_FIELD(_version, FieldFlags::Private);
        QUARN_FIELD(_keys, FieldFlags::Private);
        QUARN_METHOD(get_Count);
        QUARN_METHOD(get_Item);
        QUARN_METHOD(set_Item);
        QUARN_METHOD(get_Keys);
        QUARN_METHOD(Add);
        QUARN_METHOD(Remove);
        QUARN_METHOD(ContainsKey);
        QUARN_METHOD(Clear);
    }

    OrderedDictionary() = default;
    explicit OrderedDictionary(std::int32_t capacity)
    {
        if (capacity > 0)
            _entries = Array<Entry>::New(capacity);
    }

    std::int32_t Count() const noexcept { return _count; }
    std::int32_t get_Count() const noexcept { return _count; }

    // The value of key, or null when absent.
    V* Find(const K& key)
    {
        std::int32_t i = FindEntry(key);
        return i >= 0 ? &Entries()[i].value : nullptr;
    }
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
    // Adds the key at the end, or replaces its value where it stands.
    void Set(const K& key, const V& value) { Insert(key, value, false); }
    void set_Item(K key, V value) { Set(key, value); }
    // Adds the key at the end; a present key raises ArgumentException.
    void Add(K key, V value) { Insert(key, value, true); }

    // The key and value at a position of the order.
    K& KeyAt(std::int32_t index)
    {
        CheckIndex(index);
        return Entries()[index].key;
    }
    V& ValueAt(std::int32_t index)
    {
        CheckIndex(index);
        return Entries()[index].value;
    }

    Ref<KeyCollection> get_Keys()
    {
        if (!_keys)
            _keys = New<KeyCollection>(Ref<OrderedDictionary>(this));
        return _keys;
    }

    bool Remove(K key)
    {
        std::int32_t index = FindEntry(key);
        if (index < 0)
            return false;
        Entry* entries = Entries();
        std::copy(entries + index + 1, entries + _count, entries + index);
        entries[--_count] = Entry{0, -1, K{}, V{}};
        ++_version;
        if (_buckets)
            RebuildBuckets();
        return true;
    }

    void Clear()
    {
        if (_count == 0)
            return;
        std::fill(Entries(), Entries() + _count, Entry{0, -1, K{}, V{}});
        if (_buckets)
            std::fill(Buckets(), Buckets() + _buckets.Get()->Length(), -1);
        _count = 0;
        ++_version;
    }

    struct KeyValue
    {
        K& key;
        V& value;
    };
    class Iterator
    {
    public:
        Iterator(OrderedDictionary* owner, std::int32_t index) : owner_(owner), index_(index), version_(owner->_version)
        {
        }
        KeyValue operator*() const
        {
            Entry& entry = owner_->Entries()[index_];
            return KeyValue{entry.key, entry.value};
        }
        Iterator& operator++()
        {
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator& end) const
        {
            if (owner_->_version != version_)
                detail::RaiseCollectionModified();
            return index_ != end.index_;
        }

    private:
        OrderedDictionary* owner_;
        std::int32_t index_;
        std::int32_t version_;
    };
    Iterator begin() { return Iterator(this, 0); }
    Iterator end() { return Iterator(this, _count); }

    // The live view of the keys in order (a dictionary's Keys): it sees every
    // later change of its dictionary.
    class KeyCollection final : public Object
    {
    public:
        explicit KeyCollection(Ref<OrderedDictionary> dictionary) : _dictionary(dictionary) {}

        std::int32_t Count() const { return _dictionary->Count(); }
        std::int32_t get_Count() const { return Count(); }
        K operator[](std::int32_t index) const { return _dictionary->KeyAt(index); }
        bool Contains(K key) const { return _dictionary->ContainsKey(key); }

        class Iterator
        {
        public:
            Iterator(OrderedDictionary* owner, std::int32_t index) : inner_(owner, index) {}
            K& operator*() const { return (*inner_).key; }
            Iterator& operator++()
            {
                ++inner_;
                return *this;
            }
            bool operator!=(const Iterator& end) const { return inner_ != end.inner_; }

        private:
            typename OrderedDictionary::Iterator inner_;
        };
        Iterator begin() const { return Iterator(_dictionary.Get(), 0); }
        Iterator end() const { return Iterator(_dictionary.Get(), _dictionary->_count); }

        QUARN_NESTED_CLASS(OrderedDictionary, KeyCollection, Object)
        {
            QUARN_FIELD(_dictionary, FieldFlags::Private);
            QUARN_METHOD(get_Count);
            QUARN_METHOD(Contains);
        }

    private:
        Ref<OrderedDictionary> _dictionary;
    };

private:
    static void CheckKey(const K& key)
    {
        if constexpr (kIsRef<K>)
        {
            if (key.Get() == nullptr)
                detail::RaiseNullKey();
        }
    }
    void CheckIndex(std::int32_t index) const
    {
        if (static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(_count))
            detail::RaiseListIndexOutOfRange();
    }
    Entry* Entries() { return _entries.Get()->Data(); }
    std::int32_t* Buckets() { return _buckets.Get()->Data(); }
    std::int32_t Capacity() const { return _entries ? _entries.Get()->Length() : 0; }
    static std::int32_t HashOf(const K& key) { return ManagedHash(key) & 0x7fffffff; }

    std::int32_t FindEntry(const K& key)
    {
        CheckKey(key);
        return _count == 0 ? -1 : FindEntry(key, HashOf(key));
    }
    std::int32_t FindEntry(const K& key, std::int32_t hash)
    {
        Entry* entries = Entries();
        if (!_buckets)
        {
            for (std::int32_t i = 0; i < _count; ++i)
                if (entries[i].hashCode == hash && ManagedEquals(entries[i].key, key))
                    return i;
            return -1;
        }
        for (std::int32_t i = Buckets()[BucketOf(hash)]; i >= 0; i = entries[i].next)
            if (entries[i].hashCode == hash && ManagedEquals(entries[i].key, key))
                return i;
        return -1;
    }

    void Insert(const K& key, const V& value, bool add)
    {
        CheckKey(key);
        std::int32_t hash = HashOf(key);
        std::int32_t existing = _count == 0 ? -1 : FindEntry(key, hash);
        if (existing >= 0)
        {
            if (add)
                detail::RaiseDuplicateKey();
            Entries()[existing].value = value;
            ++_version;
            return;
        }
        if (_count == Capacity())
            Grow();
        std::int32_t index = _count++;
        Entries()[index] = Entry{hash, -1, key, value};
        ++_version;
        if (_buckets)
            Link(index);
        else if (_count > kLinearLimit)
            RebuildBuckets();
    }

    void Grow()
    {
        std::int32_t capacity = Capacity();
        if (capacity >= 0x40000000)
            Throw<OverflowException>("The dictionary is too large.");
        Ref<Array<Entry>> entries = Array<Entry>::New(std::max(4, capacity * 2));
        if (_count > 0)
            std::copy(Entries(), Entries() + _count, entries.Get()->Data());
        _entries = entries;
        if (_buckets)
            RebuildBuckets();
    }

    // Buckets: a power of two at least twice the entry capacity, each the
    // first entry of its chain or -1.
    std::int32_t BucketOf(std::int32_t hash) const { return hash & (_buckets.Get()->Length() - 1); }
    void Link(std::int32_t index)
    {
        Entry& entry = Entries()[index];
        std::int32_t& head = Buckets()[BucketOf(entry.hashCode)];
        entry.next = head;
        head = index;
    }
    void RebuildBuckets()
    {
        std::int32_t size = 16;
        while (size < Capacity() * 2)
            size *= 2;
        if (!_buckets || _buckets.Get()->Length() != size)
            _buckets = Array<std::int32_t>::New(size);
        std::fill(Buckets(), Buckets() + size, -1);
        for (std::int32_t i = 0; i < _count; ++i)
            Link(i);
    }

    Ref<Array<std::int32_t>> _buckets;
    Ref<Array<Entry>> _entries;
    std::int32_t _count = 0;
    std::int32_t _version = 0;
    Ref<KeyCollection> _keys;
};

// Each dictionary type's nested classes are created with that type.
template <class K, class V>
Class* OrderedDictionary<K, V>::Entry::QuarnCreateClass()
{
    return Entry::QuarnDeclare();
}
template <class K, class V>
Class* OrderedDictionary<K, V>::KeyCollection::QuarnCreateClass()
{
    return KeyCollection::QuarnDeclare();
}

}  // namespace quarn
