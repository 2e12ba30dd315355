/*
 * Drops one reference and destroys the object when that was the last one; a null object is
 * ignored.
 */
#include "Runtime/CoreServices/Memory/SharedObject.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"

static_assert(sizeof(std::atomic<int32_t>) == 4 && std::atomic<int32_t>::is_always_lock_free,
              "the reference count is one lock-free 32-bit word after the virtual table");

void ReleaseSharedObject(SharedObject* object, MemoryLabel label)
{
    // Any holder may turn out to be the last, so each must pass the label used at allocation.
    if (object != nullptr && object->DropReference())
        OMBRA_DELETE(object, label);
}

void ReleaseSharedObjectVirtual(SharedObject* object)
{
    // The virtual destructor makes this delete pick the most-derived class's operator delete.
    if (object != nullptr && object->DropReference())
        delete object;
}
