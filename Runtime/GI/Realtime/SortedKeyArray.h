#pragma once
// The GI runtime's keyed containers.
//
// Two kinds of 16-byte key name everything the runtime keeps: a Hash128
// names a piece of precomputed data (the files of a system or probe set are
// named after it), a Geo::GeoGuid names a system, probe set, light or
// environment inside the GI kit. Both order the same way: the first 8 bytes
// as an unsigned little-endian 64-bit number, then the second 8 bytes.
//
// SortedKeyArray<Record> holds plain records whose first 16 bytes are the
// key. Contract:
// - Records are appended unsorted (Add, Assign); every read (Find, the
//   iteration, GetCombinedHash, Difference) first makes them sorted and
//   unique (Prepare). Of records that share a key the first added stays (the
//   sort is stable).
// - The combined hash chains SpookyHash over the keys in key order, seeded
//   (0, 0); an empty array hashes to zero. It is cached until the next
//   change, so asking whether a request changed costs one 16-byte compare.
// - Difference(old, new, added, removed) answers 0 and lists nothing when
//   the combined hashes are equal; otherwise it walks both in key order and
//   appends whole records: those only in `new` to added, those only in `old`
//   to removed. The two arrays may hold records of different layouts.
// - Pointers into the array stay valid until its next change or read that
//   prepares it.
// - Main thread; no locking.
//
// SortedGuidVector keeps a plain list of kit ids sorted and unique (pending
// albedo work): an insert of an id already there does nothing.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <type_traits>

#include "Platform/GIKit/GeoCore.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Hashing/Hash128.h"

static_assert(std::endian::native == std::endian::little, "GI keys are read as little-endian words");

// --- key order --------------------------------------------------------------------------

struct GIKey
{
    uint64_t first = 0;
    uint64_t second = 0;
};

// The key of a record: its first 16 bytes.
template <class Record>
GIKey ReadGIKey(const Record& record)
{
    static_assert(sizeof(Record) >= 16 && std::is_trivially_copyable_v<Record>, "a record starts with its 16-byte key");
    uint64_t words[2];
    std::memcpy(words, static_cast<const void*>(&record), sizeof(words));
    return GIKey{words[0], words[1]};
}

inline bool GIKeyLess(const GIKey& a, const GIKey& b)
{
    return a.first != b.first ? a.first < b.first : a.second < b.second;
}
inline bool GIKeyEqual(const GIKey& a, const GIKey& b)
{
    return a.first == b.first && a.second == b.second;
}

// The comparator of the runtime's ordered maps.
struct GIKeyOrder
{
    template <class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        return GIKeyLess(ReadGIKey(a), ReadGIKey(b));
    }
};

// An ordered map under the key order, its nodes under the label "GI".
template <class Key, class Value>
using GIKeyMap = std::map<Key, Value, GIKeyOrder, stl_allocator<std::pair<const Key, Value>, kMemGI>>;

// The chained hash of one more key.
void HashGIKey(const GIKey& key, uint64_t& hash1, uint64_t& hash2);

// --- SortedKeyArray -----------------------------------------------------------------------

template <class Record>
class SortedKeyArray
{
    static_assert(sizeof(Record) >= 16 && std::is_trivially_copyable_v<Record>, "a record starts with its 16-byte key");

public:
    explicit SortedKeyArray(MemoryLabel label = kMemGI) : m_Items(label) {}

    // A zeroed record at the end, for the caller to fill.
    Record& Add()
    {
        MarkChanged();
        Record& record = m_Items.push_back();
        std::memset(static_cast<void*>(&record), 0, sizeof(Record));
        return record;
    }

    // The keys in the given order (Hash128 sets).
    void Assign(const Hash128* keys, size_t count) requires std::is_same_v<Record, Hash128>
    {
        m_Items.clear();
        m_Items.reserve(count);
        for (size_t i = 0; i < count; ++i)
            m_Items.push_back(keys[i]);
        MarkChanged();
    }

    void Prepare()
    {
        if (!m_Unsorted)
            return;
        if (m_Items.size() >= 2)
        {
            const auto less = [](const Record& a, const Record& b) { return GIKeyLess(ReadGIKey(a), ReadGIKey(b)); };
            std::stable_sort(m_Items.begin(), m_Items.end(), less);
            const auto same = [](const Record& a, const Record& b) { return GIKeyEqual(ReadGIKey(a), ReadGIKey(b)); };
            m_Items.erase(std::unique(m_Items.begin(), m_Items.end(), same), m_Items.end());
        }
        m_Unsorted = false;
    }

    // The record with the key, or end().
    template <class Key>
    const Record* Find(const Key& key)
    {
        Prepare();
        const GIKey sought = ReadGIKey(key);
        const Record* found =
            std::lower_bound(m_Items.begin(), m_Items.end(), sought, [](const Record& record, const GIKey& value) {
                return GIKeyLess(ReadGIKey(record), value);
            });
        return found != m_Items.end() && GIKeyEqual(ReadGIKey(*found), sought) ? found : m_Items.end();
    }
    template <class Key>
    bool Contains(const Key& key)
    {
        return Find(key) != end();
    }

