/*
 * Deletes objects in two halves: the main thread runs their destroy sequence, then a background
 * thread, or the same call when none runs, frees the memory. BeginDeleteBatch reserves slots
 * directly in the stream (or in one static array), the caller fills them, and CommitDeleteBatch
 * destroys, pads and submits. Each Begin therefore needs its Commit before the next Begin.
 * DeleteThreadMain consumes the stream in order until it reads a zero count.
 */
#include "Runtime/Player/Unloading/BatchDelete.h"

#include <atomic>

#include "Runtime/CoreServices/Streams/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Player/Objects/ObjectLookup.h"

namespace
{
constexpr uint32_t kStreamSize = 1024 * 1024;

struct DeleteThreadState
{
    ThreadedStreamBuffer stream;
    Thread thread;
};

DeleteThreadState* s_DeleteThread = nullptr;
// The slots of a batch while no thread runs.
Object* s_LocalSlots[kMaxDeleteBatchSize];
std::atomic<uint64_t> s_CommittedBatches{0};

void* DeleteThreadMain(void* userData)
{
    ThreadedStreamBuffer& stream = static_cast<DeleteThreadState*>(userData)->stream;
    for (;;)
    {
        const uint32_t count = stream.ReadValue<uint32_t>();
        if (count == 0)
            break;
        auto* const* objects = static_cast<Object* const*>(stream.GetReadPointer(count * uint32_t(sizeof(Object*)), 8));
        if (objects != nullptr)
            for (uint32_t i = 0; i < count; ++i)
                DeleteObjectMemory(objects[i]);
        // The pointer array lies in the stream's own memory, so it is released only after the last
        // object is deleted; earlier, the writer could reuse the slots mid-loop.
        stream.ReadReleaseData();
    }
    stream.ReadReleaseData();
    return nullptr;
}
}  // namespace

void StartDeleteThread()
{
    ASSERT_MAIN_THREAD();
    if (s_DeleteThread != nullptr)
        return;
    s_DeleteThread = new DeleteThreadState();
    s_DeleteThread->stream.Create(ThreadedStreamBuffer::kModeThreaded, kStreamSize, kMemGarbageCollector);
    s_DeleteThread->thread.SetName(kDeleteThreadName);
    s_DeleteThread->thread.SetPriority(kBelowNormalPriority);
    s_DeleteThread->thread.Run(&DeleteThreadMain, s_DeleteThread);
}

void StopDeleteThread()
{
    ASSERT_MAIN_THREAD();
    if (s_DeleteThread == nullptr)
        return;
    // The zero queues behind earlier batches, so those are deleted first. The stream and the state
    // may go only after the thread has exited.
    s_DeleteThread->stream.WriteValue<uint32_t>(0);
    s_DeleteThread->stream.WriteSubmitData();
    s_DeleteThread->thread.WaitForExit();
    s_DeleteThread->stream.Destroy();
    delete s_DeleteThread;
    s_DeleteThread = nullptr;
}

bool IsDeleteThreadRunning()
{
    return s_DeleteThread != nullptr;
}

DeleteBatch BeginDeleteBatch(uint32_t count)
{
    ASSERT_MAIN_THREAD();
    DeleteBatch batch;
    batch.capacity = count < kMaxDeleteBatchSize ? count : kMaxDeleteBatchSize;
    if (s_DeleteThread != nullptr)
    {
        ThreadedStreamBuffer& stream = s_DeleteThread->stream;
        // The capacity goes out as the count because the final size is not known yet. It must not
        // be 0 here, since a zero count ends the thread.
        stream.WriteValue<uint32_t>(batch.capacity);
        batch.objects = static_cast<Object**>(stream.GetWritePointer(batch.capacity * uint32_t(sizeof(Object*)), 8));
    }
    else
    {
        batch.objects = s_LocalSlots;
    }
    return batch;
}

void CommitDeleteBatch(DeleteBatch& batch)
{
    ASSERT_MAIN_THREAD();
    {
        ObjectRegistryLock lock;
        for (uint32_t i = 0; i < batch.size; ++i)
            if (batch.objects[i] != nullptr)
                DestroySequenceNoLock(batch.objects[i]);
    }
    // The thread reads as many entries as the count written at the start: with capacity 256 and
    // size 200, the last 56 slots become null instead of leftover bytes.
    for (uint32_t i = batch.size; i < batch.capacity; ++i)
        batch.objects[i] = nullptr;
    s_CommittedBatches.fetch_add(1, std::memory_order_relaxed);
    if (s_DeleteThread != nullptr)
    {
        s_DeleteThread->stream.WriteSubmitData();
    }
    else
    {
        for (uint32_t i = 0; i < batch.size; ++i)
            DeleteObjectMemory(batch.objects[i]);
    }
    batch = DeleteBatch();
}

void DeleteObjectsByInstanceID(const int32_t* instanceIDs, size_t count)
{
    ASSERT_MAIN_THREAD();
    size_t next = 0;
    while (next < count)
    {
        // 600 ids make batches of 256, 256 and 88; the loop condition keeps an empty batch from
        // being opened.
        DeleteBatch batch =
            BeginDeleteBatch(uint32_t(count - next < kMaxDeleteBatchSize ? count - next : kMaxDeleteBatchSize));
        while (next < count && batch.size < batch.capacity)
        {
            batch.Add(FindRegisteredObject(instanceIDs[next++]));
        }
        CommitDeleteBatch(batch);
    }
}

uint64_t GetCommittedDeleteBatchCount()
{
    return s_CommittedBatches.load(std::memory_order_relaxed);
}
