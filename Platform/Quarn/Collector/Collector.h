#pragma once
// The collector: collections, finalisers and stress mode.
//
// Collections happen on their own when the heap grows, or explicitly with
// Collect() (ScriptingGCCollect). Objects with a non-trivial C++ destructor
// get it run as their finaliser once they are unreachable: queued by the
// collection and run on the main thread by RunPendingFinalizers(), which the
// engine calls at the end of each frame and Collect() calls when it runs on
// the main thread. A managed exception leaving a finaliser is reported as
// unhandled and does not stop the others.
//
// Stress mode collects every N managed allocations, and poisons every object
// the collector reclaims: its class word becomes a marker that Ref checks, so
// that code that kept a managed object where the collector cannot see it
// (a plain std::vector, malloc memory, a std::function) stops at once with
// "used after the collector reclaimed it" instead of corrupting memory later.
// Reclaimed objects stay poisoned in a quarantine for a while before their
// memory is reused. The environment variable QUARN_GC_STRESS=N turns it on
// for any program; test binaries of managed code turn it on in their set-up
// (QuarnTesting.h).

#include <cstddef>
#include <cstdint>

namespace quarn
{

// A full collection; on the main thread the finalisers then run.
void Collect();
// Runs the finalisers queued so far. Main thread only; elsewhere a no-op.
void RunPendingFinalizers();
std::size_t PendingFinalizerCount();

// 0 turns stress mode off.
void SetGCStress(std::uint32_t collectEveryNAllocations);
std::uint32_t GCStress() noexcept;

// Managed blocks allocated so far by all threads (objects, arrays, strings,
// GC-allocator storage). Tests compare two readings to show that code
// allocates nothing.
std::uint64_t ManagedAllocationCount() noexcept;

struct HeapStatistics
{
    std::size_t heapBytes;
    std::size_t freeBytes;
    std::size_t collections;
};
HeapStatistics GetHeapStatistics();

}  // namespace quarn
