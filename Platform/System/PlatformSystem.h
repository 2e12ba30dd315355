#pragma once
// Operating-system primitives the engine's lowest layer runs on: the counting
// semaphore, the monotonic engine clock, the processor count, the calling
// thread's identity and the application folders.
//
// Nothing here knows the engine: no memory labels, no reporting. All functions
// may be called from any thread unless noted.

#include <semaphore.h>

#include <cstdint>
#include <string>

// Counting semaphore, starting at 0.
class Semaphore
{
public:
    Semaphore();
    ~Semaphore();

    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Blocks until signalled (no time-out).
    void WaitForSignal();
    // Signals once; wakes at most one waiter.
    void Signal();
    // Drops every pending signal (a waiter that is already blocked stays so).
    void Reset();

private:
    sem_t m_Handle;
    bool m_Valid = false;
};

// Seconds since the first call (monotonic; never goes back).
double GetTimeSinceStartup();

// Number of processors this process may run on, cached after the first call.
int GetProcessorCount();
// Tests (and tools) pin the processor count; 0 restores the real one.
void SetProcessorCountOverride(int count);

// Installed physical memory in MiB (rounded down); 0 when it cannot be known.
int GetPhysicalMemoryMB();

// Process-wide memory barrier (Linux membarrier, private expedited): when
// ProcessMemoryBarrier returns, every other running thread of the process has
// passed a full memory barrier. It lets a rarely taken path pair with a hot
// path that then needs no barrier instruction of its own (a compiler barrier
// suffices). The process registers once while it is loaded, before any of
// its threads starts (registering later costs a kernel grace period);
// EnableProcessMemoryBarrier says whether the system offers it and enables
// ProcessMemoryBarrier, which is false when it is not enabled or the call
// failed (then nothing was ordered).
bool EnableProcessMemoryBarrier();
bool ProcessMemoryBarrier();

using PlatformThreadId = std::int64_t;
// The calling thread's kernel thread id.
PlatformThreadId GetCurrentPlatformThreadId();
// True on the thread that started the process.
bool IsProcessMainThread();

// Application folders, laid out under one root as on the original platform:
// <root>/Documents (persistent data) and <root>/Library/Caches (temporary
// cache). The root defaults to $XDG_DATA_HOME/OmbraMetro (or
// $HOME/.local/share/OmbraMetro); an empty root gives empty folders. The
// folders are created when asked for. Setting the root is not thread-safe:
// do it at start-up (tests point it at a temporary folder).
void SetApplicationFoldersRoot(const std::string& root);
std::string GetApplicationFoldersRoot();
std::string GetDocumentsFolder();
std::string GetCachesFolder();
