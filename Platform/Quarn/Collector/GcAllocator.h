#pragma once
// The allocator for std:: containers that hold managed references.
//
// A managed object may keep a std:: container as a field only with this
// allocator: its storage then lives on the collected heap, is scanned, and is
// reclaimed by the collector (deallocate does nothing; the container's
// destructor need never run). A plain std::vector<Ref<T>> inside a managed
// object hides its references from the collector, which then frees objects
// still in use: stress mode (Collector.h) turns that into an immediate,
// visible failure.
//
//   class Squad : public quarn::Object {
//     quarn::GcVector<quarn::Ref<Enemy>> members;
//     quarn::GcUnorderedMap<int, quarn::Ref<Enemy>> byId;
//     ...
//
// Element types without pointers (numbers, enums, kPointerFree structs) get
// unscanned storage, which the collector never has to read.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform/Quarn/Object.h"

namespace quarn
{

// True for types whose values never hold a pointer; specialise it for plain
// structs of numbers to keep their storage out of the collector's scan.
template <class T>
inline constexpr bool kPointerFree = std::is_arithmetic_v<T> || std::is_enum_v<T>;

namespace detail
{
void* AllocateGcBlock(std::size_t bytes, bool pointerFree);
}

template <class T>
class GcAllocator
{
public:
    using value_type = T;

    GcAllocator() noexcept = default;
    template <class U>
    GcAllocator(const GcAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n) { return static_cast<T*>(detail::AllocateGcBlock(n * sizeof(T), kPointerFree<T>)); }
    void deallocate(T*, std::size_t) noexcept {}

    template <class U>
    bool operator==(const GcAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using GcVector = std::vector<T, GcAllocator<T>>;
template <class T>
using GcDeque = std::deque<T, GcAllocator<T>>;
template <class K, class V, class Less = std::less<K>>
using GcMap = std::map<K, V, Less, GcAllocator<std::pair<const K, V>>>;
template <class K, class Less = std::less<K>>
using GcSet = std::set<K, Less, GcAllocator<K>>;
template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
using GcUnorderedMap = std::unordered_map<K, V, Hash, Eq, GcAllocator<std::pair<const K, V>>>;
template <class K, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
using GcUnorderedSet = std::unordered_set<K, Hash, Eq, GcAllocator<K>>;
using GcString = std::basic_string<char, std::char_traits<char>, GcAllocator<char>>;

}  // namespace quarn
