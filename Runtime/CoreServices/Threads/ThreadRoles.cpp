/*
 * Keeps one byte of role bits per thread, so no locking is needed. Main is never stored there: it
 * is answered from CurrentThread.
 */
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

#include "Runtime/CoreServices/Threads/CurrentThread.h"

namespace
{
thread_local std::uint8_t t_Roles = 0;
constexpr std::uint8_t kMainBit = static_cast<std::uint8_t>(ThreadRole::Main);
}  // namespace

bool CurrentThreadHasRole(ThreadRole role)
{
    if (role == ThreadRole::Any)
        return true;
    if (role == ThreadRole::Main)
        return CurrentThread::IsMainThread();
    return (t_Roles & static_cast<std::uint8_t>(role)) != 0;
}

void AddCurrentThreadRole(ThreadRole role)
{
    // Masking out the main bit makes adding Main a no-op.
    t_Roles |= static_cast<std::uint8_t>(role) & ~kMainBit;
}

void RemoveCurrentThreadRole(ThreadRole role)
{
    // The complement is computed as int, so it is narrowed back: Render (4) gives 0xFB, clearing
    // only that bit.
    t_Roles &= static_cast<std::uint8_t>(~static_cast<std::uint8_t>(role));
}

const char* GetThreadRoleName(ThreadRole role)
{
    switch (role)
    {
    case ThreadRole::Main: return "main";
    case ThreadRole::Loading: return "loading";
    case ThreadRole::Render: return "render";
    case ThreadRole::Attached: return "attached";
    case ThreadRole::Any: return "any";
    }
    return "any";
}
