#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
AudioModule* g_AudioModule = nullptr;
GIModule* g_GIModule = nullptr;
TextRenderingModule* g_TextRenderingModule = nullptr;
}  // namespace

AudioModule* GetAudioModule()
{
    return g_AudioModule;
}

void SetAudioModule(AudioModule* module)
{
    g_AudioModule = module;
}

GIModule* GetGIModule()
{
    return g_GIModule;
}

void SetGIModule(GIModule* module)
{
    g_GIModule = module;
}

TextRenderingModule* GetTextRenderingModule()
{
    return g_TextRenderingModule;
}

void SetTextRenderingModule(TextRenderingModule* module)
{
    g_TextRenderingModule = module;
}
