#pragma once
// NativeEntries: the external functions managed code declares by library
// name and entry name, as a platform binding would find them in a shared
// library. Nothing is loaded from disk: a library's entries exist only when
// the program (or a test) registered them here, so a name that comes from
// data can never make the process load code.
//
//   using StartupFn = bool (*)(void (*)(const char*));
//   inline quarn::NativeEntry<StartupFn> s_Startup{"corigin", "Startup"};
//   bool started = s_Startup.Get()(&LogLine);   // binds on the first call
//
// Contract:
// - Register adds (or replaces) one entry of a library; Find answers it or
//   null. Both are safe from any thread.
// - NativeEntry::Get binds on its first call and keeps the binding; when
//   the entry is not registered it raises EntryPointNotFoundException
//   "Unable to find method for p/invoke: '<declared name>'" (the declared
//   name is the entry's unless the declaration renamed it) and binds
//   nothing, so a later call tries again.
// - ResetBinding forgets a kept binding (tests that swap a library).

#include <atomic>
#include <string>
#include <string_view>

#include "Platform/Quarn/Exceptions.h"

namespace quarn
{

QUARN_EXCEPTION_CLASS("System", TypeLoadException, SystemException, "Failure has occurred while loading a type.");
QUARN_EXCEPTION_CLASS("System", EntryPointNotFoundException, TypeLoadException, "Entry point was not found.");

class NativeEntries
{
public:
    static void Register(std::string_view library, std::string_view entry, void* function);
    // Removes every entry of the library.
    static void Unregister(std::string_view library);
    static void* Find(std::string_view library, std::string_view entry);
};

template <typename Function>
class NativeEntry
{
public:
    // `declaredName`: the method name the message names (null: the entry's).
    constexpr NativeEntry(const char* library, const char* entry, const char* declaredName = nullptr)
        : m_Library(library), m_Entry(entry), m_DeclaredName(declaredName ? declaredName : entry)
    {
    }

    Function Get()
    {
        if (void* bound = m_Bound.load(std::memory_order_acquire))
            return reinterpret_cast<Function>(bound);
        void* found = NativeEntries::Find(m_Library, m_Entry);
        if (found == nullptr)
            Throw<EntryPointNotFoundException>(std::string("Unable to find method for p/invoke: '") + m_DeclaredName +
                                               "'");
        m_Bound.store(found, std::memory_order_release);
        return reinterpret_cast<Function>(found);
    }

    void ResetBinding() { m_Bound.store(nullptr, std::memory_order_release); }

private:
    const char* m_Library;
    const char* m_Entry;
    const char* m_DeclaredName;
    std::atomic<void*> m_Bound{nullptr};
};

}  // namespace quarn
