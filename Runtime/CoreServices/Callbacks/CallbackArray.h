#pragma once
// CallbackArray: a fixed list of at most kMaxCallback plain function
// callbacks, called in registration order.
//
// Contract:
// - An entry registered with a plain function is called with the happening's
//   arguments; an entry registered with a user-data function is called with
//   its user data first, then the same arguments. Both kinds share one list.
// - Registering and invoking allocate nothing, so registration works from
//   static start-up routines. A full list reports "Callback registration
//   failed. Increase kMaxCallback." and drops the registration.
// - Unregister with the same function and user data that were registered.
// - No lock: register and unregister during start-up, scene changes and
//   shut-down. Invoke reads the count again before each call, so a callback
//   may register further entries (they run in the same walk).

#include <cstdint>

constexpr int kMaxCallback = 64;

namespace callbacks_detail
{
// Reports a registration refused because the list is full.
void ReportCallbackArrayFull();
using AnyFunction = void (*)();
}  // namespace callbacks_detail

template <class... Args>
class CallbackArray
{
public:
    using Callback = void (*)(Args...);
    using CallbackWithUserData = void (*)(void* userData, Args...);

    constexpr CallbackArray() : m_Entries{}, m_Count(0) {}

    // Appends (callback, userData) when callback is set, otherwise
    // (callbackWithUserData, userData) called with its user data. Returns
    // false (and reports) when the list is full.
    bool Register(Callback callback, CallbackWithUserData callbackWithUserData = nullptr, void* userData = nullptr)
    {
        if (m_Count >= static_cast<uint32_t>(kMaxCallback))
        {
            callbacks_detail::ReportCallbackArrayFull();
            return false;
        }
        Entry& entry = m_Entries[m_Count];
        if (callback != nullptr)
            entry = Entry{reinterpret_cast<callbacks_detail::AnyFunction>(callback), userData, false};
        else
            entry = Entry{reinterpret_cast<callbacks_detail::AnyFunction>(callbackWithUserData), userData, true};
        ++m_Count;
        return true;
    }

    bool Register(CallbackWithUserData callbackWithUserData, void* userData)
    {
        return Register(nullptr, callbackWithUserData, userData);
    }

    // Removes the first entry with this function and user data; later
    // entries move down, keeping their order.
    void Unregister(Callback callback, void* userData = nullptr)
    {
        Remove(reinterpret_cast<callbacks_detail::AnyFunction>(callback), userData);
    }

    void Unregister(CallbackWithUserData callback, void* userData)
    {
        Remove(reinterpret_cast<callbacks_detail::AnyFunction>(callback), userData);
    }

    void Invoke(Args... args) const
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const Entry& entry = m_Entries[i];
            if (entry.withUserData)
                reinterpret_cast<CallbackWithUserData>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<Callback>(entry.function)(args...);
        }
    }

    bool IsRegistered(Callback callback, void* userData = nullptr) const
    {
        return Find(reinterpret_cast<callbacks_detail::AnyFunction>(callback), userData) >= 0;
    }
    bool IsRegistered(CallbackWithUserData callback, void* userData) const
    {
        return Find(reinterpret_cast<callbacks_detail::AnyFunction>(callback), userData) >= 0;
    }

    uint32_t GetCount() const { return m_Count; }
    bool IsEmpty() const { return m_Count == 0; }

    // Clears every entry.
    void Clear()
    {
        for (Entry& entry : m_Entries)
            entry = Entry{};
        m_Count = 0;
    }

private:
    struct Entry
    {
        callbacks_detail::AnyFunction function = nullptr;
        void* userData = nullptr;
        bool withUserData = false;
    };

    int Find(callbacks_detail::AnyFunction function, void* userData) const
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            if (m_Entries[i].function == function && m_Entries[i].userData == userData)
                return static_cast<int>(i);
        }
        return -1;
    }

    void Remove(callbacks_detail::AnyFunction function, void* userData)
    {
        int index = Find(function, userData);
        if (index < 0)
            return;
        for (uint32_t i = static_cast<uint32_t>(index); i + 1 < m_Count; ++i)
            m_Entries[i] = m_Entries[i + 1];
        --m_Count;
        m_Entries[m_Count] = Entry{};
    }

    Entry m_Entries[kMaxCallback];
    uint32_t m_Count;
};
