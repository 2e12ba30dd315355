#include "Runtime/CoreServices/Modules/GIModuleInterface.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace
{
constinit InstalledSlot<IEnlighten> s_GIModuleInterface;
}

IEnlighten* GetGIModuleInterface()
{
    return s_GIModuleInterface.Get();
}

IEnlighten* SetGIModuleInterface(IEnlighten* runtime)
{
    return s_GIModuleInterface.Set(runtime);
}
