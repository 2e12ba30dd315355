#pragma once
// Batch deletion: the main thread unregisters objects in batches of at most
// 256; the "BatchDeleteObjects" thread runs their destructors and frees their
// memory, so large unloads do not stall the frame.
//
// Contract:
// - Main thread: Begin/Commit, DeleteObjectsByInstanceID, Start/Stop.
//   CommitDeleteBatch runs the main-thread half of every object's
//   destruction (events, out of the registry, CleanupBeforeDestroy, id 0,
//   managed twin released) under the object registry lock, then hands the
//   batch to the thread; from then on no lookup can reach those objects.
// - Without a running thread (tools, tests, before start-up) a committed
//   batch is deleted at once on the calling thread.
// - A stream batch: a 32-bit count, then that many object pointers aligned
//   to 8 (null entries skipped). Count 0 ends the thread.

#include <cstddef>
#include <cstdint>

class Object;

struct DeleteBatch
{
    Object** objects = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;

    // Appends while there is room; false when the batch is full.
    bool Add(Object* object)
    {
        if (size == capacity)
            return false;
        objects[size++] = object;
        return true;
    }
};

inline constexpr uint32_t kMaxDeleteBatchSize = 256;
inline constexpr const char* kDeleteThreadName = "BatchDeleteObjects";

// A batch of min(count, 256) slots.
DeleteBatch BeginDeleteBatch(uint32_t count);
void CommitDeleteBatch(DeleteBatch& batch);
// Ids without a live object give null entries.
void DeleteObjectsByInstanceID(const int32_t* instanceIDs, size_t count);

void StartDeleteThread();
// Ends the thread once it deleted every batch committed before.
void StopDeleteThread();
bool IsDeleteThreadRunning();

// Batches committed since the process started (for tests and statistics).
uint64_t GetCommittedDeleteBatchCount();
