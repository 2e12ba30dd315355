#pragma once
// Thread roles: which engine thread the calling thread is, and the debug
// assertions that an entry point runs on the thread its contract names.
//
// Roles are bits of the calling thread; a thread can have several (with a
// non-threaded graphics device the main thread is also the render thread):
//   Main      the thread that runs the player loop (CurrentThread::IsMainThread)
//   Loading   the preload thread that executes load operations
//   Render    the thread that talks to the graphics device
//   Attached  a thread attached to the managed runtime (may touch managed objects)
// The main role follows the recorded main thread; the other roles are set by
// the code that owns the thread, for as long as the thread has the role
// (ScopedThreadRole on the thread itself).
//
// Use one macro per role at every entry point whose contract names a thread:
//   ASSERT_MAIN_THREAD();  ASSERT_LOADING_THREAD();  ASSERT_RENDER_THREAD();  ASSERT_ATTACHED_THREAD();
// They report an assert naming the function in debug builds and compile to
// nothing in release builds.

#include <cstdint>

#include "Runtime/CoreServices/Logging/LogAssert.h"

enum class ThreadRole : std::uint8_t
{
    Any = 0,  // no requirement
    Main = 1 << 0,
    Loading = 1 << 1,
    Render = 1 << 2,
    Attached = 1 << 3,
};

// True when the calling thread has the role (always true for Any).
bool CurrentThreadHasRole(ThreadRole role);
// Adds or removes a role of the calling thread. The main role follows the
// recorded main thread and cannot be set or removed here.
void AddCurrentThreadRole(ThreadRole role);
void RemoveCurrentThreadRole(ThreadRole role);
// "main", "loading", "render", "attached" or "any".
const char* GetThreadRoleName(ThreadRole role);

// Gives the calling thread a role for its lifetime.
class ScopedThreadRole
{
public:
    explicit ScopedThreadRole(ThreadRole role) : m_Role(role), m_Added(!CurrentThreadHasRole(role))
    {
        if (m_Added)
            AddCurrentThreadRole(role);
    }
    ~ScopedThreadRole()
    {
        if (m_Added)
            RemoveCurrentThreadRole(m_Role);
    }
    ScopedThreadRole(const ScopedThreadRole&) = delete;
    ScopedThreadRole& operator=(const ScopedThreadRole&) = delete;

private:
    ThreadRole m_Role;
    bool m_Added;
};

#if OMBRA_ASSERTS
#define OMBRA_ASSERT_THREAD_ROLE(role)                                                              \
    AssertFormatMsg(CurrentThreadHasRole(role), "%s may only be called on the %s thread", __func__, \
                    GetThreadRoleName(role))
#else
#define OMBRA_ASSERT_THREAD_ROLE(role) ((void)0)
#endif
#define ASSERT_MAIN_THREAD() OMBRA_ASSERT_THREAD_ROLE(ThreadRole::Main)
#define ASSERT_LOADING_THREAD() OMBRA_ASSERT_THREAD_ROLE(ThreadRole::Loading)
#define ASSERT_RENDER_THREAD() OMBRA_ASSERT_THREAD_ROLE(ThreadRole::Render)
#define ASSERT_ATTACHED_THREAD() OMBRA_ASSERT_THREAD_ROLE(ThreadRole::Attached)
