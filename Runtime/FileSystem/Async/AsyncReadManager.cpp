#include "Runtime/FileSystem/Async/AsyncReadManager.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/Async/StreamedResource.h"

namespace
{
constexpr size_t kInitialQueueCapacity = 16;
}  // namespace

// --- lifetime -----------------------------------------------------------------

AsyncReadManager::AsyncReadManager() : m_Queue(kMemFile)
{
    m_Queue.reserve(kInitialQueueCapacity);
    m_Thread.SetName(kThreadName);
    m_Thread.Run(&AsyncReadManager::WorkerEntry, this);
    // Run reports a thread that cannot be created; requests then fail at once
    // instead of waiting for a worker that never comes.
    Mutex::AutoLock lock(m_Mutex);
    m_Accepting = m_Thread.IsRunning();
}

AsyncReadManager::~AsyncReadManager()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Accepting = false;
    }
    m_Thread.SignalQuit();
    m_WakeUp.Signal();
    m_Thread.WaitForExit();

    FailQueuedCommands();
    for (CachedFile& slot : m_Cache)
        CloseSlot(slot);
}

void AsyncReadManager::FailQueuedCommands()
{
    Mutex::AutoLock lock(m_Mutex);
    for (ReadCommand* command : m_Queue)
        Complete(*command, kReadCommandFailed);
    m_Queue.clear();
}

// --- requests -----------------------------------------------------------------

void AsyncReadManager::Request(ReadCommand& command)
{
    // Every file this reader opens is named by data (streamed resources,
    // texture streams): the path is confined to the data folder and the
    // mounted archives before anything is queued, whoever asks. A refused
    // read fails at once; a refused close has nothing to close.
    if (command.kind == kReadCommandRead || command.kind == kReadCommandCloseFile)
    {
        core::string confined;
        const bool allowed = command.kind == kReadCommandRead ? ResolveStreamedResourcePath(command.path, confined)
                                                              : ConfineStreamedResourcePath(command.path, confined);
        if (!allowed)
        {
            Complete(command, command.kind == kReadCommandRead ? kReadCommandFailed : kReadCommandDone);
            return;
        }
        command.path = confined;
    }
    {
        Mutex::AutoLock lock(m_Mutex);
        if (command.status.load(std::memory_order_relaxed) == kReadCommandQueued)
        {
            AssertMsg(false, "ReadCommand requested again while it is still queued");
            return;
        }
        if (!m_Accepting)
        {
            Complete(command, kReadCommandFailed);
            return;
        }
        command.status.store(kReadCommandQueued, std::memory_order_release);
        m_Queue.push_back(&command);
    }
    m_WakeUp.Signal();
}

void AsyncReadManager::WaitForCompletion(ReadCommand& command)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        if (command.status.load(std::memory_order_relaxed) != kReadCommandQueued)
            return;
        command.waiting.store(true, std::memory_order_relaxed);
    }
    // Complete clears the flag before it signals: after waking, nothing here
    // touches the manager, which shutdown may be freeing.
    command.completed.WaitForSignal();
}

void AsyncReadManager::CloseCachedFile(const core::string& path)
{
    ReadCommand command;
    command.path = path;
    command.kind = kReadCommandCloseFile;
    Request(command);
    WaitForCompletion(command);
}

// Publishes the result under the (recursive) lock, so callers that hold it
// may complete too. After this nobody here touches the command again: its
// owner may reuse or free it as soon as the lock is released.
void AsyncReadManager::Complete(ReadCommand& command, int32_t status)
{
    Mutex::AutoLock lock(m_Mutex);
    command.status.store(status, std::memory_order_release);
    if (command.waiting.load(std::memory_order_relaxed))
    {
        command.waiting.store(false, std::memory_order_relaxed);
        command.completed.Signal();
    }
}

// --- worker -------------------------------------------------------------------

