/*
 * Runs a batch of tasks in parallel on a fixed set of threads, one slot per thread. Start builds
 * the slots and threads, Execute fills the slots and blocks until the batch is done, and Stop
 * joins the threads and frees everything. Execute must not overlap another Execute or a Stop,
 * because they share the slots and semaphores without a lock.
 */
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/Thread.h"

// With a count of 0, Start creates no threads and Execute returns at once without running a task.
HLRTThreadGroup::HLRTThreadGroup(int32_t threadCount) : m_ThreadCount(threadCount < 0 ? 0 : threadCount) {}

HLRTThreadGroup::~HLRTThreadGroup()
{
    Stop();
}

HLRTThreadGroup* HLRTThreadGroup::Create(int32_t threadCount)
{
    return OMBRA_NEW(HLRTThreadGroup, kMemGI)(threadCount);
}

void HLRTThreadGroup::Release()
{
    OMBRA_DELETE(this, kMemGI);
}

void HLRTThreadGroup::Start()
{
    // A repeated Start first ends and frees the earlier threads.
    Stop();
    m_Threads.resize_initialized(size_t(m_ThreadCount), nullptr);
    m_Workers.resize_initialized(size_t(m_ThreadCount), nullptr);
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        m_Threads[size_t(i)] = OMBRA_NEW(Thread, kMemGI)();
        WorkerSlot* slot = OMBRA_NEW(WorkerSlot, kMemGI)();
        slot->start = OMBRA_NEW(Semaphore, kMemGI)();
        slot->done = OMBRA_NEW(Semaphore, kMemGI)();
        m_Workers[size_t(i)] = slot;
    }
    PrintConsole("Setting up %d worker threads for the GI kit.\n", int(m_ThreadCount));
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        WorkerSlot* slot = m_Workers[size_t(i)];
        slot->task = nullptr;
        // Set before Run, because WorkerEntry reads it straight away.
        slot->thread = m_Threads[size_t(i)];
        slot->start->Reset();
        slot->thread->SetName("GIWorker");
        slot->thread->Run(&HLRTThreadGroup::WorkerEntry, slot, 0, -1);
    }
}

void* HLRTThreadGroup::WorkerEntry(void* data)
{
    WorkerSlot& slot = *static_cast<WorkerSlot*>(data);
    Thread& thread = *slot.thread;
    thread.SetPriority(kBelowNormalPriority);
    PrintConsole("  Thread -> id: %llx -> priority: %d \n",
                 static_cast<unsigned long long>(GetCurrentPlatformThreadId()), int(thread.GetPriority()));
    while (!thread.IsQuitSignaled())
    {
        slot.start->WaitForSignal();
        // Tested again after waking, since Stop signals start without handing over a task.
        if (thread.IsQuitSignaled())
            break;
        if (slot.task != nullptr)
        {
            Enlighten::RunThreadGroupTask(*slot.task);
            slot.task = nullptr;
        }
        // The slot must be finished with before done is signalled. After that Execute may return
        // and be called again, and a late reset could wipe out its new start signal.
        slot.start->Reset();
        slot.done->Signal();
    }
    return nullptr;
}

void HLRTThreadGroup::Execute(Enlighten::ThreadGroupTask* tasks)
{
    for (size_t i = 0; i < m_Workers.size(); ++i)
    {
        m_Workers[i]->task = &tasks[i];
        // Reset before start is signalled; a quick worker could otherwise signal done first and
        // have it erased, leaving the wait below stuck.
        m_Workers[i]->done->Reset();
        m_Workers[i]->start->Signal();
    }
    for (WorkerSlot* slot : m_Workers)
        slot->done->WaitForSignal();
}

void HLRTThreadGroup::Stop()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] == nullptr)
            continue;
        m_Threads[i]->SignalQuit();
        if (m_Workers[i] != nullptr)
            m_Workers[i]->start->Signal();
        // Nothing is freed until every thread has exited, as a worker uses its slot and semaphores
        // until then.
        m_Threads[i]->WaitForExit();
    }
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        OMBRA_DELETE(m_Threads[i], kMemGI);
        m_Threads[i] = nullptr;
        if (WorkerSlot* slot = m_Workers[i])
        {
            OMBRA_DELETE(slot->start, kMemGI);
            OMBRA_DELETE(slot->done, kMemGI);
            OMBRA_DELETE(slot, kMemGI);
            m_Workers[i] = nullptr;
        }
    }
    m_Threads.clear();
    m_Workers.clear();
}
