#pragma once
// The two sides of a handshake between a thread that publishes often and a
// thread that goes to sleep rarely, where each side writes its own word and
// then reads the other's (work or data published, then "is anybody asleep?";
// "I am asleep", then "was anything published?"). Without ordering, both
// reads may see the old values and a wake-up is lost.
//
// With the process-wide memory barrier of the system (Linux membarrier) the
// sleeping side pays for both: SleepSideBarrier makes every other thread pass
// a full barrier, so PublishSideBarrier needs none and is only a compiler
// barrier. A full barrier on the publishing side would wait for every store
// before it to complete, misses on lines the other thread reads included --
// that wait, not the instruction, is what it costs. Without the system's
// barrier (or under the thread sanitizer, which does not model it) both sides
// use a full barrier.
//
// Contract:
// - EnableAsymmetricBarriers() decides once per process, before any thread
//   relies on the pair (a queue or stream calls it when it is created; the
//   answer never changes, so both sides always agree).
// - A side that gets false from SleepSideBarrier() must not sleep: nothing was
//   ordered. It polls again instead.

#include <atomic>

// A full barrier: stores before it are visible to every thread before loads
// after it read. Thread-sanitizer builds use a locked instruction on a private
// word instead (the sanitizer does not model fences; on x86 the instruction
// is a full barrier all the same).
inline void FullMemoryBarrier()
{
#if defined(__SANITIZE_THREAD__)
    thread_local std::atomic<int> word{0};
    word.fetch_add(0, std::memory_order_seq_cst);
#else
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}

namespace ombra_barrier_detail
{
inline constinit std::atomic<bool> g_ProcessBarrier{false};
bool SleepWithProcessBarrier();
}  // namespace ombra_barrier_detail

// True when the process-wide barrier carries the pair from now on.
bool EnableAsymmetricBarriers();

// After the publishing side's write, before its read of the sleeper's word.
inline void PublishSideBarrier()
{
    if (ombra_barrier_detail::g_ProcessBarrier.load(std::memory_order_relaxed))
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        FullMemoryBarrier();
}

// After the sleeping side's write, before its last read of the published
// word. False when the barrier could not be made: the caller must not sleep.
inline bool SleepSideBarrier()
{
    if (ombra_barrier_detail::g_ProcessBarrier.load(std::memory_order_relaxed))
        return ombra_barrier_detail::SleepWithProcessBarrier();
    FullMemoryBarrier();
    return true;
}
