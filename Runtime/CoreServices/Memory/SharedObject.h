#pragma once
// SharedObject: base of objects that several threads hold at once, kept alive
// by a 32-bit atomic reference count that starts at 1 (the creator's).
//
// Contract:
// - AddRef takes a reference; the release functions below are the only way
//   such an object ends: exactly one releaser sees the count reach zero and
//   destroys the object, whichever thread it is on.
// - ReleaseSharedObject(object, label): for objects allocated on engine memory
//   (OMBRA_NEW) with that label; runs the destructor and frees the memory.
// - ReleaseSharedObjectVirtual(object): for objects that free themselves in
//   their deleting destructor (allocated with new, or with a class-specific
//   operator delete).
// - Never destroy a SharedObject directly while references may exist.

#include <atomic>
#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"

class SharedObject
{
public:
    SharedObject() = default;
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;
    virtual ~SharedObject() = default;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // Takes `count` references at once (the caller already holds one, so the
    // object cannot end in between).
    void AddRefs(int32_t count) { m_RefCount.fetch_add(count, std::memory_order_seq_cst); }
    // Acquire: an owner that reads 1 here and then changes the object in place
    // must see every read of the holders that released it before (their
    // release is a full barrier).
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

private:
    friend void ReleaseSharedObject(SharedObject* object, MemoryLabel label);
    friend void ReleaseSharedObjectVirtual(SharedObject* object);

    // Drops one reference; true when it was the last one.
    bool DropReference() { return m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1; }

    std::atomic<int32_t> m_RefCount{1};
};

// The name other parts of the engine know this base by.
using ThreadSharedObject = SharedObject;

void ReleaseSharedObject(SharedObject* object, MemoryLabel label);
void ReleaseSharedObjectVirtual(SharedObject* object);
