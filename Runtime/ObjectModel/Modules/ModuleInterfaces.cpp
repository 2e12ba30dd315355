#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace
{
InstalledSlot<AudioModule> g_AudioModule;
InstalledSlot<GIModule> g_GIModule;
InstalledSlot<TextRenderingModule> g_TextRenderingModule;
}  // namespace

AudioModule* GetAudioModule()
{
    return g_AudioModule.Get();
}

void SetAudioModule(AudioModule* module)
{
    g_AudioModule.Set(module);
}

GIModule* GetGIModule()
{
    return g_GIModule.Get();
}

void SetGIModule(GIModule* module)
{
    g_GIModule.Set(module);
}

TextRenderingModule* GetTextRenderingModule()
{
    return g_TextRenderingModule.Get();
}

void SetTextRenderingModule(TextRenderingModule* module)
{
    g_TextRenderingModule.Set(module);
}
