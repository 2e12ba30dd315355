#pragma once
// WeakPtrSharedData: the small shared record behind weak references. The
// referenced object and every weak reference to it share one record; the
// object clears its pointer in the record when it goes, and the last
// reference to release the record frees it.
//
// Layout: a virtual table, a 32-bit reference count (1 when made), the 32-bit
// memory label the record was allocated with. Records are made with
// OMBRA_NEW(Derived, label)(label); classes derived for each referenced type
// add the pointer to the referenced object.
//
// Retain() and Release() may run on any thread; exactly one releaser sees the
// count reach zero, and that one destroys the record and frees it with its
// own label.

#include <atomic>
#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"

class WeakPtrSharedData
{
public:
    explicit WeakPtrSharedData(MemoryLabel label) : m_Label(label) {}
    virtual ~WeakPtrSharedData() = default;
    WeakPtrSharedData(const WeakPtrSharedData&) = delete;
    WeakPtrSharedData& operator=(const WeakPtrSharedData&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // Drops one reference; the last one destroys and frees the record.
    void Release();

    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemoryLabel GetMemoryLabel() const { return m_Label; }

private:
    std::atomic<std::int32_t> m_RefCount{1};
    MemoryLabel m_Label;
};
