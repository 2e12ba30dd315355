#pragma once
// Start-up registry: process-wide objects created in a known order after the
// memory manager exists, and destroyed in reverse order at shutdown.
//
// Contract:
// - Register from a static constructor with a `StaticInitCleanupRegistration`
//   object (or `StaticInitCleanupRegistry::Add`). The global registry is
//   constant-initialised, so registering works from any static constructor,
//   whatever order the linker gives them.
// - The player start runs `ExecuteInitializations` once the memory manager is
//   set up; shutdown runs `ExecuteCleanups` before the memory manager goes.
//   Both run on the main thread; nothing here takes a lock.
// - Inits run once each, in ascending order (equal orders in no defined
//   order). An init may register further entries: they run later in the same
//   pass, in the order they were added. Clean-ups run from the last entry to
//   the first, whether or not the entry's init ran; an entry whose clean-up
//   ran runs its init again at the next init pass (the engine started again
//   in the same process), so inits with a clean-up must tolerate that.
// - At most kMaxEntries registrations: one more ends the process with exit
//   status -1 after printing why on the standard error.

#include <cstddef>
#include <cstdint>

class StaticInitCleanupRegistry
{
public:
    using Function = void (*)(void* userData);
    static constexpr int kMaxEntries = 400;

    struct Entry
    {
        int32_t order;
        void* userData;
        Function init;
        Function cleanup;
        bool done;
    };

    constexpr StaticInitCleanupRegistry() : m_Entries{}, m_Count(0) {}

    // Process-wide registry (the one the player start and shutdown run).
    static StaticInitCleanupRegistry& Get();
    static void Add(Function init, Function cleanup, int32_t order, void* userData = nullptr);
    static void ExecuteInitializations();
    static void ExecuteCleanups();

    // The same operations on one registry instance.
    void AddEntry(Function init, Function cleanup, int32_t order, void* userData);
    void RunInitializations();
    void RunCleanups();

    int GetCount() const { return m_Count; }
    const Entry& GetEntry(int index) const { return m_Entries[index]; }

private:
    [[noreturn]] static void ExitOnOverflow();

    Entry m_Entries[kMaxEntries];
    int m_Count;
};

// A static object of this type registers one entry when it is constructed.
struct StaticInitCleanupRegistration
{
    StaticInitCleanupRegistration(StaticInitCleanupRegistry::Function init, StaticInitCleanupRegistry::Function cleanup,
                                  int32_t order, void* userData = nullptr)
    {
        StaticInitCleanupRegistry::Add(init, cleanup, order, userData);
    }
};
