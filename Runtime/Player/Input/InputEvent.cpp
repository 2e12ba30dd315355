#include "Runtime/Player/Input/InputEvent.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"

namespace
{
GUIEventManager* g_GUIEventManager = nullptr;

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
    return g_GUIEventManager;
}

void CreateGUIEventManager()
{
    if (g_GUIEventManager == nullptr)
        g_GUIEventManager = OMBRA_NEW(GUIEventManager, kMemInput)();
}

void DestroyGUIEventManager()
{
    OMBRA_DELETE(g_GUIEventManager, kMemInput);
    g_GUIEventManager = nullptr;
}
