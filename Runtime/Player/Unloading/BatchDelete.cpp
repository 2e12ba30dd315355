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

DeleteThreadState* gDeleteThread = nullptr;
// The slots of a batch while no thread runs.
Object* gLocalSlots[kMaxDeleteBatchSize];
std::atomic<uint64_t> gCommittedBatches{0};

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
        stream.ReadReleaseData();
    }
    stream.ReadReleaseData();
    return nullptr;
}
}  // namespace

void StartDeleteThread()
{
    ASSERT_MAIN_THREAD();
    if (gDeleteThread != nullptr)
        return;
    gDeleteThread = new DeleteThreadState();
    gDeleteThread->stream.Create(ThreadedStreamBuffer::kModeThreaded, kStreamSize, kMemGarbageCollector);
    gDeleteThread->thread.SetName(kDeleteThreadName);
    gDeleteThread->thread.SetPriority(kBelowNormalPriority);
    gDeleteThread->thread.Run(&DeleteThreadMain, gDeleteThread);
}

void StopDeleteThread()
{
    ASSERT_MAIN_THREAD();
    if (gDeleteThread == nullptr)
        return;
    gDeleteThread->stream.WriteValue<uint32_t>(0);
    gDeleteThread->stream.WriteSubmitData();
    gDeleteThread->thread.WaitForExit();
    gDeleteThread->stream.Destroy();
    delete gDeleteThread;
    gDeleteThread = nullptr;
}

bool IsDeleteThreadRunning()
{
    return gDeleteThread != nullptr;
}

DeleteBatch BeginDeleteBatch(uint32_t count)
{
    ASSERT_MAIN_THREAD();
    DeleteBatch batch;
    batch.capacity = count < kMaxDeleteBatchSize ? count : kMaxDeleteBatchSize;
    if (gDeleteThread != nullptr)
    {
        ThreadedStreamBuffer& stream = gDeleteThread->stream;
        stream.WriteValue<uint32_t>(batch.capacity);
        batch.objects = static_cast<Object**>(stream.GetWritePointer(batch.capacity * uint32_t(sizeof(Object*)), 8));
    }
    else
    {
        batch.objects = gLocalSlots;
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
    for (uint32_t i = batch.size; i < batch.capacity; ++i)
        batch.objects[i] = nullptr;
    gCommittedBatches.fetch_add(1, std::memory_order_relaxed);
    if (gDeleteThread != nullptr)
    {
        gDeleteThread->stream.WriteSubmitData();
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
    return gCommittedBatches.load(std::memory_order_relaxed);
}
