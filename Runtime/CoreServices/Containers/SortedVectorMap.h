#pragma once
// SortedVectorMap: a vector of (key, value) pairs kept sorted by key, for
// small maps that are read far more often than changed. Lookup is a lower-
// bound binary search; insertion and erasure move the later pairs.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

template <class Key = int32_t, class Value = int32_t>
class SortedVectorMap
{
public:
    using value_type = std::pair<Key, Value>;
    using container = std::vector<value_type>;
    using iterator = typename container::iterator;
    using const_iterator = typename container::const_iterator;

    // The pair whose key equals key, else end().
    iterator Find(const Key& key)
    {
        iterator it = LowerBound(key);
        return (it != m_Pairs.end() && it->first == key) ? it : m_Pairs.end();
    }
    const_iterator Find(const Key& key) const
    {
        const_iterator it = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key, KeyLess());
        return (it != m_Pairs.end() && it->first == key) ? it : m_Pairs.end();
    }

    // Inserts (key, value) unless key is present; returns the pair and
    // whether it was inserted.
    std::pair<iterator, bool> Insert(const Key& key, const Value& value)
    {
        iterator it = LowerBound(key);
        if (it != m_Pairs.end() && it->first == key)
            return {it, false};
        return {m_Pairs.insert(it, value_type(key, value)), true};
    }

    Value& operator[](const Key& key) { return Insert(key, Value()).first->second; }

    bool Erase(const Key& key)
    {
        iterator it = Find(key);
        if (it == m_Pairs.end())
            return false;
        m_Pairs.erase(it);
        return true;
    }

    // Takes unsorted pairs at once (cheaper than inserting one by one); of
    // duplicate keys the first given is kept.
    void Assign(container pairs)
    {
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const value_type& a, const value_type& b) { return a.first < b.first; });
        pairs.erase(std::unique(pairs.begin(), pairs.end(),
                                [](const value_type& a, const value_type& b) { return a.first == b.first; }),
                    pairs.end());
        m_Pairs = std::move(pairs);
    }

    void Clear() { m_Pairs.clear(); }
    void Reserve(size_t count) { m_Pairs.reserve(count); }
    size_t size() const { return m_Pairs.size(); }
    bool empty() const { return m_Pairs.empty(); }
    iterator begin() { return m_Pairs.begin(); }
    iterator end() { return m_Pairs.end(); }
    const_iterator begin() const { return m_Pairs.begin(); }
    const_iterator end() const { return m_Pairs.end(); }

private:
    struct KeyLess
    {
        bool operator()(const value_type& pair, const Key& key) const { return pair.first < key; }
    };
    iterator LowerBound(const Key& key) { return std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key, KeyLess()); }

    container m_Pairs;
};
