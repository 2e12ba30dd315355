#pragma once
// AsyncReadManager: reads byte ranges of files on a worker thread of its own,
// so that loading and streaming code can queue reads and wait for them later.
//
// Contract:
// - The engine makes one instance at start-up (CreateAsyncReadManager) and
//   destroys it at shutdown; the free functions below forward to it.
// - A ReadCommand belongs to its caller. Between Request and completion the
//   caller keeps the command, its path and its buffer alive and leaves them
//   alone; it may then read `status` and request the command again.
// - Every requested command completes, with kReadCommandDone or
//   kReadCommandFailed: commands queued while the manager shuts down, after
//   it is gone, or when its thread could not be started fail at once, and
//   shutdown fails what the worker did not reach: once shutdown has begun (a
//   new request fails at once), the worker finishes only the read it is in
//   and starts no other, so every command queued before fails too. So
//   WaitForCompletion always returns.
// - Commands run strictly in request order. Any thread may request and wait;
//   at most one thread waits on a given command.
// - The worker keeps up to kCachedFileCount files open between reads (least
//   recently used evicted); a read of a cached file does no open or close.
//   Files are reached through the file-system front, which must outlive the
//   manager. A file that cannot be opened is reported
//   ("Could not open file <path> for read").
// - Paths come from data: Request confines the path of a read or close to
//   the data folder and the mounted archives (ResolveStreamedResourcePath,
//   which reports a refusal) and replaces it by the resolved form; a refused
//   read fails at once and no file outside is ever opened.

#include <atomic>
#include <cstdint>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/FileSystem/Utilities/File.h"

enum ReadCommandStatus : int32_t
{
    kReadCommandDone = 0,
    kReadCommandQueued = 1,
    kReadCommandFailed = 2,
    kReadCommandNotQueued = 3,
};

enum ReadCommandKind : int32_t
{
    kReadCommandRead = 0,           // size bytes at offset into buffer
    kReadCommandCloseFile = 1,      // close the cached file of path
    kReadCommandCloseAllFiles = 2,  // close every cached file
};

struct ReadCommand
{
    core::string path;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    // A ReadCommandStatus. Written under the manager's lock; readable at any
    // time without it.
    std::atomic<int32_t> status{kReadCommandNotQueued};
    int32_t kind = kReadCommandRead;
    // Set (under the manager's lock) while a thread blocks in
    // WaitForCompletion; cleared when the command completes.
    std::atomic<bool> waiting{false};
    Semaphore completed;

    ReadCommand() = default;
    ReadCommand(const ReadCommand&) = delete;
    ReadCommand& operator=(const ReadCommand&) = delete;

    bool IsPending() const { return status.load(std::memory_order_acquire) == kReadCommandQueued; }
};

class AsyncReadManager
{
public:
    static constexpr int kCachedFileCount = 10;
    static constexpr const char* kThreadName = "AsyncReadManager";

    // Starts the worker thread.
    AsyncReadManager();
    // Shuts down: the worker finishes what it took, the rest fails, the
    // cached files are closed.
    ~AsyncReadManager();

    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Queues the command (status kReadCommandQueued) and wakes the worker.
    void Request(ReadCommand& command);
    // Returns at once unless the command is queued; otherwise blocks until
    // the worker (or shutdown) completes it.
    void WaitForCompletion(ReadCommand& command);
    // Closes the cached file of the path (when there is one) and waits.
    void CloseCachedFile(const core::string& path);

private:
    struct CachedFile
    {
        File file;
        core::string path;
        uint32_t stamp = 0;  // 0: empty slot
    };

    static void* WorkerEntry(void* self);
    void WorkerLoop();
    void Process(ReadCommand& command);
    bool IsShuttingDown();
    void Complete(ReadCommand& command, int32_t status);
    // The open file of the path, from the cache or newly opened into the
    // least recently used slot; null when it cannot be opened.
    File* OpenCachedFile(const core::string& path);
    void CloseSlot(CachedFile& slot);
    void FailQueuedCommands();

    Mutex m_Mutex;
    dynamic_array<ReadCommand*> m_Queue;  // guarded by m_Mutex
    bool m_Accepting = false;             // guarded by m_Mutex
    Thread m_Thread;
    Semaphore m_WakeUp;

    // The worker's alone: no lock.
    CachedFile m_Cache[kCachedFileCount];
    uint32_t m_StampCounter = 0;
};

// The single instance (label "File"); null before CreateAsyncReadManager and
// after DestroyAsyncReadManager. Create and destroy on the main thread.
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
AsyncReadManager* GetAsyncReadManager();

// The operations of the single instance. Without one, a request fails at once.
void AsyncReadRequest(ReadCommand& command);
void AsyncReadWaitForCompletion(ReadCommand& command);
void AsyncReadCloseCachedFile(const core::string& path);
