#pragma once
// GC handles: how native memory refers to managed objects.
//
// A handle is a 32-bit number (0 is no handle) naming a slot in the runtime's
// handle tables. A strong handle keeps its object alive; a pinned one does the
// same and promises the object never moves (no object ever moves on this
// heap, so pinned and strong differ only in kind). A weak handle does not
// keep its object alive and reads null once the collector has reclaimed it.
// A freed handle's number is not reused until its slot's generation wraps
// (256 reuses), so a stale number reads null and is reported in debug builds.
//
// Handle<T> and WeakHandle<T> own one handle each (copying takes a new one):
// use them in native structures, engine objects and C++ exceptions; every
// other place holds Ref<T> directly. Handles may be created, read and freed
// from any thread attached to the runtime.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "Platform/Quarn/Object.h"

namespace quarn
{

enum class HandleKind : std::uint32_t
{
    None = 0,
    Weak = 1,
    Strong = 2,
    Pinned = 3
};

std::uint32_t NewGCHandle(Object* object, bool pinned);
std::uint32_t NewWeakGCHandle(Object* object);
Object* GCHandleTarget(std::uint32_t handle);
void FreeGCHandle(std::uint32_t handle);
HandleKind GCHandleKind(std::uint32_t handle) noexcept;

template <class T>
class Handle
{
public:
    Handle() noexcept = default;
    Handle(std::nullptr_t) noexcept {}
    Handle(const Ref<T>& object) : handle_(object ? NewGCHandle(static_cast<Object*>(object.Get()), false) : 0) {}
    Handle(const Handle& other) : Handle(other.Get()) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
    Handle& operator=(Handle other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Handle()
    {
        if (handle_ != 0)
            FreeGCHandle(handle_);
    }

    Ref<T> Get() const { return handle_ ? static_cast<T*>(GCHandleTarget(handle_)) : nullptr; }
    // A handle reads as the reference it keeps, so a native holder (a test
    // fixture, an engine object) passes it on where a Ref is taken.
    template <class U>
    requires std::is_convertible_v<T*, U*>
    operator Ref<U>() const { return Ref<U>(Get().Get()); }
    T* operator->() const { return Get().operator->(); }
    T& operator*() const { return *Get().operator->(); }
    explicit operator bool() const noexcept { return handle_ != 0; }
    std::uint32_t Value() const noexcept { return handle_; }
    void Reset() { *this = Handle(); }

private:
    std::uint32_t handle_ = 0;
};

template <class T>
class WeakHandle
{
public:
    WeakHandle() noexcept = default;
    WeakHandle(const Ref<T>& object) : handle_(object ? NewWeakGCHandle(static_cast<Object*>(object.Get())) : 0) {}
    WeakHandle(const WeakHandle& other) : WeakHandle(other.Get()) {}
    WeakHandle(WeakHandle&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
    WeakHandle& operator=(WeakHandle other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~WeakHandle()
    {
        if (handle_ != 0)
            FreeGCHandle(handle_);
    }

    // The object, or null once it was collected.
    Ref<T> Get() const { return handle_ ? static_cast<T*>(GCHandleTarget(handle_)) : nullptr; }
    std::uint32_t Value() const noexcept { return handle_; }

private:
    std::uint32_t handle_ = 0;
};

}  // namespace quarn
