/*
 * Keeps the one process-wide event queue behind a pointer that is null until creation and null
 * again after destruction, both run from the start-up registry.
 */
#include "Runtime/Player/Input/InputEvent.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

namespace
{
GUIEventManager* s_GUIEventManager = nullptr;

void CreateFromRegistry(void*)
{
    CreateGUIEventManager();
}

void DestroyFromRegistry(void*)
{
    DestroyGUIEventManager();
}

StaticInitCleanupRegistration s_GUIEventManagerRegistration(&CreateFromRegistry, &DestroyFromRegistry, 0);
}  // namespace

void GUIEventManager::Clear()
{
    m_Events.clear();
}

GUIEventManager* GetGUIEventManager()
{
    return s_GUIEventManager;
}

void CreateGUIEventManager()
{
    ASSERT_MAIN_THREAD();
    // A repeated call keeps the existing queue and the events waiting in it.
    if (s_GUIEventManager == nullptr)
        s_GUIEventManager = OMBRA_NEW(GUIEventManager, kMemInput)();
}

void DestroyGUIEventManager()
{
    ASSERT_MAIN_THREAD();
    OMBRA_DELETE(s_GUIEventManager, kMemInput);
    // From here the getter answers null, and a later create builds a new queue.
    s_GUIEventManager = nullptr;
}
