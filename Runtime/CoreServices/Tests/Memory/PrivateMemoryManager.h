#pragma once
// PrivateMemoryManager: a memory manager of a test's own, in its own arena,
// set up on the calling (main) thread as the player does, and shut down and
// destroyed at the end of the scope.

#include <string_view>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

class PrivateMemoryManager
{
public:
    explicit PrivateMemoryManager(bool initialize = true)
    {
        m_Manager = MemoryManager::CreateInArena(m_Arena, sizeof(m_Arena));
        if (initialize)
            m_Manager->EnsureMainThreadInitialized();
    }
    ~PrivateMemoryManager()
    {
        m_Manager->ThreadCleanup();
        m_Manager->~MemoryManager();
    }
    PrivateMemoryManager(const PrivateMemoryManager&) = delete;
    PrivateMemoryManager& operator=(const PrivateMemoryManager&) = delete;

    MemoryManager* operator->() const { return m_Manager; }
    MemoryManager& operator*() const { return *m_Manager; }

    // The allocator of the list with this report name, or null.
    BaseAllocator* Find(const char* name) const
    {
        for (int i = 0; i < m_Manager->GetAllocatorCount(); ++i)
            if (std::string_view(m_Manager->GetAllocatorAt(i)->GetName()) == name)
                return m_Manager->GetAllocatorAt(i);
        return nullptr;
    }
    const char* OwnerName(const void* ptr) const
    {
        BaseAllocator* owner = m_Manager->FindOwningAllocator(ptr);
        return owner ? owner->GetName() : "(none)";
    }

private:
    alignas(16) unsigned char m_Arena[MemoryManager::kStaticArenaSize];
    MemoryManager* m_Manager;
};
