#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace
{
InstalledSlot<IAudio> s_AudioModule;
InstalledSlot<GIModule> s_GIModule;
InstalledSlot<TextRenderingModule> s_TextRenderingModule;
InstalledSlot<PhysicsRaycastInterface> s_PhysicsRaycast;
InstalledSlot<Physics2DRaycastInterface> s_Physics2DRaycast;
}  // namespace

IAudio* GetAudioModule()
{
    return s_AudioModule.Get();
}

void SetAudioModule(IAudio* module)
{
    s_AudioModule.Set(module);
}

GIModule* GetGIModule()
{
    return s_GIModule.Get();
}

void SetGIModule(GIModule* module)
{
    s_GIModule.Set(module);
}

TextRenderingModule* GetTextRenderingModule()
{
    return s_TextRenderingModule.Get();
}

void SetTextRenderingModule(TextRenderingModule* module)
{
    s_TextRenderingModule.Set(module);
}

PhysicsRaycastInterface* GetPhysicsRaycastInterface()
{
    return s_PhysicsRaycast.Get();
}

void SetPhysicsRaycastInterface(PhysicsRaycastInterface* module)
{
    s_PhysicsRaycast.Set(module);
}

Physics2DRaycastInterface* GetPhysics2DRaycastInterface()
{
    return s_Physics2DRaycast.Get();
}

void SetPhysics2DRaycastInterface(Physics2DRaycastInterface* module)
{
    s_Physics2DRaycast.Set(module);
}
