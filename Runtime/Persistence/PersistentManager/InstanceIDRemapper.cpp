/*
 * Turns a (file index, path id) pair into an even positive instance id and back again. A pair
 * covered by the preallocated range is computed by arithmetic alone; other pairs go through two
 * maps that mirror each other, so an entry added to or removed from one must be added to or
 * removed from the other. Both routes draw on m_HighestInstanceID, which rises with every new id
 * or range and is not lowered by removals, so ids from the two routes do not collide.
 */
#include "Runtime/Persistence/PersistentManager/InstanceIDRemapper.h"

#include <climits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"

namespace
{
// Ids are even, so the last one handed out is 2147483646; the next step, 2147483648, passes this
// limit. It is 64 bits wide so that the comparison itself cannot overflow.
constexpr int64_t kLastInstanceID = INT32_MAX;

void ReportIDSpaceExhausted()
{
    ErrorString(Format("Instance ids exhausted: no instance id above %d can be handed out.", INT32_MAX - 1));
}
}  // namespace

bool InstanceIDRemapper::IsInRange(const FileAndPathID& pair) const
{
    if (m_RangeFile < 0 || pair.serializedFileIndex != m_RangeFile || pair.pathID <= 0)
        return false;
    // Recovers the highest path id from the bounds: with first 12 and last 22 the limit is 5.
    return pair.pathID <= (int64_t(m_RangeLast) - int64_t(m_RangeFirst)) / 2;
}

int32_t InstanceIDRemapper::GetOrAllocateInstanceID(const FileAndPathID& pair, const Range& range)
{
    // Uses the caller's copy of the range, since m_Range* may have been cleared or replaced by the
    // time kept data is converted.
    if (range.file >= 0 && pair.serializedFileIndex == range.file && pair.pathID > 0 &&
        pair.pathID <= (int64_t(range.last) - int64_t(range.first)) / 2)
        return int32_t(int64_t(range.first) + 2 * pair.pathID);
    return GetOrAllocateInstanceID(pair);
}

int32_t InstanceIDRemapper::GetOrAllocateInstanceID(const FileAndPathID& pair)
{
    if (pair.serializedFileIndex == -1)
        return 0;
    if (IsInRange(pair))
        return int32_t(int64_t(m_RangeFirst) + 2 * pair.pathID);

    auto found = m_PairToID.find(pair);
    if (found != m_PairToID.end())
        return found->second;

    const int64_t next = int64_t(m_HighestInstanceID) + 2;
    if (next > kLastInstanceID)
    {
        ReportIDSpaceExhausted();
        return 0;
    }
    m_HighestInstanceID = int32_t(next);
    m_PairToID.emplace(pair, m_HighestInstanceID);
    m_IDToPair.emplace(m_HighestInstanceID, pair);
    return m_HighestInstanceID;
}

bool InstanceIDRemapper::LookupInstanceID(int32_t instanceID, FileAndPathID& pair) const
{
    // The first id is excluded because it would stand for path id 0. With first 12 and last 22, id
    // 14 gives path id 1 and id 22 gives 5.
    if (m_RangeFile >= 0 && instanceID > m_RangeFirst && instanceID <= m_RangeLast)
    {
        const int64_t offset = int64_t(instanceID) - int64_t(m_RangeFirst);
        if (offset % 2 == 0)
        {
            pair = FileAndPathID(m_RangeFile, offset / 2);
            return true;
        }
    }
    auto found = m_IDToPair.find(instanceID);
    if (found == m_IDToPair.end())
    {
        pair = FileAndPathID(-1, 0);
        return false;
    }
    pair = found->second;
    return true;
}

void InstanceIDRemapper::RemoveInstanceID(int32_t instanceID)
{
    auto found = m_IDToPair.find(instanceID);
    if (found == m_IDToPair.end())
        return;
    // m_PairToID goes first, because its key is read from the entry that the next line destroys.
    m_PairToID.erase(found->second);
    m_IDToPair.erase(found);
}

void InstanceIDRemapper::RemoveFile(int32_t serializedFileIndex, dynamic_array<int32_t>& removedIDs)
{
    // INT64_MIN makes the span start at the file's lowest possible path id, negative ones
    // included. The INT32_MAX case avoids overflowing index + 1.
    auto first = m_PairToID.lower_bound(FileAndPathID(serializedFileIndex, INT64_MIN));
    auto last = serializedFileIndex == INT32_MAX
                    ? m_PairToID.end()
                    : m_PairToID.lower_bound(FileAndPathID(serializedFileIndex + 1, INT64_MIN));
    for (auto it = first; it != last; ++it)
    {
        // Only a broken ordering of the map could put another file here; the
        // removal goes on regardless.
        if (it->first.serializedFileIndex != serializedFileIndex)
            ErrorString("i->first.serializedFileIndex != serializedFileIndex");
        removedIDs.push_back(it->second);
        m_IDToPair.erase(it->second);
    }
    m_PairToID.erase(first, last);
}

void InstanceIDRemapper::CollectInstanceIDsOfFile(int32_t serializedFileIndex, dynamic_array<int32_t>& ids) const
{
    for (auto it = m_PairToID.lower_bound(FileAndPathID(serializedFileIndex, INT64_MIN));
         it != m_PairToID.end() && it->first.serializedFileIndex == serializedFileIndex; ++it)
        ids.push_back(it->second);
}

int32_t InstanceIDRemapper::PreallocateRange(int32_t serializedFileIndex, int64_t highestPathID)
{
    // With highest id 10 and highestPathID 5, first is 12 and last is 22, so the next mapped pair
    // gets 24. A refusal leaves the former range as it was.
    const int64_t first = int64_t(m_HighestInstanceID) + 2;
    // 2 * highestPathID cannot overflow once highestPathID is below the id space.
    if (highestPathID < 0 || highestPathID > kLastInstanceID || first + 2 * highestPathID > kLastInstanceID)
    {
        ReportIDSpaceExhausted();
        return 0;
    }
    m_RangeFirst = int32_t(first);
    m_RangeLast = int32_t(first + 2 * highestPathID);
    m_RangeFile = serializedFileIndex;
    m_HighestInstanceID = m_RangeLast;
    return m_RangeFirst;
}

void InstanceIDRemapper::ClearRange()
{
    // m_HighestInstanceID stays at the range's end, so the ids of the range are not handed out
    // again.
    m_RangeFirst = 0;
    m_RangeLast = 0;
    m_RangeFile = -1;
}
