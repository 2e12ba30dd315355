/*
 * Hands out view id batches by index on a server and turns received indices into id ranges on a
 * client. FindOwner goes the other way, dividing an id by the batch size, so both systems have to
 * be reset with the same size.
 */
#include "Runtime/OnlineServices/Networking/NetworkViewIDAllocator.h"

#include <algorithm>

#include "Runtime/OnlineServices/Networking/NetworkViewID.h"

void NetworkViewIDAllocator::Clear(int32_t batchSize, int32_t minimumAvailable, int32_t serverPlayerID,
                                   int32_t playerID)
{
    m_BatchOwners.clear();
    m_ReceivedBatches.clear();
    m_AvailableRanges.clear();
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayerID = serverPlayerID;
    m_PlayerID = playerID;
    m_OutstandingRequests = 0;
}

uint32_t NetworkViewIDAllocator::AllocateBatch(int32_t playerID)
{
    m_BatchOwners.push_back(playerID);
    return uint32_t(m_BatchOwners.size() - 1);
}

bool NetworkViewIDAllocator::AddBatch(uint32_t batchIndex)
{
    const uint64_t size = m_BatchSize > 0 ? uint64_t(m_BatchSize) : 0;
    // Computed in 64 bits so the true end is checked: with size 50, index 85899345 starts at
    // 4294967250 and would end at 4294967300, past 2^32, so it is refused.
    const uint64_t first = uint64_t(batchIndex) * size;
    if (size == 0 || first + size > (uint64_t(1) << 32))
        return false;
    m_ReceivedBatches.push_back(batchIndex);
    m_AvailableRanges.emplace_back(uint32_t(first), uint32_t(size));
    return true;
}

int32_t NetworkViewIDAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.type == NetworkViewID::kScene)
        return m_ServerPlayerID;
    if (m_BatchSize <= 0)
        return -1;
    const uint32_t batch = viewID.id / uint32_t(m_BatchSize);
    // One received batch is enough to leave m_BatchOwners unread. With size 50, id 120 falls in
    // batch 2.
    if (!m_ReceivedBatches.empty())
        return std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), batch) != m_ReceivedBatches.end()
                   ? m_PlayerID
                   : m_ServerPlayerID;
    return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
}