    // Removes the key when present (the last record takes its place, so the
    // array is sorted again on its next read); whether it was there.
    template <class Key>
    bool Erase(const Key& key)
    {
        const Record* found = Find(key);
        if (found == m_Items.end())
            return false;
        const size_t index = size_t(found - m_Items.begin());
        if (index + 1 != m_Items.size())
            m_Items[index] = m_Items.back();
        m_Items.pop_back();
        MarkChanged();
        return true;
    }

    Hash128 GetCombinedHash()
    {
        if (!m_HashStale)
            return m_CombinedHash;
        Prepare();
        uint64_t hash1 = 0, hash2 = 0;
        for (const Record& record : m_Items)
            HashGIKey(ReadGIKey(record), hash1, hash2);
        m_CombinedHash = Hash128(hash1, hash2);
        m_HashStale = false;
        return m_CombinedHash;
    }

    bool Equals(SortedKeyArray& other) requires std::is_same_v<Record, Hash128>
    {
        return GetCombinedHash() == other.GetCombinedHash();
    }

    // After a change made through a record pointer (or to force a re-sort).
    void MarkChanged()
    {
        m_Unsorted = true;
        m_HashStale = true;
    }
    void Clear()
    {
        m_Items.clear();
        MarkChanged();
    }

    size_t size() const { return m_Items.size(); }
    bool empty() const { return m_Items.empty(); }
    const Record* begin()
    {
        Prepare();
        return m_Items.begin();
    }
    const Record* end()
    {
        Prepare();
        return m_Items.end();
    }
    const Record& operator[](size_t index)
    {
        Prepare();
        return m_Items[index];
    }
    // The records as they lie (unsorted until the next read).
    const dynamic_array<Record>& GetItems() const { return m_Items; }

private:
    dynamic_array<Record> m_Items;
    bool m_Unsorted = false;
    Hash128 m_CombinedHash;
    bool m_HashStale = false;
};

template <class Old, class New>
size_t Difference(SortedKeyArray<Old>& old, SortedKeyArray<New>& next, dynamic_array<New>& added,
                  dynamic_array<Old>& removed)
{
    if (old.GetCombinedHash() == next.GetCombinedHash())
        return 0;
    const Old* o = old.begin();
    const Old* oldEnd = old.end();
    const New* n = next.begin();
    const New* newEnd = next.end();
    size_t count = 0;
    while (o != oldEnd && n != newEnd)
    {
        const GIKey a = ReadGIKey(*o);
        const GIKey b = ReadGIKey(*n);
        if (GIKeyLess(a, b))
            removed.push_back(*o++);
        else if (GIKeyLess(b, a))
            added.push_back(*n++);
        else
        {
            ++o;
            ++n;
            continue;
        }
        ++count;
    }
    for (; o != oldEnd; ++o, ++count)
        removed.push_back(*o);
    for (; n != newEnd; ++n, ++count)
        added.push_back(*n);
    return count;
}

// --- the runtime's records ----------------------------------------------------------------

// A system or probe set added to the kit: its data's hash, then its kit id.
struct GIKitEntry
{
    Hash128 hash;
    Geo::GeoGuid kitId;
};
static_assert(sizeof(GIKitEntry) == 32);

// A light sent to the kit: its GI hash (its kit id), then its instance id.
struct LightGIEntry
{
    Hash128 hash;
    int32_t instanceID;
};

using Hash128Set = SortedKeyArray<Hash128>;

// --- SortedGuidVector -----------------------------------------------------------------------

class SortedGuidVector
{
public:
    SortedGuidVector() : m_Ids(kMemGI) {}

    // Inserts before the first id not less than it, unless that one is equal.
    void Insert(const Geo::GeoGuid& id)
    {
        const GIKey key = ReadGIKey(id);
        const Geo::GeoGuid* at =
            std::lower_bound(m_Ids.begin(), m_Ids.end(), key, [](const Geo::GeoGuid& held, const GIKey& value) {
                return GIKeyLess(ReadGIKey(held), value);
            });
        if (at != m_Ids.end() && GIKeyEqual(ReadGIKey(*at), key))
            return;
        m_Ids.insert(at, id);
    }
    void Clear() { m_Ids.clear(); }
    bool empty() const { return m_Ids.empty(); }
    size_t size() const { return m_Ids.size(); }
    const Geo::GeoGuid* begin() const { return m_Ids.begin(); }
    const Geo::GeoGuid* end() const { return m_Ids.end(); }
    const Geo::GeoGuid& operator[](size_t index) const { return m_Ids[index]; }

private:
    dynamic_array<Geo::GeoGuid, 16> m_Ids;
};

// The kit id of a Hash128 (same bytes) and back.
inline Geo::GeoGuid ToGeoGuid(const Hash128& hash)
{
    return Geo::GeoGuid{hash.u64[0], hash.u64[1]};
}
inline Hash128 ToHash128(const Geo::GeoGuid& id)
{
    return Hash128(id.A, id.B);
}
