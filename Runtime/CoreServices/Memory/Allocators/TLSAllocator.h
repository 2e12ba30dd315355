#pragma once
// TLSAllocator: "ALLOC_TEMP_THREAD", the one allocator registered for label
// TempAlloc. It serves each thread from that thread's own StackAllocator,
// found through a thread-local slot, and keeps a table of all of them for the
// statistics.
//
// Contract:
// - ThreadInitialize(stack) binds a stack allocator to the calling thread;
//   ThreadCleanup() unbinds, destroys and frees it (label Manager). Both run
//   on the thread concerned.
// - A thread without a stack allocator gets null from Allocate() and
//   Reallocate() and false from TryDeallocate() and IsAvailable(); the memory
//   manager then uses TempOverflow.
// - Several instances may exist (tests make private memory managers): each
//   thread keeps a short list of its bindings, and an instance only ever sees
//   the stack allocators bound to it.
// - The table holds 128 stack allocators; a thread bound beyond that works
//   but is left out of the statistics. The statistics read the table
//   without its lock, so they are approximate while threads come and go.

#include "Runtime/CoreServices/Memory/Allocators/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/StackAllocator.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

class MemoryManager;

class TLSAllocator final : public BaseAllocator
{
public:
    static constexpr int kMaxThreads = 128;

    TLSAllocator(MemoryManager& manager, const char* name);
    ~TLSAllocator() override;

    void* Allocate(std::size_t size, int alignment) override
    {
        StackAllocator* stack = GetThreadStack();
        return stack ? stack->Allocate(size, alignment) : nullptr;
    }
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override
    {
        StackAllocator* stack = GetThreadStack();
        if (stack == nullptr)
            return false;
        stack->Deallocate(ptr);
        return true;
    }
    bool Contains(const void* ptr) const override;
    std::size_t GetPtrSize(const void* ptr) const override;
    bool IsAvailable() const override { return GetThreadStack() != nullptr; }

    std::size_t GetUsedBytes() const override;
    std::size_t GetReservedBytes() const override;
    std::size_t GetOverheadBytes() const override;

    void ThreadInitialize(BaseAllocator* stackAllocator) override;
    void ThreadCleanup() override;
    void DoFrameHousekeeping(bool isFinal) override;

    // The calling thread's stack allocator of this instance, or null. The
    // thread's newest binding is answered inline; older ones (a thread set
    // up by several memory managers) are looked up in its list.
    StackAllocator* GetThreadStack() const { return ThreadStackOf(this); }

    // The same for an instance that may be null (no routing: the answer is
    // null then too, as no binding has a null owner but the empty one).
    static StackAllocator* ThreadStackOf(const TLSAllocator* tls)
    {
        if (t_Bindings.newestOwner == tls) [[likely]]
            return t_Bindings.newest;
        return tls != nullptr ? tls->FindThreadStack() : nullptr;
    }

    // The engine's instance (marked once, by the engine's memory manager):
    // its binding on each thread is also kept in one thread-local slot, so
    // the engine's temporary memory finds the thread's stack with one load.
    // The slot is set and cleared by ThreadInitialize and ThreadCleanup on
    // the thread concerned; a thread still bound when the engine's routing
    // is switched off keeps a stale slot, so callers check that the routing
    // is on first (it is switched on once and off once).
    void MarkEngineInstance() { m_IsEngineInstance = true; }
    static StackAllocator* EngineThreadStack() { return t_EngineStack; }

private:
    // The stack allocators bound to the calling thread, most recent first
    // (one per memory manager that set the thread up), with the owner of
    // the newest one beside it so the common lookup is one compare.
    struct ThreadBindings
    {
        const TLSAllocator* newestOwner;
        StackAllocator* newest;
    };
    static inline constinit thread_local ThreadBindings t_Bindings = {nullptr, nullptr};
    static inline constinit thread_local StackAllocator* t_EngineStack = nullptr;

    StackAllocator* FindThreadStack() const;
    static void SetNewestBinding(StackAllocator* newest);

    template <class Read>
    std::size_t Sum(Read read) const;

    MemoryManager& m_Manager;
    bool m_IsEngineInstance = false;
    StackAllocator* m_Slots[kMaxThreads] = {};
    Mutex m_SlotsMutex;
};
