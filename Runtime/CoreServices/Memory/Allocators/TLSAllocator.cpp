/*
 * Forwards each request to the stack allocator bound to the calling thread and keeps those
 * bindings. A thread's bindings form a list linked through the stacks themselves, newest first,
 * while a table per instance lets the statistics reach stacks of other threads. ThreadInitialize
 * enters a stack in both, and ThreadCleanup takes it out of both before destroying it. Without a
 * binding, requests yield null, zero or nothing.
 */
#include "Runtime/CoreServices/Memory/Allocators/TLSAllocator.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"

TLSAllocator::TLSAllocator(MemoryManager& manager, const char* name) : BaseAllocator(name), m_Manager(manager) {}

TLSAllocator::~TLSAllocator() = default;

StackAllocator* TLSAllocator::FindThreadStack() const
{
    StackAllocator* stack = t_Bindings.newest;
    while (stack != nullptr && stack->m_BoundTo != this)
        stack = stack->m_NextBound;
    return stack;
}

void TLSAllocator::SetNewestBinding(StackAllocator* newest)
{
    // ThreadStackOf compares only newestOwner before it returns newest, so both change together; a
    // stale owner could hand one instance another's stack.
    t_Bindings.newest = newest;
    t_Bindings.newestOwner = newest != nullptr ? newest->m_BoundTo : nullptr;
}

void* TLSAllocator::Reallocate(void* ptr, std::size_t size, int alignment)
{
    StackAllocator* stack = GetThreadStack();
    return stack ? stack->Reallocate(ptr, size, alignment) : nullptr;
}

void TLSAllocator::Deallocate(void* ptr)
{
    // The result is dropped: on a thread without a stack nothing is freed.
    TryDeallocate(ptr);
}

bool TLSAllocator::Contains(const void* ptr) const
{
    const StackAllocator* stack = GetThreadStack();
    return stack != nullptr && stack->Contains(ptr);
}

std::size_t TLSAllocator::GetPtrSize(const void* ptr) const
{
    const StackAllocator* stack = GetThreadStack();
    return stack ? stack->GetPtrSize(ptr) : 0;
}

template <class Read>
std::size_t TLSAllocator::Sum(Read read) const
{
    std::size_t total = 0;
    // Cleanup leaves holes in the table, so the scan skips nulls instead of stopping at the first.
    for (const StackAllocator* stack : m_Slots)
        if (stack != nullptr)
            total += read(*stack);
    return total;
}

std::size_t TLSAllocator::GetUsedBytes() const
{
    return Sum([](const StackAllocator& stack) { return stack.GetUsedBytes(); });
}

std::size_t TLSAllocator::GetReservedBytes() const
{
    return Sum([](const StackAllocator& stack) { return stack.GetReservedBytes(); });
}

std::size_t TLSAllocator::GetOverheadBytes() const
{
    return Sum([](const StackAllocator& stack) { return stack.GetOverheadBytes(); });
}

void TLSAllocator::ThreadInitialize(BaseAllocator* stackAllocator)
{
    StackAllocator* stack = static_cast<StackAllocator*>(stackAllocator);
    if (stack == nullptr)
        return;
    stack->m_BoundTo = this;
    // Owner and link are set first, since SetNewestBinding reads the owner and replaces the old
    // head.
    stack->m_NextBound = t_Bindings.newest;
    SetNewestBinding(stack);
    if (m_IsEngineInstance)
        t_EngineStack = stack;
    Mutex::AutoLock lock(m_SlotsMutex);
    for (StackAllocator*& slot : m_Slots)
    {
        if (slot == nullptr)
        {
            slot = stack;
            // One slot per stack, or the totals would count it twice.
            break;
        }
    }
}

void TLSAllocator::ThreadCleanup()
{
    StackAllocator* stack = GetThreadStack();
    if (stack == nullptr)
        return;
    if (t_EngineStack == stack)
        t_EngineStack = nullptr;
    if (t_Bindings.newest == stack)
    {
        SetNewestBinding(stack->m_NextBound);
    }
    else
    {
        for (StackAllocator* link = t_Bindings.newest; link != nullptr; link = link->m_NextBound)
        {
            // With bindings A, B, C, removing B links A to C.
            if (link->m_NextBound == stack)
            {
                link->m_NextBound = stack->m_NextBound;
                break;
            }
        }
    }
    {
        Mutex::AutoLock lock(m_SlotsMutex);
        for (StackAllocator*& slot : m_Slots)
            if (slot == stack)
                slot = nullptr;
    }
    // The destructor gives back the stack's block; the object's own memory then goes back to the
    // manager.
    stack->~StackAllocator();
    m_Manager.Deallocate(stack, kMemManager);
}

void TLSAllocator::DoFrameHousekeeping(bool isFinal)
{
    if (StackAllocator* stack = GetThreadStack())
        stack->DoFrameHousekeeping(isFinal);
}