void* AsyncReadManager::WorkerEntry(void* self)
{
    static_cast<AsyncReadManager*>(self)->WorkerLoop();
    return nullptr;
}

void AsyncReadManager::WorkerLoop()
{
    dynamic_array<ReadCommand*> taken(kMemFile);
    for (;;)
    {
        m_WakeUp.WaitForSignal();
        {
            // Shutdown begins under the lock (m_Accepting cleared): from then
            // on nothing more is taken, so every command still queued fails,
            // whatever the moment the worker wakes up.
            Mutex::AutoLock lock(m_Mutex);
            if (!m_Accepting)
                return;
            taken.assign(m_Queue.begin(), m_Queue.end());
            m_Queue.clear();
        }
        for (ReadCommand* command : taken)
        {
            if (IsShuttingDown())
                Complete(*command, kReadCommandFailed);
            else
                Process(*command);
        }
        taken.clear();
    }
}

bool AsyncReadManager::IsShuttingDown()
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Accepting;
}

void AsyncReadManager::Process(ReadCommand& command)
{
    switch (command.kind)
    {
    case kReadCommandCloseAllFiles:
        for (CachedFile& slot : m_Cache)
            CloseSlot(slot);
        Complete(command, kReadCommandDone);
        return;
    case kReadCommandCloseFile:
        for (CachedFile& slot : m_Cache)
        {
            if (slot.stamp != 0 && slot.path == command.path)
                CloseSlot(slot);
        }
        Complete(command, kReadCommandDone);
        return;
    case kReadCommandRead: {
        File* file = OpenCachedFile(command.path);
        const bool complete =
            file != nullptr && file->Read(command.offset, command.buffer, command.size) == command.size;
        Complete(command, complete ? kReadCommandDone : kReadCommandFailed);
        return;
    }
    default: Complete(command, kReadCommandFailed); return;
    }
}

File* AsyncReadManager::OpenCachedFile(const core::string& path)
{
    const uint32_t stamp = ++m_StampCounter;
    CachedFile* victim = &m_Cache[0];
    for (CachedFile& slot : m_Cache)
    {
        if (slot.stamp != 0 && slot.path == path)
        {
            slot.stamp = stamp;
            return &slot.file;
        }
        if (slot.stamp < victim->stamp)
            victim = &slot;
    }

    CloseSlot(*victim);
    if (!victim->file.Open(path, kFileOpenRead))
    {
        ErrorString(Format("Could not open file %s for read", path.c_str()));
        return nullptr;
    }
    victim->path = path;
    victim->stamp = stamp;
    return &victim->file;
}

void AsyncReadManager::CloseSlot(CachedFile& slot)
{
    if (slot.file.IsOpen())
        slot.file.Close();
    slot.path.clear();
    slot.stamp = 0;
}

// --- the single instance -------------------------------------------------------

namespace
{
std::atomic<AsyncReadManager*> s_Manager{nullptr};
}  // namespace

void CreateAsyncReadManager()
{
    ASSERT_MAIN_THREAD();
    AssertMsg(s_Manager.load() == nullptr, "CreateAsyncReadManager called twice without DestroyAsyncReadManager");
    if (s_Manager.load() == nullptr)
        s_Manager.store(OMBRA_NEW(AsyncReadManager, kMemFile)());
}

void DestroyAsyncReadManager()
{
    ASSERT_MAIN_THREAD();
    OMBRA_DELETE(s_Manager.exchange(nullptr), kMemFile);
}

AsyncReadManager* GetAsyncReadManager()
{
    return s_Manager.load(std::memory_order_acquire);
}

void AsyncReadRequest(ReadCommand& command)
{
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->Request(command);
    else
        command.status.store(kReadCommandFailed, std::memory_order_release);
}

void AsyncReadWaitForCompletion(ReadCommand& command)
{
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->WaitForCompletion(command);
}

void AsyncReadCloseCachedFile(const core::string& path)
{
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->CloseCachedFile(path);
}
