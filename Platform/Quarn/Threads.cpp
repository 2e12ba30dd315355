#include "Platform/Quarn/Threads.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "Platform/Quarn/Collector/CollectorInternal.h"
#include "Platform/Quarn/Log.h"
#include "Platform/Quarn/Metadata/MetadataInternal.h"

namespace quarn
{

class Thread
{
public:
    std::thread::id id;
    bool main = false;
};

namespace
{

std::once_flag s_Initialized;
std::atomic<bool> s_Ready{false};
std::thread::id s_MainThread;

struct ThreadRecord
{
    Thread thread;
    bool attached = false;
    bool registeredHere = false;

    ~ThreadRecord()
    {
        // A thread that ends attached leaves the collector's list on its way out,
        // so collections never try to stop a thread that is gone.
        if (attached && registeredHere)
            GC_unregister_my_thread();
    }
};

thread_local ThreadRecord t_Record;

// The collector's own warnings go through the runtime's log handler. Its note
// that a large block had to be placed over pages it keeps free of false
// pointers is advice about address-space use, which the collector repeats
// whenever a program allocates big arrays; it is reported as information,
// as advice rather than under the collector's "GC Warning" heading, so that
// it reaches the log without reading as a fault there or on stderr.
void CollectorWarning(char* format, GC_word argument)
{
    char text[512];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long>(argument));
    std::size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == '\n')
        text[--length] = '\0';
    if (std::strstr(text, "Repeated allocation of very large block") == nullptr)
    {
        Report(LogSeverity::Warning, "%s", text);
        return;
    }
    constexpr const char kHeading[] = "GC Warning: ";
    const char* advice = std::strncmp(text, kHeading, sizeof kHeading - 1) == 0 ? text + sizeof kHeading - 1 : text;
    Report(LogSeverity::Info, "GC advice: %s", advice);
}

int KeepStaticRoots(const char* objectName, void*, std::size_t)
{
    return detail::ScansStaticDataOf(objectName) ? 1 : 0;
}

void Initialize()
{
    GC_register_has_static_roots_callback(&KeepStaticRoots);
    GC_set_warn_proc(&CollectorWarning);
    GC_set_finalize_on_demand(1);
    GC_INIT();
    GC_allow_register_threads();
    s_MainThread = std::this_thread::get_id();
    t_Record.thread.id = s_MainThread;
    t_Record.thread.main = true;
    t_Record.attached = true;
    s_Ready.store(true, std::memory_order_release);
    detail::InitializeStressFromEnvironment();
}

}  // namespace

bool detail::ScansStaticDataOf(const char* objectName) noexcept
{
    if (objectName == nullptr || objectName[0] == '\0')
        return true;
    const char* slash = std::strrchr(objectName, '/');
    const char* file = slash != nullptr ? slash + 1 : objectName;
    // The engine's own libraries (libOmbra<X>.so, where a test program or a
    // tool links the engine as shared libraries) hold its static roots.
    return std::strncmp(file, "libgc.", 6) == 0 || std::strncmp(file, "libgccpp.", 9) == 0 ||
           std::strncmp(file, "libOmbra", 8) == 0;
}

void EnsureRuntimeInitialized()
{
    if (s_Ready.load(std::memory_order_acquire))
        return;
    std::call_once(s_Initialized, &Initialize);
}

bool IsMainThread() noexcept
{
    return s_Ready.load(std::memory_order_acquire) && std::this_thread::get_id() == s_MainThread;
}

Thread* CurrentThread() noexcept
{
    return t_Record.attached ? &t_Record.thread : nullptr;
}

Thread* AttachCurrentThread()
{
    EnsureRuntimeInitialized();
    if (t_Record.attached)
        return &t_Record.thread;
    GC_stack_base base;
    if (GC_get_stack_base(&base) != GC_SUCCESS)
        Fatal("cannot find the stack of a thread attaching to the managed runtime");
    t_Record.registeredHere = GC_register_my_thread(&base) == GC_SUCCESS;
    t_Record.thread.id = std::this_thread::get_id();
    t_Record.attached = true;
    return &t_Record.thread;
}

void DetachCurrentThread()
{
    if (!t_Record.attached || t_Record.thread.main)
        return;
    if (t_Record.registeredHere)
        GC_unregister_my_thread();
    t_Record.attached = false;
    t_Record.registeredHere = false;
}

ThreadAttachment::ThreadAttachment() : attachedHere_(CurrentThread() == nullptr)
{
    AttachCurrentThread();
}

ThreadAttachment::~ThreadAttachment()
{
    if (attachedHere_)
        DetachCurrentThread();
}

namespace detail
{
bool IsCurrentThreadAttached() noexcept
{
    return t_Record.attached;
}
}  // namespace detail

}  // namespace quarn
