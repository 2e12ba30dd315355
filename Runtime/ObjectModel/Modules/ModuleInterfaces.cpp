#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace
{
InstalledSlot<AudioModule> s_AudioModule;
InstalledSlot<GIModule> s_GIModule;
InstalledSlot<TextRenderingModule> s_TextRenderingModule;
}  // namespace

AudioModule* GetAudioModule()
{
    return s_AudioModule.Get();
}

void SetAudioModule(AudioModule* module)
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
