#pragma once
// UniqueIDGenerator ("UniqueIDGenerator" of the "Managers" group): hands out
// small unique ids, 1 to 0xFFFFFF, from a table with a free list, so that a
// returned id is handed out again before the table grows. Meshes take one
// when they wake and return it when they go; render nodes carry it as the key
// that dynamic batching compares.
//
// Contract:
// - Id 0 is never handed out: it means "none". When all 0xFFFFFF ids are in
//   use, CreateID answers 0.
// - RemoveID of an id that is not in use (0, never handed out, returned
//   already) does nothing.
// - Main thread only; no locks.
// - The process-wide generator is created by the start-up registry (label
//   Resource) and destroyed at shutdown; GetUniqueIDGenerator is null outside
//   that span.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"

class UniqueIDGenerator
{
public:
    static constexpr uint32_t kMaxID = 0xFFFFFF;

    explicit UniqueIDGenerator(MemoryLabel label = kMemResource);

    uint32_t CreateID();
    void RemoveID(uint32_t id);
    // Ids in use.
    uint32_t GetActiveCount() const { return m_ActiveCount; }

    static void StaticInitialize(void* = nullptr);
    static void StaticDestroy(void* = nullptr);

private:
    // Per id: the next free id when it is free, kInUse when it is handed out.
    static constexpr uint32_t kInUse = 0xFFFFFFFFu;
    dynamic_array<uint32_t> m_Table;
    uint32_t m_FreeHead = 0;  // 0: no free entry, the table grows
    uint32_t m_ActiveCount = 0;
};

UniqueIDGenerator* GetUniqueIDGenerator();
