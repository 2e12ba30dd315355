#pragma once
// InstalledSlot<Interface>: the one shape of an installable seam.
//
// A lower library that must call a higher subsystem owns the narrow interface
// it calls and an InstalledSlot for it; the higher subsystem installs its
// implementation at start-up (through the start-up order, StartupOrder.h) and
// removes it at shutdown. Every seam of the engine is one line of this:
//
//   InstalledSlot<PlayerServices> g_PlayerServices;                 // null while none is installed
//   InstalledSlot<FileSystemHandler> g_Handler{&s_NullHandler};     // a null object while none is installed
//   InstalledFunctionSlot<CopyScriptClassFunction> g_CopyScriptClass; // a seam that is one function
//
// Contract:
// - Set installs (null removes) and returns what was installed before, so a
//   test can put the previous implementation back.
// - Get returns the installed implementation, else the null object given at
//   construction (which may itself be null: the caller then copes with null).
// - Reads are lock-free from any thread (acquire); installs are meant for the
//   thread role given at construction (the main thread unless said otherwise)
//   and are asserted in debug builds. An installed implementation must outlive
//   every call made through the slot: remove it only when no other thread can
//   be inside it.
// - Slots are constant-initialised, so they can be used from static
//   initialisers of any library.

#include <atomic>
#include <type_traits>

#include "Runtime/CoreServices/Threads/ThreadRoles.h"

template <class Interface>
class InstalledSlot
{
public:
    constexpr InstalledSlot() = default;
    // nullObject answers Get while nothing is installed; installs happen on
    // threads with the given role (ThreadRole::Any: every thread may install).
    explicit constexpr InstalledSlot(Interface* nullObject, ThreadRole installer = ThreadRole::Main)
        : m_Null(nullObject), m_Installer(installer)
    {
    }
    explicit constexpr InstalledSlot(ThreadRole installer) : m_Installer(installer) {}
    InstalledSlot(const InstalledSlot&) = delete;
    InstalledSlot& operator=(const InstalledSlot&) = delete;

    // Installs (null removes); returns the previous implementation (null when
    // there was none, never the null object).
    Interface* Set(Interface* implementation)
    {
        AssertMsg(CurrentThreadHasRole(m_Installer), "An engine seam was installed from a thread that may not install "
                                                     "it (install and remove seams from the start-up thread)");
        return m_Installed.exchange(implementation, std::memory_order_acq_rel);
    }

    // The installed implementation, else the null object (or null).
    Interface* Get() const
    {
        Interface* installed = m_Installed.load(std::memory_order_acquire);
        return installed != nullptr ? installed : m_Null;
    }
    // The installed implementation only (null while none is installed).
    Interface* GetInstalled() const { return m_Installed.load(std::memory_order_acquire); }
    bool IsInstalled() const { return GetInstalled() != nullptr; }
    Interface* GetNullObject() const { return m_Null; }

    Interface* operator->() const { return Get(); }

private:
    std::atomic<Interface*> m_Installed{nullptr};
    Interface* m_Null = nullptr;
    ThreadRole m_Installer = ThreadRole::Main;
};

// A seam that is a single function: the slot holds the function pointer.
template <class FunctionPointer>
using InstalledFunctionSlot = InstalledSlot<std::remove_pointer_t<FunctionPointer>>;
