#include "Runtime/Player/Input/InputEvent.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"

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
    if (s_GUIEventManager == nullptr)
        s_GUIEventManager = OMBRA_NEW(GUIEventManager, kMemInput)();
}

void DestroyGUIEventManager()
{
    OMBRA_DELETE(s_GUIEventManager, kMemInput);
    s_GUIEventManager = nullptr;
}
