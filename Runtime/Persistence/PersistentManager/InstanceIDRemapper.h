#pragma once
// InstanceIDRemapper: the two-way table between (serialized file index, path
// id) and the positive instance ids of objects that come from stored files.
//
// Contract:
// - Ids handed out are even, start at 2 and are never reused: every new id is
//   the highest so far plus 2. The id space ends at INT32_MAX; an allocation
//   or a range that would pass it is refused (reported, id 0), so ids never
//   wrap into the negative run-time ids.
// - One preallocated range may exist (while one whole-file load runs): the
//   pairs (range file, path id) with 0 < path id <= the range's highest path
//   id map to first + 2 * path id and back without entering either map.
//   Pairs of that file outside those path ids use the maps as any other.
// - Path id 0 is never a stored object; callers convert it to id 0 before
//   asking (the remapper maps it like any other pair when asked).
// - Not thread-safe: the persistent manager calls it under its main lock.

#include <cstdint>
#include <map>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Containers/stl_allocator.h"

struct FileAndPathID
{
    int32_t serializedFileIndex = -1;
    int64_t pathID = 0;

    FileAndPathID() = default;
    FileAndPathID(int32_t index, int64_t path) : serializedFileIndex(index), pathID(path) {}

    bool operator==(const FileAndPathID&) const = default;
    bool operator<(const FileAndPathID& other) const
    {
        return serializedFileIndex != other.serializedFileIndex ? serializedFileIndex < other.serializedFileIndex
                                                                : pathID < other.pathID;
    }
};

class InstanceIDRemapper
{
public:
    InstanceIDRemapper() = default;
    InstanceIDRemapper(const InstanceIDRemapper&) = delete;
    InstanceIDRemapper& operator=(const InstanceIDRemapper&) = delete;

    // The preallocated range: its file (-1 when there is none), first and last id.
    struct Range
    {
        int32_t file = -1;
        int32_t first = 0;
        int32_t last = 0;
    };

    // The id of the pair, allocating one when it is new. Index -1, and an
    // exhausted id space, give 0.
    int32_t GetOrAllocateInstanceID(const FileAndPathID& pair);
    // The same answer as while `range` was the preallocated range (for data
    // kept from a read during a whole-file load and converted later).
    int32_t GetOrAllocateInstanceID(const FileAndPathID& pair, const Range& range);
    Range GetRange() const { return Range{m_RangeFile, m_RangeFirst, m_RangeLast}; }
    // The pair of an id; false (and (-1, 0)) when the id is unknown.
    bool LookupInstanceID(int32_t instanceID, FileAndPathID& pair) const;
    // Whether the id has a pair, through the range or the maps.
    bool IsMapped(int32_t instanceID) const
    {
        FileAndPathID pair;
        return LookupInstanceID(instanceID, pair);
    }

    void RemoveInstanceID(int32_t instanceID);
    // Removes every pair of the file from both maps and appends their ids.
    void RemoveFile(int32_t serializedFileIndex, dynamic_array<int32_t>& removedIDs);
    // Appends every mapped id of the file (the range is not listed).
    void CollectInstanceIDsOfFile(int32_t serializedFileIndex, dynamic_array<int32_t>& ids) const;

    // Reserves ids for path ids 1..highestPathID of the file: first = highest
    // + 2, last = first + 2 * highestPathID; highest becomes last. Returns the
    // first id, or 0 (nothing reserved, reported) when the range does not fit
    // the id space or highestPathID is negative.
    int32_t PreallocateRange(int32_t serializedFileIndex, int64_t highestPathID);
    void ClearRange();

    int32_t GetHighestInstanceID() const { return m_HighestInstanceID; }
    size_t GetMappedCount() const { return m_IDToPair.size(); }

private:
    bool IsInRange(const FileAndPathID& pair) const;

    template <class Key, class Value>
    using LabelledMap =
        std::map<Key, Value, std::less<Key>, stl_allocator<std::pair<const Key, Value>, kMemSerialization, 16>>;

    LabelledMap<FileAndPathID, int32_t> m_PairToID;
    LabelledMap<int32_t, FileAndPathID> m_IDToPair;
    int32_t m_HighestInstanceID = 0;
    int32_t m_RangeFirst = 0;
    int32_t m_RangeLast = 0;
    int32_t m_RangeFile = -1;
};
