#pragma once
// HLRTThreadGroup: the engine's thread group for the GI kit's solves, one
// "GIWorker" thread per worker.
//
// Contract:
// - The kit calls Start when its update manager starts its worker and Stop
//   when it stops (the destructor stops too). Execute runs on the kit's
//   worker thread: task i goes to worker i, and it returns once every
//   worker has finished its task.
// - Each worker thread touches only its own slot; the start and done
//   semaphores order the hand-over of the task pointer, and the quit flag
//   is set (with a full barrier) before the start semaphore is signalled.
// - Start prints "Setting up %d worker threads for the GI kit.\n"; each
//   worker prints its platform thread id and priority when it starts.

#include <cstdint>

#include "Platform/GIKit/EnlightenUpdateManager.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"

class Thread;
class Semaphore;

class HLRTThreadGroup final : public Enlighten::IThreadGroup
{
public:
    explicit HLRTThreadGroup(int32_t threadCount);
    ~HLRTThreadGroup() override;
    HLRTThreadGroup(const HLRTThreadGroup&) = delete;
    HLRTThreadGroup& operator=(const HLRTThreadGroup&) = delete;

    // Made with label "GI"; Release destroys and frees it.
    static HLRTThreadGroup* Create(int32_t threadCount);
    void Release() override;
    void Start() override;
    void Stop() override;
    int32_t GetThreadCount() override { return m_ThreadCount; }
    void Execute(Enlighten::ThreadGroupTask* tasks) override;

private:
    struct WorkerSlot
    {
        Thread* thread = nullptr;
        Enlighten::ThreadGroupTask* task = nullptr;
        Semaphore* start = nullptr;
        Semaphore* done = nullptr;
    };
    static void* WorkerEntry(void* slot);

    int32_t m_ThreadCount;
    dynamic_array<Thread*> m_Threads{kMemDynamicArray};
    dynamic_array<WorkerSlot*> m_Workers{kMemDynamicArray};
};
