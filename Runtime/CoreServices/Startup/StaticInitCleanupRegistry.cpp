#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
// Constant-initialised: it exists before any static constructor runs.
constinit StaticInitCleanupRegistry s_Registry;
}  // namespace

StaticInitCleanupRegistry& StaticInitCleanupRegistry::Get()
{
    return s_Registry;
}

void StaticInitCleanupRegistry::Add(Function init, Function cleanup, int32_t order, void* userData)
{
    s_Registry.AddEntry(init, cleanup, order, userData);
}

void StaticInitCleanupRegistry::ExecuteInitializations()
{
    ASSERT_MAIN_THREAD();
    s_Registry.RunInitializations();
}

void StaticInitCleanupRegistry::ExecuteCleanups()
{
    ASSERT_MAIN_THREAD();
    s_Registry.RunCleanups();
}

void StaticInitCleanupRegistry::ExitOnOverflow()
{
    // Registration usually happens during static construction, before the
    // engine's reporting exists: write straight to stderr and leave without
    // running the destructors of half-built statics.
    std::fprintf(stderr,
                 "StaticInitCleanupRegistry: more than %d start-up registrations; "
                 "raise kMaxEntries. Exiting.\n",
                 kMaxEntries);
    std::fflush(stderr);
    std::_Exit(-1);
}

void StaticInitCleanupRegistry::AddEntry(Function init, Function cleanup, int32_t order, void* userData)
{
    if (m_Count >= kMaxEntries)
        ExitOnOverflow();
    m_Entries[m_Count++] = Entry{order, userData, init, cleanup, false};
}

void StaticInitCleanupRegistry::RunInitializations()
{
    std::stable_sort(m_Entries, m_Entries + m_Count, [](const Entry& a, const Entry& b) { return a.order < b.order; });

    // The count is read again after every init: entries an init adds run in
    // this same pass, after the sorted ones.
    for (int i = 0; i < m_Count; ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.init == nullptr || entry.done)
            continue;
        entry.init(entry.userData);
        entry.done = true;  // the array is fixed: appends never move entries
    }
}

void StaticInitCleanupRegistry::RunCleanups()
{
    for (int i = m_Count - 1; i >= 0; --i)
    {
        Entry& entry = m_Entries[i];
        if (entry.cleanup == nullptr)
            continue;
        entry.cleanup(entry.userData);
        // What the clean-up undid is made again by the next init pass (a
        // second engine start in the same process).
        entry.done = false;
    }
}
