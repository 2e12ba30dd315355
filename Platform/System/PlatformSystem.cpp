#include "Platform/System/PlatformSystem.h"

#include <linux/membarrier.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>

// --- semaphore -----------------------------------------------------------------

Semaphore::Semaphore()
{
    m_Valid = sem_init(&m_Handle, 0, 0) == 0;
}

Semaphore::~Semaphore()
{
    if (m_Valid)
        sem_destroy(&m_Handle);
    m_Valid = false;
}

void Semaphore::WaitForSignal()
{
    // A signal handler may interrupt the wait; that is not a signal.
    while (sem_wait(&m_Handle) != 0 && errno == EINTR)
    {
    }
}

void Semaphore::Signal()
{
    sem_post(&m_Handle);
}

void Semaphore::Reset()
{
    while (sem_trywait(&m_Handle) == 0)
    {
    }
}

// --- clock ---------------------------------------------------------------------

namespace
{
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
}  // namespace

double GetTimeSinceStartup()
{
    static const double start = MonotonicSeconds();
    return MonotonicSeconds() - start;
}

// --- processors ----------------------------------------------------------------

namespace
{
std::atomic<int> s_ProcessorCountOverride{0};

int QueryProcessorCount()
{
    // The processors this process may use (containers and taskset narrow
    // it), else the ones online.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}
}  // namespace

int GetProcessorCount()
{
    const int pinned = s_ProcessorCountOverride.load(std::memory_order_relaxed);
    if (pinned > 0)
        return pinned;
    static const int count = QueryProcessorCount();
    return count;
}

void SetProcessorCountOverride(int count)
{
    s_ProcessorCountOverride.store(count > 0 ? count : 0, std::memory_order_relaxed);
}

// --- process-wide memory barrier ----------------------------------------------

namespace
{
std::atomic<bool> s_ProcessBarrierEnabled{false};
}

bool EnableProcessMemoryBarrier()
{
    static const bool enabled = [] {
        const long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0);
        if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
            return false;
        return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0) == 0;
    }();
    if (enabled)
        s_ProcessBarrierEnabled.store(true, std::memory_order_relaxed);
    return enabled;
}

namespace
{
// The registration is cheap only while the process has one thread: with a
// second one the kernel waits for a full grace period (20-30 ms measured) so
// that every running thread sees the new state. So the process registers while
// it is being loaded, before any program code can start a thread; the first
// caller of EnableProcessMemoryBarrier then only reads the answer.
__attribute__((constructor(101))) void RegisterProcessMemoryBarrierAtLoad()
{
    EnableProcessMemoryBarrier();
}
}  // namespace

bool ProcessMemoryBarrier()
{
    if (!s_ProcessBarrierEnabled.load(std::memory_order_relaxed))
        return false;
    return syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0) == 0;
}

int GetPhysicalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
}

// --- threads -------------------------------------------------------------------

PlatformThreadId GetCurrentPlatformThreadId()
{
    thread_local const PlatformThreadId id = static_cast<PlatformThreadId>(syscall(SYS_gettid));
    return id;
}

bool IsProcessMainThread()
{
    // On Linux the first thread's id is the process id.
    return GetCurrentPlatformThreadId() == static_cast<PlatformThreadId>(getpid());
}

// --- folders -------------------------------------------------------------------

namespace
{
// Never destroyed: the root is read and set until the process's very end (a
// scope that restores it may end on another thread while exit runs the
// static destructors).
struct FoldersRoot
{
    std::mutex mutex;
    bool set = false;
    std::string root;
};
FoldersRoot& Folders()
{
    static FoldersRoot* const s_Folders = new FoldersRoot();
    return *s_Folders;
}

std::string DefaultRoot()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/OmbraMetro";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/OmbraMetro";
    return std::string();
}

// mkdir -p; failures show up when the folder is used.
void CreateFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

std::string FolderUnderRoot(const char* relative)
{
    const std::string root = GetApplicationFoldersRoot();
    if (root.empty())
        return root;
    std::string folder = root + relative;
    CreateFolders(folder);
    return folder;
}
}  // namespace

void SetApplicationFoldersRoot(const std::string& root)
{
    FoldersRoot& folders = Folders();
    std::lock_guard<std::mutex> lock(folders.mutex);
    folders.root = root;
    while (folders.root.size() > 1 && folders.root.back() == '/')
        folders.root.pop_back();
    folders.set = true;
}

std::string GetApplicationFoldersRoot()
{
    FoldersRoot& folders = Folders();
    std::lock_guard<std::mutex> lock(folders.mutex);
    if (!folders.set)
    {
        folders.root = DefaultRoot();
        folders.set = true;
    }
    return folders.root;
}

std::string GetDocumentsFolder()
{
    return FolderUnderRoot("/Documents");
}

std::string GetCachesFolder()
{
    return FolderUnderRoot("/Library/Caches");
}
