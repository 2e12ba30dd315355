#pragma once
// WeakPtr<T>: a counted reference to the shared record of a T (its
// WeakPtr<T>::SharedData, a WeakPtrSharedData) through which the T is found
// while it lives. The T makes the record in its constructor (MakeSharedData),
// keeps one reference of its own, and when it goes (or gives itself up) it
// sets the record's target to null and drops that reference; every WeakPtr
// then reads null. The last reference frees the record with its label.
//
// Contract:
// - References are taken and dropped with atomic operations (any thread); the
//   target is set and read by the thread that owns the T.
// - Copying shares the record; assigning the same record does nothing.

#include <utility>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/MemoryPools/WeakPtrSharedData.h"

template <class T>
class WeakPtr
{
public:
    class SharedData final : public WeakPtrSharedData
    {
    public:
        SharedData(MemoryLabel label, T* target) : WeakPtrSharedData(label), m_Target(target) {}

        virtual T* GetTarget() const { return m_Target; }
        void SetTarget(T* target) { m_Target = target; }

    private:
        T* m_Target;
    };

    // A new record for `target` with one reference (the target's own).
    static SharedData* MakeSharedData(T* target, MemoryLabel label)
    {
        return OMBRA_NEW(SharedData, label)(label, target);
    }

    WeakPtr() = default;
    // Takes a reference on `shared` (null: an empty pointer).
    explicit WeakPtr(SharedData* shared) : m_Shared(shared)
    {
        if (m_Shared != nullptr)
            m_Shared->Retain();
    }
    WeakPtr(const WeakPtr& other) : WeakPtr(other.m_Shared) {}
    WeakPtr(WeakPtr&& other) noexcept : m_Shared(std::exchange(other.m_Shared, nullptr)) {}
    ~WeakPtr() { Reset(); }

    WeakPtr& operator=(const WeakPtr& other)
    {
        if (other.m_Shared != m_Shared)
        {
            if (other.m_Shared != nullptr)
                other.m_Shared->Retain();
            Reset();
            m_Shared = other.m_Shared;
        }
        return *this;
    }
    WeakPtr& operator=(WeakPtr&& other) noexcept
    {
        if (&other != this)
        {
            Reset();
            m_Shared = std::exchange(other.m_Shared, nullptr);
        }
        return *this;
    }

    void Reset()
    {
        if (SharedData* shared = std::exchange(m_Shared, nullptr))
            shared->Release();
    }

    // The target while it lives, else null.
    T* Get() const { return m_Shared != nullptr ? m_Shared->GetTarget() : nullptr; }
    bool IsAlive() const { return Get() != nullptr; }
    SharedData* GetSharedData() const { return m_Shared; }

    friend bool operator==(const WeakPtr& a, const WeakPtr& b) { return a.m_Shared == b.m_Shared; }

private:
    SharedData* m_Shared = nullptr;
};
