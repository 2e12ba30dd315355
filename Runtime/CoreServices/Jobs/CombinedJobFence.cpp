#include "Runtime/CoreServices/Jobs/CombinedJobFence.h"

#include <cstddef>
#include <new>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/Format.h"

namespace
{
// A fence holding a list carries this version and the list's address in
// place of a group; the list repeats the marker so that a plain fence is
// never taken for a list.
constexpr std::uint32_t kListVersion = 0xC0FBEEF1u;
constexpr std::uint32_t kListMagic = 0x4C464A43u;  // "CJFL"

struct FenceList
{
    std::uint32_t magic;
    std::int32_t capacity;
    std::int32_t count;
    std::int32_t closed;
    JobFence entries[1];  // capacity entries

    static std::size_t BytesFor(int capacity)
    {
        return offsetof(FenceList, entries) + sizeof(JobFence) * static_cast<std::size_t>(capacity);
    }
};

FenceList* ListOf(const JobFence& fence)
{
    if (fence.version != kListVersion || fence.group == nullptr)
        return nullptr;
    auto* list = reinterpret_cast<FenceList*>(fence.group);
    return list->magic == kListMagic ? list : nullptr;
}

void FreeList(FenceList* list)
{
    list->magic = 0;
    OMBRA_FREE(kMemTempJobAlloc, list);
}

// The job that End schedules: waits on every loop in order, then frees the
// list.
void WaitForAllAndFree(void* userData)
{
    auto* list = static_cast<FenceList*>(userData);
    JobQueue& queue = *GetJobQueue();
    for (int i = 0; i < list->count; ++i)
        queue.WaitForFence(list->entries[i]);
    FreeList(list);
}
}  // namespace

namespace CombinedJobFence
{
void Begin(JobFence& fence, int capacity)
{
    // A list left open is closed first, so its loops are still waited for.
    End(fence);
    SyncFence(fence);
    if (capacity <= 0)
        return;
    void* memory = OMBRA_MALLOC_ALIGNED(kMemTempJobAlloc, FenceList::BytesFor(capacity), 16);
    auto* list = static_cast<FenceList*>(memory);
    list->magic = kListMagic;
    list->capacity = capacity;
    list->count = 0;
    list->closed = 0;
    for (int i = 0; i < capacity; ++i)
        new (&list->entries[i]) JobFence();
    fence = JobFence(reinterpret_cast<JobGroup*>(list), kListVersion);
}

void AddJobForEach(JobFence& fence, JobForEachFunc function, void* userData, std::uint32_t count, JobFence dependsOn,
                   JobFunc completion, int flags)
{
    JobFence loop;
    ScheduleJobForEachDepends(loop, function, userData, count, dependsOn, completion, flags);
    FenceList* list = ListOf(fence);
    if (list == nullptr || list->count >= list->capacity)
    {
        ErrorStringFormat("CombinedJobFence::AddJobForEach: no room for another loop (capacity %d); "
                          "the loop is completed at once",
                          list != nullptr ? list->capacity : 0);
        SyncFence(loop);
        return;
    }
    list->entries[list->count++] = loop;
}

void End(JobFence& fence, int flags)
{
    FenceList* list = ListOf(fence);
    if (list == nullptr)
        return;
    fence.Clear();
    list->closed = 1;
    if (list->count == 0)
    {
        FreeList(list);
        return;
    }
    ScheduleJobDepends(fence, &WaitForAllAndFree, list, list->entries[0], flags);
}

bool IsOpen(const JobFence& fence)
{
    return ListOf(fence) != nullptr;
}
}  // namespace CombinedJobFence
