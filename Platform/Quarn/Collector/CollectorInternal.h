#pragma once
// What the runtime's own units share about the collector. Included by the
// runtime's .cpp files only.

#include <cstddef>
#include <new>

#include "Platform/Quarn/Metadata/Metadata.h"

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

namespace quarn::detail
{

// Memory the collector scans but never frees: the roots the runtime keeps
// (handle tables, the finaliser queue, the stress quarantine).
template <class T>
class RootAllocator
{
public:
    using value_type = T;
    RootAllocator() noexcept = default;
    template <class U>
    RootAllocator(const RootAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        void* p = GC_MALLOC_UNCOLLECTABLE(n * sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { GC_FREE(p); }
    template <class U>
    bool operator==(const RootAllocator<U>&) const noexcept
    {
        return true;
    }
};

bool IsCurrentThreadAttached() noexcept;
void InitializeStressFromEnvironment();
// Whether the collector scans the static data of a loaded object (the name
// the dynamic loader gives it; empty for the program): the program's own,
// the engine's libraries (libOmbra*, when a program links the engine as
// shared libraries) and the collector's, not the system libraries (codecs,
// drivers, C runtime), which never hold a managed reference but bring tens
// of megabytes of tables each collection would otherwise read. Native code
// holds managed objects through GC handles.
bool ScansStaticDataOf(const char* objectName) noexcept;
// Reports a managed exception that nobody caught (finalisers).
void ReportUnhandledException(Object* exception);

}  // namespace quarn::detail
