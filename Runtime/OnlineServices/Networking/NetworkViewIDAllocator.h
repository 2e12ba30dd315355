#pragma once
// NetworkViewIDAllocator: the batches of allocated view ids. A server hands
// each player batches by index (it records the owner of every index); a
// client keeps the batch indices it received, each the range [index x batch
// size, + batch size).
//
// Contract: main thread; the manager owns one and resets it at every
// connection and disconnection. Batch indices and ranges are 32-bit
// unsigned; AddBatch refuses an index whose range does not fit.

#include <cstdint>
#include <utility>
#include <vector>

struct NetworkViewID;

class NetworkViewIDAllocator
{
public:
    static constexpr int32_t kDefaultBatchSize = 50;
    static constexpr int32_t kDefaultMinimumAvailable = 100;

    // Empties the owners, the received batches and the ranges; no batch
    // request is outstanding.
    void Clear(int32_t batchSize, int32_t minimumAvailable, int32_t serverPlayerID, int32_t playerID);

    // Server: the next batch index, now owned by `playerID`.
    uint32_t AllocateBatch(int32_t playerID);
    // Client: a batch received from the server; false (nothing kept) when
    // its range would pass the 32-bit id space.
    bool AddBatch(uint32_t batchIndex);

    // The player that owns the id: a scene id the server; an allocated id
    // on a system holding received batches itself when the batch is one of
    // them, else the server; on a server the owner of the batch, -1 when it
    // was never handed out.
    int32_t FindOwner(const NetworkViewID& viewID) const;

    int32_t GetBatchSize() const { return m_BatchSize; }
    int32_t GetMinimumAvailable() const { return m_MinimumAvailable; }
    int32_t GetServerPlayerID() const { return m_ServerPlayerID; }
    int32_t GetPlayerID() const { return m_PlayerID; }
    const std::vector<int32_t>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<uint32_t>& GetReceivedBatches() const { return m_ReceivedBatches; }
    // (first id, count) per received batch.
    const std::vector<std::pair<uint32_t, uint32_t>>& GetAvailableRanges() const { return m_AvailableRanges; }
    int32_t GetOutstandingRequests() const { return m_OutstandingRequests; }
    void SetOutstandingRequests(int32_t count) { m_OutstandingRequests = count; }

private:
    std::vector<int32_t> m_BatchOwners;
    std::vector<uint32_t> m_ReceivedBatches;
    std::vector<std::pair<uint32_t, uint32_t>> m_AvailableRanges;
    int32_t m_BatchSize = kDefaultBatchSize;
    int32_t m_MinimumAvailable = kDefaultMinimumAvailable;
    int32_t m_OutstandingRequests = 0;
    int32_t m_PlayerID = -1;
    int32_t m_ServerPlayerID = 0;
};
